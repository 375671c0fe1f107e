// Self-update: the version check, the download, the installer start and the update dialog,
// against the fake shop server (and a raw HTTP server for streamed replies) with a fake
// signature verifier, process launcher and exit.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <exception>
#include <optional>

#include "app/startup.h"
#include "core/app_config.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "platform/package_info.h"
#include "platform/private_temp_dir.h"
#include "platform/process_launcher.h"
#include "platform/signature_verifier.h"
#include "services/update_service.h"
#include "support/app_fixture.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/app_actions.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "widgets/custom_title_bar.h"
#include "widgets/update_dialog.h"

using test_support::AppFixture;
using test_support::FakeShopServer;
using test_support::Reply;

// Named, not anonymous: a coroutine's frame holds its arguments, and the frame of a template
// coroutine has linkage, so the outcome it fills must have linkage too.
namespace update_test {

// What a task ended with: its value or the text of its failure.
template <typename T>
struct Outcome {
  // Set only when the task returned normally. If T is itself optional, as with checkForUpdate(),
  // there are two levels: value says that the task finished, *value says whether there was an
  // offer.
  std::optional<T> value;
  // Stays empty on success, so a test can compare it with an empty string and get the error text
  // printed on a mismatch.
  QString failure;
  // Written last on both paths, so whoever polls it may read value or failure as soon as it is
  // true.
  bool done = false;
};

// Takes the task by value so that the coroutine's frame owns it across suspensions. The caller
// returns to its own code at the first suspension, and *out is filled later from the event loop;
// it has to stay alive until done is true.
template <typename T>
QCoro::Task<> captureInto(QCoro::Task<T> task, Outcome<T>* out) {
  // A failure of the task is rethrown at the co_await, so the await has to stand inside the try
  // block.
  try {
    out->value = co_await task;
  } catch (const std::exception& e) {
    out->failure = errorText(e);
  }
  out->done = true;
}

// The counterpart of captureInto for tasks without a value. On success *failure is left as it was,
// so a caller that reuses the string must clear it first.
inline QCoro::Task<> captureVoid(QCoro::Task<> task, QString* failure, bool* done) {
  try {
    co_await task;
  } catch (const std::exception& e) {
    *failure = errorText(e);
  }
  *done = true;
}

// Turns a coroutine into a blocking call for the tests. qWaitFor keeps the event loop turning,
// which the sockets and timers behind the task need in order to progress; sleeping instead would
// stall them.
template <typename T>
Outcome<T> run(QCoro::Task<T> task, int timeoutMs = test_support::ceilingMs()) {
  Outcome<T> out;
  // The returned task is dropped on purpose: a QCoro task starts at once and its coroutine goes on
  // without the handle. Its end is seen through out.done alone.
  captureInto(std::move(task), &out);
  if (!QTest::qWaitFor([&out] { return out.done; }, timeoutMs)) out.failure = QStringLiteral("<timeout>");
  return out;
}

}  // namespace update_test

using update_test::Outcome;
using update_test::captureInto;
using update_test::captureVoid;
using update_test::run;

namespace {

// A raw HTTP server for replies the fake shop server does not make: no Content-Length, a body
// sent in timed chunks, a connection held open.
class RawHttpServer : public QObject {
public:
  // With neither Content-Length nor chunked encoding, the client learns the end of the body only
  // from the closing of the connection. Tests may replace the head, for instance to promise more
  // bytes than are sent.
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  // Each entry goes out in its own write. Fill this before the request arrives, since answer()
  // copies the entries when it sets up its timers.
  QList<QByteArray> chunks;
  // The gap between chunks, counted from the end of the request head: three chunks at 20 ms leave
  // at about 20, 40 and 60 ms.
  int chunkDelayMs = 20;
  bool holdOpen = false;  // keep the connection open after the last chunk

  // Accepts connections and replies as soon as a request head is complete, whatever method or path
  // was asked for. Everything runs on the test's own event loop, so it answers only while a test
  // is waiting.
  RawHttpServer() {
    // No port is given, so the system picks a free one and url() reads it back. Test programs
    // running side by side do not collide.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several waiting connections, hence the loop until
      // the queue is empty.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        sockets_ << s;
        // A request head may arrive in pieces, so each connection collects its own bytes. The
        // buffer lives as long as its socket and is deleted by the destroyed signal.
        auto* buffer = new QByteArray();
        connect(s, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
          // The head was complete before, so the reply is already under way. Later bytes are read
          // and dropped; without this return the reply would be sent a second time.
          if (buffer->contains("\r\n\r\n")) {
            s->readAll();
            return;
          }
          buffer->append(s->readAll());
          // The blank line ends the request head. A request body is not looked at, which is enough
          // for GET.
          if (buffer->contains("\r\n\r\n")) answer(s);
        });
      }
    });
  }
  // Cuts connections that are still open, such as those kept by holdOpen. Entries can be null by
  // now because the list holds guarded pointers.
  ~RawHttpServer() override {
    for (auto& s : sockets_) {
      if (s) s->abort();
    }
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // Counts the connections accepted so far, closed ones included, because entries are not removed
  // from the list.
  int connections() const { return int(sockets_.size()); }

private:
  // Sends the head at once and leaves the body to timers, so the client sees the reply begin
  // before any data comes.
  void answer(QTcpSocket* s) {
    s->write(head);
    // The socket may be gone when a timer fires; the guarded pointer is null then and the chunk is
    // skipped.
    QPointer<QTcpSocket> socket(s);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
      const QByteArray chunk = chunks.at(i);
      const bool last = i + 1 == chunks.size();
      // Having the server as context object cancels outstanding timers when the server is
      // destroyed, so the lambda does not touch a dead chunks owner or holdOpen.
      QTimer::singleShot(int(i + 1) * chunkDelayMs, this, [this, socket, chunk, last] {
        if (!socket) return;
        socket->write(chunk);
        // Closing after the last chunk marks the end of the body. If the head promised more bytes,
        // the same close makes the reply a truncated one.
        if (last && !holdOpen) socket->disconnectFromHost();
      });
    }
    // Without chunks no timer exists to close the connection, so it is done here.
    if (chunks.isEmpty() && !holdOpen) s->disconnectFromHost();
  }
  QTcpServer server_;
  // Guarded pointers: the sockets belong to server_ and may be deleted before this list is.
  QList<QPointer<QTcpSocket>> sockets_;
};

// The cast is unchecked and relies on the fake being installed. While a test has put the system's
// verifier in its place, this must not be called.
ManualSignatureVerifier& verifier() { return static_cast<ManualSignatureVerifier&>(SignatureVerifier::instance()); }
// Unchecked like verifier(). The fake records starts and exit codes instead of carrying them out,
// so a test outlives the exit at the end of an update.
RecordingProcessLauncher& launcher() { return static_cast<RecordingProcessLauncher&>(ProcessLauncher::instance()); }

// Fills the body with A to Z over and over: size 28 ends in "Z", "A", "B". A lost or swapped piece
// therefore shows up when the file is compared, which a constant fill would hide unless the length
// changed.
QByteArray installerBytes(int size) {
  QByteArray b;
  b.reserve(size);
  for (int i = 0; i < size; ++i) b.append(char('A' + i % 26));
  return b;
}

// Builds an offer without going through a server reply. The version and the readable size are
// fixed, so "48 MB" appears in the dialog whatever size says; size 0 stands for a size not
// announced.
UpdateInfo offer(const QString& url, qint64 size = 0, bool mandatory = false,
                 const QString& notes = QString()) {
  UpdateInfo info;
  info.latestVersion = QStringLiteral("2.0.0");
  info.downloadUrl = url;
  info.fileSizeBytes = size;
  info.fileSizeHuman = QStringLiteral("48 MB");
  info.releaseNotes = notes;
  info.isMandatory = mandatory;
  return info;
}

// The actions are global to the process. Resetting them in the destructor also covers a test that
// leaves early through a failed QVERIFY, so its lambdas do not reach the next test.
struct ActionsGuard {
  ActionsGuard() { appActions() = standInAppActions(); }
  ~ActionsGuard() { appActions() = standInAppActions(); }
};

}  // namespace

// Named, not anonymous: the tests' lambdas capture it, and a lambda in a member function of the
// test class has linkage, so what it holds must have linkage too.
namespace update_test {

// The dialog's parts.
struct DialogParts {
  // The cast gives null when the content is not an UpdateDialog. The accessors below dereference
  // the pointer, so construct this only once the update dialog is the top route.
  explicit DialogParts(QWidget* content) : dialog(qobject_cast<UpdateDialog*>(content)) {}
  // Expects the label to exist; for a part that may be absent, ask shown() or button() first.
  QString text(const char* name) const { return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
  // isVisibleTo asks whether the widget would be visible if the dialog were, so the result does
  // not depend on the window being on screen. A part that was not created counts as not shown.
  bool shown(const char* name) const {
    auto* w = dialog->findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisibleTo(dialog);
  }
  // Returns null for a missing button, which the mandatory case uses to tell "not created" from
  // "hidden".
  QPushButton* button(const char* name) const {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // Becomes null when the dialog is deleted, so a test that closes the dialog must not use the
  // accessors afterwards.
  QPointer<UpdateDialog> dialog;
};

}  // namespace update_test

using update_test::DialogParts;

// One fake server and one service serve all tests, and init() wipes what they and the fakes
// recorded. Tests that shorten timeouts or switch off loopback HTTP create their own
// UpdateService, so such settings do not carry over.
class UpdateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // The server must listen first, because its base URL is handed to the configuration right
    // after.
    QVERIFY(server_.listen());
    app_config::setApiBaseUrl(server_.baseUrl());
    // The fake servers speak plain HTTP on this machine, which a download refuses unless this
    // switch is on. The switch belongs to each service object, so the shared instance below needs
    // it too.
    service_.setAllowLoopbackHttpForTests(true);
    UpdateService::instance().setAllowLoopbackHttpForTests(true);
  }
  // Qt Test runs this before each test function and before each data row, so rows do not see each
  // other's requests, files or recorded starts.
  void init() {
    server_.clearReplies();
    server_.clearRequests();
    // Every signature passes by default; tests about a refusal set their own answer after this.
    verifier().answer = {true, {}};
    verifier().checkedPaths.clear();
    verifier().publishers.clear();
    launcher().started.clear();
    launcher().exitCodes.clear();
    launcher().startFailure.reset();
    // Many tests compare the complete file list of this folder, so leftovers of an earlier test
    // would fail them. Only plain files are removed, not subfolders.
    QDir dir(privateTempDir());
    for (const QString& f : dir.entryList(QDir::Files)) dir.remove(f);
  }

  // ---- Versions --------------------------------------------------------------------------

  void versionComparison_data() {
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("newer");
    // Parts compare as numbers. As text "1.10.0" would sort before "1.9.9" and the update would be
    // missed.
    QTest::newRow("1.10.0 over 1.9.9") << "1.10.0" << "1.9.9" << true;
    QTest::newRow("same version") << "1.2.0" << "1.2.0" << false;
    // Missing parts count as 0, so both sides are 1.2.0 and nothing is newer.
    QTest::newRow("1.2 against 1.2.0") << "1.2" << "1.2.0" << false;
    // The tag is cut off and both sides become 2.0.0. A pre-release therefore ranks equal to its
    // release, not below it.
    QTest::newRow("pre-release tag dropped") << "2.0.0-beta.1" << "2.0.0" << false;
    QTest::newRow("build metadata ignored") << "1.2.3+45" << "1.2.3+44" << false;
    // "v2" is not a number and counts 0, which leaves 0.0.0 against 1.0.0. A server that writes a
    // leading v offers nothing.
    QTest::newRow("leading v reads as 0.0.0") << "v2.0.0" << "1.0.0" << false;
    QTest::newRow("anything over unreadable 0.0.0") << "0.0.1" << "0.0.0" << true;
    QTest::newRow("older") << "1.0.0" << "1.0.1" << false;
    QTest::newRow("major wins over minor") << "2.0.0" << "1.99.99" << true;
    QTest::newRow("blanks around parts") << " 1 . 3 . 0 " << "1.2.9" << true;
    QTest::newRow("fourth part ignored") << "1.2.3.9" << "1.2.3" << false;
    // A part that does not fit into 64 bits counts 0 like any other unreadable part, so it cannot
    // win by overflowing.
    QTest::newRow("part beyond 64 bits counts 0") << "99999999999999999999.0.0" << "1.0.0" << false;
    QTest::newRow("empty") << "" << "0.0.0" << false;
    // What remains is 3.1.0, and that beats 3.0.9 on the second part: 1 over 0.
    QTest::newRow("tag before metadata") << "3.1.0-rc.2+build.7" << "3.0.9" << true;
  }

  void versionComparison() {
    QFETCH(QString, offered);
    QFETCH(QString, installed);
    QFETCH(bool, newer);
    QCOMPARE(UpdateService::isNewer(offered, installed), newer);
  }

  void semverParts() {
    using Parts = std::array<qint64, 3>;
    QCOMPARE(UpdateService::parseSemver(QStringLiteral("1.2.3-rc.1+7")), (Parts{1, 2, 3}));
    QCOMPARE(UpdateService::parseSemver(QStringLiteral("4")), (Parts{4, 0, 0}));
    // An unreadable part costs only itself; the 3 after it keeps its place.
    QCOMPARE(UpdateService::parseSemver(QStringLiteral("1.x.3")), (Parts{1, 0, 3}));
    // The suffix is cut before the text is split at the dots. Splitting first would take the 5
    // from the metadata as the second part.
    QCOMPARE(UpdateService::parseSemver(QStringLiteral("1+2.5")), (Parts{1, 0, 0}));
  }

  void installedVersionIsReadOnce() {
    // install() hands back the source that was in use, and it is put back at the end so that later
    // tests read the usual version.
    auto previous = PackageInfo::install(std::make_unique<ManualPackageInfo>(QStringLiteral("3.4.5")));
    UpdateService readable;
    QCOMPARE(readable.getCurrentVersion(), QStringLiteral("3.4.5"));

    auto broken = std::make_unique<ManualPackageInfo>();
    broken->failure = QStringLiteral("no package data");
    // Ownership moves into PackageInfo on the next line; the plain pointer is kept only to clear
    // the failure later.
    ManualPackageInfo* b = broken.get();
    PackageInfo::install(std::move(broken));
    UpdateService unreadable;
    // An unreadable version becomes 0.0.0 instead of an error. By the comparison above, any offer
    // with a readable part above zero then counts as newer.
    QCOMPARE(unreadable.getCurrentVersion(), QStringLiteral("0.0.0"));
    // Kept: later calls do not try again.
    b->failure.reset();
    QCOMPARE(unreadable.getCurrentVersion(), QStringLiteral("0.0.0"));
    PackageInfo::install(std::move(previous));
  }

  // ---- The version reply -----------------------------------------------------------------

  void versionReply_data() {
    QTest::addColumn<QByteArray>("reply");
    // "none" means a valid reply without an offer, "unusable" a field of the wrong type. The first
    // gives an empty optional, the second an AppError.
    QTest::addColumn<QString>("outcome");  // "none", "offer" or "unusable"
    // The blanks around the version are deliberate: the offer must carry the trimmed text.
    const QByteArray full =
        // (moc reads two slashes inside a raw string as a comment: a plain literal here)
        "{\"success\":true,\"latest_version\":\" 2.1.0 \",\"download_url\":\"https://dl.example/Kestrelle-2.1.0.exe\","
        R"("file_size_bytes":50331648,"file_size_human":"48 MB","release_notes":"Faster returns",)"
        R"("is_mandatory":true,"min_supported_version":"1.0.0"})";
    QTest::newRow("a newer version") << full << "offer";
    QTest::newRow("only the version") << QByteArray(R"({"success":true,"latest_version":"2.0"})") << "offer";
    // A null in an optional field counts as an absent field, not as a wrong type.
    QTest::newRow("nulls everywhere")
        << QByteArray(R"({"success":true,"latest_version":"2.0","download_url":null,"file_size_bytes":null,)"
                      R"("file_size_human":null,"release_notes":null,"is_mandatory":null,"min_supported_version":null})")
        << "offer";
    QTest::newRow("unknown keys of any type") << QByteArray(R"({"success":true,"latest_version":"2.0","extra":[1]})")
                                              << "offer";
    QTest::newRow("success false") << QByteArray(R"({"success":false,"latest_version":"2.0"})") << "none";
    // Only the JSON value true counts as success. Text or a number there means no offer, whereas
    // the same values in is_mandatory make the reply unusable.
    QTest::newRow("success the text true") << QByteArray(R"({"success":"true","latest_version":"2.0"})") << "none";
    QTest::newRow("success 1") << QByteArray(R"({"success":1,"latest_version":"2.0"})") << "none";
    QTest::newRow("success absent") << QByteArray(R"({"latest_version":"2.0"})") << "none";
    QTest::newRow("version null") << QByteArray(R"({"success":true,"latest_version":null})") << "none";
    QTest::newRow("version blank") << QByteArray(R"({"success":true,"latest_version":"   "})") << "none";
    // The installed version passed by the test is 1.0.0, so this row is the equal case.
    QTest::newRow("version not newer") << QByteArray(R"({"success":true,"latest_version":"1.0.0"})") << "none";
    // A null version is merely no offer, but a version of another type is an error.
    QTest::newRow("version a number") << QByteArray(R"({"success":true,"latest_version":2})") << "unusable";
    QTest::newRow("mandatory the text true")
        << QByteArray(R"({"success":true,"latest_version":"2.0","is_mandatory":"true"})") << "unusable";
    QTest::newRow("mandatory 1") << QByteArray(R"({"success":true,"latest_version":"2.0","is_mandatory":1})")
                                 << "unusable";
    QTest::newRow("size a string")
        << QByteArray(R"({"success":true,"latest_version":"2.0","file_size_bytes":"1024"})") << "unusable";
    QTest::newRow("address a number") << QByteArray(R"({"success":true,"latest_version":"2.0","download_url":5})")
                                      << "unusable";
    QTest::newRow("human size a number")
        << QByteArray(R"({"success":true,"latest_version":"2.0","file_size_human":48})") << "unusable";
    QTest::newRow("notes a list") << QByteArray(R"({"success":true,"latest_version":"2.0","release_notes":[]})")
                                  << "unusable";
    QTest::newRow("minimum version a number")
        << QByteArray(R"({"success":true,"latest_version":"2.0","min_supported_version":1})") << "unusable";
    // The types are checked before success is considered; otherwise this row would end as "none".
    QTest::newRow("wrong type even when not successful")
        << QByteArray(R"({"success":false,"latest_version":2})") << "unusable";
    QTest::newRow("a list") << QByteArray(R"([{"success":true}])") << "unusable";
  }

  void versionReply() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, outcome);
    // Decoding stays outside the try block: every row is valid JSON, and only the errors of
    // offerFrom() are under test.
    const Json json = decodeJson(reply);
    QString got;
    std::optional<UpdateInfo> info;
    try {
      info = UpdateService::offerFrom(json, QStringLiteral("1.0.0"));
      got = info ? QStringLiteral("offer") : QStringLiteral("none");
    } catch (const AppError& e) {
      // All rows that are unusable must fail as type errors; another kind of AppError does not
      // pass as "unusable".
      QCOMPARE(e.kind(), AppError::Kind::Type);
      got = QStringLiteral("unusable");
    }
    QCOMPARE(got, outcome);
    // Only this row fills in every field, so the field values are checked here alone. The optional
    // is known to hold a value because the outcome matched "offer" above.
    if (QTest::currentDataTag() == QByteArray("a newer version")) {
      QCOMPARE(info->latestVersion, QStringLiteral("2.1.0"));
      QCOMPARE(info->downloadUrl, QStringLiteral("https://dl.example/Kestrelle-2.1.0.exe"));
      // 48 MB in bytes: 48 * 1024 * 1024 = 50331648.
      QCOMPARE(info->fileSizeBytes, 50331648);
      QCOMPARE(info->fileSizeHuman, QStringLiteral("48 MB"));
      QCOMPARE(info->releaseNotes, QStringLiteral("Faster returns"));
      QVERIFY(info->isMandatory);
      QCOMPARE(info->toString(), QStringLiteral("UpdateInfo(v=2.1.0, size=48 MB, mandatory=true)"));
    }
    if (QTest::currentDataTag() == QByteArray("nulls everywhere")) {
      // Nulls turn into the defaults: an empty address, size 0 and not mandatory.
      QCOMPARE(info->downloadUrl, QString());
      QCOMPARE(info->fileSizeBytes, 0);
      QVERIFY(!info->isMandatory);
    }
  }

  void sizeDropsItsFraction_data() {
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("whole") << QByteArray("1024") << qint64(1024);
    // Cut, not rounded: rounding would give 1025.
    QTest::newRow("fraction") << QByteArray("1024.9") << qint64(1024);
    QTest::newRow("exponent") << QByteArray("5e3") << qint64(5000);
    // A size that does not fit becomes 0, the value that stands for no announced size, and does
    // not make the reply unusable.
    QTest::newRow("beyond 64 bits") << QByteArray("1e30") << qint64(0);
    // This is 2^64 - 1: it fits an unsigned 64-bit number but not the signed qint64 the offer
    // uses.
    QTest::newRow("beyond 64 bits, unsigned") << QByteArray("18446744073709551615") << qint64(0);
  }

  void sizeDropsItsFraction() {
    QFETCH(QByteArray, size);
    QFETCH(qint64, bytes);
    // The size is spliced in without quotes so that it reaches the decoder as a number in exactly
    // this notation. Version "9" reads as 9.0.0, so there is an offer to dereference.
    const Json reply = decodeJson(QByteArray(R"({"success":true,"latest_version":"9","file_size_bytes":)") +
                                  size + "}");
    QCOMPARE(UpdateService::offerFrom(reply, QStringLiteral("1.0.0"))->fileSizeBytes, bytes);
  }

  // ---- The check against the server -------------------------------------------------------

  void checkAsksTheServerWithoutCredentials() {
    server_.setReply("GET", "/api/app-version",
                     Reply::json(200, QByteArray(R"({"success":true,"latest_version":"2.0.0",)"
                                                 "\"download_url\":\"https://dl.example/a.exe\"}")));
    const auto out = run(service_.checkForUpdate());
    // The outer optional shows that the check finished, the inner one that it found an offer.
    QVERIFY(out.value && *out.value);
    QCOMPARE((*out.value)->latestVersion, QStringLiteral("2.0.0"));
    QCOMPARE(server_.requests().size(), 1);
    const auto& request = server_.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    // The reply is registered by path alone, while the recorded target includes the query.
    QCOMPARE(request.target, QByteArray("/api/app-version?platform=windows"));
    QVERIFY(!request.hasHeader("Authorization"));
    // No header of the program's own: no cache instructions ride along with the check.
    QVERIFY(!request.hasHeader("Cache-Control"));
    QVERIFY(!request.hasHeader("Pragma"));
  }

  void failedChecksOfferNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    // The body alone would be an offer, so only the status can be the reason that nothing is
    // offered.
    QTest::newRow("refused") << 500 << QByteArray(R"({"success":true,"latest_version":"9.0.0"})") << 0;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << 0;
    QTest::newRow("not an object") << 200 << QByteArray("[]") << 0;
    QTest::newRow("wrong type") << 200 << QByteArray(R"({"success":true,"latest_version":"9.0.0","is_mandatory":"no"})") << 0;
    // The reply is held back beyond the test's patience, so the service's own 400 ms limit has to
    // end the check.
    QTest::newRow("too slow") << 200 << QByteArray(R"({"success":true,"latest_version":"9.0.0"})") << test_support::neverMs();
  }

  void failedChecksOfferNothing() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    Reply reply = Reply::raw(status, "application/json", body);
    reply.delayMs = delayMs;
    server_.setReply("GET", "/api/app-version", reply);
    UpdateService service;
    // Set on a service of its own; the shared one keeps its normal limit.
    service.setCheckTimeoutMs(400);
    QElapsedTimer clock;
    clock.start();
    const auto out = run(service.checkForUpdate());
    // A failed check must look exactly like "no update": the task ends normally, with an empty
    // offer and no exception.
    QVERIFY(out.failure.isEmpty());
    QVERIFY(out.value && !*out.value);
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
  }

  void unreachableServerOffersNothing() {
    UpdateService service;
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    const auto out = run(service.checkForUpdate());
    // Put back before the checks, because a failed QVERIFY leaves the function at once and later
    // tests would keep the dead address.
    app_config::setApiBaseUrl(server_.baseUrl());
    QVERIFY(out.failure.isEmpty());
    QVERIFY(out.value && !*out.value);
  }

  // ---- The installer's file name ---------------------------------------------------------

  void fileName_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // Used whenever the address yields no usable program name.
    const QString fallback = QStringLiteral("Kestrelle-Setup.exe");
    QTest::newRow("plain name") << "https://dl.example/releases/Kestrelle-2.0.0.exe" << "Kestrelle-2.0.0.exe";
    QTest::newRow("ends in a slash") << "https://dl.example/releases/" << fallback;
    QTest::newRow("no path") << "https://dl.example" << fallback;
    QTest::newRow("query dropped") << "https://dl.example/Setup.exe?token=abc&x=1" << "Setup.exe";
    QTest::newRow("fragment dropped") << "https://dl.example/Setup.exe#part" << "Setup.exe";
    QTest::newRow("encoded blank") << "https://dl.example/Kestrelle%20Setup.exe" << "Kestrelle_Setup.exe";
    // The path is decoded before its last segment is taken: "a/../../evil.exe" leaves "evil.exe",
    // so encoded slashes cannot lead out of the download folder.
    QTest::newRow("encoded separators") << "https://dl.example/a%2F..%2F..%2Fevil.exe" << "evil.exe";
    // A decoded backslash is no separator here but is replaced by an underscore, which keeps the
    // name a single path component on Windows as well.
    QTest::newRow("backslashes") << "https://dl.example/..%5C..%5Cevil.exe" << ".._.._evil.exe";
    // The two encoded bytes decode to one letter, so one underscore takes its place.
    QTest::newRow("letters beyond ASCII") << "https://dl.example/S%C3%A9tup.exe" << "S_tup.exe";
    QTest::newRow("upper-case extension") << "https://dl.example/SETUP.EXE" << "SETUP.EXE";
    QTest::newRow("not a program") << "https://dl.example/setup.msi" << fallback;
    // Nothing stands before the extension, so there is no name to keep.
    QTest::newRow("extension alone") << "https://dl.example/.exe" << fallback;
    // Before ".exe" only two dots remain, and dots alone do not count as a name.
    QTest::newRow("dots alone") << "https://dl.example/...exe" << fallback;
    QTest::newRow("empty") << "" << fallback;
  }

  void fileName() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(UpdateService::fileNameFromUrl(url), name);
  }

  // ---- The download ----------------------------------------------------------------------

  void downloadWritesTheInstallerAndReportsProgress() {
    // Large enough for the body to arrive in several reads, so that progress can be reported more
    // than once.
    const QByteArray bytes = installerBytes(300 * 1024);
    server_.setReply("GET", "/files/Kestrelle-2.0.0.exe", Reply::raw(200, "application/octet-stream", bytes));
    const QString target = QDir(privateTempDir()).filePath(QStringLiteral("Kestrelle-2.0.0.exe"));
    {
      QFile old(target);  // a partial file of an earlier attempt
      QVERIFY(old.open(QIODevice::WriteOnly));
      // Shorter than the new content and different from it, so the comparison below fails if the
      // download appended to the old file.
      old.write("stale");
    }
    QList<double> progress;
    // The query must not show up in the file name, and the announced size of 1 byte must give way
    // to the reply's Content-Length.
    const auto out = run(service_.downloadUpdate(
        offer(server_.origin() + QStringLiteral("/files/Kestrelle-2.0.0.exe?sig=1"), 1),
        [&progress](double p) { progress << p; }));
    // Comparing with an empty string, not just testing for emptiness, prints the error text when
    // the download fails. It also guards the dereference on the next line.
    QCOMPARE(out.failure, QString());
    QCOMPARE(*out.value, target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Progress by the reply's Content-Length (not the 1 byte announced), rising to 1.
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 1.0);
    for (qsizetype i = 1; i < progress.size(); ++i) QVERIFY(progress[i] >= progress[i - 1]);
    // A first report of 1 is accepted only when the whole body came in one step.
    QVERIFY(progress.first() < 1.0 || progress.size() == 1);
    // Nothing else is left in the folder.
    QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList{QStringLiteral("Kestrelle-2.0.0.exe")});
  }

  void refusedDownloadLeavesNoFile() {
    // The error reply has a body too; it must be neither saved as the installer nor counted as
    // progress.
    server_.setReply("GET", "/files/Setup.exe", Reply::json(404, QByteArray(R"({"message":"gone"})")));
    const auto out = run(service_.downloadUpdate(offer(server_.origin() + QStringLiteral("/files/Setup.exe")),
                                                 [](double) { QFAIL("no progress for an error page"); }));
    // errorText() puts "Exception: " in front. The dialog shows the same failure without that
    // prefix.
    QCOMPARE(out.failure, QStringLiteral("Exception: Download failed: HTTP 404"));
    QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList());
  }

  void onlyHttpsAddressesAreDownloaded_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loopbackAllowed");
    // The switch allows plain HTTP to this machine only, not to other hosts.
    QTest::newRow("plain http elsewhere") << "http://dl.example/Setup.exe" << true;
    // With the switch off, as in a fresh service, even this machine is refused.
    QTest::newRow("plain http to this machine") << "http://127.0.0.1:1/Setup.exe" << false;
    QTest::newRow("ftp") << "ftp://dl.example/Setup.exe" << true;
    QTest::newRow("a file") << "file:///tmp/Setup.exe" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("no host") << "https:///Setup.exe" << true;
  }

  void onlyHttpsAddressesAreDownloaded() {
    QFETCH(QString, url);
    QFETCH(bool, loopbackAllowed);
    UpdateService service;
    service.setAllowLoopbackHttpForTests(loopbackAllowed);
    const auto out = run(service.downloadUpdate(offer(url), [](double) {}));
    QCOMPARE(out.failure,
             QStringLiteral("Exception: Download refused: the installer's address is not an HTTPS address"));
  }

  void downloadWithoutAnnouncedSize_data() {
    QTest::addColumn<qint64>("announced");  // UpdateInfo::fileSizeBytes
    QTest::addColumn<bool>("reports");
    QTest::newRow("no size anywhere") << qint64(0) << false;
    // Equal to the three chunks of 1000 bytes the test sends, so progress runs up to 1.
    QTest::newRow("size from the offer") << qint64(3000) << true;
    // 3000 bytes arrive against 1000 announced. The plain ratio would reach 3, so the reports have
    // to be capped at 1.
    QTest::newRow("body larger than the offer said") << qint64(1000) << true;
  }

  void downloadWithoutAnnouncedSize() {
    QFETCH(qint64, announced);
    QFETCH(bool, reports);
    RawHttpServer raw;
    raw.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b'), QByteArray(1000, 'c')};
    QList<double> progress;
    const auto out = run(service_.downloadUpdate(offer(raw.url(QStringLiteral("/Setup.exe")), announced),
                                                 [&progress](double p) { progress << p; }));
    QCOMPARE(out.failure, QString());
    QFile file(*out.value);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 3000);
    // With no size to divide by, the callback is not called at all.
    QCOMPARE(progress.isEmpty(), !reports);
    for (double p : progress) QVERIFY(p >= 0 && p <= 1.0);
    if (reports) QCOMPARE(progress.last(), 1.0);
  }

  void cancelledDownloadStopsAndLeavesNoFile() {
    RawHttpServer raw;
    raw.chunks = {QByteArray(1000, 'a')};
    // The server goes quiet after one chunk and keeps the connection, so the download cannot
    // finish before it is cancelled.
    raw.holdOpen = true;
    // Passed as the last argument of downloadUpdate(): the download lasts only as long as this
    // object, and deleting it is the way to cancel.
    auto* owner = new QObject();
    QList<double> progress;
    Outcome<QString> out;
    // Not run(), which would block: the test has to act while the download is still going.
    captureInto(service_.downloadUpdate(offer(raw.url(QStringLiteral("/Setup.exe")), 10000),
                                        [&progress](double p) { progress << p; }, owner),
                &out);
    // Wait for the first 1000 of 10000 bytes, so that the cancellation hits a download that has
    // already received data.
    QTRY_VERIFY(!progress.isEmpty());
    delete owner;
    QTRY_VERIFY(out.done);
    QCOMPARE(out.failure, QStringLiteral("Exception: Download cancelled"));
    QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList());
  }

  void stalledDownloadIsGivenUp() {
    RawHttpServer raw;
    raw.chunks = {QByteArray(100, 'a')};
    raw.holdOpen = true;
    UpdateService service;
    service.setAllowLoopbackHttpForTests(true);
    // The 100 bytes arrive after 20 ms and then nothing more, so this limit on silence ends the
    // download.
    service.setStallTimeoutMs(300);
    const auto out = run(service.downloadUpdate(offer(raw.url(QStringLiteral("/Setup.exe"))), [](double) {}));
    QVERIFY2(out.failure.startsWith(QStringLiteral("Exception: Download failed: no data received")),
             qPrintable(out.failure));
    QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList());
  }

  void connectionLostMidwayFails() {
    RawHttpServer raw;
    // Promises 5000 bytes while 1000 are sent before the close, so the client can tell that the
    // body is incomplete.
    raw.head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n";
    raw.chunks = {QByteArray(1000, 'a')};
    const auto out = run(service_.downloadUpdate(offer(raw.url(QStringLiteral("/Setup.exe"))), [](double) {}));
    // The wording comes from the network layer, so only the presence of a failure is checked.
    QVERIFY(!out.failure.isEmpty());
    QVERIFY(!out.value);
    QCOMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList());
  }

  // ---- The installer ---------------------------------------------------------------------

  void installerStartsOnlyWhenItsSignatureIsTrusted() {
    // No file is written here: the fake verifier and launcher work with the path alone.
    const QString file = QDir(privateTempDir()).filePath(QStringLiteral("Setup.exe"));
    bool done = false;
    QString failure;
    captureVoid(service_.runWindowsInstallerSilently(file), &failure, &done);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QString());
    QCOMPARE(verifier().checkedPaths, QStringList{file});
    // The publisher expected in the signature comes from the build configuration, not from the
    // offer.
    QCOMPARE(verifier().publishers, QStringList{QString::fromLatin1(build_config::kTrustedPublisher)});
    QCOMPARE(launcher().started.size(), 1);
    QCOMPARE(launcher().started[0].program, file);
    QCOMPARE(launcher().started[0].arguments,
             (QStringList{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));

    // The text after false is the verifier's reason and ends up at the end of the error message.
    verifier().answer = {false, QStringLiteral("the file carries no signature")};
    // Reset first, or the wait below would succeed at once on the result of the previous run.
    done = false;
    captureVoid(service_.runWindowsInstallerSilently(file), &failure, &done);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QStringLiteral("Exception: The installer's signature cannot be verified: the file "
                                     "carries no signature"));
    // Still the one start from the first run: a refused signature stops before the launcher.
    QCOMPARE(launcher().started.size(), 1);

    verifier().answer = {true, {}};
    launcher().startFailure = QStringLiteral("Cannot start Setup.exe: denied");
    done = false;
    // The text of the second run is still in here, and captureVoid does not clear it.
    failure.clear();
    captureVoid(service_.runWindowsInstallerSilently(file), &failure, &done);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QStringLiteral("Exception: Cannot start Setup.exe: denied"));
  }

  void thisSystemsVerifierRefusesEveryFile() {
    auto previous = SignatureVerifier::install(createSystemSignatureVerifier());
    const QString file = QDir(privateTempDir()).filePath(QStringLiteral("Setup.exe"));
    bool done = false;
    QString failure;
    captureVoid(service_.runWindowsInstallerSilently(file), &failure, &done);
    QTRY_VERIFY(done);
    // Put back before any check can leave the function, because init() of the next test casts the
    // installed verifier to the fake.
    SignatureVerifier::install(std::move(previous));
    QVERIFY2(failure.startsWith(QStringLiteral("Exception: The installer's signature cannot be verified: "
                                               "code signatures cannot be checked on this system")),
             qPrintable(failure));
    QVERIFY(launcher().started.isEmpty());
  }

  // ---- The update dialog -----------------------------------------------------------------

  void dialogOffersAnOptionalUpdate() {
    AppFixture app;
    // The returned task becomes ready when the dialog is closed, so the tests use it to see
    // whether and when that happened.
    auto closed = showUpdateDialog(app.navigator(),
                                   offer(QStringLiteral("https://dl.example/a.exe"), 0, false,
                                         QStringLiteral("Faster returns.\nPrinting fixed.")),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QCOMPARE(d.text("updateTitle"), QStringLiteral("Update Available"));
    QCOMPARE(d.text("updateVersion"), QStringLiteral("Version 2.0.0  \u2022  48 MB"));
    QVERIFY(!d.shown("updateRequired"));
    // The line break in the notes is kept.
    QCOMPARE(d.text("updateNotes"), QStringLiteral("Faster returns.\nPrinting fixed."));
    QVERIFY(d.shown("updateNotes"));
    // Short notes fit without a scroll bar.
    QTRY_VERIFY(!d.dialog->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
    QVERIFY(d.shown("updateLater"));
    // The button's text doubles "&" so that it is not read as a mnemonic; it shows one "&".
    QCOMPARE(d.button("updateMain")->text(), QStringLiteral("Download && Install"));
    QCOMPARE(QAccessible::queryAccessibleInterface(d.button("updateMain"))->text(QAccessible::Name),
             QStringLiteral("Download & Install"));
    QVERIFY(!d.shown("updateProgressText"));
    QCOMPARE(d.dialog->stage(), UpdateDialog::Stage::idle);
    QCOMPARE(UpdateDialog::stageText(d.dialog->stage()), QStringLiteral("_Stage.idle"));
    QVERIFY(d.dialog->width() <= 460);
    test_support::saveScreenshot(&app.root(), QStringLiteral("update_dialog"));
    // Declining only closes the dialog; neither the installer nor an exit may follow.
    QTest::mouseClick(d.button("updateLater"), Qt::LeftButton);
    QTRY_VERIFY(closed.isReady());
    QVERIFY(launcher().started.isEmpty());
  }

  void mandatoryUpdateCannotBeDeclined() {
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(), offer(QStringLiteral("https://dl.example/a.exe"), 0, true),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QVERIFY(d.shown("updateRequired"));
    QCOMPARE(d.text("updateRequired"), QStringLiteral("REQUIRED"));
    // The button is not created at all for a mandatory update, so it cannot be reached by keyboard
    // either.
    QVERIFY(!d.button("updateLater"));
    QVERIFY(!d.shown("updateNotes"));
    // As the only button it takes the full width of its row.
    QCOMPARE(d.button("updateMain")->width(), d.button("updateMain")->parentWidget()->width());
    test_support::saveScreenshot(&app.root(), QStringLiteral("update_dialog_mandatory"));
    // The corner of the host lies outside the dialog. Clicking there dismisses an optional update
    // but must do nothing here.
    QTest::mouseClick(app.top()->host(), Qt::LeftButton, {}, QPoint(5, 5));
    // The key goes to the widget that has the focus, as a real key press would, or to the host
    // when none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : app.top()->host(),
                    Qt::Key_Escape);
    QVERIFY(!app.navigator().maybePop());
    QCOMPARE(app.top()->name(), QStringLiteral("update_dialog"));
    QVERIFY(!closed.isReady());
    // Unlike maybePop(), this does not ask the dialog, so it closes even a mandatory update and
    // lets the test end.
    app.navigator().popUntilFirst();
    QTRY_VERIFY(closed.isReady());
  }

  void acceptedUpdateDownloadsInstallsAndExits() {
    const QByteArray bytes = installerBytes(200 * 1024);
    Reply reply = Reply::raw(200, "application/octet-stream", bytes);
    // Holds the reply back so that the downloading stage can be examined before it is over.
    reply.delayMs = 150;
    server_.setReply("GET", "/files/Kestrelle-2.0.0.exe", reply);
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(),
                                   offer(server_.origin() + QStringLiteral("/files/Kestrelle-2.0.0.exe")),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    // Checked without waiting: the stage changes within the click itself, so a second click finds
    // no button to press.
    QCOMPARE(d.dialog->stage(), UpdateDialog::Stage::downloading);
    QVERIFY(d.shown("updateProgressText"));
    QCOMPARE(d.text("updatePercent"), QStringLiteral("0%"));
    QVERIFY(!d.button("updateMain")->isVisibleTo(d.dialog));
    QVERIFY(!d.shown("updateLater"));
    auto* progressText = d.dialog->findChild<QLabel*>(QStringLiteral("updateProgressText"));
    // Waits for the layout to settle; a label squeezed below its size hint would show clipped
    // text.
    QTRY_COMPARE(progressText->height(), progressText->sizeHint().height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("update_dialog_downloading"));
    // The recorded exit is the last step of the update, so after this wait the download, signature
    // check and start can all be checked without further waiting.
    QTRY_COMPARE(launcher().exitCodes, QList<int>{0});
    QCOMPARE(d.dialog->stage(), UpdateDialog::Stage::done);
    QVERIFY(d.shown("updateDone"));
    QCOMPARE(d.text("updatePercent"), QStringLiteral("100%"));
    const QString file = QDir(privateTempDir()).filePath(QStringLiteral("Kestrelle-2.0.0.exe"));
    QCOMPARE(launcher().started.size(), 1);
    QCOMPARE(launcher().started[0].program, file);
    QCOMPARE(verifier().checkedPaths, QStringList{file});
    test_support::saveScreenshot(&app.root(), QStringLiteral("update_dialog_done"));
  }

  void failedDownloadCanBeRetried() {
    server_.setReply("GET", "/files/Setup.exe", Reply::json(404, QByteArray(R"({"message":"gone"})")));
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(), offer(server_.origin() + QStringLiteral("/files/Setup.exe")),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    QTRY_COMPARE(d.dialog->stage(), UpdateDialog::Stage::error);
    // The user sees the bare message, without the "Exception: " prefix that errorText() adds
    // elsewhere.
    QCOMPARE(d.text("updateError"), QStringLiteral("Download failed: HTTP 404"));
    QVERIFY(d.shown("updateError"));
    QVERIFY(!d.shown("updateNotes"));
    // The same button serves for the retry; only its text changes.
    QCOMPARE(d.button("updateMain")->text(), QStringLiteral("Retry"));
    QVERIFY(d.shown("updateLater"));
    QTRY_COMPARE(d.button("updateMain")->height(), d.button("updateMain")->sizeHint().height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("update_dialog_error"));

    // The same address now answers properly, and the delay leaves time to look at the restarted
    // download.
    Reply slow = Reply::raw(200, "application/octet-stream", installerBytes(1000));
    slow.delayMs = 200;
    server_.setReply("GET", "/files/Setup.exe", slow);
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    QCOMPARE(d.dialog->stage(), UpdateDialog::Stage::downloading);
    // The percentage starts over and the old error disappears as soon as the retry begins.
    QCOMPARE(d.text("updatePercent"), QStringLiteral("0%"));
    QVERIFY(!d.shown("updateError"));
    QTRY_COMPARE(launcher().exitCodes, QList<int>{0});
  }

  void untrustedInstallerIsNotStarted() {
    server_.setReply("GET", "/files/Setup.exe", Reply::raw(200, "application/octet-stream", installerBytes(500)));
    verifier().answer = {false, QStringLiteral("the signer is not Kestrelle")};
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(), offer(server_.origin() + QStringLiteral("/files/Setup.exe"), 0, true),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    QTRY_COMPARE(d.dialog->stage(), UpdateDialog::Stage::error);
    QCOMPARE(d.text("updateError"),
             QStringLiteral("The installer's signature cannot be verified: the signer is not Kestrelle"));
    // The download itself succeeded; the refused signature must prevent both the start and the
    // exit, or the program would close without being updated.
    QVERIFY(launcher().started.isEmpty());
    QVERIFY(launcher().exitCodes.isEmpty());
    // A mandatory update in the error stage may be left with the back action.
    QVERIFY(app.navigator().maybePop());
    QTRY_VERIFY(closed.isReady());
  }

  void dismissingAnOptionalUpdateWhileItDownloadsCancelsIt() {
    RawHttpServer raw;
    raw.chunks = {QByteArray(1000, 'a')};
    raw.holdOpen = true;
    AppFixture app;
    // One chunk of 1000 bytes out of 100000 gives the 1% waited for below, which proves that data
    // has arrived before the dialog is dismissed.
    auto closed = showUpdateDialog(app.navigator(), offer(raw.url(QStringLiteral("/Setup.exe")), 100000),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    QTRY_COMPARE(d.text("updatePercent"), QStringLiteral("1%"));
    QTest::mouseClick(app.top()->host(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(closed.isReady());
    // Nothing is started, however long one waits, and what was downloaded goes.
    QVERIFY(test_support::staysFalse([] { return !launcher().started.isEmpty() || !launcher().exitCodes.isEmpty(); }));
    // The file is removed after the dialog has closed, hence a wait and not an immediate check.
    QTRY_COMPARE(QDir(privateTempDir()).entryList(QDir::Files), QStringList());
  }

  void mandatoryUpdateClosedByAShortcutStillInstalls() {
    Reply reply = Reply::raw(200, "application/octet-stream", installerBytes(2000));
    // Keeps the download unfinished while the dialog is closed.
    reply.delayMs = 300;
    server_.setReply("GET", "/files/Setup.exe", reply);
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(), offer(server_.origin() + QStringLiteral("/files/Setup.exe"), 0, true),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    // Closing an optional dialog cancels its download; a mandatory update goes on without the
    // dialog, up to the installer start and the exit.
    app.navigator().popUntilFirst();
    QTRY_VERIFY(closed.isReady());
    QTRY_COMPARE(launcher().exitCodes, QList<int>{0});
    QCOMPARE(launcher().started.size(), 1);
  }

  void unknownSizeStaysAtZeroUntilDone() {
    RawHttpServer raw;
    raw.chunks = {QByteArray(1000, 'a'), QByteArray(1000, 'b')};
    // The chunks leave after about 250 and 500 ms, which gives the polling below several looks at
    // the downloading stage.
    raw.chunkDelayMs = 250;
    AppFixture app;
    auto closed = showUpdateDialog(app.navigator(), offer(raw.url(QStringLiteral("/Setup.exe")), 0),
                                   {&service_, 50});
    DialogParts d(app.top()->content());
    QTest::mouseClick(d.button("updateMain"), Qt::LeftButton);
    QTRY_VERIFY(raw.connections() > 0);
    // Whenever looked at while the chunks come (250 ms apart), the percentage reads 0%.
    QStringList seen;
    QVERIFY(QTest::qWaitFor(
        [&] {
          // Tested first: once the exit is recorded the dialog is in its final stage, and its
          // percentage no longer belongs to the samples.
          if (!launcher().exitCodes.isEmpty()) return true;
          if (d.dialog->stage() == UpdateDialog::Stage::downloading) seen << d.text("updatePercent");
          return false;
        },
        test_support::ceilingMs()));
    QCOMPARE(launcher().exitCodes, QList<int>{0});
    // Without at least one sample the comparison would say nothing about the percentage during the
    // download.
    QVERIFY(!seen.isEmpty());
    seen.removeDuplicates();
    QCOMPARE(seen, QStringList{QStringLiteral("0%")});
  }

  // ---- The checks that open the dialog ----------------------------------------------------

  void manualCheckOpensTheDialogAndClosesOnlyItsOwnOverlay() {
    ActionsGuard guard;
    appActions().checkForUpdate = [] { return checkForUpdateOffer(); };
    appActions().currentVersion = [] { return ::installedVersion(); };
    Reply reply = Reply::json(200, QByteArray(R"({"success":true,"latest_version":"9.0.0","file_size_human":"50 MB"})"));
    // Keeps the progress overlay open long enough for another dialog to be put on top of it.
    reply.delayMs = 300;
    server_.setReply("GET", "/api/app-version", reply);
    AppFixture app;
    QTest::mouseClick(app.titleBar().findChild<QAbstractButton*>(QStringLiteral("helpButton")), Qt::LeftButton);
    QCOMPARE(app.top()->kind(), ui::Route::Kind::Menu);
    QAbstractButton* updates = nullptr;
    // The menu entry is found by its visible text, so renaming it breaks this test and the next
    // one.
    for (auto* b : app.top()->content()->findChildren<QAbstractButton*>()) {
      if (b->text() == QLatin1String("Check for Updates")) updates = b;
    }
    QVERIFY(updates);
    QTest::mouseClick(updates, Qt::LeftButton);
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Progress);
    // A dialog opened over the overlay meanwhile stays when the check ends.
    auto other = app.navigator().showDialog(new QLabel(QStringLiteral("other")));
    QTRY_COMPARE(app.top()->name(), QStringLiteral("update_dialog"));
    QList<ui::Route::Kind> kinds;
    for (ui::Route* r : app.navigator().routes()) kinds << r->kind();
    // The progress overlay is gone from the middle of the stack while the dialog above it
    // survived. Popping just the top route at the end of the check would have closed the wrong
    // one.
    QCOMPARE(kinds, (QList<ui::Route::Kind>{ui::Route::Kind::Page, ui::Route::Kind::Dialog,
                                             ui::Route::Kind::Dialog}));
    DialogParts d(app.top()->content());
    QCOMPARE(d.text("updateVersion"), QStringLiteral("Version 9.0.0  \u2022  50 MB"));
  }

  void manualCheckWithoutUpdateNamesTheInstalledVersion() {
    ActionsGuard guard;
    appActions().checkForUpdate = [] { return checkForUpdateOffer(); };
    appActions().currentVersion = [] { return ::installedVersion(); };
    // A failed check is reported like "no update", so this also covers the message after a server
    // error.
    server_.setReply("GET", "/api/app-version", Reply::json(500, QByteArray("{}")));
    AppFixture app;
    // Attached before the click so that the message cannot be missed.
    QSignalSpy snacks(&app.messenger(), &ui::Messenger::snackBarShown);
    QTest::mouseClick(app.titleBar().findChild<QAbstractButton*>(QStringLiteral("helpButton")), Qt::LeftButton);
    for (auto* b : app.top()->content()->findChildren<QAbstractButton*>()) {
      if (b->text() == QLatin1String("Check for Updates")) {
        QTest::mouseClick(b, Qt::LeftButton);
        // The click may close the menu that owns the listed buttons, so the loop must not touch
        // the list again.
        break;
      }
    }
    QTRY_COMPARE(snacks.count(), 1);
    QCOMPARE(snacks.at(0).at(0).toString(), QStringLiteral("You are on the latest version (v1.0.0)"));
    // Only the page is left: both the menu and the progress overlay have closed.
    QCOMPARE(app.navigator().depth(), 1);
  }

  void startUpCheckOffersTheUpdate() {
    ActionsGuard guard;
    appActions().checkForUpdate = [] { return checkForUpdateOffer(); };
    server_.setReply("GET", "/api/app-version",
                     Reply::json(200, QByteArray(R"({"success":true,"latest_version":"9.0.0","is_mandatory":true})")));
    AppFixture app;
    // The task is kept so that its end can be awaited after the dialog is closed.
    auto check = checkForUpdatesAtStartup();
    QTRY_COMPARE(app.top()->name(), QStringLiteral("update_dialog"));
    QVERIFY(DialogParts(app.top()->content()).shown("updateRequired"));
    app.navigator().popUntilFirst();
    QTRY_VERIFY(check.isReady());
  }

private:
  FakeShopServer server_;
  // Shared by the tests that need no special settings; the dialog tests pass its address to
  // showUpdateDialog().
  UpdateService service_;
};

// The test class is defined in a source file and not in a header, so the output of moc has to be
// included after it.
SHOP_TEST_MAIN(UpdateTest)
#include "tst_update.moc"
