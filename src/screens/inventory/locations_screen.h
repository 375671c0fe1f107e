#pragma once
// The shop's branches and stock locations as a grid of painted cards (ui/record_list.h), a small
// dialog to create or edit one, and deletion after a confirmation. Shown inside the dashboard
// frame; no title bar.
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

#include "core/json.h"
#include "services/record_set.h"
#include "ui/screen_helpers.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace ui {
class RecordListModel;
class RecordListView;
}

class LocationsScreen : public QWidget {
  Q_OBJECT
public:
  // The actions of a card: the wide Edit button and the bin beside it.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit LocationsScreen(QWidget* parent = nullptr);
  const Records& locations() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  ui::RecordListView* listView() const { return list_; }
  ui::RecordListModel* listModel() const { return model_; }
  QCoro::Task<> loadLocations();

Q_SIGNALS:
  // After each load has ended (also when it failed), while the page is shown.
  void loadFinished();

private:
  void build();
  void redraw();
  QCoro::Task<> createOrUpdateLocation(std::optional<long long> id, QString name, QString address, bool isActive);
  QCoro::Task<> deleteLocation(long long id);

  ui::LoadState<Records> state_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* count_ = nullptr;
  ui::RecordListView* list_ = nullptr;
  ui::RecordListModel* model_ = nullptr;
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
