#include "services/pdf_share_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
  // Readable by this user alone, like the folder.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(pdf) != pdf.size() || !file.commit()) {
    throw AppError(QStringLiteral("Cannot write %1: %2")
                       .arg(QDir::toNativeSeparators(path), file.errorString()));
  }

  const QString title = QStringLiteral("Invoice ") + rentalNumber;
  auto sharing = ShareFacility::instance().share(QDir::toNativeSeparators(path),
                                                 QStringLiteral("application/pdf"), title, title);
  co_await sharing;
}
