/*
 * Turns a document into accounting entries by applying the entry settings of its process. On the
 * stored path FillDocDetails writes the field values of the document and its merged lines to the
 * database, and CreateWiresByDocId reads them back and marks the document as posted. On the object
 * path CreateWiresForDoc fills the same kind of records in memory from the loaded objects. Both
 * paths end in CreateWire, which makes or extends one entry from one setting. The chart of
 * accounts, the rates and the analytics records found are cached in the TExportProcess object and
 * serve its later calls.
 */
#include "posting/wire_export_process.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "formula/wire_parser.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "model/flow_ui.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "rates/ref_currency.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "wire/wire.h"

#include <QMetaProperty>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A local static is constructed on first use, so the callback can be set or read at any moment.
// The reference returned lets SetWireProgressDisplay replace it.
TWireProgressDisplay &ProgressDisplay()
{
    static TWireProgressDisplay display;
    return display;
}

const QString DocText = QStringLiteral("Формирование проводок по документу");
const QString LineText = QStringLiteral("Формирование проводок по линиям док-та");

void DeveloperMessage(const QString &text)
{
    if (DeveloperMode && UserDialogs())
        UserDialogs()->Message(QString(), text, TMsgKind::Information);
}

TpdWireDocDetailList *DetailsByQuery(TFWObject *owner, const QString &queryName, const QVariantMap &vars)
{
    return ListBySQLFile<TpdWireDocDetailList>(owner, TpdWireDocDetail::Class(), queryName, vars, true);
}

// Callers pass a zero-based index, so the first item reports 0: of three items the second gives 33
// and the third 67. An empty count gives 0 instead of a division by zero.
int Percent(int index, int count)
{
    return count > 0 ? int(std::lround(index * 100.0 / count)) : 0;
}

// A property value as the field values keep it: dates as their day number,
// identifiers as whole numbers, numbers and texts as their text.
QString PropertyText(TPDObject *obj, const QString &path)
{
    const QVariant value = GetPropValueByPath(obj, path);
    // Dates must become numbers because EvalSettingDate reads them back through WireValueNumber;
    // 15 significant digits keep the time of day along with the day.
    if (value.userType() == qMetaTypeId<TDateTime>())
        return QString::number(value.value<TDateTime>().value(), 'g', 15);
    return Variant::ToString(value);
}

// Puts an object in loading state for a scope, so that what is set on it
// does not mark it changed.
class TLoadingScope
{
public:
    // The earlier state is remembered, so an object that was already loading stays so after the
    // scope ends.
    explicit TLoadingScope(TPDObject *object) : m_object(object), m_was(object->Loading()) { object->SetLoading(true); }
    ~TLoadingScope() { m_object->SetLoading(m_was); }

private:
    TPDObject *m_object;
    bool m_was;
};

// The text with each reference, from a "[" to the first "]" after it,
// replaced by what resolve gives for it (brackets included). A "]" before the
// first "[" stays as it is, so the walk always ends.
QString ExpandReferences(const QString &text, const std::function<QString(const QString &)> &resolve)
{
    // With A as 2 and B as 3, "[A]+[.B]" becomes "2+3". What resolve returns goes straight to the
    // result and is not searched again, so brackets inside a value are not expanded. An opening
    // bracket that is never closed leaves the rest of the text as it stands.
    QString result;
    QString rest = text;
    for (;;) {
        const int open = rest.indexOf(QLatin1Char('['));
        const int close = open < 0 ? -1 : rest.indexOf(QLatin1Char(']'), open);
        if (open < 0 || close < 0)
            break;
        result += rest.left(open) + resolve(rest.mid(open, close - open + 1));
        rest = rest.mid(close + 1);
    }
    return result + rest;
}

} // namespace

// The previous handler is saved in the initializer list, before the body replaces it. The session
// must outlive this object, since the destructor writes the handler back.
TWireRunDisplay::TWireRunDisplay(TDMSession *session) : m_session(session), m_previous(session->OnProgress)
{
    FlowShowWaitWindow();
    session->OnProgress = [](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        // The display is looked up at each report, so one that is set or removed during a run
        // takes effect at once; without one the report is dropped.
        if (ProgressDisplay())
            ProgressDisplay()(caption, position, percent);
    };
}

TWireRunDisplay::~TWireRunDisplay()
{
    // The empty report has to come first: it clears the display through this object's handler,
    // which the next line replaces by the previous one.
    Report(QString(), 0);
    m_session->OnProgress = m_previous;
    FlowHideWaitWindow();
}

void TWireRunDisplay::Report(const QString &caption, int percent, int position)
{
    // The handler's signature wants a cancel flag; its value is not read afterwards, so a run
    // cannot be cancelled from here.
    bool cancel = false;
    if (m_session->OnProgress)
        m_session->OnProgress(m_session, caption, position, quint16(percent), cancel);
}

void SetWireProgressDisplay(TWireProgressDisplay display)
{
    ProgressDisplay() = std::move(display);
}

// Accepts a comma or a point as decimal sign and blanks around the number: " 12,50 " gives 12.5. A
// text that is not a number as a whole, such as "12 pcs" or an empty one, gives 0.
double WireValueNumber(const QString &text)
{
    bool ok = false;
    const double value = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? value : 0;
}

TExportProcess::TExportProcess(TDMSession *session) : m_session(session) {}

TExportProcess::~TExportProcess() = default;

// --- evaluation ---

TpdWireDocDetail *TExportProcess::FindValue(TpdWireDocDetailList *values, const QString &name)
{
    if (!values)
        return nullptr;
    // Names are compared exactly, including case, and the first match wins.
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdWireDocDetail *value = values->GetItem(i);
        if (value->NamePd() == name)
            return value;
    }
    return nullptr;
}

TpdWireDocDetail *TExportProcess::FindReference(const QString &text, TpdWireDocDetailList *lineValues,
                                                TpdWireDocDetailList *docValues)
{
    // A line reference is looked for first, wherever it stands: in "[A]*[.B]" it is B that is
    // found. For "[.B]" the name starts at index 2, for "[A]" at index 1. A text without an
    // opening bracket gives -1 + 1 = 0, which the check below turns into null.
    const int line = text.indexOf(QStringLiteral("[."));
    const bool isLine = line >= 0;
    const int open = isLine ? line + 2 : text.indexOf(QLatin1Char('[')) + 1;
    if (open <= 0)
        return nullptr;
    const int close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0)
        return nullptr;
    return FindValue(isLine ? lineValues : docValues, text.mid(open, close - open));
}

// A missing field counts as "0". That fits the way values are kept, since StoreFieldValues and
// FillFieldValues leave out empty and zero values.
QString TExportProcess::EvalSettingText(const QString &text, TpdWireDocDetailList *lineValues,
                                        TpdWireDocDetailList *docValues)
{
    TpdWireDocDetail *value = FindReference(text, lineValues, docValues);
    return value ? value->FValue() : QStringLiteral("0");
}

// A null identifier means that no field was found; FindAccount relies on this to tell a reference
// from a plain account code.
TObjectID TExportProcess::EvalSettingNumber(const QString &text, TpdWireDocDetailList *lineValues,
                                            TpdWireDocDetailList *docValues)
{
    TpdWireDocDetail *value = FindReference(text, lineValues, docValues);
    return value ? StrToID(value->FValue()) : TObjectID();
}

// Reads any number kept as text, which is why CreateWire uses it for the rate as well as for the
// date.
double TExportProcess::EvalSettingDate(const QString &text, TpdWireDocDetailList *lineValues,
                                       TpdWireDocDetailList *docValues)
{
    TpdWireDocDetail *value = FindReference(text, lineValues, docValues);
    return value ? WireValueNumber(value->FValue()) : 0;
}

QString TExportProcess::ExpandSettingText(const QString &text, TpdWireDocDetailList *lineValues,
                                          TpdWireDocDetailList *docValues)
{
    // Each reference is passed on alone, in its brackets, so the search for the first reference in
    // EvalSettingText finds exactly that one.
    return ExpandReferences(
        text, [&](const QString &reference) { return EvalSettingText(reference, lineValues, docValues); });
}

double TExportProcess::EvalSettingFloat(const QString &formula, const QString &znak, TpdWireDocDetailList *lineValues,
                                        TpdWireDocDetailList *docValues)
{
    // The references are replaced first, so the parser sees plain numbers: "[A]-[B]" with 10 and
    // 25 is evaluated as "10-25".
    const QString expanded = ExpandSettingText(formula, lineValues, docValues);
    double value = 0;
    // A blank formula is worth 0 and never reaches the parser.
    if (!expanded.trimmed().isEmpty()) {
        TParser parser;
        const QVariant result = parser.Evaluate(expanded);
        bool ok = false;
        value = Variant::ToFloat(result, &ok);
        if (!ok)
            throw EFormulaConvertError(QStringLiteral("'") + Variant::ToString(result) +
                                       QStringLiteral("' не является числом"));
    }
    // The sign setting overrides the sign of the result: -15 stays -15 with "-" and becomes 15
    // with any other non-empty sign. An empty setting keeps the result as calculated.
    if (!znak.isEmpty())
        value = znak == QLatin1String("-") ? -std::fabs(value) : std::fabs(value);
    return value;
}

TWireNsiRef TExportProcess::SettingStrToWireId(const QString &formula, TpdWireDocDetailList *lineValues,
                                               TpdWireDocDetailList *docValues)
{
    TWireNsiRef ref;
    if (!formula.isEmpty()) {
        // Only one reference per formula is used. Without a matching field the identifier stays
        // null, and ArrayToBalanceArticle passes over such a pair.
        if (TpdWireDocDetail *value = FindReference(formula, lineValues, docValues)) {
            ref.id = value->WireNsiId();
            ref.tableName = value->TableName();
        }
    }
    DeveloperMessage(QStringLiteral("function SettingStrToWireId\n") + formula + QStringLiteral(" WireNSIID=") +
                     IDToStr(ref.id) + QStringLiteral(" TableName=") + ref.tableName);
    return ref;
}

bool TExportProcess::CompareTexts(const QString &left, const QString &symbol, const QString &right)
{
    // The order is that of texts, not of numbers: "10" comes before "9". A symbol other than the
    // four below makes the condition false.
    const int order = left.compare(right);
    if (symbol == QLatin1String("="))
        return order == 0;
    if (symbol == QLatin1String(">"))
        return order > 0;
    if (symbol == QLatin1String("<"))
        return order < 0;
    if (symbol == QLatin1String("<>"))
        return order != 0;
    return false;
}

// --- caches ---

void TExportProcess::LoadChart()
{
    // The chart is read once per TExportProcess. The two maps hold plain pointers into m_chart, so
    // the list must live as long as they are used.
    if (m_chartLoaded)
        return;
    m_chart.reset(TPDList::CreateAll<TPDList>(m_session, &TpdWireBalanceArticle::Class()));
    for (int i = 0; i < m_chart->GetCount(); ++i) {
        auto *account = static_cast<TpdWireBalanceArticle *>(m_chart->GetItem(i));
        m_byId.insert(account->GetID().raw(), account);
        // When several accounts share a code, the first one in the list keeps it.
        if (!m_byKod.contains(account->Kod()))
            m_byKod.insert(account->Kod(), account);
    }
    m_chartLoaded = true;
}

TpdWireBalanceArticle *TExportProcess::FindArticleById(TObjectID id) const
{
    // An unknown key gives null, which FindAccount turns into a message.
    return m_byId.value(id.raw());
}

TpdWireBalanceArticle *TExportProcess::FindArticleByKod(const QString &kod) const
{
    return m_byKod.value(kod);
}

TpdCurrency *TExportProcess::National()
{
    if (!m_national)
        m_national.reset(TPDObject::CreateById<TpdCurrency>(m_session, GetCurrencyId()));
    return m_national.get();
}

double TExportProcess::CachedRate(TObjectID currencyId, double day)
{
    // The key is the currency and the whole day: 45000.25 and 45000.75 share one entry, so the
    // rate fetched for the first moment of a day asked about serves the rest of that day.
    const QPair<qint64, qint64> key(currencyId.raw(), qint64(std::floor(day)));
    auto it = m_rates.constFind(key);
    if (it != m_rates.constEnd())
        return *it;
    double rate = 0;
    if (!currencyId.isNull()) {
        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(m_session, currencyId));
        rate = currency->GetCourseFromDb(2, TDateTime(day));
    }
    // A zero rate is remembered too, so a currency without a rate is not fetched again for that
    // day.
    m_rates.insert(key, rate);
    return rate;
}

// Looks among the records already found before loading one by its identifier. m_loaded owns the
// record, while m_nsiCache holds only the pointer used for searching.
TpdWireNsi *TExportProcess::NsiRecord(TObjectID id)
{
    for (TpdWireNsi *record : std::as_const(m_nsiCache)) {
        if (record->GetID() == id)
            return record;
    }
    m_loaded.emplace_back(TPDObject::CreateById<TpdWireNsi>(m_session, id));
    m_nsiCache << static_cast<TpdWireNsi *>(m_loaded.back().get());
    return m_nsiCache.last();
}

TObjectID TExportProcess::CacheFirst(TPDList *found)
{
    // Takes ownership of the list before looking into it, so an empty one is released with the
    // others. The whole list is kept because the cached record lives in it.
    m_loaded.emplace_back(found);
    // An empty result leaves no trace in m_nsiCache, so the same search queries the database again
    // next time.
    if (found->GetCount() == 0)
        return TObjectID();
    m_nsiCache << static_cast<TpdWireNsi *>(found->GetItem(0));
    return m_nsiCache.last()->GetID();
}

TObjectID TExportProcess::FindWireNsiByIdIn(const QString &value, const QString &tableName)
{
    // Empty and "0" both stand for no reference and are answered without a query.
    if (value.isEmpty() || value == QLatin1String("0"))
        return TObjectID();
    const TObjectID idIn = StrToID(value);
    for (TpdWireNsi *record : std::as_const(m_nsiCache)) {
        // The identifier alone is not enough, since rows of different tables can share one; the
        // table name is compared without regard to case.
        if (record->IdIn() == idIn && record->TableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return record->GetID();
    }
    return CacheFirst(ListBySQLFile<TPDList>(
        m_session, TpdWireNsi::Class(), QStringLiteral("CreateByIDIn"),
        {{QStringLiteral("IdIn"), idIn.toDouble()}, {QStringLiteral("TableName"), tableName}}, true));
}

// Finds a record by its text, for fields that hold a name rather than an identifier. The cached
// name must match exactly, while the table name may differ in case.
TObjectID TExportProcess::FindWireNsiByValue(const QString &value, const QString &tableName)
{
    if (value.isEmpty())
        return TObjectID();
    for (TpdWireNsi *record : std::as_const(m_nsiCache)) {
        if (record->Name() == value && record->TableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return record->GetID();
    }
    return CacheFirst(ListBySQLFile<TPDList>(
        m_session, TpdWireNsi::Class(), QStringLiteral("CreateByValue"),
        {{QStringLiteral("FieldValue"), value}, {QStringLiteral("TableName"), tableName}}, true));
}

// Never returns, and callers rely on that: FindAccount uses the account right after its null
// check. The text goes to the dialog, and the exception itself carries an empty one.
void TExportProcess::Stop(const QString &text)
{
    if (UserDialogs())
        UserDialogs()->Ask(QString(), text, TMsgKind::Warning, mbOK, mbOK);
    throw Exception(QString());
}

// --- one entry ---

TpdWireBalanceArticle *TExportProcess::FindAccount(const QString &text, bool debit, TpdWireDocDetailList *lineValues,
                                                   TpdWireDocDetailList *docValues)
{
    LoadChart();
    const TObjectID id = EvalSettingNumber(text, lineValues, docValues);
    // Without an identifier from a field, the whole setting text is taken as an account code, so a
    // setting can name a fixed account such as "51" directly.
    TpdWireBalanceArticle *account = id.isNull() ? FindArticleByKod(text) : FindArticleById(id);
    if (!account)
        Stop((debit ? QStringLiteral("Не найден счет дебета ") : QStringLiteral("Не найден счет кредита ")) + text);
    if (!account->HasID())
        Stop((debit ? QStringLiteral("Не заполнен счет дебета ") : QStringLiteral("Не заполнен счет кредита ")) + text);
    return account;
}

// Finds the value whose analytics record belongs to the given dictionary, judged by the record's
// parent. The loop does not stop at a match, so the last matching value wins.
TObjectID TExportProcess::DetailListToBalanceArticle(TObjectID dictionaryId, TpdWireDocDetailList *values)
{
    TObjectID result;
    if (!values)
        return result;
    for (int i = 0; i < values->GetCount(); ++i) {
        const TObjectID id = values->GetItem(i)->WireNsiId();
        if (id.isNull())
            continue;
        if (NsiRecord(id)->ParentId() == dictionaryId) {
            result = id;
            DeveloperMessage(QStringLiteral("function DetailListToBalanceArticle\nWireNSIID=") + IDToStr(id));
        }
    }
    return result;
}

// Fills one analytics slot of an account. The setting's own five references are tried first, then
// the document's values, then the line's. A later source is used only when the earlier ones gave
// nothing, and a slot that has a dictionary must end up filled or the run stops.
TObjectID TExportProcess::ArrayToBalanceArticle(TpdWireNsi *dictionary, const TWireNsiRef (&pairs)[5],
                                                TpdWireDocDetailList *lineValues, TpdWireDocDetailList *docValues)
{
    // An account slot without a dictionary needs no analytics and stays null.
    if (!dictionary || !dictionary->HasID())
        return TObjectID();
    const TObjectID dictionaryId = dictionary->GetID();
    TObjectID result;
    QStringList tried;
    for (const TWireNsiRef &pair : pairs) {
        if (pair.id.isNull())
            continue;
        DeveloperMessage(QStringLiteral("function ArrayToBalanceArticle\nWireNSIID=") + IDToStr(pair.id) +
                         QStringLiteral(" TableName=") + pair.tableName);
        tried << IDToStr(pair.id);
        // Which of the five references fits is decided by dictionary and not by position, so a
        // reference in ad3 can fill slot 1. If several fit, the last one wins.
        if (NsiRecord(pair.id)->ParentId() == dictionaryId)
            result = pair.id;
    }
    if (result.isNull())
        result = DetailListToBalanceArticle(dictionaryId, docValues);
    // For a document setting both pointers are the same list, which has just been searched.
    if (result.isNull() && lineValues != docValues)
        result = DetailListToBalanceArticle(dictionaryId, lineValues);
    if (result.isNull())
        Stop(QStringLiteral("Нет аналитики ") + dictionary->Name() +
             (tried.isEmpty() ? QString() : QStringLiteral(" ID=") + tried.join(QStringLiteral(", "))));
    return result;
}

// For a document setting the caller passes one list as both lineValues and docValues; the
// comparison of the two pointers below tells the cases apart. skipCondition is for a caller that
// has tested the condition itself. A failed condition or two zero amounts end the call without an
// entry, while a missing account or analytics record stops the whole run.
void TExportProcess::CreateWire(TpdBalanceSettingNew *setting, bool skipCondition, TpdWireDocDetailList *lineValues,
                                TpdWireDocDetailList *docValues, TObjectID processId)
{
    // 1. The condition, on upper-cased expanded texts.
    if (!setting->ConditionColumns().isEmpty() && !skipCondition) {
        // Upper case on both sides makes the comparison independent of case. A missing field takes
        // part as "0".
        const QString left = ExpandSettingText(setting->ConditionColumns(), lineValues, docValues).toUpper();
        const QString right = ExpandSettingText(setting->ConditionValues(), lineValues, docValues).toUpper();
        if (!CompareTexts(left, setting->ConditionSymbol(), right))
            return;
    }
    // 2. Amounts.
    const double sumNde = EvalSettingFloat(setting->PSumNde(), setting->Znak(), lineValues, docValues);
    const double sumCurr = EvalSettingFloat(setting->PsummCurr(), setting->Znak(), lineValues, docValues);
    // Tested before the accounts are looked up, so a setting that yields no amount cannot stop the
    // run over an account or analytics record it would not need.
    if (sumNde == 0 && sumCurr == 0)
        return;
    // 3. Accounts.
    TpdWireBalanceArticle *debit = FindAccount(setting->dt(), true, lineValues, docValues);
    TpdWireBalanceArticle *credit = FindAccount(setting->kt(), false, lineValues, docValues);
    // 4. Analytics.
    TWireNsiRef debitPairs[5];
    TWireNsiRef creditPairs[5];
    for (int i = 0; i < 5; ++i) {
        // Relies on the five debit and five credit texts standing together in TText. With i = 2
        // these are txAd1 + 2, the text of ad3, and txAk1 + 2, the text of ak3.
        debitPairs[i] = SettingStrToWireId(setting->Text(TpdBalanceSettingNew::TText(TpdBalanceSettingNew::txAd1 + i)),
                                           lineValues, docValues);
        creditPairs[i] = SettingStrToWireId(setting->Text(TpdBalanceSettingNew::TText(TpdBalanceSettingNew::txAk1 + i)),
                                            lineValues, docValues);
    }
    TObjectID ad[5];
    TObjectID ak[5];
    for (int slot = 1; slot <= 5; ++slot) {
        // Each slot gets all five references of its side. The identifier is tested first, so the
        // dictionary is asked for only where the account has one.
        ad[slot - 1] = ArrayToBalanceArticle(debit->AnID(slot).isNull() ? nullptr : debit->An(slot), debitPairs,
                                             lineValues, docValues);
        ak[slot - 1] = ArrayToBalanceArticle(credit->AnID(slot).isNull() ? nullptr : credit->An(slot), creditPairs,
                                             lineValues, docValues);
    }
    const TObjectID currencyId = EvalSettingNumber(setting->Currency(), lineValues, docValues);
    TpdWireDocDetail *docValue = docValues && docValues->GetCount() > 0 ? docValues->GetItem(0) : nullptr;
    const TObjectID docInId = docValue ? docValue->DocInID() : TObjectID();
    // Stays null for a document setting, and the entry then carries no line identifier.
    TpdWireDocDetail *lineValue =
        lineValues != docValues && lineValues && lineValues->GetCount() > 0 ? lineValues->GetItem(0) : nullptr;

    // 5. Grouping into an existing entry of the same shape.
    QVariantMap vars{{QStringLiteral("DocInID"), docInId.toDouble()},
                     {QStringLiteral("aDt"), debit->GetID().toDouble()},
                     {QStringLiteral("aKt"), credit->GetID().toDouble()},
                     {QStringLiteral("CurrencyId"), currencyId.toDouble()},
                     {QStringLiteral("FlowProcID"), processId.toDouble()}};
    // Analytics are part of the key, under the names ad1 to ad5 and ak1 to ak5, so amounts with
    // different analytics are not added together.
    for (int i = 0; i < 5; ++i) {
        vars.insert(QStringLiteral("ad%1").arg(i + 1), ad[i].toDouble());
        vars.insert(QStringLiteral("ak%1").arg(i + 1), ak[i].toDouble());
    }
    TFWPtr<TpdWireList> same(
        TpdWireList::CreateBySQLFile(m_session, QStringLiteral("CreateGrouppingForAnalytics"), vars));
    TFWPtr<TpdWire> wire;
    // An existing entry is extended unless its currency amount would become zero: 100 stored and
    // -100 added gives a separate entry of -100. Two zero currency amounts also lead to a new
    // entry.
    if (same->GetCount() > 0 && sumCurr + same->GetItem(0)->PsummCurr() != 0)
        wire.reset(TPDObject::CreateById<TpdWire>(m_session, same->GetItem(0)->GetID()));
    else
        wire.reset(TFWObject::Create<TpdWire>(m_session));

    // 6. Fields.
    wire->SetdtID(debit->GetID());
    wire->SetktID(credit->GetID());
    wire->SetCurrencyId(currencyId);
    wire->SetDocInId(docInId);
    wire->SetDocLineInId(lineValue ? lineValue->DocLineInID() : TObjectID());
    for (int i = 0; i < 5; ++i) {
        wire->SetAnalytic(TpdWire::Debit, i + 1, ad[i]);
        wire->SetAnalytic(TpdWire::Credit, i + 1, ak[i]);
    }
    wire->SetDat(TDateTime(EvalSettingDate(setting->Dat(), lineValues, docValues)));
    // Added to what the entry already holds: a found entry of 100 and a new amount of 50 give 150.
    // The national amount below is calculated from this total, so the order matters.
    wire->SetPsummCurr(sumCurr + wire->PsummCurr());
    // A setting without a rate reference gives 0 here. When the national amount has no formula,
    // this value is replaced by the cached rate further down.
    wire->SetKurs(EvalSettingDate(setting->Kurs(), lineValues, docValues));
    const QString overview = ExpandSettingText(setting->Info(), lineValues, docValues);
    // An Info text that consists of a single reference to a missing field expands to "0", which is
    // stored as no text.
    wire->SetOverview(overview == QLatin1String("0") ? QString() : overview);
    wire->SetFlowProcessInID(processId);

    // 7. The national amount: from its formula, else from the cached rate.
    if (!setting->PSumNde().isEmpty()) {
        // With a formula the amount is additive, like the currency amount, and the rate set above
        // stays.
        wire->SetPSumNde(sumNde + wire->PSumNde());
    } else {
        // Reads the date back from the entry, so SetDat must have run before.
        const double rate = CachedRate(currencyId, wire->Dat().value());
        wire->SetKurs(rate);
        double ratio = rate;
        // With reverse rates a rate of 4 multiplies by 0.25. A zero rate gives a zero amount
        // instead of a division by zero.
        if (GetUseReverseCourse())
            ratio = rate == 0 ? 0 : 1 / rate;
        // Calculated anew from the whole currency amount, and therefore set rather than added: 150
        // at a ratio of 2 gives 300, including the part that was there before.
        wire->SetPSumNde(National()->RoundSum(ratio * wire->PsummCurr()));
    }
    // 8. Saved only with an amount.
    if (wire->PsummCurr() != 0 || wire->PSumNde() != 0)
        wire->Save();
}

// --- the stored path ---

void DeleteRowsOfDocument(TDMSession *session, const TPDClass &pdClass, TObjectID docId, TObjectID processId)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("DocInId"), docId.toDouble());
    params.SetValue(QStringLiteral("FlowProcID"), processId.toDouble());
    // The two values go along both as a list with their names and as named parameters. Document
    // and process together limit what the query is asked to delete.
    OpenClassSQLFile(session, &pdClass, nullptr, QVariantList{docId.toDouble(), processId.toDouble()},
                     QVariantList{QStringLiteral("DocInId"), QStringLiteral("FlowProcID")},
                     QStringLiteral("DeleteByDocInId"), &params);
}

TFWPtr<TpdFlowDoc> TExportProcess::LoadDocument(const QString &className, TObjectID docId)
{
    const TPDClass *pdClass = FindPDClass(className);
    if (!pdClass)
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не зарегистрирован"));
    TFWPtr<TPDObject> loaded(pdClass->CreateById(m_session, docId));
    // The type is checked while the smart pointer still owns the object, so a wrong class frees it
    // when the exception leaves. Only then is ownership handed over under the document type.
    if (!dynamic_cast<TpdFlowDoc *>(loaded.get()))
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не является документом"));
    return TFWPtr<TpdFlowDoc>(static_cast<TpdFlowDoc *>(loaded.release()));
}

// Gathers what both paths need before the first entry: the operations, the chart and the national
// currency. A process without operations fails here, before the wait window is shown.
TFWPtr<TpdFinTypeCalcNewList> TExportProcess::PrepareRun(TpdFlowDoc *doc)
{
    TFWPtr<TpdFinTypeCalcNewList> operations(TpdFinTypeCalcNewList::CreateByProcess(m_session, doc->FlowProcessInID()));
    LoadChart();
    National();
    if (operations->GetCount() == 0)
        throw Exception(doc->FlowProcessName() + QStringLiteral(" не настроены учетные операции. "));
    return operations;
}

// Works on the values stored for the document, not on its properties. A null operationId runs all
// operations of the process, another value only the operation with that identifier.
void TExportProcess::CreateWiresByDocId(const QString &className, TObjectID docId, TObjectID operationId)
{
    TFWPtr<TpdFlowDoc> loaded = LoadDocument(className, docId);
    TpdFlowDoc *doc = loaded.get();
    const TObjectID processId = doc->FlowProcessInID();
    TFWPtr<TpdFinTypeCalcNewList> operations = PrepareRun(doc);

    {
        // The inner block ends the display, and with it the wait window, before the document is
        // saved. An exception leaves the function there, so the status below is not set.
        TWireRunDisplay display(m_session);
        // Read once and shared by the settings of all operations, as CreateWire only reads from
        // it.
        TFWPtr<TpdWireDocDetailList> docValues(DetailsByQuery(
            m_session, QStringLiteral("CreateByDocInId"),
            {{QStringLiteral("DocId"), docId.toDouble()}, {QStringLiteral("FlowProcessInId"), processId.toDouble()}}));
        for (int o = 0; o < operations->GetCount(); ++o) {
            TpdFinTypeCalcNew *operation = operations->GetItem(o);
            if (!operationId.isNull() && operation->GetID() != operationId)
                continue;
            TpdBalanceSettingNewList *settings = operation->BalanceSettingNewList();
            const int count = settings->GetCount();
            for (int s = 0; s < count; ++s) {
                TpdBalanceSettingNew *setting = settings->GetItem(s);
                // Exactly "T" asks for one entry attempt per line group; any other text, an empty
                // one included, works on the document as a whole.
                if (setting->LinesDoc() != QLatin1String("T")) {
                    display.Report(DocText, Percent(s, count));
                    CreateWire(setting, false, docValues.get(), docValues.get(), processId);
                    continue;
                }
                // The setting's own filter goes into the query, so the groups have to be read for
                // each line setting separately.
                TFWPtr<TpdWireDocDetailList> groups(
                    DetailsByQuery(m_session, QStringLiteral("CreateGroupByDocInId"),
                                   {{QStringLiteral("DocId"), docId.toDouble()},
                                    {QStringLiteral("FlowProcessInId"), processId.toDouble()},
                                    {QStringLiteral("FilterSQL"), setting->FilterSql()}}));
                for (int g = 0; g < groups->GetCount(); ++g) {
                    TFWPtr<TpdWireDocDetailList> lineValues(
                        DetailsByQuery(m_session, QStringLiteral("CreateByLineInId"),
                                       {{QStringLiteral("DocId"), docId.toDouble()},
                                        {QStringLiteral("LineId"), groups->GetItem(g)->DocLineInID().toDouble()},
                                        {QStringLiteral("FlowProcessInId"), processId.toDouble()}}));
                    // A group without values has nothing to evaluate and is passed over.
                    if (lineValues->GetCount() == 0)
                        continue;
                    display.Report(LineText, Percent(g, groups->GetCount()));
                    // The condition is still open here, so CreateWire tests it against the stored
                    // values of this line and the document.
                    CreateWire(setting, false, lineValues.get(), docValues.get(), processId);
                }
            }
        }
    }
    // Reached only after the operations have run through without an exception.
    doc->SetProcessStatusID(FlowStatus::Posted);
    doc->Save();
}

// --- field values ---

void TExportProcess::StoreFieldValues(TPDObject *obj, TObjectID docId, TpdWireDocDetailList *descriptions,
                                      TObjectID processId)
{
    for (int i = 0; i < descriptions->GetCount(); ++i) {
        TpdWireDocDetail *value = descriptions->GetItem(i);
        // The same records are filled again for the next line, so identifier, value and analytics
        // reference of the previous round are cleared first.
        value->SetID(TObjectID());
        value->SetFValue(QString());
        value->SetWireNsiId(TObjectID());
        // A null docId means that obj is the document itself; otherwise obj is a line of that
        // document.
        if (docId.isNull()) {
            value->SetDocInID(obj->GetID());
            value->SetDocLineInID(TObjectID());
        } else {
            value->SetDocLineInID(obj->GetID());
            value->SetDocInID(docId);
        }
        value->SetChangeTime(obj->GetChangeTime());
        value->SetOwner(obj->GetOwner());
        try {
            value->SetFValue(PropertyText(obj, value->NamePd()));
            // A field with a table also gets its analytics record, by identifier when the field
            // holds an object and by text otherwise. SettingStrToWireId and
            // DetailListToBalanceArticle read this reference later.
            if (!value->TableName().isEmpty())
                value->SetWireNsiId(value->IsObject() ? FindWireNsiByIdIn(value->FValue(), value->TableName())
                                                      : FindWireNsiByValue(value->FValue(), value->TableName()));
            value->SetFlowProcessInId(processId);
            // Empty and zero values are not stored. A formula that refers to such a field finds no
            // record and calculates with "0", so the result is the same.
            if (!value->FValue().isEmpty() && value->FValue() != QLatin1String("0")) {
                value->SetModified(true);
                value->Save();
            }
        } catch (const Exception &) {
            // One field that cannot be read or stored leaves the others.
        }
    }
}

// Merges lines that agree in each described field that has a table; those fields are the key.
// Described numbers are added and described texts joined, while other properties keep the values
// of the line that remains. Lines with key A and 10, key B and 5, key A and 7 become A with 17 and
// B with 5.
QList<TPDObject *> TExportProcess::GroupLines(TpdWireDocDetailList *descriptions, TPDList *lines)
{
    QStringList keys;
    QStringList described;
    for (int i = 0; i < descriptions->GetCount(); ++i) {
        TpdWireDocDetail *description = descriptions->GetItem(i);
        described << description->NamePd();
        if (!description->TableName().isEmpty())
            keys << description->NamePd();
    }
    QList<TPDObject *> merged;
    // Collects pointers only; the lines still belong to the document, which must outlive the
    // result.
    for (int i = 0; i < lines->GetCount(); ++i)
        merged << lines->GetItem(i);
    if (merged.size() < 2)
        return merged;
    // The properties are taken from the first line, so the lines are expected to share one class.
    const QMetaObject *meta = merged.first()->metaObject();
    QStringList summed;
    QStringList texts;
    for (int p = 0; p < meta->propertyCount(); ++p) {
        const QMetaProperty property = meta->property(p);
        const QString name = QString::fromLatin1(property.name());
        if (!described.contains(name))
            continue;
        if (property.metaType().id() == QMetaType::Double)
            summed << name;
        else if (property.metaType().id() == QMetaType::QString)
            texts << name;
    }
    auto keyOf = [&](TPDObject *line) {
        QVariantList values;
        for (const QString &key : keys)
            values << GetPropValueByPath(line, key);
        return values;
    };
    auto compareKeys = [](const QVariantList &a, const QVariantList &b) {
        // Both lists come from the same keys and have equal length. Without keys the loop does not
        // run, any two lines count as equal and all of them merge into one.
        for (int k = 0; k < a.size(); ++k) {
            if (const int order = Variant::Compare(a.at(k), b.at(k)))
                return order;
        }
        return 0;
    };
    // Sorting brings equal keys next to each other, which the merge below needs as it compares
    // neighbours only. The stable sort keeps lines with equal keys in their document order.
    std::stable_sort(merged.begin(), merged.end(),
                     [&](TPDObject *a, TPDObject *b) { return compareKeys(keyOf(a), keyOf(b)) < 0; });
    // Merging works on the loaded lines in memory only: a dropped line
    // leaves this list, never the document's.
    for (int i = int(merged.size()) - 2; i >= 0; --i) {
        // The walk goes from the end, so a group collapses into its first line: amounts 1, 2 and 3
        // become 1 and 5, then 6. Removing the element after i leaves the positions still to be
        // visited unchanged.
        TPDObject *line = merged.at(i);
        TPDObject *later = merged.at(i + 1);
        if (compareKeys(keyOf(line), keyOf(later)) != 0)
            continue;
        // Totals written into the line must not mark it as changed, or saving the document could
        // store them.
        TLoadingScope loading(line);
        for (const QString &field : summed) {
            bool okA = false;
            bool okB = false;
            const double a = Variant::ToFloat(GetPropValueByPath(line, field), &okA);
            const double b = Variant::ToFloat(GetPropValueByPath(later, field), &okB);
            // A field that cannot be read as a number or written back stops the run, since a
            // partly added line would give wrong amounts.
            if (!okA || !okB || !SetPropValueByPath(line, field, a + b))
                Stop(QStringLiteral("Нет группировки по полю ") + field);
        }
        for (const QString &field : texts) {
            const QString laterText = Variant::ToString(GetPropValueByPath(later, field));
            // A key text is kept as it is, because the next comparison reads the key from this
            // line again and a joined text would no longer match. Other texts are joined with the
            // later line first: "x" followed by "y" becomes "y - x".
            const QString text = keys.contains(field) ? laterText
                                                      : laterText + QStringLiteral(" - ") +
                                                            Variant::ToString(GetPropValueByPath(line, field));
            SetPropValueByPath(line, field, text);
        }
        merged.removeAt(i + 1);
    }
    return merged;
}

// Stores the values that CreateWiresByDocId works on. descriptionProcessId selects which field
// settings describe the values, while the stored rows carry the document's own process.
void TExportProcess::FillDocDetails(const QString &className, TObjectID descriptionProcessId, TObjectID docId)
{
    TFWPtr<TpdFlowDoc> loaded = LoadDocument(className, docId);
    TpdFlowDoc *doc = loaded.get();
    const TObjectID processId = doc->FlowProcessInID();
    // A second export of the same document replaces its stored values: two
    // sets would make every line group, and so every entry, twice.
    DeleteRowsOfDocument(m_session, TpdWireDocDetail::Class(), docId, processId);

    TFWPtr<TpdWireDocDetailList> docFields(
        TpdWireDocDetailList::CreateFromSettings(m_session, wfkDocument, descriptionProcessId));
    // The null identifier marks the values as those of the document itself.
    StoreFieldValues(doc, TObjectID(), docFields.get(), processId);
    TFWPtr<TpdWireDocDetailList> lineFields(
        TpdWireDocDetailList::CreateFromSettings(m_session, wfkLines, descriptionProcessId));
    // Without described line fields only the document's values are stored.
    if (lineFields->GetCount() == 0)
        return;
    auto *withLines = dynamic_cast<TpdFlowDocDatNum *>(doc);
    if (!withLines || !withLines->LineClass())
        return;
    for (TPDObject *line : GroupLines(lineFields.get(), withLines->GetLines()))
        StoreFieldValues(line, docId, lineFields.get(), processId);
}

// --- the object path ---

namespace {

// Fresh copies of field descriptions, to be filled.
TpdWireDocDetailList *CopyDescriptions(TDMSession *session, TpdWireDocDetailList *descriptions)
{
    // Copies are needed because FillFieldValues frees the records that stay empty, which would
    // thin out the descriptions for the next use. Only the describing fields are taken over, not
    // identifiers or values. The caller owns the returned list.
    auto *copy = TPDList::CreateFromDM<TpdWireDocDetailList>(session, nullptr, &TpdWireDocDetail::Class());
    for (int i = 0; i < descriptions->GetCount(); ++i) {
        TpdWireDocDetail *from = descriptions->GetItem(i);
        auto *to = TFWObject::Create<TpdWireDocDetail>(copy);
        to->SetNamePd(from->NamePd());
        to->SetTableName(from->TableName());
        to->SetIsObject(from->IsObject());
        to->SetPropType(from->PropType());
        to->SetDocInfo(from->DocInfo());
    }
    return copy;
}

// "Analitic3" is a slot for a document and for a line, "AnaliticD2" for a line only, and
// "Analitic10" for neither. Case does not matter.
bool IsAnalyticSlot(const QString &name, bool line)
{
    static const QRegularExpression docSlot(QStringLiteral("^ANALITIC[1-9]$"));
    static const QRegularExpression lineSlot(QStringLiteral("^ANALITIC[DK][1-5]$"));
    const QString upper = name.toUpper();
    return docSlot.match(upper).hasMatch() || (line && lineSlot.match(upper).hasMatch());
}

// The text with each "[Name]" replaced by the document's property and each
// "[.Name]" by the line's; a "]" before the first "[" stays as it is.
QString ExpandByProperties(const QString &text, TPDObject *doc, TPDObject *line)
{
    return ExpandReferences(text, [&](const QString &reference) {
        // Drops the brackets and then the point of a line reference: "[.Sum]" becomes ".Sum" and
        // then "Sum".
        QString name = reference.mid(1, reference.size() - 2);
        TPDObject *of = doc;
        if (name.startsWith(QLatin1Char('.'))) {
            name = name.mid(1);
            of = line;
        }
        const QVariant value = of ? GetPropValueByPath(of, name) : QVariant();
        // Unlike ExpandSettingText, which puts "0" for a missing field, an unknown property is an
        // error here, and so is a line reference without a line.
        if (!value.isValid())
            throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено"));
        return Variant::ToString(value);
    });
}

} // namespace

// Tests the condition on the properties themselves, before any field values are made for the line,
// so a line that fails costs no further work. A setting without a condition accepts each line.
bool TExportProcess::LineMatchesCondition(TpdBalanceSettingNew *setting, TPDObject *doc, TPDObject *line)
{
    if (setting->ConditionColumns().isEmpty())
        return true;
    return CompareTexts(ExpandByProperties(setting->ConditionColumns(), doc, line).toUpper(),
                        setting->ConditionSymbol(),
                        ExpandByProperties(setting->ConditionValues(), doc, line).toUpper());
}

void TExportProcess::FillFieldValues(TPDObject *obj, TObjectID docId, TObjectID lineId, TpdWireDocDetailList *values,
                                     TObjectID processId)
{
    const bool isLine = !lineId.isNull();
    // Null for an object without analytics slots; its slot fields then receive no value.
    auto *analytic = dynamic_cast<IWireAnalyticSlots *>(obj);
    // Runs backwards because freeing a record takes it out of the list, and the records before it
    // keep their positions.
    for (int i = values->GetCount() - 1; i >= 0; --i) {
        TpdWireDocDetail *value = values->GetItem(i);
        try {
            value->SetDocInID(docId);
            if (isLine)
                value->SetDocLineInID(lineId);
            const QString name = value->NamePd();
            // A field with "ANALITIC" in its name is not read as a property; its value can come
            // only from the slot below.
            if (!name.toUpper().contains(QLatin1String("ANALITIC")))
                value->SetFValue(PropertyText(obj, name));
            TObjectID slotId;
            QString table;
            // The slot supplies the table as well, which replaces the one from the description and
            // is used for the analytics lookup.
            if (IsAnalyticSlot(name, isLine) && analytic && analytic->AnalyticSlot(name, slotId, table)) {
                value->SetFValue(IDToStr(slotId));
                value->SetTableName(table);
                value->SetWireNsiId(FindWireNsiByIdIn(value->FValue(), table));
            }
            value->SetFlowProcessInId(processId);
        } catch (const Exception &) {
            // The record keeps what it had.
        }
        // Records without a value leave the list, as on the stored path, and later references to
        // them count as "0".
        if (value->FValue().isEmpty() || value->FValue() == QLatin1String("0"))
            value->Free();
    }
}

// Works on the objects as they are in memory, so neither the document nor its lines need stored
// field values. The document's status is not touched here.
void TExportProcess::CreateWiresForDoc(TpdFlowDoc *doc, TPDList *lines)
{
    const TObjectID processId = doc->FlowProcessInID();
    TFWPtr<TpdFinTypeCalcNewList> operations = PrepareRun(doc);
    {
        TWireRunDisplay display(m_session);
        TFWPtr<TpdWireDocDetailList> docFields(
            TpdWireDocDetailList::CreateFromSettings(m_session, wfkDocument, processId));
        // Gives a freshly filled list on each call, made from the descriptions read once above.
        auto docValuesOf = [&] {
            TFWPtr<TpdWireDocDetailList> values(CopyDescriptions(m_session, docFields.get()));
            FillFieldValues(doc, doc->GetID(), TObjectID(), values.get(), processId);
            return values;
        };
        // Without lines the count is 0, and settings that work by line produce nothing.
        const int lineCount = lines ? lines->GetCount() : 0;
        for (int o = 0; o < operations->GetCount(); ++o) {
            TpdBalanceSettingNewList *settings = operations->GetItem(o)->BalanceSettingNewList();
            const int count = settings->GetCount();
            for (int s = 0; s < count; ++s) {
                TpdBalanceSettingNew *setting = settings->GetItem(s);
                if (setting->LinesDoc() != QLatin1String("T")) {
                    TFWPtr<TpdWireDocDetailList> docValues = docValuesOf();
                    display.Report(DocText, Percent(s, count));
                    CreateWire(setting, false, docValues.get(), docValues.get(), processId);
                    continue;
                }
                TFWPtr<TpdWireDocDetailList> docValues;
                for (int l = 0; l < lineCount; ++l) {
                    TPDObject *line = lines->GetItem(l);
                    // Filled at the first line and kept for the others of the same setting; a
                    // document without lines skips the work.
                    if (l == 0)
                        docValues = docValuesOf();
                    if (!LineMatchesCondition(setting, doc, line))
                        continue;
                    // Read anew for each line, since FillFieldValues drops the empty records and
                    // another line may need them.
                    TFWPtr<TpdWireDocDetailList> lineFields(
                        TpdWireDocDetailList::CreateFromSettings(m_session, wfkLines, processId));
                    display.Report(LineText, Percent(l, lineCount));
                    FillFieldValues(line, doc->GetID(), line->GetID(), lineFields.get(), processId);
                    // The condition was already tested on the properties above, hence the true.
                    CreateWire(setting, true, lineFields.get(), docValues.get(), processId);
                }
            }
        }
    }
    // Placed after the inner block, so the wait window is already gone when the hint appears; an
    // exception skips it.
    ShowTrayHint(QStringLiteral("Формирование проводок"), QStringLiteral("Проводки успешно сформированы"), 1);
}
