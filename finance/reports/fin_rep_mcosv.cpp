/*
 * Builds the sheet by running two aggregate statements per pass, one over money_control and one
 * over the payment lines, and merging their rows by organisation. CreateByWork drives it: FromWork
 * copies the form's settings for a pass, ControlSQL and MoneyDocSQL turn them into text, and the
 * mapper runs that text and yields TpdFinRepMCOSVSaldo rows. TSheetMerge then adds each row to the
 * opening, debit or credit column. Both statements must return the same columns, because one
 * mapper reads them. The filter on the closing balance and the sort come last, once all six
 * results are merged.
 */
#include "reports/fin_rep_mcosv.h"

#include "accounts/fin_balance_article.h"
#include "db/db_dialect.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

#include <QHash>
#include <QRegularExpression>

namespace FinRepMCOSV {
namespace {

// Left open on purpose: the caller appends the task id and the closing parenthesis.
const QString TaskCondition = QStringLiteral(" in (select id from flow_process_in where task_id=");

// The organisations of a group as the form writes them, or an identifier
// list; either is written anew from its numbers.
QString OrgTreesText(const QString &text)
{
    // Matches the text OrgTreesOfGroup produces, whatever its spacing or letter case, and captures
    // only the group number. If the wording there changes, this pattern has to change with it, or
    // a group would be treated as an identifier list.
    static const QRegularExpression group(
        QStringLiteral(
            "^\\s*\\(\\s*select\\s+org_id\\s+from\\s+org_tree_ref\\s+where\\s+tree_id\\s*=\\s*(-?\\d+)\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = group.match(text);
    if (match.hasMatch())
        return OrgTreesOfGroup(TObjectID::fromInt(match.captured(1).toLongLong()));
    return NormalizedIDList(text);
}

QString DateText(const TSQLDialect &dialect, TDateTime date)
{
    return dialect.DateToStrSession(date);
}

// The opening pass takes dates strictly before DatBeg and the turnover passes take both ends of
// the period, so no record counts twice. With DatBeg on 1 March, a record of 28 February goes to
// the opening balance and one of 1 March to the turnover.
QString PeriodCondition(const TSQLDialect &dialect, const TSaldoParam &param, const QString &column)
{
    if (param.Pass == Opening)
        return QStringLiteral(" and (") + column + QStringLiteral(" < '") + DateText(dialect, param.DatBeg) +
               QStringLiteral("')");
    return QStringLiteral(" and (") + column + QStringLiteral(" between '") + DateText(dialect, param.DatBeg) +
           QStringLiteral("' and '") + DateText(dialect, param.DatEnd) + QStringLiteral("')");
}

// Adds statement rows to the sheet: each to the pass's column of its
// counterparty's row, appended at the first row of that counterparty.
class TSheetMerge
{
public:
    // The currency may be null; sums are then added without rounding.
    TSheetMerge(TpdFinRepMCOSVList *list, const TpdCurrency *currency) : m_list(list), m_currency(currency) {}

    void Add(TpdFinRepMCOSVSaldo *saldo, quint8 pass)
    {
        const TObjectID orgId = saldo->OrgId();
        // operator[] inserts a null pointer for an organisation not met before. Since row is a
        // reference into the hash, the assignment below also records the new row for later
        // statements and passes.
        TpdFinRepMCOSV *&row = m_rows[orgId.toInt()];
        if (!row) {
            // The row is created with the sheet as its parent, so the merge itself only keeps a
            // pointer to it.
            row = static_cast<TpdFinRepMCOSV *>(TpdFinRepMCOSV::Class().Create(m_list));
            row->SetOrgID(orgId);
        }
        // Sums are added, not assigned, because both statements of a pass can return the same
        // organisation: a debt sum of 100 and a payment sum of -30 leave 70 in the opening column.
        // Rounding after each addition keeps floating-point remainders from building up.
        switch (pass) {
        case Opening: row->SetPSumBeg(Rounded(row->PSumBeg() + saldo->Psum())); break;
        case Debit: row->SetPSumDebet(Rounded(row->PSumDebet() + saldo->Psum())); break;
        default: row->SetPSumCredit(Rounded(row->PSumCredit() + saldo->Psum())); break;
        }
    }

private:
    double Rounded(double value) const { return m_currency ? m_currency->RoundSum(value) : value; }

    TpdFinRepMCOSVList *m_list;
    const TpdCurrency *m_currency;
    QHash<qint64, TpdFinRepMCOSV *> m_rows;
};

} // namespace
} // namespace FinRepMCOSV

// The parentheses and outer spaces let the text follow "in" directly in a condition. OrgTreesText
// recognises this exact form.
QString OrgTreesOfGroup(TObjectID groupId)
{
    return QStringLiteral(" (select org_id from org_tree_ref where tree_id=") + IDToStr(groupId) + QStringLiteral(") ");
}

// --- TpdFinRepMCOSVWork ---

TObjectID TpdFinRepMCOSVWork::CurrencyID() const
{
    return ObjectIDDef(m_currency, m_currencyId);
}

void TpdFinRepMCOSVWork::SetCurrencyID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value);
}

TpdCurrency *TpdFinRepMCOSVWork::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

// --- statements ---

FinRepMCOSV::TSaldoParam FinRepMCOSV::TSaldoParam::FromWork(const TpdFinRepMCOSVWork &work, quint8 pass)
{
    // Debitor is not copied: it depends on the closing balance, which no single statement knows,
    // so CreateByWork applies it to the finished rows.
    TSaldoParam param;
    param.DatBeg = work.DatBeg();
    param.DatEnd = work.DatEnd();
    param.CurrencyID = work.CurrencyID();
    param.Pass = pass;
    param.OrgFilter = work.OrgFilter();
    param.OrgTrees = work.OrgTrees();
    param.Owner = work.Owner();
    param.OrgShow = work.OrgShow();
    param.TypeContract = work.TypeContract();
    param.TypeX = work.TypeX();
    param.TaskID = work.TaskID();
    return param;
}

QString FinRepMCOSV::ControlSQL(const TSQLDialect &dialect, const TSaldoParam &param)
{
    // The text is collected from the "from" clause onwards; the select list, whose sign depends on
    // the pass, is put in front at the end.
    QString condition = QStringLiteral(" from money_control where currency_id=") + IDToStr(param.CurrencyID);
    // A null task and task 0 both mean no restriction by task.
    if (!param.TaskID.isNull() && param.TaskID.toInt() != 0)
        condition +=
            QStringLiteral(" and flow_process_in_id") + TaskCondition + IDToStr(param.TaskID) + QStringLiteral(")");
    // This adds to the pass's own type_dk condition below. With TypeContract 1 the credit pass
    // asks for type_dk 1 and 2 at once and returns no rows, so the credit column is then filled
    // from the payment lines alone.
    if (param.TypeContract == 1 || param.TypeContract == 2)
        condition += QStringLiteral(" and type_dk=") + QString::number(param.TypeContract);
    if (!param.OrgFilter.trimmed().isEmpty())
        condition += QStringLiteral(" and org_id in ") + NormalizedIDList(param.OrgFilter);
    if (!param.OrgTrees.trimmed().isEmpty())
        condition += QStringLiteral(" and org_id in ") + OrgTreesText(param.OrgTrees);
    // The owner is free text and is therefore bound as a parameter, unlike the numeric filters.
    // Open supplies the value under the same non-empty test; the two tests must stay in step.
    if (!param.Owner.isEmpty())
        condition += QStringLiteral(" and owner=:owner");
    condition += PeriodCondition(dialect, param, QStringLiteral(" dat_invoice"));
    if (param.Pass != Opening) {
        // The pass numbers double as type_dk values, 1 for debit and 2 for credit, so TPass cannot
        // be renumbered freely. No leading space is needed because the period condition ends with
        // a parenthesis.
        condition += QStringLiteral("and type_dk=") + QString::number(param.Pass);
        if (param.TypeX == 0)
            condition += QStringLiteral(" and (x=0 or x is null)");
        else if (param.TypeX == 1)
            condition += QStringLiteral(" and x=1");
        if (param.OrgShow == 1)
            condition += QStringLiteral(" and org_id is null");
        else if (param.OrgShow == 2)
            condition += QStringLiteral(" and org_id is not null");
    }
    // The opening and debit passes negate psum_account, the credit pass does not. A type 2 record
    // of 40 thus gives -40 in the opening column or 40 in the credit column, and either way lowers
    // the closing balance by 40. The constant id fills the mapper's id field, as grouped rows have
    // no key.
    return QStringLiteral("select 0 id, org_id, sum(") + (param.Pass == Credit ? QString() : QStringLiteral("-")) +
           QStringLiteral("psum_account) psum ") + condition + QStringLiteral(" group by org_id");
}

// Each part yields PSUM_CUR when the named column is 0, and 0 otherwise or when a value is null. A
// line with PSUM_IN 0, PSUM_OUT 50 and PSUM_CUR 50 gives 50 in the debit pass, 0 in the credit
// pass and 50 - 0 = 50 in the opening pass. The Oracle and CASE forms give the same result.
QString FinRepMCOSV::MoneyDocAmount(const TSQLDialect &dialect, quint8 pass)
{
    const bool oracle = dialect.GetKind() == TSQLDialect::Oracle;
    const auto part = [oracle](const QString &column) {
        return oracle ? QStringLiteral(" NVL(DECODE(a.") + column + QStringLiteral(",0,a.PSUM_CUR,0),0)")
                      : QStringLiteral(" COALESCE(CASE WHEN a.") + column +
                            QStringLiteral("=0 THEN a.PSUM_CUR ELSE 0 END,0)");
    };
    const QString debit = part(QStringLiteral("PSUM_IN"));
    const QString credit = part(QStringLiteral("PSUM_OUT"));
    switch (pass) {
    case Debit: return debit + QLatin1Char(' ');
    case Credit: return credit + QLatin1Char(' ');
    default: return debit + QStringLiteral("- ") + credit + QLatin1Char(' ');
    }
}

// Both organisation lists restrict the payment lines as they restrict the
// debt records: the sheet would otherwise add payments of organisations that
// are outside the chosen group.
QString FinRepMCOSV::MoneyDocSQL(const TSQLDialect &dialect, const TSaldoParam &param)
{
    // Only payment lines tied to a debt record are summed. Organisation, date and owner come from
    // the document b, while currency and amount come from its line a.
    QString sql = QStringLiteral("select 0 id, b.org_id, sum(") + MoneyDocAmount(dialect, param.Pass) +
                  QStringLiteral(") psum ") +
                  QStringLiteral(" from fin_money_doc_contract a, fin_money_doc b where a.money_doc_id=b.money_doc_id "
                                 "and ") +
                  QStringLiteral(" a.money_control_id is not null and a.currency_id=") + IDToStr(param.CurrencyID);
    sql += PeriodCondition(dialect, param, QStringLiteral("b.dat"));
    if (!param.OrgFilter.trimmed().isEmpty())
        sql += QStringLiteral(" and b.org_id in ") + NormalizedIDList(param.OrgFilter);
    if (!param.OrgTrees.trimmed().isEmpty())
        sql += QStringLiteral(" and b.org_id in ") + OrgTreesText(param.OrgTrees);
    if (param.OrgShow == 1)
        sql += QStringLiteral(" and b.org_id is null");
    else if (param.OrgShow == 2)
        sql += QStringLiteral(" and b.org_id is not null");
    if (!param.TaskID.isNull() && param.TaskID.toInt() != 0)
        sql +=
            QStringLiteral(" and b.flow_process_in_id") + TaskCondition + IDToStr(param.TaskID) + QStringLiteral(")");
    if (!param.Owner.isEmpty())
        sql += QStringLiteral(" and b.owner=:owner");
    // The debt type is stored on the debt record, not on the payment line, so it is looked up for
    // each line.
    if (param.TypeContract == 1 || param.TypeContract == 2)
        sql += QStringLiteral(" and (select TYPE_DK from money_control where money_control_id=a.money_control_id)=") +
               QString::number(param.TypeContract);
    if (param.TypeX == 0)
        sql += QStringLiteral(" and (b.x=0 or x is null)");
    else if (param.TypeX == 1)
        sql += QStringLiteral(" and b.x=1");
    return sql + QStringLiteral(" group by b.org_id");
}

// --- TpdFinRepMCOSVSaldo ---

TObjectID TpdFinRepMCOSVSaldo::OrgId() const
{
    return ObjectIDDef(m_org, m_orgId);
}

void TpdFinRepMCOSVSaldo::SetOrgId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value);
}

TpdOrg *TpdFinRepMCOSVSaldo::Org()
{
    return GetRefObject(m_org, m_orgId);
}

TpdFinRepMCOSVSaldoList *TpdFinRepMCOSVSaldoList::CreateByControl(TDMSession *session,
                                                                  const FinRepMCOSV::TSaldoParam &param)
{
    // The mapper is found through the row class, so RegisterFinanceReports must have run before
    // either list is created.
    return CreateListFromMapper<IDMFinRepMcosvSaldo, TpdFinRepMCOSVSaldoList>(
        session, &TpdFinRepMCOSVSaldo::Class(), [&](IDMFinRepMcosvSaldo *dm) { dm->SelectControl(param); });
}

TpdFinRepMCOSVSaldoList *TpdFinRepMCOSVSaldoList::CreateByMoneyDoc(TDMSession *session,
                                                                   const FinRepMCOSV::TSaldoParam &param)
{
    return CreateListFromMapper<IDMFinRepMcosvSaldo, TpdFinRepMCOSVSaldoList>(
        session, &TpdFinRepMCOSVSaldo::Class(), [&](IDMFinRepMcosvSaldo *dm) { dm->SelectMoneyDoc(param); });
}

// --- TdmFinRepMcosvSaldo ---

TdmFinRepMcosvSaldo::TdmFinRepMcosvSaldo(TDMSession *session) : TSQLObject3(session)
{
    // Ties the two row properties to the result columns; the aliases in both statements must keep
    // these names.
    const QMetaObject *pd = &TpdFinRepMCOSVSaldo::staticMetaObject;
    CreateParam(pd, QStringLiteral("OrgId"), 0, 0, QString(), QStringLiteral("org_id"));
    CreateParam(pd, QStringLiteral("Psum"), 0, 0, QString(), QStringLiteral("Psum"));
}

void TdmFinRepMcosvSaldo::Open(const QString &sql, const QString &owner)
{
    QVariantMap values;
    // The value is passed only when the statement contains :owner.
    if (!owner.isEmpty())
        values.insert(QStringLiteral("owner"), owner);
    OpenSelect(this, sql, values);
}

void TdmFinRepMcosvSaldo::SelectControl(const FinRepMCOSV::TSaldoParam &param)
{
    Open(FinRepMCOSV::ControlSQL(Session()->Dialect(), param), param.Owner);
}

void TdmFinRepMcosvSaldo::SelectMoneyDoc(const FinRepMCOSV::TSaldoParam &param)
{
    Open(FinRepMCOSV::MoneyDocSQL(Session()->Dialect(), param), param.Owner);
}

// --- TpdFinRepMCOSV ---

TObjectID TpdFinRepMCOSV::OrgID() const
{
    return ObjectIDDef(m_org, m_orgId);
}

void TpdFinRepMCOSV::SetOrgID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value);
}

TpdOrg *TpdFinRepMCOSV::Org()
{
    return GetRefObject(m_org, m_orgId);
}

QString TpdFinRepMCOSV::OrgName()
{
    // A row without a counterparty has no organisation object to ask for a name.
    return OrgID().isNull() ? QString() : Org()->Name();
}

TpdFinRepMCOSVList *TpdFinRepMCOSVList::CreateByWork(TDMSession *session, TpdFinRepMCOSVWork *work)
{
    return CreateFilledList<TpdFinRepMCOSVList>(session, [&](TpdFinRepMCOSVList *list) {
        // The row class goes with the list, for the datasets that show it.
        list->LoadItems(&TpdFinRepMCOSV::Class(), nullptr);
        FinRepMCOSV::TSheetMerge merge(list, work->CurrencyID().isNull() ? nullptr : work->Currency());
        for (quint8 pass : {quint8(FinRepMCOSV::Opening), quint8(FinRepMCOSV::Debit), quint8(FinRepMCOSV::Credit)}) {
            const auto param = FinRepMCOSV::TSaldoParam::FromWork(*work, pass);
            // Both sources are read with the same parameters, so they cover the same period,
            // currency and pass.
            for (bool control : {true, false}) {
                // These rows are needed only until Add has taken their organisation and sum into
                // the sheet.
                TFWPtr<TpdFinRepMCOSVSaldoList> rows(control
                                                         ? TpdFinRepMCOSVSaldoList::CreateByControl(session, param)
                                                         : TpdFinRepMCOSVSaldoList::CreateByMoneyDoc(session, param));
                for (int i = 0; i < rows->GetCount(); ++i)
                    merge.Add(rows->Item(i), pass);
            }
        }
        if (work->Debitor() == 1) {
            // Runs backwards because freeing a row shortens the list and shifts those after it. A
            // row with opening 100, debit 50 and credit 150 closes at 0 and is dropped, as are
            // negative balances.
            for (int i = list->GetCount() - 1; i >= 0; --i) {
                if (!(list->Item(i)->PSumEnd() > 0))
                    list->Item(i)->Free();
            }
        }
        list->Sort(QStringLiteral("Org.Name"));
    });
}
