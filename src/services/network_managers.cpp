#include "services/network_managers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>

#include "core/app_error.h"

namespace network_managers {

namespace {
// Only the window's thread makes requests.
QSet<QNetworkAccessManager*>& managers() {
  static QSet<QNetworkAccessManager*> set;
  return set;
}
bool closed = false;
}  // namespace

void Release::operator()(QNetworkAccessManager* manager) const {
  if (managers().contains(manager)) manager->deleteLater();
}

Owned make() {
  if (closed) throw AppError(failure_text::requestStopped());
  auto* manager = new QNetworkAccessManager();
  managers().insert(manager);
  QObject::connect(manager, &QObject::destroyed, [manager] { managers().remove(manager); });
  return Owned(manager);
}

void close() { closed = true; }

int alive() { return int(managers().size()); }

void abortAll() {
  // An abort resumes whoever waited on the reply, which may end other requests meanwhile: each
  // manager and reply is looked at only while it still exists.
  QList<QPointer<QNetworkReply>> replies;
  for (QNetworkAccessManager* manager : managers()) {
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
      if (!reply->isFinished()) replies.append(reply);
    }
  }
  for (const QPointer<QNetworkReply>& reply : replies) {
    if (reply) reply->abort();
  }
}

void deleteAll() {
  const QSet<QNetworkAccessManager*> all = managers();
  for (QNetworkAccessManager* manager : all) delete manager;
}

}  // namespace network_managers
