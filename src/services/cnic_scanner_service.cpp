#include "services/cnic_scanner_service.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <exception>

#include "core/app_error.h"
#include "platform/image_picker.h"
#include "platform/text_recognizer.h"

// Card text holds the holder's number and name: off by default, never in the normal log.
Q_LOGGING_CATEGORY(lcOcr, "kestrelle.ocr", QtInfoMsg)

namespace {

// White space as the recogniser may deliver it: ASCII blanks and controls and the Unicode
// space separators.
#define WS "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

const QRegularExpression& whiteRuns() {
  static const QRegularExpression re(QStringLiteral(WS "+"));
  return re;
}

const QRegularExpression& edgeWhite() {
  static const QRegularExpression re(QStringLiteral("^" WS "+|" WS "+$"));
  return re;
}

QString collapseWhite(const QString& text) {
  return QString(text).replace(whiteRuns(), QStringLiteral(" "));
}

QString trimWhite(const QString& text) { return QString(text).remove(edgeWhite()); }

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString groupCnic(const QString& digits) {
  return digits.left(5) + u'-' + digits.mid(5, 7) + u'-' + digits.mid(12, 1);
}

// Deletes the photo once it has been read: it shows an identity card.
void deletePhoto(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path)) {
    qWarning().noquote() << "[OCR] could not delete the card photo";
  }
}

// Runs one recogniser over the photo and closes it, whether the read succeeds or fails.
QCoro::Task<RecognizedText> recognizeOnce(QString path) {
  const std::unique_ptr<TextRecognizer> recognizer =
      TextRecognition::instance().createRecognizer(TextScript::Latin);
  std::exception_ptr failure;
  RecognizedText text;
  try {
    auto reading = recognizer->processImage(path);
    text = co_await reading;
  } catch (...) {
    failure = std::current_exception();
  }
  recognizer->close();
  if (failure) std::rethrow_exception(failure);
  co_return text;
}

const QSet<QString>& stopWords() {
  static const QSet<QString> words = {
      "ISLAMIC",    "REPUBLIC",   "PAKISTAN",    "NADRA",        "NATIONAL",   "IDENTITY",
      "CARD",       "ISLAMABAD",  "FATHER",      "HUSBAND",      "MOTHER",     "GENDER",
      "MALE",       "FEMALE",     "COUNTRY",     "STAY",         "DATE",       "BIRTH",
      "ISSUE",      "EXPIRY",     "NUMBER",      "SIGNATURE",    "HOLDER",     "AUTHORITY",
      "URDU",       "ENGLISH",    "NAME",        "VALID",        "UNTIL",      "NATIONALITY",
      "REGISTRATION", "GOVERNMENT", "OFFICIAL",  "MINISTRY",     "INTERIOR",   "AFFAIRS",
      "TRADING",    "CORPORATION", "ADDRESS",    "HOUSE",        "STREET",     "BLOCK",
      "SECTOR",     "DISTRICT",   "TEHSIL",      "POSTAL",       "LAHORE",     "KARACHI",
      "RAWALPINDI", "FAISALABAD", "MULTAN",      "PESHAWAR",     "QUETTA",     "GUJRANWALA",
      "SIALKOT",    "PUNJAB",     "SINDH",       "BALOCHISTAN",  "KHYBER",     "PAKHTUNKHWA",
      "GILGIT",     "BALTISTAN",
  };
  return words;
}

const QStringList& stopPhrases() {
  static const QStringList phrases = {
      "republic", "pakistan",   "nadra",      "identity", "islamic",  "national card",
      "government", "authority", "ministry",  "house no", "street",   "block",
      "sector",   "district",   "tehsil",     "address",  "postal",   "lahore",
      "karachi",  "islamabad",  "rawalpindi", "faisalabad", "multan", "peshawar",
      "quetta",   "gujranwala", "sialkot",
  };
  return phrases;
}

bool isLabelLine(const QString& line) {
  static const QRegularExpression bare(QStringLiteral("^name" WS "*[:.\\-]?" WS "*$"),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression withText(QStringLiteral("^name" WS "*[:.\\-]?" WS "+.+"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QString lower = trimWhite(line.toLower());
  return lower == u"name" || lower == u"name:" || bare.match(line).hasMatch() ||
         withText.match(line).hasMatch();
}

}  // namespace

std::optional<QString> CnicScannerService::extractCnic(const QString& text) {
  const QString flat = collapseWhite(text);

  static const QRegularExpression dashed(QStringLiteral("\\b(\\d{5})-(\\d{7})-(\\d)\\b"));
  if (const auto m = dashed.match(flat); m.hasMatch()) {
    return m.captured(1) + u'-' + m.captured(2) + u'-' + m.captured(3);
  }

  static const QRegularExpression oneWord(QStringLiteral("\\b(\\d{13})\\b"));
  if (const auto m = oneWord.match(flat); m.hasMatch()) return groupCnic(m.captured(1));

  QString digits;
  for (const QChar c : flat) {
    if (isAsciiDigit(c)) digits.append(c);
  }
  if (digits.size() < 13) return std::nullopt;
  return groupCnic(digits.left(13));
}

std::optional<QString> CnicScannerService::extractExpiry(const QString& text) {
  const QString flat = collapseWhite(text);

  static const QRegularExpression keyword(
      QStringLiteral("(?:expiry|expires|valid" WS "*(?:up" WS "*to|till|until))"
                     "[^\\d]*(\\d{1,2})[./\\-](\\d{1,2})[./\\-](\\d{4})"),
      QRegularExpression::CaseInsensitiveOption);
  if (const auto m = keyword.match(flat); m.hasMatch()) {
    return formatDate(m.captured(1), m.captured(2), m.captured(3));
  }

  static const QRegularExpression date(
      QStringLiteral("\\b(\\d{1,2})[./\\-](\\d{1,2})[./\\-](\\d{4})\\b"));
  auto it = date.globalMatch(flat);
  while (it.hasNext()) {
    const auto m = it.next();
    const int year = m.captured(3).toInt();
    if (year >= 2020 && year <= 2045) {
      return formatDate(m.captured(1), m.captured(2), m.captured(3));
    }
  }
  return std::nullopt;
}

QString CnicScannerService::formatDate(const QString& day, const QString& month,
                                       const QString& year) {
  return year.rightJustified(4, u'0') + u'-' + month.rightJustified(2, u'0') + u'-' +
         day.rightJustified(2, u'0');
}

std::optional<QString> CnicScannerService::extractName(const RecognizedText& recognized) {
  return extractName(recognized.lines());
}

std::optional<QString> CnicScannerService::extractName(const QStringList& recognizedLines) {
  QStringList lines;
  for (const QString& raw : recognizedLines) {
    const QString line = trimWhite(raw);
    if (!line.isEmpty()) lines.append(line);
  }
  qCDebug(lcOcr).noquote() << QStringLiteral("[OCR] Total lines: %1").arg(lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    qCDebug(lcOcr).noquote() << QStringLiteral("[OCR] [%1] \"%2\"").arg(i).arg(lines.at(i));
  }

  static const QRegularExpression sameLine(
      QStringLiteral("^name" WS "*[:.\\-]?" WS "+(.+)$"), QRegularExpression::CaseInsensitiveOption);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!isLabelLine(lines.at(i))) continue;
    if (const auto m = sameLine.match(lines.at(i)); m.hasMatch()) {
      const QString rest = trimWhite(m.captured(1));
      if (looksLikeName(rest)) return cleanName(rest);
    }
    for (qsizetype j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
      if (looksLikeName(lines.at(j))) return cleanName(lines.at(j));
    }
  }
  for (const QString& line : lines) {
    if (looksLikeName(line)) return cleanName(line);
  }
  return std::nullopt;
}

bool CnicScannerService::looksLikeName(const QString& text) {
  if (text.size() < 4 || text.size() > 50) return false;

  const QStringList words = trimWhite(text).split(whiteRuns());
  if (words.size() < 2 || words.size() > 5) return false;

  qsizetype letters = 0;
  for (const QChar c : text) {
    if (isAsciiLetter(c)) ++letters;
  }
  if (letters * 10 < text.size() * 6) return false;

  if (std::any_of(text.begin(), text.end(), isAsciiDigit)) return false;

  for (const QString& word : words) {
    if (word.isEmpty() || !isAsciiLetter(word.front())) return false;
  }

  static const QRegularExpression notUpperLetter(QStringLiteral("[^A-Z]+"));
  for (const QString& piece : text.toUpper().split(notUpperLetter)) {
    if (stopWords().contains(piece)) return false;
  }

  const QString lower = text.toLower();
  for (const QString& phrase : stopPhrases()) {
    if (lower.contains(phrase)) return false;
  }
  return true;
}

QString CnicScannerService::cleanName(const QString& text) {
  return trimWhite(collapseWhite(text));
}

QCoro::Task<std::optional<CnicScanResult>> CnicScannerService::scanCnic() {
  if (!ImagePicker::isInstalled() || !TextRecognition::isInstalled()) {
    throw AppError(QStringLiteral("Reading identity cards is not available on this computer"));
  }
  auto picking = ImagePicker::instance().pickPhoto(PhotoRequest{2000, 90, true});
  const std::optional<QString> picked = co_await picking;
  if (!picked) co_return std::nullopt;

  std::exception_ptr failure;
  RecognizedText recognized;
  try {
    auto recognizing = recognizeOnce(*picked);
    recognized = co_await recognizing;
  } catch (...) {
    failure = std::current_exception();
  }
  deletePhoto(*picked);
  if (failure) std::rethrow_exception(failure);

  if (recognized.text.isEmpty()) throw AppError(QStringLiteral("No text detected in image"));

  const std::optional<QString> cnic = extractCnic(recognized.text);
  if (!cnic) {
    throw AppError(
        QStringLiteral("CNIC number not found. Please try again with a clearer photo."));
  }
  CnicScanResult result;
  result.cnicNumber = *cnic;
  result.expiryDate = extractExpiry(recognized.text);
  result.name = extractName(recognized);
  co_return result;
}

#undef WS
