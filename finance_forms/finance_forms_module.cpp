#include "finance_forms_module.h"

#include "accounts/fin_account_forms.h"

void RegisterFinanceFormsModule()
{
    RegisterAccountForms();
}
