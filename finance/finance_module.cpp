/*
 * Starts the finance module by calling the registration function of each finance area in turn, the
 * schema first. The called functions keep their own state: RegisterFinDocuments and
 * RegisterFineDocuments, for example, hold a static flag that makes a repeated call return at
 * once. Nothing is returned, and an exception from one call would leave the later ones
 * unregistered.
 */
#include "finance_module.h"

#include "accounts/fin_accounts.h"
#include "actsverki/fin_act_sverki.h"
#include "articles/fin_articles.h"
#include "balance/fin_balance.h"
#include "books/fin_small_books.h"
#include "cardpay/fin_card_import.h"
#include "closes/fin_close_procs.h"
#include "contracts/fin_contract.h"
#include "exports/fin_exports.h"
#include "finance_schema.h"
#include "finpay/fin_pay.h"
#include "fiscal/fin_fiscal.h"
#include "invoicestore/fin_invoice_basis.h"
#include "kassabooks/fin_kassa_books.h"
#include "fine/fin_fine_doc.h"
#include "findoc/fin_findoc.h"
#include "kassir/fin_kassir_doc.h"
#include "kursrazn/fin_kurs_razn_service.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneyold/fin_money_old.h"
#include "offset/fin_money_move.h"
#include "operations/fin_operations.h"
#include "opens/fin_open_procs.h"
#include "orgs/fin_orgs.h"
#include "primary/fin_primary_doc.h"
#include "processes/fin_process.h"
#include "receipts/fin_check.h"
#include "reports/fin_reports.h"
#include "turnover/fin_turnover.h"

void RegisterFinanceModule()
{
    // Registers the script for the finance folder at order 650. Journal nodes such as the one for
    // financial document registers name that folder as their parent and use order 750, so the
    // parent row comes first in a new database.
    RegisterFinanceSchema();
    RegisterAccountBooks();
    RegisterSmallFinanceBooks();
    RegisterArticleBooks();
    RegisterFinanceOrgBooks();
    RegisterOperationBooks();
    RegisterContractBooks();
    RegisterFinanceProcesses();
    RegisterBalanceBooks();
    RegisterKursRazn();
    RegisterMoneyControl();
    RegisterMoneyDocuments();
    RegisterOldMoneyDocuments();
    RegisterKassirReports();
    RegisterPrimaryDocs();
    RegisterMoneyTurnover();
    RegisterOffsetDocuments();
    RegisterCardStatementImports();
    RegisterKassaBooks();
    RegisterActSverki();
    RegisterFineDocuments();
    RegisterFinDocuments();
    RegisterFinCheckDocuments();
    RegisterFinPay();
    RegisterFiscalRecords();
    RegisterFinanceExports();
    RegisterFinanceOpens();
    RegisterFinanceCloses();
    RegisterInvoiceBasis();
    RegisterFinanceReports();
}
