#include "widgets/settings/settings_look.h"

#include <QLabel>

#include "ui/colours.h"
#include "ui/icons.h"
#include "theme/app_style.h"

namespace settings_look {

QWidget* iconTile(const QString& icon, QWidget* parent) {
  auto* tile = new QLabel(parent);
  tile->setObjectName(QStringLiteral("settingsIconTile"));
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(icon, kAccent, 20));
  tile->setStyleSheet(QStringLiteral("QLabel#settingsIconTile { background: %1; border-radius: 10px; }").arg(ui::hex(colours::grey100)));
  return tile;
}

QString fieldStyle(const QString& selector) {
  return selector + QStringLiteral(
                        " { background: white; border: 1.5px solid #E5E7EB; border-radius: 8px;"
                        " padding: 6px 10px; font-size: 14px; color: #111827; }") +
         selector + QStringLiteral(":focus { border: 1.5px solid @primary; }");
}

}  // namespace settings_look
