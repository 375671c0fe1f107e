// The dashboard's date reader: any text reads as a date exactly when the program's date rules
// read it, to the same day and the same moment (either one, for a local time that comes twice).
#include <QDateTime>
#include <QString>
#include <cstdlib>

#include "core/formats.h"
#include "fuzz_util.h"
#include "screens/dashboard/dashboard_home_data.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with summer time, so that local times that do not exist or come twice are met.
  setenv("TZ", "Europe/London", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;  // a date is short; longer texts only repeat the same refusals
  const std::string_view raw = fuzz::bytes(data, size);
  const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
  // Bytes that are not UTF-8 are read as U+FFFD by the rules; compare the text both see.
  const QByteArray utf8 = text.toUtf8();
  const auto fast = dashboard::readIso(std::string_view(utf8.constData(), size_t(utf8.size())));
  const auto rules = formats::parseIso(text);
  FUZZ_CHECK(fast.has_value() == rules.has_value(), "the reader and the date rules disagree on a text");
  if (!rules) return 0;
  FUZZ_CHECK(fast->zoned == (rules->timeSpec() == Qt::UTC), "the reader and the rules disagree on the zone");
  FUZZ_CHECK(fast->countedDay() == dashboard::dayNumber(rules->date()), "the reader counts another day");
  (void)fast->writtenDay();
  dashboard::LocalZone zone;
  const long long moment = zone.msecsSinceEpoch(*fast);
  // A local time in the hour that comes twice as summer time ends names two moments, and the C
  // library picks either of them, as its earlier calls leave it. Then both readings must be that
  // local time, an hour or so apart.
  const QDateTime back = QDateTime::fromMSecsSinceEpoch(moment, Qt::LocalTime);
  const bool twice = !fast->zoned && back.date() == rules->date() && back.time() == rules->time() &&
                     std::llabs(moment - rules->toMSecsSinceEpoch()) <= 3LL * 3600 * 1000;
  FUZZ_CHECK(moment == rules->toMSecsSinceEpoch() || twice, "the reader names another moment");
  return 0;
}
