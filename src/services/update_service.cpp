/*
 * Asks the server for its latest version, fetches the installer and starts it. Control goes
 * through three separate steps: checkForUpdate turns the version reply into an UpdateInfo by way
 * of offerFrom, downloadUpdate takes that UpdateInfo and answers the path of the finished file,
 * and runWindowsInstallerSilently takes a path and launches it once its signature is verified. The
 * check logs its failures and answers no offer, while the other two steps throw. Nothing links the
 * steps here: the caller passes each result on. The service itself keeps the installed version
 * once it has been read.
 */
#include "services/update_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <limits>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "core/app_config.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "platform/package_info.h"
#include "platform/private_temp_dir.h"
#include "platform/process_launcher.h"
#include "platform/signature_verifier.h"
#include "services/network_managers.h"
#include "services/reply_body.h"

namespace {

// Used when the download address does not end in a usable .exe name.
const QString kDefaultInstallerName = QStringLiteral("Kestrelle-Setup.exe");

// Worded with its article so that it fits straight into an error message. Numbers are what is left
// once the other kinds are ruled out.
QString jsonTypeName(const Json& v) {
  if (v.is_object()) return QStringLiteral("an object");
  if (v.is_array()) return QStringLiteral("a list");
  if (v.is_string()) return QStringLiteral("a string");
  if (v.is_boolean()) return QStringLiteral("a bool");
  if (v.is_null()) return QStringLiteral("null");
  return QStringLiteral("a number");
}

// The JSON kinds that typedMember can demand of a member.
enum class Expect { String, Number, Bool };

// The member `key`, which must be absent, null or of the expected JSON type.
const Json* typedMember(const Json& reply, const char* key, Expect expect) {
  const auto it = reply.find(key);
  // Absent and null are the same to callers: both give a null pointer, and each caller picks its
  // own default.
  if (it == reply.end() || it->is_null()) return nullptr;
  const bool ok = (expect == Expect::String && it->is_string()) ||
                  (expect == Expect::Number && it->is_number()) ||
                  (expect == Expect::Bool && it->is_boolean());
  if (!ok) {
    throw AppError::type(QStringLiteral("%1 is %2 in the version reply")
                             .arg(QString::fromLatin1(key), jsonTypeName(*it)));
  }
  return &*it;
}

// Gives an empty string for an absent or null member, and throws through typedMember for one of
// another type.
QString stringMember(const Json& reply, const char* key) {
  const Json* v = typedMember(reply, key, Expect::String);
  return v ? qstr(v->get<std::string>()) : QString();
}

// A JSON number as a whole count of bytes: the fraction dropped; 0 when it does not fit.
qint64 wholeBytes(const Json& v) {
  // is_number_integer is also true for unsigned values, so those are excluded here and get their
  // own range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
  }
  // 1536.9 becomes 1536. Converting a double outside the range of qint64 is undefined, so the
  // limits sit just inside 2^63 (about 9.223e18), and infinities and NaN give 0 as well.
  const double d = std::trunc(v.get<double>());
  if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return 0;
  return qint64(d);
}

bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

QString UpdateInfo::toString() const {
  return QStringLiteral("UpdateInfo(v=") + latestVersion + QStringLiteral(", size=") + fileSizeHuman +
         QStringLiteral(", mandatory=") + (isMandatory ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(")");
}

UpdateService& UpdateService::instance() {
  static UpdateService* service = new UpdateService();  // lives for the whole process
  return *service;
}

// ---- Versions ------------------------------------------------------------------------------

std::array<qint64, 3> UpdateService::parseSemver(const QString& text) {
  // Build and pre-release suffixes are cut off before the split, so "2.4.1-rc.1+build7" is read as
  // 2.4.1.
  QString core = text;
  const qsizetype plus = core.indexOf(u'+');
  if (plus >= 0) core.truncate(plus);
  const qsizetype dash = core.indexOf(u'-');
  if (dash >= 0) core.truncate(dash);
  const QStringList parts = core.split(u'.');
  std::array<qint64, 3> out{0, 0, 0};
  // Missing or unreadable parts count as 0 and parts after the third are ignored: "2.5" gives 2,
  // 5, 0 and "v2.5.1" gives 0, 5, 1.
  for (int i = 0; i < 3 && i < parts.size(); ++i) {
    bool ok = false;
    const qint64 n = parts.at(i).trimmed().toLongLong(&ok);
    out[size_t(i)] = ok ? n : 0;
  }
  return out;
}

// Compares numbers, not text, and the first differing part decides: 1.10.0 is newer than 1.9.3.
// Equal versions are not newer, and since suffixes are dropped, 2.0.0-rc.1 and 2.0.0 count as
// equal.
bool UpdateService::isNewer(const QString& a, const QString& b) {
  const auto x = parseSemver(a);
  const auto y = parseSemver(b);
  for (size_t i = 0; i < 3; ++i) {
    if (x[i] != y[i]) return x[i] > y[i];
  }
  return false;
}

// Read once and then kept, the fallback included: after one failure the version stays 0.0.0 for
// this service, and every version that parses above zero then counts as newer.
QString UpdateService::getCurrentVersion() {
  if (currentVersion_) return *currentVersion_;
  try {
    if (!PackageInfo::isInstalled()) throw AppError(QStringLiteral("no package information"));
    currentVersion_ = PackageInfo::instance().version();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[UpdateService] getCurrentVersion error:" << errorText(e);
    currentVersion_ = QStringLiteral("0.0.0");
  }
  return *currentVersion_;
}

// ---- The check ---------------------------------------------------------------------------

std::optional<UpdateInfo> UpdateService::offerFrom(const Json& reply, const QString& installed) {
  if (!reply.is_object()) {
    throw AppError::type(QStringLiteral("The version reply is %1, not an object").arg(jsonTypeName(reply)));
  }
  // Every key of the reply is checked for its type first: one of the wrong type makes the whole
  // reply unusable.
  const QString latestRaw = stringMember(reply, "latest_version");
  const QString downloadUrl = stringMember(reply, "download_url");
  const Json* size = typedMember(reply, "file_size_bytes", Expect::Number);
  const QString sizeHuman = stringMember(reply, "file_size_human");
  const QString notes = stringMember(reply, "release_notes");
  const Json* mandatory = typedMember(reply, "is_mandatory", Expect::Bool);
  typedMember(reply, "min_supported_version", Expect::String);  // read for its type only

  const auto success = reply.find("success");
  // A missing, non-boolean or false "success" means no offer rather than an error, unlike a wrong
  // type in the members above.
  if (success == reply.end() || !success->is_boolean() || !success->get<bool>()) return std::nullopt;
  const QString latest = latestRaw.trimmed();
  if (latest.isEmpty()) return std::nullopt;
  qDebug().noquote() << QStringLiteral("[UpdateService] current=") + installed +
                            QStringLiteral(", latest=") + latest;
  if (!isNewer(latest, installed)) return std::nullopt;

  UpdateInfo info;
  info.latestVersion = latest;
  info.downloadUrl = downloadUrl;
  // 0 stands for an unknown size. downloadUpdate falls back on this value only when the response
  // carries no Content-Length.
  info.fileSizeBytes = size ? wholeBytes(*size) : 0;
  info.fileSizeHuman = sizeHuman;
  info.releaseNotes = notes;
  info.isMandatory = mandatory && mandatory->get<bool>();
  return info;
}

// An empty answer means either that there is nothing newer or that the check failed; only the log
// tells them apart.
QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() {
  try {
    const QUrl url(app_config::apiBaseUrl() + QStringLiteral("/app-version?platform=windows"));
    network_managers::Owned manager = network_managers::make();
    QNetworkRequest request(url);
    // The check sends only what Qt sends for any GET: no cache headers of its own (the manager
    // has no cache, so every check reaches the server anyway). Sent once, as every request to the
    // shop server (reply_body::sendOnce).
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // 0 switches off Qt's own transfer timeout, leaving the timer below as the limit set here.
    request.setTransferTimeout(0);
    QNetworkReply* reply = reply_body::sendOnce(*manager, request, QByteArrayLiteral("GET"));

    // One limit for the whole exchange, up to the last byte of the reply.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, &timedOut] {
      // Set before the abort, because aborting finishes the reply and the code after the wait
      // reads this flag.
      timedOut = true;
      reply->abort();
    });
    limit.start(checkTimeoutMs_);
    auto watched = qCoro(reply);  // the wrapper outlives the wait
    auto finishing = watched.waitForFinished();
    co_await finishing;
    limit.stop();

    // Tested before the status: a reply aborted midway may already carry status 200 with only part
    // of its body.
    if (timedOut) {
      throw AppError(QStringLiteral("No reply within %1 seconds").arg(checkTimeoutMs_ / 1000.0));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP response arrived, as when the connection or the name lookup failed.
    if (!status.isValid()) throw AppError::network(reply->errorString());
    if (status.toInt() != 200) {
      qWarning().noquote() << QStringLiteral("[UpdateService] HTTP %1").arg(status.toInt());
      co_return std::nullopt;
    }
    const Json body = decodeJson(reply->readAll());
    if (!body.is_object()) {
      throw AppError::type(QStringLiteral("The version reply is %1, not an object").arg(jsonTypeName(body)));
    }
    co_return offerFrom(body, getCurrentVersion());
  } catch (const std::exception& e) {
    qWarning().noquote() << "[UpdateService] checkForUpdate error:" << errorText(e);
  }
  co_return std::nullopt;
}

// ---- Download ----------------------------------------------------------------------------

QString UpdateService::fileNameFromUrl(const QString& url) {
  // The path leaves out any query, and decoding comes before the cut at the last slash, so an
  // encoded slash separates too. A path of "/files/My%20App.exe" gives "My_App.exe".
  const QString path = QUrl(url).path(QUrl::FullyDecoded);
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool safe = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                      u == '.' || u == '_' || u == '-';
    if (!safe) c = u'_';
  }
  // A name before ".exe" that is more than dots: no "", ".exe" or "...exe".
  const bool usable = name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) &&
                      !name.chopped(4).isEmpty() &&
                      name.chopped(4).count(u'.') != name.chopped(4).size();
  return usable ? name : kDefaultInstallerName;
}

// Checks the address, streams the body into a temporary file as it arrives, and answers the final
// path only after a complete response with status 200. Every other ending throws. Destroying
// `cancelWith` cancels the download, and `onProgress` receives fractions from 0 to 1 while the
// total is known.
QCoro::Task<QString> UpdateService::downloadUpdate(UpdateInfo info,
                                                   std::function<void(double)> onProgress,
                                                   QObject* cancelWith) {
  // Strict parsing makes a malformed address invalid instead of having Qt repair it.
  const QUrl url(info.downloadUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool allowed = url.isValid() && !url.host().isEmpty() &&
                       (scheme == QLatin1String("https") ||
                        (allowLoopbackHttp_ && scheme == QLatin1String("http") && isLoopback(url)));
  if (!allowed) {
    throw AppError(QStringLiteral("Download refused: the installer's address is not an HTTPS address"));
  }
  const QString path = QDir(privateTempDir()).filePath(fileNameFromUrl(info.downloadUrl));
  // An installer left by an earlier download goes first, so a failure of this one does not leave
  // the old file under the same name.
  if (QFile::exists(path)) QFile::remove(path);

  // Written beside the target and renamed into place only when the download is complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  }

  network_managers::Owned manager = network_managers::make();
  QNetworkRequest request(url);
  // Redirects are followed, but never from HTTPS to plain HTTP.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(0);
  QNetworkReply* reply = manager->get(request);

  // Connections to `scope` end with this coroutine, whatever the reply does later.
  QObject scope;
  // The slots below only record why the download ended; the code after the wait turns that into
  // the matching error.
  bool cancelled = false;
  bool stalled = false;
  QString writeError;
  qint64 received = 0;
  qint64 total = -1;  // known at the first chunk

  // Aborting from inside a signal of the reply or of `cancelWith` would resume this coroutine
  // there; the abort is queued instead.
  // (std::function, not bare lambdas, for what the coroutine's frame holds.)
  const std::function<void()> abortLater = [reply] {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  if (cancelWith) {
    QObject::connect(cancelWith, &QObject::destroyed, &scope, [abortLater, &cancelled] {
      cancelled = true;
      abortLater();
    });
  }
  // A download that receives nothing for a long time is given up rather than left hanging.
  QTimer stall;
  stall.setSingleShot(true);
  QObject::connect(&stall, &QTimer::timeout, &scope, [abortLater, &stalled] {
    stalled = true;
    abortLater();
  });
  stall.start(stallTimeoutMs_);

  const std::function<void()> takeChunk = [&] {
    // Each arrival restarts the timer, so it limits silence and not the whole duration: a slow
    // download that keeps receiving goes on.
    stall.start(stallTimeoutMs_);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
      reply->readAll();  // an error page: not part of the installer
      return;
    }
    // The abort is queued, so more data can still arrive after a failure was noted; it must not
    // reach the file.
    if (!writeError.isEmpty() || cancelled || stalled) return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (total < 0) {
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      // The response's own length wins over the size announced by the version reply.
      total = length.isValid() ? length.toLongLong() : info.fileSizeBytes;
    }
    if (file.write(chunk) != chunk.size()) {
      writeError = file.errorString();
      abortLater();
      return;
    }
    received += chunk.size();
    // 25 of 100 million bytes reports 0.25. A total below 1 reports nothing, which also avoids
    // dividing by zero, and the bound holds the value at 1 when more arrives than was announced.
    if (total >= 1 && onProgress) onProgress(qBound(0.0, double(received) / double(total), 1.0));
  };
  QObject::connect(reply, &QIODevice::readyRead, &scope, takeChunk);

  auto watched = qCoro(reply);  // the wrapper outlives the wait
  auto finishing = watched.waitForFinished();
  co_await finishing;
  stall.stop();
  if (!cancelled && !stalled) takeChunk();  // whatever arrived with the end of the reply

  // The causes noted above are tested before the reply's own error, because an abort also leaves
  // an error on the reply and would hide the real reason.
  if (cancelled) {
    file.cancelWriting();
    throw AppError(QStringLiteral("Download cancelled"));
  }
  if (!writeError.isEmpty()) {
    file.cancelWriting();
    throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, writeError));
  }
  if (stalled) {
    file.cancelWriting();
    throw AppError(QStringLiteral("Download failed: no data received for %1 seconds")
                       .arg(stallTimeoutMs_ / 1000));
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && status.toInt() != 200) {
    file.cancelWriting();
    throw AppError(QStringLiteral("Download failed: HTTP %1").arg(status.toInt()));
  }
  // Covers a connection lost midway: the status may be 200 already, but the file is incomplete and
  // is dropped.
  if (reply->error() != QNetworkReply::NoError || !status.isValid()) {
    file.cancelWriting();
    throw AppError::network(reply->errorString());
  }
  // Only here does the file appear under its final name; a failed commit leaves nothing there.
  if (!file.commit()) {
    throw AppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  }
  co_return path;
}

// ---- Installer ---------------------------------------------------------------------------

QCoro::Task<> UpdateService::runWindowsInstallerSilently(QString file) {
  const QString publisher = QString::fromLatin1(build_config::kTrustedPublisher);
  SignatureCheck check;
  if (SignatureVerifier::isInstalled()) {
    auto verifying = SignatureVerifier::instance().verify(file, publisher);
    check = co_await verifying;
  } else {
    check.reason = QStringLiteral("no signature check is available");
  }
  if (!check.trusted) {
    throw AppError(QStringLiteral("The installer's signature cannot be verified: ") + check.reason);
  }
  // Reached only past the trust check. The task does not wait for the installer to finish, so its
  // completion says nothing about how the installation went.
  ProcessLauncher::instance().startDetached(
      file, {QStringLiteral("/SILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
             QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")});
}
