/*
 * Calls the four registrations in a fixed order, the receipt export first and printing with its
 * seeding last.
 */
#include "receipts/cd_receipts_module.h"

#include "books/cd_books_forms.h"
#include "receipts/cd_check_journal.h"
#include "receipts/cd_check_print.h"
#include "receipts/cd_check_xml.h"

void RegisterCashdeskReceipts()
{
    RegisterFinCheckXmlExport();
    RegisterFinCheckJournal();
    RegisterCashDeskBooks();
    RegisterFinCheckPrintAndSeed();
}
