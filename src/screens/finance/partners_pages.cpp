// The partner pages that the frame, Ctrl+P and the quick actions open.
#include "screens/finance/partner_payments_screen.h"
#include "screens/finance/partners_screen.h"
#include "screens/screen_factory.h"

namespace screens {

QWidget* partnersScreen() { return new PartnersScreen(); }

QWidget* partnerPaymentsScreen() { return new PartnerPaymentsScreen(); }

}  // namespace screens
