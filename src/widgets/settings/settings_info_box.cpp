#include "widgets/settings/settings_info_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/icons.h"

namespace {
QColor infoBoxAlpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}
}  // namespace

SettingsInfoBox::SettingsInfoBox(const QString& title, const QString& text, const QString& icon,
                                 const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  setObjectName(QStringLiteral("SettingsInfoBox"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(20, 16, 16, 36);  // 20 pixels below the box itself
  layout->setSpacing(12);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(ui::iconPixmap(icon, color, 22));
  layout->addWidget(glyph, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("infoBoxTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setText(title);
  title_->setWordWrap(true);
  title_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;")
                            .arg(infoBoxAlpha(color, 0.9).name(QColor::HexArgb)));
  texts->addWidget(title_);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("infoBoxText"));
  text_->setTextFormat(Qt::PlainText);
  text_->setText(text);
  text_->setWordWrap(true);
  text_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(infoBoxAlpha(color, 0.85).name(QColor::HexArgb)));
  texts->addWidget(text_);
  layout->addLayout(texts, 1);
}

QString SettingsInfoBox::title() const { return title_->text(); }
QString SettingsInfoBox::text() const { return text_->text(); }

void SettingsInfoBox::setTexts(const QString& title, const QString& text) {
  title_->setText(title);
  text_->setText(text);
}

void SettingsInfoBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -20);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  QLinearGradient g(box.topLeft(), box.bottomRight());
  g.setColorAt(0, infoBoxAlpha(color_, 0.08));
  g.setColorAt(1, infoBoxAlpha(color_, 0.15));
  p.fillPath(path, g);
  p.save();
  p.setClipPath(path);
  p.fillRect(QRectF(box.left(), box.top(), 4, box.height()), color_);
  p.restore();
}
