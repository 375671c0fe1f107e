#pragma once
// A screen reader inside the test process. While a BridgeProbe lives, accessibility is on and
// every accessibility event the program or Qt sends is read as a screen reader's bridge reads it
// (the event's interface, its name, role, states, parent and children, for focus, show and hide,
// children changed, reorder, name, value and state changes). As a client on the bus does, it
// counts what the event named (children, a table's rows and columns, a text's length) when the
// event comes, and asks by those numbers some milliseconds later, when the program has moved on
// (screen_reader/stale_questions.h): each child and cell it counted, -1 and one past the count,
// the text at the offsets it counted. AddressSanitizer catches any read of something freed.
#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <random>

#include "screen_reader/stale_questions.h"

namespace screen_reader {

class BridgeProbe : public QObject {
  Q_OBJECT
public:
  struct Counts {
    quint64 events = 0;       // events read as they were sent
    quint64 nodes = 0;        // interfaces read, at the event or later
    quint64 askedLater = 0;   // ids read again after the event
    quint64 goneLater = 0;    // of those, the ids whose interface had gone or was no longer valid
    Answers later;            // what the questions asked later by the numbers counted found
    QHash<int, quint64> byType;  // events per QAccessible::Event
  };

  // `seed` orders the later reads. Fails the process (qFatal) when accessibility cannot be turned
  // on: a probe that reads nothing would pass every test.
  explicit BridgeProbe(std::uint32_t seed = 1);
  ~BridgeProbe() override;
  BridgeProbe(const BridgeProbe&) = delete;
  BridgeProbe& operator=(const BridgeProbe&) = delete;

  const Counts& counts() const { return counts_; }
  // Reads the whole tree from the application's root, as a client that walks it does (a screen
  // reader's "where am I", an inspector), and asks every object again later by what it counted.
  void walkTree(int maxNodes = 20000);

private:
  static void onEvent(QAccessibleEvent* event);
  void read(QAccessibleEvent* event);
  // Reads one interface; `depth` levels of children with it.
  void readNode(QAccessibleInterface* node, int depth);
  void askLater(QAccessibleInterface* node);
  void answerLater();

  static BridgeProbe* current_;
  QAccessible::UpdateHandler previous_ = nullptr;
  Counts counts_;
  // What was counted of each object to ask later; the first count stands until it is asked, as
  // a client asks by what it read first.
  QHash<QAccessible::Id, Counted> later_;
  QTimer laterTimer_;
  std::mt19937 random_;
  int reading_ = 0;
};

}  // namespace screen_reader
