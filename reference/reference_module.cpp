/*
 * Starts the reference books by calling the registration of each book family in turn and
 * installing the report values last; a family added to the includes above also needs its call in
 * this function.
 */
#include "reference_module.h"

#include "bank/ref_bank_books.h"
#include "nsi/ref_excel_import.h"

#include "nsi/ref_nsi_books.h"
#include "org/ref_org_list.h"
#include "rates/ref_rates_books.h"
#include "ref_report_values.h"
#include "settings/ref_sequences.h"
#include "settings/ref_sequences_form.h"
#include "settings/ref_settings_forms.h"
#include "staff/ref_staff.h"
#include "travel/ref_travel_books.h"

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
