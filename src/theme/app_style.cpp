#include "theme/app_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStyle>

#include "theme/theme_service.h"

namespace {
QString rgba(const QColor& c, double alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(qRound(alpha * 255));
}
void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}
}  // namespace

QString appStyleSheet(const AppTheme& t) {
  const QString primary = ui::hex(t.primary);
  const QString primaryDark = ui::hex(t.primaryDark);
  QString s;
  s += QStringLiteral(
           "QToolTip { color: white; background-color: #374151; border: none; padding: 4px 8px; "
           "border-radius: 4px; }\n"
           "QPushButton { background-color: %1; color: white; border: none; border-radius: 12px; "
           "padding: 14px 20px; font-weight: 600; }\n"
           "QPushButton:hover { background-color: %2; }\n"
           "QPushButton:pressed { background-color: %2; }\n"
           "QPushButton:disabled { background-color: #E5E7EB; color: #9CA3AF; }\n"
           "QPushButton[variant=\"outlined\"] { background-color: white; color: #111827; "
           "border: 1px solid #D1D5DB; }\n"
           "QPushButton[variant=\"outlined\"]:hover { background-color: #F9FAFB; }\n"
           "QPushButton[variant=\"outlined\"]:disabled { color: #9CA3AF; }\n"
           "QPushButton[variant=\"text\"] { background-color: transparent; color: %1; "
           "padding: 10px 12px; }\n"
           "QPushButton[variant=\"text\"]:hover { background-color: %3; }\n"
           "QPushButton[variant=\"text\"]:disabled { color: #9CA3AF; }\n"
           "QPushButton[variant=\"danger\"] { background-color: #EF4444; color: white; }\n"
           "QPushButton[variant=\"danger\"]:hover { background-color: #DC2626; }\n")
           .arg(primary, primaryDark, rgba(t.primary, 0.08));
  // Keyboard focus: a ring in the theme's colour, drawn inside the button so nothing moves (the
  // padding gives up what the ring takes). A filled button gets the theme's dark text colour
  // around a darker fill, which stands out from the fill and from the page; the others get the
  // theme colour itself.
  s += QStringLiteral(
           "QPushButton:focus { border: 3px solid %1; padding: 11px 17px; background-color: %2; }\n"
           "QPushButton[variant=\"outlined\"]:focus { border: 3px solid %3; padding: 12px 18px; "
           "background-color: %4; }\n"
           "QPushButton[variant=\"text\"]:focus { border: 2px solid %3; padding: 8px 10px; "
           "background-color: %4; }\n"
           "QPushButton[variant=\"danger\"]:focus { border: 3px solid #7F1D1D; "
           "background-color: #DC2626; }\n"
           "QToolButton:focus { border: 2px solid %3; border-radius: 8px; background-color: %4; }\n")
           .arg(ui::hex(t.textPrimary), primaryDark, primary, rgba(t.primary, 0.08));
  s += QStringLiteral(
           "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, "
           "QTimeEdit { background-color: white; color: #111827; border: 1px solid #9CA3AF; "
           "border-radius: 12px; padding: 10px 12px; selection-background-color: %1; }\n"
           "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, "
           "QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus, QTimeEdit:focus "
           "{ border: 2px solid %1; padding: 9px 11px; }\n"
           "QLineEdit:disabled, QComboBox:disabled { background-color: #F3F4F6; color: #6B7280; }\n"
           "QComboBox::drop-down { border: none; width: 28px; }\n"
           "QCalendarWidget QSpinBox { border: none; border-radius: 0; padding: 0 4px; "
           "background: white; }\n"
           "QLabel[role=\"fieldLabel\"] { color: %1; }\n"
           "*[role=\"appBar\"] { background-color: %1; color: white; }\n"
           "*[role=\"appBar\"] QLabel { color: white; }\n"
           "*[role=\"page\"] { background-color: %2; }\n"
           "*[role=\"listPage\"] { background-color: %3; }\n"
           "*[role=\"lightPage\"] { background-color: #F9FAFB; }\n"
           "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
           "QScrollBar::handle:vertical { background: #CBD5E1; border-radius: 4px; "
           "min-height: 30px; margin: 2px; }\n"
           "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
           "QScrollBar::handle:horizontal { background: #CBD5E1; border-radius: 4px; "
           "min-width: 30px; margin: 2px; }\n"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
           "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
           .arg(primary, ui::hex(t.background), ui::hex(listPageColour()));
  return s;
}

QColor listPageColour() { return QColor::fromRgba(0xFFF4F6FA); }

namespace ui {

QString hex(const QColor& colour) { return colour.name(QColor::HexRgb); }

void setButtonVariant(QAbstractButton* button, ButtonVariant variant) {
  const char* name = "raised";
  switch (variant) {
    case ButtonVariant::Raised: name = "raised"; break;
    case ButtonVariant::Outlined: name = "outlined"; break;
    case ButtonVariant::Text: name = "text"; break;
    case ButtonVariant::Danger: name = "danger"; break;
  }
  button->setProperty("variant", QString::fromLatin1(name));
  repolish(button);
}

QPushButton* makeButton(const QString& text, ButtonVariant variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  setButtonVariant(b, variant);
  return b;
}

void setStyleRole(QWidget* widget, const char* role) {
  widget->setProperty("role", QString::fromLatin1(role));
  repolish(widget);
}

namespace {
const char* const kThemedSheet = "themedStyleSheet";
}

QString themedSheet(const QString& sheet, const AppTheme& theme) {
  QString out = sheet;
  // The longer tokens first: "@primary" begins both of the others.
  out.replace(QStringLiteral("@primaryDark"), hex(theme.primaryDark));
  out.replace(QStringLiteral("@primaryTint"), rgba(theme.primary, 0.08));
  out.replace(QStringLiteral("@primaryLight"), rgba(theme.primary, 0.5));
  out.replace(QStringLiteral("@primary"), hex(theme.primary));
  return out;
}

void setThemedStyleSheet(QWidget* widget, const QString& sheet) {
  // One listener for the whole program: on a change of theme every widget that holds a themed
  // sheet gets it again in the new colours.
  static const bool listening = [] {
    QObject::connect(&ThemeService::current(), &ThemeNotifier::changed, qApp, [](const AppTheme& theme) {
      for (QWidget* w : QApplication::allWidgets()) {
        const QVariant themed = w->property(kThemedSheet);
        if (themed.isValid()) w->setStyleSheet(themedSheet(themed.toString(), theme));
      }
    });
    return true;
  }();
  (void)listening;
  widget->setProperty(kThemedSheet, sheet);
  widget->setStyleSheet(themedSheet(sheet, ThemeService::current().value()));
}

}  // namespace ui
