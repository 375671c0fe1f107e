#include "app/placeholder_pages.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_style.h"

QWidget* makePlaceholderPage(const QString& objectName, const QString& text, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(objectName);
  page->setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(page, "page");
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(page);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 18px;"));
  layout->addWidget(label);
  return page;
}
