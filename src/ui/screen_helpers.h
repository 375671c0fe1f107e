#pragma once
// Small pieces that the screens share: the load pattern of list and detail screens, the close
// actions of dialogs, sheets and pages, and six drawing routines. (The money text is
// formats::fmt in core/formats.h.)
#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "core/app_error.h"

class QAbstractButton;
class QLabel;
class QPainter;

namespace ui {

// The state of a screen that loads its data: the loaded data, the loading flag and the error
// text. Each step is one change of the state followed by `redraw`. The screen calls the steps
// only while it is still shown (it checks its QPointer after each co_await); the data loaded
// before stay in place during a load and after a failure.
//
//   ui::LoadState<Json> state_{[this] { rebuild(); }};
//   state_.beginLoading();
//   try { auto loading = ApiService::fetchStockSummary();
//         Json rows = co_await loading;
//         if (!self) co_return;
//         state_.applyLoadedData(std::move(rows)); }
//   catch (const std::exception& e) { if (self) state_.failLoading(e); }
template <typename T>
struct LoadState {
  std::function<void()> redraw;
  T data{};
  bool loading = false;
  std::optional<QString> error;

  // Loading flag on, error cleared.
  void beginLoading() {
    loading = true;
    error.reset();
    changed();
  }
  // The result becomes the data; loading flag off.
  void applyLoadedData(T result) {
    data = std::move(result);
    loading = false;
    changed();
  }
  // Loading flag off; the error is the failure's text as it is.
  void failLoading(const std::exception& failure) {
    loading = false;
    error = userText(failure);
    changed();
  }
  // Loading flag off; the error is "Error: " followed by the failure's text.
  void failLoadingWithErrorPrefix(const std::exception& failure) {
    loading = false;
    error = QStringLiteral("Error: ") + userText(failure);
    changed();
  }
  // Loading flag off; only while the data are still empty, the error is "Error: " followed by
  // the failure's text. A screen that already shows data keeps them and shows no error.
  void failLoadingIfEmpty(const std::exception& failure) {
    loading = false;
    if (data.empty()) error = QStringLiteral("Error: ") + userText(failure);
    changed();
  }

private:
  void changed() {
    if (redraw) redraw();
  }
};

// Close actions, bound to the dialog, sheet or page in which `inside` sits.
// Closes it with the result true (the confirming button).
void closeDialogConfirmed(const QWidget* inside);
// Closes it with the result false (the cancelling button).
void closeDialogCancelled(const QWidget* inside);
// Closes it with no result (OK of an information dialog, a close button, a back arrow).
void closeCurrentRoute(const QWidget* inside);
// Whether a route's result is the answer true (what callers of confirmations act on).
inline bool isConfirmed(const QVariant& result) {
  return result.typeId() == QMetaType::Bool && result.toBool();
}

// The action without effect.
inline void emptyCallback() {}

// A font of `px` logical pixels (fractions kept: 14.5 is 14.5 pixels at 96 dots per inch).
QFont fontPx(qreal px, int weight = 400);

// A label showing `text` as plain text (never as rich text), styled by `style` (a style sheet
// body) when it is not empty.
QLabel* plainLabel(const QString& text, const QString& style = {}, QWidget* parent = nullptr);

// An empty white card named `name`, 1-pixel border in colours::grey200, corners of `radius` pixels, drawn
// by a style sheet bound to its name (the labels in it keep their own look).
QWidget* whiteCard(const QString& name, int radius, QWidget* parent);

// The empty state of a card list: a white card at the top of the list's area (`around` its margins
// there), holding a glyph, a bold title and a grey line, centred, 24 and 40 pixels inside.
struct EmptyCardLook {
  QString card;  // the card's objectName
  QString glyph;
  QColor glyphColour;
  int glyphSize = 48;
  QString title;
  QString message;
  int radius = 12;
  QMargins around;
};
QWidget* emptyCardAtTop(const EmptyCardLook& look);

// A white card, 1-pixel border 0xFFE5E7EB, radius 12, 16 pixels inside; the title in upper case
// (10.5 px, bold, letter spacing 1.2, grey 0xFF757575), 12 pixels, then the children in order.
QWidget* formSectionCard(const QString& title, const QList<QWidget*>& children);
// A field with its label above it: the label small, semi-bold and in the theme's primary colour
// (a field label, theme/app_style.h), 4 pixels above the field and its buddy. The field keeps its
// accessible name.
QWidget* labelledField(const QString& label, QWidget* field);

// Fills its area with grey 0xFFE5E7EB and centres a box at most `maxWidth` pixels wide; in it,
// with 24 pixels left and right and 20 top and bottom, a card of `cardColour` (radius 16, soft
// shadow) holds the page at the full height of the area less the margins. The card paints the
// rounded shape; a page that fills its own background should leave the corners (radius 16)
// unpainted. The frame's objectName is "desktopFormFrame".
QWidget* desktopFormFrame(QWidget* page, int maxWidth = 900, const QColor& cardColour = Qt::white);

// A 34x34 square, radius 8, 0xFFEF4444 at 8 % with a 1-pixel border at 20 %, holding a bin
// outline (16 px) in 0xFFEF4444. Its accessible name is "Delete".
QAbstractButton* deleteIconButton(std::function<void()> onTap);

// A row of the glyph (14 px, 0xFF9CA3AF), 8 pixels and the text (12 px, 0xFF6B7280, one line
// cut with an ellipsis), with 6 pixels of space below it.
QWidget* iconInfoRow(const QString& icon, const QString& text);

// The glyph (17 px) in `colour` with 8 pixels around it on `colour` at 12 %, radius 8.
// `accessibleName` names the button for assistive technology (and its tooltip).
QAbstractButton* tintedIconButton(const QString& icon, const QColor& colour,
                                  std::function<void()> onTap,
                                  const QString& accessibleName = {});

// A square tile of `size` pixels (radius `size` / 3.67, 12 at 44) with a diagonal gradient from
// indigo 0xFF4F46E5 to violet 0xFF7C3AED and the glyph in white (half the size) in its middle:
// the badge of the program's dialog and page headers.
QWidget* gradientIconTile(const QString& glyph, int size, QWidget* parent);

// A 1-pixel line 0xFFF3F4F6 between two rows of a list.
QWidget* thinRowDivider();
// The same line painted by a row delegate along the bottom of `rowRect`.
void paintThinRowDivider(QPainter& painter, const QRect& rowRect);

}  // namespace ui
