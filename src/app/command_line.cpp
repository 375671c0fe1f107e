#include "app/command_line.h"

#include <QFileInfo>
#include <array>
#include <cstdio>
#include <string_view>

#include "core/build_config.h"

namespace command_line {

namespace {

// The options Qt 6.4 takes out of the command line itself (QCoreApplication, QGuiApplication,
// QApplication and the X11 platform), named without their leading dash. Qt reads each with one
// dash or two.
constexpr std::array<std::string_view, 17> kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "geometry", "title", "icon", "session", "style", "stylesheet", "qmljsdebugger",
    "display", "name", "visual"};
// Those of them that Qt also reads as "-<name>=<value>".
constexpr std::array<std::string_view, 3> kQtOptionsWithJoinedValue = {"style", "stylesheet",
                                                                       "qmljsdebugger"};
constexpr std::array<std::string_view, 7> kQtFlags = {"reverse", "testability", "widgetcount",
                                                      "qdevel", "qdebug", "nograb", "dograb"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, const QString& name) {
  for (std::string_view known : names) {
    if (name == QLatin1String(known.data(), qsizetype(known.size()))) return true;
  }
  return false;
}

QString programName(const QStringList& arguments) {
  const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
  return name.isEmpty() ? QStringLiteral("kestrelle") : name;
}

Reading refuse(const QString& program, const QString& why) {
  return {Action::Refuse, QStringLiteral("%1: %2\nTry '%1 --help' for the options it takes.\n").arg(program, why)};
}

}  // namespace

Reading read(const QStringList& arguments) {
  const QString program = programName(arguments);
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (!optionsEnded && argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
    if (!isOption) {
      return refuse(program, QStringLiteral("unexpected argument '%1': the program opens no files").arg(argument));
    }
    if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
      return {Action::Help, helpText(program)};
    }
    if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
      return {Action::Version, versionText()};
    }
    // Qt's options, with one dash or two.
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (listed(kQtFlags, name)) continue;
    if (listed(kQtOptionsWithValue, name)) {
      if (i + 1 >= arguments.size()) {
        return refuse(program, QStringLiteral("option '%1' needs a value").arg(argument));
      }
      ++i;  // its value, whatever it reads
      continue;
    }
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals > 0 && listed(kQtOptionsWithJoinedValue, name.left(equals))) continue;
    return refuse(program, QStringLiteral("unknown option '%1'").arg(argument));
  }
  return {Action::Run, QString()};
}

QString helpText(const QString& program) {
  QString text;
  text += QStringLiteral("Usage: %1 [options]\n\n").arg(program);
  text += QStringLiteral(
      "Kestrelle, the desktop program of an equipment-rental shop: rentals, customers, stock,\n"
      "purchases and payments, kept in step with the shop's server.\n\n");
  text += QStringLiteral(
      "Options:\n"
      "  -h, --help        Show this help and exit.\n"
      "  -v, --version     Show the program's name and version and exit.\n\n");
  text += QStringLiteral(
      "Qt's own options are taken too, among them:\n"
      "  -platform <name>  The window system: xcb (X11), wayland or offscreen.\n"
      "  -display <name>   The X11 display to open.\n"
      "  -style <name>     The widget style.\n"
      "  -reverse          Lay the window out from right to left.\n\n");
  text += QStringLiteral(
      "Environment:\n"
      "  SHOP_API_BASE_URL        The shop server's base address (its path ending in /api),\n"
      "                           in place of the one the program was built with:\n"
      "                           %1\n"
      "  SHOP_GOOGLE_AUTH_ORIGIN  Where the Google sign-in's authorisation page is (scheme,\n"
      "                           host and port), in place of https://%2\n"
      "  QT_LOGGING_RULES         Turns on the program's debug lines, for example\n"
      "                           \"kestrelle.startup.debug=true\" (also kestrelle.pin, kestrelle.ocr).\n")
              .arg(QString::fromUtf8(build_config::kApiBaseUrl), QString::fromUtf8(build_config::kGoogleAuthHost));
  return text;
}

QString versionText() {
  return QStringLiteral("%1 %2 (build %3)\n")
      .arg(QString::fromLatin1(build_config::kProductName), QString::fromLatin1(build_config::kAppVersion),
           QString::fromLatin1(build_config::kBuildNumber));
}

int answer(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Reading reading = read(arguments);
  switch (reading.action) {
    case Action::Run:
      return -1;
    case Action::Help:
    case Action::Version: {
      const QByteArray text = reading.text.toLocal8Bit();
      std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
      // An answer that could not be written (a closed pipe, a full disk) is no success.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    case Action::Refuse: {
      const QByteArray text = reading.text.toLocal8Bit();
      std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
      return 2;
    }
  }
  return -1;
}

}  // namespace command_line
