#pragma once
// Helpers shared by the REST client's tests.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <exception>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"

namespace api_test {

namespace detail {
template <typename T>
QCoro::Task<> settle(QCoro::Task<T>& task, std::optional<T>& value, std::exception_ptr& error, bool& done) {
  try {
    value = co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
inline QCoro::Task<> settle(QCoro::Task<>& task, std::exception_ptr& error, bool& done) {
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
}  // namespace detail

// Runs a task to its end (processing events) and answers its value, or throws what it threw.
// (QCoro::waitFor never returns when the task throws.)
template <typename T>
T run(QCoro::Task<T> task) {
  std::exception_ptr error;
  bool done = false;
  if constexpr (std::is_void_v<T>) {
    auto settling = detail::settle(task, error, done);
    if (!QTest::qWaitFor([&] { return done; }, 2 * test_support::ceilingMs())) throw std::runtime_error("the task did not finish");
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> value;
    auto settling = detail::settle(task, value, error, done);
    if (!QTest::qWaitFor([&] { return done; }, 2 * test_support::ceilingMs())) throw std::runtime_error("the task did not finish");
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
}

// Runs a task to its end and answers the AppError it failed with, or nothing.
template <typename T>
std::optional<AppError> failureOf(QCoro::Task<T> task) {
  try {
    run(std::move(task));
  } catch (const AppError& e) {
    return e;
  }
  return std::nullopt;
}

// A port on 127.0.0.1 where nothing listens.
inline quint16 closedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost);
  const quint16 port = s.serverPort();
  s.close();
  return port;
}

}  // namespace api_test

// QCOMPARE for JSON values (Qt Test has no overload for them), printing both on a mismatch.
#define COMPARE_JSON(actual, expected)                                                      \
  do {                                                                                      \
    const Json a_ = (actual);                                                               \
    const Json e_ = (expected);                                                             \
    QVERIFY2(a_ == e_, qPrintable(QStringLiteral("got %1, expected %2")                     \
                                      .arg(QString::fromStdString(a_.dump()),               \
                                           QString::fromStdString(e_.dump()))));            \
  } while (false)
