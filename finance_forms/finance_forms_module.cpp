#include "finance_forms_module.h"

#include "books/fin_small_forms.h"

void RegisterFinanceFormsModule()
{
    RegisterSmallFinanceForms();
}
