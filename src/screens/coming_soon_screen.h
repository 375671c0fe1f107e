#pragma once
// The page of a module that has no page of its own yet.
#include <QWidget>

// Its back arrow shows only while it is a page of its own that can be closed; shown inside the
// dashboard frame (as a module's page) it has none, since the frame's own "Back" leads home.
class ComingSoonScreen : public QWidget {
  Q_OBJECT
public:
  explicit ComingSoonScreen(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
};
