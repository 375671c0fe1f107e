#include "widgets/delete_confirm_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"
#include "widgets/pin_helper.h"

namespace {

void setPixelSizeF(QFont& font, qreal px, const QWidget* widget) {
  const qreal dpi = widget->logicalDpiY() > 0 ? widget->logicalDpiY() : 96;
  font.setPointSizeF(px * 72.0 / dpi);
}

class GrabHandle : public QWidget {
public:
  explicit GrabHandle(QWidget* parent) : QWidget(parent) { setFixedSize(40, 4); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD1, 0xD5, 0xDB));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
  }
};

// The round red badge (72 pixels) with its glow and a white bin.
class BinBadge : public QWidget {
public:
  static constexpr int kSide = 72;
  static constexpr qreal kBlur = 18;
  static inline const QPointF kOffset{0, 6};
  explicit BinBadge(QWidget* parent) : QWidget(parent) {
    const int m = ui::shadowExtent(kBlur, kOffset);
    setFixedSize(kSide + 2 * m, kSide + 2 * m);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = ui::shadowExtent(kBlur, kOffset);
    const QRectF circle(m, m, kSide, kSide);
    ui::paintBoxShadow(p, circle, kSide / 2.0, QColor(0xEF, 0x44, 0x44, 90), kBlur, kOffset);
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, colours::red500);
    g.setColorAt(1, colours::red600);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(circle);
    p.drawPixmap(QPointF(circle.center().x() - 17, circle.center().y() - 17),
                 ui::iconPixmap(QStringLiteral("delete_outline"), Qt::white, 34));
  }
};

// The pale red strip with the warning.
class WarningStrip : public QWidget {
public:
  explicit WarningStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deleteConfirmWarning"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::iconPixmap(QStringLiteral("warning"), QColor(0xB9, 0x1C, 0x1C), 16));
    icon->setFixedSize(16, 16);
    row->addStretch();
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("This action cannot be undone"), this);
    text->setObjectName(QStringLiteral("deleteConfirmWarningText"));
    QFont f = text->font();
    setPixelSizeF(f, 12.5, this);
    f.setWeight(QFont::DemiBold);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color: #B91C1C; background: transparent;"));
    row->addWidget(text);
    row->addStretch();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xFE, 0xCA, 0xCA));
    p.setBrush(QColor(0xFE, 0xF2, 0xF2));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

QWidget* buildSheet(const QString& titleText, const QString& messageText) {
  auto* sheet = new QWidget();
  sheet->setObjectName(QStringLiteral("deleteConfirmSheet"));
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(20, 10, 20, 24);
  layout->setSpacing(0);
  layout->addWidget(new GrabHandle(sheet), 0, Qt::AlignHCenter);
  // The badge's glow lies around it: its gaps are counted from the circle.
  const int glow = ui::shadowExtent(BinBadge::kBlur, BinBadge::kOffset);
  layout->addSpacing(qMax(0, 20 - glow));
  layout->addWidget(new BinBadge(sheet), 0, Qt::AlignHCenter);
  layout->addSpacing(qMax(0, 18 - glow));

  auto* title = new QLabel(sheet);
  title->setObjectName(QStringLiteral("deleteConfirmTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setText(titleText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  QFont tf = title->font();
  setPixelSizeF(tf, 20, sheet);
  tf.setWeight(QFont::ExtraBold);
  title->setFont(tf);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey900)));
  layout->addWidget(title);
  layout->addSpacing(8);

  auto* message = new QLabel(sheet);
  message->setObjectName(QStringLiteral("deleteConfirmMessage"));
  message->setTextFormat(Qt::PlainText);
  message->setText(messageText);
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  QFont mf = message->font();
  setPixelSizeF(mf, 13.5, sheet);
  message->setFont(mf);
  message->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey500)));
  layout->addWidget(message);
  layout->addSpacing(14);

  layout->addWidget(new WarningStrip(sheet));
  layout->addSpacing(22);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, sheet);
  cancel->setObjectName(QStringLiteral("deleteConfirmCancel"));
  QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { ui::closeDialogCancelled(sheet); });
  auto* del = ui::makeButton(QStringLiteral("Delete"), ui::ButtonVariant::Danger, sheet);
  del->setObjectName(QStringLiteral("deleteConfirmDelete"));
  del->setIcon(ui::icon(QStringLiteral("delete_outline"), Qt::white, 18));
  del->setIconSize(QSize(18, 18));
  QObject::connect(del, &QPushButton::clicked, sheet, [sheet] { ui::closeDialogConfirmed(sheet); });
  buttons->addWidget(cancel, 1);
  buttons->addWidget(del, 2);
  layout->addLayout(buttons);
  ui::setFormKeys(sheet, del, cancel);  // Ctrl+Enter deletes, as the button does
  return sheet;
}

}  // namespace

QString deleteConfirmTitle(const DeleteConfirmOptions& options) {
  return options.title.value_or(QStringLiteral("Delete Rental?"));
}

QString deleteConfirmMessage(const DeleteConfirmOptions& options) {
  if (options.message) return *options.message;
  const QString name = options.itemName ? *options.itemName : options.rentalNumber.value_or(QString());
  if (name.isEmpty()) return QStringLiteral("Are you sure you want to delete this item?");
  return QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("?");
}

QCoro::Task<bool> showDeleteConfirmSheet(QWidget* context, DeleteConfirmOptions options) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  ui::SheetOptions sheet;
  sheet.background = Qt::white;
  sheet.topRadius = 24;
  // Wide windows: the sheet keeps the width of a phone-sized sheet, centred.
  sheet.maxWidth = 640;
  auto route = std::make_unique<ui::SheetRoute>(
      buildSheet(deleteConfirmTitle(options), deleteConfirmMessage(options)), sheet);
  route->setName(QStringLiteral("delete_confirm_sheet"));
  auto showing = nav->push(std::move(route));
  const QVariant result = co_await showing;
  co_return ui::isConfirmed(result);
}

namespace {

QCoro::Task<bool> sheetThenPin(QPointer<QWidget> context, DeleteConfirmOptions options, QString pinMessage, QString pinTitle) {
  auto asking = showDeleteConfirmSheet(context, std::move(options));
  const bool confirmed = co_await asking;
  if (!confirmed || !context) co_return false;
  auto guarding = PinHelper::requirePin(context, QStringLiteral("delete"), std::move(pinMessage), std::move(pinTitle));
  const bool allowed = co_await guarding;
  co_return allowed && context;
}

}  // namespace

std::function<QCoro::Task<bool>()> askToDelete(QWidget* context, DeleteConfirmOptions options, QString pinMessage,
                                               QString pinTitle) {
  return [context = QPointer<QWidget>(context), options = std::move(options), pinMessage = std::move(pinMessage),
          pinTitle = std::move(pinTitle)]() { return sheetThenPin(context, options, pinMessage, pinTitle); };
}
