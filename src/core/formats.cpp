/*
 * Turns amounts into grouped whole-number text, and dates into text and back, with separators and
 * month names fixed in the code. Money is rounded by fmt() and then grouped by
 * insertThousandsComma(). Date text enters through parseIso(), on which parseIsoLocal() and
 * parseDatePart() build; what cannot be read comes back as an empty optional.
 */
#include "core/formats.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "core/json_read.h"

namespace formats {

QString insertThousandsComma(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 3);
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    // Digits of other scripts also satisfy isDigit(), so the ASCII check sends them through
    // unchanged; the scan below counts only 0 to 9 and would otherwise find an empty run and never
    // advance.
    if (!text[i].isDigit() || text[i].unicode() > 0x7f) {
      out += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < n && text[end].unicode() >= '0' && text[end].unicode() <= '9') ++end;
    const qsizetype len = end - i;
    for (qsizetype k = 0; k < len; ++k) {
      // A comma goes in where the digits still to come make whole groups of three: with 7 digits
      // that is at k = 1 (6 left) and k = 4 (3 left), giving "1,234,567".
      if (k > 0 && (len - k) % 3 == 0) out += u',';
      out += text[i + k];
    }
    i = end;
  }
  return out;
}

QString fmt(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double rounded = std::round(amount);  // halves away from zero
  // Rounding -0.4 gives negative zero, which equals 0 and so leaves here without its sign.
  if (rounded == 0) return QStringLiteral("0");
  QString digits;
  // Casting a double beyond the range of long long is undefined, so larger amounts are written
  // straight from the double.
  if (std::fabs(rounded) < 9.0e18) {
    digits = QString::number(static_cast<long long>(rounded));
  } else {
    digits = QString::number(rounded, 'f', 0);
  }
  return insertThousandsComma(digits);
}

QString fmt(const Json& value) {
  if (value.is_null()) return QStringLiteral("0");
  return fmt(json_read::readAmount(value));
}

QString monthAbbrev(int month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return {};
  return QString::fromLatin1(kMonths[month - 1]);
}

std::optional<QDateTime> parseIso(QStringView text) {
  // Groups 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, 8 the whole zone, and 9
  // to 11 the offset's sign, hours and minutes. The zone sits inside the optional time part, so a
  // date alone cannot carry one. Dashes and colons may be left out: "20250305T1330" reads too.
  static const QRegularExpression re(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
      R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto m = re.match(text.toString());
  if (!m.hasMatch()) return std::nullopt;
  const int year = m.capturedView(1).toInt();
  const int month = m.capturedView(2).toInt();
  const int day = m.capturedView(3).toInt();
  const QDate date(year, month, day);
  // The pattern checks only the number of digits; a 30 February is caught here, and an hour of 24
  // by the time check below.
  if (!date.isValid()) return std::nullopt;
  const int hour = m.capturedView(4).isEmpty() ? 0 : m.capturedView(4).toInt();
  const int minute = m.capturedView(5).isEmpty() ? 0 : m.capturedView(5).toInt();
  const int second = m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt();
  int msec = 0;
  if (!m.capturedView(7).isEmpty()) {
    // The fraction is cut, not rounded, to milliseconds: "5" is padded to 500 and "1239" becomes
    // 123.
    QString frac = m.captured(7).left(3);
    while (frac.size() < 3) frac += u'0';
    msec = frac.toInt();
  }
  const QTime time(hour, minute, second, msec);
  if (!time.isValid()) return std::nullopt;
  if (m.capturedView(8).isEmpty()) {
    return QDateTime(date, time);  // local time
  }
  QDateTime utc(date, time, Qt::UTC);
  if (!m.capturedView(9).isEmpty()) {
    const int sign = m.capturedView(9) == u"-" ? -1 : 1;
    const int offH = m.capturedView(10).toInt();
    const int offM = m.capturedView(11).isEmpty() ? 0 : m.capturedView(11).toInt();
    if (offM > 59) return std::nullopt;
    // The offset is taken off to reach UTC: 10:00+05:00 has sign 1, so 18,000 seconds are
    // subtracted and 05:00 is left.
    utc = utc.addSecs(-sign * (offH * 3600 + offM * 60));
  }
  return utc;
}

std::optional<QDateTime> parseIsoLocal(QStringView text) {
  auto dt = parseIso(text);
  if (!dt) return std::nullopt;
  return dt->toLocalTime();
}

QString datePart(const QString& text) {
  const qsizetype t = text.indexOf(u'T');
  return t < 0 ? text : text.left(t);
}

std::optional<QDate> parseDatePart(const QString& text) {
  // Cutting at the "T" first drops time and zone, so "2025-03-05T23:00:00Z" is 5 March whatever
  // the local zone.
  const auto dt = parseIso(datePart(text));
  if (!dt) return std::nullopt;
  return dt->date();
}

QString dayMonthYear(const QDate& date) {
  return QString::number(date.day()) + u' ' + monthAbbrev(date.month()) + u' ' +
         QString::number(date.year());
}

QString isoDate(const QDate& date) {
  return QStringLiteral("%1-%2-%3")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString localIsoString(const QDateTime& dateTime) {
  const QDateTime local = dateTime.toLocalTime();
  return isoDate(local.date()) + u'T' + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString time12(const QTime& time) {
  // The remainder is 0 for both midnight and noon, which the clock writes as 12; hour 13 gives 1.
  int h = time.hour() % 12;
  if (h == 0) h = 12;
  return QStringLiteral("%1:%2 %3")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

}  // namespace formats
