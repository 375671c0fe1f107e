/*
 * Shows the partners as a grid of cards and holds the form that creates or edits one. The page
 * fetches the list with partnerFields(), and the delegate paints the cards from that shared,
 * read-only list; sizeHint, paint and the click areas of the actions all take their positions from
 * cardGeometry(). An action reaches runAction(), which opens the capital ledger, opens the form,
 * or asks before deleting. The form keeps the list it was opened with, checks the typed share
 * against what the other partners hold in it, and then sends the request. Requests run as
 * coroutines, so whatever is used after a wait must still be alive then.
 */
#include "screens/finance/partners_screen.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/partners_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/field_icons.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/confirm_dialog.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/spinner.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/state_views.h"


namespace {

// One partner card: 300 pixels wide, a gap of 16 right of it and below it. Its height depends on
// the rows it shows (phone, address on one or two lines).
constexpr int kCardWidth = 300;
constexpr int kGap = 16;
constexpr int kPad = 14;
// The phone row takes 18 + 6 = 24 pixels with the gap below it; an address row takes at least as
// much.
constexpr int kInfoRow = 18;
constexpr int kInfoGap = 6;
constexpr int kActionHeight = 34;
constexpr int kDeleteWidth = 34;
constexpr int kActionGap = 6;

// Addresses are measured and painted with this one font. With a different font in either place, an
// address could be counted as one line and then need two. It is built on first use because a QFont
// needs the application object to exist.
const QFont& infoFont() {
  static const QFont font = ui::fontPx(12);
  return font;
}

// Where the parts of a card lie, from its top-left corner.
struct CardGeometry {
  int phoneTop = -1;    // -1: no phone row
  int addressTop = -1;  // -1: no address row
  int addressLines = 0;
  int dividerTop = 0;
  int actionsTop = 0;
  // The height of the card alone; sizeHint() adds the gap below it.
  int height = 0;
};

// The lines an address takes on a card (none without one): it wraps onto a second line where it
// does not fit one, and is cut after that.
int addressLines(const QString& address) {
  if (address.isEmpty()) return 0;
  // 300 - 28 - 22 = 250 pixels: the card less its padding on both sides and the 22 that the glyph
  // (14) and the space after it (8) take. An address exactly 250 wide still counts as one line.
  // The 22 must agree with textLeft in paint().
  const int room = kCardWidth - 2 * kPad - 22;
  return QFontMetrics(infoFont()).horizontalAdvance(address) > room ? 2 : 1;
}

// Runs down the card with y, each present row pushing the rest lower. The start is 14 + 48 + 10 =
// 72, below the tile. Without rows the divider lies at 72, the actions at 83 and the height is
// 129. With a phone and a two-line address at a line spacing of 15, the address starts at 96, the
// divider lies at 96 + 32 + 6 = 134, the actions at 145 and the height is 191.
CardGeometry cardGeometry(bool phone, int addressLines) {
  CardGeometry g;
  int y = kPad + 48 + 10;
  if (phone) {
    g.phoneTop = y;
    y += kInfoRow + kInfoGap;
  }
  if (addressLines > 0) {
    g.addressTop = y;
    g.addressLines = addressLines;
    // One short line still gets the full 18 pixels of a row, so that its glyph fits beside it; two
    // lines grow with the font's line spacing.
    y += std::max(kInfoRow, addressLines * QFontMetrics(infoFont()).lineSpacing() + 2) + kInfoGap;
  }
  g.dividerTop = y;
  g.actionsTop = y + 1 + 10;
  g.height = g.actionsTop + kActionHeight + 12;
  return g;
}

// An absent phone and an empty one both mean no row, so neither leaves a glyph with nothing beside
// it.
bool hasPhone(const RecordSet& set, size_t record) {
  const RecordSet::Value phone = set.value(record, partners::PartnerPhone);
  return !phone.isNull() && !phone.text.empty();
}

// The cards' geometry for one list of partners, each address measured once: the grid asks a
// card's size over and over (each batch it lays out, each Page Down, each paint, each move of the
// mouse over the actions), and measuring an address shapes its text. Held Page Down over 20,000
// partners took up to 25 ms a press while every ask measured again.
class CardGeometries {
public:
  // Returns the geometry from the cached line count and measures the address on the first ask for
  // a record. A different list drops all counts, since they are stored by record index and would
  // describe other partners. Only the line count is cached; the phone check and the sums are cheap
  // enough to repeat. `record` must be an index of `records`; without a list the answer is the
  // bare card of 129 pixels.
  CardGeometry of(const Records& records, size_t record) const {
    if (!records) return cardGeometry(false, 0);
    if (!sameList(measured_, records)) {
      measured_ = records;
      lines_.assign(records->size(), kUnmeasured);
    }
    std::uint8_t& lines = lines_[record];
    if (lines == kUnmeasured) lines = std::uint8_t(addressLines(records->text(record, partners::PartnerAddress)));
    return cardGeometry(hasPhone(*records, record), lines);
  }

private:
  // Outside the counts addressLines() can give (0, 1 or 2), so a measured 0 is not taken for "not
  // measured yet".
  static constexpr std::uint8_t kUnmeasured = 0xff;
  // Weak, so the cache does not keep a replaced list in memory. Mutable, as the two fields are
  // filled from const calls such as sizeHint() and paint().
  mutable std::weak_ptr<const RecordSet> measured_;
  mutable std::vector<std::uint8_t> lines_;  // per record of measured_
};

// The action at `index` (Capital, Edit, delete) on a card painted in `card`.
QRect actionRect(const QRect& card, const CardGeometry& g, int index) {
  // On a card 300 wide: (300 - 28 - 34 - 12) / 2 = 113. Capital then covers 14 to 127, Edit 133 to
  // 246, and delete starts at 252, each pair 6 pixels apart.
  const int halves = (card.width() - 2 * kPad - kDeleteWidth - 2 * kActionGap) / 2;
  const int top = card.top() + g.actionsTop;
  switch (index) {
    case 0: return QRect(card.left() + kPad, top, halves, kActionHeight);
    case 1: return QRect(card.left() + kPad + halves + kActionGap, top, halves, kActionHeight);
    // Placed from the right edge, so a pixel lost in the halving above widens the gap before it
    // and does not shift it off the padding.
    default: return QRect(card.left() + card.width() - kPad - kDeleteWidth, top, kDeleteWidth, kActionHeight);
  }
}

// Takes off again the gap that sizeHint() added: an item of 316 by 145 holds a card of 300 by 129.
// Click areas must be worked out from this rectangle, as the painted buttons are.
QRect cardRect(const QRect& item) { return QRect(item.left(), item.top(), kCardWidth, item.height() - kGap); }

// "Capital" and "Edit": the glyph and the word in `colour` on the colour at 8 % with a border of
// it at 25 % (a stronger fill under the mouse); where the keyboard is on it, the ring.
void paintTextAction(QPainter& p, const QRect& rect, const QString& icon, const QString& text, const QColor& colour,
                     bool hovered, bool keyboard) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = colour;
  fill.setAlphaF(hovered ? 0.16f : 0.08f);
  QColor border = colour;
  border.setAlphaF(0.25f);
  p.setBrush(fill);
  p.setPen(keyboard ? QPen(QColor::fromRgba(ui::kKeyboardRing), 2) : QPen(border, 1));
  // The half pixel on each side puts a border one pixel wide on the middle of the pixels, which
  // keeps it sharp and inside the rectangle.
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QFont font = ui::fontPx(13, 600);
  const QFontMetrics fm(font);
  const int glyph = 16;
  // The word gets what remains after the glyph (16), the space (6) and 12 pixels of air: 113 - 34
  // = 79 on a normal card. The glyph and the shortened word are then centred as one block.
  const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0, rect.width() - glyph - 6 - 12));
  const int width = glyph + 6 + fm.horizontalAdvance(shown);
  const int left = rect.left() + (rect.width() - width) / 2;
  ui::paintGlyph(p, QPoint(left, rect.top() + (rect.height() - glyph) / 2), icon, colour, glyph);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(left + glyph + 6, rect.top(), width - glyph - 6 + 2, rect.height()),
             int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
  p.restore();
}

// The actions of a card as they stand without the mouse or the keyboard on them.
void paintActionsAtRest(QPainter& p, const QRect& card, const CardGeometry& g) {
  paintTextAction(p, actionRect(card, g, 0), QStringLiteral("wallet"), QStringLiteral("Capital"),
                  colours::emerald500, false, false);
  paintTextAction(p, actionRect(card, g, 1), QStringLiteral("edit"), QStringLiteral("Edit"), colours::blue500,
                  false, false);
  ui::paintActionButton(p, actionRect(card, g, 2), QStringLiteral("delete_outline"), colours::red500, false, false);
}

// Paints a partner card from the partner's fields, made for the cards on screen only. What every
// card of one height shows alike (the white card, the initial's tile, the divider and the actions
// at rest) is painted once into a picture that each card copies; the card's own texts, and an
// action under the mouse or the keyboard, are painted over it.
class PartnerCardDelegate : public QStyledItemDelegate {
public:
  // Keeps a reference to the page's pictures and does not own them, so they must outlive the
  // delegate.
  explicit PartnerCardDelegate(ui::CardPictures& pictures) : pictures_(pictures) {}
  // Where the parts of the card at `row` lie.
  CardGeometry geometry(const ui::RecordListModel& model, int row) const {
    // The cache goes by record, not by row, hence the step through recordAt(). The page's click
    // areas call this too, which keeps them on the buttons that paint() draws.
    return geometries_.of(model.records(), model.recordAt(row));
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // 129 is the height cardGeometry() gives a card without phone and address; keep the two in
    // step. The gap is part of the item, so such a card asks for 316 by 145.
    const int height = model ? geometry(*model, index.row()).height : 129;
    return {kCardWidth + kGap, height + kGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    // The mouse and keyboard state below comes from the view and the texts from the model, so
    // nothing is painted for a widget or model of another type.
    if (!view || !model) return;
    const int row = index.row();
    const RecordSet& set = *model->records();
    const size_t record = model->recordAt(row);
    const partners::PartnerCardText t = partners::partnerCardText(set, record);
    const CardGeometry g = geometry(*model, row);
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Sized from the geometry and not from option.rect, because the item's rectangle also covers
    // the gap.
    const QRect card(option.rect.topLeft(), QSize(kCardWidth, g.height));
    // The shared picture goes down first, as everything after it lies on top. It is asked for at
    // the device's pixel ratio, so that it stays sharp on a scaled display.
    p.drawPixmap(card.topLeft(), chrome(g, p.device() ? p.device()->devicePixelRatioF() : 1.0));
    if (view->keyboardOnRow(row)) ui::paintFocusRing(p, card, 14);

    // The initial on its tile; beside it the name and the profit chip.
    const QRect tile(card.left() + kPad, card.top() + kPad, 48, 48);
    p.setFont(initialFont());
    p.setPen(Qt::white);
    p.drawText(tile, Qt::AlignCenter, t.initial);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The texts start 14 +
    // 48 + 12 = 74 pixels from the card's left edge.
    const int left = tile.right() + 1 + 12;
    const int width = card.right() - kPad - left;
    ui::paintElided(p, QRect(left, card.top() + kPad + 2, width, 22), t.name, nameFont(), colours::grey900);
    ui::paintPill(p, QRect(left, card.top() + kPad + 28, width, 20), t.chip, chipFont(), colours::indigo600,
                  colours::indigo50);

    // Phone on one line, the address on one or two.
    const int textLeft = card.left() + kPad + 22;
    const int textWidth = card.right() - kPad - textLeft;
    if (g.phoneTop >= 0) {
      ui::paintGlyph(p, QPoint(card.left() + kPad, card.top() + g.phoneTop + 2), QStringLiteral("phone"), colours::grey400, 14);
      ui::paintElided(p, QRect(textLeft, card.top() + g.phoneTop, textWidth, kInfoRow), t.phone, infoFont(),
                      colours::grey500);
    }
    if (g.addressTop >= 0) {
      ui::paintGlyph(p, QPoint(card.left() + kPad, card.top() + g.addressTop + 2), QStringLiteral("location"),
                     colours::grey400, 14);
      // Passing the line count that the geometry made room for keeps a long address out of the
      // divider and the actions below it.
      ui::paintWrapped(p, QRect(textLeft, card.top() + g.addressTop + 1, textWidth, g.addressLines * 20), t.address,
                       infoFont(), colours::grey500, g.addressLines);
    }

    // An action with the mouse or the keyboard on it, over its picture at rest.
    const auto hovered = view->hoveredAction();
    // The keyboard is on an action of this card only while the view has the focus and this row is
    // the current one. Otherwise the value is empty, and an empty optional equals no action id.
    const std::optional<int> focused = view->hasFocus() && view->currentIndex().row() == row ? view->focusedAction()
                                                                                            : std::nullopt;
    for (int i = 0; i < 3; ++i) {
      // Relies on the ids of Capital, Edit and Delete following one another in the order of
      // actionRect()'s indexes.
      const int id = PartnersScreen::CapitalAction + i;
      const bool hover = hovered && hovered->first == row && hovered->second == id;
      const bool key = focused == id;
      if (!hover && !key) continue;
      const QRect at = actionRect(card, g, i);
      p.setPen(Qt::NoPen);
      // The button at rest is already in the picture and the new fill is see-through. Without the
      // white underneath, the two tints would add up and the glyph and word would be drawn over
      // their old edges.
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(at), 8, 8);
      if (i == 2) {
        ui::paintActionButton(p, at, QStringLiteral("delete_outline"), colours::red500, hover, key);
      } else {
        paintTextAction(p, at, i == 0 ? QStringLiteral("wallet") : QStringLiteral("edit"),
                        i == 0 ? QStringLiteral("Capital") : QStringLiteral("Edit"),
                        i == 0 ? colours::emerald500 : colours::blue500, hover, key);
      }
    }
    p.restore();
  }

private:
  // This font and the two after it are built once, on first use, and not again for each card
  // painted.
  static const QFont& initialFont() {
    static const QFont font = ui::fontPx(20, 700);
    return font;
  }
  static const QFont& nameFont() {
    static const QFont font = ui::fontPx(15, 700);
    return font;
  }
  static const QFont& chipFont() {
    static const QFont font = ui::fontPx(11, 600);
    return font;
  }

  // The picture of what cards of this height show alike (one look for all of them: the height
  // tells them apart).
  QPixmap chrome(const CardGeometry& g, qreal dpr) const {
    // One picture per height is enough because the divider and the actions lie at fixed distances
    // from the bottom: the divider is always 1 + 10 + 34 + 12 = 57 pixels above it. Cards with
    // different rows but equal heights therefore look alike here. Anything that depends on the
    // partner itself must stay out of this picture.
    return pictures_.picture(kChromeLook, QSize(kCardWidth, g.height), dpr, Qt::transparent, [&](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing);
      const QRect card(0, 0, kCardWidth, g.height);
      ui::paintCard(p, card, 14, false);
      const QRect tile(kPad, kPad, 48, 48);
      QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
      gradient.setColorAt(0, colours::indigo600);
      gradient.setColorAt(1, colours::violet600);
      p.setPen(Qt::NoPen);
      p.setBrush(gradient);
      p.drawRoundedRect(QRectF(tile), 12, 12);
      p.fillRect(QRect(kPad, g.dividerTop, kCardWidth - 2 * kPad, 1), colours::grey100);
      paintActionsAtRest(p, card, g);
    });
  }
  static constexpr std::uint64_t kChromeLook = 0;
  ui::CardPictures& pictures_;
  CardGeometries geometries_;
};

}  // namespace

PartnersScreen::PartnersScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("PartnersScreen"),
                    .title = QStringLiteral("Partners"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("partnersLoading"),
                             .failureName = QStringLiteral("partnersError"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::ErrorPrefix,
                             .margins = QMargins(16, 16, 0, 0),
                             .spacing = 16}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchPartners(partners::partnerFields()); }, QStringLiteral("[PARTNERS] load"));
  // Needs the request that setFetch() has just set, so the two calls keep this order.
  startLoading();

  QAbstractButton* refresh = appBar()->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("partnersRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(load(), QStringLiteral("[PARTNERS] load")); });

  auto* toolbar = ui::whiteCard(QStringLiteral("partnersToolbar"), 12, content());
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(14, 10, 12, 10);
  tools->setSpacing(10);
  auto* groupIcon = new QLabel(toolbar);
  groupIcon->setPixmap(ui::iconPixmap(QStringLiteral("groups"), colours::indigo600, 22));
  tools->addWidget(groupIcon);
  // Stays empty until showSummary() fills it.
  count_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(ui::hex(colours::grey700)), toolbar);
  count_->setObjectName(QStringLiteral("partnerCount"));
  // The count takes the spare width, which pushes the button to the right end of the toolbar.
  tools->addWidget(count_, 1);
  auto* add = ui::makeButton(QStringLiteral("New Partner"), ui::ButtonVariant::Raised, toolbar);
  add->setObjectName(QStringLiteral("newPartnerButton"));
  add->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white, 18));
  connect(add, &QPushButton::clicked, this, [this] {
    // No partner means the form creates one. It still gets the list, to work out how much of the
    // 100 % is already given.
    auto opening = openPage(new PartnerFormScreen(std::nullopt, records()));
    spawn(std::move(opening), QStringLiteral("[PARTNERS] form"));
  });
  tools->addWidget(add);
  // The toolbar keeps 16 pixels from the right edge; the cards' own gap does that for the grid.
  auto* toolbarRow = new QHBoxLayout();
  toolbarRow->setContentsMargins(0, 0, 16, 0);
  toolbarRow->addWidget(toolbar);
  header()->addLayout(toolbarRow);

  // Cards left to right, wrapped into rows; their heights differ, so they are laid out a batch at
  // a time and a long list never holds the window.
  auto* cards = new PartnerCardDelegate(cardPictures());
  ui::RecordListView* list = addList({.name = QStringLiteral("partnersGrid"),
                                      .accessibleName = QStringLiteral("Partners"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            // Built from the same PartnerCardText that paint()
                                            // uses, so what is spoken and what is shown agree.
                                            return partners::partnerCardSaid(partners::partnerCardText(set, record));
                                          },
                                      .delegate = cards,
                                      .layout = Layout::Grid});
  // The first function names the actions of a row, with the partner's name in the longer text so
  // that the buttons of different cards can be told apart. The second gives the place of each
  // action by its index.
  list->setRowActions(
      [this](int row) {
        const QString name = partners::partnerShownName(*listModel()->records(), listModel()->recordAt(row));
        // The position in this list is the index that actionRect() and the loop in paint() use:
        // Capital 0, Edit 1, delete 2. Reordering it alone would put an action under another one's
        // button.
        return QList<ui::RowAction>{
            {CapitalAction, QStringLiteral("wallet"), colours::emerald500, QStringLiteral("Capital ") + name,
             QStringLiteral("Capital")},
            {EditAction, QStringLiteral("edit"), colours::blue500, QStringLiteral("Edit ") + name,
             QStringLiteral("Edit")},
            {DeleteAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Delete ") + name,
             QStringLiteral("Delete")}};
      },
      [this, cards](const QRect& item, int row, int index) {
        return actionRect(cardRect(item), cards->geometry(*listModel(), row), index);
      });
  onRowAction([this](const Records& records, size_t record, int action) { runAction(records, record, action); });

  // The empty card at the top of the grid's place.
  ui::EmptyCardLook empty;
  empty.card = QStringLiteral("partnersEmpty");
  empty.glyph = QStringLiteral("handshake");
  empty.glyphColour = colours::grey400;
  empty.title = QStringLiteral("No partners yet");
  empty.message = QStringLiteral("Add your first business partner");
  // The page body has no margin on the right because the cards bring their own gap. The empty card
  // has none, so it adds the 16 pixels here.
  empty.around = QMargins(0, 0, 16, 0);
  list->setEmptyView(ui::emptyCardAtTop(empty));
}

// Counts the whole list; the second argument is not used.
void PartnersScreen::showSummary(const RecordSet& partners, int) {
  count_->setText(QString::number(partners.size()) + QStringLiteral(" partners"));
}

// Works on the list and record index handed over with the action. An id without a case here does
// nothing.
void PartnersScreen::runAction(const Records& records, size_t record, int action) {
  switch (action) {
    case CapitalAction: {
      // A partner without an id has no ledger to open; never partner 0's.
      const std::optional<long long> id = records->id(record, partners::PartnerId);
      if (!id) {
        ui::notify(ui::Notice::Plain, QStringLiteral("This partner has no id"));
        return;
      }
      spawn(openPage(new CapitalTransactionsScreen(*id, partners::partnerShownName(*records, record))),
            QStringLiteral("[PARTNERS] capital"));
      return;
    }
    case EditAction:
      // The form gets its own copy of the partner and shares the list, which is read-only. A
      // refresh of this page while the form is open therefore changes neither.
      spawn(openPage(new PartnerFormScreen(records->json(record), records)), QStringLiteral("[PARTNERS] form"));
      return;
    case DeleteAction:
      spawn(deletePartner(records->json(record)), QStringLiteral("[PARTNERS] delete"));
      return;
    default:
      return;
  }
}

// Hands the question, the request and the notices to deleteRecord(). The partner comes by value,
// and the request captures a copy of the id, because the request can run after this function has
// returned.
QCoro::Task<> PartnersScreen::deletePartner(Json partner) {
  const auto id = json_read::readId(partner, "id");
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Partner"),
                                                    .text = QStringLiteral("Are you sure you want to delete ") +
                                                            json_read::textOf(partner, "name") + QStringLiteral("?"),
                                                    .redText = false,
                                                    .routeName = QStringLiteral("delete_partner")}),
                       .request = [id]() -> QCoro::Task<> {
                         // A missing id turns into a failure of the request, so no delete is sent
                         // with an invented id.
                         if (!id) throw AppError(QStringLiteral("This partner has no id"));
                         auto deleting = ApiService::deletePartner(*id);
                         co_await deleting;
                       },
                       .done = QStringLiteral("Partner deleted"),
                       .doneKind = ui::Notice::Plain,
                       .failedKind = ui::Notice::Plain});
}

// ---------------------------------------------------------------------------------------------

namespace {

// Stacks the caption above the field and returns the box, which the caller must put in a layout.
// The field arrives without a parent and belongs to the box from here on. It is announced by the
// plain label; the red star is a separate label that reads as "required".
QWidget* partnerField(const QString& label, bool required, const QString& icon, QLineEdit* field,
                      const QString& suffix = {}) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = new QLabel(box);
  caption->setTextFormat(Qt::PlainText);
  caption->setText(label);
  caption->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700)));
  // Ties the caption to the field it describes.
  caption->setBuddy(field);
  if (required) {
    // The label, then a red " *".
    auto* captionRow = new QHBoxLayout();
    captionRow->setSpacing(0);
    captionRow->addWidget(caption);
    auto* mark = ui::plainLabel(QStringLiteral(" *"), QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::red600)), box);
    mark->setObjectName(QStringLiteral("requiredMark"));
    mark->setAccessibleName(QStringLiteral("required"));
    captionRow->addWidget(mark);
    captionRow->addStretch(1);
    column->addLayout(captionRow);
  } else {
    column->addWidget(caption);
  }
  field->setParent(box);
  field->setAccessibleName(label);
  field->setMinimumHeight(42);
  ui::addFieldIcon(field, ui::icon(icon, QColor(0x9C, 0xA3, 0xAF), 18));
  // The unit is a label beside the field and not part of its text, so the reader of the number
  // gets only what was typed.
  if (!suffix.isEmpty()) {
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->addWidget(field, 1);
    row->addWidget(ui::plainLabel(suffix, QStringLiteral("color: %1; font-weight: 600;").arg(ui::hex(colours::grey500)), box));
    column->addLayout(row);
  } else {
    column->addWidget(field);
  }
  return box;
}

}  // namespace

// Builds the page for both uses. Whether partner_ holds a value decides the wording here and, in
// save(), between updating and creating. The fields are filled once, from the copy of the partner.
PartnerFormScreen::PartnerFormScreen(std::optional<Json> partner, Records partners, QWidget* parent)
    : QWidget(parent), partner_(std::move(partner)), partners_(std::move(partners)) {
  setObjectName(QStringLiteral("PartnerFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  const bool editing = partner_.has_value();
  // The empty object lets the same reads below serve a new partner: each finds nothing and falls
  // back to its default.
  const Json record = editing ? *partner_ : Json::object();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Partner") : QStringLiteral("New Partner"), true, this);
  bar->setObjectName(QStringLiteral("partnerFormBar"));
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("partnerFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(outer, "listPage");
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(24, 24, 24, 24);
  auto* box = new QWidget(outer);
  box->setMaximumWidth(700);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(16);

  auto* card = ui::whiteCard(QStringLiteral("partnerFormCard"), 16, box);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(24, 24, 24, 24);
  cardColumn->setSpacing(18);
  auto* header = new QHBoxLayout();
  header->setSpacing(14);
  header->addWidget(ui::gradientIconTile(editing ? QStringLiteral("edit") : QStringLiteral("person_add"), 48, card));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(editing ? QStringLiteral("Edit Partner Details") : QStringLiteral("Add Business Partner"),
                               QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900)), card);
  title->setObjectName(QStringLiteral("partnerFormTitle"));
  titles->addWidget(title);
  titles->addWidget(ui::plainLabel(editing ? QStringLiteral("Update the information below") : QStringLiteral("Enter partner information"),
                                   QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), card));
  header->addLayout(titles, 1);
  cardColumn->addLayout(header);

  name_ = new QLineEdit();
  name_->setObjectName(QStringLiteral("partnerNameField"));
  name_->setPlaceholderText(QStringLiteral("Enter partner name"));
  name_->setText(json_read::stringOf(record, "name"));
  phone_ = new QLineEdit();
  phone_->setObjectName(QStringLiteral("partnerPhoneField"));
  phone_->setPlaceholderText(QStringLiteral("03xx-xxxxxxx"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phone_->setText(json_read::textOf(record, "phone"));
  profit_ = new QLineEdit();
  profit_->setObjectName(QStringLiteral("partnerProfitField"));
  profit_->setPlaceholderText(QStringLiteral("50"));
  profit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The fallback is real text, unlike the placeholder. A new partner's form starts with 50, and
  // that share is sent if nobody changes it. When the others already hold 60, saving it untouched
  // is refused, as 60 + 50 is above 100.
  profit_->setText(json_read::textOf(record, "profit_percent", QStringLiteral("50")));
  address_ = new QLineEdit();
  address_->setObjectName(QStringLiteral("partnerAddressField"));
  address_->setPlaceholderText(QStringLiteral("Full address"));
  address_->setText(json_read::textOf(record, "address"));
  auto* row1 = new QHBoxLayout();
  row1->setSpacing(16);
  row1->addWidget(partnerField(QStringLiteral("Full Name"), true, QStringLiteral("person"), name_), 1);
  row1->addWidget(partnerField(QStringLiteral("Phone Number"), false, QStringLiteral("phone"), phone_), 1);
  cardColumn->addLayout(row1);
  auto* row2 = new QHBoxLayout();
  row2->setSpacing(16);
  row2->addWidget(partnerField(QStringLiteral("Profit %"), false, QStringLiteral("pie_chart"), profit_, QStringLiteral("%")), 1);
  row2->addWidget(partnerField(QStringLiteral("Address"), false, QStringLiteral("location"), address_), 2);
  cardColumn->addLayout(row2);
  form->addWidget(card);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancel_ = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, box);
  cancel_->setObjectName(QStringLiteral("partnerCancel"));
  connect(cancel_, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  buttons->addWidget(cancel_);
  save_ = ui::makeButton(editing ? QStringLiteral("Update Partner") : QStringLiteral("Create Partner"),
                         ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("partnerSave"));
  save_->setIcon(ui::icon(editing ? QStringLiteral("check") : QStringLiteral("add"), Qt::white, 18));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[PARTNER FORM] save")); });
  // Comes after both buttons are made, as it is given the two of them.
  ui::setFormKeys(this, save_, cancel_);
  buttons->addWidget(save_);
  form->addLayout(buttons);
  form->addStretch(1);
  // A scroll area needs the widget's layout to be in place before it takes the widget, or the
  // contents may not show. It also takes ownership of the widget.
  scroll->setWidget(outer);
  column->addWidget(scroll, 1);
}

// Switches the form between idle and sending. saving_ is what save() checks, so a second save is
// stopped even if it does not come through the disabled button. Cancel is disabled as well, so it
// cannot close the page during the request.
void PartnerFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  cancel_->setEnabled(!saving);
  const bool editing = partner_.has_value();
  save_->setText(saving ? QStringLiteral("Saving...")
                        : (editing ? QStringLiteral("Update Partner") : QStringLiteral("Create Partner")));
  ui::ButtonSpinner::of(save_)->setBusy(saving);
}

// Checks the name, then the share, then the partners' total, and stops at the first problem with
// its message. These checks come before setSaving(true), so a refusal leaves the form ready for
// correction. After that the request is sent; success closes the page, while failure makes the
// form usable again.
QCoro::Task<> PartnerFormScreen::save() {
  if (saving_) co_return;
  if (name_->text().isEmpty()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Name is required"));
    co_return;
  }
  const auto readPercent = partners::readProfitPercent(profit_->text());
  if (const QString* message = std::get_if<QString>(&readPercent)) {
    ui::notify(ui::Notice::Plain, *message);
    co_return;
  }
  const double share = std::get<double>(readPercent);
  // Leaves the edited partner's old share out of the sum. With shares of 60 and 30, raising the 60
  // to 70 gives 30 + 70 = 100 and passes; counting the old 60 too would give 160 and refuse it. A
  // new partner has no id, so all shares count.
  const std::optional<long long> editedId = partner_ ? json_read::readId(*partner_, "id") : std::nullopt;
  // If the form was opened without a list, nobody else holds a share, and the limit of 0 to 100 on
  // the field itself is what remains.
  const RecordSet& others = partners_ ? *partners_ : *record_set::none();
  if (const auto problem = partners::profitTotalProblem(partners::othersProfitPercent(others, editedId), share)) {
    ui::notify(ui::Notice::Plain, *problem);
    co_return;
  }
  // The page can be destroyed while the reply is awaited. Each path that resumes after a wait must
  // test this pointer before it touches a member or closes the route.
  QPointer<PartnerFormScreen> self(this);
  setSaving(true);
  try {
    if (partner_) {
      const auto id = json_read::readId(*partner_, "id");
      // Thrown inside the try, so the handler below shows the message and takes the form out of
      // its saving state.
      if (!id) throw AppError(QStringLiteral("This partner has no id"));
      // The texts are read when the call is made. The fields stay editable during the request, but
      // later typing does not change what was sent.
      auto updating = ApiService::updatePartner(*id, name_->text(), phone_->text(), address_->text(), share);
      co_await updating;
      if (!self) co_return;
      ui::notify(ui::Notice::Plain, QStringLiteral("Partner updated"));
    } else {
      auto saving = ApiService::createPartner(name_->text(), phone_->text(), address_->text(), share);
      co_await saving;
      if (!self) co_return;
      ui::notify(ui::Notice::Plain, QStringLiteral("Partner created"));
    }
    // The form stays in its saving state on success, as the page is closing and must not send the
    // same partner twice.
    ui::closeCurrentRoute(this);
  } catch (const std::exception& e) {
    // The wait may also end in an error after the page has gone; then there is no form to restore
    // and no message is shown.
    if (!self) co_return;
    setSaving(false);
    ui::notify(ui::Notice::Plain, QStringLiteral("Error: ") + userText(e));
  }
}
