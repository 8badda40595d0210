/*
 * Brings the finance forms into the program through a single entry point, which calls the
 * registration routine of each form group in turn and also installs the dialogs used by the
 * finance engine. A new group needs its header included and its routine called here, or nothing in
 * this module will register it.
 */
#include "finance_forms_module.h"

#include "accounts/fin_account_forms.h"
#include "actsverki/fin_act_sverki_forms.h"
#include "articles/fin_article_forms.h"
#include "articles/fin_smeta_forms.h"
#include "banksettings/fin_bank_kassa_form.h"
#include "books/fin_small_forms.h"
#include "cardpay/fin_card_money_card.h"
#include "kassir/fin_kassir_forms.h"
#include "contracts/fin_contract_forms.h"
#include "docreports/fin_doc_reports.h"
#include "fine/fin_fine_forms.h"
#include "findoc/fin_findoc_forms.h"
#include "exports/fin_finance_forms_ui.h"
#include "kassacards/fin_cash_card.h"
#include "money/fin_debt_form.h"
#include "operations/fin_type_calc_forms.h"
#include "money/fin_money_control_form.h"
#include "moneycards/fin_money_card.h"
#include "moneydoc/fin_money_doc_forms.h"
#include "offset/fin_offset_cards.h"
#include "orgs/fin_org_forms.h"
#include "primary/fin_primary_forms.h"
#include "print/fin_doc_print.h"
#include "settings/fin_constants_form.h"
#include "processes/fin_process_forms.h"
#include "entcontracts/fin_ent_contract_forms.h"
#include "reports/fin_reports_forms.h"

void RegisterFinanceFormsModule()
{
    RegisterAccountForms();
    RegisterSmallFinanceForms();
    RegisterArticleForms();
    RegisterSmetaForms();
    RegisterOrgFinanceForms();
    RegisterFinConstantsForm();
    RegisterContractForms();
    RegisterMoneyForms();
    RegisterTypeCalcForms();
    RegisterFinanceProcessForms();
    RegisterMoneyControlForm();
    RegisterPrimaryForms();
    RegisterMoneyCards();
    RegisterCardPaymentCards();
    RegisterCashCards();
    RegisterOffsetCards();
    RegisterMoneyDocForms();
    RegisterBankKassaForm();
    RegisterFinDocPrintForms();
    RegisterKassirForms();
    RegisterFineForms();
    RegisterFinDocReestrForms();
    RegisterFinDocReports();
    // An interface set before this call stays in force; otherwise the engine's dialogs become the
    // money-document cards.
    InstallFinanceFormsUI();
    RegisterActSverkiForms();
    // Also registers the service forms, which is why they have no call of their own here; its own
    // flag makes a repeated call harmless.
    RegisterInvoiceBasisForms();
    RegisterFinReportForms();
}
