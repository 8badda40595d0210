/*
 * Gives report scripts a set of functions for money, text, constants, organization parameters and
 * month dates. The module's constructor declares each signature, and CallMethod picks the branch
 * by upper-case name, converts the arguments by position and hands them to a helper or answers
 * directly. Helpers that need the database take the session of the running script, while the
 * exported query functions are handed theirs. Both query functions end in one row reader and
 * differ in how the query is opened. Scripts can reach the module once
 * RegisterReportScriptFunctions has run, and a shared static holder keeps a single instance until
 * it is unregistered.
 */
#include "report/flow_report_functions.h"

#include "db/db_dialect.h"
#include "dataset/fw_dataset.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "rates/ref_currency.h"
#include "org/ref_org.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "script/script_functions.h"
#include "script/shared_data.h"
#include "txt/fw_txt_file.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace {

const QString Category = QStringLiteral("Korvel");

// The session the calling script works in: report scripts are called by name
// and handed none.
TDMSession *ProgramSession()
{
    // Throwing on a missing session lets the helpers below use the result without a null test of
    // their own.
    TDMSession *session = ScriptSession();
    if (!session)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return session;
}

// The class is looked up by name on each call. The answer is the first field of the query's first
// row; no rows give an empty text, which the script can't tell from a parameter stored empty.
QString GetOrgParam(TObjectID orgId, const QString &paramNameEng)
{
    const TPDClass *orgClass = FindPDClass(QStringLiteral("TpdOrg"));
    if (!orgClass)
        throw Exception(QStringLiteral("Класс TpdOrg не найден"));
    const QStringList values = NamedQueryFirstFields(
        ProgramSession(), orgClass, QStringLiteral("GetOrgParam"),
        {{QStringLiteral("OrgID"), QVariant(orgId.toDouble())}, {QStringLiteral("ParamNameEng"), paramNameEng}});
    return values.isEmpty() ? QString() : values.first();
}

QString SumToTextCurrency(double sum, TObjectID currencyId, bool bracket, bool english, const QString &delimiter,
                          bool showZero)
{
    auto currency = MakeOwned(TPDObject::CreateById<TpdCurrency>(ProgramSession(), currencyId));
    return currency->SumInWords(sum, bracket, english, delimiter, showZero);
}

// The currency only decides whether there is an answer: the words are made from the sum alone. A
// null id skips Load, so the new object has no id and the result is empty.
QString IntToText(double sum, TObjectID currencyId)
{
    auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(ProgramSession()));
    if (!currencyId.isNull())
        currency->Load(currencyId);
    if (!currency->HasID())
        return QString();
    // The sum is passed as a whole count of ten-thousandths, so 12.5 goes in as 125000. llround
    // takes the nearest count, where a plain cast would cut off binary residue and could lose a
    // unit.
    return IntegerToWords(false, TObjectID::fromRaw(std::llround(sum * 10000.0)));
}

// Whole digits grouped by threes with the system's thousand separator.
QString GroupThousands(const QString &digits)
{
    const QChar separator = ScriptFormatSettings().ThousandSeparator;
    QString result;
    const int length = int(digits.size());
    for (int i = 0; i < length; ++i) {
        // Expects bare digits without sign or fraction. A separator goes in wherever the digits
        // still to come are a multiple of three: for "1234567" that is before positions 1 and 4,
        // giving groups 1, 234 and 567. The test i > 0 keeps "123" from starting with a separator.
        if (i > 0 && (length - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

TDateTime MonthStart(int year, int month)
{
    // QDate refuses a month outside 1 to 12, so month 13 raises the error instead of rolling into
    // the next year.
    const QDate date(year, month, 1);
    if (!date.isValid())
        throw Exception(QStringLiteral("Неверная дата: год %1, месяц %2").arg(year).arg(month));
    return TDateTime::fromDate(date);
}

} // namespace

// Text that doesn't parse as a finite number comes back unchanged, so a script may pass a caption
// or a dash through it.
QString ReportFormatSum(const QString &sum, int roundTo, bool showZero)
{
    // The text is read and written with "." whatever the system separator;
    // the program-wide settings are left alone, so nothing else formatting
    // meanwhile sees a change.
    QString text = sum;
    const QChar systemSeparator = ScriptFormatSettings().DecimalSeparator;
    if (systemSeparator != QLatin1Char('.')) {
        // Only the first separator is replaced. With a comma as the system separator "1,5" becomes
        // "1.5", while "1,234,5" keeps its second comma, fails to parse and is returned as it
        // came.
        const qsizetype at = text.indexOf(systemSeparator);
        if (at >= 0)
            text[at] = QLatin1Char('.');
    }
    QLocale reader = QLocale::c();
    // Without this option the C locale would take a comma as a thousands mark and could read
    // "1,234" as 1234.
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = reader.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return sum;
    const int decimals = roundTo <= 0 ? 0 : roundTo;
    const double rounded = double(fwRoundTo(value, decimals));
    // The test is on the value before rounding: an exact zero gives an empty text, but 0.001 with
    // two decimals still prints as "0.00".
    if (!showZero && value == 0.0)
        return QString();
    // The sign is dropped before grouping, because GroupThousands would count it as a digit and
    // put a separator right after the minus of "-123456".
    QString fixed = QString::number(std::fabs(rounded), 'f', decimals);
    QString whole = fixed;
    QString fraction;
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        whole = fixed.left(point);
        fraction = fixed.mid(point);
    }
    QString result = GroupThousands(whole) + fraction;
    // The sign comes from the rounded value, so a small negative that rounds to zero prints
    // without a minus.
    if (rounded < 0)
        result.prepend(QLatin1Char('-'));
    // The format's width of two: shorter texts are padded on the left.
    return result.rightJustified(2, QLatin1Char(' '));
}

QString ReportParseText(const QString &text, const QString &delimiter)
{
    // Only the delimiter's first character counts, and an empty delimiter keeps the text whole,
    // which also guards at(0). Every part is followed by a line break, the last one included.
    QStringList parts;
    if (delimiter.isEmpty())
        parts << text;
    else
        SplitString(text, delimiter.at(0), parts);
    QString result;
    for (const QString &part : parts)
        result += part + QStringLiteral("\r\n");
    return result;
}

namespace {

// Runs one named query with the values given both as its script variables
// and as bound parameters, and reads the first field of every row.
QStringList FirstFieldsOf(const QVariantMap &params,
                          const std::function<TDataSet *(const QVariantList &values, const QVariantList &names,
                                                         const TSQLParams &bound)> &open)
{
    // Names and values are parallel lists matched by index, so they must be filled in the same
    // pass.
    QVariantList names;
    QVariantList values;
    TSQLParams bound;
    for (auto it = params.begin(); it != params.end(); ++it) {
        names << it.key();
        values << it.value();
        bound.SetValue(it.key(), it.value());
    }
    TDataSet *rows = open(values, names, bound);
    QStringList result;
    if (!rows)
        return result;
    // A row without fields adds an empty string, which keeps one list entry per row.
    for (rows->First(); !rows->Eof(); rows->Next())
        result << (rows->FieldCount() > 0 ? rows->Field(0)->AsString() : QString());
    rows->Close();
    return result;
}

} // namespace

QStringList NamedQueryFirstFields(TDMSession *session, const TPDClass *pdClass, const QString &queryName,
                                  const QVariantMap &params)
{
    return FirstFieldsOf(params, [&](const QVariantList &values, const QVariantList &names, const TSQLParams &bound) {
        return OpenClassSQLFile(session, pdClass, nullptr, values, names, queryName, &bound);
    });
}

// className decides the route: a registered class runs queryName itself, and tableName matters
// only in the fallback, where it forms the file path together with the session dialect's suffix.
QStringList TableQueryFirstFields(TDMSession *session, const QString &className, const QString &tableName,
                                  const QString &queryName, const QVariantMap &params)
{
    if (const TPDClass *owner = FindPDClass(className))
        return NamedQueryFirstFields(session, owner, queryName, params);
    // Until the table's own class is registered, its query file is run
    // through the mapper of a class every database has.
    const TPDClass *runner = FindPDClass(QStringLiteral("TpdOrg"));
    if (!runner)
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не найден"));
    const QString path = ResolveSQLFile(ClassSQLFileBase(tableName, queryName), session->Dialect().QueryFileSuffix());
    return FirstFieldsOf(params, [&](const QVariantList &values, const QVariantList &names, const TSQLParams &bound) {
        return OpenSQLFileByPath(session, runner, nullptr, nullptr, values, names, path, &bound);
    });
}

// Takes one ASCII letter or underscore, then up to 62 letters, digits, underscores or dollar
// signs. An empty name, "1abc" and "$a" are refused.
bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

// A function needs both a declaration here and a branch in CallMethod under the same name in upper
// case. The parameter order matters too, since the arguments are read by index.
TFunctionsReport::TFunctionsReport()
{
    AddMethod(
        QStringLiteral("function GetOrgParam(aID: ObjectID; aParamNameEng: string): String"), Category,
        QStringLiteral("Параметр организации aID - ид организации, aParamNameEng - наименование параметра англ."));
    AddMethod(QStringLiteral("function PSumToTextCurrency (PSum: double; aCurrencyID: TObjectID; bracket: boolean = "
                             "True; aUSD: Boolean = False; aDelimiter: string; aShowZero: Boolean = False ): string;"),
              Category,
              QStringLiteral("Сумма в валюте прописью. PSum -сумма, CurrencyID - ИД валюты, bracket - в скобках; "
                             "aUSD - англ., aDelimiter - разделитель, aShowZero - выводить 0 "));
    AddMethod(QStringLiteral("function IntToText (PSum: double; aCurrencyID: TObjectID): string;"), Category,
              QStringLiteral("Сумма прописью. PSum -сумма, CurrencyID - ИД валюты"));
    AddMethod(
        QStringLiteral("function FormatSum(aSum: string; aRoundTo: integer; aShowZero: Boolean = False ): string;"),
        Category, QStringLiteral("Формат для сумм RoundTo - кол-во знаков после запятой"));
    AddMethod(QStringLiteral("function GetConst(aName: string; aIsGlobal: Boolean = False ): string;"), Category,
              QStringLiteral("Получение значения константы. aName - название константы, aIsGlobal - признак "
                             "глобальной константы "));
    AddMethod(QStringLiteral("function ParseText(aStr: string; aDelimiter: string;)"), Category,
              QStringLiteral("Разбиение текста на строки. aStr - строка, aDelimiter - разделитель (1 символ)"));
    AddMethod(QStringLiteral("function StartOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;"), Category,
              QStringLiteral("Первый день месяца "));
    AddMethod(QStringLiteral("function EndOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;"), Category,
              QStringLiteral("Последний день месяца "));
    AddMethod(QStringLiteral("function DayOfTheYear(const AValue: TDateTime): Word;"), Category,
              QStringLiteral("Номер дня в году "));
}

// Ids arrive as text and pass through StrToID. A name without a branch here goes on to the base
// class.
TScriptValue TFunctionsReport::CallMethod(const QString &upperName, TScriptArgs &a)
{
    if (upperName == QLatin1String("GETORGPARAM"))
        return TScriptValue(GetOrgParam(StrToID(a[0]->toString()), a[1]->toString()));
    if (upperName == QLatin1String("PSUMTOTEXTCURRENCY"))
        return TScriptValue(SumToTextCurrency(a[0]->toDouble(), StrToID(a[1]->toString()), a[2]->toBool(),
                                              a[3]->toBool(), a[4]->toString(), a[5]->toBool()));
    if (upperName == QLatin1String("INTTOTEXT"))
        return TScriptValue(IntToText(a[0]->toDouble(), StrToID(a[1]->toString())));
    if (upperName == QLatin1String("FORMATSUM"))
        return TScriptValue(ReportFormatSum(a[0]->toString(), int(a[1]->toInt()), a[2]->toBool()));
    // The second argument picks the source: true reads GetConstStr, false reads GetUserConstStr.
    if (upperName == QLatin1String("GETCONST")) {
        const QString name = a[0]->toString();
        return TScriptValue(a[1]->toBool() ? GetConstStr(name) : GetUserConstStr(name));
    }
    if (upperName == QLatin1String("PARSETEXT"))
        return TScriptValue(ReportParseText(a[0]->toString(), a[1]->toString()));
    if (upperName == QLatin1String("STARTOFAMONTH"))
        return TScriptValue(MonthStart(int(a[0]->toInt()), int(a[1]->toInt())));
    // Steps to the first of the next month and back by one millisecond, written as a fraction of a
    // day. February 2024 goes to 1 March and ends at 29 February 23:59:59.999; December crosses
    // into the next year the same way.
    if (upperName == QLatin1String("ENDOFAMONTH")) {
        const QDate first = MonthStart(int(a[0]->toInt()), int(a[1]->toInt())).date();
        // The last millisecond of the month's last day.
        return TScriptValue(TDateTime::fromDate(first.addMonths(1)).value() - 1.0 / 86400000.0);
    }
    if (upperName == QLatin1String("DAYOFTHEYEAR"))
        return TScriptValue(qint64(a[0]->toDateTime().date().dayOfYear()));
    return TScriptModule::CallMethod(upperName, a);
}

namespace {

// Returned by reference so that registering can fill the holder and unregistering can empty it.
std::shared_ptr<TFunctionsReport> &ReportScripts()
{
    static std::shared_ptr<TFunctionsReport> module;
    return module;
}

} // namespace

// A repeated call does nothing while the module is held; after unregistering, a new instance is
// made.
void RegisterReportScriptFunctions()
{
    if (!ReportScripts()) {
        ReportScripts() = std::make_shared<TFunctionsReport>();
        RegisterScriptModule(ReportScripts());
    }
}

void UnregisterReportScriptFunctions()
{
    if (ReportScripts()) {
        // The module is taken off the registry before the holder lets go, so the raw pointer
        // passed here is still valid.
        UnregisterScriptModule(ReportScripts().get());
        ReportScripts().reset();
    }
}
