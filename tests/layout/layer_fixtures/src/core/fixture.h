#pragma once
#include <QString>
#include "core/json.h"
#include "platform/clock.h"  // refused
#include "services/api_service.h"  // refused
