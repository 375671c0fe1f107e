#pragma once
// A titled white card that holds one section of a settings page: the icon (accent colour), the
// heading and, when a count is given, a small pill with the count; a light 2-pixel rule; then
// the rows stacked at the full width. 1-pixel grey border; 16 pixels below the card.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

class SettingsCard : public QWidget {
  Q_OBJECT
public:
  SettingsCard(const QString& title, const QString& icon, std::optional<int> count,
               const QList<QWidget*>& children, QWidget* parent = nullptr);

  QString title() const;
  // The pill's text; empty when the card has no pill.
  QString countText() const;
  // Adds a row at the end (pages that fill a card after making it).
  void addRow(QWidget* row);

private:
  QLabel* title_;
  QLabel* pill_ = nullptr;
  QVBoxLayout* rows_;
};
