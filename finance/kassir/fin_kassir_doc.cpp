/*
 * Builds cashier reports that form a chain: a report opens with the balances on which the previous
 * one ended, adds the turnover of its money documents and passes the result on. KassirConditions
 * produces the SQL text, which runs either as a list filter or through the mapper's KassirValue.
 * FillLines carries balances over, then counts money documents into lines and links them to those
 * lines; UnloadTurnover undoes the links. SetPeriod and the numbering methods place a report in
 * its chain, which is defined by payment kind, currency and, depending on settings, holder.
 */
#include "kassir/fin_kassir_doc.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "kassir/fin_kassir_dm.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "nsi/ref_nsi.h"
#include "settings/fin_settings.h"

#include <QDate>
#include <algorithm>
#include <QLocale>

namespace {

QString KassirDateLiteral(TDMSession *session, TDateTime date)
{
    return QLatin1Char('\'') + session->DateToStrSession(date) + QLatin1Char('\'');
}

// QString::number ignores the locale and writes a decimal point, and the shortest form still reads
// back as the same double, so 12.5 enters the SQL as 12.5 and not as 12,5.
QString KassirNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The holder, currency and kind part the previous and next queries share.
QString KassirHolderCurrencyKind(TDMSession *session, int typeOpl, TObjectID currencyId, TObjectID holderId)
{
    return KassirConditions::Holder(session, typeOpl, holderId) + QStringLiteral(" currency_id= ") +
           IDToStr(currencyId) + QStringLiteral(" and type_opl= ") + QString::number(typeOpl);
}

// Starts with its own "and", so it has to follow an existing condition and come before any "order
// by".
QString KassirClosedOnly(bool closedOnly)
{
    return closedOnly ? QStringLiteral(" and status=") + QString::number(2) : QString();
}

TDateTime KassirDay(const QDate &date)
{
    return TDateTime::fromDate(date);
}

// The order in the condition decides which report is taken. The result is never null: with no
// match it is an empty report without an ID, so callers test HasID(). The report is loaded anew by
// ID because the list, and its items with it, is only temporary here.
TpdFinKassirDoc *KassirFirstAsNew(TFWObject *owner, const QString &condition)
{
    TFWPtr<TpdFinKassirDocList> reports(TpdFinKassirDocList::CreateWhere(owner, condition));
    // Held by a guard until release(), so an exception from Load does not leave a half-built
    // report behind.
    auto result = MakeOwned(TFWObject::Create<TpdFinKassirDoc>(owner));
    if (reports->GetCount() > 0)
        result->Load(reports->Item(0)->GetID());
    return result.release();
}

IdmFinKassirDoc *KassirMapper(const TPDObject *object)
{
    return MapperInterface<IdmFinKassirDoc>(object);
}

} // namespace

// --- statements ---

QString KassirConditions::Holder(TDMSession *session, int typeOpl, TObjectID holderId)
{
    if (holderId.isNull())
        return QString();
    if (typeOpl == 0 && GetKassirUseMol(session))
        return QStringLiteral(" mol_id= ") + IDToStr(holderId) + QStringLiteral(" and ");
    if (typeOpl == 1 && GetKassirUseAcc(session))
        return QStringLiteral(" bank_acc_org_id= ") + IDToStr(holderId) + QStringLiteral(" and ");
    return QString();
}

// Finds the latest report that ended strictly before the date. With reports ending on 10 and 20
// March, the date 20 March gives the one of 10 March, so a report asking with its own end date
// does not find itself.
QString KassirConditions::Previous(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId,
                                   TObjectID holderId, bool closedOnly)
{
    return KassirHolderCurrencyKind(session, typeOpl, currencyId, holderId) + QStringLiteral(" and dat < ") +
           KassirDateLiteral(session, date) + KassirClosedOnly(closedOnly) + QStringLiteral(" order by dat desc ");
}

// Compares the start of the period, not its end, so a report that already runs on the given date
// is left out; the one ending earliest comes first.
QString KassirConditions::Next(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId,
                               TObjectID holderId, bool closedOnly)
{
    return KassirHolderCurrencyKind(session, typeOpl, currencyId, holderId) + QStringLiteral(" and dat_beg > ") +
           KassirDateLiteral(session, date) + KassirClosedOnly(closedOnly) + QStringLiteral(" order by dat ");
}

// Both bounds are inclusive: a report from 1 to 10 March covers 1 March as well as 10 March.
QString KassirConditions::Covering(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId,
                                   TObjectID holderId)
{
    const QString when = KassirDateLiteral(session, date);
    return KassirHolderCurrencyKind(session, typeOpl, currencyId, holderId) + QStringLiteral("   and dat >= ") + when +
           QStringLiteral("   and dat_beg <= ") + when + QStringLiteral("   order by dat desc ");
}

QString KassirConditions::LaterExists(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId,
                                      TObjectID holderId)
{
    return QStringLiteral(" select count(*) cnt from fin_kassir_doc where currency_id= ") + IDToStr(currencyId) +
           QStringLiteral(" and ") + Holder(session, typeOpl, holderId) + QStringLiteral("   dat > ") +
           KassirDateLiteral(session, date);
}

// Leaves out the report's own row, so a saved report does not compete with its own number.
// NumberExists cuts off the opening "Select max(num) " and reuses the rest, so that beginning must
// keep its exact length.
QString KassirConditions::NextNumber(TDMSession *session, int typeOpl, TObjectID currencyId, TObjectID holderId,
                                     TObjectID ownId)
{
    return QStringLiteral("Select max(num) from fin_kassir_doc where ") + Holder(session, typeOpl, holderId) +
           QStringLiteral(" currency_id=") + IDToStr(currencyId) + QStringLiteral(" and fin_kassir_doc_id<>") +
           IDToStr(ownId) + QStringLiteral(" and type_opl=") + QString::number(typeOpl);
}

// The first date is the upper bound and the second the lower: 31 March and 1 March, in that order,
// select reports ending in March.
QString KassirConditions::ByPeriodStatus(TDMSession *session, TDateTime first, TDateTime second)
{
    return QStringLiteral(" dat <= ") + KassirDateLiteral(session, first) + QStringLiteral(" and ") +
           QStringLiteral(" dat >= ") + KassirDateLiteral(session, second) + QStringLiteral(" and (status = ") +
           QString::number(4) + QStringLiteral(" or status = ") + QString::number(3) + QStringLiteral(")");
}

// Only a continuation: it begins with "and" and has to be appended to a condition that is already
// there.
QString KassirConditions::TreeNode(int nodeId)
{
    return QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") +
           QString::number(nodeId) + QStringLiteral(")");
}

// Filters by mol_id whatever the settings say, unlike Holder, and looks at the date of the line
// itself.
QString KassirConditions::LastLineBefore(TDMSession *session, TDateTime date, TObjectID currencyId, TObjectID molId)
{
    return QStringLiteral(" mol_id= ") + IDToStr(molId) + QStringLiteral(" and currency_id=") + IDToStr(currencyId) +
           QStringLiteral(" and dat < ") + KassirDateLiteral(session, date) + QStringLiteral(" order by dat desc ");
}

// --- TpdFinKassirDoc ---

int TpdFinKassirDoc::TypeOpl()
{
    if (IsIdle()) {
        if (m_typeOpl != 0 && !MolId().isNull())
            SetMolId(TObjectID());
        else if (m_typeOpl == 0 && !BankAccOrgId().isNull())
            SetBankAccOrgId(TObjectID());
    }
    return m_typeOpl;
}

// The picker's handler calls this setter in turn, so the picker is updated only when
// SetIntegerValue returns true. Before TypeOplDataSet has been called there is no picker to
// update.
void TpdFinKassirDoc::SetTypeOpl(int value)
{
    if (SetIntegerValue(m_typeOpl, value) && m_typeOplDataSet)
        m_typeOplDataSet->SetValueIndex(value);
}

TPickObject *TpdFinKassirDoc::TypeOplDataSet()
{
    if (!m_typeOplDataSet) {
        // Creating the picker is not an edit by the user, so the modified state is put back
        // afterwards.
        const bool modified = Modified();
        m_typeOplDataSet = TPickObject::CreateWithNames(this, TpdMoneyControl::TypeOplNames());
        m_typeOplDataSet->SetValueIndex(m_typeOpl);
        // Attached after the initial SetValueIndex, so setting the starting value does not run
        // SetTypeOpl.
        m_typeOplDataSet->OnSetName = [this](int, int index) { SetTypeOpl(index); };
        SetModified(modified);
    }
    return m_typeOplDataSet;
}

// The casts of list items to TpdFinKassirLine in this class rely on lines being of this class.
const TPDClass *TpdFinKassirDoc::LineClass()
{
    return &TpdFinKassirLine::Class();
}

double TpdFinKassirDoc::LineIn(TpdFinKassirLine *line)
{
    return line->PsumCurrIn();
}

double TpdFinKassirDoc::LineOborotIn(TpdFinKassirLine *line)
{
    return line->PsumCurrOborotIn();
}

double TpdFinKassirDoc::LineOborotOut(TpdFinKassirLine *line)
{
    return line->PsumCurrOborotOut();
}

double TpdFinKassirDoc::LineOut(TpdFinKassirLine *line)
{
    return line->PsumCurrOut();
}

// The field function picks which amount of a line is added up.
double TpdFinKassirDoc::SumOfLines(double (*field)(TpdFinKassirLine *))
{
    // A new report without loaded lines has nothing to add, so it returns 0 without calling
    // GetLines().
    if (!HasID() && !LinesAreLoaded())
        return 0;
    TpdFlowLineDatNumList *lines = GetLines();
    double sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += field(static_cast<TpdFinKassirLine *>(lines->GetItem(i)));
    return sum;
}

// Takes the highest number among the other reports of the chain plus one: 7 gives 8, and asking
// again once this report is saved as 8 still gives 8. An SQL max over no rows is null, so the
// first report gets 1.
double TpdFinKassirDoc::GetNextNumber()
{
    const QVariant max = KassirMapper(this)->KassirValue(
        KassirConditions::NextNumber(GetSession(), m_typeOpl, CurrencyId(), HolderId(), GetID()));
    if (!max.isValid() || max.isNull())
        return 1;
    return max.toDouble() + 1;
}

bool TpdFinKassirDoc::NumberExists()
{
    return NumberExists(Num(), Dat());
}

// Accepts a comma or a point, so "12,5" is looked up as 12.5; text that is not a number counts as
// not taken. The date plays no part in the check.
bool TpdFinKassirDoc::NumberExists(const QVariant &number, TDateTime)
{
    bool ok = false;
    const double value = number.toString().replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok)
        return false;
    const QString sql = QStringLiteral("select first 1 1 ") +
                        KassirConditions::NextNumber(GetSession(), m_typeOpl, CurrencyId(), HolderId(), GetID())
                            .mid(QStringLiteral("Select max(num) ").size()) +
                        QStringLiteral(" and num=") + KassirNumber(value);
    return KassirMapper(this)->KassirValue(sql).isValid();
}

// Periods follow on without a gap: if the previous report ended on 10 March, this gives 11 March.
// The first report of a chain starts from the date in the settings.
TDateTime TpdFinKassirDoc::NextPeriodStart()
{
    TFWPtr<TpdFinKassirDoc> previous(CreatePrevious(GetSession(), m_typeOpl, Dat(), CurrencyId(), HolderId()));
    if (previous->HasID())
        return KassirDay(previous->Dat().date().addDays(1));
    return GetKassirDate(GetSession());
}

// Chooses a base day and widens it to the period length from the settings. The base day is never
// earlier than the given date.
void TpdFinKassirDoc::SetPeriod(TDateTime date)
{
    TDMSession *session = GetSession();
    const TObjectID holder = HolderId();
    const QDate d = date.date();
    TDateTime start = date;
    if (KassirMapper(this)
            ->KassirValue(KassirConditions::LaterExists(session, m_typeOpl, date, CurrencyId(), holder))
            .toInt() > 0)
        start = KassirDay(QDate(3000, 1, 1));
    TFWPtr<TpdFinKassirDoc> previous(CreatePrevious(session, m_typeOpl, start, CurrencyId(), holder));
    start = previous->HasID() ? KassirDay(previous->Dat().date().addDays(1)) : GetKassirDate(session);
    TFWPtr<TpdFinKassirDocList> covering(
        TpdFinKassirDocList::CreateCovering(session, m_typeOpl, start, CurrencyId(), holder));
    // The calculated start is kept only if a report already covers that day; otherwise the given
    // date is used.
    if (covering->GetCount() == 0)
        start = date;
    const TDateTime latest = std::max(start, date);
    QDate s = latest.date();
    if (!s.isValid())
        s = d;
    switch (GetKassirPeriod(session)) {
    case kpDay:
        SetDatBeg(latest);
        SetDat(latest);
        break;
    case kpWeek: {
        // Qt counts Monday as 1, so Wednesday 12 March 2025 moves back 1 - 3 = -2 days to the
        // 10th, and the week ends on the 16th.
        const QDate monday = s.addDays(1 - s.dayOfWeek());
        SetDatBeg(KassirDay(monday));
        SetDat(KassirDay(monday.addDays(6)));
        break;
    }
    case kpDecade: {
        // Splits the month at the 10th and 20th; the last part takes whatever remains. The 14th
        // gives 11 to 20, and 25 February 2025 gives 21 to 28.
        const int first = s.day() <= 10 ? 1 : s.day() <= 20 ? 11 : 21;
        const int last = first == 21 ? s.daysInMonth() : first + 9;
        SetDatBeg(KassirDay(QDate(s.year(), s.month(), first)));
        SetDat(KassirDay(QDate(s.year(), s.month(), last)));
        break;
    }
    case kpMonth:
        SetDatBeg(KassirDay(QDate(s.year(), s.month(), 1)));
        SetDat(KassirDay(QDate(s.year(), s.month(), s.daysInMonth())));
        break;
    default: break;
    }
    // For kpDay the end date may still carry a time of day from the argument; cutting it off keeps
    // the date comparisons in the queries on whole days.
    if (!Dat().isEmpty())
        SetDat(KassirDay(Dat().date()));
}

// Looks at the currency only, not at MolId, and returns the first match, or null so that
// CountMoneyDoc can add a line.
TpdFinKassirLine *TpdFinKassirDoc::LineOfCurrency(TObjectID currencyId)
{
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinKassirLine *>(lines->GetItem(i));
        if (line->CurrencyId() == currencyId)
            return line;
    }
    return nullptr;
}

// The balance is written as both opening and closing amount, since a line without turnover ends
// where it began. It is saved at once because CountMoneyDoc needs the line's ID for the link.
TpdFinKassirLine *TpdFinKassirDoc::AppendLine(TObjectID currencyId, TObjectID molId, double rest, double num)
{
    auto *line = static_cast<TpdFinKassirLine *>(GetLines()->Append());
    line->SetCurrencyId(currencyId);
    line->SetMolId(molId);
    line->SetPsumCurrIn(rest);
    line->SetPsumCurrOut(rest);
    line->SetNum(num);
    line->SetDat(Dat());
    line->Save();
    return line;
}

// The sign of the amount decides the side: 500 adds 500 to the incoming turnover, while -200 adds
// 200 to the outgoing one, which is stored as a positive number. UpdateRest has to follow the
// turnover change.
void TpdFinKassirDoc::CountMoneyDoc(TpdFinMoneyDoc2 *doc)
{
    TpdFinKassirLine *line = LineOfCurrency(doc->CurrencyId());
    if (!line)
        line = AppendLine(doc->CurrencyId(), MolId(), 0, Num());
    const double sum = doc->PsumDoc();
    if (sum > 0)
        line->SetPsumCurrOborotIn(line->PsumCurrOborotIn() + sum);
    else
        line->SetPsumCurrOborotOut(line->PsumCurrOborotOut() - sum);
    line->UpdateRest();
    doc->SetFinKassirLineId(line->GetID());
    doc->Save();
}

// Saved lines are deleted one by one, so that TpdFinKassirLine::Delete can release their money
// documents; DropLines then discards the list in memory, for unsaved reports too.
void TpdFinKassirDoc::DeleteStoredLines()
{
    if (HasID()) {
        TpdFlowLineDatNumList *lines = GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            if (lines->GetItem(i)->HasID())
                lines->GetItem(i)->Delete();
        }
    }
    DropLines();
}

void TpdFinKassirDoc::FillLines()
{
    TSaveScope scope(GetSession());
    // Lines are saved as they are appended, so the report needs its ID before the first one.
    if (!HasID())
        Save();
    if (m_datBeg.isEmpty())
        DeleteStoredLines();
    TFWPtr<TpdFinKassirDoc> previous(CreatePrevious(GetSession(), m_typeOpl, Dat(), CurrencyId(), HolderId()));
    if (previous->HasID()) {
        TpdFlowLineDatNumList *carried = previous->GetLines();
        for (int i = 0; i < carried->GetCount(); ++i) {
            auto *from = static_cast<TpdFinKassirLine *>(carried->GetItem(i));
            // Zero balances are not carried over. A line that closed at 1200 with number 7 opens
            // here at 1200 with number 8.
            if (from->PsumCurrOut() != 0)
                AppendLine(from->CurrencyId(), from->MolId(), from->PsumCurrOut(), from->Num() + 1);
        }
    }
    // Must come after the carry-over, so that turnover is added to the line that already holds the
    // opening balance and a new line starting at 0 is made only for a currency without one.
    TFWPtr<TpdFinMoneyDoc2List> docs(
        TpdFinMoneyDoc2List::CreateForKassirDoc(GetSession(), m_typeOpl, HolderId(), CurrencyId(), Dat()));
    for (int i = 0; i < docs->GetCount(); ++i)
        CountMoneyDoc(docs->Item(i));
    GetLines()->SaveAll();
    // The cached list may date from before the links were set; dropping it makes MoneyDocs() read
    // them again.
    DropMoneyDocs();
    scope.Done();
}

// Money documents are released before the lines are deleted, so none is left pointing at a line
// that is gone. The cached list is dropped last because its links are then out of date.
void TpdFinKassirDoc::UnloadTurnover()
{
    TSaveScope scope(GetSession());
    TpdFinMoneyDoc2List *docs = MoneyDocs();
    for (int i = 0; i < docs->GetCount(); ++i) {
        TpdFinMoneyDoc2 *doc = docs->Item(i);
        doc->SetFinKassirLineId(TObjectID());
        doc->Save();
    }
    DeleteStoredLines();
    DropMoneyDocs();
    scope.Done();
}

// The following report is dealt with before this one closes. If it is already closed, the
// exception leaves before both the base Close() and scope.Done().
bool TpdFinKassirDoc::Close()
{
    TDMSession *session = GetSession();
    TSaveScope scope(session);
    if (KassirMapper(this)
            ->KassirValue(KassirConditions::LaterExists(session, m_typeOpl, Dat(), CurrencyId(), HolderId()))
            .toInt() > 0) {
        TFWPtr<TpdFinKassirDoc> next(CreateNext(session, m_typeOpl, Dat(), CurrencyId(), HolderId()));
        if (next->HasID()) {
            if (next->ProcessStatusID() == FlowStatus::Closed)
                throw Exception(LaterOpenReportMessage());
            next->FillLines();
        }
    }
    const bool closed = TpdFlowDocDatNum::Close();
    scope.Done();
    return closed;
}

// Read on first use and then kept, with the report as owner; code that changes the links must call
// DropMoneyDocs().
TpdFinMoneyDoc2List *TpdFinKassirDoc::MoneyDocs()
{
    if (!m_moneyDocs)
        m_moneyDocs = TpdFinMoneyDoc2List::CreateByKassirDoc(this, GetID());
    return m_moneyDocs;
}

void TpdFinKassirDoc::DropMoneyDocs()
{
    if (m_moneyDocs) {
        TpdFinMoneyDoc2List *docs = m_moneyDocs;
        // Cleared before Free(), so the member never points at a list that is being destroyed.
        m_moneyDocs = nullptr;
        docs->Free();
    }
}

// The same object can be loaded with another ID, and the cached documents would belong to the
// earlier report.
void TpdFinKassirDoc::Load(TObjectID id)
{
    DropMoneyDocs();
    TpdFlowDocDatNum::Load(id);
}

// The caller gets a report in any case and checks HasID() to learn whether there was an earlier
// one. The owner also supplies the session for the query.
TpdFinKassirDoc *TpdFinKassirDoc::CreatePrevious(TFWObject *owner, int typeOpl, TDateTime date, TObjectID currencyId,
                                                 TObjectID holderId, bool closedOnly)
{
    return KassirFirstAsNew(
        owner, KassirConditions::Previous(FindSession(owner), typeOpl, date, currencyId, holderId, closedOnly));
}

TpdFinKassirDoc *TpdFinKassirDoc::CreateNext(TFWObject *owner, int typeOpl, TDateTime date, TObjectID currencyId,
                                             TObjectID holderId)
{
    return KassirFirstAsNew(owner, KassirConditions::Next(FindSession(owner), typeOpl, date, currencyId, holderId));
}

// --- lists ---

TpdFinKassirDocList *TpdFinKassirDocList::CreateWhere(TFWObject *owner, const QString &condition)
{
    return TPDList::CreateByFilter<TpdFinKassirDocList>(owner, condition, &TpdFinKassirDoc::Class());
}

TpdFinKassirDocList *TpdFinKassirDocList::CreateCovering(TFWObject *owner, int typeOpl, TDateTime date,
                                                         TObjectID currencyId, TObjectID holderId)
{
    return CreateWhere(owner, KassirConditions::Covering(FindSession(owner), typeOpl, date, currencyId, holderId));
}

TpdFinKassirDocList *TpdFinKassirDocList::CreateByPeriodStatus(TFWObject *owner, TDateTime first, TDateTime second)
{
    return CreateWhere(owner, KassirConditions::ByPeriodStatus(FindSession(owner), first, second));
}

// --- TpdFinKassirLine ---

void TpdFinKassirLine::Delete()
{
    TSaveScope scope(GetSession());
    if (HasID()) {
        TFWPtr<TpdFinMoneyDoc2List> docs(TPDList::CreateByFilter<TpdFinMoneyDoc2List>(
            GetSession(), QStringLiteral("fin_kassir_line_id = ") + IDToStr(GetID()), &TpdFinMoneyDoc2Bank::Class()));
        for (int i = 0; i < docs->GetCount(); ++i) {
            docs->Item(i)->SetFinKassirLineId(TObjectID());
            docs->Item(i)->Save();
        }
    }
    TpdFlowLineDatNum::Delete();
    scope.Done();
}

// Works like KassirFirstAsNew, but for lines: the latest match is loaded into a new object, and
// without a match the object comes back with no ID.
TpdFinKassirLine *TpdFinKassirLine::CreateLastBefore(TFWObject *owner, TDateTime date, TObjectID currencyId,
                                                     TObjectID molId)
{
    TFWPtr<TpdFinKassirLineList> lines(TPDList::CreateByFilter<TpdFinKassirLineList>(
        owner, KassirConditions::LastLineBefore(FindSession(owner), date, currencyId, molId),
        &TpdFinKassirLine::Class()));
    auto result = MakeOwned(TFWObject::Create<TpdFinKassirLine>(owner));
    if (lines->GetCount() > 0)
        result->Load(lines->Item(0)->GetID());
    return result.release();
}

// May be called repeatedly; the flag lets only the first call register the classes, their mappers
// and the tree.
void RegisterKassirReports()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinKassirDoc::Class(), TpdFinKassirDoc::GetClassCaption());
    RegisterPDClass(TpdFinKassirLine::Class(), TpdFinKassirLine::GetClassCaption());
    RegisterKassirMappers();
    RegisterKassirTree();
}
