#include "services/pdf_share_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "core/app_error.h"
#include "platform/private_temp_dir.h"
#include "platform/share_facility.h"
#include "services/api_service.h"

QString PdfShareService::invoiceFileName(const QString& rentalNumber) {
  QString name = QStringLiteral("Invoice-");
  // One "_" per character: a letter outside the Basic Multilingual Plane is one character.
  for (const char32_t c : rentalNumber.toUcs4()) {
    const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    name += safe ? QChar(char16_t(c)) : QChar(u'_');
  }
  return name + QStringLiteral(".pdf");
}

int PdfShareService::removeOldInvoices(const QDateTime& now) {
  int removed = 0;
  try {
    QDir folder(privateTempDir());
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("Invoice-*.pdf")}, QDir::Files | QDir::System);
    for (const QFileInfo& info : files) {
      if (info.isSymLink() || info.lastModified().secsTo(now) <= 24 * 60 * 60) continue;
      if (QFile::remove(info.filePath())) ++removed;
    }
  } catch (const std::exception&) {
    // No private folder: nothing of ours to remove.
  }
  return removed;
}

QString PdfShareService::writeFailureCause(int systemError, const QString& systemText) {
  switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return QStringLiteral("no space is left on the disk");
    case EACCES:
    case EPERM:
      return QStringLiteral("there is no permission to write the file");
    case EROFS:
      return QStringLiteral("the disk is read-only");
    default:
      break;
  }
  const QString text = systemText.trimmed();
  if (text.isEmpty() || text.compare(QStringLiteral("Unknown error"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("the file could not be written");
  }
  return text;
}

QCoro::Task<> PdfShareService::shareRentalPdf(qint64 rentalId, QString rentalNumber) {
  auto downloading = ApiService::downloadRentalPdfA4(rentalId);
  const QByteArray pdf = co_await downloading;

  const QString folder = privateTempDir();
  const QString path = QDir(folder).filePath(invoiceFileName(rentalNumber));
  // Never written through a link: one standing at the name is removed, not followed.
  if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
    throw AppError(QStringLiteral("Cannot replace %1").arg(QDir::toNativeSeparators(path)));
  }
  QSaveFile file(path);
  // Readable by this user alone, like the folder. The system's error number is taken at the
  // step that failed: Qt's own text for it can be "Unknown error".
  errno = 0;
  bool written = file.open(QIODevice::WriteOnly);
  written = written && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  written = written && file.write(pdf) == pdf.size();
  written = written && file.commit();
  if (!written) {
    const int systemError = errno;
    throw AppError(QStringLiteral("Cannot write %1: %2")
                       .arg(QDir::toNativeSeparators(path), writeFailureCause(systemError, file.errorString())));
  }

  const QString title = QStringLiteral("Invoice ") + rentalNumber;
  auto sharing = ShareFacility::instance().share(QDir::toNativeSeparators(path),
                                                 QStringLiteral("application/pdf"), title, title);
  co_await sharing;
}
