#include "screen_reader/bridge_probe.h"

#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QtGlobal>

#include "screen_reader/accessibility_switch.h"

namespace screen_reader {

namespace {

// A bridge names at most this many children of one node in one event (a list of thousands of
// rows is read a screenful at a time by a client).
constexpr int kChildrenRead = 500;

void readTexts(QAccessibleInterface* node) {
  (void)node->text(QAccessible::Name);
  (void)node->text(QAccessible::Description);
  (void)node->text(QAccessible::Value);
  (void)node->text(QAccessible::Help);
}

void readInterfaces(QAccessibleInterface* node) {
  if (QAccessibleActionInterface* actions = node->actionInterface()) {
    for (const QString& name : actions->actionNames()) (void)actions->localizedActionDescription(name);
  }
  if (QAccessibleTextInterface* text = node->textInterface()) {
    const int count = text->characterCount();
    (void)text->text(0, qMin(count, 200));
    (void)text->cursorPosition();
    (void)text->selectionCount();
  }
  if (QAccessibleValueInterface* value = node->valueInterface()) {
    (void)value->currentValue();
    (void)value->minimumValue();
    (void)value->maximumValue();
  }
  if (QAccessibleTableInterface* table = node->tableInterface()) {
    (void)table->rowCount();
    (void)table->columnCount();
    (void)table->selectedCellCount();
    if (table->rowCount() > 0 && table->columnCount() > 0) {
      if (QAccessibleInterface* cell = table->cellAt(0, 0)) (void)QAccessible::uniqueId(cell);
    }
  }
}

}  // namespace

BridgeProbe* BridgeProbe::current_ = nullptr;

BridgeProbe::BridgeProbe(std::uint32_t seed) : random_(seed) {
  Q_ASSERT(!current_);
  current_ = this;
  previous_ = QAccessible::installUpdateHandler(&BridgeProbe::onEvent);
  if (!setAccessibilityActive(true)) qFatal("accessibility could not be turned on");
  laterTimer_.setSingleShot(true);
  connect(&laterTimer_, &QTimer::timeout, this, &BridgeProbe::answerLater);
}

BridgeProbe::~BridgeProbe() {
  setAccessibilityActive(false);
  QAccessible::installUpdateHandler(previous_);
  current_ = nullptr;
}

void BridgeProbe::onEvent(QAccessibleEvent* event) {
  if (current_) current_->read(event);
}

void BridgeProbe::read(QAccessibleEvent* event) {
  // Reading may make interfaces; none of that sends events, but a nested call is left alone.
  if (reading_ > 0) return;
  ++reading_;
  ++counts_.events;
  ++counts_.byType[int(event->type())];
  // Qt has made the event's interface before it calls the bridge; it is made again here as the
  // bridge does, which also reads its object.
  QAccessibleInterface* node = event->accessibleInterface();
  if (node && node->isValid()) {
    switch (event->type()) {
      case QAccessible::ObjectCreated:
      case QAccessible::ObjectDestroyed:
        if (QAccessibleInterface* parent = node->parent()) {
          (void)parent->childCount();
          readNode(parent, 0);
          askLater(parent);
        }
        readNode(node, 0);
        break;
      case QAccessible::ObjectReorder:
        // Children changed: every child is named.
        readNode(node, 1);
        break;
      case QAccessible::Focus:
        // A screen reader reads the focused object with its ancestors.
        readNode(node, 1);
        for (QAccessibleInterface* up = node->parent(); up; up = up->parent()) {
          if (!up->isValid()) break;
          (void)up->role();
          (void)up->text(QAccessible::Name);
          (void)up->indexOfChild(node);
          node = up;
          if (up->role() == QAccessible::Application) break;
        }
        break;
      case QAccessible::StateChanged:
        (void)static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        readNode(node, 0);
        break;
      case QAccessible::TextInserted:
      case QAccessible::TextRemoved:
      case QAccessible::TextUpdated:
      case QAccessible::TextCaretMoved:
      case QAccessible::TextSelectionChanged:
      case QAccessible::ValueChanged:
      case QAccessible::NameChanged:
      case QAccessible::DescriptionChanged:
      case QAccessible::ObjectShow:
      case QAccessible::ObjectHide:
      case QAccessible::Selection:
      case QAccessible::SelectionAdd:
      case QAccessible::SelectionRemove:
      default:
        readNode(node, 1);
        break;
    }
    askLater(event->accessibleInterface());
  }
  --reading_;
}

void BridgeProbe::readNode(QAccessibleInterface* node, int depth) {
  if (!node || !node->isValid()) return;
  ++counts_.nodes;
  (void)QAccessible::uniqueId(node);
  (void)node->role();
  (void)node->state();
  (void)node->rect();
  (void)node->window();
  (void)node->object();
  readTexts(node);
  readInterfaces(node);
  (void)node->focusChild();
  // The relation set (labelled by, label for, controlled by), as a bridge answers for it.
  for (const auto& relation : node->relations()) {
    if (relation.first && relation.first->isValid()) {
      (void)QAccessible::uniqueId(relation.first);
      (void)relation.first->text(QAccessible::Name);
    }
  }
  if (QAccessibleInterface* parent = node->parent()) {
    if (parent->isValid()) {
      (void)QAccessible::uniqueId(parent);
      (void)parent->role();
      // (A table asked for the index of its viewport warns that it has no such child; a bridge
      // asks only for its cells.)
      if (!parent->tableInterface() || node->role() != QAccessible::Client) (void)parent->indexOfChild(node);
    }
  }
  const int count = qMin(node->childCount(), kChildrenRead);
  for (int i = 0; i < count; ++i) {
    QAccessibleInterface* child = node->child(i);
    if (!child || !child->isValid()) continue;
    (void)QAccessible::uniqueId(child);
    (void)child->role();
    (void)child->text(QAccessible::Name);
    (void)child->state();
    if (depth > 0) {
      readNode(child, depth - 1);
    }
    if (i < 8) askLater(child);
  }
}

void BridgeProbe::askLater(QAccessibleInterface* node) {
  if (!node || !node->isValid()) return;
  const QAccessible::Id id = QAccessible::uniqueId(node);
  if (!later_.contains(id)) later_.insert(id, count(node));
  if (!laterTimer_.isActive()) {
    // A client's questions come back over the bus some milliseconds to some hundreds of
    // milliseconds later, in no fixed order with the program's own work.
    laterTimer_.start(int(std::uniform_int_distribution<int>(0, 300)(random_)));
  }
}

void BridgeProbe::answerLater() {
  const QHash<QAccessible::Id, Counted> counted = std::exchange(later_, {});
  ++reading_;
  for (const Counted& c : counted) {
    ++counts_.askedLater;
    // As the bridge answers a call on an object's path: the interface of its id, if still valid,
    // asked by the numbers counted when the event came.
    askAgain(c, counts_.later, QStringLiteral("asked later"));
    QAccessibleInterface* node = QAccessible::accessibleInterface(c.id);
    if (!node || !node->isValid()) {
      ++counts_.goneLater;
      continue;
    }
    readNode(node, 1);
  }
  --reading_;
}

void BridgeProbe::walkTree(int maxNodes) {
  ++reading_;
  QList<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(QCoreApplication::instance())};
  int seen = 0;
  while (!todo.isEmpty() && seen < maxNodes) {
    QAccessibleInterface* node = todo.takeLast();
    if (!node || !node->isValid()) continue;
    ++seen;
    readNode(node, 0);
    askLater(node);
    const int children = qMin(node->childCount(), kChildrenRead);
    for (int i = 0; i < children; ++i) todo.append(node->child(i));
  }
  --reading_;
}

}  // namespace screen_reader
