#include "screens/settings/print_settings_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "screens/settings/settings_page_parts.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_dropdown_row.h"
#include "widgets/settings/settings_info_box.h"
#include "widgets/settings/settings_text_row.h"
#include "widgets/settings/settings_toggle_row.h"

namespace print_settings {

namespace {
const QColor kPrintAccent(0x4F, 0x46, 0xE5);
const QColor kPrintPanel(0xF3, 0xF4, 0xF6);
const QColor kPrintBar(0xD1, 0xD5, 0xDB);

QString printTextOr(const Json& reply, const char* key, const QString& fallback) {
  return json_read::textOf(reply, key, fallback);
}
bool printFlagOf(const Json& reply, const char* key) { return json_read::isFlagOn(reply, key); }
}  // namespace

Values fromReply(const Json& reply) {
  Values v;
  v.printerType = printTextOr(reply, "printer_type", QStringLiteral("thermal"));
  const QString paper = printTextOr(reply, "paper_size", QStringLiteral("80mm"));
  if (paper == QStringLiteral("58mm") || paper == QStringLiteral("80mm")) v.thermalPaper = paper;
  else if (paper == QStringLiteral("A4")) v.a4Paper = paper;
  v.autoPrint = printFlagOf(reply, "auto_print_receipt");
  v.showLogo = printFlagOf(reply, "show_logo_on_receipt");
  v.showQr = printFlagOf(reply, "show_qr_on_receipt");
  v.fontSize = printTextOr(reply, "thermal_font_size", QStringLiteral("medium"));
  v.padding = printTextOr(reply, "print_padding", QStringLiteral("normal"));
  v.a4Margin = printTextOr(reply, "a4_margin", QStringLiteral("normal"));
  v.header = printTextOr(reply, "receipt_header", {});
  v.footer = printTextOr(reply, "receipt_footer", {});
  v.terms = printTextOr(reply, "receipt_terms", {});
  const auto copies = json_read::readWhole(json_read::member(reply, "print_copies"));
  v.copies = QString::number(copies.value_or(1));
  return v;
}

std::variant<long long, QString> readCopies(const QString& text) {
  const typed_number::CountRule rule{false, 999'999};
  const typed_number::Count copies = typed_number::readCount(text, rule);
  if (copies.fault == typed_number::Fault::Empty) return 1LL;
  if (copies.ok() && copies.value >= 1) return copies.value;
  if (copies.fault == typed_number::Fault::TooLarge) {
    return typed_number::faultText(QStringLiteral("Number of Copies"), copies.fault, rule);
  }
  return QStringLiteral("Number of Copies must be a whole number of at least 1");
}

// --- Receipt preview ---------------------------------------------------------------------------

ReceiptPreview::ReceiptPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("receiptPreview"));
  setAccessibleName(QStringLiteral("Receipt preview"));
}

void ReceiptPreview::setValues(const Values& values) {
  values_ = values;
  setFixedHeight(panelHeight() + 16);
  update();
}

int ReceiptPreview::panelHeight() const {
  if (!values_.isThermal()) return 192;
  return 146 + (values_.showLogo ? 48 : 0) + (values_.showQr ? 40 : 0);
}

int ReceiptPreview::sketchWidth() const {
  if (!values_.isThermal()) return 340;
  return values_.thermalPaper == QStringLiteral("58mm") ? 200 : 260;
}

QString ReceiptPreview::caption() const {
  return values_.isThermal() ? QStringLiteral("Thermal • ") + values_.thermalPaper : QStringLiteral("A4 Standard");
}

QSize ReceiptPreview::sizeHint() const { return {sketchWidth() + 40, panelHeight() + 16}; }

void ReceiptPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = sketchWidth();
  const bool thermal = values_.isThermal();
  const int height = panelHeight();
  const QRectF panel((width() - w) / 2.0, 8, w, height);
  p.setPen(Qt::NoPen);
  p.setBrush(kPrintPanel);
  p.drawRoundedRect(panel, 10, 10);
  QColor total = kPrintAccent;
  total.setAlphaF(0.4);
  const auto bar = [&](qreal x, qreal y, qreal bw, qreal bh, const QColor& c) {
    p.setBrush(c);
    p.drawRoundedRect(QRectF(x, y, bw, bh), bh / 2, bh / 2);
  };
  QFont captionFont = font();
  captionFont.setPixelSize(11);
  p.setFont(captionFont);
  if (thermal) {
    const qreal cx = panel.center().x();
    qreal y = panel.top() + 14;
    if (values_.showLogo) {
      QColor pale = kPrintAccent;
      pale.setAlphaF(0.12);
      p.setBrush(pale);
      p.drawRoundedRect(QRectF(cx - 20, y, 40, 40), 8, 8);
      p.drawPixmap(QPointF(cx - 10, y + 10), ui::iconPixmap(QStringLiteral("image"), kPrintAccent, 20));
      y += 48;
    }
    bar(cx - 0.3 * w, y, 0.6 * w, 6, kPrintBar);
    y += 12;
    bar(cx - 0.225 * w, y, 0.45 * w, 4, kPrintBar);
    y += 14;
    const qreal left = panel.left() + 16, inner = w - 32;
    p.fillRect(QRectF(left, y, inner, 1), kPrintBar);
    y += 10;
    for (int i = 0; i < 3; ++i) {
      bar(left, y, inner - 40, 3, kPrintBar);
      bar(left + inner - 30, y, 30, 3, kPrintBar);
      y += 12;
    }
    p.fillRect(QRectF(left, y, inner, 1), kPrintBar);
    y += 10;
    bar(cx - 0.25 * w, y, 0.5 * w, 5, total);
    y += 15;
    if (values_.showQr) {
      p.setBrush(QColor(0x11, 0x18, 0x27));
      p.drawRect(QRectF(cx - 16, y, 32, 32));
      y += 40;
    }
    p.setPen(QColor(0x6B, 0x72, 0x80));
    p.drawText(QRectF(panel.left(), y, w, 18), Qt::AlignCenter, caption());
  } else {
    const qreal left = panel.left() + 18, inner = w - 36;
    qreal y = panel.top() + 18;
    qreal x = left;
    if (values_.showLogo) {
      QColor pale = kPrintAccent;
      pale.setAlphaF(0.12);
      p.setBrush(pale);
      p.drawRoundedRect(QRectF(x, y, 36, 36), 8, 8);
      p.drawPixmap(QPointF(x + 8, y + 8), ui::iconPixmap(QStringLiteral("image"), kPrintAccent, 20));
      x += 46;
    }
    bar(x, y + 8, 100, 6, kPrintBar);
    bar(x, y + 20, 80, 4, kPrintBar);
    y += 48;
    p.fillRect(QRectF(left, y, inner, 1), kPrintBar);
    y += 10;
    bar(left, y, 120, 4, kPrintBar);
    y += 14;
    for (int i = 0; i < 3; ++i) {
      bar(left, y, inner - 60, 3, kPrintBar);
      bar(left + inner - 50, y, 50, 3, kPrintBar);
      y += 12;
    }
    p.fillRect(QRectF(left, y, inner, 1), kPrintBar);
    y += 10;
    bar(left + inner - 60, y, 60, 6, total);
    y += 22;
    p.setPen(QColor(0x6B, 0x72, 0x80));
    p.drawText(QRectF(panel.left(), y, w, 18), Qt::AlignCenter, caption());
  }
}

// --- Printer tile ------------------------------------------------------------------------------

PrinterTile::PrinterTile(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), subtitle_(subtitle) {
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(76);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PrinterTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void PrinterTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -4);
  if (on) {
    ui::paintBoxShadow(p, r, 12, QColor(79, 70, 229, 60), 8, QPointF(0, 3));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x4F, 0x46, 0xE5));
    g.setColorAt(1, QColor(0x7C, 0x3A, 0xED));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x4F, 0x46, 0xE5), 2));
  } else {
    p.setBrush(QColor(0xF9, 0xFA, 0xFB));
    p.setPen(QPen(QColor(0xD1, 0xD5, 0xDB), 1.5));
  }
  p.drawRoundedRect(r, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(QColor(0x11, 0x18, 0x27), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(-2, -2, 2, 2), 13, 13);
  }
  const QColor main = on ? Qt::white : QColor(0x11, 0x18, 0x27);
  const QColor sub = on ? QColor(255, 255, 255, 210) : QColor(0x6B, 0x72, 0x80);
  p.drawPixmap(QPointF(r.left() + 16, r.center().y() - 12), ui::iconPixmap(QStringLiteral("print"), main, 24));
  QFont f = font();
  f.setPixelSize(15);
  f.setBold(true);
  p.setFont(f);
  p.setPen(main);
  p.drawText(QRectF(r.left() + 52, r.top() + 14, r.width() - 90, 22), Qt::AlignLeft | Qt::AlignVCenter, text());
  f.setPixelSize(12);
  f.setBold(false);
  p.setFont(f);
  p.setPen(sub);
  p.drawText(QRectF(r.left() + 52, r.top() + 38, r.width() - 90, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
  if (on) p.drawPixmap(QPointF(r.right() - 34, r.center().y() - 11), ui::iconPixmap(QStringLiteral("check_circle"), Qt::white, 22));
}

}  // namespace print_settings


namespace {
QWidget* printWhiteSection(const QString& caption, QWidget* content) {
  QWidget* card = ui::whiteCard(QStringLiteral("printSection"), 12, nullptr);
  auto* outer = new QVBoxLayout();
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 14);
  l->setSpacing(12);
  l->addWidget(ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1.2px;").arg(ui::hex(colours::grey500))));
  l->addWidget(content);
  auto* wrap = new QWidget();
  wrap->setLayout(outer);
  outer->setContentsMargins(0, 0, 0, 16);
  outer->addWidget(card);
  return wrap;
}

std::optional<QString> printTextOrNull(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
}  // namespace

PrintSettingsScreen::PrintSettingsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PrintSettingsScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "lightPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  shell_ = new settings_parts::PageShell(
      [this] { return settings_parts::header(this, QStringLiteral("print"), QStringLiteral("Print Settings"), 52); },
      [this] { spawn(load(), QStringLiteral("print settings load")); }, this);
  layout->addWidget(shell_);
  spawn(load(), QStringLiteral("print settings load"));
}

QCoro::Task<> PrintSettingsScreen::load() {
  QPointer<PrintSettingsScreen> self(this);
  shell_->showLoading();
  std::optional<QString> failure;
  Json reply;
  try {
    auto loading = ApiService::fetchPrintSettings();
    reply = co_await loading;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) {
    shell_->showError(*failure);
  } else {
    values_ = print_settings::fromReply(reply);
    shell_->showForm(buildForm());
  }
  Q_EMIT loadFinished();
}

QWidget* PrintSettingsScreen::buildForm() {
  auto* body = new QWidget();
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 8, 0);
  b->setSpacing(0);
  b->addWidget(new SettingsInfoBox(
      QStringLiteral("Print & Receipt Customization"),
      QStringLiteral("Choose printer type and customize receipt layout, fonts, and content. Options change based on selected printer."),
      QStringLiteral("print"), QColor(0x4F, 0x46, 0xE5)));

  auto* tiles = new QWidget();
  auto* tl = new QHBoxLayout(tiles);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(12);
  thermalTile_ = new print_settings::PrinterTile(QStringLiteral("Thermal"), QStringLiteral("58mm / 80mm roll"), tiles);
  thermalTile_->setObjectName(QStringLiteral("thermalTile"));
  a4Tile_ = new print_settings::PrinterTile(QStringLiteral("A4"), QStringLiteral("Standard paper"), tiles);
  a4Tile_->setObjectName(QStringLiteral("a4Tile"));
  printerTypes_ = new ui::ChoiceGroup(tiles);
  printerTypes_->add(thermalTile_, QStringLiteral("thermal"));
  printerTypes_->add(a4Tile_, QStringLiteral("a4"));
  connect(printerTypes_, &ui::ChoiceGroup::chosen, this, &PrintSettingsScreen::onPrinterTypeChanged);
  tl->addWidget(thermalTile_, 1);
  tl->addWidget(a4Tile_, 1);
  b->addWidget(printWhiteSection(QStringLiteral("SELECT PRINTER TYPE"), tiles));

  preview_ = new print_settings::ReceiptPreview();
  b->addWidget(printWhiteSection(QStringLiteral("RECEIPT PREVIEW"), preview_));

  copies_ = new SettingsTextRow(QStringLiteral("Number of Copies"), QStringLiteral("copy"), values_.copies,
                                QStringLiteral("1"), 1, SettingsTextRow::Keyboard::Number);
  copies_->field()->setObjectName(QStringLiteral("copiesField"));
  b->addWidget(new SettingsCard(QStringLiteral("Basic Configuration"), QStringLiteral("tune"), std::nullopt, {copies_}));

  auto* slot = new QWidget();
  paperSlot_ = new QVBoxLayout(slot);
  paperSlot_->setContentsMargins(0, 0, 0, 0);
  b->addWidget(slot);

  auto* autoRow = new SettingsToggleRow(QStringLiteral("Auto Print Receipt"), QStringLiteral("Print automatically after rental is saved"),
                                        QStringLiteral("print"), values_.autoPrint, {});
  auto* logoRow = new SettingsToggleRow(QStringLiteral("Show Logo"), QStringLiteral("Display business logo on receipt"),
                                        QStringLiteral("image"), values_.showLogo, {});
  qrRow_ = new SettingsToggleRow(QStringLiteral("Show QR Code"), QString(), QStringLiteral("qr_code"), values_.showQr, {});
  connect(autoRow->toggle(), &QAbstractButton::toggled, this, [this](bool on) { values_.autoPrint = on; });
  connect(logoRow->toggle(), &QAbstractButton::toggled, this, [this](bool on) {
    values_.showLogo = on;
    refresh();
  });
  connect(qrRow_->toggle(), &QAbstractButton::toggled, this, [this](bool on) {
    values_.showQr = on;
    refresh();
  });
  b->addWidget(new SettingsCard(QStringLiteral("Receipt Design"), QStringLiteral("receipt"), std::nullopt, {autoRow, logoRow, qrRow_}));

  header_ = new SettingsTextRow(QStringLiteral("Header"), QStringLiteral("notes"), values_.header,
                                QStringLiteral("Business name, address, phone..."), 3);
  footer_ = new SettingsTextRow(QStringLiteral("Footer"), QStringLiteral("notes"), values_.footer,
                                QStringLiteral("Thank you message..."), 2);
  terms_ = new SettingsTextRow(QStringLiteral("Terms & Conditions"), QStringLiteral("description"), values_.terms,
                               QStringLiteral("Terms and conditions..."), 3);
  header_->field()->setObjectName(QStringLiteral("headerField"));
  footer_->field()->setObjectName(QStringLiteral("footerField"));
  terms_->field()->setObjectName(QStringLiteral("termsField"));
  b->addWidget(new SettingsCard(QStringLiteral("Receipt Content"), QStringLiteral("description"), std::nullopt,
                                {header_, footer_, terms_}));
  b->addStretch();

  bar_ = new SettingsActionBar(false, [this] { ui::closeCurrentRoute(this); }, nullptr,
                               [this] { spawn(save(), QStringLiteral("print settings save")); });
  rebuildPaperCard();
  refresh();
  return settings_parts::scrollingForm(settings_parts::header(this, QStringLiteral("print"), QStringLiteral("Print Settings"), 52),
                                       body, bar_);
}

void PrintSettingsScreen::onPrinterTypeChanged(const QString& type) {
  if (type == values_.printerType) return;
  values_.printerType = type;
  rebuildPaperCard();
  refresh();
}

void PrintSettingsScreen::rebuildPaperCard() {
  if (paperCard_) {
    paperSlot_->removeWidget(paperCard_);
    paperCard_->deleteLater();
  }
  QList<QWidget*> rows;
  const auto pick = [this](QString print_settings::Values::*member) {
    return [this, member](const QString& v) {
      values_.*member = v;
      refresh();
    };
  };
  const QStringList spacing{QStringLiteral("narrow"), QStringLiteral("normal"), QStringLiteral("wide")};
  if (values_.isThermal()) {
    rows << new SettingsDropdownRow(QStringLiteral("Paper Size"), QStringLiteral("straighten"), values_.thermalPaper,
                                    {QStringLiteral("58mm"), QStringLiteral("80mm")}, pick(&print_settings::Values::thermalPaper));
    rows << new SettingsDropdownRow(QStringLiteral("Font Size"), QStringLiteral("format_size"), values_.fontSize,
                                    {QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")},
                                    pick(&print_settings::Values::fontSize));
    rows << new SettingsDropdownRow(QStringLiteral("Print Padding"), QStringLiteral("straighten"), values_.padding, spacing,
                                    pick(&print_settings::Values::padding));
  } else {
    rows << new SettingsDropdownRow(QStringLiteral("Paper Size"), QStringLiteral("straighten"), values_.a4Paper,
                                    {QStringLiteral("A4")}, pick(&print_settings::Values::a4Paper));
    rows << new SettingsDropdownRow(QStringLiteral("Page Margin"), QStringLiteral("straighten"), values_.a4Margin, spacing,
                                    pick(&print_settings::Values::a4Margin));
  }
  paperCard_ = new SettingsCard(values_.isThermal() ? QStringLiteral("Paper & Layout (Thermal)") : QStringLiteral("Paper & Layout (A4)"),
                                QStringLiteral("straighten"), int(rows.size()), rows);
  paperCard_->setObjectName(QStringLiteral("paperCard"));
  paperSlot_->addWidget(paperCard_);
}

void PrintSettingsScreen::refresh() {
  printerTypes_->select(values_.printerType);
  qrRow_->setSubtitle(values_.isThermal() ? QStringLiteral("Display QR code at bottom of receipt")
                                          : QStringLiteral("Display QR code in header area"));
  preview_->setValues(values_);
}

QCoro::Task<> PrintSettingsScreen::save() {
  if (bar_->saving()) co_return;  // a second press while the save runs sends nothing
  QPointer<PrintSettingsScreen> self(this);
  const auto readCopies = print_settings::readCopies(copies_->text());
  if (const QString* message = std::get_if<QString>(&readCopies)) {
    ui::notify(ui::Notice::Error, *message);
    Q_EMIT saveFinished();
    co_return;
  }
  const long long copies = std::get<long long>(readCopies);
  bar_->setSaving(true);
  const print_settings::Values v = values_;
  std::optional<QString> failure;
  try {
    auto saving = ApiService::savePrintSettings(v.printerType, v.paperSize(), copies, v.autoPrint, printTextOrNull(header_->text()),
                                                printTextOrNull(footer_->text()), printTextOrNull(terms_->text()), v.showLogo, v.showQr,
                                                v.fontSize, v.padding, v.a4Margin);
    co_await saving;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + *failure);
  else ui::notify(ui::Notice::Success, QStringLiteral("Print settings saved"));
  bar_->setSaving(false);
  Q_EMIT saveFinished();
}
