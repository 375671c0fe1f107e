#include "widgets/refused_changes_notice.h"

#include <QObject>

#include "widgets/top_notification.h"

namespace refused_notice {

namespace {
constexpr int kShownLines = 3;
}  // namespace

QString title(const QList<SyncManager::RefusedOperation>& refused) {
  if (refused.size() == 1) return QStringLiteral("Change refused by the server");
  return QStringLiteral("%1 changes refused by the server").arg(refused.size());
}

QString message(const QList<SyncManager::RefusedOperation>& refused) {
  QStringList lines;
  for (qsizetype i = 0; i < refused.size() && i < kShownLines; ++i) lines.append(refused[i].text());
  if (refused.size() > kShownLines) lines.append(QStringLiteral("and %1 more").arg(refused.size() - kShownLines));
  lines.append(QStringLiteral("\"Refused\" in the top bar lets you retry or discard %1.")
                   .arg(refused.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
  return lines.join(u'\n');
}

void install() {
  static QMetaObject::Connection hook;
  QObject::disconnect(hook);
  hook = QObject::connect(&SyncManager::instance(), &SyncManager::operationsRefused, &SyncManager::instance(),
                          [](const QList<SyncManager::RefusedOperation>& refused) {
                            if (refused.isEmpty()) return;
                            // Longer than the usual five seconds: there is more to read.
                            showTopNotification(nullptr, message(refused), title(refused),
                                                TopNotificationTiming{.displayMs = 10000});
                          });
}

}  // namespace refused_notice
