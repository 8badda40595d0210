#include "finance_module.h"

#include "finance_schema.h"

void RegisterFinanceModule()
{
    RegisterFinanceSchema();
}
