#include "screens/finance/separation_calculator_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <variant>

#include "core/spawn.h"
#include "screens/finance/separation_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/page_focus.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace {

QScrollArea* separationScroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  content->setStyleSheet(content->styleSheet() + QStringLiteral(" #%1 { background: transparent; }").arg(content->objectName()));
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

QLabel* glyphLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(ui::iconPixmap(icon, colour, size));
  return l;
}

// One of the three cards above the partner table.
QWidget* resultSummaryCard(const QString& label, const QString& value, const QColor& colour, const QString& icon,
                           const QString& valueName, QWidget* parent) {
  auto* card = new QWidget(parent);
  card->setObjectName(valueName + QStringLiteral("Card"));
  card->setAttribute(Qt::WA_StyledBackground);
  QColor tint = colour;
  tint.setAlphaF(0.08);
  QColor edge = colour;
  edge.setAlphaF(0.25);
  card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                          .arg(card->objectName(), tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(8);
  auto* top = new QHBoxLayout();
  top->setSpacing(8);
  top->addWidget(glyphLabel(icon, colour, 20, card));
  top->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey600)), card), 1);
  column->addLayout(top);
  auto* text = new ui::ElidedLabel(QString(), card);
  text->setObjectName(valueName);
  text->setText(value);
  // Read as the figure it shows, with its caption as what it is.
  text->setAccessibleDescription(label);
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(colour.name()));
  column->addWidget(text);
  return card;
}

QWidget* partnerRowWidget(const separation::PartnerRow& p, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("partnerRow"));
  row->setAccessibleName(p.name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(20, 10, 20, 10);
  line->setSpacing(10);
  auto* nameBox = new QHBoxLayout();
  nameBox->setSpacing(10);
  auto* initial = new QLabel(row);
  initial->setObjectName(QStringLiteral("partnerInitial"));
  initial->setTextFormat(Qt::PlainText);
  initial->setText(p.initial);
  initial->setAlignment(Qt::AlignCenter);
  initial->setFixedSize(32, 32);
  initial->setStyleSheet(QStringLiteral("color: white; font-weight: 700; font-size: 14px; border-radius: 8px;"
                                        "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);").arg(ui::hex(colours::indigo600), ui::hex(colours::violet600)));
  nameBox->addWidget(initial);
  auto* name = new ui::ElidedLabel(QString(), row);
  name->setObjectName(QStringLiteral("partnerName"));
  name->setText(p.name);
  name->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(ui::hex(colours::grey900)));
  nameBox->addWidget(name, 1);
  line->addLayout(nameBox, 3);
  auto* invested = ui::plainLabel(p.initialInvestment, QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey500)), row);
  invested->setObjectName(QStringLiteral("partnerInitialInvestment"));
  invested->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(invested, 2);
  auto* total = ui::plainLabel(p.total, QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(ui::hex(colours::emerald500)), row);
  total->setObjectName(QStringLiteral("partnerTotal"));
  total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(total, 2);
  return row;
}

}  // namespace

SeparationCalculatorScreen::SeparationCalculatorScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SeparationCalculatorScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "lightPage");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 24, 24, 24);
  row->setSpacing(20);

  QWidget* left = buildInputColumn();
  auto* leftScroll = separationScroll(left, this);
  leftScroll->setFixedWidth(420);
  row->addWidget(leftScroll);

  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("separationResultsArea"));
  resultsColumn_ = new QVBoxLayout(right);
  resultsColumn_->setContentsMargins(0, 0, 0, 0);
  resultsColumn_->setSpacing(16);

  emptyResults_ = ui::whiteCard(QStringLiteral("separationEmptyResults"), 16, right);
  emptyResults_->setFixedHeight(400);
  auto* emptyColumn = new QVBoxLayout(emptyResults_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->setSpacing(8);
  auto* glyph = new QLabel(emptyResults_);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("calculate"), QColor(0xD1, 0xD5, 0xDB), 64));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  auto* none = ui::plainLabel(QStringLiteral("No results yet"), QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey700)), emptyResults_);
  none->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(none);
  auto* hint = ui::plainLabel(QStringLiteral("Enter values and click Calculate"), QStringLiteral("font-size: 14px; color: %1;").arg(ui::hex(colours::grey500)), emptyResults_);
  hint->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(hint);
  resultsColumn_->addWidget(emptyResults_);
  resultsColumn_->addStretch(1);
  row->addWidget(separationScroll(right, this), 1);
}

QWidget* SeparationCalculatorScreen::inputField(QLineEdit*& field, const QString& name, const QString& label,
                                                const QString& icon, const QColor& colour, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700)), box));
  auto* frame = new QWidget(box);
  frame->setObjectName(name + QStringLiteral("Frame"));
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }").arg(frame->objectName(), ui::hex(colours::grey300)));
  auto* line = new QHBoxLayout(frame);
  line->setContentsMargins(12, 4, 12, 4);
  line->setSpacing(8);
  line->addWidget(glyphLabel(icon, colour, 20, frame));
  line->addWidget(ui::plainLabel(QStringLiteral("Rs "), QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(colour.name()), frame));
  field = new QLineEdit(frame);
  field->setObjectName(name);
  field->setAccessibleName(label);
  field->setPlaceholderText(QStringLiteral("Rs 0"));
  field->setFrame(false);
  field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-size: 15px; color: %1; padding: 6px 0; }").arg(ui::hex(colours::grey900)));
  line->addWidget(field, 1);
  column->addWidget(frame);
  return box;
}

QWidget* SeparationCalculatorScreen::buildInputColumn() {
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("separationInputColumn"));
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* header = new QHBoxLayout();
  header->setSpacing(14);
  header->addWidget(ui::gradientIconTile(QStringLiteral("calculate"), 52, left));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Separation Calculator"),
                               QStringLiteral("font-size: 22px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey900)), left);
  ui::markPageHeading(title);
  titles->addWidget(title);
  auto* sub = ui::plainLabel(QStringLiteral("Calculate partner separation from business"),
                             QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), left);
  sub->setWordWrap(true);
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  column->addLayout(header);

  QWidget* card = ui::whiteCard(QStringLiteral("separationInputCard"), 16, left);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(20, 18, 20, 20);
  cardColumn->setSpacing(14);
  cardColumn->addWidget(ui::plainLabel(QStringLiteral("INPUT VALUES"),
                                       QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(ui::hex(colours::grey500)), card));
  cardColumn->addWidget(inputField(assets_, QStringLiteral("separationAssets"), QStringLiteral("Total Assets Current Value"),
                                   QStringLiteral("storefront"), colours::emerald500, card));
  cardColumn->addWidget(inputField(liabilities_, QStringLiteral("separationLiabilities"),
                                   QStringLiteral("External Liabilities / Loans"), QStringLiteral("remove"), colours::red500, card));
  calculate_ = new QPushButton(QStringLiteral("Calculate"), card);
  calculate_->setObjectName(QStringLiteral("separationCalculate"));
  calculate_->setIcon(ui::icon(QStringLiteral("calculate"), Qt::white, 18));
  calculate_->setFixedHeight(48);
  calculate_->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(calculate_, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 10px;"
                                           " font-size: 15px; font-weight: 700; }"
                                           "QPushButton:disabled { background: @primaryLight; }"
                                           "QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::grey900)));
  connect(calculate_, &QPushButton::clicked, this, [this] { spawn(calculate(), QStringLiteral("separation calculate")); });
  connect(assets_, &QLineEdit::returnPressed, calculate_, &QPushButton::click);
  connect(liabilities_, &QLineEdit::returnPressed, calculate_, &QPushButton::click);
  cardColumn->addWidget(calculate_);
  column->addWidget(card);

  errorBox_ = new QWidget(left);
  errorBox_->setObjectName(QStringLiteral("separationError"));
  errorBox_->setAttribute(Qt::WA_StyledBackground);
  errorBox_->setStyleSheet(QStringLiteral("#separationError { background: %1; border: 1px solid %2; border-radius: 10px; }").arg(ui::hex(colours::red100), ui::hex(colours::red200)));
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(14, 12, 14, 12);
  errorRow->setSpacing(10);
  errorRow->addWidget(glyphLabel(QStringLiteral("error"), colours::red600, 20, errorBox_), 0, Qt::AlignTop);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::red600)), errorBox_);
  errorText_->setObjectName(QStringLiteral("separationErrorText"));
  errorText_->setWordWrap(true);
  errorRow->addWidget(errorText_, 1);
  errorBox_->hide();
  column->addWidget(errorBox_);
  column->addStretch(1);
  return left;
}

void SeparationCalculatorScreen::setCalculating(bool on) {
  calculating_ = on;
  calculate_->setEnabled(!on);
  calculate_->setText(on ? QStringLiteral("Calculating...") : QStringLiteral("Calculate"));
  ui::ButtonSpinner::of(calculate_)->setBusy(on);  // a small white spinner in place of the icon
}

void SeparationCalculatorScreen::showError(const QString& text) {
  errorText_->setText(text);
  errorBox_->setVisible(!text.isEmpty());
}

QCoro::Task<> SeparationCalculatorScreen::calculate() {
  if (calculating_) co_return;
  QPointer<SeparationCalculatorScreen> self(this);
  showError(QString());
  const auto read = separation::readInputs(assets_->text(), liabilities_->text());
  if (const QString* message = std::get_if<QString>(&read)) {
    showError(*message);
    Q_EMIT calculationFinished();
    co_return;
  }
  const separation::Inputs in = std::get<separation::Inputs>(read);
  setCalculating(true);
  try {
    auto saving = ApiService::calculateSeparation(in.totalAssetsValue, in.externalLiabilities);
    Json reply = co_await saving;
    if (!self) co_return;
    result_ = std::move(reply);
    hasResult_ = true;
    setCalculating(false);
    showResult();
  } catch (const std::exception& e) {
    if (!self) co_return;
    setCalculating(false);
    showError(QStringLiteral("Error: ") + userText(e));
  }
  Q_EMIT calculationFinished();
}

void SeparationCalculatorScreen::showResult() {
  if (!hasResult_) return;
  emptyResults_->hide();
  delete results_;  // the earlier answer, replaced as a whole
  QWidget* area = emptyResults_->parentWidget();
  results_ = new QWidget(area);
  results_->setObjectName(QStringLiteral("separationResults"));
  auto* column = new QVBoxLayout(results_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* cards = new QHBoxLayout();
  cards->setSpacing(14);
  cards->addWidget(resultSummaryCard(QStringLiteral("Net Assets"), separation::figureText(result_, "net_assets"),
                                     colours::indigo600, QStringLiteral("wallet"), QStringLiteral("separationNetAssets"), results_), 1);
  cards->addWidget(resultSummaryCard(QStringLiteral("Joint Savings"), separation::figureText(result_, "total_joint_savings"),
                                     colours::emerald500, QStringLiteral("savings"), QStringLiteral("separationJointSavings"), results_), 1);
  cards->addWidget(resultSummaryCard(QStringLiteral("Remaining"), separation::figureText(result_, "remaining"),
                                     colours::amber500, QStringLiteral("trending_up"), QStringLiteral("separationRemaining"), results_), 1);
  column->addLayout(cards);

  QWidget* table = ui::whiteCard(QStringLiteral("separationPartnerTable"), 16, results_);
  auto* tableColumn = new QVBoxLayout(table);
  tableColumn->setContentsMargins(0, 16, 0, 12);
  tableColumn->setSpacing(0);
  auto* heading = new QHBoxLayout();
  heading->setContentsMargins(20, 0, 20, 12);
  heading->setSpacing(8);
  heading->addWidget(glyphLabel(QStringLiteral("groups"), colours::indigo600, 20, table));
  heading->addWidget(ui::plainLabel(QStringLiteral("Partner Distribution"),
                                    QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey900)), table), 1);
  auto* count = ui::plainLabel(separation::partnerCountText(result_),
                               QStringLiteral("background: %1; color: %2; font-size: 12px; font-weight: 700;"
                                              " border-radius: 10px; padding: 3px 10px;").arg(ui::hex(colours::indigo50), ui::hex(colours::indigo600)),
                               table);
  count->setObjectName(QStringLiteral("separationPartnerCount"));
  heading->addWidget(count);
  tableColumn->addLayout(heading);

  auto* header = new QWidget(table);
  header->setObjectName(QStringLiteral("separationTableHeader"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setStyleSheet(QStringLiteral("#separationTableHeader { background: %1; border-top: 1px solid %2; border-bottom: 1px solid %2; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey100)));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(20, 8, 20, 8);
  const QString headStyle = QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;").arg(ui::hex(colours::grey500));
  headerRow->addWidget(ui::plainLabel(QStringLiteral("PARTNER"), headStyle, header), 3);
  auto* initialHead = ui::plainLabel(QStringLiteral("INITIAL"), headStyle, header);
  initialHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  headerRow->addWidget(initialHead, 2);
  auto* totalHead = ui::plainLabel(QStringLiteral("TOTAL"), headStyle, header);
  totalHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  headerRow->addWidget(totalHead, 2);
  tableColumn->addWidget(header);

  const Json& partners = separation::partnersOf(result_);
  auto* rows = new QWidget(table);
  rows->setObjectName(QStringLiteral("separationPartnerRows"));
  auto* rowsColumn = new QVBoxLayout(rows);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rowsColumn->setSpacing(0);
  if (partners.empty()) {
    auto* none = ui::plainLabel(QStringLiteral("No partners"), QStringLiteral("color: %1; font-size: 14px; padding: 20px;").arg(ui::hex(colours::grey400)), rows);
    none->setObjectName(QStringLiteral("separationNoPartners"));
    none->setAlignment(Qt::AlignCenter);
    rowsColumn->addWidget(none);
  } else {
    bool first = true;
    for (const Json& p : partners) {
      if (!first) rowsColumn->addWidget(ui::thinRowDivider());
      first = false;
      rowsColumn->addWidget(partnerRowWidget(separation::partnerRow(p), rows));
    }
  }
  tableColumn->addWidget(rows);
  column->addWidget(table);

  resultsColumn_->insertWidget(0, results_);
}
