#pragma once
// A stand-in for the user's web browser in tests of the Google sign-in. While it lives it is
// installed as the browser launcher, together with a real loopback listener on a free port (so
// test processes never compete for port 58932) and the given time limit; the previous facilities
// come back when it goes.
//
// When the program opens an address, the browser runs its script, one visit after another:
// - FollowAuthorization: GET the opened address (the fake shop's stand-in authorisation page,
//   see SHOP_GOOGLE_AUTH_ORIGIN) and then the loopback address it redirects to, as Google and a
//   browser would;
// - Request: send `method` and `target` to the listener ("{state}" in the target is replaced by
//   the `state` of the opened address);
// - Raw: send `target` as raw bytes to the listener (a malformed request).
// An empty script does nothing, as a user who closes the tab.
#include <QByteArray>
#include <QList>
#include <QUrl>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "support/test_wait.h"

class BrowserLauncher;
class LoopbackListener;

namespace test_support {

class FakeBrowser {
public:
  struct Step {
    enum class Kind { FollowAuthorization, Request, Raw };
    Kind kind = Kind::Request;
    QByteArray method = "GET";
    QByteArray target;

    static Step follow() { return {Kind::FollowAuthorization, {}, {}}; }
    static Step get(QByteArray target) { return {Kind::Request, "GET", std::move(target)}; }
    static Step request(QByteArray method, QByteArray target) {
      return {Kind::Request, std::move(method), std::move(target)};
    }
    static Step raw(QByteArray bytes) { return {Kind::Raw, {}, std::move(bytes)}; }
  };

  // One visit to the listener, as the browser saw it (status 0: no reply).
  struct Visit {
    QByteArray method;
    QByteArray target;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
  };

  explicit FakeBrowser(std::chrono::milliseconds timeLimit = std::chrono::seconds(30));
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  void setScript(QList<Step> steps) { script_ = std::move(steps); }

  // Every address the program opened.
  const QList<QUrl>& opened() const { return opened_; }
  // Every visit made to the listener, in order.
  const QList<Visit>& visits() const { return visits_; }
  // The port the listener last listened on (0 before any).
  quint16 listenerPort() const { return port_; }
  // Waits (processing events) until the script has run to its end.
  bool waitUntilDone(int timeoutMs = ceilingMs());

private:
  void onOpen(const QUrl& url);
  QCoro::Task<> run(QUrl url, QList<Step> steps);
  QCoro::Task<Visit> send(QByteArray method, QByteArray target);
  QCoro::Task<Visit> sendRaw(QByteArray bytes);
  QCoro::Task<QByteArray> authorizationRedirect(QUrl url);

  QList<Step> script_;
  QList<QUrl> opened_;
  QList<Visit> visits_;
  quint16 port_ = 0;
  int running_ = 0;
  std::unique_ptr<BrowserLauncher> previousLauncher_;
  std::unique_ptr<LoopbackListener> previousListener_;
};

}  // namespace test_support
