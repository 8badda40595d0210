#include "finance_forms_module.h"

#include "accounts/fin_account_forms.h"
#include "articles/fin_article_forms.h"
#include "articles/fin_smeta_forms.h"
#include "books/fin_small_forms.h"
#include "orgs/fin_org_forms.h"
#include "processes/fin_process_forms.h"

void RegisterFinanceFormsModule()
{
    RegisterAccountForms();
    RegisterSmallFinanceForms();
    RegisterArticleForms();
    RegisterSmetaForms();
    RegisterOrgFinanceForms();
    RegisterFinanceProcessForms();
}
