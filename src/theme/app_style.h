#pragma once
// The application style sheet, built from a theme. The root window applies it to the whole
// application and re-applies it when the theme changes, so every styled widget recolours in
// place.
//
// What it styles:
//   - QPushButton: the raised button (primary fill, white text, padding 14/20, radius 12).
//     Set the dynamic property "variant" for the others (setButtonVariant below):
//     "outlined" (white, grey border, dark text), "text" (no fill, primary text),
//     "danger" (red fill, white text).
//     Focused (keyboard): a ring inside the button, the theme's dark text colour around a darker
//     fill on the raised button, the primary colour on the outlined and text ones, dark red on
//     the danger one.
//   - QToolButton: focused, a 2-pixel primary ring on a faint primary tint.
//   - text fields (QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, spin boxes, date/time edits):
//     outlined with radius 12; focused: a 2-pixel border in the primary colour.
//   - QLabel with property role="fieldLabel": a field label in the primary colour.
//   - a widget with property role="appBar": primary background, white text.
//   - a widget with property role="page": the theme's page background.
//   - a widget with property role="listPage": the background of the list pages and of the
//     forms and detail pages opened from them (listPageColour), the same in every theme.
//   - a widget with property role="lightPage": the lighter grey of the settings pages and the
//     separation calculator (Tailwind grey 50, colours::grey50), the same in every theme.
#include <QColor>
#include <QString>

#include "theme/app_theme.h"

class QAbstractButton;
class QPushButton;
class QWidget;

QString appStyleSheet(const AppTheme& theme);

// The background of the list pages (role "listPage"), for what paints it by hand: pictures of
// cards drawn on it, a list that fills what lies between its cards.
QColor listPageColour();

namespace ui {

// A colour as a style sheet writes it, "#rrggbb" (the alpha left out):
//   label->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey500)));
QString hex(const QColor& colour);

enum class ButtonVariant { Raised, Outlined, Text, Danger };

// Sets the "variant" property and re-polishes the button.
void setButtonVariant(QAbstractButton* button, ButtonVariant variant);
// A push button of the variant with the given text.
QPushButton* makeButton(const QString& text, ButtonVariant variant = ButtonVariant::Raised,
                        QWidget* parent = nullptr);
// Sets a dynamic property used by the style sheet ("role") and re-polishes the widget.
void setStyleRole(QWidget* widget, const char* role);

// A widget's own style sheet in the current theme's colours, applied again whenever the theme
// changes. In `sheet`, "@primaryDark" stands for the theme's primaryDark, "@primaryTint" for its
// primary at 8 %, "@primaryLight" for its primary at 50 % (a disabled button) and "@primary" for
// its primary:
//   ui::setThemedStyleSheet(save, "QPushButton { background: @primary; border-radius: 10px; }");
// For what the theme colours: raised buttons, app bars, focused borders and field labels.
void setThemedStyleSheet(QWidget* widget, const QString& sheet);
// `sheet` with the tokens replaced by the colours of `theme`.
QString themedSheet(const QString& sheet, const AppTheme& theme);

}  // namespace ui
