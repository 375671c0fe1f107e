#pragma once
// What a list or detail screen shows instead of its data: a spinner while it loads, an empty
// view when there is nothing, an error view with "Retry" when loading failed.
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/colours.h"

class QLabel;
class QPushButton;

namespace ui {

// A spinner in the middle of the area.
class LoadingView : public QWidget {
  Q_OBJECT
public:
  explicit LoadingView(QWidget* parent = nullptr);
};

// How an empty view is laid out where a page's differs from the usual one: the defaults are a
// 64-pixel glyph, a semi-bold grey title (colours::grey500) and a lighter message, 8 pixels
// apart, centred in the view within the style's margins.
struct EmptyLook {
  int glyphSize = 64;
  QColor titleColour = colours::grey500;
  int titleWeight = 600;
  int spacing = 8;                    // -1: the style's
  std::optional<QMargins> margins;    // unset: the style's
  int lift = 0;                       // the top margin made this much smaller
  bool centred = true;                // false: the column from the top margin down
  QString titleName = QStringLiteral("emptyTitle");
  QString messageName = QStringLiteral("emptyMessage");
  // An outlined button below the texts, centred (none when `text` is empty).
  struct Button {
    QString text;
    QString name;
    std::function<void()> action;
  } button;
  QColor messageColour = colours::grey400;  // the message's colour and size in pixels
  qreal messageSize = 13;
  QString glyphName;  // the glyph's objectName (none unless set)
};

// A grey glyph, a title, an optional message and an optional button, centred:
//   auto* empty = new ui::EmptyView(QStringLiteral("people"), QStringLiteral("No customers yet"), {},
//                                   {.glyphSize = 72, .button = {QStringLiteral("Clear search"),
//                                                                QStringLiteral("customersClearSearch"),
//                                                                [this] { search_->clear(); }}});
class EmptyView : public QWidget {
  Q_OBJECT
public:
  EmptyView(const QString& icon, const QString& title, const QString& message = {},
            QWidget* parent = nullptr);
  EmptyView(const QString& icon, const QString& title, const QString& message, const EmptyLook& look,
            QWidget* parent = nullptr);
  QString title() const;
  QString message() const;
  // A page whose title follows what it shows (a search that keeps nothing) changes it here.
  void setTitle(const QString& title);
  // The look's button (null without one).
  QPushButton* button() const { return button_; }

private:
  QLabel* title_;
  QLabel* message_;
  QPushButton* button_ = nullptr;
};

// A red error glyph, the failure's text and a "Retry" button (objectName "retryButton") that
// runs `onRetry`. Without `onRetry` there is no button.
class ErrorView : public QWidget {
  Q_OBJECT
public:
  explicit ErrorView(const QString& text, std::function<void()> onRetry = {},
                     QWidget* parent = nullptr);
  QString text() const;
  void setText(const QString& text);
  QPushButton* retryButton() const { return retry_; }

private:
  QLabel* text_;
  QPushButton* retry_ = nullptr;
};

}  // namespace ui
