#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>

#include "platform/browser_launcher.h"
#include "core/app_config.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/haptics.h"
#include "platform/package_info.h"
#include "platform/process_launcher.h"
#include "platform/signature_verifier.h"
#include "platform/image_picker.h"
#include "platform/loopback_listener.h"
#include "platform/modules.h"
#include "platform/preferences.h"
#include "platform/text_recognizer.h"
#include "platform/share_facility.h"

namespace test_support {

namespace {
QTemporaryDir*& privateHome() {
  static QTemporaryDir* dir = nullptr;
  return dir;
}
}  // namespace

void prepareProcess() {
  auto*& home = privateHome();
  if (!home) {
    home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kestrelle-test-XXXXXX"));
    std::atexit([] {
      delete privateHome();
      privateHome() = nullptr;
    });
  }
  const QString root = home->path();
  const auto mk = [&](const char* sub) {
    const QString p = root + u'/' + QLatin1String(sub);
    QDir().mkpath(p);
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return p.toLocal8Bit();
  };
  qputenv("HOME", root.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", mk(".config"));
  qputenv("XDG_DATA_HOME", mk(".local/share"));
  qputenv("XDG_CACHE_HOME", mk(".cache"));
  qputenv("XDG_STATE_HOME", mk(".local/state"));
  qputenv("XDG_RUNTIME_DIR", mk("runtime"));
  qputenv("XDG_DOCUMENTS_DIR", mk("Documents"));
  qputenv("TMPDIR", mk("tmp"));
  if (!qEnvironmentVariableIsSet("SHOP_TEST_KEEP_PLATFORM")) {
    QByteArray config(SHOP_TEST_OFFSCREEN_CONFIG);
    // SHOP_TEST_SCREEN=<width>x<height>: one screen of that size in place of 1920x1080.
    const QByteArray screen = qgetenv("SHOP_TEST_SCREEN");
    if (const qsizetype x = screen.indexOf('x'); x > 0) {
      QFile base(QString::fromLocal8Bit(SHOP_TEST_OFFSCREEN_CONFIG));
      QFile own(root + QStringLiteral("/offscreen.json"));
      if (base.open(QIODevice::ReadOnly) && own.open(QIODevice::WriteOnly)) {
        QByteArray text = base.readAll();
        text.replace("\"width\": 1920", "\"width\": " + screen.left(x));
        text.replace("\"height\": 1080", "\"height\": " + screen.mid(x + 1));
        own.write(text);
        config = own.fileName().toLocal8Bit();
      }
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config);
  }
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("SHOP_API_BASE_URL");
  modules::setModuleFolder(QStringLiteral(SHOP_MODULE_DIR));
}

void installFakePlatform() {
  // No test ever reaches the build's real server: a request that a test did not point at a fake
  // server is refused at once on the loopback address.
  app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
  Preferences::install(createMemoryPreferences());
  CredentialStore::install(createMemoryCredentialStore());
  Clock::install(std::make_unique<ManualClock>());
  Connectivity::install(std::make_unique<ManualConnectivity>(true));
  ImagePicker::install(std::make_unique<ManualImagePicker>());
  TextRecognition::install(std::make_unique<ManualTextRecognition>());
  ShareFacility::install(std::make_unique<RecordingShareFacility>());
  // No test ever opens a real browser; the loopback listener takes any free port.
  BrowserLauncher::install(std::make_unique<ManualBrowserLauncher>());
  LoopbackListener::install(createLoopbackListener(LoopbackOptions{0, std::chrono::seconds(300), {}}));
  SignatureVerifier::install(std::make_unique<ManualSignatureVerifier>());
  ProcessLauncher::install(std::make_unique<RecordingProcessLauncher>());
  Haptics::install(std::make_unique<CountingHaptics>());
  PackageInfo::install(std::make_unique<ManualPackageInfo>());
}

QString homeDir() { return privateHome() ? privateHome()->path() : QString(); }

void saveScreenshot(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("SHOP_SCREENSHOT_DIR");
  if (dir.isEmpty() || !widget) return;
  QDir().mkpath(dir);
  widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

}  // namespace test_support
