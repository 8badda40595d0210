/*
 * Implements cash receipts, their lines and the shift reports that gather them. A change of
 * currency, date or commission refreshes the pay rate, then the percentage, then the cross rate,
 * and a changed cross rate makes each line convert its amounts again by calling back into the
 * receipt for the conversion and rounding. These derivations run only while the object is idle;
 * otherwise setters just store values. Deleting runs inside a save scope that takes effect only
 * when Done is reached, and sales tied to the lines are released first.
 */
#include "receipts/fin_check.h"

#include "receipts/fin_check_dm.h"

#include "fiscal/fin_fiscal.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "kassabooks/fin_kassa_books.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"

#include <algorithm>
#include <cmath>

double CashDeskNumber(const QString &key)
{
    bool ok = false;
    const double value = GetUserOrConstStr(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

int CashDeskDigits(const QString &key)
{
    // The fraction is cut before limiting: 2.7 gives 2, -3 gives 0 and 15 gives 9. Limiting while
    // still a double keeps the conversion to int defined for huge values.
    return int(std::clamp(std::trunc(CashDeskNumber(key)), 0.0, 9.0));
}

bool CashDeskFlag(const QString &key)
{
    const QString text = GetUserOrConstStr(key).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A readable number decides by itself, so "0" is false and "-1" is true. Other text counts
    // only if it is "true" in any letter case; a blank setting or a word such as "yes" is false.
    return ok ? value != 0 : text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

QString CashDeskFileSuffix(TDateTime dat, TObjectID id)
{
    // Takes day and month from the date and the last two characters of the id: the fifth of March
    // with id 12345 gives "0503_45". Ids ending alike on the same day share a suffix, so it does
    // not identify a document by itself.
    return dat.toQDateTime().toString(QStringLiteral("dd.MM.yyyy")).left(5).remove(QLatin1Char('.')) +
           QLatin1Char('_') + IDToStr(id).right(2);
}

// --- TpdFinCheck: references ---

TObjectID TpdFinCheck::FinCheckTypeId() const
{
    // The references in this section follow one pattern: an id getter that weighs the held object
    // against the stored id, a setter that syncs the two before changing them, and a getter that
    // returns the object. Extra effects in a setter hang on its result, which says whether the
    // reference changed.
    return ObjectIDDef(m_finCheckType, m_finCheckTypeId);
}
void TpdFinCheck::SetFinCheckTypeId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_finCheckTypeId, m_finCheckType), m_finCheckType, value);
}
TpdFormBaseNsi *TpdFinCheck::FinCheckType()
{
    return GetRefObject(m_finCheckType, m_finCheckTypeId);
}

TObjectID TpdFinCheck::FinCheckReportId() const
{
    return ObjectIDDef(m_finCheckReport, m_finCheckReportId);
}
void TpdFinCheck::SetFinCheckReportId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_finCheckReportId, m_finCheckReport), m_finCheckReport, value);
}
TpdFinCheckReport *TpdFinCheck::FinCheckReport()
{
    return GetRefObject(m_finCheckReport, m_finCheckReportId);
}

TObjectID TpdFinCheck::TypePayId() const
{
    return ObjectIDDef(m_typePay, m_typePayId);
}
void TpdFinCheck::SetTypePayId(TObjectID value)
{
    // TypeKassaCheck counts from 1 and the receipt's payment kind from 0, so 2 becomes 1, the kind
    // that carries a commission line. The null test has to come before TypePay() is used; clearing
    // the reference leaves the former kind in place.
    if (SetRefIDValue(SyncRefID(m_typePayId, m_typePay), m_typePay, value) && IsIdle() && !value.isNull())
        SetTypeOpl(TypePay()->TypeKassaCheck() - 1);
}
TpdTypePay *TpdFinCheck::TypePay()
{
    return GetRefObject(m_typePay, m_typePayId);
}

TObjectID TpdFinCheck::CurrencyPayId() const
{
    return ObjectIDDef(m_currencyPay, m_currencyPayId);
}
void TpdFinCheck::SetCurrencyPayId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_currencyPayId, m_currencyPay), m_currencyPay, value) || !IsIdle())
        return;
    // The order matters: the cross rate is computed from the pay rate and the percentage, so both
    // are refreshed first. The last call is needed even though SetCommissionCourse also updates
    // the cross rate, because that setter stops early when the percentage stays the same.
    SetCoursePay(CalcCoursePay());
    SetCommissionBySettings();
    SetCrossCourse(CalcCrossCourse());
}
TpdCurrency *TpdFinCheck::CurrencyPay()
{
    return GetRefObject(m_currencyPay, m_currencyPayId);
}

TObjectID TpdFinCheck::OrgId() const
{
    return ObjectIDDef(m_org, m_orgId);
}
void TpdFinCheck::SetOrgId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value);
}
TpdOrg *TpdFinCheck::Org()
{
    return GetRefObject(m_org, m_orgId);
}

TObjectID TpdFinCheck::PeopleClientId() const
{
    return ObjectIDDef(m_peopleClient, m_peopleClientId);
}
void TpdFinCheck::SetPeopleClientId(TObjectID value)
{
    // Choosing a client also fills in the client's organisation, and clearing the client clears
    // it. An organisation set by hand therefore has to be set after the client.
    if (SetRefIDValue(SyncRefID(m_peopleClientId, m_peopleClient), m_peopleClient, value) && IsIdle())
        SetOrgId(value.isNull() ? TObjectID() : PeopleClient()->OrgID());
}
TpdPeople *TpdFinCheck::PeopleClient()
{
    return GetRefObject(m_peopleClient, m_peopleClientId);
}

TObjectID TpdFinCheck::EmployeeId() const
{
    return ObjectIDDef(m_employee, m_employeeId);
}
void TpdFinCheck::SetEmployeeId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_employeeId, m_employee), m_employee, value);
}
TpdEmployes *TpdFinCheck::Employee()
{
    return GetRefObject(m_employee, m_employeeId);
}

TObjectID TpdFinCheck::ParentId() const
{
    return ObjectIDDef(m_parent, m_parentId);
}
void TpdFinCheck::SetParentId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}
TpdFinCheck *TpdFinCheck::ParentCheck()
{
    return GetRefObject(m_parent, m_parentId);
}

TpdFinCheckList *TpdFinCheck::Childs()
{
    // Read once and cached. A receipt without an id has nothing to filter by, so it gets an empty
    // list and no query is run.
    if (!m_childs) {
        m_childs = HasID() ? TPDList::CreateByFilter<TpdFinCheckList>(
                                 this, QStringLiteral("parent_id = ") + IDToStr(GetID()), &TpdFinCheck::Class())
                           : TFWObject::Create<TpdFinCheckList>(this);
    }
    return m_childs;
}

// --- TpdFinCheck: lines and totals ---

const TPDClass *TpdFinCheck::LineClass()
{
    return &TpdFinCheckLine::Class();
}

TpdFinCheckLine *TpdFinCheck::Line(int index)
{
    return static_cast<TpdFinCheckLine *>(GetLines()->GetItem(index));
}

TpdFinCheckLine *TpdFinCheck::AddLine()
{
    return static_cast<TpdFinCheckLine *>(GetLines()->Append());
}

// The totals are added up from the lines on each call and not stored, so they follow any edit of a
// line. While the receipt is not idle they read as 0, so they must not be relied on during
// loading.
template<class F>
double TpdFinCheck::SumOfLines(F &&amount)
{
    if (!IsIdle())
        return 0;
    double total = 0;
    for (int i = 0; i < LineCount(); ++i)
        total += amount(Line(i));
    return total;
}

double TpdFinCheck::Psum()
{
    return SumOfLines([](TpdFinCheckLine *line) { return line->Psum(); });
}

double TpdFinCheck::PsumPay()
{
    return SumOfLines([](TpdFinCheckLine *line) { return line->PsumPay(); });
}

double TpdFinCheck::PSumDiscount()
{
    // The discount is what was taken off after conversion: a line converted to 100 and then
    // lowered to 90 by SetPsumPay contributes 10.
    return SumOfLines([](TpdFinCheckLine *line) { return line->PsumPayOrig() - line->PsumPay(); });
}

// --- TpdFinCheck: the arithmetic ---

TObjectID TpdFinCheck::NationalId()
{
    return GetNationalCurrency()->GetID();
}

double TpdFinCheck::RoundPaySum(double value)
{
    TpdCurrency *currency = CurrencyPay();
    // Payment kind 0 rounds by the currency's step, the others by its ordinary rule, so the same
    // amount can come out differently when the payment kind changes.
    return m_typeOpl == 0 ? currency->RoundSumByStep(false, value) : currency->RoundSum(value);
}

double TpdFinCheck::PayAmount(double value)
{
    // A rate of 0 means not set and counts as 1, which avoids dividing by zero and wiping out
    // amounts.
    const double k = m_crossCourse == 0 ? 1 : m_crossCourse;
    const TObjectID national = NationalId();
    // The rate is applied in the direction of the payment. With a rate of 3, a receipt of 300 in
    // national currency paid in a foreign one comes to 300 / 3 = 100, while 100 foreign paid in
    // national currency comes to 100 * 3 = 300.
    if (CurrencyId() == national && CurrencyPayId() != national)
        return RoundPaySum(value / k);
    return RoundPaySum(value * k);
}

void TpdFinCheck::SetCommissionBySettings()
{
    if (!IsIdle())
        return;
    const TObjectID national = NationalId();
    const bool paidInNational = CurrencyPayId() == national;
    // Payment kind 1 takes its percentage from one of two settings, depending on whether payment
    // is in national currency. Other kinds get one only when a foreign-currency receipt is paid in
    // national currency; in the remaining cases the percentage already on the receipt is kept.
    if (m_typeOpl == 1)
        SetCommissionCourse(
            CashDeskNumber(paidInNational ? QStringLiteral("FIN_CHECK_PROC_NDE") : QStringLiteral("FIN_CHECK_PROC")));
    else if (paidInNational && CurrencyId() != national)
        SetCommissionCourse(CashDeskNumber(QStringLiteral("FIN_CHECK_COMISSION_COURSE")));
}

double TpdFinCheck::CalcCoursePay()
{
    const double rate = CurrencyPay()->GetCrossCourse(GetNationalCurrency(), 2, Dat());
    // A missing rate comes back as 0 and is replaced by 1, so the result can be used as a factor.
    return rate == 0 ? 1 : rate;
}

double TpdFinCheck::CalcCrossCourse()
{
    const double base = RoundToDigits(5, CalcCourseOrOne(Course(), m_coursePay));
    const TObjectID national = NationalId();
    // The percentage enters the rate only when a receipt in another currency is paid in national
    // currency; otherwise the base rate, rounded to 5 digits, is used alone.
    if (CurrencyPayId() != national || CurrencyPayId() == CurrencyId())
        return base;
    // With a base of 3.2 and 2 percent this gives 3.2 + 0.064 = 3.264, or 3.26 if the setting asks
    // for 2 digits. A blank setting means 0 digits, so the rate becomes a whole number, here 3.
    return RoundToDigits(CashDeskDigits(QStringLiteral("NDE_RATE_ROUNDTO")), base + base * m_commissionCourse / 100);
}

void TpdFinCheck::SetCrossCourse(double value)
{
    // Lines are converted again only when the rate really changes, which spares repeated passes
    // when several setters arrive at the same value.
    if (SetFloatValue(m_crossCourse, value))
        RecalcLines();
}

void TpdFinCheck::SetCommissionCourse(double value)
{
    if (!SetFloatValue(m_commissionCourse, value) || !IsIdle())
        return;
    SetCrossCourse(CalcCrossCourse());
    // SetCrossCourse skips the lines when the rate stays the same, so they are converted here in
    // any case. The commission line comes last because it is computed from the lines' converted
    // payment amounts.
    RecalcLines();
    UpdateCommissionLine();
}

void TpdFinCheck::RecalcLines()
{
    // Writing each amount as 0 and back converts it with the current rate.
    if (!IsIdle())
        return;
    for (int i = 0; i < LineCount(); ++i) {
        TpdFinCheckLine *line = Line(i);
        // The amount is copied first because the next call overwrites it. Without the detour
        // through 0 the setter would see an equal value and return before converting. The pass
        // also resets the original payment amount, so a discount entered on the line is lost. A
        // line whose Psum is already 0 skips both calls and keeps its payment amount, which is how
        // a commission line with only PsumPay set survives.
        const double psum = line->Psum();
        line->SetPsum(0);
        line->SetPsum(psum);
        const double commission = line->PSumCom();
        line->SetPSumCom(0);
        line->SetPSumCom(commission);
    }
}

void TpdFinCheck::UpdateCommissionLine()
{
    // Only payment kind 1 has such a line, and the receipt must already be saved because a new
    // line needs its id.
    if (m_typeOpl != 1 || !HasID())
        return;
    // The whole payment total counts, an existing commission line with it,
    // so that a percentage changed and changed back gives the same line.
    const double total = PsumPay();
    TpdFinCheckLine *commission = nullptr;
    // The line is recognised by its name alone, and the search stops at the first match. If
    // someone renames it, the next update adds a second one.
    for (int i = 0; i < LineCount() && !commission; ++i) {
        if (Line(i)->Name() == CommissionLineName)
            commission = Line(i);
    }
    if (!commission) {
        commission = AddLine();
        commission->SetDocId(GetID());
        commission->SetDat(Dat());
        commission->SetName(CommissionLineName);
    }
    // Only the payment amount is set, not Psum. For a total of 200 and 1.5 percent the line gets
    // 3, rounded by the payment rules.
    commission->SetPsumPay(RoundPaySum(total * m_commissionCourse / 100));
    // Written at once, without waiting for the receipt's own save.
    commission->Save();
}

void TpdFinCheck::SetCurrencyId(TObjectID value)
{
    const TObjectID old = CurrencyId();
    TpdFlowDocCur::SetCurrencyId(value);
    // The ids before and after are compared because the base setter may leave the value as it was;
    // without a real change nothing is recalculated.
    if (CurrencyId() == old || !IsIdle())
        return;
    SetCrossCourse(CalcCrossCourse());
    // The setting decides whether payment defaults to national currency or follows the receipt's.
    // If this changes the payment currency, its setter refreshes the rates again.
    SetCurrencyPayId(CashDeskFlag(QStringLiteral("FIN_CHECK_PAY_NDE")) ? NationalId() : CurrencyId());
    // Repeated here for the case where the payment currency stayed the same: which percentage
    // applies also depends on the receipt currency that has just changed.
    SetCommissionBySettings();
}

void TpdFinCheck::SetDat(TDateTime value)
{
    const TDateTime old = Dat();
    TpdFlowDocCur::SetDat(value);
    if (Dat() == old || !IsIdle())
        return;
    // The pay rate is looked up for the receipt's date, so it has to be refreshed before the cross
    // rate that uses it.
    SetCoursePay(CalcCoursePay());
    SetCrossCourse(CalcCrossCourse());
}

// --- TpdFinCheck: printing, copying, saving and deleting ---

bool TpdFinCheck::IsPrinted()
{
    // A receipt without an id cannot have operations recorded against it, so the query is skipped.
    if (!HasID())
        return false;
    // Asked of the database on each call and not cached, so the answer reflects operations
    // recorded since the last one. The smart pointer releases the list on return.
    TFWPtr<TpdFiscalOperationsList> operations(ListBySQLFile<TpdFiscalOperationsList>(
        GetSession(), TpdFiscalOperations::Class(), QStringLiteral("FinCheckIsPrinted"),
        {{QStringLiteral("CheckID"), IDValue(GetID())}}, true));
    return operations->GetCount() > 0;
}

void TpdFinCheck::CopyFromCheck(TpdFinCheck *source)
{
    TpdFlowDoc::CopyFrom(source);
    // The copy is a receipt of its own: its first save notes its maker.
    SetCreationInfo(QString());
    SetAccepted(0);
    // Set while the copy has no copied lines yet, so a new date refreshes the rates before
    // CopyFrom adds the lines.
    SetDat(GetDateWork());
}

void TpdFinCheck::CopyFrom(TPDObject *source)
{
    // The cast also gives null for a null source or another document type, and those cases are
    // left to the base class.
    auto *check = dynamic_cast<TpdFinCheck *>(source);
    if (!check) {
        TpdFlowDocCur::CopyFrom(source);
        return;
    }
    CopyFromCheck(check);
    for (int i = 0; i < check->LineCount(); ++i) {
        TpdFinCheckLine *line = AddLine();
        line->Assign(check->Line(i));
        // Comes after Assign so that, whatever the assignment carried over, the line ends up
        // belonging to this receipt.
        line->SetDocId(GetID());
        // A new receipt writes its lines with itself.
        if (HasID())
            line->Save();
    }
}

void TpdFinCheck::Save()
{
    // An empty note marks the first save. It is filled before the base save so that it is written
    // with the row, and later saves leave it alone.
    const bool first = m_creationInfo.isEmpty();
    if (first)
        SetCreationInfo(CurrentUserName() + QLatin1Char(' ') +
                        TDateTime::Now().toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    try {
        TpdFlowDocCur::Save();
    } catch (...) {
        // Not saved: the next save is still the first one.
        if (first)
            m_creationInfo.clear();
        throw;
    }
}

// Runs one named query for one line; the caller picks the query by the kind of sale. The line's id
// is passed twice, as text in the argument list and as a typed parameter, and both use the name
// FinCheckLineID.
void TpdFinCheck::ReleaseSale(const QString &queryName, TpdFinCheckLine *line)
{
    TDMSession *session = GetSession();
    TSQLParams params;
    params.SetValue(QStringLiteral("FinCheckLineID"), IDValue(line->GetID()));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinCheck::Class(), query.get(), QVariantList{IDToStr(line->GetID())},
                     QVariantList{QStringLiteral("FinCheckLineID")}, queryName, &params);
}

void TpdFinCheck::Delete()
{
    // Any answer but Yes, No being the default, returns without an error. A caller that needs to
    // know whether the receipt is gone has to look again, as the report's Delete does.
    if (HasID() && LineCount() > 0 &&
        AskUser(QStringLiteral("Вопрос"), QStringLiteral("В документе существуют линии. Удалить?"),
                TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    // Covers the releases and the deletion together: an exception on the way leaves the scope
    // without Done, so a sale is not released while its receipt remains.
    TSaveScope scope(SessionOrNull());
    if (HasID()) {
        for (int i = 0; i < LineCount(); ++i) {
            TpdFinCheckLine *line = Line(i);
            // Lines not tied to a sale have nothing to release. Of the tied ones, tickets and tour
            // payments each have their own query, and other sale tables are passed over.
            if (line->SaleID().isNull())
                continue;
            if (line->SaleTable() == SaleTableTicket)
                ReleaseSale(QStringLiteral("DeleteScsCheckUpdateTicket"), line);
            else if (line->SaleTable() == SaleTableFinPay)
                ReleaseSale(QStringLiteral("DeleteFinCheckFromTourPay"), line);
        }
    }
    TpdFlowDocCur::Delete();
    scope.Done();
}

void TpdFinCheck::SetConditionID(TObjectID value)
{
    const TObjectID old = ConditionID();
    TpdFlowDocCur::SetConditionID(value);
    // The tests run from cheap to dependent: the null check has to precede Condition(), and only a
    // change to a condition of the deleted type goes on to the lines.
    if (ConditionID() == old || ConditionID().isNull() || !IsIdle() ||
        Condition()->TypeCondition()->ValueIndex() != TpdCondition::tcDeleted)
        return;
    for (int i = 0; i < LineCount(); ++i) {
        TpdFinCheckLine *line = Line(i);
        // Unlike Delete, this releases tour payments only; lines tied to tickets keep their link.
        if (line->SaleID().isNull() || line->SaleTable() != SaleTableFinPay)
            continue;
        ReleaseSale(QStringLiteral("DeleteFinCheckFromTourPay"), line);
        // The line as the query left it, so that saving it keeps the release.
        line->SetSaleID(TObjectID());
        line->SetSaleTable(QString());
    }
}

QString TpdFinCheck::GetFileSuffix()
{
    return CashDeskFileSuffix(Dat(), GetID());
}

// --- TpdFinCheckList ---

TpdFinCheckList *TpdFinCheckList::CreateByReport(TFWObject *owner, TObjectID reportId)
{
    // A receipt is to a report what a line is to a document, so the mapper's select by document is
    // used with the report's id.
    return CreateListFromMapper<IdmFlowLineDatNum, TpdFinCheckList>(
        owner, &TpdFinCheck::Class(), [&](IdmFlowLineDatNum *dm) { dm->SelectByDoc(reportId); });
}

TpdFinCheckList *TpdFinCheckList::CreateByFinPay(TFWObject *owner, TObjectID payId)
{
    return ListBySQLFile<TpdFinCheckList>(owner, TpdFinCheck::Class(), QStringLiteral("CreateByFinPay"),
                                          {{QStringLiteral("PayID"), IDValue(payId)}}, true);
}

// --- TpdFinCheckLine ---

TpdFinCheck *TpdFinCheckLine::FinCheck()
{
    // Gives null when the line has no document or the document is not a receipt, so callers test
    // the result before converting or rounding.
    return dynamic_cast<TpdFinCheck *>(Doc());
}

bool TpdFinCheckLine::SetPaySum(double &field, double value)
{
    // The raw value is stored first and then rounded in place, so the result says that the raw
    // value differed from the old one, even if rounding brings the field back to it. While the
    // line is not idle, or without a receipt, the value stays unrounded.
    if (!SetFloatValue(field, value))
        return false;
    if (IsIdle()) {
        if (TpdFinCheck *check = FinCheck())
            field = check->RoundPaySum(field);
    }
    return true;
}

void TpdFinCheckLine::SetPsum(double value)
{
    if (!SetFloatValue(m_psum, value) || !IsIdle())
        return;
    if (TpdFinCheck *check = FinCheck()) {
        SetPsumPay(check->PayAmount(m_psum));
        // Takes the rounded field and not the raw conversion, so a freshly set line starts with a
        // discount of exactly 0.
        SetPsumPayOrig(m_psumPay);
    }
}

void TpdFinCheckLine::SetPsumPay(double value)
{
    SetPaySum(m_psumPay, value);
}

void TpdFinCheckLine::SetPSumCom(double value)
{
    // The commission is converted like the main amount but keeps no original value, so it plays no
    // part in the discount.
    if (!SetFloatValue(m_psumCom, value) || !IsIdle())
        return;
    if (TpdFinCheck *check = FinCheck())
        SetPSumComPay(check->PayAmount(m_psumCom));
}

void TpdFinCheckLine::SetPSumComPay(double value)
{
    SetPaySum(m_psumComPay, value);
}

// --- TpdFinCheckReport ---

TObjectID TpdFinCheckReport::PdrId() const
{
    return ObjectIDDef(m_pdr, m_pdrId);
}
void TpdFinCheckReport::SetPdrId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value);
}
TpdPdr *TpdFinCheckReport::Pdr()
{
    return GetRefObject(m_pdr, m_pdrId);
}
TObjectID TpdFinCheckReport::MolId() const
{
    return ObjectIDDef(m_mol, m_molId);
}
void TpdFinCheckReport::SetMolId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value);
}
TpdEmployes *TpdFinCheckReport::Mol()
{
    return GetRefObject(m_mol, m_molId);
}

TpdFinCheckList *TpdFinCheckReport::Checks()
{
    // Cached after the first use. A report without an id gets an empty list owned by it; Delete
    // drops the cache so that the next call reads the receipts again.
    if (!m_checks)
        m_checks = HasID() ? TpdFinCheckList::CreateByReport(this, GetID()) : TFWObject::Create<TpdFinCheckList>(this);
    return m_checks;
}

void TpdFinCheckReport::SetNextZNum()
{
    TDMSession *session = GetSession();
    TSQLParams params;
    params.SetValue(QStringLiteral("ReportID"), IDToStr(GetID()));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinCheckReport::Class(), query.get(), QVariantList{IDToStr(GetID())},
                     QVariantList{QStringLiteral("ReportID")}, QStringLiteral("GetNextZNum"), &params);
    query->First();
    // A query that returns no row gives 0. The value is read before the query is closed, and it
    // only goes into the property here; saving the report is up to the caller.
    const int next = query->Eof() ? 0 : query->Field(0)->AsInteger();
    query->Close();
    SetZNum(next);
}

void TpdFinCheckReport::CopyFrom(TPDObject *source)
{
    TpdFlowDocDatNum::CopyFrom(source);
    // The copy is a new shift, so these values of the source are emptied after the base copy has
    // brought over the rest.
    SetFrDat(TDateTime());
    SetFrOpenDat(TDateTime());
    SetFrNum(QString());
}

void TpdFinCheckReport::Delete()
{
    TSaveScope scope(SessionOrNull());
    if (HasID()) {
        TpdFinCheckList *checks = Checks();
        // Each receipt is deleted by its own method, so sales are released and a receipt with
        // lines asks its own question.
        for (int i = 0; i < checks->GetCount(); ++i)
            checks->Item(i)->Delete();
        // The receipts are read again on the next use, whatever happened.
        m_checks->Free();
        m_checks = nullptr;
        // A receipt kept by the user's answer keeps its shift too, and the
        // step undoes the receipts already deleted.
        TFWPtr<TpdFinCheckList> left(TpdFinCheckList::CreateByReport(GetSession(), GetID()));
        if (left->GetCount() > 0)
            return;
    }
    TpdFlowDocDatNum::Delete();
    // Reached only if no receipt was left and the report itself was deleted; each earlier exit
    // leaves the scope undone.
    scope.Done();
}

QString TpdFinCheckReport::GetFileSuffix()
{
    return CashDeskFileSuffix(Dat(), GetID());
}

void RegisterFinCheckDocuments()
{
    // Makes repeated calls harmless, so several modules may ask for the registration. The flag is
    // set before the work starts, so a nested call returns at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinCheck::Class(), TpdFinCheck::GetClassCaption());
    RegisterPDClass(TpdFinCheckLine::Class(), TpdFinCheckLine::GetClassCaption());
    RegisterPDClass(TpdFinCheckReport::Class(), TpdFinCheckReport::GetClassCaption());
    RegisterFinCheckMappers();
    RegisterFinCheckSchema();
}
