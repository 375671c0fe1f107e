#pragma once
// The two requests that the sign-in page and the dashboard send themselves, outside ApiService:
// the e-mail sign-in (POST /login) and the sign-out (POST /logout). Neither shows the
// "No Internet" badge; both go to ApiService::baseUrl() on a connection of their own, follow no
// redirect and are sent once.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

#include "core/json.h"

namespace session_requests {

// A reply that arrived, whatever its status.
struct Reply {
  int status = 0;
  QByteArray body;
  QByteArray contentType;  // the Content-Type header as sent, empty when absent

  // The body as text, by the charset its Content-Type names: UTF-8 when it names UTF-8, and for
  // application/json that names none; ISO-8859-1 otherwise. Bytes that are not valid UTF-8 fail
  // with AppError of kind Format.
  QString text() const;
  // The body decoded as JSON; fails with AppError of kind Format when it is not JSON.
  Json json() const;
};

// POST <base>/login with {"email", "password"} (both as given), "Content-Type" and "Accept"
// application/json and no Authorization header. Answers any reply that arrives; fails with
// AppError of kind Network (the HTTP client's own text; a user is told of the server's unreadable
// reply when what came back was no reply it could read) when none does, with "The server did not
// answer" when no byte arrives for reply_silence::limit(), with "The server answered too slowly"
// when it falls behind reply_silence::pace(), and with kSignInStopped when `scope`
// goes away first (the page's Cancel).
QCoro::Task<Reply> postLogin(QString email, QString password, QPointer<QObject> scope = {});
inline QString stoppedText() { return QStringLiteral("The sign-in was cancelled"); }

// POST <base>/logout with "Authorization: Bearer <token>", "Accept: application/json" and no
// body. Waits for the reply at most `limit`, then gives the request up. Never fails; answers
// whether a reply (any status) arrived in time. An empty token sends nothing and answers false.
QCoro::Task<bool> postLogout(QString token, std::chrono::milliseconds limit);

}  // namespace session_requests
