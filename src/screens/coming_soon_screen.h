#pragma once
// The page of a module that has no page of its own yet.
#include <QWidget>

class ComingSoonScreen : public QWidget {
  Q_OBJECT
public:
  explicit ComingSoonScreen(QWidget* parent = nullptr);
};
