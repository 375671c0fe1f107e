#pragma once
// The shop's daily cutoff time ("HH:MM" from the shop's settings), read one way wherever the
// program counts days against it: the return charge and the rentals list kept between refreshes.
#include <QString>
#include <QStringList>
#include <algorithm>

#include "core/json_read.h"

namespace cutoff_time {

// The cutoff as hour and minute, without range limits ("25:00" is never reached).
struct Cutoff {
  long long hour = 18;
  long long minute = 0;
  long long minutes() const { return hour * 60 + minute; }
};

// "HH:MM" split at ":": the first piece is the hour (18 when it does not read as a whole
// number), the second the minute (0 when it does not read); further pieces are ignored. A text
// with no ":" is 18:00. Each piece is clamped to +-100,000 before any arithmetic: far outside a
// day every value compares alike against a time of day, and hour * 60 cannot overflow.
inline Cutoff parse(const QString& text) {
  Cutoff cutoff;
  const QStringList pieces = text.split(u':');
  if (pieces.size() < 2) return cutoff;
  constexpr long long kBound = 100000;
  cutoff.hour = std::clamp(json_read::parseWhole(pieces[0]).value_or(18), -kBound, kBound);
  cutoff.minute = std::clamp(json_read::parseWhole(pieces[1]).value_or(0), -kBound, kBound);
  return cutoff;
}

}  // namespace cutoff_time
