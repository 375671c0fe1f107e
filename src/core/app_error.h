#pragma once
#include <QString>
#include <exception>
#include <string>

// The one failure type of the program. A failure raised with a message by the program itself
// (kind Exception) shows as "Exception: " followed by the message in the log; failures passed on
// from the HTTP client, the JSON decoder or a type check keep their own text there.
//
// What a user is shown is another text (userText below): the program's own message, with the
// server's reason after it when the server gave one ("Failed to create user: The email has
// already been taken."), never a library's own wording or the "Exception: " prefixes.
class AppError : public std::exception {
public:
  enum class Kind {
    Exception,  // raised by the program with one human-readable message
    Network,    // the HTTP client's own failure (TLS, protocol, URL), passed on unchanged
    Format,     // the JSON decoder or a text decoder refused the input
    Type,       // a value of the wrong JSON shape
  };

  explicit AppError(QString message, Kind kind = Kind::Exception);

  // A request the server refused: the operation's message and the server's reason for it (empty
  // when the reply gave none).
  static AppError refused(QString message, QString reason);
  // A refusal whose message carries the reply's whole body after `prefix` (as the log keeps it);
  // a user is shown `prefix` with the server's reason in place of the body when it gave one.
  static AppError refusedWithBody(const QString& prefix, const QString& body, const QString& reason);
  // `text`: the HTTP client's own text (for the log); `shown`: what the user is told, when it
  // is more than that the connection failed.
  static AppError network(const QString& text, const QString& shown = QString());
  // A failure whose message is for the log only (a library's words, say): the user is told `shown`.
  static AppError withUserText(const QString& message, const QString& shown);
  static AppError format(const QString& text) { return AppError(text, Kind::Format); }
  static AppError type(const QString& text) { return AppError(text, Kind::Type); }

  Kind kind() const { return kind_; }
  // The message alone, as it was raised.
  const QString& message() const { return message_; }
  // The server's reason for a refusal; empty when there is none.
  const QString& reason() const { return reason_; }
  // The text form for the log: "Exception: <message>" for the program's own failures (with
  // ": <reason>" when the server gave one), the passed-on failure's own text otherwise.
  QString text() const;
  // The text a user is shown (see userText).
  QString userText() const;
  const char* what() const noexcept override { return what_.c_str(); }

private:
  QString message_;
  QString reason_;
  QString shown_;
  Kind kind_;
  std::string what_;
};

// The text form of any failure caught as std::exception, for the log.
QString errorText(const std::exception& e);

// The text a user is shown for any failure:
// - the program's own failures: the message, and ": " with the server's reason when it gave one;
// - a reply that could not be decoded or had the wrong shape (the decoders' and the type checks'
//   failures, the JSON library's own): "The server sent an unreadable reply";
// - the HTTP client's own failures: what the request said of them, else "The connection to the
//   server failed";
// - anything else: "Something went wrong".
QString userText(const std::exception& e);
QString userText(const std::exception_ptr& e);

// A user's text of a refusal as a notice shows it: the text carries no "Exception: " of the
// program's own, but a server's reason may still begin with the name of its own failure
// ("ServerException: "), which goes, with the blanks around what is left.
QString withoutServerFailureName(QString text);

namespace failure_text {
inline QString unreadableReply() { return QStringLiteral("The server sent an unreadable reply"); }
inline QString connectionFailed() { return QStringLiteral("The connection to the server failed"); }
inline QString secureConnectionFailed() { return QStringLiteral("The secure connection to the server failed"); }
inline QString connectionLost() {
  return QStringLiteral("The connection to the server was lost before its reply was complete");
}
// A request of a session that has ended (a sign-out), or that needs a session while none is held:
// it is not sent, or no longer waited for.
inline QString requestStopped() { return QStringLiteral("The request was stopped"); }
inline QString unexpected() { return QStringLiteral("Something went wrong"); }
// The local store's failures: a full disk (or a store that reached the most it may hold), any other
// failure to write, to read, or to open it at start.
inline QString outOfSpace() { return QStringLiteral("The device is out of space: the change was not saved"); }
inline QString storeNotWritten() { return QStringLiteral("The local store cannot be written"); }
inline QString storeNotRead() { return QStringLiteral("The local store cannot be read"); }
inline QString storeNotOpened() { return QStringLiteral("The local store cannot be opened"); }
inline QString outOfSpaceAtOpen() { return QStringLiteral("The device is out of space: the local store cannot be opened"); }
// A sync pass that sends nothing because the local store cannot record what the server answers.
inline QString syncNotRecordable(bool outOfSpace) {
  return outOfSpace ? QStringLiteral("The local store cannot be written, the device is out of space: nothing is sent "
                                     "to the server until it can record what the server answers")
                    : QStringLiteral("The local store cannot be written: nothing is sent to the server until it can "
                                     "record what the server answers");
}
}  // namespace failure_text
