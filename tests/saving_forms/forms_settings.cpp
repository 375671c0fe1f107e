#include "saving_forms/saving_forms.h"
namespace saving_forms {
std::vector<Form> settingsForms() { return {}; }
}
