#pragma once
#include <QString>
#include <exception>
#include <string>

// The one failure type of the program. A failure raised with a message by the program itself
// (kind Exception) shows as "Exception: " followed by the message; failures passed on from the
// HTTP client, the JSON decoder or a type check keep their own text.
class AppError : public std::exception {
public:
  enum class Kind {
    Exception,  // raised by the program with one human-readable message
    Network,    // the HTTP client's own failure (TLS, protocol, URL), passed on unchanged
    Format,     // the JSON decoder or a text decoder refused the input
    Type,       // a value of the wrong JSON shape
  };

  explicit AppError(QString message, Kind kind = Kind::Exception);

  static AppError network(const QString& text) { return AppError(text, Kind::Network); }
  static AppError format(const QString& text) { return AppError(text, Kind::Format); }
  static AppError type(const QString& text) { return AppError(text, Kind::Type); }

  Kind kind() const { return kind_; }
  // The message alone, as it was raised.
  const QString& message() const { return message_; }
  // The text form that screens print: "Exception: <message>" for the program's own failures,
  // the passed-on failure's own text otherwise.
  QString text() const;
  const char* what() const noexcept override { return what_.c_str(); }

private:
  QString message_;
  Kind kind_;
  std::string what_;
};

// The text form of any failure caught as std::exception.
QString errorText(const std::exception& e);

// A failure's text with its first "Exception: " removed, wherever it stands ("Error: Exception: x"
// gives "Error: x"; "Exception: Exception: x" gives "Exception: x").
QString withoutFirstExceptionPrefix(QString text);
// A failure's text without the "Exception: " it starts with, if it does.
QString withoutLeadingExceptionPrefix(QString text);
