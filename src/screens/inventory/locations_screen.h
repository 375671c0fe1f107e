#pragma once
// The shop's branches and stock locations as a grid of painted cards (a ui::ListPage), a small
// dialog to create or edit one, and deletion after a confirmation. Shown inside the dashboard
// frame, which names it; pushed on its own, a title bar with Back.
//
// Parts, by objectName: "locationsLoading", "locationsError", "locationsContent",
// "locationsCount", "newLocationButton", "locationsList" (the cards; each says what its card says
// and offers "Edit <name>" and "Delete <name>"), "locationsEmpty" (over the list while it has no
// cards); the dialog "LocationDialog" with "locationDialogTitle", "locationNameField",
// "locationAddressField", "locationActiveBox", "locationCancel", "locationSave"; the confirmation
// "deleteLocation".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ui/list_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LocationsScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card: the wide Edit button and the bin beside it.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit LocationsScreen(QWidget* parent = nullptr);
  const Records& locations() const { return records(); }

protected:
  void showSummary(const RecordSet& locations, int shown) override;

private:
  QCoro::Task<> createOrUpdateLocation(std::optional<long long> id, QString name, QString address, bool isActive);
  QCoro::Task<> deleteLocation(long long id);

  QLabel* count_ = nullptr;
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
