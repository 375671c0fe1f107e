#include "platform/private_temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include "core/app_error.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr QFile::Permissions kOwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
    QFile::WriteUser | QFile::ExeUser;
}

QString privateTempDir() {
  QString name = QStringLiteral("kestrelle");
#ifdef Q_OS_UNIX
  // The temporary folder is shared by every user of the machine here; the folder carries the
  // user's id so that each user has one of their own.
  name += u'-' + QString::number(::getuid());
#endif
  const QString path = QDir(QDir::tempPath()).filePath(name);
  if (!QFileInfo::exists(path) && !QDir().mkdir(path, kOwnerOnly) && !QFileInfo::exists(path)) {
    throw AppError(QStringLiteral("Could not create the temporary folder ") + path);
  }
  const QFileInfo info(path);
  bool isPrivate = info.isDir() && !info.isSymLink();
#ifdef Q_OS_UNIX
  isPrivate = isPrivate && info.ownerId() == ::getuid();
#endif
  if (!isPrivate) throw AppError(QStringLiteral("The temporary folder is not private: ") + path);
  if ((info.permissions() & kOwnerOnly) != info.permissions() || !info.isWritable()) {
    QFile::setPermissions(path, kOwnerOnly);
  }
  return path;
}
