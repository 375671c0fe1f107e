#include "screens/account/auth_form_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/colours.h"
#include "ui/spinner.h"
#include "ui/wrapped_label.h"

namespace auth_form {

namespace {

QString fieldStyle() {
  return QStringLiteral(
      "QLineEdit { background-color: %1; border: 1px solid %2; border-radius: 12px; "
      "padding: 11px 10px; font-size: 14px; color: %3; }"
      "QLineEdit:focus { border: 2px solid %4; padding: 10px 9px; background-color: white; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey300), ui::hex(colours::grey900), ui::hex(kBlue));
}
}  // namespace

QLineEdit* textField(const QString& hint, const QString& icon, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setStyleSheet(fieldStyle());
  // A glyph, not a button: painted by the field, drawn the same when the field is disabled.
  QIcon glyph;
  const QPixmap pm = ui::iconPixmap(icon, colours::grey500, 20, 2.0);
  glyph.addPixmap(pm, QIcon::Normal);
  glyph.addPixmap(pm, QIcon::Disabled);
  ui::addFieldIcon(edit, glyph, QLineEdit::LeadingPosition, 20);
  return edit;
}

QLineEdit* passwordField(const QString& hint, const QString& eyeName, QWidget* parent) {
  QLineEdit* edit = textField(hint, QStringLiteral("lock"), parent);
  edit->setEchoMode(QLineEdit::Password);
  auto* eye = new QAction(edit);
  eye->setObjectName(eyeName);
  const auto show = [edit, eye] {
    const bool hidden = edit->echoMode() == QLineEdit::Password;
    eye->setIcon(ui::icon(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                          colours::grey500, 20));
    eye->setText(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    eye->setToolTip(ui::revealKeyTip(eye->text()));
  };
  show();
  QObject::connect(eye, &QAction::triggered, edit, [edit, show] {
    edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                              : QLineEdit::Password);
    show();
  });
  edit->addAction(eye, QLineEdit::TrailingPosition);
  ui::bindRevealKey(edit, eye);
  return edit;
}

QWidget* labelled(const QString& text, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* label = new QLabel(box);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey700)));
  label->setBuddy(field);
  column->addWidget(label);
  field->setParent(box);
  column->addWidget(field);
  return box;
}

// --- ErrorBox ------------------------------------------------------------------------------

ErrorBox::ErrorBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("errorBox"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
      "#errorBox { background-color: #FEF2F2; border: 1px solid %1; border-radius: 10px; }").arg(ui::hex(colours::red200)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("error"), colours::red600, 20));
  glyph->setAlignment(Qt::AlignTop);
  row->addWidget(glyph, 0, Qt::AlignTop);
  text_ = new ui::WrappedLabel(this);
  text_->setObjectName(QStringLiteral("errorText"));
  text_->setStyleSheet(QStringLiteral("color: #991B1B; font-size: 13px;"));
  row->addWidget(text_, 1);
  setVisible(false);
}

void ErrorBox::setError(const std::optional<QString>& text) {
  text_->setText(text.value_or(QString()));
  setVisible(text.has_value());
}

QString ErrorBox::text() const { return isHidden() ? QString() : text_->text(); }

// --- BusyButton ----------------------------------------------------------------------------

BusyButton::BusyButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent), label_(label) {
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(50);
  setStyleSheet(QStringLiteral(
      "QPushButton { background-color: %1; color: white; border: none; border-radius: 12px; "
      "font-size: 15px; font-weight: 600; padding: 0 20px; }"
      "QPushButton:hover { background-color: %2; }"
      "QPushButton:pressed { background-color: #1E40AF; }"
      "QPushButton:disabled { background-color: #5B8DEF; color: white; }").arg(ui::hex(kBlue), ui::hex(colours::blue700)));
  spinner_ = new ui::Spinner(this, 20, Qt::white, 2.5);
  spinner_->hide();
}

void BusyButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  setText(busy ? QString() : label_);
  spinner_->setVisible(busy);
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  spinner_->resize(spinner_->sizeHint());
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral(
      "QPushButton { background: transparent; border: none; padding: 2px 2px; color: %1; "
      "font-size: 14px; font-weight: 700; }"
      "QPushButton:hover { text-decoration: underline; }").arg(ui::hex(kBlue)));
  return b;
}

}  // namespace auth_form
