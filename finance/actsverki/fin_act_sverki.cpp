/*
 * Fills a reconciliation act for a counterparty, contract and period with lines for debts,
 * payments and accounting entries, and derives the opening balance, turnover and closing balance
 * of each currency found. Filling needs an act with an identifier, so it saves a new one first,
 * clears old lines, runs named SQL scripts and ends by recalculating the turnover rows. One act
 * class builds lines object by object, the other lets scripts insert them in bulk. Line and
 * turnover lists are read on first use and cached until dropped. Several setters recalculate
 * dependent fields on an idle object, so the order of assignments matters.
 */
#include "actsverki/fin_act_sverki.h"

#include "actsverki/fin_act_sverki_dm.h"
#include "db/db_dialect.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "nsi/ref_nsi.h"
#include "settings/fin_settings.h"
#include "shell_states.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

// The seven values every script of an act gets as its variables.
const QStringList &ActScriptNames()
{
    // FillScriptValues supplies values by position, so the order here must match the order there.
    static const QStringList names{QStringLiteral("OrgId"),         QStringLiteral("ContractId"),
                                   QStringLiteral("DatBeg"),        QStringLiteral("DatEnd"),
                                   QStringLiteral("TaskID"),        QStringLiteral("OrgTreeId"),
                                   QStringLiteral("NotUsePrevious")};
    return names;
}

// The date value counts in days, so 31 March becomes 1 April. Consecutive acts join when one
// starts on the next day after the other ends.
TDateTime NextDay(TDateTime date)
{
    return TDateTime(date.value() + 1);
}

// Uses the shortest digits that read back as the same number, so 12 prints as 12 and 12.5 as 12.5,
// without trailing zeros.
QString NumText(double num)
{
    return QString::number(num, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// --- TpdActSverkiDoc ---

QString TpdActSverkiDoc::PeriodQuestion(TDateTime previousEnd)
{
    return QStringLiteral(" Дата начала периода не совпадает с датой предыдущего акта конца периода.") +
           QStringLiteral(" (") + DateToStr(previousEnd) + QStringLiteral(")") + QLatin1Char('\n') +
           QStringLiteral("Сохранить документ?");
}

// Serves the payment, manual and entry lists, which differ just in the mapper method that selects
// them. The list is stored in the member passed by reference, so later calls return the same
// object. An act without an identifier has nothing to select by and gets an empty list that can
// still be appended to. That list stays cached even after the act is saved, until DropActLists.
template<class L>
L *TpdActSverkiDoc::ActLineList(L *&list, void (IdmActSverkiLine::*select)(TObjectID))
{
    if (!list) {
        if (HasID()) {
            const TObjectID id = GetID();
            list = CreateListFromMapper<IdmActSverkiLine, L>(this, &TpdActSverkiLine::Class(),
                                                             [&](IdmActSverkiLine *dm) { (dm->*select)(id); });
        } else {
            list = TPDList::CreateFromDM<L>(this, nullptr, &TpdActSverkiLine::Class());
        }
    }
    return list;
}

TpdActSverkiLineList *TpdActSverkiDoc::LinesVyp()
{
    return ActLineList(m_linesVyp, &IdmActSverkiLine::SelectMoneyDocLines);
}

TpdActSverkiLineList *TpdActSverkiDoc::LinesManual()
{
    return ActLineList(m_linesManual, &IdmActSverkiLine::SelectManualLines);
}

TpdActSverkiLineList *TpdActSverkiDoc::LinesWire()
{
    return ActLineList(m_linesWire, &IdmActSverkiLine::SelectWireLines);
}

TpdActSverkiLineList *TpdActSverkiDoc::AccountLines()
{
    return static_cast<TpdActSverkiLineList *>(GetLines());
}

TpdFinActSverkiDocOborotList *TpdActSverkiDoc::LinesOborot()
{
    if (!m_linesOborot) {
        if (HasID()) {
            const TObjectID id = GetID();
            m_linesOborot = CreateListFromMapper<IdmFinActSverkiDocOborot, TpdFinActSverkiDocOborotList>(
                this, &TpdFinActSverkiDocOborot::Class(), [&](IdmFinActSverkiDocOborot *dm) { dm->SelectByAct(id); });
        } else {
            m_linesOborot =
                TPDList::CreateFromDM<TpdFinActSverkiDocOborotList>(this, nullptr, &TpdFinActSverkiDocOborot::Class());
        }
    }
    return m_linesOborot;
}

// Covers the four lists cached by this class, not the account lines, which the base class holds.
// Each member is cleared before its list is freed, so a getter called meanwhile or later builds a
// new list instead of returning a dead one. Pointers to items obtained earlier must not be used
// afterwards.
void TpdActSverkiDoc::DropActLists()
{
    for (TPDList **list : {reinterpret_cast<TPDList **>(&m_linesVyp), reinterpret_cast<TPDList **>(&m_linesManual),
                           reinterpret_cast<TPDList **>(&m_linesWire), reinterpret_cast<TPDList **>(&m_linesOborot)}) {
        if (*list) {
            TPDList *dropped = *list;
            *list = nullptr;
            dropped->Free();
        }
    }
}

// The cached lists hold rows of the act loaded before; without the drop the getters would keep
// returning them under the new identifier.
void TpdActSverkiDoc::Load(TObjectID id)
{
    DropActLists();
    TpdFlowDocDatNum::Load(id);
}

// Another counterparty makes the period and the lines obsolete, but just when the value really
// changes on an idle object, so assigning the same identifier deletes nothing. Turnover rows are
// kept here, whereas SetContractId removes them too.
void TpdActSverkiDoc::SetOrgId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) && IsIdle()) {
        SetDefaultPeriod();
        DeleteLines(true, false);
    }
}

void TpdActSverkiDoc::SetOrgTreeId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_orgTreeId, m_orgTree), m_orgTree, value) && IsIdle()) {
        SetDefaultPeriod();
        DeleteLines(true, false);
    }
}

void TpdActSverkiDoc::SetContractId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value) || !IsIdle())
        return;
    SetDefaultPeriod();
    // The contract can only move the start forward. If the previous act ended on 31 March, the
    // default start is 1 April, and a contract that begins on 15 April moves it to 15 April. This
    // must follow SetDefaultPeriod, which would otherwise set the start after the contract was
    // considered.
    if (!value.isNull() && Contract()->DatBeg() > m_datBeg)
        SetDatBeg(Contract()->DatBeg());
    DeleteLines(true, true);
}

void TpdActSverkiDoc::SetEmployesID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value);
}

void TpdActSverkiDoc::SetParentId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}

QString TpdActSverkiDoc::DocInfo()
{
    if (!HasID())
        return QString();
    return QStringLiteral("№") + NumText(Num()) + QStringLiteral(" от ") + DateToStr(Dat());
}

void TpdActSverkiDoc::SetDat(TDateTime value)
{
    // The comparison has to come before the base setter, which overwrites the old date.
    const bool changed = Dat() != value;
    TpdFlowDocDatNum::SetDat(value);
    if (changed && IsIdle())
        SetDefaultPeriod();
}

const TPDClass *TpdActSverkiDoc::LineClass()
{
    return &TpdActSverkiLine::Class();
}

// Payment and entry lines always go; the flags add the account and manual lines and the turnover
// rows. Nothing happens for an act without an identifier. The getters read lists not loaded yet,
// so stored rows are deleted even if nobody has looked at them.
void TpdActSverkiDoc::DeleteLines(bool accountAndManual, bool turnover)
{
    if (!HasID())
        return;
    TSaveScope scope(GetSession());
    const auto deleteAll = [](TPDList *list) {
        // Free() takes the item out of its list, so the loop runs from the end to keep the
        // remaining indexes valid. Items never saved have no row to delete and are just freed.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            TPDObject *item = list->GetItem(i);
            if (item->HasID())
                item->Delete();
            item->Free();
        }
    };
    deleteAll(LinesVyp());
    deleteAll(LinesWire());
    if (accountAndManual) {
        deleteAll(GetLines());
        deleteAll(LinesManual());
    }
    if (turnover)
        deleteAll(LinesOborot());
    scope.Done();
}

// Dependent rows go before the act itself. Manual lines are deleted separately because DeleteLines
// would take the account lines along with them, and those are not touched here. The lists are
// dropped afterwards, since their items stand for rows that are gone.
void TpdActSverkiDoc::Delete()
{
    TSaveScope scope(GetSession());
    if (HasID()) {
        DeleteLines(false, true);
        const auto deleteAll = [](TPDList *list) {
            for (int i = list->GetCount() - 1; i >= 0; --i) {
                if (list->GetItem(i)->HasID())
                    list->GetItem(i)->Delete();
            }
        };
        deleteAll(LinesManual());
        DropActLists();
    }
    TpdFlowDocDatNum::Delete();
    scope.Done();
}

// The result is never null: when no earlier act is found, the caller gets a new act without an
// identifier and must test HasID(). The caller also has to free it. Until release() the local
// owner holds the object, so it is not leaked if Load throws.
TpdActSverkiDoc *TpdActSverkiDoc::CreateLastBefore(TFWObject *owner, TObjectID orgTreeId, TObjectID orgId,
                                                   TObjectID contractId, TDateTime date)
{
    TFWPtr<TpdActSverkiDocList> found(CreateListFromMapper<IdmActSverkiDoc, TpdActSverkiDocList>(
        owner, &TpdActSverkiDoc::Class(),
        [&](IdmActSverkiDoc *dm) { dm->SelectLastBefore(orgTreeId, orgId, contractId, date); }));
    auto result = MakeOwned(TFWObject::Create<TpdActSverkiDoc>(owner));
    if (found->GetCount() > 0)
        result->Load(found->Item(0)->GetID());
    return result.release();
}

void TpdActSverkiDoc::SetDefaultPeriod()
{
    TDMSession *session = GetSession();
    const TDateTime kassirDate = GetKassirDate(session);
    // The cash date doubles as the mark of a start not chosen yet. Any other non-empty start is
    // kept, and then the number is not touched either, so later changes of counterparty or date
    // leave an established period alone.
    if (!m_datBeg.isEmpty() && m_datBeg != kassirDate)
        return;
    TFWPtr<TpdActSverkiDoc> previous(CreateLastBefore(session, OrgTreeId(), OrgId(), ContractId(), Dat()));
    if (previous->HasID()) {
        // Continues the chain: after act 4 that ended on 31 March this one starts on 1 April with
        // number 5. Without a previous act the numbering starts at 1, from the contract's start
        // date or, without a contract, from the cash date.
        SetDatBeg(NextDay(previous->DatEnd()));
        SetNum(previous->Num() + 1);
        return;
    }
    SetDatBeg(!ContractId().isNull() ? Contract()->DatBeg() : kassirDate);
    SetNum(1);
}

// Missing fields and a missing counterparty raise an exception; one of the two counterparty
// references is enough. A doubtful period is just a question to the user, and any answer but Yes
// aborts. With the setting that ignores previous acts switched on, the period is not questioned at
// all.
void TpdActSverkiDoc::CheckFilledAndPeriod()
{
    if (Dat().isEmpty() || Num() == 0 || m_datBeg.isEmpty() || m_datEnd.isEmpty())
        throw Exception(NotFilledMessage());
    if (OrgTreeId().isNull() && OrgId().isNull())
        throw Exception(NoCounterpartyMessage());
    TDMSession *session = GetSession();
    TFWPtr<TpdActSverkiDoc> previous(CreateLastBefore(session, OrgTreeId(), OrgId(), ContractId(), m_datEnd));
    if (GetActNotUseApplyed(session))
        return;
    // A first act has no predecessor and so no gap. After an act that ended on 31 March, a start
    // on 1 April passes, while 2 April or 31 March leads to the question.
    const bool gap = previous->HasID() && NextDay(previous->DatEnd()) != m_datBeg;
    if (!gap && m_datBeg <= m_datEnd)
        return;
    if (AskUser(QStringLiteral("Вопрос"), PeriodQuestion(previous->DatEnd()), TMsgKind::Confirmation, mbYes | mbNo,
                mbNo) != mrYes)
        Abort();
}

bool TpdActSverkiDoc::CheckNumExists()
{
    return MapperInterface<IdmActSverkiDoc>(this)->NumberExistsInYear(NumText(Num()), Dat(), ContractId(), OrgTreeId(),
                                                                      OrgId(), FlowProcessInID(), GetID());
}

TObjectID TpdActSverkiDoc::TaskIdOfProcess()
{
    return FlowProcessInID().isNull() ? TObjectID() : FlowProcessIn()->TaskID();
}

TpdActSverkiDoc::TFillValues TpdActSverkiDoc::FillScriptValues(bool notUsePrevious)
{
    TFillValues result;
    for (const QString &name : ActScriptNames())
        result.names << name;
    // The values follow the order of ActScriptNames one for one. Identifiers are bound as doubles,
    // and an act outside any process passes the empty task identifier.
    result.values << OrgId().toDouble() << ContractId().toDouble() << QVariant::fromValue(m_datBeg)
                  << QVariant::fromValue(m_datEnd) << TaskIdOfProcess().toDouble() << OrgTreeId().toDouble()
                  << notUsePrevious;
    return result;
}

void TpdActSverkiDoc::AddAccountLine(TpdMoneyControl *debt)
{
    auto *line = static_cast<TpdActSverkiLine *>(GetLines()->Append());
    line->SetDocId(GetID());
    line->SetMoneyControlId(debt->GetID());
    line->SetPsumAccount(debt->PsumAccount());
    line->SetDatLine(debt->DatInvoice());
    line->SetNumDoc(debt->NumDoc());
    line->SetCurrencyDogId(debt->CurrencyId());
    line->SetOrgId(debt->OrgID());
    line->Save();
}

void TpdActSverkiDoc::AddPaymentLine(TpdFinMoneyLine2Org *source)
{
    TpdFinMoneyDoc2 *doc = source->MoneyDoc();
    auto *line = static_cast<TpdActSverkiLine *>(LinesVyp()->Append());
    line->SetDocId(GetID());
    line->SetMoneyDocId(source->GetDocId());
    line->SetMoneyDocContractId(source->GetID());
    // Money received counts as plus and money paid out as minus: a payment of 500 out is stored as
    // -500. This has to follow SetMoneyDocContractId, which on an idle line fills the same field
    // with the unsigned sum.
    line->SetPsumOplCurrDog(source->PsumCur() * (source->PsumIn() != 0 ? 1 : -1));
    line->SetPsumOplCurr(source->PsumIn() != 0 ? source->PsumIn() : source->PsumOut());
    if (doc) {
        line->SetCurrencyOplId(doc->CurrencyId());
        line->SetDatLine(doc->DatWire());
    }
    line->SetCurrencyDogId(source->CurrencyId());
    // Changing the date or the contract currency on an idle line looks up a rate from the
    // database, so the payment's own rate is set after both or it would be overwritten.
    line->SetCourseOplDog(source->Course());
    if (doc) {
        line->SetNumDoc(NumText(doc->Num()));
        line->SetInfo(doc->FlowProcessName());
        line->SetOrgId(doc->OrgId());
    }
    line->Save();
}

// Works in one save scope, and an exception on the way leaves before Done(). The lines carry the
// act's identifier, so a new act is saved first. Just the payment and entry lines are cleared
// beforehand; account and manual lines remain.
void TpdActSverkiDoc::FillLines(bool recalcBalances)
{
    TDMSession *session = GetSession();
    TSaveScope scope(session);
    const bool notUsePrevious = GetActNotUseApplyed(session);
    if (!HasID())
        Save();
    DeleteLines(false, false);
    const TFillValues script = FillScriptValues(notUsePrevious);
    // The same seven values are given both as the script's variables and as bound parameters.
    TSQLParams params;
    for (int i = 0; i < script.names.size(); ++i)
        params.SetValue(script.names.at(i).toString(), script.values.at(i));

    TFWPtr<TpdMoneyControlList> debts(TPDList::CreateBySQLFile<TpdMoneyControlList>(
        session, &TpdMoneyControl::Class(), script.values, script.names, QStringLiteral("CreateToAct"), &params));
    for (int i = 0; i < debts->GetCount(); ++i)
        AddAccountLine(debts->Item(i));

    TFWPtr<TpdFinMoneyLine2OrgList> payments(TPDList::CreateBySQLFile<TpdFinMoneyLine2OrgList>(
        session, &TpdFinMoneyLine2Org::Class(), script.values, script.names, QStringLiteral("CreateToAct"), &params));
    for (int i = 0; i < payments->GetCount(); ++i) {
        TpdFinMoneyLine2Org *payment = payments->Item(i);
        // A payment row with neither an incoming nor an outgoing sum would add nothing to the act
        // and gets no line.
        if (payment->PsumIn() != 0 || payment->PsumOut() != 0)
            AddPaymentLine(payment);
    }

    const std::unique_ptr<TSQLQuery> wires = session->CreateQuery();
    OpenClassSQLFile(session, &TpdActSverkiLine::Class(), wires.get(), script.values, script.names,
                     QStringLiteral("CreateToActWire"), &params);
    // Columns are read by position, so the script must return entry identifier, date, number,
    // currency, rate, sum and description in this order. An entry has a single currency and sum,
    // which fill both the contract side and the payment side. The rate is set after date and
    // currency for the same reason as in AddPaymentLine.
    for (wires->First(); !wires->Eof(); wires->Next()) {
        auto *line = static_cast<TpdActSverkiLine *>(LinesWire()->Append());
        line->SetDocId(GetID());
        line->SetWireID(IDFromValue(wires->RawValue(0)));
        line->SetDatLine(wires->Field(1)->AsDateTime());
        line->SetNumDoc(wires->Field(2)->AsString());
        const TObjectID currency = IDFromValue(wires->RawValue(3));
        line->SetCurrencyDogId(currency);
        line->SetCurrencyOplId(currency);
        line->SetCourseOplDog(wires->Field(4)->AsFloat());
        const double sum = wires->Field(5)->AsFloat();
        line->SetPsumAccount(sum);
        line->SetPsumOplCurrDog(sum);
        line->SetPsumOplCurr(sum);
        line->SetInfo(wires->Field(6)->AsString());
        line->SetOrgId(OrgId());
        line->Save();
    }
    wires->Close();
    // Comes last because the turnovers are summed from the lines saved above.
    RecalcOborot(recalcBalances);
    scope.Done();
}

// Reserves count consecutive identifiers and returns the first; the others follow at intervals of
// IncObjectID. Raw values are scaled by TObjectID::Scale, hence the scaled step. In the shared
// mode NextID is moved past the range: with an increment of 1, NextID at 300 and a count of 5, the
// caller gets 300 to 304 and NextID becomes 305.
TObjectID TakeRowIDs(TDMSession *session, const TPDClass &rowClass, qint64 count)
{
    if (IncObjectID <= 0)
        IncObjectID = DefaultIncObjectID;
    const qint64 step = qint64(IncObjectID) * TObjectID::Scale;
    TDMObject *dm = session->GetDMObjectForClass(&rowClass);
    if (UseSeparateID == 0) {
        // The current block is made to hold them all, then they are used up.
        dm->ReserveIDs(qMax<qint64>(count, IDBlockFactor + 1));
        const TObjectID first = NextID;
        NextID = TObjectID::fromRaw(NextID.raw() + step * count);
        return first;
    }
    // One sequence call for the whole range.
    const TObjectID last =
        session->GetSequenceValue(IDSequenceName(UseSeparateID, dm->TableName()), int(IncObjectID * count));
    // The sequence gives the end of the range, so the start is counted back. With an increment of
    // 1, a count of 5 and a returned value of 205, the first identifier is 201.
    return TObjectID::fromRaw(last.raw() - step * (count - 1));
}

// --- TpdActSverkiDoc2 ---

void TpdActSverkiDoc2::FillLines(bool recalcBalances)
{
    // Identifiers from the sequence book are given one at a time: the lines
    // are then built object by object.
    if (UseSeparateID == IDModeSequenceBook) {
        TpdActSverkiDoc::FillLines(recalcBalances);
        return;
    }
    TDMSession *session = GetSession();
    TSaveScope scope(session);
    const bool notUsePrevious = GetActNotUseApplyed(session);
    // The lines the scripts insert take the journal's automatic state.
    TFWPtr<TpdCondition> condition(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;IsAuto"), QVariantList{12041, 1, 1}));
    if (!HasID())
        Save();
    DeleteLines(false, false);
    const TFillValues script = FillScriptValues(notUsePrevious);
    TSQLParams params;
    // The scripts write lines under this identifier, which is why a new act is saved before the
    // parameters are built.
    params.SetValue(QStringLiteral("DocID"), GetID().toDouble());
    for (int i = 0; i < script.names.size(); ++i)
        params.SetValue(script.names.at(i).toString(), script.values.at(i));
    params.SetValue(QStringLiteral("ChangeTime"), QVariant::fromValue(TDateTime::Now()));
    params.SetValue(QStringLiteral("Owner"), CurrentUserName());
    // Zero stands for no matching state, so the scripts run even when the journal has none.
    params.SetValue(QStringLiteral("ConditionId"), condition->HasID() ? condition->GetID().toDouble() : 0.0);
    RunMergeScript(&TpdMoneyControl::Class(), QStringLiteral("CreateToActMerge"), script, params);
    RunMergeScript(&TpdFinMoneyLine2Org::Class(), QStringLiteral("CreateToActMerge"), script, params);
    RunMergeScript(&TpdActSverkiLine::Class(), QStringLiteral("CreateToActWireMerge"), script, params);
    // The line lists are read again with what the scripts inserted; the
    // account lines join the act's list, which a card may be showing.
    DropActLists();
    TFWPtr<TpdFlowLineDatNumList> stored(
        TpdFlowLineDatNumList::CreateByDoc(session, TpdActSverkiLine::Class(), GetID()));
    // Lines already in the act's list keep their objects, and just identifiers missing from it are
    // appended and loaded. Without this check the account lines kept by DeleteLines would appear
    // twice.
    QSet<TObjectID> held;
    TPDList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        held << lines->GetItem(i)->GetID();
    for (int i = 0; i < stored->GetCount(); ++i) {
        const TObjectID id = stored->GetItem(i)->GetID();
        if (!held.contains(id))
            lines->Append()->Load(id);
    }
    RecalcOborot(recalcBalances);
    scope.Done();
}

// Runs the same script twice: first with CountOnly true to learn how many lines it would insert,
// then with CountOnly false to insert them under a range of identifiers reserved in between. With
// no rows to insert, no identifiers are used up. FirstID, IDStep and RowCount stay in the shared
// parameters and are overwritten by the next script that has rows.
void TpdActSverkiDoc2::RunMergeScript(const TPDClass *table, const QString &name, const TFillValues &script,
                                      TSQLParams &params)
{
    TDMSession *session = GetSession();
    QVariantList names = script.names;
    QVariantList values = script.values;
    names << QStringLiteral("CountOnly");
    values << true;
    const std::unique_ptr<TSQLQuery> count = session->CreateQuery();
    OpenClassSQLFile(session, table, count.get(), values, names, name, &params);
    count->First();
    const qint64 rows = count->Eof() ? 0 : qint64(count->Field(0)->AsFloat());
    count->Close();
    if (rows <= 0)
        return;
    // The identifiers of the inserted lines come from the program's own
    // allocation, so that lines saved later never collide with them.
    const TObjectID first = TakeRowIDs(session, TpdActSverkiLine::Class(), rows);
    params.SetValue(QStringLiteral("FirstID"), first.toDouble());
    params.SetValue(QStringLiteral("IDStep"), double(IncObjectID));
    // Never more rows than identifiers were taken for.
    params.SetValue(QStringLiteral("RowCount"), double(rows));
    // Relies on CountOnly having been appended last; another variable added after it would be
    // switched instead.
    values.last() = false;
    OpenClassSQLFile(session, table, nullptr, values, names, name, &params);
}

// Finds the currencies in use, then creates or updates one turnover row for each. The previous act
// is looked up by the start of the period, not by the act's date. It may be an empty act without
// an identifier, whose turnover list is empty.
void TpdActSverkiDoc::RecalcOborot(bool recalcBalances)
{
    TDMSession *session = GetSession();
    TSaveScope scope(session);
    TFWPtr<TpdActSverkiDoc> previous(CreateLastBefore(session, OrgTreeId(), OrgId(), ContractId(), m_datBeg));
    QList<TObjectID> currencies;
    const auto collect = [&](TObjectID currency) {
        if (!currency.isNull() && !currencies.contains(currency))
            currencies << currency;
    };
    TpdFinActSverkiDocOborotList *previousRows = previous->LinesOborot();
    for (int i = previousRows->GetCount() - 1; i >= 0; --i) {
        // A balance left open must be carried on even if the new period has no movement in that
        // currency. A currency settled to zero gets a row just when one of the lines uses it.
        if (previousRows->Item(i)->BalanceOut() != 0)
            collect(previousRows->Item(i)->CurrencyId());
    }
    // Payment lines count under the currency of the payment, the other three lists under the
    // currency of the contract.
    const auto collectLines = [&](TPDList *lines, bool paymentCurrency) {
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdActSverkiLine *>(lines->GetItem(i));
            collect(paymentCurrency ? line->CurrencyOplId() : line->CurrencyDogId());
        }
    };
    collectLines(LinesVyp(), true);
    collectLines(GetLines(), false);
    collectLines(LinesManual(), false);
    collectLines(LinesWire(), false);

    const bool notUsePrevious = GetActNotUseApplyed(session);
    for (const TObjectID currency : currencies) {
        TpdFinActSverkiDocOborot *row = LinesOborot()->OfCurrency(currency);
        const bool isNew = row == nullptr;
        if (isNew)
            row = static_cast<TpdFinActSverkiDocOborot *>(LinesOborot()->Append());
        row->SetActSverkiDocId(GetID());
        row->SetCurrencyId(currency);
        // The opening balance of an existing row is kept unless the caller asks for recalculation,
        // so a value taken from a parent act survives a refill.
        if (isNew || recalcBalances)
            row->SetBalanceIn(CalcOpeningBalance(previousRows, notUsePrevious, currency, previous->GetID()));
        row->SetOborotDt(GetTurnover(1, currency));
        row->SetOborotKt(GetTurnover(2, currency));
        // An opening balance of 100 with turnovers of 50 debit and 30 credit closes at 120. The
        // next act takes this figure as its opening balance.
        row->SetBalanceOut(row->BalanceIn() + row->OborotDt() - row->OborotKt());
        row->Save();
    }
    scope.Done();
}

// Normally the opening balance is the previous act's closing balance in that currency, or 0 if it
// has no such row. When previous acts are not to be used, it is summed afresh by three scripts
// over debts, payments and entries.
double TpdActSverkiDoc::CalcOpeningBalance(TpdFinActSverkiDocOborotList *previousRows, bool notUsePrevious,
                                           TObjectID currencyId, TObjectID previousId)
{
    if (!notUsePrevious) {
        TpdFinActSverkiDocOborot *row = previousRows->OfCurrency(currencyId);
        return row ? row->BalanceOut() : 0;
    }
    // Everything before the period, in the currency of the row: a balance
    // mixing currencies would mean nothing.
    TDMSession *session = GetSession();
    const QVariant zeroDate = QVariant::fromValue(TDateTime());
    const QVariantList names{QStringLiteral("OrgId"),          QStringLiteral("ContractId"),
                             QStringLiteral("DatBeg"),         QStringLiteral("DatEnd"),
                             QStringLiteral("TaskID"),         QStringLiteral("OrgTreeId"),
                             QStringLiteral("NotUsePrevious"), QStringLiteral("CurrencyId")};
    // The period runs from the empty date to the start of the act, so it takes in the whole
    // history before it. Order and count must match the names above.
    const QVariantList values{
        OrgId().toDouble(),           ContractId().toDouble(), zeroDate, QVariant::fromValue(m_datBeg),
        TaskIdOfProcess().toDouble(), OrgTreeId().toDouble(),  true,     currencyId.toDouble()};
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), previousId.toDouble());
    for (int i = 0; i < names.size(); ++i)
        params.SetValue(names.at(i).toString(), values.at(i));
    params.SetValue(QStringLiteral("ChangeTime"), QVariant::fromValue(TDateTime::Now()));
    params.SetValue(QStringLiteral("Owner"), CurrentUserName());

    // Debts reduce the balance, incoming payments raise it, outgoing ones reduce it, and entries
    // are added with their own sign. A debt of 1000, a receipt of 400 and an entry of 50 give
    // -550.
    double balance = 0;
    TFWPtr<TpdMoneyControlList> debts(TPDList::CreateBySQLFile<TpdMoneyControlList>(
        session, &TpdMoneyControl::Class(), values, names, QStringLiteral("CreateToActSaldoIn"), &params));
    for (int i = 0; i < debts->GetCount(); ++i)
        balance -= debts->Item(i)->PsumAccount();
    TFWPtr<TpdFinMoneyLine2OrgList> payments(TPDList::CreateBySQLFile<TpdFinMoneyLine2OrgList>(
        session, &TpdFinMoneyLine2Org::Class(), values, names, QStringLiteral("CreateToActSaldoIn"), &params));
    for (int i = 0; i < payments->GetCount(); ++i) {
        TpdFinMoneyLine2Org *line = payments->Item(i);
        if (line->PsumIn() != 0 || line->PsumOut() != 0)
            balance += line->PsumCur() * (line->PsumIn() != 0 ? 1 : -1);
    }
    const std::unique_ptr<TSQLQuery> wires = session->CreateQuery();
    OpenClassSQLFile(session, &TpdActSverkiLine::Class(), wires.get(), values, names,
                     QStringLiteral("CreateToActWireSaldoIn"), &params);
    // Position 5 is the sum, as in the script read by FillLines.
    for (wires->First(); !wires->Eof(); wires->Next())
        balance += wires->Field(5)->AsFloat();
    wires->Close();
    return balance;
}

double TpdActSverkiDoc::GetTurnover(int kind, TObjectID currencyId)
{
    // The sum is asked of the mapper by the act's identifier, not taken from the lists in memory,
    // so lines must be saved before this is called. Kind 1 is used for debit and kind 2 for
    // credit.
    return MapperInterface<IdmActSverkiDoc>(this)->SumTurnover(kind, currencyId, GetID());
}

// Just currencies that already have a row in this act take over the parent's closing balance;
// other currencies of the parent are passed over. An act without a parent is simply recalculated.
void TpdActSverkiDoc::TakeBalanceFromParent()
{
    TSaveScope scope(GetSession());
    if (!ParentId().isNull()) {
        TpdFinActSverkiDocOborotList *parentRows = ParentAct()->LinesOborot();
        for (int i = 0; i < parentRows->GetCount(); ++i) {
            TpdFinActSverkiDocOborot *from = parentRows->Item(i);
            if (TpdFinActSverkiDocOborot *row = LinesOborot()->OfCurrency(from->CurrencyId())) {
                row->SetBalanceIn(from->BalanceOut());
                row->Save();
            }
        }
    }
    // False keeps the opening balances just written; true would replace them with newly calculated
    // ones. The closing balances still have to be brought in line with them.
    RecalcOborot(false);
    scope.Done();
}

// --- TpdActSverkiLine ---

void TpdActSverkiLine::RecalcNds()
{
    // The percentage is contained in the sum, so it is divided out: 120 at 20 percent gives 100,
    // and at 0 percent the sum stays as it is.
    SetPsumAccountNds(m_psumAccount * 100 / (m_percentAccountNds + 100));
}

void TpdActSverkiLine::RecalcCourse()
{
    // Without a contract currency there is nothing to look up, and the rate already in the line
    // stays.
    if (CurrencyDogId().isNull())
        return;
    SetCourseOplDog(CurrencyDog()->GetCourseFromDb(2, m_datLine));
}

void TpdActSverkiLine::SetPsumAccount(double value)
{
    if (SetFloatValue(m_psumAccount, value) && IsIdle())
        RecalcNds();
}

void TpdActSverkiLine::SetPercentAccountNds(double value)
{
    if (SetFloatValue(m_percentAccountNds, value))
        RecalcNds();
}

void TpdActSverkiLine::SetPsumOplCurr(double value)
{
    // The rounded sum goes straight into the field, so the setter is not entered again. Rounding
    // needs the payment currency, which should therefore be set before the sum.
    if (SetFloatValue(m_psumOplCurr, value) && IsIdle() && !CurrencyOplId().isNull())
        m_psumOplCurr = CurrencyOpl()->RoundSum(m_psumOplCurr);
}

void TpdActSverkiLine::SetDatLine(TDateTime value)
{
    if (SetDateTimeValue(m_datLine, value) && IsIdle())
        RecalcCourse();
}

void TpdActSverkiLine::SetCurrencyDogId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_currencyDogId, m_currencyDog), m_currencyDog, value) && IsIdle())
        RecalcCourse();
}

void TpdActSverkiLine::SetMoneyDocId(TObjectID value)
{
    SetRefIDValue(m_moneyDocId, m_moneyDoc, value);
}

TpdFinMoneyDoc2 *TpdActSverkiLine::MoneyDoc()
{
    return GetRefObject(m_moneyDoc, m_moneyDocId);
}

TpdFinMoneyLine2Org *TpdActSverkiLine::MoneyDocContract()
{
    return GetRefObject(m_moneyDocContract, m_moneyDocContractId);
}

// Choosing a debt on an idle line fills in its number, process name, date and sum. Clearing the
// reference or setting the same one again leaves those fields as they are.
void TpdActSverkiLine::SetMoneyControlId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value) || !IsIdle() ||
        value.isNull())
        return;
    TpdMoneyControl *debt = MoneyControl();
    SetNumDoc(debt->NumDoc());
    SetInfo(debt->FlowProcessInId().isNull() ? QString() : debt->FlowProcessIn()->Name());
    SetDatLine(debt->DatInvoice());
    double sum = debt->PsumAccount();
    TpdActSverkiDoc *act = Act();
    // Under a contract with this formula the debt changes sign, so 1000 becomes -1000. A line
    // without an act, or an act without a contract, keeps the sign.
    if (act && !act->ContractId().isNull() && act->Contract()->FormulaOrg() == QStringLiteral("Покупатель"))
        sum = -sum;
    SetPsumAccount(sum);
}

// The payment's document may be missing; then date, payment currency and counterparty stay
// unchanged and just the sums are taken over. The currency is set before the sum so that the sum
// is rounded by its rules.
void TpdActSverkiLine::SetMoneyDocContractId(TObjectID value)
{
    if (!SetRefIDValue(m_moneyDocContractId, m_moneyDocContract, value) || !IsIdle() || value.isNull())
        return;
    TpdFinMoneyLine2Org *source = MoneyDocContract();
    SetMoneyDocId(source->GetDocId());
    if (TpdFinMoneyDoc2 *doc = source->MoneyDoc()) {
        SetDatLine(doc->DatWire());
        SetCurrencyOplId(doc->CurrencyId());
        SetOrgId(doc->OrgId());
    }
    SetPsumOplCurr(source->PsumIn() != 0 ? source->PsumIn() : source->PsumOut());
    SetPsumOplCurrDog(source->PsumCur());
}

// --- lists ---

void TpdActSverkiLineList::MergeSameMoneyDoc()
{
    // Sorting brings lines of the same currency and document next to each other, so comparing
    // neighbours is enough. Sums of 100, 50 and 25 for one document end up as a single line of
    // 175. After Free() the next line moves to the same index, so i advances just when nothing was
    // merged. Lines without a document also match each other within a currency.
    Sort(QStringLiteral("CurrencyDogId;MoneyDocID"));
    int i = 1;
    while (i < GetCount()) {
        TpdActSverkiLine *before = Item(i - 1);
        TpdActSverkiLine *line = Item(i);
        if (line->CurrencyDogId() == before->CurrencyDogId() && line->MoneyDocId() == before->MoneyDocId()) {
            before->SetPsumAccount(before->PsumAccount() + line->PsumAccount());
            before->SetPsumOplCurrDog(before->PsumOplCurrDog() + line->PsumOplCurrDog());
            before->SetPsumOplCurr(before->PsumOplCurr() + line->PsumOplCurr());
            // Out of the list only: the line stays in the database.
            line->Free();
        } else {
            ++i;
        }
    }
}

// Returns the first match, or null when the currency has no row; the list keeps ownership of the
// row.
TpdFinActSverkiDocOborot *TpdFinActSverkiDocOborotList::OfCurrency(TObjectID currencyId)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (Item(i)->CurrencyId() == currencyId)
            return Item(i);
    }
    return nullptr;
}

void RegisterActSverki()
{
    // Repeated calls do nothing, so several modules may call this. The flag is set before the
    // work, so a call that fails halfway is not repeated.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdActSverkiDoc::Class(), TpdActSverkiDoc::GetClassCaption());
    RegisterPDClass(TpdActSverkiDoc2::Class(), TpdActSverkiDoc2::GetClassCaption());
    RegisterPDClass(TpdActSverkiLine::Class(), TpdActSverkiLine::GetClassCaption());
    RegisterPDClass(TpdFinActSverkiDocOborot::Class(), TpdFinActSverkiDocOborot::GetClassCaption());
    RegisterActSverkiMappers();
    RegisterActSverkiSchema();
}
