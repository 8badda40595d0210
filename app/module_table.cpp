#include "module_table.h"

#include "bank_module.h"
#include "blanks_module.h"
#include "cashdesk_module.h"
#include "entries_module.h"
#include "finance_forms_module.h"
#include "finance_module.h"
#include "form_browser.h"
#include "flow_forms_module.h"
#include "flow_module.h"
#include "form_registry.h"
#include "inventory_module.h"
#include "invoices_module.h"
#include "fw_dm.h"
#include "login/login_module.h"
#include "paysheet/cd_doc_pay_dlg_salary.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_forms.h"
#include "staff/ref_employes.h"
#include "settings/ref_sequences.h"
#include "reference_module.h"
#include "shell_module.h"
#include "support_module.h"
#include "login/shell_startup.h"

namespace {

struct TModuleTableEntry
{
    const char *package;
    void (*registration)();
};

// The flow engine and its forms are one module.
void StartFlowModule()
{
    RegisterFlowModule();
    RegisterFlowFormsModule();
}

// The finance books, documents and their forms are one module, on the flow
// engine and the reference books.
void StartFinanceModule()
{
    RegisterFinanceModule();
    RegisterFinanceFormsModule();
}

// The cash desk books its register's work in the finance module's records.
void StartCashdeskModule()
{
    if (!FindLoadedLibrary(QStringLiteral("finance")))
        LoadFormLibrary(QStringLiteral("finance"));
    RegisterCashdeskModule();
}

// The inventory's documents rest on the finance module's goods and contracts
// and on the invoices module's works and work invoices.
void StartInventoryModule()
{
    if (!FindLoadedLibrary(QStringLiteral("finance")))
        LoadFormLibrary(QStringLiteral("finance"));
    if (!FindLoadedLibrary(QStringLiteral("invoices")))
        LoadFormLibrary(QStringLiteral("invoices"));
    RegisterInventoryModule();
}

// The bank documents rest on the finance module's contracts and money
// documents.
void StartBankModule()
{
    if (!FindLoadedLibrary(QStringLiteral("finance")))
        LoadFormLibrary(QStringLiteral("finance"));
    RegisterBankModule();
}

// The invoices' procedures book in the finance module's debt control.
void StartInvoicesModule()
{
    if (!FindLoadedLibrary(QStringLiteral("finance")))
        LoadFormLibrary(QStringLiteral("finance"));
    RegisterInvoicesModule();
    ConnectSalaryPaySheet();
}

// Modules a line of "login.ini" selects.
const TModuleTableEntry Modules[] = {
    {"reference", &RegisterReferenceModule}, {"flow", &StartFlowModule},           {"finance", &StartFinanceModule},
    {"blanks", &RegisterBlanksModule},       {"cashdesk", &StartCashdeskModule},   {"entries", &RegisterEntriesModule},
    {"support", &RegisterSupportModule},     {"inventory", &StartInventoryModule}, {"bank", &StartBankModule},
    {"invoices", &StartInvoicesModule},
};

} // namespace

void RegisterProgramModules()
{
    for (const TModuleTableEntry &entry : Modules)
        RegisterFormModule(QString::fromLatin1(entry.package), entry.registration);
}

void ConnectSalaryPaySheet()
{
    // The accrual journal pays through the cash desk's settlement sheet;
    // neither module links the other, the program links both. The sheet
    // books only the finance module's money documents, which the invoices
    // module loads: the cash desk's own line in "login.ini" is not needed.
    SetSalaryPaySheet(
        [](TDMSession *session, TpdFinMoneyDocPaySalary *item) { return ExecuteFinDocPayDlgSalary(session, item); });
}

void StartResidentModules()
{
    RegisterLoginModule();
    RegisterShellModule();
    // F1 on any form opens the help browser by class name.
    RegisterBrowserForms();
    // The reference books hold the identifier sequences every module's
    // records are numbered from: they start with the program, and their
    // line in "login.ini" finds them loaded.
    LoadFormLibrary(QStringLiteral("reference"));
    // Every document module and the scheduler rest on the flow engine.
    LoadFormLibrary(QStringLiteral("flow"));
}

void StartModuleHooks(TStartupHooks &hooks)
{
    hooks.ResetSequencesForNewPeriod = [](TDMSession *session) { TpdSequences::ResetForNewPeriod(session); };
    hooks.Departments = [](TDMSession *session) { return DepartmentsByName(session); };
    hooks.FindDepartment = [](TDMSession *session, const QString &name) { return FindDepartmentByName(session, name); };
    hooks.SetMolFromUser = [](TDMSession *session) { StoreUserMol(session); };
}
