#pragma once
// The separation calculator: the business's current assets and its loans go to the server, which
// answers the net assets, the joint savings, what remains and each partner's share; the page
// shows that answer as it came.
//
// Parts, by objectName: "SeparationCalculatorScreen", "separationAssets", "separationLiabilities",
// "separationCalculate", "separationError" (the pale red box), "separationErrorText",
// "separationEmptyResults", "separationResults", "separationNetAssets", "separationJointSavings",
// "separationRemaining" (the value labels of the three cards), "separationPartnerCount",
// "separationNoPartners", "separationPartnerRows" (one row widget per partner, each with the
// labels "partnerInitial", "partnerName", "partnerInitialInvestment", "partnerTotal").
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class SeparationCalculatorScreen : public QWidget {
  Q_OBJECT
public:
  explicit SeparationCalculatorScreen(QWidget* parent = nullptr);

  // Sends the two inputs and keeps the answer.
  QCoro::Task<> calculate();

Q_SIGNALS:
  void calculationFinished();

private:
  QWidget* buildInputColumn();
  QWidget* inputField(QLineEdit*& field, const QString& name, const QString& label, const QString& icon,
                      const QColor& colour, QWidget* parent);
  void showResult();
  void showError(const QString& text);
  void setCalculating(bool on);

  QLineEdit* assets_ = nullptr;
  QLineEdit* liabilities_ = nullptr;
  QPushButton* calculate_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* emptyResults_ = nullptr;
  QWidget* results_ = nullptr;
  QVBoxLayout* resultsColumn_ = nullptr;
  Json result_;
  bool hasResult_ = false;
  bool calculating_ = false;
};
