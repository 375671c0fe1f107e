#pragma once
// What a list or detail screen shows instead of its data: a spinner while it loads, an empty
// view when there is nothing, an error view with "Retry" when loading failed.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace ui {

// A spinner in the middle of the area.
class LoadingView : public QWidget {
  Q_OBJECT
public:
  explicit LoadingView(QWidget* parent = nullptr);
};

// A grey glyph, a title and an optional message, centred.
class EmptyView : public QWidget {
  Q_OBJECT
public:
  EmptyView(const QString& icon, const QString& title, const QString& message = {},
            QWidget* parent = nullptr);
  QString title() const;
  QString message() const;

private:
  QLabel* title_;
  QLabel* message_;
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
