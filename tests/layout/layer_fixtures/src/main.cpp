#include "app/program_main.h"
#include "ui/app_keys.h"
