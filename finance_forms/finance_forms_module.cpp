#include "finance_forms_module.h"

void RegisterFinanceFormsModule() {}
