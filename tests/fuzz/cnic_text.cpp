// The identity card read from recognised text: any text gives a number written 5-7-1 or none, an
// expiry date or none and a name or none, without a fault.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "fuzz_util.h"
#include "services/cnic_scanner_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;  // a card holds a few lines
  const std::string_view raw = fuzz::bytes(data, size);
  const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));

  static const QRegularExpression dashed(QStringLiteral("^[0-9]{5}-[0-9]{7}-[0-9]$"));
  if (const auto cnic = CnicScannerService::extractCnic(text)) {
    FUZZ_CHECK(dashed.match(*cnic).hasMatch(), "a CNIC not written 5-7-1");
  }
  (void)CnicScannerService::extractExpiry(text);
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (const auto name = CnicScannerService::extractName(lines)) {
    FUZZ_CHECK(*name == CnicScannerService::cleanName(*name), "a name with white space left in");
  }
  for (const QString& line : lines) {
    (void)CnicScannerService::looksLikeName(line);
  }
  const QString clean = CnicScannerService::cleanName(text);
  FUZZ_CHECK(clean == clean.trimmed(), "a cleaned name with blanks at its ends");
  return 0;
}
