#pragma once
// The symbols that the program's texts share, one for each role, so that the same thing reads the
// same on every page. Each is drawn by DejaVu Sans (Linux) and Segoe UI (Windows); an emoji or a
// pictograph would show as an empty box where the font has no glyph for it, so pages show a
// glyph of ui/icons.h where a picture is wanted (an empty list, a chip's mark).
#include <QString>

namespace symbols {

// Between two places: "Nadeem → Lahore → Sheikhupura", "From → To", a date range.
inline const QString kArrow = QStringLiteral("\u2192");
// Between two figures or names on one line: "Net: Rs 12,000  •  Savings: Rs 1,200".
inline const QString kBullet = QStringLiteral("\u2022");
// A settled balance, something done.
inline const QString kTick = QStringLiteral("\u2713");
// In place of a value that is missing: a place, a date, a number.
inline const QString kNone = QStringLiteral("\u2014");
// A pause inside a sentence: "Update applied — restarting...".
inline const QString kDash = QStringLiteral("\u2014");
// The badge letter of someone whose name is empty: a true question mark ("who?"), the only one
// that stands alone in the program's texts.
inline const QString kUnknownInitial = QStringLiteral("?");

}  // namespace symbols
