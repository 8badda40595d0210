/*
 * Holds the logic of the blank books' objects and the mappers that tie their properties to table
 * columns. A blank type derives its Code from two other fields, keeps its number range in whole
 * numbers and reaches its organisation, process and printed form through stored identifiers.
 * Lookup by key value goes from the object to its mapper, which opens a select by code that the
 * object is then fetched from. Each mapper constructor names a table, its key column and the
 * properties it stores.
 */
#include "books/bso_books.h"

#include "model/flow_process.h"
#include "org/ref_org.h"
#include "settings/ref_sequences.h"
#include "sql/sql_session.h"

#include <cmath>

namespace {

// Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Infinity and NaN become 0,
// which keeps them out of the range comparisons.
double WholeNumber(double value)
{
    return std::isfinite(value) ? std::round(value) : 0;
}

} // namespace

// --- TpdBSOType ---

void TpdBSOType::UpdateKod()
{
    // Code is the short code, a slash and the airline code: "AB" and "555" give "AB/555". The
    // slash is there even when one part is empty. While the object is not idle the stored Code is
    // left alone.
    if (IsIdle())
        StoreKod(m_codeSim + QLatin1Char('/') + m_kodAvia);
}

void TpdBSOType::SetCodeSim(const QString &value)
{
    // Code is rebuilt only when the setter reports a change, so assigning the same text again does
    // not touch it.
    if (SetStringValue(m_codeSim, value))
        UpdateKod();
}

void TpdBSOType::SetKodAvia(const QString &value)
{
    if (SetStringValue(m_kodAvia, value))
        UpdateKod();
}

QString TpdBSOType::BSOFormName()
{
    TpdBSOForm *form = BSOForm();
    // The reference may be null, and the name is then empty; the other name getters here follow
    // the same rule.
    return form ? form->Name() : QString();
}

TpdOrg *TpdBSOType::Org()
{
    return GetRefObject(m_org, m_orgID);
}

QString TpdBSOType::OrgName()
{
    TpdOrg *org = Org();
    return org ? org->Name() : QString();
}

TpdProcessIn *TpdBSOType::FlowProcessIn()
{
    return GetRefObject(m_process, m_processID);
}

QString TpdBSOType::FlowProcessInName()
{
    TpdProcessIn *process = FlowProcessIn();
    return process ? process->Name() : QString();
}

void TpdBSOType::SetStartNum(double value)
{
    const double whole = WholeNumber(value);
    // The first free number one past the last: the type has no blanks left.
    if (IsIdle() && whole != m_startNum && whole == m_endNum + 1)
        throw Exception(QStringLiteral("Закончился диапазон бланков!"));
    SetFloatValue(m_startNum, whole);
}

void TpdBSOType::SetEndNum(double value)
{
    // Rounded like the start, so the comparison with end + 1 in SetStartNum works on whole
    // numbers.
    SetFloatValue(m_endNum, WholeNumber(value));
}

int TpdBSOType::CodeOfValue(const QVariant &value)
{
    bool ok = false;
    const double number = Variant::ToFloat(value, &ok);
    // Only a whole number that fits an int is accepted: 12 gives 12, while 12.5, unreadable text
    // and 3000000000 give 0. The range test has to come before the cast, because converting an
    // out-of-range double to int is undefined.
    if (!ok || !std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 2147483647.0)
        return 0;
    return int(number);
}

bool TpdBSOType::LoadByKeyValue(const QVariant &value)
{
    // The select must be opened before the fetch, which reads from it. A value that is no valid
    // code is looked up as code 0 and not refused here.
    MapperInterface<IDMBSOType>(this)->OpenByCode(CodeOfValue(value));
    return GetDMInterface()->FetchObject(this);
}

// --- TpdBsoDocType ---

TpdSequences *TpdBsoDocType::Sequences()
{
    return GetRefObject(m_sequences, m_sequencesID);
}

QString TpdBsoDocType::SequencesName()
{
    TpdSequences *sequence = Sequences();
    return sequence ? sequence->Name() : QString();
}

bool TpdBsoDocType::GetPropertyCaption(const QString &name, QString &caption) const
{
    // Only the caption of Name is replaced, whatever the case of the name asked for; other
    // properties get the base caption.
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        caption = QStringLiteral("Наименование");
        return true;
    }
    return TpdBaseNsi::GetPropertyCaption(name, caption);
}

// --- mappers ---

TSQLpdBSOForm::TSQLpdBSOForm(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bso_form"), QStringLiteral("ID"), &TpdBSOForm::staticMetaObject)
{
    CreateSyncedParam(&TpdBSOForm::staticMetaObject, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
}

// The key column of this table is type_id, unlike the ID used by the printed forms. Parameters are
// matched to the object's properties by name, so renaming a property means changing its string
// here too.
TSQLpdBSOType::TSQLpdBSOType(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bso_type"), QStringLiteral("type_id"), &TpdBSOType::staticMetaObject)
{
    const QMetaObject *pd = &TpdBSOType::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Code"), 0, 0, QString(), QStringLiteral("code"));
    CreateSyncedParam(pd, QStringLiteral("CodeSim"), 0, 250, QString(), QStringLiteral("code_sim"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    // The printed forms are found by identifier only: no foreign key.
    CreateSyncedParam(pd, QStringLiteral("BSOFormID"), 0, 0, QString(), QStringLiteral("form_bso_id"));
    CreateSyncedParam(pd, QStringLiteral("CountCoupon"), 0, 0, QString(), QStringLiteral("count_coupon"));
    CreateSyncedParam(pd, QStringLiteral("KodAvia"), 0, 250, QString(), QStringLiteral("kod_avia"));
    // Unlike BSOFormID, this identifier and FlowProcessInID name the table they refer to, ORG and
    // flow_process_in.
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInID"), 0, 0, QStringLiteral("flow_process_in"),
                      QStringLiteral("flow_process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("StartNum"), 0, 0, QString(), QStringLiteral("start_num"));
    CreateSyncedParam(pd, QStringLiteral("EndNum"), 0, 0, QString(), QStringLiteral("end_num"));
    CreateSyncedParam(pd, QStringLiteral("ValidFrom"), 0, 0, QString(), QStringLiteral("ValidFrom"));
    // Declared again: the parameters of the base are found by name, so the
    // table keeps one column of each.
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

// The number is put into the text and not bound. As an int it can add only digits and a minus
// sign, so the parameter type should not be widened to a string.
void TSQLpdBSOType::OpenByCode(int code)
{
    // The code is a whole number written by the program itself.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where code = ") + QString::number(code), {});
}

TSQLpdBsoDocType::TSQLpdBsoDocType(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bso_doc_type"), QStringLiteral("id"), &TpdBsoDocType::staticMetaObject)
{
    const QMetaObject *pd = &TpdBsoDocType::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    // The sequences table has no primary key a foreign key could name.
    CreateSyncedParam(pd, QStringLiteral("SequencesID"), 0, 0, QString(), QStringLiteral("sequences_id"));
}

// Stores TpdReasonWOff objects, whose class name lacks the BSO found in the mapper's name. Beyond
// what the base mapper declares, the name is the one property added.
TSQLpdBSOReasonWOff::TSQLpdBSOReasonWOff(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("bso_reason_woff"), QStringLiteral("ID"), &TpdReasonWOff::staticMetaObject)
{
    CreateSyncedParam(&TpdReasonWOff::staticMetaObject, QStringLiteral("Name"), 0, 250, QString(),
                      QStringLiteral("name"));
}
