#pragma once
// A word-wrapped label that remembers its size hints and its height for the last few widths it
// was asked about.
// A label whose text can be selected lays its text out as a whole document for every height a
// layout asks for, and one layout pass asks many times; the answers only change with the text,
// the font, the style or the margins. Plain text; set the word wrap, format and indent before
// the label is first laid out.
#include <QLabel>
#include <array>
#include <utility>

namespace ui {

class WrappedLabel : public QLabel {
  Q_OBJECT
public:
  explicit WrappedLabel(QWidget* parent = nullptr);
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

private:
  void forget() const;
  void checkText() const;

  mutable QString measuredText_;
  mutable std::array<std::pair<int, int>, 8> heights_{};
  mutable int count_ = 0;
  mutable int next_ = 0;
  mutable QSize sizeHint_;
  mutable QSize minimumSizeHint_;
};

}  // namespace ui
