#pragma once
// The content of the due-rentals sheet that the dashboard's bell opens: a drag handle, the header
// ("Upcoming Returns" and how many rentals need attention) and one card per due rental, in the
// order received, scrolling when the sheet's height is reached. A click on a card runs the
// sheet's action with the rental's `id` (none when the record has no integer id).
//
// The cards are painted by a delegate over a list model (DueRentalsModel); Qt::DisplayRole gives
// each card's text for assistive technology.
#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"

class QLabel;
class QPushButton;

// The status of a due rental by its days remaining.
struct DueStatus {
  QString text;   // "3d OVERDUE", "DUE TODAY", "1 day left", "5 days left"
  QColor colour;  // colours::materialRed600, materialOrange600 or amber500
  QString icon;   // "error" (circled !), "warning" (triangle), "schedule" (clock)
};
DueStatus dueStatusFor(long long daysRemaining);

// One DueRental record as the card reads it.
struct DueRentalCard {
  std::optional<long long> id;
  QString rentalNumber;        // empty when absent
  QString customerName;        // "Unknown" when absent
  QString customerPhone;       // empty when absent (no phone line)
  QString itemsSummary;        // empty when absent (no items line)
  QString expectedReturnDate;  // as sent; empty when absent
  long long daysRemaining = 0; // 0 when absent
  static DueRentalCard from(const Json& record);
};

class DueRentalsModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { CardRole = Qt::UserRole + 1 };
  explicit DueRentalsModel(const Json& rentals, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const DueRentalCard& card(int row) const { return cards_.at(row); }

private:
  QList<DueRentalCard> cards_;
  QStringList texts_;
};

class DueRentalDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The height of a card with its 10 pixels of space below.
  static int rowHeight(const DueRentalCard& card);
};

class DueRentalsSheet : public QWidget {
  Q_OBJECT
public:
  DueRentalsSheet(const Json& rentals, std::function<void(std::optional<long long> id)> onSelect,
                  QWidget* parent = nullptr);

  // "<n> rental(s) need attention".
  QString subtitle() const;
  QListView* list() const { return list_; }
  DueRentalsModel* model() const { return model_; }

  static QString subtitleFor(int count);

private:
  void choose(const QModelIndex& index);

  std::function<void(std::optional<long long>)> onSelect_;
  DueRentalsModel* model_;
  QListView* list_;
  QLabel* subtitle_;
  bool chosen_ = false;
};

// The sheet shown in place of the list when the due rentals could not be read (no connection,
// a refused session, a server error): the header, "Could not check for upcoming returns", the
// reason, and "Retry", which runs `onRetry`, and "Close". It never claims there is nothing due.
//
// Parts, by objectName: "DueRentalsFailedSheet", "dueSheetTitle", "dueSheetFailure",
// "dueSheetFailureReason", "dueSheetRetry", "dueSheetClose".
class DueRentalsFailedSheet : public QWidget {
  Q_OBJECT
public:
  DueRentalsFailedSheet(const QString& reason, std::function<void()> onRetry, QWidget* parent = nullptr);

  static QString headline() { return QStringLiteral("Could not check for upcoming returns"); }
  QString reason() const;

private:
  QLabel* reason_;
  QPushButton* retry_;
};
