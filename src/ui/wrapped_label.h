#pragma once
// A word-wrapped label that remembers its height for the last few widths it was asked about.
// QLabel keeps its own size hints but lays its text out afresh for every height a layout asks
// for (a selectable label as a whole document), and one layout pass asks many times; the answers
// only change with the text, the font, the style or the margins. Plain text; set the word wrap,
// format and indent before the label is first laid out.
#include <QLabel>
#include <array>
#include <utility>

namespace ui {

class WrappedLabel : public QLabel {
  Q_OBJECT
public:
  explicit WrappedLabel(QWidget* parent = nullptr);
  int heightForWidth(int width) const override;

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
};

}  // namespace ui
