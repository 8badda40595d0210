/*
 * Starts the blanks module by calling the registration function of each of its parts: the schema
 * first, then books, packs and documents, then forms and reports. It keeps no flag of its own, so
 * a repeated call relies on the guards inside the called functions; the book forms, for example,
 * look up their class name before registering it. The second function takes form classes out again
 * and has no call for schema scripts, books, packs or documents.
 */
#include "blanks_module.h"

#include "blanks_schema.h"
#include "book_forms/bso_book_forms.h"
#include "book_forms/bso_doc_type_forms.h"
#include "book_forms/bso_const_form.h"
#include "cards/bso_cards.h"
#include "books/bso_books.h"
#include "doc_forms/bso_in_forms.h"
#include "doc_forms/bso_invoice_form.h"
#include "doc_forms/bso_out_forms.h"
#include "docs/bso_doc.h"
#include "gen2/bso_new.h"
#include "gen2_forms/bso_new_forms.h"
#include "gen2_forms/bso_new_print.h"
#include "journals/bso_journals.h"
#include "packs/bso_obj.h"
#include "report_forms/bso_book_reports.h"
#include "report_forms/bso_movement_reports.h"
#include "report_forms/bso_number_reports.h"
#include "report_forms/bso_pack_tree_report.h"
#include "report_forms/bso_pattern_reports.h"
#include "report_forms/bso_woff_reports.h"
#include "report_forms/bso_presence_reports.h"
#include "reports/bso_summary_rows.h"

void RegisterBlanksModule()
{
    // The module's tree folder is script order 1350 and the document type nodes placed under it
    // are 1351, so the parent row comes before its children.
    RegisterBlanksSchema();
    RegisterBlankBooks();
    RegisterBlankPacks();
    RegisterBlankDocs();
    RegisterBlankGen2();
    RegisterBlankBookForms();
    RegisterBsoConstForm();
    RegisterBsoDocTypeForms();
    RegisterBsoInForms();
    RegisterBsoInvoiceForm();
    RegisterBsoOutForms();
    RegisterBsoCards();
    RegisterBsoNewPrintForm();
    RegisterBsoJournals();
    RegisterBsoNewForms();
    RegisterBsoSummaryRows();
    RegisterBsoPresenceReports();
    RegisterBsoMovementReports();
    RegisterBsoPatternReports();
    RegisterBsoBookReports();
    RegisterBsoWOffReports();
    RegisterBsoNumberReports();
    RegisterBsoPackTreeReport();
}

void UnregisterBlanksForms()
{
    UnregisterBlankBookForms();
    UnregisterBsoConstForm();
    UnregisterBsoDocTypeForms();
    UnregisterBsoInForms();
    UnregisterBsoOutForms();
    UnregisterBsoCards();
    UnregisterBsoJournals();
    UnregisterBsoNewForms();
    UnregisterBsoPresenceReports();
    UnregisterBsoMovementReports();
    UnregisterBsoBookReports();
    UnregisterBsoWOffReports();
    UnregisterBsoNumberReports();
    UnregisterBsoPackTreeReport();
}
