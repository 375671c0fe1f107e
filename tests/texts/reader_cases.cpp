#include "literal_reader.h"

namespace program_texts {

// Kept out of the test class's file: the snippets hold raw strings and comment marks that Qt's
// meta-object compiler would try to read.
QList<ReaderCase> readerCases() {
  return {
      {"between names", QString::fromUtf8(R"(x = QStringLiteral("No driver ? Lahore ? ?");)"), 3},
      {"a picture", QString::fromUtf8(R"(t = QStringLiteral("?? Partner");)"), 1},
      {"between figures", QString::fromUtf8(R"(a + QStringLiteral("  ?  Savings: ") + b;)"), 1},
      {"a missing value", QString::fromUtf8(R"(row.x = v.isEmpty() ? QStringLiteral("?") : v;)"), 1},
      {"a fallback argument", QString::fromUtf8(R"(f(entry, "route_to", QStringLiteral("?"));)"), 1},
      {"an escaped arrow is no mark", QString::fromUtf8(R"(f(u8"a \u2192 b");)"), 0},
      {"a question", QString::fromUtf8(R"(q = QStringLiteral("Are you sure you want to logout?");)"), 0},
      {"a question ended after a name", QString::fromUtf8(R"(q = QStringLiteral("Delete ") + number + QStringLiteral("?");)"), 0},
      {"a question ended after a quoted name", QString::fromUtf8(R"(q = "Delete \"" + name + "\"?";)"), 0},
      {"a question over lines", QString::fromUtf8("q = QStringLiteral(\"Reopen \") + n +\n    QStringLiteral(\"?\\n\\nAll gone.\");"), 0},
      {"a query", QString::fromUtf8(R"(path += QStringLiteral("?since_id=") + id;)"), 0},
      {"a pattern", QString::fromUtf8(R"x(QRegularExpression r(R"(^name\s*[:.\-]?\s*$)");)x"), 0},
      {"SQL parameters", QString::fromUtf8(R"(q.prepare("SELECT a FROM t WHERE id = ? AND b = ?");)"), 0},
      {"SQL split over literals", QString::fromUtf8(R"(q.prepare("x = CASE WHEN ? THEN y END " "WHERE a = ?" + QString(" AND b = ?"));)"), 0},
      {"comments and characters", QString::fromUtf8("// a ? b\n/* ?? */ char c = '?';"), 0},
      {"an include line", QString::fromUtf8("#include \"a?.h\"\nint x;"), 0},
  };
}

}  // namespace program_texts
