#pragma once
// The shop's branches and stock locations as a grid of cards, a small dialog to create or edit
// one, and deletion after a confirmation. Shown inside the dashboard frame; no title bar.
//
// Parts, by objectName: "locationsLoading", "locationsError", "locationsCount", "newLocationButton",
// "locationsEmpty", "locationCard" (one per location) with "locationName", "locationDefault",
// "locationActive", "locationAddress", "locationEdit", "locationDelete"; the dialog
// "LocationDialog" with "locationDialogTitle", "locationNameField", "locationAddressField",
// "locationActiveBox", "locationCancel", "locationSave"; the confirmation "deleteLocation".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class LocationsScreen : public QWidget {
  Q_OBJECT
public:
  explicit LocationsScreen(QWidget* parent = nullptr);
  const Json& locations() const { return locations_; }
  QCoro::Task<> loadLocations();

Q_SIGNALS:
  void loadFinished();

private:
  void build();
  void redraw();
  QWidget* locationCard(const Json& location);
  QCoro::Task<> createOrUpdateLocation(std::optional<long long> id, QString name, QString address, bool isActive);
  QCoro::Task<> deleteLocation(long long id);

  Json locations_ = Json::array();
  bool loading_ = true;
  std::optional<QString> error_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QVBoxLayout* gridColumn_ = nullptr;
  QWidget* grid_ = nullptr;
};

// The dialog's content: the two fields, the active box and its buttons. It closes itself with
// true after a successful save.
class LocationDialog : public QWidget {
  Q_OBJECT
public:
  LocationDialog(std::optional<long long> id, const QString& name, const QString& address, bool isActive,
                 QWidget* parent = nullptr);
  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

Q_SIGNALS:
  void saveFinished();

private:
  std::optional<long long> id_;
  QLineEdit* name_;
  QLineEdit* address_;
  QCheckBox* active_;
  QPushButton* save_;
  bool saving_ = false;
};
