#pragma once
// How long a test waits for what it expects. Every test program includes this (it is part of the
// tests' precompiled header, and test_env.h includes it), so Qt Test's QTRY_* macros without a
// time of their own wait up to the ceiling below, not Qt's 5 seconds.
#include <QTest>
#include <QtGlobal>

namespace test_support {

// The ceiling of every wait for something a test expects to happen (a signal, a request reaching
// the fake server, a page shown, a connection closed): 60 s, times SHOP_TEST_TIME_SCALE when that
// is set to a whole number above 1. What a test waits for takes milliseconds here and a few
// seconds at worst under the sanitizers; the ceiling holds on a machine ten times slower whose
// cores are busy with other work. A wait ends as soon as its condition holds, so the ceiling
// costs time only when a test fails. (A wait for something that must NOT happen is the other
// kind: it watches for kNothingHappensMs, test_env.h.)
inline int ceilingMs() {
  static const int ms = [] {
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("SHOP_TEST_TIME_SCALE", &ok);
    return 60000 * (ok && scale > 1 ? qMin(scale, 100) : 1);
  }();
  return ms;
}

// A delay longer than any wait of a test (twice the ceiling): a fake server that answers this late
// has, for the test, never answered, and a test that finishes within the ceiling has shown that it
// did not wait for that answer.
inline int neverMs() { return 2 * ceilingMs(); }

}  // namespace test_support

// Qt Test's QTRY_* without a time wait up to the ceiling.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, test_support::ceilingMs())
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
  QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, test_support::ceilingMs())
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, test_support::ceilingMs())
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, test_support::ceilingMs())
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, test_support::ceilingMs())
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, test_support::ceilingMs())
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, test_support::ceilingMs())
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, test_support::ceilingMs())
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, test_support::ceilingMs())

// A QTRY_* whose condition never came true fails at its time, instead of Qt's waiting twice as
// long again to say whether more time would have helped: with the ceiling that long, it would not
// have, and a failing test program stays within its time-out in ctest.
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)
