#include "receipts/cd_receipts_module.h"

#include "receipts/cd_check_journal.h"
#include "receipts/cd_check_xml.h"

void RegisterCashdeskReceipts()
{
    RegisterFinCheckXmlExport();
    RegisterFinCheckJournal();
}
