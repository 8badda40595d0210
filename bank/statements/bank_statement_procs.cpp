/*
 * Holds the procedures that run when bank documents close or re-open, and enters them by name in
 * the close and open factories. Closing a payment order or a bank money document saves a statement
 * line whose parent is that document, and re-opening it finds the lines by that parent and deletes
 * them. Closing a statement recalculates its balances and compares them with the next statement,
 * while re-opening it undoes the export of its lines. Where a procedure needs a particular class
 * it casts the document first and does nothing for another one.
 */
#include "statements/bank_statement_procs.h"

#include "docs/bank_pd_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "statements/bank_statement.h"
#include "txt/fw_pd_txt.h"

#include <cmath>

namespace {

const QString ProcRevision = QStringLiteral("$Revision:1.2$");

// Balances agree when they are equal to the currency's precision.
bool SameBalance(TpdBankMoneyDoc *statement, double a, double b)
{
    // Without a currency there is no precision to round to, so the amounts are compared as they
    // are. With two decimal places, 10.001 and 10.004 both round to 10.00 and agree.
    TpdCurrency *currency = statement->CurrencyId().isNull() ? nullptr : statement->Currency();
    const double ra = currency ? currency->RoundSum(a) : a;
    const double rb = currency ? currency->RoundSum(b) : b;
    // Rounded doubles can still differ in their last bits, so a tiny tolerance is used instead of
    // an exact comparison.
    return std::abs(ra - rb) < 1e-9;
}

bool RecalcOstByMoneyBankDoc(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc);
    // The date and the account place a statement among the others; until both are filled in, the
    // balances are left as they stand.
    if (!statement || statement->Dat().isEmpty() || statement->BankAccId().isNull())
        return true;
    statement->RecalcOstIn();
    statement->FillDatPrev();
    statement->RecalcTotals();
    return true;
}

bool CalcOstByMoneyBankDoc(TpdFlowDoc *doc, bool &, TObjectID)
{
    // Nothing is recalculated here: the closing balance is read as it stands, so
    // RecalcOstByMoneyBankDoc has to run first for the check to judge fresh figures.
    auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc);
    if (!statement)
        return true;
    TFWPtr<TpdBankMoneyDoc> later(
        FindLaterBankMoneyDoc(doc->GetSession(), doc->GetID(), statement->BankAccId(), statement->Dat()));
    // A missing later statement shows as an object without an identifier, not as a null pointer.
    // If this statement closes at 150.00, a later one opening at 150.00 passes and one opening at
    // 140.00 goes on to the message.
    if (!later->HasID() || SameBalance(statement, later->PsumOstIn(), statement->PsumOstOut()))
        return true;
    const QString text = LaterStatementMessage(later->Dat());
    const TObjectID status = later->ProcessStatusID();
    // A closed or queued later statement is past its own recalculation, so this close is refused.
    // In any other state a warning is enough, since closing that statement refreshes its opening
    // balance.
    if (status == FlowStatus::Closed || status == FlowStatus::Queued)
        throw Exception(text);
    ShowUserMessage(QStringLiteral("Предупреждение"), text, TMsgKind::Warning);
    return true;
}

bool CreateMoneyBankLine(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *order = dynamic_cast<TpdBankPdDoc *>(doc);
    if (!order)
        return true;
    // The saved line is tied to the order by identifier alone; without one, DeleteMoneyBankLine
    // could not find it again.
    if (!order->HasID())
        throw Exception(QStringLiteral("Ошибка ParentId is null!"));
    auto line = MakeOwned(TFWObject::Create<TpdBankMoneyLine>(doc->GetSession()));
    // The line is seen from the paying account: the order's source becomes the line's own account
    // and its target the counterparty's.
    line->SetBankAccOrgId(order->BankTgtId());
    line->SetBankAccId(order->BankSrcId());
    line->SetFinBalanceAccountId(order->BalanceArticleId());
    line->SetNum(order->Num());
    line->SetRem(order->Description() + QLatin1Char(' ') + order->DescriptionAdd());
    line->SetDocName(order->FlowProcessName());
    line->SetCurrencyID(order->CurrencyId());
    line->SetDocDat(order->Dat());
    line->SetPsumObKt(order->Summa());
    // No statement is set on the line, which leaves it free until a statement takes it in. The
    // parent set here is the key DeleteLinesOf searches by.
    line->SetParentID(order->GetID());
    line->SetDocFoundation(order->Foundation());
    line->Save();
    return true;
}

bool CreateMoneyDoc2BankLine(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *money = dynamic_cast<TpdFinMoneyDoc2Bank *>(doc);
    if (!money)
        return true;
    if (!money->HasID())
        throw Exception(QStringLiteral("Ошибка ParentId is null!"));
    auto line = MakeOwned(TFWObject::Create<TpdBankMoneyLine>(doc->GetSession()));
    line->SetBankAccId(money->BankAccId());
    line->SetBankAccOrgId(money->BankAccOrgId());
    line->SetDocDat(money->Dat());
    line->SetNum(FloatToStrG(money->Num()));
    line->SetCurrencyID(money->CurrencyId());
    // The sign chooses the side, and the line itself holds a non-negative sum. A document of 250
    // gives 250 in PsumObKt; one of -250 gives 250 in PsumObDt with the two balance identifiers
    // exchanged. Zero counts as the first case.
    if (money->PsumDoc() >= 0) {
        line->SetPsumObKt(money->PsumDoc());
        line->SetFinBalanceId(money->FinBalanceID());
        line->SetFinBalanceAccountId(money->FinBalanceMolID());
    } else {
        line->SetPsumObDt(-money->PsumDoc());
        line->SetFinBalanceId(money->FinBalanceMolID());
        line->SetFinBalanceAccountId(money->FinBalanceID());
    }
    line->SetRem(money->Rem());
    line->SetDocFoundation(money->Foundation());
    line->SetDocName(money->FlowProcessName());
    line->SetParentID(money->GetID());
    line->Save();
    return true;
}

// Deletes the free lines of a re-opened document; a line in a statement no
// longer in work refuses with prefix + number + " за " + date.
void DeleteLinesOf(TpdFlowDoc *doc, const QString &prefix)
{
    TFWPtr<TpdBankMoneyLineList> lines(CreateBankMoneyLineListByParent(doc->GetSession(), doc->GetID()));
    // Counting down keeps the indexes of the lines still to be visited valid even if a deletion
    // shortens the list.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        TpdBankMoneyLine *line = lines->Item(i);
        const TObjectID statementId = line->GetDocId();
        // A free line has no statement and goes straight to deletion. A line already taken into a
        // statement may go only while that statement is in work.
        if (!statementId.isNull()) {
            TFWPtr<TpdBankMoneyDoc> statement(TPDObject::CreateById<TpdBankMoneyDoc>(doc->GetSession(), statementId));
            if (statement->ProcessStatusID() != FlowStatus::InWork)
                throw Exception(prefix + statement->NumStr() + QStringLiteral(" за ") + DateToStr(statement->Dat()));
        }
        // The link is cut first, so Delete runs on a line that no longer refers to the document.
        line->SetParentID(TObjectID());
        line->Delete();
    }
}

void DeleteMoneyBankLine(TpdFlowDoc *doc, bool &, TObjectID)
{
    DeleteLinesOf(doc, QStringLiteral("Документ внесен в выписку №"));
}

// Differs from DeleteMoneyBankLine only in the first letter of the refusal text.
void DeleteMoneyDoc2BankLine(TpdFlowDoc *doc, bool &, TObjectID)
{
    DeleteLinesOf(doc, QStringLiteral("документ внесен в выписку №"));
}

void DeleteExportBankToMoneyDoc2(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc);
    if (!statement)
        return;
    // The list is the statement's own, so unlike the one created in DeleteLinesOf it is not put in
    // an owning pointer.
    TpdBankMoneyLineList *lines = statement->BankLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->UndoExport();
}

} // namespace

QString LaterStatementMessage(TDateTime laterDate)
{
    return QStringLiteral("Необходимо пересчитать начальные остатки. Выписка за ") + DateToStr(laterDate);
}

void RegisterBankStatementProcs()
{
    // Repeated calls return here, so no name is registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The names are also stored as text in the seeded process entries, so a procedure renamed here
    // must be renamed in the seed and in existing databases too.
    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    close->RegisterProc(QStringLiteral("RecalcOstByMoneyBankDoc"), &RecalcOstByMoneyBankDoc,
                        QStringLiteral("Пересчет остатков"), &TpdBankMoneyDoc::Class(), ProcRevision);
    close->RegisterProc(QStringLiteral("CalcOstByMoneyBankDoc"), &CalcOstByMoneyBankDoc,
                        QStringLiteral("Проверка остатков"), &TpdBankMoneyDoc::Class(), ProcRevision);
    close->RegisterProc(QStringLiteral("CreateMoneyBankLine"), &CreateMoneyBankLine,
                        QStringLiteral("Создание линии выписки"), &TpdBankPdDoc::Class(), ProcRevision);
    close->RegisterProc(QStringLiteral("CreateMoneyDoc2BankLine"), &CreateMoneyDoc2BankLine,
                        QStringLiteral("Создание линии выписки"), &TpdFinMoneyDoc2BankCredit::Class(), ProcRevision);
    // Open procedures return nothing, so they can refuse only by throwing, as DeleteLinesOf does.
    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    open->RegisterProc(QStringLiteral("DeleteMoneyBankLine"), &DeleteMoneyBankLine,
                       QStringLiteral("Удаление линий выписки"), &TpdBankPdDoc::Class(), ProcRevision);
    open->RegisterProc(QStringLiteral("DeleteMoneyDoc2BankLine"), &DeleteMoneyDoc2BankLine,
                       QStringLiteral("Удаление линий выписки"), &TpdFinMoneyDoc2BankCredit::Class(), ProcRevision);
    open->RegisterProc(QStringLiteral("DeleteExportBankToMoneyDoc2"), &DeleteExportBankToMoneyDoc2,
                       QStringLiteral("Удаление денежного документа"), &TpdBankMoneyDoc::Class(), ProcRevision);
}
