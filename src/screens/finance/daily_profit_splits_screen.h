#pragma once
// The daily profit splits: four running totals above one card per split, and the form that
// records a new split with its savings and distributable arithmetic shown live.
//
// List parts, by objectName: "DailyProfitSplitsScreen", "splitsLoading", "splitsError" (an error
// view with "Retry"), "splitsContent", "splitsTotalIncome", "splitsTotalExpense",
// "splitsTotalNet", "splitsTotalSavings", "splitsEmpty", "splitsList" (painted cards;
// DisplayRole reads a card), "splitsNew".
// Form parts: "DailyProfitSplitFormScreen", "splitDate", "splitIncome", "splitExpense",
// "splitPercent", "splitPartner1", "splitPartner2", "splitNet", "splitSavings",
// "splitDistributable" (the read-only figures), "splitSave".
#include <QDate>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/list_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

class DailyProfitSplitsScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit DailyProfitSplitsScreen(QWidget* parent = nullptr);

protected:
  void showSummary(const RecordSet& splits, int shown) override;

private:
  QWidget* summary_ = nullptr;
};

class DailyProfitSplitFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit DailyProfitSplitFormScreen(QWidget* parent = nullptr);

  QDate chosenDate() const { return date_; }
  QCoro::Task<> save();
  QCoro::Task<> pickDate();

Q_SIGNALS:
  void saveFinished();

private:
  QWidget* numField(QLineEdit*& field, const QString& name, const QString& label, const QColor& colour, bool money,
                    const QString& start);
  QWidget* readonlyTile(QLabel*& value, const QString& name, const QString& label, const QColor& colour);
  void updateFigures();

  QDate date_;
  bool saving_ = false;
  QPushButton* dateBox_ = nullptr;
  QLineEdit *income_, *expense_, *percent_, *partner1_, *partner2_;
  QLabel *net_, *savings_, *distributable_;
  QPushButton* save_ = nullptr;
};
