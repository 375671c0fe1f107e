#pragma once
// Self-update: asks the shop server whether a newer version exists, downloads its installer
// into the program's private temporary folder while reporting progress, checks the installer's
// code signature and starts it silently.
//
// The service talks to the server with a plain HTTP client of its own, not through ApiService:
// it sends no bearer token and works before anyone has signed in.
//
//   UpdateService& service = UpdateService::instance();
//   auto checking = service.checkForUpdate();
//   std::optional<UpdateInfo> update = co_await checking;
//   auto downloading = service.downloadUpdate(*update, [](double f) { ... }, dialog);
//   QString file = co_await downloading;
//   auto starting = service.runWindowsInstallerSilently(file);
//   co_await starting;   // then end the program
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

// An update the server offers.
struct UpdateInfo {
  QString latestVersion;    // trimmed, never empty
  QString downloadUrl;      // "" when the server sent none
  qint64 fileSizeBytes = 0; // fraction dropped; 0 when unknown
  QString fileSizeHuman;
  QString releaseNotes;
  bool isMandatory = false;

  // "UpdateInfo(v=1.2.0, size=48 MB, mandatory=false)"
  QString toString() const;
};

class UpdateService {
public:
  // The process-wide service (created on first use). Tests may make services of their own.
  static UpdateService& instance();
  UpdateService() = default;

  // GET <base>/app-version?platform=windows, without any header of its own, within the time
  // limit (10 seconds). Answers the offered update when it is newer than the installed version;
  // nothing otherwise, whatever the reason (refusal, unreachable server, a reply that is not a
  // JSON object or has a key of the wrong JSON type). Never fails.
  QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

  // The installed version, read once from the package information; "0.0.0" (kept for the life
  // of the service) when it cannot be read.
  QString getCurrentVersion();

  // Downloads info.downloadUrl into the private temporary folder and answers the file's path.
  // The address must be HTTPS. `onProgress` receives received / expected (clamped to 0..1), the
  // expected size being the reply's Content-Length or else info.fileSizeBytes; with neither it
  // is never called. The file appears only once the download is complete. When `cancelWith` is
  // given and is destroyed before the download ends, the download stops and fails with
  // "Download cancelled". Fails with AppError: "Download failed: HTTP <status>", the HTTP
  // client's text when the connection fails, or the file system's error.
  QCoro::Task<QString> downloadUpdate(UpdateInfo info, std::function<void(double)> onProgress,
                                      QObject* cancelWith = nullptr);

  // Checks the installer's signature (platform SignatureVerifier, signer = the build's trusted
  // publisher) and, only when it is trusted, starts it with "/SILENT", "/SUPPRESSMSGBOXES",
  // "/NORESTART", "/CLOSEAPPLICATIONS" without waiting for it. Fails with AppError when the
  // signature is refused or the installer cannot be started.
  QCoro::Task<> runWindowsInstallerSilently(QString file);

  // The three numbers of a version text: build metadata ("+...") and pre-release tag ("-...")
  // dropped, parts split at ".", a missing part 0, a part that is not a 64-bit integer 0.
  static std::array<qint64, 3> parseSemver(const QString& text);
  // Whether version text `a` is newer than `b` (major, minor, patch).
  static bool isNewer(const QString& a, const QString& b);
  // The installer's file name: the last segment of the address's path (no query, no fragment),
  // every character other than A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_"; it must end in
  // ".exe" and have a name before it, otherwise "Kestrelle-Setup.exe".
  static QString fileNameFromUrl(const QString& url);
  // The offer in a version reply, given the installed version: nothing when `success` is not
  // true, the version is blank or not newer. Throws AppError (kind Type) when a key has a JSON
  // type the reply may not carry there.
  static std::optional<UpdateInfo> offerFrom(const Json& reply, const QString& installed);

  // Settings for tests.
  void setCheckTimeoutMs(int ms) { checkTimeoutMs_ = ms; }
  void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }
  // Also accepts plain http:// download addresses on the loopback interface (the tests' fake
  // server speaks no TLS). Off in the program.
  void setAllowLoopbackHttpForTests(bool on) { allowLoopbackHttp_ = on; }

private:
  std::optional<QString> currentVersion_;
  int checkTimeoutMs_ = 10000;
  int stallTimeoutMs_ = 60000;
  bool allowLoopbackHttp_ = false;
};
