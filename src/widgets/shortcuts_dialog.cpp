#include "widgets/shortcuts_dialog.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

namespace {

constexpr int kDialogRadius = 16;

QList<ShortcutRow> rows(std::initializer_list<std::pair<const char*, const char*>> list) {
  QList<ShortcutRow> out;
  for (const auto& [keys, action] : list) out.append({QString::fromUtf8(keys), QString::fromUtf8(action)});
  return out;
}

// The glyph on a small tile with the indigo-to-violet gradient.
// A small round button with a cross.
class CrossButton : public QAbstractButton {
public:
  explicit CrossButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(QStringLiteral("Close"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xF3, 0xF4, 0xF6));
      p.drawEllipse(rect());
    }
    p.drawPixmap((width() - 18) / 2, (height() - 18) / 2,
                 ui::iconPixmap(QStringLiteral("close"), QColor(0x6B, 0x72, 0x80), 18));
  }
};

// The light grey band at the bottom of the card (its lower corners rounded with the card).
class FooterBand : public QWidget {
public:
  explicit FooterBand(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() + 1, r.top());
    path.lineTo(r.right() + 1, r.bottom() + 1 - kDialogRadius);
    path.arcTo(QRectF(r.right() + 1 - 2 * kDialogRadius, r.bottom() + 1 - 2 * kDialogRadius, 2 * kDialogRadius,
                      2 * kDialogRadius),
               0, -90);
    path.lineTo(r.left() + kDialogRadius, r.bottom() + 1);
    path.arcTo(QRectF(r.left(), r.bottom() + 1 - 2 * kDialogRadius, 2 * kDialogRadius, 2 * kDialogRadius), 270, -90);
    path.closeSubpath();
    p.fillPath(path, QColor(0xF9, 0xFA, 0xFB));
    p.fillRect(QRect(0, 0, width(), 1), QColor(0xE5, 0xE7, 0xEB));
  }
};

// A white card with a light grey border and rounded corners.
class SectionCard : public QWidget {
public:
  explicit SectionCard(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xE5, 0xE7, 0xEB));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

class RowDivider : public QWidget {
public:
  explicit RowDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF3, 0xF4, 0xF6));
  }
};

// A scroll area that asks for the whole height of its content (the dialog shrinks it to fit).
class BodyScrollArea : public QScrollArea {
public:
  explicit BodyScrollArea(QWidget* parent) : QScrollArea(parent) {}
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
  }
  QSize minimumSizeHint() const override { return {0, 60}; }
};

}  // namespace

const QList<ShortcutSection>& shortcutTable() {
  static const QList<ShortcutSection> table = {
      {QStringLiteral("Navigation"), rows({{"Ctrl + D", "Dashboard"},
                                           {"Ctrl + Q", "Tillora"},
                                           {"Ctrl + R", "Rentals List"},
                                           {"Ctrl + I", "Items / Assets"},
                                           {"Ctrl + U", "Customers"},
                                           {"Ctrl + P", "Partners"},
                                           {"Ctrl + S", "Reports / Settings"},
                                           {"Ctrl + ,", "Settings Hub"}})},
      {QStringLiteral("Rentals"), rows({{"Ctrl + N", "New Rental"},
                                        {"Ctrl + Enter", "Save Rental"},
                                        {"Ctrl + F", "Search"},
                                        {"Ctrl + Shift + F", "Open Filters"},
                                        {"R", "Return Rental (selected)"},
                                        {"P", "Receive Payment"},
                                        {"Del", "Delete Rental"},
                                        {"Esc", "Close / Cancel"}})},
      {QStringLiteral("POS / Tillora"), rows({{"F2", "Focus Search"},
                                              {"F3", "Select Customer"},
                                              {"F4", "Add Item"},
                                              {"F9", "Open Payment"},
                                              {"F10", "Save & Print"}})},
      {QStringLiteral("Forms"), rows({{"Tab", "Next Field"},
                                      {"Shift + Tab", "Previous Field"},
                                      {"Ctrl + Enter", "Submit Form"},
                                      {"Esc", "Cancel Form"}})},
      {QStringLiteral("General"), rows({{"Ctrl + K", "Command Palette"},
                                        {"Ctrl + Shift + K", "Show Shortcuts"},
                                        {"F1", "Help"},
                                        {"Ctrl + L", "Lock Screen / PIN"},
                                        {"Ctrl + Shift + Q", "Logout"},
                                        {"F5", "Refresh Data"},
                                        {"Ctrl + Shift + S", "Sync Now"}})},
  };
  return table;
}

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shortcutsDialog"));
  setMaximumSize(780, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Header.
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(22, 18, 16, 18);
  headerRow->setSpacing(14);
  headerRow->addWidget(ui::gradientIconTile(QStringLiteral("keyboard"), 44, header));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Keyboard Shortcuts"), {}, header);
  title->setObjectName(QStringLiteral("shortcutsTitle"));
  title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(ui::hex(colours::grey900)));
  auto* subtitle = ui::plainLabel(QStringLiteral("Work faster with these handy shortcuts"), {}, header);
  subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  headerRow->addLayout(titles, 1);
  auto* cross = new CrossButton(header);
  cross->setObjectName(QStringLiteral("shortcutsHeaderClose"));
  connect(cross, &QAbstractButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  headerRow->addWidget(cross, 0, Qt::AlignTop);
  layout->addWidget(header);
  auto* line = new RowDivider(this);
  layout->addWidget(line);

  // Body.
  auto* scroll = new BodyScrollArea(this);
  scroll->setObjectName(QStringLiteral("shortcutsBody"));
  // Named for what it holds, it stays a stop of Tab: the arrow and page keys scroll the list.
  scroll->setAccessibleName(QStringLiteral("Shortcut list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("shortcutsBodyContent"));
  body->setStyleSheet(QStringLiteral("#shortcutsBodyContent { background: white; }"));
  auto* sections = new QVBoxLayout(body);
  sections->setContentsMargins(22, 20, 22, 20);
  sections->setSpacing(18);
  for (const ShortcutSection& s : shortcutTable()) sections->addWidget(section(s));
  sections->addStretch();
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);

  // Footer.
  auto* footer = new FooterBand(this);
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(22, 10, 14, 10);
  footerRow->setSpacing(8);
  auto* info = new QLabel(footer);
  info->setPixmap(ui::iconPixmap(QStringLiteral("info"), QColor(0x6B, 0x72, 0x80), 16));
  info->setFixedSize(16, 16);
  footerRow->addWidget(info);
  auto* tip = ui::plainLabel(QStringLiteral("Tip: Hold Ctrl and press the key to activate the shortcut"), {},
                         footer);
  tip->setObjectName(QStringLiteral("shortcutsTip"));
  tip->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(ui::hex(colours::grey500)));
  footerRow->addWidget(tip, 1);
  auto* close = ui::makeButton(QStringLiteral("Close"), ui::ButtonVariant::Text, footer);
  close->setObjectName(QStringLiteral("shortcutsClose"));
  connect(close, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  footerRow->addWidget(close);
  layout->addWidget(footer);
}

QWidget* ShortcutsDialog::section(const ShortcutSection& s) {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("shortcutsSection"));
  box->setAccessibleName(s.title);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* title = ui::plainLabel(s.title.toUpper(), {}, box);
  title->setObjectName(QStringLiteral("shortcutsSectionTitle"));
  QFont f = title->font();
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  title->setFont(f);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::indigo600)));
  layout->addWidget(title);

  auto* card = new SectionCard(box);
  auto* list = new QVBoxLayout(card);
  list->setContentsMargins(1, 1, 1, 1);
  list->setSpacing(0);
  for (qsizetype i = 0; i < s.rows.size(); ++i) {
    const ShortcutRow& r = s.rows.at(i);
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("shortcutRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(16, 9, 14, 9);
    rowLayout->setSpacing(12);
    auto* action = ui::plainLabel(r.action, {}, row);
    action->setObjectName(QStringLiteral("shortcutAction"));
    action->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey700)));
    rowLayout->addWidget(action, 1);
    rowLayout->addWidget(keyChip(r.keys));
    list->addWidget(row);
    if (i + 1 < s.rows.size()) {
      auto* divider = new RowDivider(card);
      divider->setObjectName(QStringLiteral("shortcutRowDivider"));
      list->addWidget(divider);
    }
  }
  layout->addWidget(card);
  return box;
}

QWidget* ShortcutsDialog::keyChip(const QString& keys) {
  auto* chip = ui::plainLabel(keys, {}, nullptr);
  chip->setObjectName(QStringLiteral("shortcutKeyChip"));
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(12);
  f.setBold(true);
  chip->setFont(f);
  chip->setStyleSheet(QStringLiteral(
      "#shortcutKeyChip { color: %1; background: %2; border: 1px solid %3; "
      "border-radius: 6px; padding: 3px 8px; }").arg(ui::hex(colours::grey800), ui::hex(colours::grey100), ui::hex(colours::grey300)));
  return chip;
}

QCoro::Task<> showShortcutsDialog(ui::Navigator& navigator) {
  ui::DialogOptions options;
  options.barrierDismissible = true;
  options.maxWidth = 780;
  options.insets = QMargins(24, 24, 24, 24);
  options.radius = kDialogRadius;
  auto route = std::make_unique<ui::DialogRoute>(new ShortcutsDialog(), options);
  route->setName(QStringLiteral("shortcuts_dialog"));
  auto showing = navigator.push(std::move(route));
  co_await showing;
}
