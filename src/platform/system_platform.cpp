#include "platform/system_platform.h"

#include "platform/browser_launcher.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/loopback_listener.h"
#include "platform/haptics.h"
#include "platform/package_info.h"
#include "platform/preferences.h"
#include "platform/process_launcher.h"
#include "platform/signature_verifier.h"
#include "platform/text_recognizer.h"
#include "platform/share_facility.h"

void installSystemPlatform() {
  Preferences::install(createSystemPreferences());
  CredentialStore::install(createSystemCredentialStore(QStringLiteral("Kestrelle")));
  Clock::install(createSystemClock());
  Connectivity::install(createSystemConnectivity());
  TextRecognition::install(createTesseractTextRecognition());
  SignatureVerifier::install(createSystemSignatureVerifier());
  ProcessLauncher::install(createSystemProcessLauncher());
  Haptics::install(createSystemHaptics());
  PackageInfo::install(createSystemPackageInfo());
  // Opens the file with the desktop's viewer until the user interface installs its own choice.
  ShareFacility::install(createDesktopShareFacility());
  BrowserLauncher::install(createDesktopBrowserLauncher());
  LoopbackListener::install(createLoopbackListener());
}
