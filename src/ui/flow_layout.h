#pragma once
// A layout that places its items left to right and wraps to a new row when the width runs out,
// for card grids. Each item keeps its size hint (a card with a fixed width gives even columns);
// the layout answers heightForWidth, so a scroll area around it grows with its rows.
#include <QLayout>
#include <QList>

namespace ui {

class FlowLayout : public QLayout {
  Q_OBJECT
public:
  explicit FlowLayout(QWidget* parent = nullptr, int margin = 0, int hSpacing = 12,
                      int vSpacing = 12);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int horizontalSpacing() const { return hSpace_; }
  int verticalSpacing() const { return vSpace_; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override;
  QLayoutItem* takeAt(int index) override;

private:
  int doLayout(const QRect& rect, bool testOnly) const;
  QList<QLayoutItem*> items_;
  int hSpace_;
  int vSpace_;
};

}  // namespace ui
