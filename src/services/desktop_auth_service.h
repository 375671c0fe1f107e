#pragma once
// "Continue with Google" on the desktop: an OAuth 2.0 authorisation-code flow with PKCE (RFC 7636,
// S256) in the user's default browser. The program opens Google's authorisation page, receives
// Google's redirect on a loopback listener (127.0.0.1, port 58932), and has the shop server
// exchange the code (with the code verifier) at /auth/google/desktop for the same reply as an
// e-mail sign-in: {token, user}. The program never holds Google's own tokens and has no client
// secret. Storing the session is the caller's job.
//
// The verifier and the code live only in memory for one sign-in and are never written anywhere,
// logs included. Each sign-in also sends a random `state`; the listener takes only a GET on the
// redirect path that carries it back, answers anything else with 404 and keeps waiting.
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class DesktopAuthService {
public:
  DesktopAuthService() = delete;

  // The whole flow. Returns the exchange's reply, a JSON object. Fails with AppError:
  // - "OAuth cancelled or failed: " and the browser flow's own text when no redirect arrived
  //   within the time limit ("User canceled login"), the listener could not be started or the
  //   browser could not be opened;
  // - "No authorization code received" when the redirect has no `code` or an empty one (consent
  //   refused: Google sends `error` instead);
  // - "Server auth failed: " and the status, a blank and the reply's text on any status but 200;
  // - the HTTP client's own text (kind Network) when the shop server cannot be reached;
  // - "The server did not answer" when the exchange hears no byte for reply_silence::limit(), and
  //   "The server answered too slowly" when it falls behind reply_silence::pace();
  // - stoppedText() when `owner` (the page's Cancel) goes while the browser or the exchange is
  //   waited for: the listener closes and the exchange is aborted;
  // - kind Format or Type when the 200 reply is not JSON or not a JSON object.
  static QCoro::Task<Json> signIn(QPointer<QObject> owner = {});
  static QString stoppedText() { return QStringLiteral("The sign-in was cancelled"); }

  // A new code verifier: 32 bytes from the system's secure random source, base64url without
  // "=" (43 characters).
  static QString generateCodeVerifier();
  // The S256 challenge of a verifier: base64url of the SHA-256 of its UTF-8 bytes, without "="
  // (43 characters).
  static QString generateCodeChallenge(const QString& verifier);
  // A new random `state` value, of the verifier's form.
  static QString generateState();

  // The redirect address registered with the OAuth client: the loopback address with the port
  // and no path.
  static QString redirectUri();
  // Where Google's authorisation endpoint is: "https://" and the build's host, or the
  // SHOP_GOOGLE_AUTH_ORIGIN environment variable when set (to try the program against the fake
  // shop server's stand-in page).
  static QString authorizationOrigin();
  // The authorisation address for one sign-in: the endpoint with client_id, redirect_uri,
  // response_type, scope, code_challenge, code_challenge_method, access_type, prompt and state,
  // in that order, each key and value percent-encoded but for letters, digits and "-._~", blanks
  // as "+".
  static QString authorizationUrl(const QString& codeChallenge, const QString& state);
};
