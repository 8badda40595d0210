/*
 * Gathers the registration calls of the inventory's tables, books, documents, forms, reports and
 * procedures into one function, which is the single entry point for starting the module.
 */
#include "inventory_module.h"

#include "books/tmc_books.h"
#include "cardfile/tmc_cardfile_forms.h"
#include "dialogs/tmc_doc_dialogs.h"
#include "dialogs/tmc_doc_seed.h"
#include "doc/tmc_doc.h"
#include "forms/tmc_book_forms.h"
#include "forms/tmc_card_forms.h"
#include "forms/tmc_stock_sheet.h"
#include "inventory_schema.h"
#include "journal/tmc_journal.h"
#include "journal/tmc_woff_expense_form.h"
#include "procedures/tmc_procs.h"
#include "production/tmc_posting_forms.h"
#include "production/tmc_production_order.h"
#include "production/tmc_production_seed.h"
#include "reports/tmc_doc_reports.h"
#include "reports/tmc_reports.h"

void RegisterInventoryModule()
{
    // This registers the script with the task-tree folder. The journal and the stock sheet
    // register nodes under that folder with the same order number, 1250, so keep this call ahead
    // of theirs.
    RegisterInventorySchema();
    RegisterTmcBooks();
    RegisterTmcDocs();
    RegisterTmcBookForms();
    RegisterTmcCardForms();
    RegisterTmcCardfileForms();
    RegisterTmcJournal();
    RegisterTmcWOffExpenseForm();
    RegisterTmcDocDialogs();
    RegisterTmcDocSeed();
    RegisterTmcReports();
    RegisterTmcStockSheet();
    RegisterTmcDocReports();
    RegisterInventoryProcs();
    RegisterTmcProductionClasses();
    RegisterTmcPostingForms();
    RegisterTmcProductionSeed();
}
