#pragma once
// Sharing a rental's A4 invoice: the server's PDF is downloaded, written into the program's
// private temporary folder as "Invoice-<rental number>.pdf" and handed to the share facility.
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

class PdfShareService {
public:
  PdfShareService() = delete;

  // Download, write, share, strictly in that order: nothing is written when the download fails
  // and nothing is shared when the write fails. Every failure reaches the caller unchanged.
  static QCoro::Task<> shareRentalPdf(qint64 rentalId, QString rentalNumber);

  // "Invoice-" + the rental number with every character other than A-Z, a-z, 0-9, "_" and "-"
  // replaced by one "_", + ".pdf".
  static QString invoiceFileName(const QString& rentalNumber);

  // Why a file could not be written, as a user reads it, from the system's error number and
  // the file's own error text: no space left, no permission, a read-only disk; else the
  // system's text, or "the file could not be written" when that says nothing.
  static QString writeFailureCause(int systemError, const QString& systemText);

  // Removes the invoices written more than a day before `now` from the private temporary
  // folder (start-up calls it); answers how many went. Never fails.
  static int removeOldInvoices(const QDateTime& now);
};
