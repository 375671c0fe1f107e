#pragma once
// The lists row of the dashboard's home content: "Recent Rentals" (the first five rentals of the
// dashboard's list, with "View all") and "Due Soon" (the five open rentals whose expected return
// comes first, with a badge counting every open rental). At most five rows each, painted by a
// delegate over a list model; Qt::DisplayRole gives each row's text for assistive technology.
// The rows are not clickable.
#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

#include "screens/dashboard/dashboard_home_data.h"

class QLabel;
class QPushButton;

namespace dashboard {

class RentalRowsModel : public QAbstractListModel {
  Q_OBJECT
public:
  RentalRowsModel(bool dueRows, QObject* parent = nullptr);
  void setRows(const QList<RentalRow>& rows);
  const RentalRow& row(int i) const { return rows_.at(i); }
  bool dueRows() const { return dueRows_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  bool dueRows_;
  QList<RentalRow> rows_;
  QStringList texts_;
};

class RentalRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 52;  // the 40-pixel avatar with 6 pixels above and below
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One list card: a header, then the rows, or the empty view.
class RentalListCard : public QWidget {
  Q_OBJECT
public:
  enum class Kind { Recent, DueSoon };
  // `onViewAll`: the "View all" link of the recent list.
  RentalListCard(Kind kind, std::function<void()> onViewAll = {}, QWidget* parent = nullptr);
  // `openCount`: the due-soon badge's number.
  void setRows(const QList<RentalRow>& rows, int openCount = 0);

  QListView* list() const { return list_; }
  RentalRowsModel* model() const { return model_; }
  QWidget* emptyView() const { return empty_; }
  QString badgeText() const;
  QPushButton* viewAll() const { return viewAll_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Kind kind_;
  RentalRowsModel* model_;
  QListView* list_;
  QWidget* empty_;
  QLabel* badge_ = nullptr;
  QPushButton* viewAll_ = nullptr;
};

}  // namespace dashboard
