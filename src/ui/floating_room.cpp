#include "ui/floating_room.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <algorithm>

#include "ui/list_view.h"

namespace ui::floating {

namespace {

const char* const kChatButtonName = "supportChatButton";
const char* const kKeeperName = "floatingRoomKeeper";

// Lives as a child of the list; works the room out again when something it depends on changes.
class RoomKeeper : public QObject {
public:
  RoomKeeper(QAbstractScrollArea* list, QWidget* pageButton) : QObject(list), list_(list), button_(pageButton) {
    setObjectName(QString::fromLatin1(kKeeperName));
    if (auto* area = qobject_cast<QScrollArea*>(list); area && area->widget() && area->widget()->layout()) {
      baseMargin_ = area->widget()->layout()->contentsMargins().bottom();
    }
    list->installEventFilter(this);
    if (pageButton) pageButton->installEventFilter(this);
    apply();
  }

  int room() const { return room_; }

  void apply() {
    if (!list_) return;
    const int buttonHeight = button_ && !button_->isHidden() ? std::max(button_->height(), button_->sizeHint().height()) : 0;
    room_ = roomBelow(buttonHeight, underChatButton(list_));
    if (auto* view = qobject_cast<ListView*>(list_)) {
      view->setBottomRoom(room_);
    } else if (auto* area = qobject_cast<QScrollArea*>(list_); area && area->widget() && area->widget()->layout()) {
      QLayout* layout = area->widget()->layout();
      QMargins m = layout->contentsMargins();
      const int bottom = std::max(baseMargin_, room_);
      if (m.bottom() != bottom) {
        m.setBottom(bottom);
        layout->setContentsMargins(m);
      }
    }
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Resize:
      case QEvent::ParentChange:
        if (watched == list_ && event->type() == QEvent::Resize) break;
        apply();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QPointer<QAbstractScrollArea> list_;
  QPointer<QWidget> button_;
  int baseMargin_ = 0;
  int room_ = 0;
};

}  // namespace

int roomBelow(int pageButtonHeight, bool chat) {
  int stack = 0;
  if (pageButtonHeight > 0) stack = kEdge + pageButtonHeight;
  if (chat) stack = (stack > 0 ? stack + kGap : kEdge) + kChatButton;
  return stack > 0 ? stack + kClearance : 0;
}

bool underChatButton(const QWidget* widget) {
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (const auto* chat = w->findChild<QWidget*>(QString::fromLatin1(kChatButtonName), Qt::FindDirectChildrenOnly)) {
      return !chat->isHidden();
    }
  }
  return false;
}

void keepListClear(QAbstractScrollArea* list, QWidget* pageButton) {
  if (!list) return;
  delete list->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly);
  new RoomKeeper(list, pageButton);
}

int roomOf(const QAbstractScrollArea* list) {
  const QObject* keeper = list ? list->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly) : nullptr;
  return keeper ? static_cast<const RoomKeeper*>(keeper)->room() : 0;
}

}  // namespace ui::floating
