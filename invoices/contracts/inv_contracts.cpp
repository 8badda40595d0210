/*
 * Turns a service contract into a finance contract when its process closes, and prints it. The
 * close procedure copies the header fields onto the paired finance contract, saves it and links it
 * back. The report form shows the counterparty and that finance contract as two detail datasets
 * and answers template variables from the organisations' parameters. RegisterContracts makes the
 * procedure and the forms known by name and hands over the seed SQL, whose rows refer to them by
 * those same names.
 */
#include "contracts/inv_contracts.h"

#include "contracts/fin_contract.h"
#include "contracts/inv_contract_forms.h"
#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "entcontracts/fin_ent_contract.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "invoices_schema.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "nsi/ref_nsi_books.h"
#include "print/fin_doc_print.h"
#include "shell_session.h"

namespace {

constexpr qint64 ContractProcessID = -1800401;

TpdFinEntContract *ContractOf(TpdFlowDoc *doc)
{
    // A null document fails the cast just as one of another class does, so callers can use the
    // result without a check of their own.
    auto *contract = dynamic_cast<TpdFinEntContract *>(doc);
    if (!contract)
        throw Exception(QStringLiteral("Документ не является договором на услуги"));
    return contract;
}

} // namespace

bool CreateContractParented(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinEntContract *contract = ContractOf(doc);
    TpdContract *finance = contract->Contract();
    // The currency comes from GetCurrencyId, not from the service contract. The start date is used
    // twice, as the finance contract's own date and as the beginning of its period.
    finance->SetCurrencyID(GetCurrencyId());
    finance->SetDat(contract->DatBeg());
    finance->SetDatBeg(contract->DatBeg());
    finance->SetNum(contract->Num());
    finance->SetNumContract(contract->NumContract());
    finance->SetDatEnd(contract->DatEnd());
    finance->SetOrgKontrID(contract->OrgId());
    finance->SetRem(contract->FlowProcessName());
    finance->SetFormulaOrg(QStringLiteral("Покупатель"));
    // The finance contract is saved before its ID is read, so the service contract is linked to a
    // stored record. The second save is what keeps that link; without it the pairing would be
    // lost.
    finance->Save();
    contract->SetContractId(finance->GetID());
    contract->Save();
    return true;
}

// --- the printed contract ---

TFormFinEntContractReport::TFormFinEntContractReport(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Договор "));
    // These names have to match the ones ShowDetails fills.
    DeclareDetails({"OrgDataset", "ContractDataset"});
}

const TPDClass *TFormFinEntContractReport::GetPDObjectClass() const
{
    return &TpdFinEntContract::Class();
}

const TPDListClass *TFormFinEntContractReport::GetPDListClass() const
{
    return &TpdFinEntContractList::Class();
}

void TFormFinEntContractReport::ShowDetails(TPDObject *doc)
{
    auto *contract = dynamic_cast<TpdFinEntContract *>(doc);
    // Both datasets are set for whatever document comes in. One that is not a service contract
    // passes null IDs, and so does a contract not yet paired for its second dataset.
    ShowRecord(QStringLiteral("OrgDataset"), TpdOrg::Class(), contract ? contract->OrgId() : TObjectID());
    ShowRecord(QStringLiteral("ContractDataset"), TpdContract::Class(),
               contract ? contract->ContractId() : TObjectID());
}

bool TFormFinEntContractReport::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *contract = dynamic_cast<TpdFinEntContract *>(CurrentDocument());
    // The counterparty goes in first and the own organisation second; swapping them would print
    // each party's details in the other's place. Either may be a null ID, when no contract is
    // current or the session has no organisation.
    TPDObject *own = GetOrg(GetSession());
    return OrgParamVariable(GetSession(), name, contract ? contract->OrgId() : TObjectID(),
                            own ? own->GetID() : TObjectID(), value);
}

QString ContractsSeedSQL()
{
    // The close entry's ID is derived from the process: -1800401 * 100 gives -180040100, and the
    // value of fekClose is then subtracted. The same value goes into type_object. The arg calls
    // bind to the INSERT literal alone, not to the whole concatenation. The procedure name in that
    // literal must stay equal to the one given to RegisterProc in RegisterContracts, and the form
    // name to the class name of the report.
    const QString caption = QStringLiteral("Печатная форма договора");
    // The contract types are a book of the generic reference book of their own.
    return TreeNodeInsertSQL(-18014, FinanceFolderID, caption, QStringLiteral("invoices"),
                             QStringLiteral("TFormFinEntContractReport"), 18014, 14) +
           TreeNodeInsertSQL(-1000180, ReferenceBooksFolderID, QStringLiteral("Типы договоров"),
                             QStringLiteral("form_base_.bpl"), QStringLiteral("TFormBaseNSI2"), 1000, 80,
                             QStringLiteral("Базовый справочник"), 0, 0, QStringLiteral("CONTRACT_TYPE")) +
           QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                          "Disable) VALUES (%1, %2, %3, 'CreateContractParented', %4, 0, 0);\n")
               .arg(ContractProcessID * 100 - int(fekClose))
               .arg(ContractProcessID)
               .arg(SQLQuoted(QStringLiteral("Создание договора")))
               .arg(int(fekClose)) +
           PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(ContractProcessID), caption,
                             QStringLiteral("TFormFinEntContractReport"),
                             QStringLiteral("TFormFinEntContractReport.frf"));
}

void RegisterContracts()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so later calls return at once and neither the procedure nor the
    // seed script is registered twice.
    registered = true;
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CreateContractParented"), &CreateContractParented,
                                                QStringLiteral("Создание договора"), &TpdFinEntContract::Class(),
                                                QStringLiteral("$Revision:1.5$"));
    // The report form goes into two registries, one for reports and one for forms, and each is
    // asked first because the class may already be there.
    if (!FindReportForm(TFormFinEntContractReport::Class().ClassName()))
        RegisterFlowReportForm(TFormFinEntContractReport::Class(), QStringLiteral("Печатная форма договора"));
    if (!FindFormClass(TFormFinEntContractReport::Class().ClassName()))
        RegisterFormClass(TFormFinEntContractReport::Class(), QStringLiteral("Печатная форма договора"));
    RegisterServiceContractForms();
    RegisterSchemaScript(QStringLiteral("invoices.contracts.seed"), InvoicesDataOrder + 11, ContractsSeedSQL());
}
