/*
 * Connects the salary accrual to the closing and opening of its business process. Closing
 * recalculates, stores and books the document; opening deletes the debt record it points to.
 * RegisterSalaryProcs enters both under names that SalarySeedSQL also writes into the process
 * entries, so the strings must stay equal in both places.
 */
#include "salary/inv_salary_procs.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "salary/inv_salary.h"

namespace {

// Throws for a null document as well as for one of another class, so callers use the result
// without a check.
TpdFinSalary *SalaryOf(TpdFlowDoc *doc)
{
    auto *salary = dynamic_cast<TpdFinSalary *>(doc);
    if (!salary)
        throw Exception(QStringLiteral("Документ не является начислением з/п"));
    return salary;
}

bool CloseFinSalary(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinSalary *salary = SalaryOf(doc);
    // The recalculated sums are stored before booking, so the balance works from current figures.
    salary->Calculate();
    salary->Save();
    salary->PutOnBalance();
    return true;
}

// A paid accrual keeps its debt record and stays closed.
void OpenFinSalary(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinSalary *salary = SalaryOf(doc);
    const TObjectID recordId = salary->MoneyControlID();
    if (recordId.isNull())
        return;
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(salary->GetSession(), recordId));
    // The row gives up its reference first because fin_salary.money_control_id is a foreign key to
    // the record about to be deleted. If the deletion is refused, the reference is put back and
    // saved before the exception.
    salary->SetMoneyControlID(TObjectID());
    salary->Save();
    if (!record->DeleteWithContract(nullptr)) {
        salary->SetMoneyControlID(recordId);
        salary->Save();
        throw Exception(QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    }
}

} // namespace

void RegisterSalaryProcs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseFinSalary"), &CloseFinSalary,
                                                QStringLiteral("Начисление ЗП"), &TpdFinSalary::Class(),
                                                QStringLiteral("$Revision:1.5$"));
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenFinSalary"), &OpenFinSalary,
                                               QStringLiteral("Задолженность по начислению з/п"),
                                               &TpdFinSalary::Class(), QStringLiteral("$Revision:1.2$"));
}
