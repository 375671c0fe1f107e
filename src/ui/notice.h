#pragma once
// Notices: the snack bars that tell the user how an action went, shown one after another by the
// application-wide messenger (scaffoldMessengerKey) at the bottom of the page area. A notice
// outlives the page that showed it, so a form that closes after a save still says "Saved".
//
//   ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
//   ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
//   ui::notify(ui::Notice::Success, QStringLiteral("Customer deleted"), {.background = colours::materialGreen700});
//   ui::notify(ui::Notice::Plain, QStringLiteral("Preparing PDF..."), {.durationMs = 1000});
//
// Each kind has its colour (noticeColour); a page whose look asks for another shade of the same
// kind gives it as `background`. Nothing is shown while no messenger is attached.
#include <QColor>
#include <QString>

namespace ui {

enum class Notice {
  Plain,    // the messenger's own dark bar
  Success,  // green
  Error,    // red: a failure or a check that refused the input
  Warning,  // orange: done, but not all of it (a change left for the next sync)
  Info,     // blue: a state changed back (a rental reopened)
};

// How long a notice stays unless its caller says otherwise.
inline constexpr int kNoticeMs = 4000;

struct NoticeOptions {
  QColor background;  // invalid: the kind's colour
  int durationMs = kNoticeMs;
};

// The background of a kind: Plain 0xFF323232, Success 0xFF10B981, Error 0xFFEF4444,
// Warning 0xFFF57C00, Info 0xFF1976D2.
QColor noticeColour(Notice kind);

// Queues the notice on the application-wide messenger.
void notify(Notice kind, const QString& text, NoticeOptions options = {});

}  // namespace ui
