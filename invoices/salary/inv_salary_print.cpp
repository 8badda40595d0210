/*
 * Prints one accrual: the form declares four detail datasets by name, and ShowDetails fills them
 * from the document's lines and from its employee, organisation and currency ids.
 */
#include "salary/inv_salary_print.h"

#include "form_registry.h"
#include "salary/inv_salary.h"

TFormRepFinSalary::TFormRepFinSalary(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Начисление з/п"));
    DeclareDetails({"LinesDataset", "EmployesDataset", "OrgDataset", "CurrencyDataset"});
}

const TPDClass *TFormRepFinSalary::GetPDObjectClass() const
{
    return &TpdFinSalary::Class();
}

const TPDListClass *TFormRepFinSalary::GetPDListClass() const
{
    return &TpdFinSalaryList::Class();
}

// The dataset names must match those declared in the constructor. A document of another class, or
// none, passes a null list and null ids.
void TFormRepFinSalary::ShowDetails(TPDObject *doc)
{
    auto *salary = dynamic_cast<TpdFinSalary *>(doc);
    ShowList(QStringLiteral("LinesDataset"), salary ? salary->GetLines() : nullptr, false);
    ShowRecord(QStringLiteral("EmployesDataset"), TpdEmployes::Class(), salary ? salary->EmployesId() : TObjectID());
    ShowRecord(QStringLiteral("OrgDataset"), TpdOrg::Class(), salary ? salary->OrgId() : TObjectID());
    ShowRecord(QStringLiteral("CurrencyDataset"), TpdCurrency::Class(), salary ? salary->CurrencyId() : TObjectID());
}

// The form goes into two registries, and each is checked separately, so a repeated call adds only
// what is absent.
void RegisterSalaryPrintForms()
{
    if (!FindReportForm(TFormRepFinSalary::Class().ClassName()))
        RegisterFlowReportForm(TFormRepFinSalary::Class(), QStringLiteral("Начисление з/п"));
    if (!FindFormClass(TFormRepFinSalary::Class().ClassName()))
        RegisterFormClass(TFormRepFinSalary::Class(), QStringLiteral("Начисление з/п"));
}
