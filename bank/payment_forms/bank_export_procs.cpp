/*
 * Turns closed payment orders and bank statements into finance documents, through procedures that
 * share one signature and are registered by name with the flow export factory. Each procedure
 * loads its source anew by docID, builds the target documents in the process given by targetID and
 * saves them. The order procedures also write the new document's identifier back into the order.
 * The statement procedures walk the statement's lines, either grouping them by organisation into
 * primary documents or handling one at a time those that are free and match the entry's condition.
 */
#include "payment_forms/bank_export_procs.h"

#include "docs/bank_pd_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "moneyold/fin_money_old.h"
#include "orgs/fin_bank_serv.h"
#include "primary/fin_primary_doc.h"
#include "shell_session.h"
#include "statements/bank_line_condition.h"
#include "statements/bank_statement.h"

namespace {

const QString ExportProcRevision = QStringLiteral("$Revision:1.0$");

// Orders and statements keep their numbers as text; the documents made from
// them keep numbers, 0 for a text that is none.
double OrderNumberValue(const QString &text)
{
    // The whole trimmed text must be a number: " 12 " gives 12, while "12/3" and an empty text
    // give 0. The decimal separator is a point whatever the user's locale.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// Both order procedures start here; they ignore the object passed to them and work on the order
// loaded by identifier.
TFWPtr<TpdBankPdDocCur> LoadExportedOrder(TDMSession *session, TObjectID docID)
{
    return TFWPtr<TpdBankPdDocCur>(TPDObject::CreateById<TpdBankPdDocCur>(session, docID));
}

// Makes one TpdBankDK from the order, then one contract row for each contract link of the order,
// and returns the new document's identifier.
TObjectID ExportDocPP(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *)
{
    auto order = LoadExportedOrder(session, docID);
    auto money = MakeOwned(TFWObject::Create<TpdBankDK>(session));
    money->SetDat(order->Dat());
    money->SetNum(OrderNumberValue(order->Num()));
    money->SetPsum(order->Summa());
    money->SetRateNds(order->PercentNds());
    money->SetRem(order->Description());
    money->SetOrgId(order->OrgId());
    money->SetFlowProcessInID(targetID);
    money->SetProcessStatusID(FlowStatus::Imported);
    money->SetBankAccId(order->BankSrcId());
    money->SetBankAccOrgId(order->BankTgtId());
    // Saved before the order and the contract rows take its identifier, so that what they refer to
    // is already stored.
    money->Save();
    order->SetDocID(money->GetID());
    order->Save();
    // The links are looked up by the order's own identifier and copied, not moved. An order
    // without links gets a money document with no contract rows.
    TFWPtr<TpdBankDocAndFinContractList> links(TpdBankDocAndFinContractList::CreateByPdDoc(session, docID));
    for (int i = 0; i < links->GetCount(); ++i) {
        TpdBankDocAndFinContract *link = links->Item(i);
        auto contract = MakeOwned(TFWObject::Create<TpdFinMoneyDocContract>(session));
        contract->SetContractId(link->ContractId());
        contract->SetPsumOut(link->PsumCur());
        contract->SetRateNDS(link->PercentNds());
        contract->SetPSumNDS(link->PsumNds());
        contract->SetMoneyDocId(money->GetID());
        contract->Save();
    }
    return money->GetID();
}

// Makes a TpdFinMoneyDoc2Bank from the order. Unlike ExportDocPP it copies no contract links, but
// it also fills the tax sum, the owning organisation, the balance article and a reference to the
// parent order.
TObjectID ExportDoc2PP(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                       TpdProcessOut *)
{
    // Refused before anything is loaded or saved, because the new document takes its process from
    // targetID.
    if (targetID.isNull())
        throw Exception(QStringLiteral("Неправильно задан код бизнес-процесса!"));
    auto order = LoadExportedOrder(session, docID);
    auto money = MakeOwned(TFWObject::Create<TpdFinMoneyDoc2Bank>(session));
    money->SetDat(order->Dat());
    money->SetNum(OrderNumberValue(order->Num()));
    money->SetPsum(order->Summa());
    money->SetRateNds(order->PercentNds());
    money->SetPsumNds(order->Nds());
    money->SetRem(order->Description());
    money->SetOrgId(order->OrgId());
    money->SetFlowProcessInID(targetID);
    money->SetProcessStatusID(FlowStatus::Imported);
    money->SetTypeOpl(1);
    // The document sum is stored with the opposite sign and the remainder with the same sign: an
    // order for 150 gives Psum 150, PsumDoc -150 and PSumOst 150. Psum must therefore be set
    // before these two lines.
    money->SetPsumDoc(-money->Psum());
    money->SetPSumOst(money->Psum());
    // An order with no current organisation falls back to the one GetOrgId returns.
    money->SetOrgSobstvID(order->OrgCurrent() ? order->OrgCurrent()->GetID() : GetOrgId());
    money->SetParentDocId(order->GetID());
    money->SetBankAccId(order->BankSrcId());
    // The balance article comes from the first service of the source account; if the account has
    // none, the article is left as the new document had it.
    TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(session, order->BankSrcId()));
    if (services->GetCount() > 0)
        money->SetFinBalanceID(services->Item(0)->BalanceArticleId());
    money->SetBankAccOrgId(order->BankTgtId());
    money->Save();
    // The link goes both ways: the money document has the order as its parent, and the order keeps
    // the money document's identifier.
    order->SetDocID(money->GetID());
    order->Save();
    return money->GetID();
}

TFWPtr<TpdBankMoneyDoc> LoadExportedStatement(TDMSession *session, TObjectID docID)
{
    return TFWPtr<TpdBankMoneyDoc>(TPDObject::CreateById<TpdBankMoneyDoc>(session, docID));
}

// One primary document per run of qualifying lines of one organisation
// (the lines sorted by organisation), one detail per line.
void ExportStatementSide(TDMSession *session, TObjectID docID, TObjectID targetID, bool debit)
{
    auto statement = LoadExportedStatement(session, docID);
    TpdBankMoneyLineList *lines = statement->BankLines();
    // The loop below compares a line only with the run before it, so the sort is what keeps one
    // organisation in one document. Lines of organisations 5, 7, 5 would otherwise give three
    // documents instead of two.
    lines->Sort(QStringLiteral("OrgID"));
    TFWPtr<TpdFlowDoc> current;
    TpdPrimaryDoc *primary = nullptr;
    TObjectID runOrg;
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *line = lines->Item(i);
        // Only the sum of the requested side counts. A line with zero or a negative sum there is
        // passed over without ending the current run.
        const double sum = debit ? line->PsumObDt() : line->PsumObKt();
        if (sum <= 0)
            continue;
        // The test of primary is needed besides the comparison: runOrg starts as a null
        // identifier, so a first line without an organisation would compare equal and reach the
        // detail with no document made.
        if (!primary || line->OrgId() != runOrg) {
            runOrg = line->OrgId();
            TpdFlowDoc *made = nullptr;
            bool abort = false;
            TFlowCreateFactory::Instance()->RunCreateProc(QStringLiteral("DefaultProcCreate"), session->Context(), made,
                                                          abort, TObjectID(), targetID);
            // Holds the created object while the run lasts; primary is merely the same object seen
            // as its derived class and must not be used after current changes.
            current = TFWPtr<TpdFlowDoc>(made);
            primary = dynamic_cast<TpdPrimaryDoc *>(made);
            // The process given by targetID must create a TpdPrimaryDoc. This is found out per
            // run, so earlier runs may already have saved documents when the exception is raised.
            if (abort || !primary)
                throw Exception(QStringLiteral("Некорректный ПД класс процесса для первичного документа"));
            primary->SetProcessStatusID(FlowStatus::Imported);
            primary->SetFlowProcessInID(targetID);
            primary->SetNum(primary->GetNextNumber());
            primary->SetNumReg(OrderNumberValue(statement->NumStr()));
            primary->SetDat(statement->Dat());
            primary->SetDatReg(statement->Dat());
            // On the debit side the line's organisation is the supplier and the own one the
            // receiver; on the credit side they change places.
            primary->SetOrgRecID(debit ? GetOrgId() : runOrg);
            primary->SetOrgSupID(debit ? runOrg : GetOrgId());
            primary->SetDocID(statement->GetID());
            // Saved before the details, which refer to it by identifier.
            primary->Save();
        }
        auto detail = MakeOwned(TFWObject::Create<TpdPrimaryDocDetail>(session));
        detail->SetPrimaryDocID(primary->GetID());
        detail->SetCurrencyID(statement->CurrencyId());
        detail->SetFinArticleID(line->FinAnaliticaId());
        // The two articles swap with the side as well: for debit the object article is the line's
        // and the source article the statement's, for credit the reverse.
        detail->SetBalanceArticleObID(debit ? line->FinBalanceId() : statement->BalArtId());
        detail->SetBalanceArticleSrID(debit ? statement->BalArtId() : line->FinBalanceId());
        detail->SetPSum(sum);
        detail->Save();
    }
}

// Returns a null identifier, since a statement may give several primary documents or none.
TObjectID ExportFinMoneyBankDocDt(TDMSession *session, const QString &, TPDObject *, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *)
{
    ExportStatementSide(session, docID, targetID, true);
    return TObjectID();
}

TObjectID ExportFinMoneyBankDocKt(TDMSession *session, const QString &, TPDObject *, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *)
{
    ExportStatementSide(session, docID, targetID, false);
    return TObjectID();
}

// The lines the entry's condition accepts and that are not exported yet.
template<typename Fn>
TFWPtr<TpdBankMoneyDoc> ForFreeLines(TDMSession *session, TObjectID docID, const QString &info, Fn fn)
{
    // The lines belong to this statement, so fn may use the pointer it gets while the statement is
    // held here.
    auto statement = LoadExportedStatement(session, docID);
    TpdBankMoneyLineList *lines = statement->BankLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *line = lines->Item(i);
        // Any mark other than 1 counts as free. The condition is evaluated just for such lines.
        if (line->IsExported() != 1 && MatchLineCondition(info, line))
            fn(line);
    }
    // Given back so that a caller can still use the statement once its lines are done, as
    // ExportBankToEmpty does for its identifier.
    return statement;
}

TObjectID ExportBankToMoneyDoc2In(TDMSession *session, const QString &info, TPDObject *, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *)
{
    ForFreeLines(session, docID, info, [&](TpdBankMoneyLine *line) {
        // The side is tested on top of the entry's condition: a matching line with no debit sum is
        // left as it is.
        if (line->PsumObDt() > 0)
            line->CreateMoneyDoc(targetID);
    });
    return TObjectID();
}

TObjectID ExportBankToMoneyDoc2Out(TDMSession *session, const QString &info, TPDObject *, TObjectID docID,
                                   TObjectID targetID, TpdProcessOut *)
{
    ForFreeLines(session, docID, info, [&](TpdBankMoneyLine *line) {
        // The counterpart of the debit test above: only lines with a credit sum get a document
        // here.
        if (line->PsumObKt() > 0)
            line->CreateMoneyDoc(targetID);
    });
    return TObjectID();
}

// Marks the matching free lines as exported and makes no document, so a second run, or another
// procedure that goes through ForFreeLines, passes them by. The result is the statement's own
// identifier.
TObjectID ExportBankToEmpty(TDMSession *session, const QString &info, TPDObject *, TObjectID docID, TObjectID,
                            TpdProcessOut *)
{
    auto statement = ForFreeLines(session, docID, info, [](TpdBankMoneyLine *line) {
        line->SetIsExported(1);
        line->Save();
    });
    return statement->GetID();
}

} // namespace

void RegisterBankExportProcs()
{
    static bool registered = false;
    // Later calls return here, so each procedure name is registered once per program run.
    if (registered)
        return;
    registered = true;
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    exports->RegisterProc(QStringLiteral("ExportDocPP"), &ExportDocPP);
    exports->RegisterProc(QStringLiteral("ExportDoc2PP"), &ExportDoc2PP, QStringLiteral("Экспорт платежного поручения"),
                          &TpdBankPdDoc::Class(), ExportProcRevision);
    const TPDClass *statement = &TpdBankMoneyDoc::Class();
    exports->RegisterProc(QStringLiteral("ExportFinMoneyBankDocDt"), &ExportFinMoneyBankDocDt,
                          QStringLiteral("Создание п/д для выписки банка дебет"), statement, ExportProcRevision);
    exports->RegisterProc(QStringLiteral("ExportFinMoneyBankDocKt"), &ExportFinMoneyBankDocKt,
                          QStringLiteral("Создание п/д для выписки банка кредит"), statement, ExportProcRevision);
    exports->RegisterProc(QStringLiteral("ExportBankToMoneyDoc2In"), &ExportBankToMoneyDoc2In,
                          QStringLiteral("Создание денежного документа для выписки банка"), statement,
                          ExportProcRevision);
    exports->RegisterProc(QStringLiteral("ExportBankToMoneyDoc2Out"), &ExportBankToMoneyDoc2Out,
                          QStringLiteral("Создание денежного документа для выписки банка расход"), statement,
                          ExportProcRevision);
    exports->RegisterProc(QStringLiteral("ExportBankToEmpty"), &ExportBankToEmpty,
                          QStringLiteral("Закрытие линии выписки без создания денежного документа"), statement,
                          ExportProcRevision);
}
