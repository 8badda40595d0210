/*
 * Keeps bank statements and their lines: a statement sums its lines, opens with the balance of the
 * statement before it on the same account, and shares the exported flag with its lines. The line
 * setters fill one another in while the object is idle, so an account brings its owner and a sum
 * brings its national amount. RunExports turns a line into a money document that points back to it
 * through parent_doc_id; UndoExport and CanReopen find the document by that link. The mappers at
 * the end tie these objects to the two tables whose script RegisterBankStatements adds.
 */
#include "statements/bank_statement.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "docs/bank_pd_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "model/flow_process.h"
#include "processes/fin_process.h"
#include "script/shared_data.h"
#include "statements/bank_line_condition.h"
#include "moneydoc/fin_money_doc.h"
#include "orgs/fin_bank_serv.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_params.h"

#include <algorithm>

namespace {

// The icon of an information balloon.
constexpr int InfoIcon = 1;

// The rate type the statements convert by.
constexpr int StatementRateType = 2;

TDMSession *SessionOf(TPDObject *object)
{
    return object->GetSession();
}

// An identifier as the named queries bind it (0 for none).
QVariant IdValue(TObjectID id)
{
    return IDToStr(id).toLongLong();
}

// The money documents made from the lines of a statement.
QString MoneyDocsOfStatement(TObjectID statementId)
{
    return QStringLiteral("parent_doc_id in (select fin_money_bank_line_id from fin_money_bank_line where "
                          "fin_money_bank_doc_id = ") +
           IDToStr(statementId) + QLatin1Char(')');
}

// Runs the neighbour query through the mapper, takes the identifier of its first row and loads
// that statement as a D, so D and pdClass have to name the same class. With no neighbour the
// caller gets an empty object rather than null and must test HasID before using the balances. The
// caller owns the result.
template<class D>
D *FindStatement(TDMSession *session, const TPDClass &pdClass, bool later, TObjectID docId, TObjectID bankAccId,
                 TDateTime date)
{
    TFWPtr<TpdBankMoneyDocList> found(
        CreateListFromMapper<IdmBankMoneyDoc, TpdBankMoneyDocList>(session, &pdClass, [&](IdmBankMoneyDoc *dm) {
            if (later)
                dm->SelectLater(docId, bankAccId, date);
            else
                dm->SelectPrev(docId, bankAccId, date);
        }));
    auto result = MakeOwned(TFWObject::Create<D>(session));
    if (found->GetCount() > 0)
        result->Load(found->Item(0)->GetID());
    return result.release();
}

} // namespace

// --- TpdBankMoneyDoc ---

void TpdBankMoneyDoc::SetBankAccId(TObjectID value)
{
    // Clearing the account stops here too and leaves the currency and the balance article as they
    // were.
    if (!SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value) || !IsIdle() || value.isNull())
        return;
    SetCurrencyId(BankAcc()->CurrencyId());
    // A balance article already chosen wins; only an empty one is filled, from the first service
    // found for the account.
    if (!BalArtId().isNull())
        return;
    TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(GetSession(), value));
    if (services->GetCount() > 0)
        SetBalArtId(services->Item(0)->BalanceArticleId());
}

TpdBankMoneyLineList *TpdBankMoneyDoc::BankLines()
{
    return static_cast<TpdBankMoneyLineList *>(GetLines());
}

const TPDClass *TpdBankMoneyDoc::LineClass()
{
    return &TpdBankMoneyLine::Class();
}

// Adds up the lines' debit and credit sums, in their own currency and in national money, from
// zero, so a statement without lines gets zero turnovers. Lines with debits of 100 and 50 and a
// credit of 30 give 150 and 30. Saving is left to the caller.
void TpdBankMoneyDoc::RecalcTotals()
{
    double dt = 0, kt = 0, dtNde = 0, ktNde = 0;
    TpdBankMoneyLineList *lines = BankLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *line = lines->Item(i);
        dt += line->PsumObDt();
        kt += line->PsumObKt();
        dtNde += line->PsumObDtNde();
        ktNde += line->PsumObKtNde();
    }
    SetPsumObDt(dt);
    SetPsumObKt(kt);
    SetPsumObDtNde(dtNde);
    SetPsumObKtNde(ktNde);
}

// The opening balance is the closing balance of the statement just before this one, or 0 when
// there is none. The account and the date must be set first, because the search goes by them.
void TpdBankMoneyDoc::RecalcOstIn()
{
    TFWPtr<TpdBankMoneyDoc> previous(FindPrevBankMoneyDoc(GetSession(), GetID(), BankAccId(), Dat()));
    SetPsumOstIn(previous->HasID() ? previous->PsumOstOut() : 0);
    SetPsumOstInNde(previous->HasID() ? previous->PsumOstOutNde() : 0);
    // The qualified name runs this class's own totals even on a derived object;
    // TpdBankMoneyDocAuto has its own RecalcOstIn for its own totals.
    TpdBankMoneyDoc::RecalcTotals();
}

void TpdBankMoneyDoc::FillDatPrev()
{
    TFWPtr<TpdBankMoneyDoc> previous(FindPrevBankMoneyDoc(GetSession(), GetID(), BankAccId(), Dat()));
    if (previous->HasID())
        SetDatPrev(previous->DatPrev());
}

void TpdBankMoneyDoc::CheckDateUnique()
{
    TFWPtr<TpdBankMoneyDocList> same(
        ListBySQLFile<TpdBankMoneyDocList>(GetSession(), TpdBankMoneyDoc::Class(), QStringLiteral("CheckByDatID"),
                                           {{QStringLiteral("BankAccID"), IdValue(BankAccId())},
                                            {QStringLiteral("BalArtId"), IdValue(BalArtId())},
                                            {QStringLiteral("Dat"), Dat().toQDateTime()},
                                            {QStringLiteral("ID"), IdValue(GetID())}},
                                           true));
    if (same->GetCount() > 0)
        throw Exception(DateNotUniqueMessage());
}

// Chooses an account only when the organisation has exactly one; with none or several the field
// stays as it is. Going through SetBankAccId also brings the currency and the balance article.
void TpdBankMoneyDoc::FillDefaultBankAcc()
{
    TFWPtr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrg(GetSession(), GetOrgId()));
    if (accounts->GetCount() == 1)
        SetBankAccId(accounts->Item(0)->GetID());
}

// Does more than ask: it either deletes the money documents made from this statement's lines and
// returns true, or throws. A statement without an identifier has no such documents and passes at
// once.
bool TpdBankMoneyDoc::CanReopen()
{
    if (!HasID())
        return true;
    TFWPtr<TPDList> made(
        TPDList::CreateByFilter(GetSession(), MoneyDocsOfStatement(GetID()), &TpdFinMoneyDoc2Bank::Class()));
    // All documents are checked before any is deleted: if the last of three has moved on from
    // Imported, the exception leaves the first two in place as well.
    for (int i = 0; i < made->GetCount(); ++i)
        if (static_cast<TpdFlowDoc *>(made->GetItem(i))->ProcessStatusID() != FlowStatus::Imported)
            throw Exception(MoneyDocProcessedMessage());
    made->DeleteAllAndSave();
    return true;
}

// After the base class reopens the document, the lines and the statement lose the exported flag.
// Without that the lines could not be exported again, because RunExports passes over a line whose
// flag is 1.
void TpdBankMoneyDoc::Open()
{
    TpdFlowDocCur::Open();
    TpdBankMoneyLineList *lines = BankLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *line = lines->Item(i);
        // Straight into the field: the statement is reset once below.
        line->SetIsExported(0);
        line->Save();
    }
    // Needed for a statement without lines as well, where no line setter runs.
    SetIsExported(0);
    Save();
}

// The base copy comes first, or it could overwrite the resets below with the source's values. The
// number, import log, exported flag and date belong to one statement and are not carried over; the
// date comes from GetDateWork.
void TpdBankMoneyDoc::CopyFrom(TPDObject *source)
{
    TpdFlowDocCur::CopyFrom(source);
    SetNum(0);
    SetNumStr(QString());
    SetImpLog(QString());
    SetIsExported(0);
    SetDat(GetDateWork());
}

// --- TpdBankMoneyDocAuto ---

void TpdBankMoneyDocAuto::RecalcTotals()
{
    // The base totals are renewed before the closing balance is read. The copies go into
    // PsumRestOut and PsumRestOutNde, which the mapper stores in psum_ost_out and
    // psum_ost_out_nde.
    TpdBankMoneyDoc::RecalcTotals();
    SetPsumRestOut(PsumOstOut());
    SetPsumRestOutNde(PsumOstOutNde());
}

// Opens from the stored closing balance of the previous statement: a stored 500 becomes an opening
// 500. An old figure there is carried forward, so a run over several statements has to go from the
// earliest to the latest and save each before the next.
void TpdBankMoneyDocAuto::RecalcOstIn()
{
    TFWPtr<TpdBankMoneyDocAuto> previous(FindPrevBankMoneyDocAuto(GetSession(), GetID(), BankAccId(), Dat()));
    SetPsumOstIn(previous->HasID() ? previous->PsumRestOut() : 0);
    SetPsumOstInNde(previous->HasID() ? previous->PsumRestOutNde() : 0);
    RecalcTotals();
}

// --- TpdBankMoneyLine ---

const TPDClass *TpdBankMoneyLine::DocClass()
{
    return &TpdBankMoneyDoc::Class();
}

// A line that came from a parent document answers with the identifier kept by SetDocId; any other
// line asks the base class.
TObjectID TpdBankMoneyLine::GetDocId()
{
    if (!m_parentId.isNull())
        return m_storedDocId;
    return TpdFlowLineCur::GetDocId();
}

// Keeps both copies in step. Without the first, a line with a parent would go on reporting its old
// statement.
void TpdBankMoneyLine::SetDocId(TObjectID value)
{
    m_storedDocId = value;
    TpdFlowLineCur::SetDocId(value);
}

TpdCurrency *TpdBankMoneyLine::GetCurrency()
{
    if (CurrencyID().isNull())
        return TpdFlowLineCur::GetCurrency();
    // The statement's currency object serves every line in it.
    TpdBankMoneyDoc *statement = Statement();
    if (statement && statement->CurrencyId() == CurrencyID())
        return statement->Currency();
    return Currency();
}

void TpdBankMoneyLine::SetOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) || !IsIdle())
        return;
    TDMSession *session = SessionOf(this);
    // With GetBankByOrg on, the export code follows the counterparty's groups: codes 12 and 7 give
    // "12;7;", a list that MatchConditionValue can split. No counterparty gives an empty code.
    if (GetBankByOrg(session)) {
        QString codes;
        if (!value.isNull()) {
            TFWPtr<TpdOrgTreeRefList> groups(TpdOrgTreeRefList::CreateByOrg(session, Org()));
            for (int i = 0; i < groups->GetCount(); ++i) {
                TpdOrgTreeRef *group = groups->Item(i);
                if (!group->TreeID().isNull())
                    codes += QString::number(group->OrgTree()->Code()) + QLatin1Char(';');
            }
        }
        SetKodExp(codes);
    }
    // An account without an owner gets this counterparty. It is a separate stored object and is
    // saved at once, before the line; an account that has an owner is left alone.
    if (!BankAccOrgId().isNull() && BankAccOrg()->OrgId().isNull() && !value.isNull()) {
        BankAccOrg()->SetOrgId(value);
        BankAccOrg()->Save();
    }
}

void TpdBankMoneyLine::SetBankAccOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_bankAccOrgId, m_bankAccOrg), m_bankAccOrg, value) || !IsIdle())
        return;
    // Clearing the account also clears the counterparty and the number, but keeps the bank code.
    if (value.isNull()) {
        SetOrgId(TObjectID());
        m_bankAccOrgName.clear();
        return;
    }
    TpdOrgBankAcc *account = BankAccOrg();
    if (!account->BankId().isNull() && !account->Bank()->Kod().isEmpty())
        SetBankKodOrg(account->Bank()->Kod());
    SetOrgId(account->OrgId());
    // Written past SetBankAccOrgName, which would start a search for the account by its number.
    m_bankAccOrgName = account->BankAcc();
}

// Searches by the number together with m_bankKodOrg and the currency, so the bank code has to be
// set before the number. If no account is found, only the text changes. A found one goes through
// SetBankAccOrgId, which puts the account's own number into the text.
void TpdBankMoneyLine::SetBankAccOrgName(const QString &value)
{
    if (m_bankAccOrgName == value)
        return;
    m_bankAccOrgName = value;
    if (!IsIdle())
        return;
    if (value.isEmpty()) {
        SetBankAccOrgId(TObjectID());
        return;
    }
    TpdBankMoneyDoc *statement = Statement();
    const TObjectID currencyId = statement ? statement->CurrencyId() : CurrencyID();
    auto account = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(SessionOf(this)));
    if (account->LoadByBankAccAndBankKod(value, m_bankKodOrg, currencyId))
        SetBankAccOrgId(account->GetID());
}

// A slot holds either a kind of analytic or an entry of that kind. If kind is 40 and the
// counterparty's entry 75 has parent 40, the answer is 75; with parent 41 it stays 40.
TObjectID TpdBankMoneyLine::PickLineAnalytic(TObjectID kind)
{
    const TCounterpartyEntry entry = CounterpartyEntry();
    return !entry.id.isNull() && entry.kind == kind ? entry.id : kind;
}

// Finds the analytic entry whose id_in is the counterparty and returns it with its parent as the
// kind. Without a counterparty or an entry both identifiers are empty; of several entries the
// first in the list is used.
TpdBankMoneyLine::TCounterpartyEntry TpdBankMoneyLine::CounterpartyEntry()
{
    TCounterpartyEntry result;
    if (OrgId().isNull())
        return result;
    TFWPtr<TPDList> entries(
        TPDList::CreateByFilter(SessionOf(this), QStringLiteral("id_in = ") + IDToStr(OrgId()), &TpdWireNsi::Class()));
    if (entries->GetCount() > 0) {
        auto *entry = static_cast<TpdWireNsi *>(entries->GetItem(0));
        result = {entry->GetID(), entry->ParentId()};
    }
    return result;
}

// A new account resets what hangs on it: the analytic is cleared, the slots are refilled by the
// rule of PickLineAnalytic and the export code is replaced. Clearing the account empties them all.
void TpdBankMoneyLine::SetFinBalanceId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_finBalanceId, m_finBalance), m_finBalance, value) || !IsIdle())
        return;
    SetFinAnaliticaId(TObjectID());
    TpdWireBalanceArticle *account = value.isNull() ? nullptr : FinBalance();
    // The counterparty's entry is read once for the five slots.
    const TCounterpartyEntry entry = account ? CounterpartyEntry() : TCounterpartyEntry();
    for (int slot = 1; slot <= AnalyticSlots; ++slot) {
        const TObjectID kind = account ? account->AnID(slot) : TObjectID();
        SetAnID(slot, !entry.id.isNull() && entry.kind == kind ? entry.id : kind);
    }
    // Replaces group codes that SetOrgId may have put there; of the two setters the later one
    // decides the code.
    SetKodExp(account ? account->Kod() : QString());
}

// Here field and national belong to the side being set and other is the opposite sum; a line may
// carry only one of the two. With a debit of 100 in place, a credit of 40 is put back to 0 and the
// exception leaves the debit and PsumDoc as they were. While the object is not idle the check is
// skipped.
void TpdBankMoneyLine::SetSideSum(double &field, double &national, const double &other, double value)
{
    if (!SetSumAndNational(field, national, value) || !IsIdle())
        return;
    RecalcNde();
    if (field != 0 && other != 0) {
        field = 0;
        national = 0;
        throw Exception(TwoSumsMessage());
    }
    SetPsumDoc(field);
}

// The document date can decide the rate, because RecalcNde uses it when the statement has no date.
void TpdBankMoneyLine::SetDocDat(TDateTime value)
{
    if (SetDateTimeValue(m_docDat, value) && IsIdle())
        RecalcNde();
}

// The code is frozen once the line is exported, and the call is ignored without an error. The
// export has to be undone before the code can change.
void TpdBankMoneyLine::SetKodExp(const QString &value)
{
    if (m_isExported > 0)
        return;
    SetStringValue(m_kodExp, value);
}

// Carries the flag up to the statement and saves the statement, but not the line, which the caller
// must save. With two of three lines exported, setting the third to 1 marks the statement as
// exported; setting any line back to 0 clears it.
void TpdBankMoneyLine::SetIsExported(int value)
{
    if (!SetIntegerValue(m_isExported, value) || !IsIdle())
        return;
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    if (value != 1) {
        statement->SetIsExported(0);
        statement->Save();
        return;
    }
    TpdBankMoneyLineList *lines = statement->BankLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *line = lines->Item(i);
        // This line is recognised by identifier as well as by pointer: the statement's list may
        // hold a second object for the same row, still with the old flag.
        if (line != this && line->GetID() != GetID() && line->IsExported() != 1)
            return;
    }
    statement->SetIsExported(1);
    statement->Save();
}

void TpdBankMoneyLine::RecalcNde()
{
    TpdBankMoneyDoc *statement = Statement();
    if (CurrencyID().isNull() && statement)
        m_currencyId = statement->CurrencyId();
    double rate = 1;
    if (!CurrencyID().isNull()) {
        const TDateTime date = statement && !statement->Dat().isEmpty() ? statement->Dat() : m_docDat;
        rate = GetCurrency()->GetCourse(StatementRateType, date);
        // Without a rate the sums pass unconverted instead of turning to zero.
        if (rate == 0)
            rate = 1;
    }
    TpdCurrency *national = GetNationalCurrency();
    auto round = [national](double value) { return national ? national->RoundSum(value) : value; };
    m_psumObDtNde = round(m_psumObDt * rate);
    m_psumObKtNde = round(m_psumObKt * rate);
}

// Only a line without a parent is really deleted. A line with one is taken off the statement and
// saved as a free line, and the payment order it came from is set to Closed.
void TpdBankMoneyLine::Delete()
{
    if (m_parentId.isNull()) {
        TpdFlowLineCur::Delete();
        return;
    }
    SetDocId(TObjectID());
    try {
        TFWPtr<TpdBankPdDoc> order(TPDObject::CreateById<TpdBankPdDoc>(SessionOf(this), m_parentId));
        order->SetProcessStatusID(FlowStatus::Closed);
        order->Save();
    } catch (const Exception &) {
        // The parent is a money document or is gone: the line still leaves.
    }
    SetModified(true);
    Save();
}

QString TpdBankMoneyLine::NoCashierMessage()
{
    return QStringLiteral(" Нельзя создать документ разноски.\rНе установлен кассир .\r Обратитесь к администратору.");
}

// Goes through the export entries of the statement's process and makes a money document for the
// first enabled entry that fits the line's side and condition. A statement without a process
// exports nothing.
void TpdBankMoneyLine::RunExports()
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || statement->FlowProcessInID().isNull())
        return;
    TpdProcessOutList *entries = statement->FlowProcessIn()->ProcessOutList();
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        // The flag is read again for each entry, because CreateMoneyDoc sets it to 1: once a
        // document is made, the remaining entries are passed over and the line gets no second one.
        if (entry->Disable() == 1 || m_isExported == 1)
            continue;
        const bool in = entry->ProcExport() == QLatin1String("ExportBankToMoneyDoc2In") && m_psumObDt > 0;
        const bool out = entry->ProcExport() == QLatin1String("ExportBankToMoneyDoc2Out") && m_psumObKt > 0;
        if (!in && !out)
            continue;
        TFWPtr<TPDList> targets(TPDList::CreateByFilterValues(SessionOf(this), {entry->KodNextProcess()},
                                                              QStringLiteral("Kod"), &TpdFinProcessIn::Class()));
        const TObjectID processId = targets->GetCount() > 0 ? targets->GetItem(0)->GetID() : TObjectID();
        if (MatchLineCondition(entry->Info(), this))
            CreateMoneyDoc(processId);
    }
}

void TpdBankMoneyLine::CreateMoneyDoc(TObjectID processId)
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    TDMSession *session = SessionOf(this);
    auto money = MakeOwned(TFWObject::Create<TpdFinMoneyDoc2Bank>(session));
    money->SetDat(statement->Dat());
    money->SetCurrencyId(statement->CurrencyId());
    money->SetCourse(statement->Course());
    // The balance accounts change places with the direction: for a debit the statement's article
    // goes to FinBalanceID and the line's account to FinBalanceMolID, for a credit the other way
    // round.
    if (m_psumObDt > 0) {
        money->SetPsum(m_psumObDt);
        money->SetPSumCurr(m_psumObDtNde);
        money->SetFinBalanceID(statement->BalArtId());
        money->SetFinBalanceMolID(FinBalanceId());
    } else {
        money->SetPsum(m_psumObKt);
        money->SetPSumCurr(m_psumObKtNde);
        money->SetFinBalanceID(FinBalanceId());
        money->SetFinBalanceMolID(statement->BalArtId());
    }
    // Signed, unlike Psum: a debit of 100 gives 100, a credit of 40 gives -40.
    money->SetPsumDoc(m_psumObDt - m_psumObKt);
    money->SetFlowProcessInID(processId);
    // UndoExport and CanReopen delete the document only while it still has this status.
    money->SetProcessStatusID(FlowStatus::Imported);
    money->SetTypeOpl(1);
    money->SetPSumOst(money->Psum());
    money->SetOrgSobstvID(GetOrgId());
    money->SetBankAccId(statement->BankAccId());
    // The line's number is text while the document takes a number: " 15 " gives 15, "15/A" cannot
    // be read as a number and gives 0.
    bool isNumber = false;
    const double number = m_num.trimmed().toDouble(&isNumber);
    money->SetNum(isNumber ? number : 0);
    money->SetBankAccOrgId(BankAccOrgId());
    money->SetOrgId(OrgId());
    // The link by which UndoExport and CanReopen find the document, so the line must already have
    // its identifier.
    money->SetParentDocId(GetID());
    money->SetFoundation(m_docFoundation);
    money->SetDistrib(QStringLiteral("T"));
    money->SetMolTgtId(GetMolId());
    money->SetRem(m_rem);
    // Checked before anything is saved, so a missing cashier leaves the line unexported and no
    // document behind.
    if (money->MolTgtId().isNull())
        throw Exception(NoCashierMessage());
    SetIsExported(1);
    SetModified(true);
    Save();
    money->Save();
    ShowTrayHint(QStringLiteral("Экспорт выписки"),
                 QStringLiteral("Документ №") + money->NumStr() + QStringLiteral(" успешно создан"), InfoIcon);
}

// With no document the flag is simply cleared; a document still Imported is deleted and the flag
// cleared; one that has moved on is kept and the user decides. Only the first document found is
// looked at.
void TpdBankMoneyLine::UndoExport()
{
    TFWPtr<TPDList> made(TPDList::CreateByFilter(SessionOf(this), QStringLiteral("parent_doc_id = ") + IDToStr(GetID()),
                                                 &TpdFinMoneyDoc2Bank::Class()));
    if (made->GetCount() == 0) {
        SetIsExported(0);
    } else {
        auto *money = static_cast<TpdFinMoneyDoc2Bank *>(made->GetItem(0));
        if (money->ProcessStatusID() != FlowStatus::Imported) {
            const QString process = money->FlowProcessInID().isNull()
                                        ? QString()
                                        : QString::number(money->FlowProcessIn()->TreeNum()) + QLatin1Char('/') +
                                              money->FlowProcessIn()->Kod();
            const QString question = QStringLiteral("Статус документа") + process + QStringLiteral(" №") +
                                     money->NumStr() +
                                     QStringLiteral(" отличается от импортированный. Продолжить. Да/Нет?");
            // Yes frees the line for another export although the old document stays; No leaves the
            // flag as it was. Either way the line is saved below.
            if (AskUser(QStringLiteral("Предупреждение"), question, TMsgKind::Warning, mbYes | mbNo) == mrYes)
                SetIsExported(0);
        } else {
            money->Delete();
            SetIsExported(0);
        }
    }
    SetModified(true);
    Save();
}

// --- look-ups and list operations ---

TpdBankMoneyDoc *FindPrevBankMoneyDoc(TDMSession *session, TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    return FindStatement<TpdBankMoneyDoc>(session, TpdBankMoneyDoc::Class(), false, docId, bankAccId, date);
}

// Loads the Auto class because its mapper reads the stored closing balance that its RecalcOstIn
// needs.
TpdBankMoneyDocAuto *FindPrevBankMoneyDocAuto(TDMSession *session, TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    return FindStatement<TpdBankMoneyDocAuto>(session, TpdBankMoneyDocAuto::Class(), false, docId, bankAccId, date);
}

TpdBankMoneyDoc *FindLaterBankMoneyDoc(TDMSession *session, TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    return FindStatement<TpdBankMoneyDoc>(session, TpdBankMoneyDoc::Class(), true, docId, bankAccId, date);
}

// Adds the lines to the statement in the order of their credit sums and saves each at once. The
// caller's list is sorted in place, and the statement must already have its identifier, which ties
// the lines to it.
void AttachLinesToStatement(TpdBankMoneyDoc *statement, TpdBankMoneyLineList *lines)
{
    lines->Sort(QStringLiteral("PsumObKt"));
    TpdBankMoneyLineList *own = statement->BankLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdBankMoneyLine *source = lines->Item(i);
        own->AppendObject(source);
        auto *target = static_cast<TpdBankMoneyLine *>(own->GetCurrent());
        target->SetDocId(statement->GetID());
        target->SetModified(true);
        target->Save();
    }
}

void AttachAllFreeLines(TpdBankMoneyDoc *statement)
{
    TFWPtr<TpdBankMoneyLineList> free(ListBySQLFile<TpdBankMoneyLineList>(
        statement->GetSession(), TpdBankMoneyLine::Class(), QStringLiteral("CreateAllLines"), {}));
    AttachLinesToStatement(statement, free.get());
}

// Takes the lines that came from payment documents off the statement. Lines without a parent are
// passed over, because Delete would really remove them.
void DetachPaymentLines(TpdBankMoneyLineList *lines)
{
    // From the end, so that a line leaving the list on Free does not shift the ones still to be
    // visited.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        TpdBankMoneyLine *line = lines->Item(i);
        if (line->ParentID().isNull())
            continue;
        line->Delete();
        line->Free();
    }
}

TpdBankMoneyLineList *CreateBankMoneyLineListByParent(TDMSession *session, TObjectID parentId)
{
    return ListBySQLFile<TpdBankMoneyLineList>(session, TpdBankMoneyLine::Class(), QStringLiteral("CreateByParentID"),
                                               {{QStringLiteral("ParentID"), IdValue(parentId)}}, true);
}

// --- storage ---

void TdmBankMoneyDoc::SelectPrev(TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    // The statement this one follows: an earlier date, or the same date with
    // a smaller identifier, the latest of them. Another statement of the
    // account on the same day must not make the statement its own predecessor.
    SelectNeighbour(false, docId, bankAccId, date);
}

void TdmBankMoneyDoc::SelectLater(TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    // The statement that follows this one: a later date, or the same date
    // with a larger identifier, the earliest of them.
    SelectNeighbour(true, docId, bankAccId, date);
}

// The comparison and the sort order flip together, so the nearest statement is the first row, the
// one FindStatement takes. With statements 10 and 12 at the same date value, 10 is found before 12
// and 12 after 10. A statement without an identifier is searched as 0, so a stored one of the same
// date counts as later, not as previous.
void TdmBankMoneyDoc::SelectNeighbour(bool later, TObjectID docId, TObjectID bankAccId, TDateTime date)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("BankAccID"), IdValue(bankAccId));
    params.SetValue(QStringLiteral("Dat"), date.toQDateTime());
    params.SetValue(QStringLiteral("ID"), IdValue(docId));
    const QString beyond = later ? QStringLiteral(">") : QStringLiteral("<");
    const QString order = later ? QString() : QStringLiteral(" desc");
    RunSQLParams(GetSelectAllSQL() + QStringLiteral(" where bank_acc_id = :BankAccID and (dat ") + beyond +
                     QStringLiteral(" :Dat or (dat = :Dat and fin_money_bank_doc_id ") + beyond +
                     QStringLiteral(" :ID)) order by dat") + order + QStringLiteral(", fin_money_bank_doc_id") + order,
                 QString(), &params, nullptr);
}

// Ties each property to its column, with the referenced table for a foreign key. Names and text
// lengths have to agree with the table script below. The closing balance columns are left to
// TdmBankMoneyDocAuto.
void TdmBankMoneyDoc::DeclareColumns()
{
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdBankMoneyDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("DatFrom"), 0, 0, none, QStringLiteral("date_from"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_id"));
    CreateSyncedParam(pd, QStringLiteral("BalArtId"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("balance_article_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, none, QStringLiteral("Course"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("PsumOstIn"), 0, 0, none, QStringLiteral("psum_ost_in"));
    CreateSyncedParam(pd, QStringLiteral("PsumOstInNde"), 0, 0, none, QStringLiteral("psum_ost_in_nde"));
    CreateSyncedParam(pd, QStringLiteral("PsumObDt"), 0, 0, none, QStringLiteral("psum_ob_dt"));
    CreateSyncedParam(pd, QStringLiteral("PsumObDtNde"), 0, 0, none, QStringLiteral("psum_ob_dt_nde"));
    CreateSyncedParam(pd, QStringLiteral("PsumObKt"), 0, 0, none, QStringLiteral("psum_ob_kt"));
    CreateSyncedParam(pd, QStringLiteral("PsumObKtNde"), 0, 0, none, QStringLiteral("psum_ob_kt_nde"));
    CreateSyncedParam(pd, QStringLiteral("NumStr"), 0, 250, none, QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("IsExported"), 0, 1, none, QStringLiteral("is_exported"));
    CreateSyncedParam(pd, QStringLiteral("ImpLog"), 0, 2000, none, QStringLiteral("ImpLog"));
}

void TdmBankMoneyDocAuto::DeclareColumns()
{
    TdmBankMoneyDoc::DeclareColumns();
    const QMetaObject *pd = &TpdBankMoneyDocAuto::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("PsumRestOut"), 0, 0, QString(), QStringLiteral("psum_ost_out"));
    CreateSyncedParam(pd, QStringLiteral("PsumRestOutNde"), 0, 0, QString(), QStringLiteral("psum_ost_out_nde"));
}

void TdmBankMoneyLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdBankMoneyLine::staticMetaObject;
    const QString none;
    const QString account = QStringLiteral("ORG_BANK_ACC");
    const QString balance = QStringLiteral("FIN_BALANCE_ARTICLE");
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 250, none, QStringLiteral("Num"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccOrgId"), 0, 0, account, QStringLiteral("bank_acc_org_id"));
    CreateSyncedParam(pd, QStringLiteral("BankKodOrg"), 0, 250, none, QStringLiteral("bank_kod_org"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 2000, none, QStringLiteral("Rem"));
    CreateSyncedParam(pd, QStringLiteral("SummaBankPercent"), 0, 0, none, QStringLiteral("summa_bank_percent"));
    CreateSyncedParam(pd, QStringLiteral("PsumObDt"), 0, 0, none, QStringLiteral("psum_ob_dt"));
    CreateSyncedParam(pd, QStringLiteral("PsumObDtNde"), 0, 0, none, QStringLiteral("psum_ob_dt_nde"));
    CreateSyncedParam(pd, QStringLiteral("PsumObKt"), 0, 0, none, QStringLiteral("psum_ob_kt"));
    CreateSyncedParam(pd, QStringLiteral("PsumObKtNde"), 0, 0, none, QStringLiteral("psum_ob_kt_nde"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceId"), 0, 0, balance, QStringLiteral("fin_balance_article_id"));
    CreateSyncedParam(pd, QStringLiteral("FinAnaliticaId"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_analitica_id"));
    // Not a foreign key: a free line may also come from a money document.
    CreateSyncedParam(pd, QStringLiteral("ParentID"), 0, 0, none, QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("DocDat"), 0, 0, none, QStringLiteral("doc_dat"));
    CreateSyncedParam(pd, QStringLiteral("DocName"), 0, 250, none, QStringLiteral("doc_name"));
    CreateSyncedParam(pd, QStringLiteral("DocFoundation"), 0, 250, none, QStringLiteral("doc_foundation"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceAccountId"), 0, 0, balance,
                      QStringLiteral("fin_balance_account_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, account, QStringLiteral("bank_acc_id"));
    // Gives An1ID with an1_id up to An5ID with an5_id; the table has just these five columns, so
    // more slots would need new columns in the script as well.
    for (int slot = 1; slot <= TpdBankMoneyLine::AnalyticSlots; ++slot)
        CreateSyncedParam(pd, QStringLiteral("An%1ID").arg(slot), 0, 0, QStringLiteral("WIRE_NSI"),
                          QStringLiteral("an%1_id").arg(slot));
    CreateSyncedParam(pd, QStringLiteral("KodExp"), 0, 250, none, QStringLiteral("kod_exp"));
    CreateSyncedParam(pd, QStringLiteral("IsExported"), 0, 1, none, QStringLiteral("is_exported"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumDoc"), 0, 0, none, QStringLiteral("psum_doc"));
}

namespace {

// Money amounts as numbers of 18 digits with 6 decimals. The reference to
// the payment documents is not a foreign key: a free line may also come
// from a bank money document.
const char BankStatementTablesScript[] = R"sql(
CREATE TABLE fin_money_bank_doc (
  fin_money_bank_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  date_from TIMESTAMP,
  bank_acc_id NUMERIC(18,0),
  balance_article_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  Course NUMERIC(18,6),
  Info VARCHAR(250),
  psum_ost_in NUMERIC(18,6),
  psum_ost_in_nde NUMERIC(18,6),
  psum_ob_dt NUMERIC(18,6),
  psum_ob_dt_nde NUMERIC(18,6),
  psum_ob_kt NUMERIC(18,6),
  psum_ob_kt_nde NUMERIC(18,6),
  num VARCHAR(250),
  is_exported NUMERIC(1,0),
  ImpLog VARCHAR(2000),
  psum_ost_out NUMERIC(18,6),
  psum_ost_out_nde NUMERIC(18,6),
  PRIMARY KEY (fin_money_bank_doc_id));
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_bank_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX fin_money_bank_doc_acc_dat ON fin_money_bank_doc (bank_acc_id, dat);
CREATE TABLE fin_money_bank_line (
  fin_money_bank_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_money_bank_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  Num VARCHAR(250),
  org_id NUMERIC(18,0),
  bank_acc_org_id NUMERIC(18,0),
  bank_kod_org VARCHAR(250),
  Rem VARCHAR(2000),
  summa_bank_percent NUMERIC(18,6),
  psum_ob_dt NUMERIC(18,6),
  psum_ob_dt_nde NUMERIC(18,6),
  psum_ob_kt NUMERIC(18,6),
  psum_ob_kt_nde NUMERIC(18,6),
  fin_balance_article_id NUMERIC(18,0),
  fin_analitica_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  doc_dat TIMESTAMP,
  doc_name VARCHAR(250),
  doc_foundation VARCHAR(250),
  fin_balance_account_id NUMERIC(18,0),
  bank_acc_id NUMERIC(18,0),
  an1_id NUMERIC(18,0),
  an2_id NUMERIC(18,0),
  an3_id NUMERIC(18,0),
  an4_id NUMERIC(18,0),
  an5_id NUMERIC(18,0),
  kod_exp VARCHAR(250),
  is_exported NUMERIC(1,0),
  currency_id NUMERIC(18,0),
  psum_doc NUMERIC(18,6),
  PRIMARY KEY (fin_money_bank_line_id));
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (fin_money_bank_doc_id) REFERENCES fin_money_bank_doc;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (bank_acc_org_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (fin_balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (fin_analitica_id) REFERENCES fin_article;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (fin_balance_account_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (an1_id) REFERENCES wire_nsi;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (an2_id) REFERENCES wire_nsi;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (an3_id) REFERENCES wire_nsi;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (an4_id) REFERENCES wire_nsi;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (an5_id) REFERENCES wire_nsi;
ALTER TABLE fin_money_bank_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX fin_money_bank_line_parent ON fin_money_bank_line (parent_id);
CREATE INDEX fin_money_bank_line_dat_num ON fin_money_bank_line (doc_dat, Num);
)sql";

} // namespace

void RegisterBankStatements()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdBankMoneyDoc::Class(), TpdBankMoneyDoc::GetClassCaption());
    RegisterPDClass(TpdBankMoneyDocAuto::Class(), TpdBankMoneyDocAuto::GetClassCaption());
    RegisterPDClass(TpdBankMoneyLine::Class(), TpdBankMoneyLine::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdBankMoneyDoc::Class(), TdmBankMoneyDoc::Class());
    factory->RegisterClasses(TpdBankMoneyDocAuto::Class(), TdmBankMoneyDocAuto::Class());
    factory->RegisterClasses(TpdBankMoneyLine::Class(), TdmBankMoneyLine::Class());
    // The script's foreign keys name tables it does not create, such as org_bank_acc, currency and
    // wire_nsi, so those have to exist before it runs.
    RegisterSchemaScript(QStringLiteral("bank.statements.tables"), BankOrder + 10,
                         QString::fromUtf8(BankStatementTablesScript));
}
