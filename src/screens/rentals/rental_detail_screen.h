#pragma once
// The detail page of one rental: customer, lines, payment summary, timeline and notes, with the
// actions return, receive a payment, edit, share the invoice as PDF and delete. Opened with the
// rental's record (shown at once, then quietly refreshed from the server) or with its server id
// alone (loaded with a spinner). It closes with `true` after a return or a deletion; edits and
// payments refresh it in place.
//
// Parts, by objectName: "RentalDetailScreen", "detailLoading", "detailError", "detailNoData",
// "appBarTitle", "detailStatusPill", "detailEdit", "detailShare", "detailDelete",
// "detailScroll", "customerCard", "itemsCard", "summaryCard", "timelineCard", "notesCard",
// "detailReturn", "detailReceivePayment", "detailBottomBar".
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/screen_factory.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace ui {
class AppBar;
}

namespace rental_detail {

// A date-time as "5 Mar 2026  02:30 PM" in local time (a text without a zone is local time, one
// with "Z" or an offset is converted); "-" for a missing or empty text; a date alone as written;
// a text that does not read as a date, up to its first blank.
QString fmtDate(const QString& text);
// The absolute amount, whole, with commas ("1,250"); an unreadable value is 0.
QString fmt(const Json& value);
QString fmt(double amount);
// The colour of a status pill.
QColor statusColor(const QString& status);
// A refreshed record in place of the shown one: the reply, with the shown `current_due` when the
// reply has none and the shown lines when the reply's `rental_items` is missing or empty.
Json mergeRefresh(const Json& shown, Json reply);

}  // namespace rental_detail

class RentalDetailScreen : public QWidget {
  Q_OBJECT
public:
  explicit RentalDetailScreen(const screens::RentalDetailScreenArgs& args, QWidget* parent = nullptr);

  const std::optional<Json>& rental() const { return rental_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }

  // First load by id, with the spinner; a failure shows its text.
  QCoro::Task<> loadFull();
  // Quiet reload of the shown rental (pull-to-refresh, after a payment or an edit).
  QCoro::Task<> refresh();

  QCoro::Task<> handleReturn();
  QCoro::Task<> handleReceivePayment();
  QCoro::Task<> handleDelete();
  QCoro::Task<> handleSharePdf();
  QCoro::Task<> handleEdit();

  // What the edit action pushes for the rental form; screens::addRentalScreen unless replaced
  // (tests). An empty function restores it.
  using FormFactory = std::function<QWidget*(const screens::AddRentalScreenArgs&)>;
  static void setRentalFormFactory(FormFactory factory);

Q_SIGNALS:
  // `loadFull` or `refresh` ended while the page is shown (whatever its outcome).
  void loadFinished();

private:
  void redraw();
  QWidget* buildCards() const;
  void closeWithResult();

  std::optional<long long> rentalId_;
  std::optional<Json> rental_;
  bool loading_ = false;
  std::optional<QString> error_;

  ui::AppBar* appBar_ = nullptr;
  QLabel* statusPill_ = nullptr;
  QList<QWidget*> barActions_;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QAbstractButton* returnButton_ = nullptr;
  QAbstractButton* paymentButton_ = nullptr;
};
