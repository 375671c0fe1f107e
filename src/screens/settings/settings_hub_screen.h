#pragma once
// The entry page of the shop's settings: eight titled groups of cards, each card opening one
// settings page or report as a page of its own. Holds no data and asks the server nothing.
//
// The dashboard frame shows it in place of its home content (the frame's Back and Escape lead
// home); Ctrl+, pushes it as a page of its own, and only then it shows a back control
// ("hubBackButton"), which Escape presses. It opens on its heading "Settings" ("hubTitle").
#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace settings_hub {

struct Card {
  QString title;
  QString subtitle;
  QString icon;
  QColor colour;
  std::function<QWidget*()> open;  // makes the page the card opens
};

struct Group {
  QString title;
  QString icon;
  QColor colour;
  QList<Card> cards;
};

// The fixed table of groups and cards, in order.
const QList<Group>& groups();

// One card: a click target whose text() is its title.
class HubCard : public QAbstractButton {
  Q_OBJECT
public:
  HubCard(const Card& card, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {320, 92}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QColor colour_;
};

}  // namespace settings_hub

class SettingsHubScreen : public QWidget {
  Q_OBJECT
public:
  explicit SettingsHubScreen(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void open(const settings_hub::Card& card);
  // Whether the hub is the whole content of a route above the first (pushed as a page).
  bool isOwnPage() const;

  QAbstractButton* back_ = nullptr;
};
