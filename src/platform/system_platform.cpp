#include "platform/system_platform.h"

#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "platform/text_recognizer.h"

void installSystemPlatform() {
  Preferences::install(createSystemPreferences());
  CredentialStore::install(createSystemCredentialStore(QStringLiteral("Kestrelle")));
  Clock::install(createSystemClock());
  Connectivity::install(createSystemConnectivity());
  TextRecognition::install(createTesseractTextRecognition());
}
