// The application object goes while work is running: a request, the rentals list's reload and its
// decoding on a worker, text recognition, the local store's jobs, the heap trim and the title
// bar's picture, each alone and all at once, and the whole program closed while its dashboard
// loads. Each case runs in a child process of this program that makes its own application
// object, starts the work, ends the application as the program's main does and exits; the case
// passes when the child ends normally, with nothing left running, and the sanitizers (which the
// child inherits) report nothing: no crash on a thread of a network manager that outlived the
// application, no coroutine left suspended for the leak check to find.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <cstdio>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/program_main.h"
#include "core/app_config.h"
#include "core/heap_trim.h"
#include "core/spawn.h"
#include "platform/image_picker.h"
#include "platform/text_recognizer.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/local_database_service.h"
#include "services/network_exchange.h"
#include "services/network_managers.h"
#include "services/program_end.h"
#include "services/rental_list.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "widgets/custom_title_bar.h"

using test_support::FakeShop;
using test_support::FakeShopServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

constexpr char kEnded[] = "lifetime: the application ended";

// The kinds of work a case starts; "all" starts every one of them together.
const QStringList& kinds() {
  static const QStringList list = {QStringLiteral("request"),    QStringLiteral("decode"),
                                   QStringLiteral("recognition"), QStringLiteral("store"),
                                   QStringLiteral("heap trim"),   QStringLiteral("title bar picture")};
  return list;
}

void say(const QString& line) {
  std::fprintf(stderr, "lifetime: %s\n", qPrintable(line));
  std::fflush(stderr);
}

// A rentals list of `count` records, as the server sends it.
QByteArray rentalsReply(int count) {
  QByteArray body = "[";
  for (int i = 1; i <= count; ++i) {
    if (i > 1) body += ',';
    body += QStringLiteral(R"({"id":%1,"rental_number":"R-%1","status":"open","customer_name":"Customer %1",)"
                           R"("total_amount":"1500.00","advance_amount":"500","start_date":"2024-03-0%2T10:00:00",)"
                           R"("items":[{"id":%1,"item_id":3,"quantity":2,"rate":"250.00"}]})")
                .arg(i)
                .arg(1 + i % 9)
                .toUtf8();
  }
  return body + ']';
}

// A picture with a few lines of print on it, for the text recognition.
QString printedPicture() {
  QImage picture(900, 400, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font = painter.font();
  font.setPixelSize(40);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(40, 40, 820, 320), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("ISLAMIC REPUBLIC OF PAKISTAN\nIdentity Number\n35202-8765432-4"));
  painter.end();
  return photo_files::saveAsJpeg(picture, PhotoRequest{});
}

QCoro::Task<> readPicture(QString path) {
  std::unique_ptr<TextRecognizer> recognizer = TextRecognition::instance().createRecognizer(TextScript::Latin);
  auto reading = recognizer->processImage(path);
  co_await reading;
}

QCoro::Task<> storeWork() {
  auto opening = LocalDatabaseService::instance().init();
  co_await opening;
  auto writing = LocalDatabaseService::instance().setMeta(QStringLiteral("lifetime"), QStringLiteral("1"));
  co_await writing;
  auto reading = LocalDatabaseService::instance().getMeta(QStringLiteral("lifetime"));
  co_await reading;
}

// The network managers alive: the shop server's requests' on the network thread, and the window
// thread's (sign-in, sign-out, the update check).
int managersAlive() { return network_managers::alive() + network_exchange::managers(); }

// Holds the thread pool's only worker until released, so that the work queued behind it is
// certainly waiting there when the application ends.
class HeldPool {
public:
  HeldPool() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    (void)QtConcurrent::run([this] { release_.acquire(); });
  }
  void release() { release_.release(); }

private:
  QSemaphore release_;
};

// One case in this process: the work of `kinds` started, the application ended as the program
// ends it (letting what runs go on for up to `limit`), then gone. Answers the number of problems
// found (each printed).
int runCase(const QStringList& chosen, std::chrono::milliseconds limit, int argc, char** argv) {
  test_support::prepareProcess();
  auto app = std::make_unique<QApplication>(argc, argv);
  test_support::installFakePlatform();
  int problems = 0;
  {
    FakeShopServer server;
    if (!server.listen()) return 1;
    app_config::setApiBaseUrl(server.baseUrl());
    QCoro::waitFor(AuthService::saveSession(QStringLiteral("tok-1"), Json{{"id", 1}, {"tenant_id", 2}}));
    const QByteArray rentals = rentalsReply(20000);
    // The rentals list comes at once (its decoding is what the case is after); every other
    // request is answered only long after the application has gone.
    server.setHandler([&](const RecordedRequest& r) -> std::optional<Reply> {
      if (r.path().endsWith("/rentals") && chosen.contains(QStringLiteral("decode"))) return Reply::json(200, rentals);
      Reply late = Reply::json(200, QByteArray("[]"));
      late.delayMs = 600000;
      return late;
    });
    std::unique_ptr<HeldPool> held;
    if (chosen.contains(QStringLiteral("decode"))) held = std::make_unique<HeldPool>();

    if (chosen.contains(QStringLiteral("request"))) {
      spawn(ApiService::fetchItems({RecordField("id")}), QStringLiteral("items"));
      if (!chosen.contains(QStringLiteral("decode"))) spawn(RentalList::instance().reload(), QStringLiteral("rentals list reload"));
      if (!server.waitForRequests(chosen.contains(QStringLiteral("decode")) ? 1 : 2)) {
        say(QStringLiteral("the requests never reached the server"));
        ++problems;
      }
    }
    if (chosen.contains(QStringLiteral("decode"))) {
      // The list's reply arrives and its decoding waits behind the held worker: the request's
      // manager has gone by then.
      spawn(RentalList::instance().reload(), QStringLiteral("rentals list reload"));
      const bool queued = QTest::qWaitFor(
          [&] {
            bool asked = false;
            for (const RecordedRequest& r : server.requests()) asked |= r.path().endsWith("/rentals");
            return asked && managersAlive() == (chosen.contains(QStringLiteral("request")) ? 1 : 0);
          },
          test_support::ceilingMs());
      if (!queued) {
        say(QStringLiteral("the rentals list never arrived"));
        ++problems;
      }
    }
    if (chosen.contains(QStringLiteral("recognition"))) {
      TextRecognition::install(createTesseractTextRecognition());
      spawn(readPicture(printedPicture()), QStringLiteral("text recognition"));
    }
    if (chosen.contains(QStringLiteral("store"))) spawn(storeWork(), QStringLiteral("store work"));
    if (chosen.contains(QStringLiteral("heap trim"))) heap_trim::soon();
    if (chosen.contains(QStringLiteral("title bar picture"))) preloadAppIcon();
    if (held) held->release();

    // As the program's main ends it, once its event loop has returned.
    const QStringList left = program_end::finish(limit);
    if (!left.isEmpty()) {
      say(QStringLiteral("still running after the end: ") + left.join(QStringLiteral(", ")));
      ++problems;
    }
    if (managersAlive() != 0) {
      say(QStringLiteral("%1 network managers outlived the end").arg(managersAlive()));
      ++problems;
    }
    if (network_exchange::running() != 0) {
      say(QStringLiteral("%1 requests were never answered").arg(network_exchange::running()));
      ++problems;
    }
    if (QThreadPool::globalInstance()->activeThreadCount() != 0) {
      say(QStringLiteral("the thread pool was still busy"));
      ++problems;
    }
  }
  app.reset();
  std::fprintf(stderr, "%s\n", kEnded);
  return problems;
}

// The program itself, signed in to the demo shop, closed while its dashboard loads: the window
// goes and main ends what the dashboard started.
int runProgram(int argc, char** argv) {
  test_support::prepareProcess();
  FakeShop shop;
  FakeShopServer* server = nullptr;
  int seen = 0;
  ProgramHooks hooks;
  hooks.platformInstalled = [&] {
    test_support::installFakePlatform();
    server = new FakeShopServer();
    server->listen();
    // The server goes with the application object, after main has ended every request.
    qAddPostRoutine([] { delete qApp->findChild<FakeShopServer*>(QStringLiteral("lifetimeServer")); });
    server->setParent(qApp);
    server->setObjectName(QStringLiteral("lifetimeServer"));
    shop.install(*server);
    app_config::setApiBaseUrl(server->baseUrl());
    const FakeShop::Account demo = shop.seedDemo();
    QCoro::waitFor(AuthService::saveSession(shop.issueToken(demo.userId), demo.sessionUser()));
    // The window is closed once the dashboard's loads are under way.
    QObject::connect(server, &FakeShopServer::requestReceived, qApp, [&seen] {
      if (++seen == 3) QCoreApplication::quit();
    });
  };
  const int code = programMain(argc, argv, hooks);
  int problems = code == 0 ? 0 : 1;
  if (seen < 3) {
    say(QStringLiteral("the program ended before its dashboard asked the server"));
    ++problems;
  }
  if (!spawned::running().isEmpty()) {
    say(QStringLiteral("still running after the end: ") + spawned::running().join(QStringLiteral(", ")));
    ++problems;
  }
  if (managersAlive() != 0) {
    say(QStringLiteral("%1 network managers outlived the end").arg(managersAlive()));
    ++problems;
  }
  std::fprintf(stderr, "%s\n", kEnded);
  return problems;
}

}  // namespace

class LifetimeTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void endsWithTheApplication_data() {
    QTest::addColumn<QString>("kind");
    for (const QString& kind : kinds()) QTest::newRow(qPrintable(kind)) << kind;
    QTest::newRow("all at once") << QStringLiteral("all");
    // The end lets nothing run on: the requests are still held on the network thread as it ends.
    QTest::newRow("requests held as the network thread ends") << QStringLiteral("held");
    QTest::newRow("the program closed while its dashboard loads") << QStringLiteral("program");
  }
  void endsWithTheApplication() {
    QFETCH(QString, kind);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), kind});
    QVERIFY(child.waitForStarted());
    // A case takes a few seconds; the ceiling holds on a machine ten times slower.
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 4 * test_support::ceilingMs());
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains(kEnded), output.constData());
    QVERIFY2(!output.contains("Sanitizer") && !output.contains("runtime error"), output.constData());
  }
};

int main(int argc, char** argv) {
  if (argc > 2 && qstrcmp(argv[1], "--case") == 0) {
    const QString kind = QString::fromLocal8Bit(argv[2]);
    int childArgc = 1;
    if (kind == QLatin1String("program")) return runProgram(childArgc, argv);
    if (kind == QLatin1String("held")) return runCase({QStringLiteral("request")}, std::chrono::milliseconds(0), childArgc, argv);
    // With room for the text recognition to end on a slow machine.
    return runCase(kind == QLatin1String("all") ? kinds() : QStringList{kind}, std::chrono::minutes(2), childArgc, argv);
  }
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  test_support::installFakePlatform();
  LifetimeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_lifetime.moc"
