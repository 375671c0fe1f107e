#pragma once
// Questions as a screen reader's client puts them: it counts an object's children, a table's rows
// and columns and a text's length in one round trip over the bus, and asks for a child, a cell or
// a range by those numbers in later ones, while the program goes on. By then the list may be
// shorter, the scroll bar hidden, the text retyped, the page closed. Every answer must still be
// one a bridge can use: no answer (null), or an interface that is valid; a table answers a cell
// with its cell interface for any row and column, since Qt's AT-SPI bridge reads the extent and
// selection of the cell it is given without looking whether there is one.
//
// `count` takes what a client learns in its first round trips; `askAgain` asks every index and
// offset it learnt again, with -1 and the old count and one past it, as the bridge hands them to
// the program (QAccessible::accessibleInterface of the object's id, if still valid).
#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

namespace screen_reader {

// What a client knows of one object after counting it.
struct Counted {
  QAccessible::Id id = 0;
  int children = 0;
  int rows = -1;        // a table's rows and columns, -1 when the object is no table
  int columns = -1;
  int characters = -1;  // a text's length, -1 when the object has no text
  QString where;        // the object, for a report
};

// What the questions asked later found.
struct Answers {
  quint64 asked = 0;      // objects asked again
  quint64 gone = 0;       // of those, gone or no longer valid (the bridge answers an error)
  quint64 answered = 0;   // of those, answered
  quint64 questions = 0;  // questions put to the objects that answered
  quint64 unusable = 0;   // answers the bridge cannot use
  QStringList firstUnusable;  // the first of them, saying which object, question and change

  void add(const Answers& other);
  QString summary() const;
};

// Where a node sits, by its role, name and its widgets' classes and object names.
QString describe(QAccessibleInterface* node);

// What a client counts of `node` in its first round trips.
Counted count(QAccessibleInterface* node);

// Counts every object of the tree below the application's root and below each popup shown, as a
// client that walks it (a screen reader's review of the window, an inspector). At most `maxNodes`.
QList<Counted> countTree(int maxNodes = 20000);

// Asks the object counted in `counted` again by every index and offset counted, as the bridge
// answers a client's later calls. `when` names the change since, for the report.
void askAgain(const Counted& counted, Answers& answers, const QString& when = {});

}  // namespace screen_reader
