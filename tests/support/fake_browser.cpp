/*
 * Plays the browser's part in a sign-in: it replaces the installed launcher and listener, and each
 * address the program opens starts a coroutine that works through the script. Steps run one after
 * another, and each one that reaches the listener, or tries to, leaves an entry in visits_. The
 * coroutines use this object's members, and running_ counts those not yet finished, which is what
 * waitUntilDone and the destructor watch. Everything moves forward on the event loop, so a test
 * has to process events.
 */
#include "support/fake_browser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include "platform/browser_launcher.h"
#include "platform/loopback_listener.h"

namespace test_support {

namespace {

// Redirects are left unfollowed because authorizationRedirect needs to read the Location header
// itself; the timeout ends a request that gets no answer.
QNetworkRequest plainRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setTransferTimeout(test_support::ceilingMs());
  return request;
}

}  // namespace

FakeBrowser::FakeBrowser(std::chrono::milliseconds timeLimit) {
  auto launcher = std::make_unique<ManualBrowserLauncher>();
  launcher->onOpen = [this](const QUrl& url) { onOpen(url); };
  previousLauncher_ = BrowserLauncher::install(std::move(launcher));
  previousListener_ = LoopbackListener::install(
      createLoopbackListener(LoopbackOptions{0, timeLimit, [this](quint16 port) { port_ = port; }}));
}

FakeBrowser::~FakeBrowser() {
  // Scripts still under way use port_ and visits_, so they get time to end before the previous
  // launcher and listener return.
  waitUntilDone();
  BrowserLauncher::install(std::move(previousLauncher_));
  LoopbackListener::install(std::move(previousListener_));
}

bool FakeBrowser::waitUntilDone(int timeoutMs) {
  return QTest::qWaitFor([this] { return running_ == 0; }, timeoutMs);
}

void FakeBrowser::onOpen(const QUrl& url) {
  opened_.append(url);
  // Counted before the coroutine starts, so waitUntilDone cannot see zero in between. The script
  // is passed by value: a later setScript affects the next opening, not this run.
  ++running_;
  run(url, script_);  // runs on from the event loop; the browser "opens" after returning
}

QCoro::Task<> FakeBrowser::run(QUrl url, QList<Step> steps) {
  // Let the program return from opening the browser first, as a real browser would.
  {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    auto watched = qCoro(timer);
    auto timeout = watched.waitForTimeout();
    co_await timeout;
  }
  const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  for (const Step& step : steps) {
    QByteArray target = step.target;
    // The state was decoded above, so it is encoded again for the request: "a+b" is sent as
    // "a%2Bb".
    target.replace("{state}", QUrl::toPercentEncoding(state));
    if (step.kind == Step::Kind::FollowAuthorization) {
      QCoro::Task<QByteArray> asking = authorizationRedirect(url);
      target = co_await asking;
      // Without a redirect to the loopback address the step is dropped and no visit is recorded.
      if (target.isEmpty()) continue;
    }
    if (step.kind == Step::Kind::Raw) {
      QCoro::Task<Visit> sending = sendRaw(target);
      Visit visit = co_await sending;
      visits_.append(std::move(visit));
    } else {
      const QByteArray method = step.kind == Step::Kind::FollowAuthorization ? QByteArray("GET") : step.method;
      QCoro::Task<Visit> sending = send(method, target);
      Visit visit = co_await sending;
      visits_.append(std::move(visit));
    }
  }
  --running_;
}

// The path and query of the loopback address that the authorisation page redirects to, or empty
// when it does not redirect there.
QCoro::Task<QByteArray> FakeBrowser::authorizationRedirect(QUrl url) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(plainRequest(url));
  auto watched = qCoro(reply);
  auto finishing = watched.waitForFinished();
  co_await finishing;
  const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
  reply->deleteLater();
  // The comparison is with the literal address, so a redirect to "localhost" counts as going
  // elsewhere.
  if (!location.isValid() || location.host() != QStringLiteral("127.0.0.1")) co_return QByteArray();
  QByteArray target = location.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  // Path and query stay encoded as received. The port in Location is not used; send goes to port_.
  if (location.hasQuery()) target += '?' + location.query(QUrl::FullyEncoded).toLatin1();
  co_return target;
}

QCoro::Task<FakeBrowser::Visit> FakeBrowser::send(QByteArray method, QByteArray target) {
  Visit visit{method, target, 0, {}, {}};
  QNetworkAccessManager manager;
  const QUrl url = QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port_) + target);
  QNetworkReply* reply = manager.sendCustomRequest(plainRequest(url), method);
  auto watched = qCoro(reply);
  auto finishing = watched.waitForFinished();
  co_await finishing;
  // Without an HTTP reply the attribute is unset and converts to 0, the "no reply" status.
  visit.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  visit.contentType = reply->rawHeader("Content-Type");
  visit.body = reply->readAll();
  reply->deleteLater();
  co_return visit;
}

QCoro::Task<FakeBrowser::Visit> FakeBrowser::sendRaw(QByteArray bytes) {
  Visit visit{{}, bytes, 0, {}, {}};
  QTcpSocket socket;
  auto watched = qCoro(socket);  // the wrapper outlives the waits
  auto connecting = watched.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
  const bool connected = co_await connecting;
  if (!connected) co_return visit;
  socket.write(bytes);
  // The listener closes the connection after its reply.
  if (socket.state() == QAbstractSocket::ConnectedState) {
    auto closing = watched.waitForDisconnected(std::chrono::milliseconds(test_support::ceilingMs()));
    co_await closing;
  }
  const QByteArray answer = socket.readAll();
  // "HTTP/1.1 400 Bad Request" splits at the spaces and yields 400; an empty answer gives a single
  // empty part and leaves the status at 0.
  const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
  if (statusLine.size() >= 2) visit.status = statusLine[1].toInt();
  const qsizetype bodyStart = answer.indexOf("\r\n\r\n");
  if (bodyStart >= 0) visit.body = answer.mid(bodyStart + 4);
  co_return visit;
}

}  // namespace test_support
