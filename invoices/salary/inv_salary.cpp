/*
 * Turns the incoming money of an employee's articles into a monthly salary document and puts the
 * result on the balance as a debt. Rate records supply the percent per article and the monthly
 * salary; Calculate builds lines from money documents, counts the days worked and hands both to
 * RecalcTotals, which sets the totals. GenerateMonthlySalary drives this for the documents it is
 * given and for missing months, through CreateMonthSalaryDoc. The order matters there: a document
 * is saved before it is calculated, and saved again after PutOnBalance has set its debt record.
 * The mapper classes bind properties to columns, and a pay item forwards to the salary document it
 * owns.
 */
#include "salary/inv_salary.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "processes/fin_process.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_pd_txt.h"

#include <QDate>
#include <QScopeGuard>
#include <QRegularExpression>
#include <cmath>

namespace {

// Debt kind of the accrued salary: the organisation owes the employee.
constexpr int SalaryDebtKind = 2;

// Shared by FillFromRate and Calculate, which both stop when the employee has no rate record in
// the organisation.
const QString NoRateMessage = QStringLiteral("Не найдена запись в справочнике \"Сотрудники для зарплаты\"");

// Whole days, so a date with a time of day compares as its day.
double DayOf(TDateTime value)
{
    // 45000.75 becomes 45000, so a payment made late on the last day still belongs to that day.
    return std::floor(value.value());
}

// A freeze with an empty end is open on that side (as the freezes are selected).
bool InFreeze(TpdEmployesSalaryFrezList *freezes, double day)
{
    // Both ends belong to the freeze: one from the 10th to the 12th covers three days. Freezes may
    // overlap, since the first one that covers the day settles the answer.
    for (int i = 0; i < freezes->GetCount(); ++i) {
        TpdEmployesSalaryFrez *freeze = freezes->Item(i);
        const bool afterBegin = freeze->DatBeg().isEmpty() || DayOf(freeze->DatBeg()) <= day;
        const bool beforeEnd = freeze->DatEnd().isEmpty() || DayOf(freeze->DatEnd()) >= day;
        if (afterBegin && beforeEnd)
            return true;
    }
    return false;
}

} // namespace

QString SalaryPeriodText(TDateTime date, bool yearFirst)
{
    // The month is padded to two digits and the year to four, so year-first texts sort in time
    // order: 2026.03 comes before 2026.11.
    const QDate day = date.date();
    const QString month = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    const QString year = QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0'));
    return yearFirst ? year + QLatin1Char('.') + month : month + QLatin1Char('.') + year;
}

void ParseSalaryPeriod(const QString &text, TDateTime &first, TDateTime &last)
{
    // The pattern takes one or two month digits and exactly four year digits, with spaces allowed
    // around them. It does not check the range: 13.2026 matches and is turned down below, because
    // QDate is invalid for month 13.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{4})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const QDate start = match.hasMatch() ? QDate(match.captured(2).toInt(), match.captured(1).toInt(), 1) : QDate();
    if (!start.isValid())
        throw Exception(QStringLiteral("Неверно указан период: \"%1\". Укажите месяц и год (ММ.ГГГГ).").arg(text));
    // The results are assigned after the check, so the caller's dates stay as they were when the
    // text is refused.
    first = TDateTime::fromDate(start);
    // The last day is the first plus the month's length less one: for 02.2024 that is 1 + 29 - 1,
    // the 29th.
    last = TDateTime::fromDate(start.addDays(start.daysInMonth() - 1));
}

TDateTime SalaryMonthStart(TDateTime date)
{
    // Rebuilding the date from year and month also drops any time of day, which the lookups by
    // exact start date rely on.
    const QDate day = date.date();
    return TDateTime::fromDate(QDate(day.year(), day.month(), 1));
}

TDateTime SalaryNextMonth(TDateTime date)
{
    // Going to the first of the month before adding one keeps the length of the month out of it:
    // 31 January gives 1 February, and any day in December gives 1 January of the next year.
    return TDateTime::fromDate(SalaryMonthStart(date).date().addMonths(1));
}

// --- TpdEmployesSalary ---

void TpdEmployesSalary::CheckConsistency()
{
    // The record passes its own identifier so that its stored row is not taken for a conflict with
    // itself.
    if (MapperInterface<IDMEmployesSalary>(this)->ConflictExists(OrgId(), FinArticleId(), CurrencyId(), EmployesId(),
                                                                 GetID(), MinSalary()))
        throw Exception(QStringLiteral("Оклад и валюта для одного и того же сотрудника не может различаться, а "
                                       "статья не может совпадать для одинаковых организаций."));
}

TpdEmployesSalaryList *TpdEmployesSalaryList::CreateByOrgEmployee(TFWObject *owner, TObjectID orgId,
                                                                  TObjectID employesId)
{
    // The values are matched to the field names by position, so the two lists must keep the same
    // order.
    return CreateByFilterValues<TpdEmployesSalaryList>(owner,
                                                       {QVariant::fromValue(orgId), QVariant::fromValue(employesId)},
                                                       QStringLiteral("OrgID;EmployesID"), &TpdEmployesSalary::Class());
}

TdmEmployesSalary::TdmEmployesSalary(TDMSession *session) : TSQLObject3(session)
{
    // Each call ties a property, spelled as in its Q_PROPERTY, to the column named last. Here the
    // identifier properties also name the table they refer to, while plain values pass an empty
    // name.
    const QMetaObject *pd = &TpdEmployesSalary::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Percent"), 0, 0, none, QStringLiteral("Percent"));
    CreateSyncedParam(pd, QStringLiteral("MinSalary"), 0, 0, none, QStringLiteral("min_salary"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("FinArticleId"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
}

// Looks for another record of the same employee that breaks the rules. With 30000 stored for one
// article, a record for a second article conflicts at 35000 and is accepted at 30000 in the same
// currency. The same article is allowed again only in a different organisation.
bool TdmEmployesSalary::ConflictExists(TObjectID orgId, TObjectID articleId, TObjectID currencyId, TObjectID employesId,
                                       TObjectID id, double minSalary)
{
    // Every value is bound: a fractional salary compares whatever the
    // number format of the machine.
    return !SelectApart(this,
                        GetSelectAllSQL() +
                            QStringLiteral(" where employes_salary_id <> :id and employes_id = :employes_id and ("
                                           " min_salary <> :min_salary or currency_id <> :currency_id or"
                                           " (fin_article_id = :fin_article_id and org_id = :org_id))"),
                        {{QStringLiteral("id"), IDValue(id)},
                         {QStringLiteral("employes_id"), IDValue(employesId)},
                         {QStringLiteral("min_salary"), minSalary},
                         {QStringLiteral("currency_id"), IDValue(currencyId)},
                         {QStringLiteral("fin_article_id"), IDValue(articleId)},
                         {QStringLiteral("org_id"), IDValue(orgId)}})
                ->IsEmpty();
}

// --- TpdFinSalary ---

void TpdFinSalary::InitNew()
{
    // The defaults go in after the inherited setup. The organisation has to be there before an
    // employee is chosen, because FillFromRate looks the rate up by both.
    inherited::InitNew();
    SetOrgId(GetOrgId());
    SetCurrencyId(GetCurrencyId());
}

void TpdFinSalary::SetEmployesId(TObjectID value)
{
    // The employee is stored first, since FillFromRate searches by EmployesId(). Setting the same
    // employee again, clearing it, or setting it while the document is not idle leaves the salary
    // figures alone.
    if (SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value) && IsIdle() && !value.isNull())
        FillFromRate();
}

double TpdFinSalary::Rest()
{
    return MoneyControlID().isNull() ? 0 : MoneyControl()->PsumOst();
}

QString TpdFinSalary::DocInfo()
{
    if (!HasID())
        return QString();
    return QStringLiteral("№ ") + FloatToStrG(Num()) + QStringLiteral(" от ") + DateToStr(Dat());
}

// SalaryLines and Calculate cast the document's lines to this class without a check, so the three
// must change together.
const TPDClass *TpdFinSalary::LineClass()
{
    return &TpdFinSalaryLine::Class();
}

// The pointers still belong to the document's line list. Do not keep the result across Calculate,
// which frees the automatic lines.
QList<TpdFinSalaryLine *> TpdFinSalary::SalaryLines()
{
    QList<TpdFinSalaryLine *> result;
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        result << static_cast<TpdFinSalaryLine *>(lines->Item(i));
    return result;
}

void TpdFinSalary::FillFromRate()
{
    TFWPtr<TpdEmployesSalary> rate(TPDObject::CreateByFilterValues<TpdEmployesSalary>(
        GetSession(), QStringLiteral("OrgID;EmployesID"),
        {QVariant::fromValue(OrgId()), QVariant::fromValue(EmployesId())}));
    // A lookup that finds nothing yields an object without an identifier, so this is the test for
    // a missing rate.
    if (!rate->HasID())
        throw Exception(NoRateMessage);
    SetCurrencyId(rate->CurrencyId());
    const double cross =
        rate->CurrencyId() == CurrencyId() ? 1.0 : rate->Currency()->GetCrossCourse(Currency(), 2, Dat());
    SetPSumOklad(rate->MinSalary() * cross);
    // This percent comes from the one record found. Calculate does not use it for the lines: it
    // takes the percent of the rate whose article matches the money document.
    SetPSumPercent(rate->Percent());
}

// Works in a fixed order: drop the automatic lines, refresh the salary from the rate, select the
// money documents, build a line for each one that counts, count the days, then total. Running it
// again replaces the automatic lines instead of adding to them.
void TpdFinSalary::Calculate()
{
    TpdFlowLineDatNumList *lines = GetLines();
    // Walks from the end so that a freed line leaving the list does not shift the ones still to be
    // visited.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        auto *line = static_cast<TpdFinSalaryLine *>(lines->Item(i));
        if (line->IsManual())
            continue;
        // Gone from the database at once: the counting money documents
        // leave out those a stored line of the employee already holds.
        if (line->HasID())
            line->Delete();
        // Delete above deals with the stored row; this releases the object itself, and is needed
        // for lines that were never saved too.
        line->Free();
    }
    SetDatCalc(GetDateWork());
    // Reads the rate anew, so a salary or currency changed since the last calculation reaches the
    // document before the totals are made.
    FillFromRate();
    TDMSession *session = GetSession();
    TFWPtr<TpdEmployesSalaryFrezList> freezes(
        TpdEmployesSalaryFrezList::CreateByEmployeePeriod(session, EmployesId(), Dat(), DatEnd()));
    TFWPtr<TpdEmployesSalaryList> rates(TpdEmployesSalaryList::CreateByOrgEmployee(session, OrgId(), EmployesId()));
    if (rates->GetCount() == 0)
        throw Exception(NoRateMessage);
    // The articles of the employee's rates limit the selection of money documents; they are passed
    // as one comma-separated text.
    QStringList articles;
    for (int i = 0; i < rates->GetCount(); ++i)
        articles << IDToStr(rates->Item(i)->FinArticleId());
    TFWPtr<TpdFinMoneyDoc2List> docs(TpdFinMoneyDoc2List::CreateForSalary(session, articles.join(QLatin1Char(',')),
                                                                          OrgId(), EmployesId(), Dat(), DatEnd()));
    // The check above guarantees a first record, and all of them belong to the same employee, so
    // any would do.
    TpdEmployes *employee = rates->Item(0)->Employes();
    const double hired = DayOf(employee->DatIn());
    const double dismissed = DayOf(employee->DatOut());
    for (int i = 0; i < docs->GetCount(); ++i) {
        TpdFinMoneyDoc2 *doc = docs->Item(i);
        const double wire = DayOf(doc->DatWire());
        // The days of hiring and dismissal count themselves: for someone employed from the 10th to
        // the 20th, money wired on the 20th gives a line and on the 21st does not. A dismissal
        // value of zero means still employed. Money wired during a freeze gives no line.
        if (wire < hired || (dismissed > 0 && wire > dismissed) || InFreeze(freezes.get(), wire))
            continue;
        auto *line = static_cast<TpdFinSalaryLine *>(lines->Append());
        line->SetDocId(GetID());
        line->SetDat(doc->DatWire());
        line->SetCurrencyLineId(doc->CurrencyId());
        line->SetFinArticleId(doc->FinArticleID());
        // A process on the line is what makes IsManual false, and so lets the next Calculate
        // remove and rebuild it.
        line->SetFlowProcessInId(doc->FlowProcessInID());
        // Setting the money document also fetches its rate into CourseLine, so this must come
        // before the sums below, which divide by it.
        line->SetMoneyDocID(doc->GetID());
        TpdEmployesSalary *rate = nullptr;
        // The search stops at the first rate with the document's article.
        for (int r = 0; r < rates->GetCount() && !rate; ++r) {
            if (rates->Item(r)->FinArticleId() == doc->FinArticleID())
                rate = rates->Item(r);
        }
        if (!rate)
            continue;
        // A document sum of 9000 at a rate of 90 gives 100, and at 5 percent the employee's share
        // is 5. A zero rate gives zero sums instead of a division by zero.
        line->SetPsumCurr(line->CourseLine() != 0 ? doc->PsumDoc() / line->CourseLine() : 0);
        line->SetPsum(rate->Percent() * line->PsumCurr() / 100);
    }
    // A new document writes its lines when it is saved.
    if (HasID())
        lines->SaveAll();
    const double first = DayOf(Dat());
    const double last = DayOf(DatEnd());
    const double work = DayOf(GetDateWork());
    // Both ends count, hence the one added: 1 to 31 March is 31 days.
    SetDayAll(last - first + 1);
    double worked = 0;
    for (double day = first; day <= last; ++day) {
        // Counts calendar days, weekends included, up to and including the working date. In a
        // 30-day month with the working date on the 20th and a freeze from the 5th to the 7th, 17
        // days are worked.
        if (day <= work && !InFreeze(freezes.get(), day))
            ++worked;
    }
    SetDayWork(worked);
    // Comes last because the totals need the new lines as well as DayAll and DayWork.
    RecalcTotals();
}

void TpdFinSalary::RecalcTotals()
{
    inherited::RecalcTotals();
    double calculated = 0;
    double manual = 0;
    // The conditional picks which of the two sums the line is added to.
    for (TpdFinSalaryLine *line : SalaryLines())
        (line->IsManual() ? manual : calculated) += line->Psum();
    SetPsumCalc(calculated);
    // The floor is the monthly salary for the share of days worked: 30000 with 20 days of 30 gives
    // 20000. Before the first Calculate DayAll is 0, and the floor is then 0.
    SetPsumMin(DayAll() != 0 ? PSumOklad() * DayWork() / DayAll() : 0);
    SetPsum(std::max(PsumCalc(), PsumMin()));
    // Manual lines are added after the larger sum is chosen, so a bonus cannot hide under the
    // floor. With 25000 calculated, a floor of 20000 and a deduction of -1000, Psum is 25000 and
    // PSumFin is 24000.
    SetPSumFin(Psum() + manual);
}

void TpdFinSalary::CheckPeriodUnique()
{
    if (MapperInterface<IDMFinSalary>(this)->PeriodDocExists(Dat(), EmployesId(), OrgId(), GetID()))
        throw Exception(QStringLiteral("Документ на данный период и сотрудника уже заведен."));
}

void TpdFinSalary::PutOnBalance()
{
    TMoneyControlOfDoc values;
    // Passes the debt record the document already has, and the identifier returned below replaces
    // it. The caller must save the document afterwards to keep that link.
    values.RecordID = MoneyControlID();
    values.CurrencyID = CurrencyId();
    // The debt is the final sum with the manual lines, not Psum.
    values.PSum = PSumFin();
    values.DatInvoice = DatEnd();
    values.NumDoc = FloatToStrG(Num());
    values.Info = SalaryPeriodText(Dat(), true);
    values.OrgSobstvID = OrgId();
    values.RequireTask = true;
    SetMoneyControlID(TpdMoneyControl::SaveMoneyControlOfDocument(SalaryDebtKind, nullptr, this, values));
}

void TpdFinSalary::Delete()
{
    TDMSession *session = GetSession();
    // The names and values are parallel lists, and the same five arguments are bound again in
    // params. A change to one has to be made in all three.
    const QVariantList names{QStringLiteral("DatBeg"), QStringLiteral("DatEnd"), QStringLiteral("MolID"),
                             QStringLiteral("OrgID"), QStringLiteral("DocID")};
    const QVariantList values{Dat().toQDateTime(), DatEnd().toQDateTime(), IDToStr(EmployesId()), IDToStr(OrgId()),
                              IDToStr(GetID())};
    TSQLParams params;
    params.SetValue(QStringLiteral("DatBeg"), Dat().toQDateTime());
    params.SetValue(QStringLiteral("DatEnd"), DatEnd().toQDateTime());
    params.SetValue(QStringLiteral("MolID"), IDValue(EmployesId()));
    params.SetValue(QStringLiteral("OrgID"), IDValue(OrgId()));
    params.SetValue(QStringLiteral("DocID"), IDValue(GetID()));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinMoneyDoc2::Class(), query.get(), values, names,
                     QStringLiteral("CreatePayDocsForSalary"), &params);
    // One row from the query is enough to count the document as paid. The query is closed before
    // the refusal or the deletion goes on.
    const bool paid = !query->IsEmpty();
    query->Close();
    if (paid)
        throw Exception(QStringLiteral("Документ не может быть удален. По нему проведены оплаты."));
    if (!MoneyControlID().isNull()) {
        // The identifier is kept aside, then the document is saved without it, so that no stored
        // document points at the debt record when that is deleted.
        const TObjectID recordId = MoneyControlID();
        SetMoneyControlID(TObjectID());
        Save();
        TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, recordId));
        record->Delete();
    }
    inherited::Delete();
}

void TdmFinSalary::DeclareColumns()
{
    // The inherited columns are declared first; the ones below add what this document has beyond
    // them.
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinSalary::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgSobstvId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_sobstv_id"));
    CreateSyncedParam(pd, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumCalc"), 0, 0, none, QStringLiteral("psum_calc"));
    CreateSyncedParam(pd, QStringLiteral("PsumMin"), 0, 0, none, QStringLiteral("psum_min"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 0, 0, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlID"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("MONEY_CONTROL_ID"));
    CreateSyncedParam(pd, QStringLiteral("PSumPercent"), 0, 0, none, QStringLiteral("PSUM_PERCENT"));
    CreateSyncedParam(pd, QStringLiteral("DayAll"), 18, 0, none, QStringLiteral("DAY_ALL"));
    CreateSyncedParam(pd, QStringLiteral("DayWork"), 18, 0, none, QStringLiteral("DAY_WORK"));
    CreateSyncedParam(pd, QStringLiteral("PSumOklad"), 0, 0, none, QStringLiteral("PSUM_OKLAD"));
    CreateSyncedParam(pd, QStringLiteral("DatCalc"), 0, 0, none, QStringLiteral("DAT_CALC"));
    CreateSyncedParam(pd, QStringLiteral("PSumFin"), 0, 0, none, QStringLiteral("PSUM_FIN"));
}

// Compares start dates for equality and does not look for overlapping periods: a document starting
// on the 2nd is not found when asking for the 1st. The document's own identifier is left out of
// the search.
bool TdmFinSalary::PeriodDocExists(TDateTime dat, TObjectID employesId, TObjectID orgId, TObjectID id)
{
    return !SelectApart(this,
                        GetSelectAllSQL() + QStringLiteral(" where dat = :dat and employes_id = :employes_id"
                                                           " and org_id = :org_id and fin_salary_id <> :id"),
                        {{QStringLiteral("dat"), QVariant::fromValue(dat)},
                         {QStringLiteral("employes_id"), IDValue(employesId)},
                         {QStringLiteral("org_id"), IDValue(orgId)},
                         {QStringLiteral("id"), IDValue(id)}})
                ->IsEmpty();
}

// --- TpdFinSalaryLine ---

void TpdFinSalaryLine::SetMoneyDocID(TObjectID value)
{
    // The rate is fetched only for a real change on an idle line; otherwise the line keeps the
    // CourseLine it has.
    if (!SetIDValue(m_moneyDocID, value) || !IsIdle())
        return;
    if (value.isNull()) {
        SetCourseLine(0);
        return;
    }
    // The money document is loaded just to read its rate; the line keeps the identifier, not the
    // object.
    TFWPtr<TpdFinMoneyDoc2> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(GetSession(), value));
    SetCourseLine(doc->Course());
}

void TdmFinSalaryLine::DeclareColumns()
{
    // Some names differ between property and column here: CurrencyLineId is stored in currency_id
    // and CourseLine in course.
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinSalaryLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInId"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      QStringLiteral("flow_process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("FinArticleId"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyLineId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("CourseLine"), 0, 0, none, QStringLiteral("course"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurr"), 0, 0, none, QStringLiteral("psum_curr"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 0, 0, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("MoneyDocID"), 0, 0, none, QStringLiteral("money_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("info"));
}

// --- TpdFinMoneyDocPaySalary ---

TpdFinMoneyDocPaySalary *TpdFinMoneyDocPaySalary::CreateFor(TFWObject *owner, TpdFinSalary *salary)
{
    // The guard frees the item if a later step throws; release then hands it to the caller.
    TFWPtr<TpdFinMoneyDocPaySalary> item(TFWObject::Create<TpdFinMoneyDocPaySalary>(owner));
    // Makes the item the parent and so the owner of the document. The pointer is set after this,
    // so a SetModified call arriving in between finds no document and returns.
    salary->SetParent(item.get());
    item->m_salary = salary;
    return item.release();
}

void TpdFinMoneyDocPaySalary::SetModified(bool value)
{
    // The salary document is the item's child: its change comes back here.
    if (!m_salary || m_forwarding)
        return;
    // While the flag is up, the call coming back from the document returns at the check above;
    // without it the two would call each other endlessly. The scope guard lowers the flag even if
    // the document throws.
    m_forwarding = true;
    const auto done = qScopeGuard([this] { m_forwarding = false; });
    m_salary->SetModified(value);
}

TObjectID TpdFinMoneyDocPaySalary::GetID() const
{
    // The item has no identifier of its own and answers with the document's. The getters below
    // that forward to the document expect CreateFor to have set it.
    return m_salary ? m_salary->GetID() : TObjectID();
}

TObjectID TpdFinMoneyDocPaySalary::GetFinArticleID()
{
    // Loaded on the first call and kept, with the item as owner, so repeated calls do not read it
    // again.
    if (!m_process)
        m_process = TPDObject::CreateById<TpdFinProcessIn>(this, m_salary->FlowProcessInID());
    return m_process->ArticleID();
}

TPDObject *TpdFinMoneyDocPaySalary::GetMolSrc()
{
    return m_salary->Employes();
}

TPDObject *TpdFinMoneyDocPaySalary::GetMolTgt()
{
    if (!m_molTgt)
        m_molTgt = TPDObject::CreateById<TpdEmployes>(this, GetMolId());
    return m_molTgt;
}

TObjectID TpdFinMoneyDocPaySalary::GetMoneyProcessID()
{
    return GetFinMoneyDocSalary(GetSession());
}

TObjectID TpdFinMoneyDocPaySalary::GetProcessID()
{
    return m_salary->FlowProcessInID();
}

TPDObject *TpdFinMoneyDocPaySalary::GetOrgSobstv()
{
    return m_salary->OrgSobstv();
}

TDateTime TpdFinMoneyDocPaySalary::GetDat()
{
    return m_salary->Dat();
}

double TpdFinMoneyDocPaySalary::GetCourse()
{
    return m_salary->Course();
}

TPDObject *TpdFinMoneyDocPaySalary::GetCurrency()
{
    return m_salary->Currency();
}

TPDObject *TpdFinMoneyDocPaySalary::GetMoneyControl()
{
    return m_salary->MoneyControl();
}

TPDObject *TpdFinMoneyDocPaySalary::GetOrg()
{
    return m_salary->Org();
}

double TpdFinMoneyDocPaySalary::GetPSumMoneyAll()
{
    return m_salary->Psum();
}

double TpdFinMoneyDocPaySalary::GetPsumSNdsCurr()
{
    return m_salary->Psum();
}

void TpdFinMoneyDocPaySalary::SetPsumSNdsCurr(double value)
{
    m_salary->SetPsum(value);
}

QString TpdFinMoneyDocPaySalary::MoneyDocInfo(TpdFinMoneyDoc2 *doc)
{
    // For a document of 100 USD with 9000 in PSumCurr, a rate of 90 and a payment type named X,
    // the text ends in: 100 USD (9000"X"/90).
    const QString kind = TpdMoneyControl::TypeOplNames().value(doc->TypeOpl());
    return QStringLiteral("Выдано деньгами: ") + QString::number(doc->Psum()) + QLatin1Char(' ') +
           doc->Currency()->Kod() + QStringLiteral(" (") + QString::number(doc->PSumCurr()) + QLatin1Char('"') + kind +
           QStringLiteral("\"/") + QString::number(doc->Course()) + QLatin1Char(')');
}

// --- the monthly generation ---

bool CreateMonthSalaryDoc(TDMSession *session, TpdEmployesSalary *rate, TObjectID process, TDateTime monthStart)
{
    // The search is by exact start date, so monthStart has to be the first of the month, as
    // SalaryMonthStart and SalaryNextMonth return it.
    TFWPtr<TpdFinSalary> existing(TPDObject::CreateByFilterValues<TpdFinSalary>(
        session, QStringLiteral("Dat;EmployesID;OrgID"),
        {QVariant::fromValue(monthStart), QVariant::fromValue(rate->EmployesId()),
         QVariant::fromValue(rate->OrgId())}));
    if (existing->HasID())
        return false;
    TFWPtr<TpdFinSalary> doc(TFWObject::Create<TpdFinSalary>(session));
    doc->SetDat(monthStart);
    // The day before the next month's start: for 1 March this is 1 April less one day, the 31st.
    doc->SetDatEnd(TDateTime::fromDate(SalaryNextMonth(monthStart).date().addDays(-1)));
    // Set before the employee, whose setter may look up the rate by this organisation.
    doc->SetOrgId(rate->OrgId());
    doc->SetOrgSobstvId(GetOrgId());
    doc->SetEmployesId(rate->EmployesId());
    doc->SetFlowProcessInID(process);
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->RecalcTotals();
    // The first save gives the document its identifier, which Calculate puts on the lines and
    // needs to store them.
    doc->Save();
    doc->Calculate();
    doc->Save();
    doc->PutOnBalance();
    // Strictly later: a March document stays open on 31 March and is closed from 1 April on.
    if (DayOf(GetDateWork()) > DayOf(doc->DatEnd()))
        doc->Close();
    // Stores the debt record's identifier set by PutOnBalance, and the closed state if there is
    // one.
    doc->Save();
    return true;
}

namespace {

// The start of the employee's latest document in the organisation up to
// the month, through the named query; empty when there is none.
TDateTime LastSalaryMonth(TDMSession *session, TpdEmployesSalary *rate, TDateTime month)
{
    const QVariantList names{QStringLiteral("Dat"), QStringLiteral("EmpID"), QStringLiteral("OrgID")};
    const QVariantList values{month.toQDateTime(), IDToStr(rate->EmployesId()), IDToStr(rate->OrgId())};
    TSQLParams params;
    params.SetValue(QStringLiteral("Dat"), month.toQDateTime());
    params.SetValue(QStringLiteral("EmpID"), IDValue(rate->EmployesId()));
    params.SetValue(QStringLiteral("OrgID"), IDValue(rate->OrgId()));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinSalary::Class(), query.get(), values, names, QStringLiteral("GetMaxLastDat"),
                     &params);
    query->First();
    TDateTime result;
    // Handles both forms of no answer, no row at all and a row with a null date; either way the
    // result stays empty.
    if (!query->Eof() && !query->Field(0)->IsNull())
        result = query->Field(0)->AsDateTime();
    query->Close();
    return result;
}

} // namespace

void GenerateMonthlySalary(TDMSession *session, TPDList *shown, TObjectID treeId)
{
    const TDateTime work = GetDateWork();
    const TDateTime month = SalaryMonthStart(work);
    // The list is optional. Objects of other classes and documents not in work are passed over, so
    // closed documents keep their figures.
    if (shown) {
        for (int i = 0; i < shown->GetCount(); ++i) {
            auto *doc = dynamic_cast<TpdFinSalary *>(shown->GetItem(i));
            if (!doc || doc->ProcessStatusID() != FlowStatus::InWork)
                continue;
            doc->Calculate();
            if (DayOf(work) > DayOf(doc->DatEnd()))
                doc->Close();
            doc->Save();
        }
    }
    TFWPtr<TpdEmployesSalaryList> rates(
        TPDList::CreateAll<TpdEmployesSalaryList>(session, &TpdEmployesSalary::Class()));
    TFWPtr<TpdProcessIn> process(TPDObject::CreateByFilterValues<TpdProcessIn>(session, QStringLiteral("TreeID"),
                                                                               {QVariant::fromValue(treeId)}));
    // The process is needed for the new documents below; the shown ones have already been
    // recalculated by this point.
    if (!process->HasID())
        throw Exception(QStringLiteral("Бизнес операция для ЗП не найдена."));
    for (int i = 0; i < rates->GetCount(); ++i) {
        TpdEmployesSalary *rate = rates->Item(i);
        // Every missing month after the employee's last one; a month that
        // already exists, or an answer that does not move on, ends the
        // filling whatever the query says.
        TDateTime previous;
        // With a last document for January and April as the working month, this creates February
        // and March and stops at April, which the call after the loop makes. An employee without
        // documents leaves at once and gets the working month alone, with no earlier months filled
        // in.
        for (;;) {
            const TDateTime last = LastSalaryMonth(session, rate, month);
            if (last.isEmpty())
                break;
            const TDateTime next = SalaryNextMonth(last);
            // The second test needs each step to be later than the one before, so the loop ends
            // even if the query keeps returning the same month.
            if (!(next < month) || (!previous.isEmpty() && !(previous < next)))
                break;
            previous = next;
            if (!CreateMonthSalaryDoc(session, rate, process->GetID(), next))
                break;
        }
        // An employee with several rate records in one organisation still gets one document: for
        // the second record the lookup finds the one just made and nothing is created.
        CreateMonthSalaryDoc(session, rate, process->GetID(), month);
    }
}

void RegisterSalary()
{
    // Makes repeated calls harmless: the classes are registered once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdEmployesSalary::Class(), TpdEmployesSalary::GetClassCaption());
    RegisterPDClass(TpdFinSalary::Class(), TpdFinSalary::GetClassCaption());
    RegisterPDClass(TpdFinSalaryLine::Class(), TpdFinSalaryLine::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDocPaySalary::Class(), QString());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Pairs each stored class with its mapper. The pay item has none, as its Save does nothing and
    // its data lives in the salary document.
    factory->RegisterClasses(TpdEmployesSalary::Class(), TdmEmployesSalary::Class());
    factory->RegisterClasses(TpdFinSalary::Class(), TdmFinSalary::Class());
    factory->RegisterClasses(TpdFinSalaryLine::Class(), TdmFinSalaryLine::Class());
}
