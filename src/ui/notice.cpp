/*
 * Turns a notice's kind, text and options into a snack bar and hands it to the messenger found
 * through a global key.
 */
#include "ui/notice.h"

#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/messenger.h"

namespace ui {

QColor noticeColour(Notice kind) {
  switch (kind) {
    case Notice::Plain: return SnackBar().background;
    case Notice::Success: return colours::emerald500;
    case Notice::Error: return colours::red500;
    case Notice::Warning: return colours::materialOrange700;
    case Notice::Info: return colours::materialBlue700;
  }
  // Reached only by a value outside the enumerators.
  return SnackBar().background;
}

void notify(Notice kind, const QString& text, NoticeOptions options) {
  Messenger* messenger = scaffoldMessengerKey.currentState();
  if (!messenger) return;
  SnackBar bar;
  bar.text = text;
  // A default-constructed QColor is invalid, so untouched options take the kind's colour.
  bar.background = options.background.isValid() ? options.background : noticeColour(kind);
  bar.durationMs = options.durationMs;
  messenger->showSnackBar(bar);
}

}  // namespace ui
