/*
 * Brings the payment part of the bank module into the program by calling its registrars one after
 * another, from the registers through procedures and forms to the new-database rows.
 */
#include "payment_forms/bank_payment_module.h"

#include "payment_forms/bank_doc_dlg.h"
#include "payment_forms/bank_export_procs.h"
#include "payment_forms/bank_payment_seed.h"
#include "payment_forms/bank_pd_journals.h"
#include "payment_forms/bank_rep_pp.h"
#include "reestr/bank_reestr.h"
#include "reestr/bank_reestr_dlg.h"
#include "reestr/bank_reestr_journal.h"

void RegisterBankPaymentModule()
{
    RegisterBankReestr();
    RegisterBankReestrJournal();
    RegisterBankReestrDlg();
    RegisterBankExportProcs();
    RegisterBankRepPP();
    RegisterBankPdJournals();
    RegisterBankDocDialogs();
    RegisterBankPaymentSeed();
}
