#pragma once
// The shop's print settings (/settings/print-settings): printer type (thermal roll or A4), the
// paper and layout choices of each type, copies, the receipt switches and texts, with a sketch
// of the receipt that follows the printer type, paper size, logo and QR switches. Each printer
// type keeps its own paper size. Saving posts all twelve keys.
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class SettingsCard;
class SettingsActionBar;
class SettingsTextRow;
class SettingsToggleRow;
class QVBoxLayout;

namespace ui {
class ChoiceGroup;
}

namespace settings_parts {
class PageShell;
}

namespace print_settings {

// The values of the page, as loaded and edited.
struct Values {
  QString printerType = QStringLiteral("thermal");
  QString thermalPaper = QStringLiteral("80mm");
  QString a4Paper = QStringLiteral("A4");
  QString fontSize = QStringLiteral("medium");
  QString padding = QStringLiteral("normal");
  QString a4Margin = QStringLiteral("normal");
  bool autoPrint = false;
  bool showLogo = false;
  bool showQr = false;
  QString copies = QStringLiteral("1");
  QString header, footer, terms;

  bool isThermal() const { return printerType == QStringLiteral("thermal"); }
  // The paper size sent: the thermal size for a thermal printer, the A4 size otherwise.
  QString paperSize() const { return isThermal() ? thermalPaper : a4Paper; }
};

// Reads a PrintSettings reply into values.
Values fromReply(const Json& reply);
// The copies to send: a whole number from 1 to 999,999 read by the forms' shared rule (an empty
// field: 1); the message when refused.
std::variant<long long, QString> readCopies(const QString& text);

// The receipt sketch: thermal (200 or 260 pixels wide by paper size) or A4 (340 wide).
class ReceiptPreview : public QWidget {
  Q_OBJECT
public:
  explicit ReceiptPreview(QWidget* parent = nullptr);
  void setValues(const Values& values);
  int sketchWidth() const;
  QString caption() const;
  // What the sketch shows (for tests): the logo placeholder and the QR placeholder.
  bool showsLogo() const { return values_.showLogo; }
  bool showsQr() const { return values_.isThermal() && values_.showQr; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int panelHeight() const;
  Values values_;
};

// A printer tile: title, subtitle, selected look with a check mark.
class PrinterTile : public QAbstractButton {
  Q_OBJECT
public:
  // Checked when selected: the page's one-of choice (ui::ChoiceGroup) checks it.
  PrinterTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  bool isSelected() const { return isChecked(); }
  QSize sizeHint() const override { return {200, 76}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString subtitle_;
};

}  // namespace print_settings

class PrintSettingsScreen : public QWidget {
  Q_OBJECT
public:
  explicit PrintSettingsScreen(QWidget* parent = nullptr);
  const print_settings::Values& values() const { return values_; }

Q_SIGNALS:
  void loadFinished();
  void saveFinished();

private:
  QCoro::Task<> load();
  QCoro::Task<> save();
  QWidget* buildForm();
  void onPrinterTypeChanged(const QString& type);
  void rebuildPaperCard();
  void refresh();

  settings_parts::PageShell* shell_;
  print_settings::Values values_;
  print_settings::PrinterTile* thermalTile_ = nullptr;
  print_settings::PrinterTile* a4Tile_ = nullptr;
  ui::ChoiceGroup* printerTypes_ = nullptr;
  print_settings::ReceiptPreview* preview_ = nullptr;
  QVBoxLayout* paperSlot_ = nullptr;
  QWidget* paperCard_ = nullptr;
  SettingsToggleRow* qrRow_ = nullptr;
  SettingsTextRow* copies_ = nullptr;
  SettingsTextRow* header_ = nullptr;
  SettingsTextRow* footer_ = nullptr;
  SettingsTextRow* terms_ = nullptr;
  SettingsActionBar* bar_ = nullptr;
};
