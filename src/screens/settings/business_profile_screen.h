#pragma once
// The shop's business settings (/business-settings): name and contacts, the addresses that
// receive the server's e-mails, and the operating values (cutoff time, free days after pickup,
// default savings percentage). Loads once when opened; "Save Business Profile" checks the three
// operating values, posts all nine keys and reloads the settings cache, so the return dialog
// counts days with the new cutoff at once.
#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace ui {
class Spinner;
}

namespace business_profile {

// The checks of the three operating values, each answering the value to send or the message
// that names the field. Surrounding blanks are ignored; an empty field sends its default. Numbers
// are read by the forms' shared rule (core/typed_number.h).
// Cutoff: "H:MM", "HH:MM" or "HH:MM:SS" (seconds 00 only), hour below 24, minute below 60, sent
// as "HH:MM"; empty: "18:00".
std::variant<QString, QString> readCutoff(const QString& text);  // index 0: value, 1: message
// Free days: a whole number from 0 to 999,999,999; empty: 0.
std::variant<long long, QString> readFreeDays(const QString& text);
// Savings percentage: a number from 0 to 100; empty: 20.
std::variant<double, QString> readSavingsPercent(const QString& text);

}  // namespace business_profile

class BusinessProfileScreen : public QWidget {
  Q_OBJECT
public:
  explicit BusinessProfileScreen(QWidget* parent = nullptr);

Q_SIGNALS:
  void loadFinished();
  void saveFinished();

private:
  QCoro::Task<> load();
  QCoro::Task<> save();
  QWidget* buildForm();
  QLineEdit* field(const QString& name, const QString& label, const QString& hint, QList<QWidget*>& rows,
                   bool readOnly = false);
  QPlainTextEdit* block(const QString& name, const QString& label, const QString& hint, QList<QWidget*>& rows);
  void setSaving(bool saving);

  QStackedWidget* stack_;
  QWidget* loadingPane_;
  QWidget* errorPane_;
  QWidget* formPane_;
  QLineEdit* cutoff_;
  QLineEdit* freeDays_;
  QLineEdit* savings_;
  QLineEdit* businessName_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLineEdit* notificationEmail_;
  QPlainTextEdit* recipients_;
  QPlainTextEdit* address_;
  QPushButton* saveButton_;
  ui::Spinner* saveSpinner_;
  bool saving_ = false;
};
