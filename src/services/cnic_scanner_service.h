#pragma once
// Reads a national identity card from a photo: takes the photo through the image picker, runs
// text recognition for Latin script over it and pulls the CNIC number, the expiry date and the
// holder's name out of the recognised text. Keeps no state between scans.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

// What the reader read from the card. Recognised card text is logged only in this category,
// which is off unless turned on (QT_LOGGING_RULES="kestrelle.ocr.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcOcr)

struct RecognizedText;

// The result of one successful scan.
struct CnicScanResult {
  // The 13-digit number written 5-7-1 with dashes: 35202-1234567-1.
  QString cnicNumber;
  // The card's expiry date as yyyy-MM-dd, or nothing when none was found.
  std::optional<QString> expiryDate;
  // The holder's name as printed, white space collapsed, or nothing when none was found.
  std::optional<QString> name;

  friend bool operator==(const CnicScanResult&, const CnicScanResult&) = default;
};

class CnicScannerService {
public:
  CnicScannerService() = delete;

  // Takes a photo and reads the card. Answers nothing when the user cancelled the photo. Fails
  // with AppError "No text detected in image" when nothing was recognised, and "CNIC number not
  // found. Please try again with a clearer photo." when the text holds no number; a failure of
  // the picker or of the recognition is passed on unchanged. The photo's file is deleted once
  // it has been read, whatever the outcome.
  static QCoro::Task<std::optional<CnicScanResult>> scanCnic();

  // The steps of reading the text, each a pure function of its input.

  // The CNIC in the text: the dashed form, else 13 digits as one word, else the first 13 of all
  // the text's digits; written 5-7-1 with dashes.
  static std::optional<QString> extractCnic(const QString& text);
  // The expiry date in the text: a date after one of the words expiry, expires, valid up to,
  // valid till or valid until, else the first day.month.year date of a year from 2020 to 2045.
  static std::optional<QString> extractExpiry(const QString& text);
  // yyyy-MM-dd from the digit groups as read: day and month filled to two digits, the year to
  // four; no range checks.
  static QString formatDate(const QString& day, const QString& month, const QString& year);
  // The holder's name: near a "Name" label line, else the first line that looks like a name.
  static std::optional<QString> extractName(const RecognizedText& recognized);
  static std::optional<QString> extractName(const QStringList& lines);
  // Whether a line can be a person's name (2 to 5 words of letters, none of the card's printed
  // words, places or authorities).
  static bool looksLikeName(const QString& text);
  // White space collapsed to single blanks, both ends trimmed; letter case kept.
  static QString cleanName(const QString& text);
};
