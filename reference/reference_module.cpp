#include "reference_module.h"

#include "ref_bank_books.h"
#include "ref_excel_import.h"

#include "ref_nsi_books.h"
#include "ref_org_list.h"
#include "ref_rates_books.h"
#include "ref_report_values.h"
#include "ref_sequences.h"
#include "ref_sequences_form.h"
#include "ref_settings_forms.h"
#include "ref_staff.h"
#include "ref_travel_books.h"

void RegisterReferenceModule()
{
    RegisterReferenceBooks();
    RegisterSequences();
    RegisterSequencesForm();
    RegisterOrgModule();
    RegisterBankBooks();
    RegisterStaffBooks();
    RegisterRateBooks();
    RegisterTravelBooks();
    RegisterExcelImport();
    RegisterSettingsForms();
    InstallReferenceReportValues();
}
