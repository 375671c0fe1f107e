#include "platform/private_temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include "core/app_error.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString folderName() {
#if defined(Q_OS_UNIX)
  // /tmp is shared by every user: the name carries the user id.
  return QStringLiteral("kestrelle-%1").arg(::getuid());
#else
  return QStringLiteral("kestrelle");
#endif
}

[[noreturn]] void refuse(const QString& path, const QString& why) {
  throw AppError(QStringLiteral("Cannot use the temporary folder %1: %2").arg(path, why));
}

}  // namespace

QString privateTempDir() {
  const QString base = QDir::tempPath();
  const QString path = QDir(base).filePath(folderName());
  QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) {
    if (!QDir(base).mkdir(folderName(), kOwnerOnly)) {
      // Another process of this user may have made it meanwhile; the checks below decide.
      info.refresh();
      if (!info.exists() && !info.isSymLink()) refuse(path, QStringLiteral("it cannot be created"));
    }
    info.refresh();
  }
  if (info.isSymLink()) refuse(path, QStringLiteral("it is a link"));
  if (!info.isDir()) refuse(path, QStringLiteral("it is not a folder"));
#if defined(Q_OS_UNIX)
  if (info.ownerId() != ::getuid()) refuse(path, QStringLiteral("it belongs to another user"));
  const QFileDevice::Permissions others =
      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (info.permissions() & others) {
    // Ours, but opened up (by hand, or an old umask): close it again.
    if (!QFile::setPermissions(path, kOwnerOnly)) refuse(path, QStringLiteral("it is open to other users"));
  }
#endif
  return path;
}
