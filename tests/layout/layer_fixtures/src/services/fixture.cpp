#include "services/fixture.h"

#include <QNetworkReply>
#include <QPushButton>  // refused
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "models/support_records.h"
#include "platform/preferences.h"
#include "repositories/items_repository.h"
#include "utils/cnic_formatter.h"
#include "theme/theme_service.h"  // refused
#include "widgets/pin_dialog.h"  // refused
