#include "utils/cnic_formatter.h"
#include <QLineEdit>  // refused
