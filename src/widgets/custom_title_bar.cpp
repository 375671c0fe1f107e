#include "widgets/custom_title_bar.h"

#include <QApplication>
#include <QFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include "core/build_config.h"
#include "platform/window_controller.h"
#include "theme/app_style.h"
#include "ui/app_actions.h"
#include "ui/app_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"

namespace {

// The title bar's snack bars stay three seconds.
constexpr int kSnackMs = 3000;

const QColor kBarColour = colours::grey900;

QColor whiteAt(double alpha) {
  QColor c(Qt::white);
  c.setAlphaF(alpha);
  return c;
}

constexpr int kTitleIconSide = 28;

// The icon is drawn a few dozen pixels wide: the decoder reads the large image straight at that
// size, a fraction of the work of decoding it whole and scaling it at each paint.
QImage readAppIcon(int pixels) {
  QImageReader reader(QStringLiteral(":/assets/images/app_icon.jpg"));
  reader.setScaledSize(QSize(pixels, pixels));
  return reader.read();
}

// The title bar's icon, read on a worker thread from start-up on (see preloadAppIcon()).
struct AppIconPreload {
  int pixels = 0;
  QFuture<QImage> image;
};
AppIconPreload& appIconPreload() {
  static AppIconPreload preload;
  return preload;
}

// The application icon on a white rounded square.
class AppIconTile : public QWidget {
public:
  AppIconTile(int side, int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setFixedSize(side, side);
    const qreal dpr = devicePixelRatioF();
    const int pixels = qCeil(side * dpr);
    const AppIconPreload& preload = appIconPreload();
    const QImage image =
        preload.pixels == pixels && preload.image.isValid() ? preload.image.result() : readAppIcon(pixels);
    image_ = QPixmap::fromImage(image);
    image_.setDevicePixelRatio(dpr);
    setObjectName(QStringLiteral("appIcon"));
    setAccessibleName(QString::fromLatin1(build_config::kProductName));
  }
  bool usesFallback() const { return image_.isNull(); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(clip, Qt::white);
    if (!image_.isNull()) {
      p.setClipPath(clip);
      p.drawPixmap(rect(), image_);
    } else {
      const int g = width() * 2 / 3;
      p.drawPixmap((width() - g) / 2, (height() - g) / 2,
                   ui::iconPixmap(QStringLiteral("storefront"), colours::indigo600, g));
    }
  }

private:
  int radius_;
  QPixmap image_;
};

// The icon and the title; pressing and dragging moves the window, a double-click maximises
// or restores it.
class DragArea : public QWidget {
public:
  DragArea(const QString& title, std::function<void()> onDoubleClick, QWidget* parent)
      : QWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
    setObjectName(QStringLiteral("titleDragArea"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new AppIconTile(kTitleIconSide, 6, this));
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("titleText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    layout->addStretch();
  }

protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      pressPos_ = e->globalPosition().toPoint();
      pressed_ = true;
    }
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (pressed_ && (e->buttons() & Qt::LeftButton) &&
        (e->globalPosition().toPoint() - pressPos_).manhattanLength() >=
            QApplication::startDragDistance()) {
      pressed_ = false;
      if (WindowController::isInstalled()) WindowController::instance().startDragging();
    }
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    pressed_ = false;
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    pressed_ = false;
    if (e->button() == Qt::LeftButton && onDoubleClick_) onDoubleClick_();
    e->accept();
  }

private:
  std::function<void()> onDoubleClick_;
  QPoint pressPos_;
  bool pressed_ = false;
};

class Separator : public QWidget {
public:
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedSize(17, 42); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(8, 13, 1, 16), whiteAt(0.15));
  }
};

}  // namespace

// One entry of the Help menu. (Not in the anonymous namespace: the frame of showHelpMenu walks
// them.)
struct HelpItem {
  const char* value;
  const char* label;
  const char* hint;
  const char* icon;
};

namespace {

// One line of the About dialog's box: the label, and the value as plain text.
void addAboutRow(QWidget* box, QVBoxLayout* rows, const QString& label, const QString& value) {
  auto* row = new QHBoxLayout();
  auto* l = new QLabel(label, box);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(ui::hex(colours::grey500)));
  auto* v = new QLabel(box);
  v->setTextFormat(Qt::PlainText);
  v->setText(value);
  v->setObjectName(QStringLiteral("about") + label);
  v->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(ui::hex(colours::grey900)));
  row->addWidget(l);
  row->addStretch();
  row->addWidget(v);
  rows->addLayout(row);
}

// The Help menu; an entry without a value is the separator.
const HelpItem kHelpItems[] = {
    {"shortcuts", "Keyboard Shortcuts", "Ctrl+Shift+K", "keyboard"},
    {"docs", "Documentation", "", "description"},
    {"support", "Contact Support", "", "email"},
    {"whatsapp", "WhatsApp Support", "", "chat"},
    {"", "", "", ""},
    {"updates", "Check for Updates", "", "system_update"},
};

}  // namespace

void preloadAppIcon() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int pixels = qCeil(kTitleIconSide * (screen ? screen->devicePixelRatio() : 1.0));
  appIconPreload() = {pixels, QtConcurrent::run([pixels] { return readAppIcon(pixels); })};
}

QWidget* makeAppIconTile(int side, int radius, QWidget* parent) {
  return new AppIconTile(side, radius, parent);
}

// ---- TitleBarButton ----------------------------------------------------------------------

TitleBarButton::TitleBarButton(const QString& glyph, int glyphSize, const QColor& hoverColour,
                               QSize size, QWidget* parent)
    : QAbstractButton(parent), hover_(hoverColour), size_(size) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab (a click leaves the keyboard where it was).
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setGlyph(glyph, glyphSize);
}

void TitleBarButton::setGlyph(const QString& glyph, int glyphSize) {
  glyph_ = glyph;
  setIconSize(QSize(glyphSize, glyphSize));
  setIcon(ui::icon(glyph, Qt::white, glyphSize));
  update();
}

void TitleBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (underMouse() || isDown()) p.fillRect(rect(), hover_);
  if (hasFocus()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 5, -4, -5), 6, 6);
  }
  const QSize s = iconSize();
  p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2,
               ui::iconPixmap(glyph_, Qt::white, s.width()));
}

// ---- CustomTitleBar ----------------------------------------------------------------------

QStringList CustomTitleBar::helpMenuValues() {
  QStringList out;
  for (const HelpItem& item : kHelpItems) out << QString::fromLatin1(item.value);
  return out;
}

CustomTitleBar::CustomTitleBar(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("customTitleBar"));
  setFixedHeight(42);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new DragArea(title, [this] { toggleMaximize(); }, this), 1);

  // The three function buttons: 40x42, 18-pixel glyph, white hover tint at 15 %.
  auto functionButton = [this](const char* name, const char* glyph, const QString& tooltip) {
    auto* b = new TitleBarButton(QString::fromLatin1(glyph), 18, whiteAt(0.15), QSize(40, 42), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setText(tooltip);
    return b;
  };
  auto* shortcuts = functionButton("shortcutsButton", "keyboard",
                                   QStringLiteral("Shortcuts (Ctrl+Shift+K)"));
  connect(shortcuts, &QAbstractButton::clicked, this, [] {
    if (!appNavigatorKey.currentState()) return;
    if (appActions().showShortcuts) appActions().showShortcuts();
  });
  helpButton_ = functionButton("helpButton", "help", QStringLiteral("Help"));
  connect(helpButton_, &QAbstractButton::clicked, this, [this] { showHelpMenu(); });
  auto* about = functionButton("aboutButton", "info", QStringLiteral("About"));
  connect(about, &QAbstractButton::clicked, this, [this] { showAbout(); });
  layout->addWidget(shortcuts);
  layout->addWidget(helpButton_);
  layout->addWidget(about);
  layout->addWidget(new Separator(this));

  // The window controls: 46x42, no tooltips.
  auto windowButton = [this](const char* name, const char* glyph, int size, QColor hover,
                             const QString& accessible) {
    auto* b = new TitleBarButton(QString::fromLatin1(glyph), size, hover, QSize(46, 42), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(accessible);
    b->setText(accessible);
    return b;
  };
  auto* minimize = windowButton("minimizeButton", "minimize", 15, whiteAt(0.24),
                                QStringLiteral("Minimize"));
  connect(minimize, &QAbstractButton::clicked, this, [] {
    if (WindowController::isInstalled()) WindowController::instance().minimize();
  });
  maximizeButton_ = windowButton("maximizeButton", "maximize", 15, whiteAt(0.24),
                                 QStringLiteral("Maximize"));
  connect(maximizeButton_, &QAbstractButton::clicked, this, [this] { toggleMaximize(); });
  auto* close = windowButton("closeButton", "close", 15, colours::red500,
                             QStringLiteral("Close"));
  connect(close, &QAbstractButton::clicked, this, [] {
    if (WindowController::isInstalled()) WindowController::instance().close();
  });
  layout->addWidget(minimize);
  layout->addWidget(maximizeButton_);
  layout->addWidget(close);

  if (WindowController::isInstalled()) {
    connect(&WindowController::instance(), &WindowController::maximizeChanged, this,
            &CustomTitleBar::onMaximizeChanged);
  }
  checkMaximized();
}

CustomTitleBar::~CustomTitleBar() = default;

void CustomTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBarColour);
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0x0B, 0x10, 0x1A));
}

void CustomTitleBar::checkMaximized() {
  if (!WindowController::isInstalled()) return;
  const bool now = WindowController::instance().isMaximized();
  if (now != isMaximized_) onMaximizeChanged(now);
}

void CustomTitleBar::onMaximizeChanged(bool maximized) {
  isMaximized_ = maximized;
  updateMaximizeGlyph();
}

void CustomTitleBar::updateMaximizeGlyph() {
  if (isMaximized_) {
    maximizeButton_->setGlyph(QStringLiteral("restore"), 14);
    maximizeButton_->setAccessibleName(QStringLiteral("Restore"));
    maximizeButton_->setText(QStringLiteral("Restore"));
  } else {
    maximizeButton_->setGlyph(QStringLiteral("maximize"), 15);
    maximizeButton_->setAccessibleName(QStringLiteral("Maximize"));
    maximizeButton_->setText(QStringLiteral("Maximize"));
  }
}

void CustomTitleBar::toggleMaximize() {
  if (!WindowController::isInstalled()) return;
  WindowController& c = WindowController::instance();
  if (c.isMaximized()) {
    c.unmaximize();
  } else {
    c.maximize();
  }
}

QCoro::Task<> CustomTitleBar::showHelpMenu() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav || !nav->isVisible() || !helpButton_->isVisible()) co_return;
  // The button's rectangle in the page area's coordinates (it lies above the page area).
  const QPoint topLeft = nav->mapFromGlobal(helpButton_->mapToGlobal(QPoint(0, 0)));
  const QRect anchor(topLeft, helpButton_->size());
  QList<ui::MenuEntry> entries;
  for (const HelpItem& item : kHelpItems) {
    if (!*item.value) {
      entries << ui::MenuEntry::separator();
      continue;
    }
    entries << ui::MenuEntry{QString::fromLatin1(item.value), QString::fromLatin1(item.label),
                             QString::fromLatin1(item.icon), QString::fromLatin1(item.hint)};
  }
  auto route = std::make_unique<ui::MenuRoute>(entries, anchor);
  route->setName(QStringLiteral("help_menu"));
  route->content()->setAccessibleName(QStringLiteral("Help"));
  QPointer<CustomTitleBar> self(this);
  auto showing = nav->push(std::move(route));
  const QVariant chosen = co_await showing;
  if (!self || !chosen.isValid()) co_return;
  self->onHelpSelected(chosen.toString());
}

void CustomTitleBar::onHelpSelected(const QString& value) {
  if (value == QLatin1String("shortcuts")) {
    if (appNavigatorKey.currentState() && appActions().showShortcuts) appActions().showShortcuts();
  } else if (value == QLatin1String("docs")) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Documentation will open soon"), {.durationMs = kSnackMs});
  } else if (value == QLatin1String("support")) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Email: ") + QString::fromLatin1(build_config::kSupportEmail), {.durationMs = kSnackMs});
  } else if (value == QLatin1String("whatsapp")) {
    ui::notify(ui::Notice::Plain, QStringLiteral("WhatsApp: +92 XXX XXXXXXX"), {.durationMs = kSnackMs});
  } else if (value == QLatin1String("updates")) {
    checkForUpdates();
  }
}

QCoro::Task<> CustomTitleBar::checkForUpdates() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  QPointer<CustomTitleBar> self(this);
  auto progress = std::make_unique<ui::ProgressRoute>();
  progress->setName(QStringLiteral("update_progress"));
  QPointer<ui::Route> progressRoute = progress.get();
  nav->push(std::move(progress));  // not awaited

  UpdateOffer offer;
  try {
    if (appActions().checkForUpdate) {
      auto checking = appActions().checkForUpdate();
      offer = co_await checking;
    }
  } catch (...) {
    offer = {};  // a failed check counts as no update
  }
  if (!self) co_return;
  // This check's own progress overlay goes, whatever lies on top of it by now.
  if (progressRoute) progressRoute->close();

  if (!offer) {
    QString version = QStringLiteral("0.0.0");
    try {
      if (appActions().currentVersion) {
        auto reading = appActions().currentVersion();
        version = co_await reading;
      }
    } catch (...) {
    }
    if (!self) co_return;
    ui::notify(ui::Notice::Plain, QStringLiteral("You are on the latest version (v") + version + QStringLiteral(")"),
               {.durationMs = kSnackMs});
    co_return;
  }
  try {
    auto offering = offer();
    co_await offering;
  } catch (...) {
  }
}

QCoro::Task<> CustomTitleBar::showAbout() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  const QString version = QString::fromLatin1(build_config::kAppVersion);
  const QString build = QString::fromLatin1(build_config::kBuildNumber);
#ifdef Q_OS_WIN
  const QString platform = QStringLiteral("Windows Desktop");
#else
  const QString platform = QStringLiteral("Linux Desktop");
#endif

  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("aboutDialog"));
  content->setFixedWidth(360);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 28, 28, 24);
  layout->setSpacing(0);
  layout->addWidget(makeAppIconTile(72, 18, content), 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  auto* name = new QLabel(QString::fromLatin1(build_config::kProductName), content);
  name->setObjectName(QStringLiteral("aboutName"));
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: 800;").arg(ui::hex(colours::grey900)));
  layout->addWidget(name);
  layout->addSpacing(4);
  auto* tagline = new QLabel(QStringLiteral("Rental Management Made Simple"), content);
  tagline->setAlignment(Qt::AlignCenter);
  tagline->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)));
  layout->addWidget(tagline);
  layout->addSpacing(20);

  auto* box = new QWidget(content);
  box->setObjectName(QStringLiteral("aboutInfo"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral(
      "#aboutInfo { background: %1; border: 1px solid %2; border-radius: 12px; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(16, 12, 16, 12);
  rows->setSpacing(8);
  addAboutRow(box, rows, QStringLiteral("Version"), version);
  addAboutRow(box, rows, QStringLiteral("Build"), build);
  addAboutRow(box, rows, QStringLiteral("Platform"), platform);
  layout->addWidget(box);
  layout->addSpacing(20);
  auto* close = ui::makeButton(QStringLiteral("Close"), ui::ButtonVariant::Raised, content);
  close->setObjectName(QStringLiteral("aboutClose"));
  connect(close, &QPushButton::clicked, content, [content] { ui::closeCurrentRoute(content); });
  layout->addWidget(close);

  auto route = std::make_unique<ui::DialogRoute>(content, ui::DialogOptions{});
  route->setName(QStringLiteral("about_dialog"));
  auto showing = nav->push(std::move(route));
  co_await showing;
}
