/*
 * Turns overdue debts into penalty documents with one line per debt, and computes existing lines
 * again on request. CreatePenaltyFeeDocs saves a document for each record it finds and hands it to
 * FillPenaltyFeeLines, while RecalcPenaltyFeeLines starts from lines already there. Both take a
 * line's figures from FillFromRecord, which expects the line's DatFineBeg to be set beforehand.
 * Only CreatePenaltyFeeDocs commits.
 */
#include "fine/fin_fine_fee.h"

#include "fine/fin_fine_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "sql/sql_file_list.h"
#include "shell_session.h"

#include <cmath>

double PenaltyDays(TDateTime docDat, TDateTime datFineBeg, TDateTime datInvoice)
{
    // A line without a start date has not been charged before, so its delay counts from the
    // invoice. A start later than the document's date gives a negative number of days.
    const TDateTime from = datFineBeg.isEmpty() ? datInvoice : datFineBeg;
    return docDat.value() - from.value();
}

double PenaltyOnRest(double rest, double days, double fine)
{
    // The sign of the rest is dropped: a rest of -1000 over 10 days at 0.1 percent gives 1000 /
    // 100 * 10 * 0.1 = 10.
    return std::abs(rest) / 100 * days * fine;
}

namespace {

// The line's figures from its debt record as it stands.
void FillFromRecord(TpdFinMoneyFineLine *line, TpdFinMoneyFineDoc *doc, TpdMoneyControl *record)
{
    line->SetFine(record->Fine());
    line->SetFineDay(PenaltyDays(doc->Dat(), line->DatFineBeg(), record->DatInvoice()));
    // Reads back the days and the percentage set just above, so those two setters must come first.
    line->SetPsumFine(PenaltyOnRest(record->PsumOst(), line->FineDay(), line->Fine()));
    line->SetPsumRest(record->PsumOst());
    line->SetPsumOpl(record->PsumOpl());
    // FineMax is a percentage of the rest, so PsumRest must already be set: 10 percent of 1000
    // gives a limit of 100.
    line->SetPsumFineMax(record->FineMax() * line->PsumRest() / 100);
}

} // namespace

void CreatePenaltyFeeDocs(TDMSession *session)
{
    TTransactionGuard transaction(session);
    const TDateTime workDate = GetDateWork();
    TFWPtr<TpdMoneyControlList> records(
        ListBySQLFile<TpdMoneyControlList>(session, TpdMoneyControl::Class(), QStringLiteral("PenaltyFeeDocs"),
                                           {{QStringLiteral("Dat"), QVariant::fromValue(workDate)}}, true));
    TFWPtr<TpdProcessIn> process;
    // With no records the process is not looked up, and the loop below never touches the empty
    // pointer.
    if (records->GetCount() > 0) {
        // Documents without their process could not be numbered: the
        // missing process stops the run before anything is written.
        const QString kod = QString::fromLatin1(FinePenaltyProcessKod);
        process.reset(TpdProcessIn::CreateByKod(session, kod));
        if (!process->HasID())
            throw Exception(QStringLiteral("Не найден бизнес-процесс с кодом ") + kod +
                            QStringLiteral(". Документы пени не сформированы."));
    }
    for (int i = 0; i < records->GetCount(); ++i) {
        TpdMoneyControl *record = records->Item(i);
        TFWPtr<TpdFinMoneyFineDoc> doc(TFWObject::Create<TpdFinMoneyFineDoc>(session));
        doc->SetFlowProcessInID(process->GetID());
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetOrgId(record->OrgID());
        doc->SetCurrencyId(record->CurrencyId());
        doc->SetContractId(record->ContractId());
        doc->SetDat(workDate);
        doc->SetNum(doc->GetNextNumber());
        // Saved before the lines are made, because each line stores the document's identifier.
        doc->Save();
        FillPenaltyFeeLines(session, doc.get(), record);
    }
    transaction.Commit();
}

void FillPenaltyFeeLines(TDMSession *session, TpdFinMoneyFineDoc *doc, TpdMoneyControl *control)
{
    const double processId = control ? control->FlowProcessInId().toDouble() : 0.0;
    TFWPtr<TpdMoneyControlList> records(
        ListBySQLFile<TpdMoneyControlList>(session, TpdMoneyControl::Class(), QStringLiteral("PenaltyFee"),
                                           {{QStringLiteral("Dat"), QVariant::fromValue(doc->Dat())},
                                            {QStringLiteral("ContractID"), doc->ContractId().toDouble()},
                                            {QStringLiteral("CurrencyID"), doc->CurrencyId().toDouble()},
                                            {QStringLiteral("OrgID"), doc->OrgId().toDouble()},
                                            {QStringLiteral("FlowProcessInID"), processId}},
                                           true));
    for (int i = 0; i < records->GetCount(); ++i) {
        TpdMoneyControl *record = records->Item(i);
        auto *line = static_cast<TpdFinMoneyFineLine *>(doc->GetLines()->Append());
        line->SetMoneyControlId(record->GetID());
        line->SetCurrencyId(doc->CurrencyId());
        // Must run before the debt's FineDatEnd is moved below, or the line would start at the
        // document's own date and come to zero days.
        line->SetDatFineBeg(record->FineDatEnd());
        FillFromRecord(line, doc, record);
        line->SetDocId(doc->GetID());
        line->Save();
        record->SetFineDatEnd(doc->Dat());
        record->Save();
    }
    doc->SetInfo(control && !control->FlowProcessInId().isNull() ? control->FlowProcessIn()->Name() : QString());
    doc->RecalcTotals();
    doc->Save();
    doc->DropFineLines();
}

// Each line keeps its own DatFineBeg and the debt's FineDatEnd is not moved, so the charged period
// stays the same while rest, percentage and payments are read afresh.
void RecalcPenaltyFeeLines(TpdFinMoneyFineDoc *doc)
{
    for (int i = 0; i < doc->FineLineCount(); ++i) {
        TpdFinMoneyFineLine *line = doc->FineLine(i);
        if (line->MoneyControlId().isNull())
            continue;
        FillFromRecord(line, doc, line->MoneyControl());
        line->Save();
    }
    doc->RecalcTotals();
    doc->Save();
    doc->DropFineLines();
}
