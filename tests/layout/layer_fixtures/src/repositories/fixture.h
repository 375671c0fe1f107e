#pragma once
#include "services/local_database_service.h"
#include "ui/record_list.h"  // refused
