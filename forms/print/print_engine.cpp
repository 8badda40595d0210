/*
 * Turns a template and its datasets into a prepared report: pages of positioned items with texts
 * evaluated, groups totalled and page breaks chosen. Prepare parses the object texts into literals
 * and "[...]" expressions, compiles the expressions, then lets a TRun walk the master rows. Bands
 * are built while the datasets stand on their row and wait in a sink until they are placed on a
 * page. Expressions, template functions and compiled scripts are cached in the engine between
 * reports, so the setters decide whether to recompile them or drop them. Totals live in
 * accumulators, one set per group level and one for the report.
 */
#include "print_engine.h"

#include "print_functions.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"
#include "fw_types.h"
#include "script/script_engine.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>
#include <map>

namespace {

// Text is measured on one fixed resolution so that the preview, the printer and
// the PDF break lines in the same places.
constexpr double MeasureDpi = 720;
// Pixel-sized pictures (QR codes) are as large at scale 1 as on a screen.
constexpr double ScreenDpi = 96;

QFont ObjectFont(const TPrintObject &o)
{
    QFont font(o.fontFamily);
    font.setPointSizeF(o.fontSize);
    font.setBold(o.bold);
    font.setItalic(o.italic);
    return font;
}

// Height in millimetres that the text takes at the object's width. The width is turned into pixels
// of the measuring device, the text is laid out in a box with practically no lower limit, and the
// height found is turned back: 25.4 mm wide is 720 px, and a result of 90 px is 3.175 mm.
double TextHeightMM(const TPrintObject &o, const QString &text)
{
    // A one-pixel image is enough, since it serves only to give the font metrics their resolution.
    // It is made on the first call and reused.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(MeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(MeasureDpi / 0.0254));
        return image;
    }();
    const QFontMetricsF metrics(ObjectFont(o), &device);
    const double widthPx = o.width / 25.4 * MeasureDpi;
    const int flags = int(o.alignment) | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, widthPx, 1e7), flags, text);
    return bounds.height() * 25.4 / MeasureDpi;
}

// A dataset as the script sees it: its fields as properties of the current row.
class TDatasetObject : public TScriptObject
{
public:
    // Holds a plain pointer and does not own the dataset. A null dataset is allowed and makes
    // every property read as Null, which lets expressions over a dataset that was not given
    // compile and run.
    explicit TDatasetObject(TDataSet *dataSet) : m_dataSet(dataSet) {}
    QString ClassName() const override { return QStringLiteral("TDataSet"); }
    bool GetProperty(const QString &name, TScriptValue &value) override
    {
        if (!m_dataSet) {
            value = TScriptValue::MakeNull();
            return true;
        }
        // An unknown field returns false instead of Null, so a misspelt name is not mistaken for
        // an empty value.
        TField *field = m_dataSet->FindField(name);
        if (!field)
            return false;
        value = field->IsNull() ? TScriptValue::MakeNull() : TScriptValue::fromVariant(field->AsVariant());
        return true;
    }
    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }

private:
    TDataSet *m_dataSet;
};

// Finds an aggregate call in any letter case, up to and including its "(". ReplaceAggregates
// relies on that last character to start counting brackets. The word boundary keeps a name such as
// CHECKSUM( from matching.
const QRegularExpression &AggregateCall()
{
    static const QRegularExpression re(QStringLiteral("\\b(SUM|COUNT|MIN|MAX|AVG)\\s*\\("),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

enum class TAggKind
{
    Sum,
    Count,
    Min,
    Max,
    Avg
};

// Running figures of one aggregate in one scope. All five kinds are derived from the same four
// fields, so adding a value does not depend on the kind: after 2, 5 and 8 the sum is 15, the count
// 3 and the average 5.
struct TAccumulator
{
    double sum = 0;
    double min = std::numeric_limits<double>::quiet_NaN();
    double max = std::numeric_limits<double>::quiet_NaN();
    int count = 0;

    void Add(double v)
    {
        sum += v;
        // The first value replaces the NaN start, which therefore never takes part in a
        // comparison.
        min = count == 0 ? v : std::min(min, v);
        max = count == 0 ? v : std::max(max, v);
        ++count;
    }
    // With no values added, the minimum, maximum and average are 0, which also avoids a division
    // by zero.
    QVariant Value(TAggKind kind) const
    {
        switch (kind) {
        case TAggKind::Sum: return sum;
        case TAggKind::Count: return count;
        case TAggKind::Min: return count ? QVariant(min) : QVariant(0.0);
        case TAggKind::Max: return count ? QVariant(max) : QVariant(0.0);
        case TAggKind::Avg: return count ? QVariant(sum / count) : QVariant(0.0);
        }
        return QVariant();
    }
};

// Text of a value for printing. "N" or "F" followed by a number of decimals formats anything
// convertible to a number in the Russian manner, with or without digit grouping: 1234.5 gives "1
// 234,50" for N2 and "1234,50" for F2. A format that does not parse, or a value that is not
// numeric, falls through to the plain conversions below.
QString FormatValue(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid() || value.typeId() == QMetaType::Nullptr)
        return QString();
    if (format.size() >= 2 && (format[0] == QLatin1Char('N') || format[0] == QLatin1Char('F'))) {
        bool ok = false;
        const int decimals = format.mid(1).toInt(&ok);
        bool numeric = false;
        const double number = value.toDouble(&numeric);
        if (ok && numeric) {
            QLocale locale(QLocale::Russian);
            if (format[0] == QLatin1Char('F'))
                locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale.toString(number, 'f', decimals);
        }
    }
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        return QString::number(d, 'g', 15);
    }
    // Date fields of the domain lists: the day, with the time only when it has one.
    if (value.userType() == qMetaTypeId<TDateTime>()) {
        const TDateTime date = value.value<TDateTime>();
        return date.toQDateTime().time() == QTime(0, 0) ? DateToStr(date) : DateTimeToStr(date);
    }
    return value.toString();
}

} // namespace

// The page's text items in the order they were put on it, one under another; lines, pictures and
// codes are left out. The index counts from 0 and must name an existing page.
QString TPreparedReport::PageText(int index) const
{
    QStringList lines;
    for (const TPreparedItem &item : pages.at(index).items)
        if (item.kind == TPreparedKind::Text)
            lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

// One "[...]" part: compiled once, run per row.
struct TPrintEngine::TExpression
{
    TScript script;
    QString text;
    // The object that first used this text. Expressions are shared by text, so the callers pass
    // the object being printed separately.
    const TPrintObject *owner = nullptr;
    // A bare "Dataset.FIELD" of a text or number field is read straight from
    // the field: most parts of a report are such, and a script run costs far
    // more than the read.
    TDataSet *directSet = nullptr;
    QString directField;
    // The aggregates the part shows (indices into the run's aggregates).
    std::vector<int> aggregates;
    // The template functions it calls (indices into the engine's sites).
    std::vector<int> functions;
    // Names it reads that only the host's variable handler knows.
    QStringList hostNames;
    // Set by TPrintEngine::Compile. Argument expressions can be created while rows are already
    // being printed, so EvaluateArgument checks it before running one.
    bool compiled = false;
};

// One text broken into literal and expression parts.
struct TTextPart
{
    // Printed as it stands when expression is null.
    QString literal;
    TPrintEngine::TExpression *expression = nullptr;
    int aggregate = -1;
};

struct TAggregate
{
    TAggKind kind;
    TPrintEngine::TExpression *argument = nullptr; // null: COUNT of rows
    QString variable;
    // The data band whose rows it adds up: the innermost one whose dataset
    // the argument reads, so that a total of detail rows sees every detail
    // row. Null: every master row.
    const TPrintBand *band = nullptr;
    // The argument as written, to find the datasets it reads.
    QString argumentText;
};

TPrintEngine::TPrintEngine(TPrintTemplate printTemplate)
{
    SetTemplate(std::move(printTemplate));
}

TPrintEngine::~TPrintEngine() = default;

void TPrintEngine::SetTemplate(TPrintTemplate printTemplate)
{
    // The template is immutable and shared: a prepared report takes a reference to it, so
    // replacing the template here does not pull it from under reports already made.
    m_template = std::make_shared<const TPrintTemplate>(std::move(printTemplate));
    ForgetExpressions();
}

// These containers go together. The text map points at expressions owned by m_expressions, and the
// expression texts carry the numbers of entries in m_functions, so clearing one without the others
// would leave stale pointers or wrong indices.
void TPrintEngine::ForgetExpressions()
{
    m_expressions.clear();
    m_expressionByText.clear();
    m_functions.clear();
    m_functionByText.clear();
    m_compiled = false;
}

void TPrintEngine::SetDataset(const QString &name, TDataSet *dataSet)
{
    // Names are stored in upper case and looked up the same way, which makes them
    // case-insensitive. Scripts are given their dataset objects when they are compiled, so they
    // must be compiled again; the parsed expressions stay.
    m_datasets.insert(name.toUpper(), dataSet);
    m_compiled = false;
}

void TPrintEngine::SetVariables(const QVariantMap &variables)
{
    // The values are handed to the scripts at compile time, so new ones reach the expressions
    // through a recompile before the next report.
    m_variables = variables;
    m_compiled = false;
}

void TPrintEngine::SetVariableHandler(std::function<bool(const QString &, QVariant &)> handler)
{
    // With a handler, names no one else knows are asked of it: the
    // expressions are made again when that changes.
    if (bool(handler) != bool(m_variableHandler))
        ForgetExpressions();
    m_variableHandler = std::move(handler);
}

void TPrintEngine::SetFunctionHandler(TPrintFunctionHandler handler, const QStringList &ownNames)
{
    // Without a handler the own names are dropped, because nobody would answer them.
    QSet<QString> own;
    for (const QString &name : ownNames)
        if (handler)
            own.insert(name.toUpper());
    // Whether a name is a template function decides how its expression
    // compiles: the expressions are made again only when that changes.
    if (bool(handler) != bool(m_functionHandler) || own != m_ownFunctions)
        ForgetExpressions();
    m_functionHandler = std::move(handler);
    m_ownFunctions = std::move(own);
}

void TPrintEngine::SetProgress(std::function<void(int, const QString &)> progress)
{
    // The callback gets the number of data rows handled so far, on every hundredth row and once
    // more when the report is done.
    m_progress = std::move(progress);
}

void TPrintEngine::SetGroupExpanded(const QString &key, bool expanded)
{
    // The key is the group header's name, "=" and the value of its condition, as Run builds it,
    // for example "Header1=North". The state is used by the next Prepare.
    m_drillStates.insert(key, expanded);
}

void TPrintEngine::SetAllGroupsExpanded(bool expanded)
{
    // States of single groups win over the common one in Expanded, so they are removed for the new
    // setting to reach all groups.
    m_drillStates.clear();
    m_drillAll = expanded ? 1 : 0;
}

void TPrintEngine::ClearDrillDownStates()
{
    m_drillStates.clear();
    // -1 hands the choice back to each header's own expanded setting.
    m_drillAll = -1;
}

namespace {
// Compile takes the length of this prefix off error columns, so that they count from the start of
// the template's expression.
const QString ExpressionPrefix = QStringLiteral("begin Result := ");

// A blank condition becomes a constant, so its value does not change and all rows form one group.
// Prepare and Run must both go through this function: Run looks the expression up by this text and
// expects it to be compiled already.
QString ConditionText(const TPrintBand &header)
{
    return header.condition.trimmed().isEmpty() ? QStringLiteral("''") : header.condition;
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The index of the ")" that closes the "(" at open, or -1; quoted texts and
// nested brackets of either kind are passed over.
qsizetype ClosingParenthesis(const QString &text, qsizetype open)
{
    // Both kinds of brackets share one depth, and the kind is checked only for the last one. In
    // "Fmt(A[1], ')')" the count goes 1, 2, 1, the quoted bracket is jumped over, and the result
    // is 13, the final ")".
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            i = text.indexOf(QLatin1Char('\''), i + 1);
            if (i < 0)
                return -1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && --depth == 0) {
            return c == QLatin1Char(')') ? i : -1;
        }
    }
    return -1;
}

// The argument texts of a call, split at the commas outside brackets and
// quotes, trimmed.
QStringList CallArguments(const QString &text)
{
    // Blank text means a call without arguments, not one empty argument. An argument left blank
    // between commas does keep its place, so the numbering of the others holds: "a, F(b, c),
    // 'x,y'" gives three.
    QStringList arguments;
    if (text.trimmed().isEmpty())
        return arguments;
    int depth = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            arguments << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    arguments << text.mid(start).trimmed();
    return arguments;
}

// An argument as the script reads it: a template writes "[Sum]" for a value
// inside a function's brackets.
QString ArgumentScriptText(const QString &text)
{
    // Brackets are swapped one for one, so positions in the text stay the same, and those inside
    // quotes are left alone: "[D.Sum] * 2" becomes "(D.Sum) * 2".
    QString result = text;
    bool quoted = false;
    for (QChar &c : result) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            c = QLatin1Char('(');
        else if (!quoted && c == QLatin1Char(']'))
            c = QLatin1Char(')');
    }
    return result;
}
// A word of the language or a name the script library serves: never a
// template's function or a host's variable.
bool IsScriptName(const QString &upper)
{
    // The name must arrive in upper case, as the set is compared exactly.
    static const QSet<QString> words{QStringLiteral("AND"),    QStringLiteral("OR"),    QStringLiteral("NOT"),
                                     QStringLiteral("XOR"),    QStringLiteral("DIV"),   QStringLiteral("MOD"),
                                     QStringLiteral("SHL"),    QStringLiteral("SHR"),   QStringLiteral("IN"),
                                     QStringLiteral("IS"),     QStringLiteral("AS"),    QStringLiteral("NIL"),
                                     QStringLiteral("NULL"),   QStringLiteral("TRUE"),  QStringLiteral("FALSE"),
                                     QStringLiteral("RESULT"), QStringLiteral("BEGIN"), QStringLiteral("END"),
                                     QStringLiteral("IF"),     QStringLiteral("THEN"),  QStringLiteral("ELSE")};
    if (words.contains(upper) || FindScriptClass(upper))
        return true;
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        if (info.name.toUpper() == upper)
            return true;
    return false;
}
} // namespace

QVariant TPrintFunctionCall::Evaluate(int index) const
{
    // An index outside the arguments gives an empty value, so a function can ask for an optional
    // argument without checking the count.
    return index >= 0 && index < arguments.size() ? EvaluateText(arguments.at(index)) : QVariant();
}

QVariant TPrintFunctionCall::EvaluateText(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return QVariant();
    // The evaluator is set by TRun::CallFunction, so arguments can be computed only while a report
    // is being prepared.
    if (!evaluator)
        throw Exception(QStringLiteral("Аргумент функции %1 вычисляется только при построении отчета").arg(name));
    return evaluator(text);
}

// Decides whether a call is cut out of the expression and answered by the engine. Names the host
// claimed as its own come first and may even cover a script name. Otherwise, with a handler set,
// every name the script does not know counts as a template function; if then neither the handler
// nor the registry answers it, CallFunction raises the error.
bool TPrintEngine::IsTemplateFunction(const QString &name) const
{
    if (!m_functionHandler && !FindPrintFunction(name))
        return false;
    const QString upper = name.toUpper();
    if (m_functionHandler && m_ownFunctions.contains(upper))
        return true;
    return !IsScriptName(upper);
}

bool TPrintEngine::IsHostVariable(const QString &name) const
{
    if (!m_variableHandler)
        return false;
    const QString upper = name.toUpper();
    // Names that Compile declares itself. They are excluded, as are datasets and given variables,
    // so that the host is not asked for something the script already has.
    static const QRegularExpression engineName(
        QStringLiteral("^(PAGE|TOTALPAGES|LINE|PRINT(AGGREGATE|FUNCTION)\\d+)$"));
    if (engineName.match(upper).hasMatch() || m_datasets.contains(upper))
        return false;
    for (const QString &dataset : m_template->datasets)
        if (dataset.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return false;
    if (IsScriptName(upper))
        return false;
    // Only a name the host knows: any other stays the script's error. A host
    // that fails to answer before the first row fails again in the object.
    QVariant value;
    // The handler is called here just to learn whether it knows the name; the value is dropped and
    // asked for again at each evaluation.
    try {
        return m_variableHandler(name, value);
    } catch (const Exception &) {
        return true;
    }
}

// Rewrites an expression so that the script can compile it: each template function call becomes a
// variable PrintFunctionN, and names only the host knows are collected in hostNames. "Fmt(A) +
// Fmt(A)" becomes "PrintFunction1 + PrintFunction1". The arguments are not scanned here; calls
// nested in them are found when EvaluateArgument makes an expression of the argument.
QString TPrintEngine::ReplaceFunctions(const QString &text, QStringList &hostNames)
{
    QString result;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text is copied whole, so names inside it are not touched. An unclosed quote
            // takes the rest of the text and leaves the error to the script compiler.
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype next = end < 0 ? n : end + 1;
            result += text.mid(i, next - i);
            i = next;
            continue;
        }
        if (!c.isLetter() && c != QLatin1Char('_')) {
            // A number's digits and exponent are no name.
            qsizetype next = i + 1;
            if (c.isDigit())
                while (next < n && IsNamePart(text[next]))
                    ++next;
            result += text.mid(i, next - i);
            i = next;
            continue;
        }
        qsizetype end = i;
        while (end < n && IsNamePart(text[end]))
            ++end;
        const QString name = text.mid(i, end - i);
        qsizetype open = end;
        while (open < n && text[open].isSpace())
            ++open;
        // The last character already written that is not a space tells whether the name follows a
        // dot. Such a name is a member of an object, neither a template function nor a host
        // variable.
        qsizetype last = result.size() - 1;
        while (last >= 0 && result[last].isSpace())
            --last;
        const bool member = last >= 0 && result[last] == QLatin1Char('.');
        const qsizetype close =
            !member && open < n && text[open] == QLatin1Char('(') ? ClosingParenthesis(text, open) : -1;
        if (close < 0 || !IsTemplateFunction(name)) {
            if (close < 0 && !member && !hostNames.contains(name, Qt::CaseInsensitive) && IsHostVariable(name))
                hostNames << name;
            result += name;
            i = end;
            continue;
        }
        // The same call written again shares its answer's variable.
        const QString call = text.mid(i, close - i + 1);
        // The key is the call exactly as written, so a difference in case or spacing makes a
        // separate entry. The number in the variable's name counts from 1, the index from 0;
        // Compile takes the 1 off again.
        int index = m_functionByText.value(call, -1);
        if (index < 0) {
            m_functions.push_back({name, CallArguments(text.mid(open + 1, close - open - 1))});
            index = int(m_functions.size()) - 1;
            m_functionByText.insert(call, index);
        }
        result += QStringLiteral("PrintFunction%1").arg(index + 1);
        i = close + 1;
    }
    return result;
}

// Returns the shared expression for a text, creating it uncompiled when it is new. The key is the
// text before functions are replaced. The returned reference stays valid while m_expressions
// grows, because the vector holds pointers, and until ForgetExpressions.
TPrintEngine::TExpression &TPrintEngine::Expression(const QString &text, const TPrintObject *owner)
{
    if (TExpression *found = m_expressionByText.value(text))
        return *found;
    auto expression = std::make_unique<TExpression>();
    expression->text = ReplaceFunctions(text, expression->hostNames);
    expression->owner = owner;
    TExpression &result = *expression;
    m_expressions.push_back(std::move(expression));
    m_expressionByText.insert(text, &result);
    return result;
}

// Everything the preparation of one pass needs.
struct TPrintEngine::TRun
{
    TPrintEngine &engine;
    const TPrintTemplate &t;
    TPreparedReport report;
    int totalPages = 0;
    int page = 0;
    // Where the next band goes, in millimetres from the top edge of the paper. contentTop and
    // contentBottom bound the room that the headers and footers leave on a page.
    double y = 0;
    double contentTop = 0;
    double contentBottom = 0;
    // Number of the current master row, starting again at 1 for each master band; rows counts the
    // rows of all of them for the progress.
    int line = 0;
    int rows = 0;
    // Objects that have already given a warning, so that a faulty expression does not repeat it
    // for every row.
    QSet<const TPrintObject *> reported;
    QHash<const TPrintObject *, std::vector<TTextPart>> parts;
    // The position in this list is also the position of the aggregate's accumulator in every
    // scope.
    std::vector<TAggregate> aggregates;
    // Accumulators per scope: one per group level, the last for the report.
    std::vector<std::vector<TAccumulator>> scopes;
    QHash<QString, std::shared_ptr<TDatasetObject>> datasetObjects;
    QHash<const TPrintObject *, QImage> pictures;
    // A group's outline text, kept as an object so it is parsed like a text.
    std::map<const TPrintBand *, TPrintObject> outlines;
    // For each detail band, the record numbers of its rows by the text of their link value.
    QHash<const TPrintBand *, QHash<QString, QList<int>>> detailRows;
    const TPrintBand *pageHeader = nullptr;
    const TPrintBand *pageFooter = nullptr;
    const TPrintBand *columnHeader = nullptr;
    const TPrintBand *columnFooter = nullptr;
    // The scope whose totals expressions see: a group level while that group's footer is built, -1
    // for the report.
    int currentScope = -1;

    TRun(TPrintEngine &e) : engine(e), t(*e.m_template) {}

    QString Evaluate(TExpression &expression, const TPrintObject *owner)
    {
        bool ok = false;
        const QVariant value = Value(expression, owner, ok);
        // For a failed expression the value is the error message, which is printed in place of the
        // result.
        return ok ? FormatValue(value, owner ? owner->displayFormat : QString()) : value.toString();
    }

    // The expression's value; on a run-time error its message (told once per
    // object) and ok false.
    QVariant Value(TExpression &expression, const TPrintObject *owner, bool &ok)
    {
        ok = false;
        if (expression.directSet) {
            // The field is looked up on each read; if it is no longer found, the compiled script
            // below takes over.
            if (const TField *field = expression.directSet->FindField(expression.directField)) {
                ok = true;
                return field->IsNull() ? QVariant() : field->AsVariant();
            }
        }
        try {
            // A host variable named like one of these keeps the host's value.
            const auto system = [&](const QString &name, int value) {
                if (!engine.m_variables.contains(name))
                    expression.script.SetVariable(name, value);
            };
            system(QStringLiteral("Page"), page);
            system(QStringLiteral("TotalPages"), totalPages);
            system(QStringLiteral("Line"), line);
            // Given variables may change from row to row, so the handler is asked for the ones
            // that occur in the expression's text. The test is a plain substring search and may
            // ask for one too many, which does no harm to the result.
            if (engine.m_variableHandler)
                for (auto it = engine.m_variables.cbegin(); it != engine.m_variables.cend(); ++it) {
                    QVariant value;
                    if (expression.text.contains(it.key(), Qt::CaseInsensitive) &&
                        engine.m_variableHandler(it.key(), value))
                        expression.script.SetVariable(it.key(), value);
                }
            for (const QString &name : std::as_const(expression.hostNames)) {
                QVariant value;
                if (!engine.m_variableHandler || !engine.m_variableHandler(name, value))
                    throw Exception(QStringLiteral("Неизвестная переменная %1").arg(name));
                expression.script.SetVariable(name, value);
            }
            const auto &scope = scopes.at(currentScope < 0 ? scopes.size() - 1 : size_t(currentScope));
            for (int i : expression.aggregates)
                expression.script.SetVariable(aggregates.at(i).variable, scope.at(i).Value(aggregates.at(i).kind));
            // Template functions are answered before the script starts, since to the script they
            // are ordinary variables. All functions of the expression therefore run on each
            // evaluation, whatever branch it takes, and an error in one fails the whole part.
            for (int i : expression.functions)
                expression.script.SetVariable(QStringLiteral("PrintFunction%1").arg(i + 1), CallFunction(i, owner));
            expression.script.Execute();
            ok = true;
            return expression.script.Value(QStringLiteral("Result")).toVariant();
        } catch (const Exception &e) {
            if (!reported.contains(owner)) {
                reported.insert(owner);
                report.warnings << QStringLiteral("Ошибка в выражении объекта \"%1\": %2")
                                       .arg(owner ? owner->name : QString(), e.message());
            }
            return e.message();
        }
    }

    // A template function's answer: the host's handler, then the registered
    // functions.
    QVariant CallFunction(int index, const TPrintObject *owner)
    {
        // A copy, because evaluating an argument can add entries to m_functions while this call is
        // still running.
        const TFunctionSite site = engine.m_functions.at(size_t(index));
        TPrintFunctionCall call;
        call.name = site.name;
        call.arguments = site.arguments;
        // Captures this run and the object being printed, so a function must not keep the
        // evaluator beyond its call.
        call.evaluator = [this, owner](const QString &text) { return EvaluateArgument(text, owner); };
        QVariant value;
        // A handler that returns false passes the call on to the registered functions.
        if (engine.m_functionHandler && engine.m_functionHandler(call, value))
            return value;
        if (const TPrintFunction function = FindPrintFunction(site.name))
            return function(call);
        throw Exception(QStringLiteral("Неизвестная функция %1").arg(site.name));
    }

    // An argument text run in the current row, compiled the first time.
    QVariant EvaluateArgument(const QString &text, const TPrintObject *owner)
    {
        TExpression &expression = engine.Expression(ArgumentScriptText(text), owner);
        if (!expression.compiled) {
            try {
                engine.Compile(&expression);
            } catch (const Exception &e) {
                // Told with its position; the call around it prints it.
                Warn(owner, e.message());
                throw;
            }
        }
        bool ok = false;
        const QVariant value = Value(expression, owner, ok);
        // The failure is passed on so that the outer expression fails too. Its object already has
        // its warning by then, so the outer catch adds no second one.
        if (!ok)
            throw Exception(value.toString());
        return value;
    }

    QString TextOf(const TPrintObject &o)
    {
        // Works for objects that Prepare has parsed, which are the text objects and the group
        // outlines.
        QString result;
        for (TTextPart &part : parts[&o])
            result += part.expression ? Evaluate(*part.expression, &o) : part.literal;
        return result;
    }

    QImage PictureOf(const TPrintObject &o)
    {
        if (o.pictureField.isEmpty()) {
            // A fixed picture is decoded once per run and kept; one bound to a field is decoded
            // anew for each row.
            auto it = pictures.find(&o);
            if (it == pictures.end())
                it = pictures.insert(&o, QImage::fromData(o.pictureData));
            return *it;
        }
        const QString datasetName = o.pictureField.section(QLatin1Char('.'), 0, 0).toUpper();
        TDataSet *ds = engine.m_datasets.value(datasetName);
        TField *field = ds ? ds->FindField(o.pictureField.section(QLatin1Char('.'), 1)) : nullptr;
        return field ? QImage::fromData(field->AsVariant().toByteArray()) : QImage();
    }

    // The text of an offered object: its own, or the bound field's value of
    // the current row as text.
    QString CodeTextOf(const TPrintObject &o)
    {
        // Both names are needed for a binding. The object's own text is used literally here,
        // without evaluating "[...]" parts.
        if (o.dataSet.isEmpty() || o.dataField.isEmpty())
            return o.text;
        TDataSet *ds = engine.m_datasets.value(o.dataSet.toUpper());
        const TField *field = ds ? ds->FindField(o.dataField) : nullptr;
        if (!field) {
            Warn(&o, QStringLiteral("Поле \"%1.%2\" объекта \"%3\" не найдено").arg(o.dataSet, o.dataField, o.name));
            return QString();
        }
        return field->IsNull() ? QString() : field->AsVariant().toString();
    }

    // The picture is sized in screen pixels (96 per inch) at scale 1, so the
    // item takes the picture's size; an empty text keeps the object's size.
    void BuildCode(const TPrintObject &o, TPreparedItem &item)
    {
        item.kind = TPreparedKind::Code;
        item.text = CodeTextOf(o);
        if (item.text.isEmpty())
            return;
        const TPrintObjectClass *objectClass = FindPrintObjectClass(o.kind);
        if (objectClass && objectClass->picture)
            item.image = objectClass->picture(o, item.text);
        if (item.image.isNull()) {
            Warn(&o, QStringLiteral("Код объекта \"%1\" не построен для текста длиной %2")
                         .arg(o.name)
                         .arg(item.text.size()));
            return;
        }
        // One pixel is 25.4 / 96 mm, so a picture 192 pixels wide becomes 50.8 mm.
        item.rect.setSize(QSizeF(item.image.width(), item.image.height()) * (25.4 / ScreenDpi));
    }

    // A problem of an object, told once per report.
    void Warn(const TPrintObject *owner, const QString &message)
    {
        if (reported.contains(owner))
            return;
        reported.insert(owner);
        report.warnings << message;
    }

    // A band laid out at band-relative positions.
    struct TBandOut
    {
        const TPrintBand *band = nullptr;
        double height = 0;
        // Positions are relative to the band until Put moves the items to their place on the page.
        std::vector<TPreparedItem> items;
        QString outline;
        int outlineLevel = 0;
        QString drillKey;
        bool drillExpanded = true;
    };

    // Evaluates the band's objects at once, in the current row and scope. Placing can come much
    // later, when the datasets have moved on, so a band must be built while they still stand on
    // its row.
    TBandOut Build(const TPrintBand &band)
    {
        TBandOut out;
        out.band = &band;
        out.height = band.height;
        for (const TPrintObject &o : band.objects) {
            TPreparedItem item;
            item.object = &o;
            item.rect = QRectF(o.left, o.top, o.width, o.height);
            switch (o.kind) {
            case TPrintObjectKind::Text: {
                item.kind = TPreparedKind::Text;
                item.text = TextOf(o);
                if (o.stretch) {
                    const double needed = TextHeightMM(o, item.text);
                    if (needed > o.height)
                        item.rect.setHeight(needed);
                }
                break;
            }
            case TPrintObjectKind::Line: item.kind = TPreparedKind::Line; break;
            case TPrintObjectKind::Rect: item.kind = TPreparedKind::Rect; break;
            case TPrintObjectKind::Picture:
                item.kind = TPreparedKind::Image;
                item.image = PictureOf(o);
                break;
            case TPrintObjectKind::QRCode: BuildCode(o, item); break;
            }
            // Either flag lets the band grow to the object's lower edge: in a band 10 mm high, a
            // text at 4 mm that needs 12 mm makes it 16 mm. The declared height is the least it
            // can have.
            if (band.stretch || o.stretch)
                out.height = std::max(out.height, item.rect.bottom());
            out.items.push_back(std::move(item));
        }
        return out;
    }

    double PageBands(const TPrintBand *band) const { return band ? band->height : 0; }

    // Moves the items out of the band onto the current page, turning band positions into page
    // positions, so a band can be put only once. The outline entry stores the page counted from 0.
    void Put(TBandOut &out, double top)
    {
        TPreparedPage &target = report.pages.back();
        for (TPreparedItem &item : out.items) {
            item.rect.translate(t.page.marginLeft, top);
            item.drillKey = out.drillKey;
            item.drillExpanded = out.drillExpanded;
            target.items.push_back(std::move(item));
        }
        if (!out.outline.isEmpty())
            report.outline.push_back({out.outline, page - 1, top, out.outlineLevel});
    }

    void StartPage()
    {
        report.pages.emplace_back();
        ++page;
        y = t.page.marginTop;
        // Page objects go in before any band of the page, placed relative to the margins, with
        // their text taken literally.
        for (const TPrintObject &o : t.pageObjects) {
            TBandOut mark;
            TPreparedItem item;
            item.object = &o;
            item.rect = QRectF(o.left, o.top, o.width, o.height);
            item.text = o.text;
            mark.items.push_back(item);
            Put(mark, t.page.marginTop);
        }
        if (page == 1)
            if (const TPrintBand *title = Find(TPrintBandKind::ReportTitle))
                PlaceNow(*title);
        if (pageHeader && (page > 1 || pageHeader->printOnFirstPage))
            PlaceNow(*pageHeader);
        if (columnHeader)
            PlaceNow(*columnHeader);
        // Set after the title and headers are placed: a page whose y is still here holds no data,
        // and Place uses that to recognise an empty page.
        contentTop = y;
    }

    void EndPage()
    {
        // The footer bands stand at fixed places from the bottom, whatever the data above them
        // filled. The column footer sits directly on top of the room kept for the page footer.
        const double footerTop = t.page.PageHeight() - t.page.marginBottom - PageBands(pageFooter);
        if (columnFooter) {
            TBandOut out = Build(*columnFooter);
            Put(out, footerTop - out.height);
        }
        if (pageFooter && (page > 1 || pageFooter->printOnFirstPage)) {
            TBandOut out = Build(*pageFooter);
            Put(out, footerTop);
        }
    }

    void NewPage()
    {
        EndPage();
        StartPage();
    }

    void PlaceNow(const TPrintBand &band)
    {
        TBandOut out = Build(band);
        Put(out, y);
        y += out.height;
    }

    // Puts a band at the current position, opening a new page first when the band asks for one or
    // does not fit. At the top of a page neither applies: a band taller than a page is placed
    // there anyway, instead of leading to one empty page after another. The 0.001 mm absorbs
    // rounding in summed heights.
    void Place(TBandOut out)
    {
        const bool atTop = y <= contentTop + 0.001;
        if (out.band && out.band->startNewPage && !atTop)
            NewPage();
        else if (y + out.height > contentBottom + 0.001 && !atTop)
            NewPage();
        Put(out, y);
        y += out.height;
    }

    void PlaceAll(std::vector<TBandOut> &outs)
    {
        for (TBandOut &out : outs)
            Place(std::move(out));
        outs.clear();
    }

    // The first band of the kind; callers use it for kinds of which one band is printed.
    const TPrintBand *Find(TPrintBandKind kind) const
    {
        for (const TPrintBand &band : t.bands)
            if (band.kind == kind)
                return &band;
        return nullptr;
    }

    // The band and its chain of children.
    void Emit(const TPrintBand &band, std::vector<TBandOut> &sink, const QString &outline = QString(), int level = 0,
              const QString &drillKey = QString())
    {
        TBandOut out = Build(band);
        out.outline = outline;
        out.outlineLevel = level;
        out.drillKey = drillKey;
        // A band without a drill key is marked as expanded; only group headers that can be folded
        // are given a key.
        out.drillExpanded = drillKey.isEmpty() || Expanded(band, drillKey);
        sink.push_back(std::move(out));
        // Child links are names in the template and can form a loop. The set ends the chain at a
        // band already built: with A naming B and B naming A, each is printed once.
        QSet<const TPrintBand *> seen{&band};
        const TPrintBand *current = &band;
        while (!current->child.isEmpty()) {
            const TPrintBand *child = t.FindBand(current->child);
            if (!child || seen.contains(child))
                break;
            seen.insert(child);
            sink.push_back(Build(*child));
            current = child;
        }
    }

    TDataSet *DatasetOf(const TPrintBand &band)
    {
        // A band without a dataset name gives null silently. One that names a dataset the host did
        // not give also gets a warning, once, though this is called for each master row.
        TDataSet *ds = engine.m_datasets.value(band.dataset.toUpper());
        if (!ds && !band.dataset.isEmpty()) {
            const QString warning =
                QStringLiteral("Набор данных \"%1\" не передан отчету: бэнд \"%2\" пуст").arg(band.dataset, band.name);
            if (!report.warnings.contains(warning))
                report.warnings << warning;
        }
        if (ds && !ds->Active())
            ds->Open();
        return ds;
    }

    void Progress()
    {
        ++rows;
        if (engine.m_progress && rows % 100 == 0)
            engine.m_progress(rows, ProgressPreparing);
    }

    bool Expanded(const TPrintBand &header, const QString &key) const
    {
        // The order decides: a header that cannot be folded is open; then comes the state set for
        // this very group, then the common one, then the header's own default.
        if (!header.drillDown)
            return true;
        auto it = engine.m_drillStates.find(key);
        if (it != engine.m_drillStates.end())
            return *it;
        return engine.m_drillAll >= 0 ? engine.m_drillAll == 1 : header.expanded;
    }

    // Prints the detail bands under the current master row, in template order. It moves the cursor
    // of the detail dataset, so that must not be the dataset the master loop is walking.
    void Details(TDataSet *masterSet, std::vector<TBandOut> &sink, bool visible)
    {
        for (const TPrintBand &detail : t.bands) {
            if (detail.kind != TPrintBandKind::DetailData)
                continue;
            TDataSet *ds = DatasetOf(detail);
            if (!ds)
                continue;
            const TField *masterField = masterSet ? masterSet->FindField(detail.masterField) : nullptr;
            const TField *detailField = ds->FindField(detail.detailField);
            // Without a usable link on both sides, all detail rows are printed under each master
            // row.
            if (!masterField || !detailField) {
                for (ds->First(); !ds->Eof(); ds->Next())
                    Row(detail, sink, visible);
                continue;
            }
            // The detail rows by their link value, read once per report.
            auto index = detailRows.find(&detail);
            if (index == detailRows.end()) {
                index = detailRows.insert(&detail, {});
                // Link values are compared as text, so an integer 7 matches a string "7". The
                // record numbers keep the dataset's order.
                for (ds->First(); !ds->Eof(); ds->Next())
                    (*index)[detailField->AsVariant().toString()].append(ds->RecNo());
            }
            for (int recNo : index->value(masterField->AsVariant().toString())) {
                ds->SetRecNo(recNo);
                Row(detail, sink, visible);
            }
        }
    }

    // One data row: printed unless its group is folded, and always counted.
    void Row(const TPrintBand &band, std::vector<TBandOut> &sink, bool visible)
    {
        if (visible)
            Emit(band, sink);
        Accumulate(band);
    }

    // Ties each aggregate to the data band it runs over.
    void BindAggregates()
    {
        static const QRegularExpression datasetName(QStringLiteral("([A-Za-z_]\\w*)\\s*\\."));
        for (TAggregate &aggregate : aggregates) {
            QSet<QString> read;
            for (const QRegularExpressionMatch &match : datasetName.globalMatch(aggregate.argumentText))
                read.insert(match.captured(1).toUpper());
            // Detail bands are tried before master bands, and the first match stays. SUM(Items.Qty
            // * Orders.Rate), with Items as detail of Orders, is thus added up per Items row. A
            // COUNT whose brackets name no dataset stays unbound and counts master rows.
            for (TPrintBandKind kind : {TPrintBandKind::DetailData, TPrintBandKind::MasterData}) {
                for (const TPrintBand &band : t.bands)
                    if (band.kind == kind && !aggregate.band && read.contains(band.dataset.toUpper()))
                        aggregate.band = &band;
            }
        }
    }

    // Adds the current row of the band to the aggregates that run over it.
    void Accumulate(const TPrintBand &rowBand)
    {
        for (int i = 0; i < int(aggregates.size()); ++i) {
            const TPrintBand *home = aggregates[i].band;
            if (home ? home != &rowBand : rowBand.kind != TPrintBandKind::MasterData)
                continue;
            // COUNT has no argument expression and adds 1 per row.
            double value = 1;
            if (aggregates[i].argument) {
                bool ok = false;
                const QVariant result = Value(*aggregates[i].argument, aggregates[i].argument->owner, ok);
                // A value that fails to evaluate or is no number is skipped, not taken as 0, so it
                // does not pull an average down: a field with 4, empty and 8 averages 6.
                if (ok)
                    value = result.toDouble(&ok);
                if (!ok)
                    continue;
            }
            // A row counts in all scopes at once, the enclosing groups and the report included.
            // Totals of a group are kept apart by resetting its scope when the group opens.
            for (auto &scope : scopes)
                scope[i].Add(value);
        }
    }

    void Run()
    {
        // Prepared items point at objects of the template, so the report refers to the template
        // they came from.
        report.source = engine.m_template;
        report.page = t.page;
        pageHeader = Find(TPrintBandKind::PageHeader);
        pageFooter = Find(TPrintBandKind::PageFooter);
        columnHeader = Find(TPrintBandKind::ColumnHeader);
        columnFooter = Find(TPrintBandKind::ColumnFooter);
        // Room for both footers is taken off on each page. On a 297 mm page with a 10 mm margin,
        // an 8 mm page footer and a 5 mm column footer, data ends at 274 mm.
        contentBottom = t.page.PageHeight() - t.page.marginBottom - PageBands(pageFooter) - PageBands(columnFooter);

        // Template order is nesting order: the first group header is the outermost level, index 0.
        std::vector<const TPrintBand *> headers, footers;
        for (const TPrintBand &band : t.bands)
            if (band.kind == TPrintBandKind::GroupHeader)
                headers.push_back(&band);
        footers.assign(headers.size(), nullptr);
        std::vector<const TPrintBand *> loose;
        for (const TPrintBand &band : t.bands)
            if (band.kind == TPrintBandKind::GroupFooter) {
                // A footer belongs to the header its group names. One that names no group, or a
                // group that does not exist, is loose: with three headers and two loose footers,
                // the first closes level 2 and the second level 1.
                bool matched = false;
                for (size_t i = 0; i < headers.size(); ++i)
                    if (!band.group.isEmpty() && headers[i]->name.compare(band.group, Qt::CaseInsensitive) == 0) {
                        footers[i] = &band;
                        matched = true;
                    }
                if (!matched)
                    loose.push_back(&band);
            }
        // Footers without a group name close the innermost groups first.
        for (size_t i = headers.size(), l = 0; i-- > 0 && l < loose.size();)
            if (!footers[i])
                footers[i] = loose[l++];

        const size_t levels = headers.size();
        BindAggregates();
        // Must come before StartPage: the title and header bands built there already evaluate
        // expressions, and Value reads a scope even for a text without aggregates. The extra last
        // scope is the report's.
        scopes.assign(levels + 1, std::vector<TAccumulator>(aggregates.size()));

        StartPage();
        std::vector<TBandOut> sink;
        for (const TPrintBand &master : t.bands) {
            if (master.kind != TPrintBandKind::MasterData)
                continue;
            TDataSet *ds = DatasetOf(master);
            std::vector<QString> values(levels);
            std::vector<bool> open(levels, false);
            std::vector<QString> keys(levels);
            std::vector<std::vector<TBandOut>> held(levels);
            line = 0;
            // Closes the open groups from the innermost out to the given level. The dataset must
            // stand on the last row of the closing groups, because the footers read their fields
            // from it.
            const auto closeFrom = [&](size_t level) {
                for (size_t i = levels; i-- > level;) {
                    if (!open[i])
                        continue;
                    // Only the enclosing groups decide whether a footer shows. A folded group thus
                    // keeps its own footer, with totals over the rows it hides.
                    bool visible = true;
                    for (size_t p = 0; p < i; ++p)
                        visible = visible && Expanded(*headers[p], keys[p]);
                    currentScope = int(i);
                    if (footers[i] && visible)
                        Emit(*footers[i], sink);
                    currentScope = -1;
                    open[i] = false;
                    if (headers[i]->keepTogether)
                        FlushKept(sink);
                }
            };
            const int count = ds ? ds->RecordCount() : 0;
            if (ds)
                ds->First();
            for (int row = 0; row < count; ++row, ds->Next()) {
                ++line;
                size_t changed = levels;
                std::vector<QString> now(levels);
                // The outermost level whose value differs decides, as all levels inside it restart
                // too: going from North/A to South/A also closes and reopens the inner group A.
                // The conditions of the inner levels are still evaluated, since their values are
                // needed for reopening.
                for (size_t i = 0; i < levels; ++i) {
                    TExpression &condition = engine.Expression(ConditionText(*headers[i]), nullptr);
                    now[i] = Evaluate(condition, nullptr);
                    if (changed == levels && (!open[i] || now[i] != values[i]))
                        changed = i;
                }
                if (changed < levels) {
                    if (row > 0) {
                        // The change is noticed on the first row of the new group, so the cursor
                        // steps back for the footers of the old one and then returns.
                        ds->Prior();
                        closeFrom(changed);
                        ds->Next();
                    }
                    for (size_t i = changed; i < levels; ++i) {
                        values[i] = now[i];
                        keys[i] = headers[i]->name + QLatin1Char('=') + now[i];
                        open[i] = true;
                        // The group's totals start from zero here; enclosing scopes go on
                        // counting.
                        scopes[i].assign(aggregates.size(), TAccumulator());
                        bool visible = true;
                        for (size_t p = 0; p < i; ++p)
                            visible = visible && Expanded(*headers[p], keys[p]);
                        // From this header on, bands stay in the sink until the group closes and
                        // FlushKept places them. A group already being held keeps the earlier
                        // start.
                        if (headers[i]->keepTogether)
                            keepStart = std::min(keepStart, sink.size());
                        if (visible)
                            Emit(*headers[i], sink, TextOf(outlines[headers[i]]), int(i),
                                 headers[i]->drillDown ? keys[i] : QString());
                    }
                }
                bool visible = true;
                for (size_t i = 0; i < levels; ++i)
                    visible = visible && Expanded(*headers[i], keys[i]);
                Row(master, sink, visible);
                Details(ds, sink, visible);
                // With no group held, the bands of a row are placed at once, so the sink stays
                // short.
                if (keepStart == std::numeric_limits<size_t>::max())
                    PlaceAll(sink);
                Progress();
            }
            if (ds && count > 0) {
                // The groups still open after the loop close on the last row.
                ds->Last();
                closeFrom(0);
            }
            if (keepStart == std::numeric_limits<size_t>::max())
                PlaceAll(sink);
        }
        FlushKept(sink);
        if (const TPrintBand *summary = Find(TPrintBandKind::ReportSummary)) {
            // The report's scope is the one after the last group level.
            currentScope = int(levels);
            Emit(*summary, sink);
            PlaceAll(sink);
            currentScope = -1;
        }
        EndPage();
    }

    // Keep-together: the held bands go onto the next page when they do not fit
    // on this one but fit on an empty one.
    size_t keepStart = std::numeric_limits<size_t>::max();
    void FlushKept(std::vector<TBandOut> &sink)
    {
        if (keepStart == std::numeric_limits<size_t>::max())
            return;
        // The bands ahead of the held ones are placed first, since they move y. Example with
        // content from 20 to 274 mm: at y = 250, held bands of 40 mm end at 290 and go to a new
        // page; held bands of 300 mm fit no page and start where they are, breaking as usual.
        double before = 0, total = 0;
        for (size_t i = 0; i < sink.size(); ++i)
            (i < keepStart ? before : total) += sink[i].height;
        std::vector<TBandOut> rest(std::make_move_iterator(sink.begin() + qint64(keepStart)),
                                   std::make_move_iterator(sink.end()));
        sink.resize(keepStart);
        PlaceAll(sink);
        const bool atTop = y <= contentTop + 0.001;
        if (!atTop && y + total > contentBottom && contentTop + total <= contentBottom)
            NewPage();
        PlaceAll(rest);
        keepStart = std::numeric_limits<size_t>::max();
    }

    // Splits a text into literal and expression parts; an aggregate call
    // becomes a variable filled from the accumulators.
    void Parse(const TPrintObject &o)
    {
        std::vector<TTextPart> result;
        const QString &text = o.text;
        int pos = 0;
        while (pos < text.size()) {
            const int open = text.indexOf(QLatin1Char('['), pos);
            if (open < 0) {
                result.push_back({text.mid(pos), nullptr});
                break;
            }
            int depth = 0, close = -1;
            for (int i = open; i < text.size(); ++i) {
                if (text[i] == QLatin1Char('['))
                    ++depth;
                else if (text[i] == QLatin1Char(']') && --depth == 0) {
                    close = i;
                    break;
                }
            }
            if (close < 0) {
                result.push_back({text.mid(pos), nullptr});
                break;
            }
            if (open > pos)
                result.push_back({text.mid(pos, open - pos), nullptr});
            QString expression = text.mid(open + 1, close - open - 1);
            // Aggregates are replaced before the engine sees the text, so in Fmt(SUM(D.A)) the
            // function receives PrintAggregate1 as its argument.
            expression = ReplaceAggregates(expression, o);
            result.push_back({QString(), &engine.Expression(expression, &o)});
            pos = close + 1;
        }
        parts.insert(&o, std::move(result));
    }

    // Replaces aggregate calls one by one until none is left: "SUM(D.Sum) / COUNT(D.Id)" becomes
    // "PrintAggregate1 / PrintAggregate2". Each occurrence gets its own accumulator. When a call's
    // brackets do not close, the text is returned with that call in it, for the script compiler to
    // reject.
    QString ReplaceAggregates(QString expression, const TPrintObject &o)
    {
        for (;;) {
            const QRegularExpressionMatch match = AggregateCall().match(expression);
            if (!match.hasMatch())
                return expression;
            const int start = match.capturedStart();
            int depth = 0, end = -1;
            for (int i = match.capturedEnd() - 1; i < expression.size(); ++i) {
                if (expression[i] == QLatin1Char('('))
                    ++depth;
                else if (expression[i] == QLatin1Char(')') && --depth == 0) {
                    end = i;
                    break;
                }
            }
            if (end < 0)
                return expression;
            const QString name = match.captured(1).toUpper();
            const QString argument = expression.mid(match.capturedEnd(), end - match.capturedEnd()).trimmed();
            TAggregate aggregate;
            aggregate.kind = name == QLatin1String("SUM")     ? TAggKind::Sum
                             : name == QLatin1String("COUNT") ? TAggKind::Count
                             : name == QLatin1String("MIN")   ? TAggKind::Min
                             : name == QLatin1String("MAX")   ? TAggKind::Max
                                                              : TAggKind::Avg;
            // COUNT's argument only names the rows it counts.
            aggregate.argumentText = argument;
            if (!argument.isEmpty() && aggregate.kind != TAggKind::Count)
                aggregate.argument = &engine.Expression(ArgumentScriptText(argument), &o);
            // Numbers follow the order of parsing, which is the same in each run over one
            // template. The second pass and later reports therefore arrive at the same texts and
            // find their compiled expressions.
            aggregate.variable = QStringLiteral("PrintAggregate%1").arg(aggregates.size() + 1);
            aggregates.push_back(aggregate);
            expression.replace(start, end - start + 1, aggregate.variable);
        }
    }
};

// Compiles all expressions, or just the given one when an argument turns up during a run. Names
// are bound here to datasets and variables; the values that change per row are set later by
// TRun::Value. The first expression that does not compile raises an error naming its object.
void TPrintEngine::Compile(TExpression *only)
{
    // Every expression is compiled before the first row, so that an error
    // stops the report with its object's name instead of printing per row.
    for (TDataSet *ds : std::as_const(m_datasets))
        if (ds && !ds->Active())
            ds->Open();
    for (auto &expression : m_expressions) {
        if (only && expression.get() != only)
            continue;
        TScript &script = expression->script;
        script.Clear();
        script.SetText(ExpressionPrefix + expression->text + QStringLiteral("; end."));
        for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
            script.AddObject(it.key(), std::make_shared<TDatasetObject>(it.value()));
        // Datasets the template lists but the host did not give are added as empty objects, so
        // their fields read as Null instead of stopping the report.
        for (const QString &name : m_template->datasets)
            if (!m_datasets.contains(name.toUpper()))
                script.AddObject(name, std::make_shared<TDatasetObject>(nullptr));
        script.AddVariable(QStringLiteral("Page"), QStringLiteral("Integer"), 0);
        script.AddVariable(QStringLiteral("TotalPages"), QStringLiteral("Integer"), 0);
        script.AddVariable(QStringLiteral("Line"), QStringLiteral("Integer"), 0);
        // The indices are recovered from the variable names in the text: PrintAggregate3 is entry
        // 2 of the run's aggregates.
        static const QRegularExpression aggregateName(QStringLiteral("PrintAggregate\\d+"));
        expression->aggregates.clear();
        for (const QRegularExpressionMatch &match : aggregateName.globalMatch(expression->text)) {
            script.AddVariable(match.captured(), QStringLiteral("Variant"), 0);
            expression->aggregates.push_back(match.captured().mid(int(qstrlen("PrintAggregate"))).toInt() - 1);
        }
        static const QRegularExpression functionName(QStringLiteral("PrintFunction(\\d+)"));
        expression->functions.clear();
        for (const QRegularExpressionMatch &match : functionName.globalMatch(expression->text)) {
            script.AddVariable(match.captured(), QStringLiteral("Variant"), QVariant());
            expression->functions.push_back(match.captured(1).toInt() - 1);
        }
        for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
            script.AddVariable(it.key(), QStringLiteral("Variant"), it.value());
        for (const QString &name : std::as_const(expression->hostNames))
            script.AddVariable(name, QStringLiteral("Variant"), QVariant());
        // Cleared first, because a recompile may follow a change of datasets and the old pointer
        // would no longer hold.
        expression->directSet = nullptr;
        // The field may be a path into a row's objects ("FDataset.An1.Name").
        static const QRegularExpression fieldPath(
            QStringLiteral("^\\s*([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*(?:\\.[A-Za-z_]\\w*)*)\\s*$"));
        // Matches a text that is nothing but a field reference: "Orders.Total" is read directly,
        // "Orders.Total * 2" is not. Fields of types outside the list below, such as dates, go
        // through the script.
        const QRegularExpressionMatch path = fieldPath.match(expression->text);
        if (TDataSet *ds = path.hasMatch() ? m_datasets.value(path.captured(1).toUpper()) : nullptr) {
            const TField *field = ds->FindField(path.captured(2));
            static const QList<TFieldType> direct{TFieldType::String,   TFieldType::Memo,  TFieldType::Integer,
                                                  TFieldType::LargeInt, TFieldType::Float, TFieldType::Currency};
            if (field && direct.contains(field->DataType())) {
                expression->directSet = ds;
                expression->directField = path.captured(2);
            }
        }
        if (!script.Compile()) {
            const QString pos = script.ErrorPos();
            const int line = pos.section(QLatin1Char(':'), 0, 0).toInt();
            int column = pos.section(QLatin1Char(':'), 1).toInt();
            // Only the first line carries the prefix. It is 16 characters long, so an error the
            // script reports at column 20 is shown at column 4.
            if (line == 1)
                column = std::max(1, column - int(ExpressionPrefix.size()));
            const QString owner = expression->owner ? expression->owner->name : QStringLiteral("условие группы");
            throw Exception(QStringLiteral("Ошибка в выражении объекта \"%1\" (%2:%3): %4")
                                .arg(owner)
                                .arg(line)
                                .arg(column)
                                .arg(script.ErrorMsg()));
        }
        expression->compiled = true;
    }
    // Compiling a single expression says nothing about the others, so the engine counts as
    // compiled only after a full pass.
    if (!only)
        m_compiled = true;
}

TPreparedReport TPrintEngine::Prepare()
{
    // The total number of pages is known only after the report is laid out, so a template whose
    // object texts mention TotalPages is prepared twice.
    bool usesTotal = false;
    const auto scan = [&usesTotal](const TPrintObject &o) {
        usesTotal = usesTotal || o.text.contains(QStringLiteral("TotalPages"), Qt::CaseInsensitive);
    };
    for (const TPrintBand &band : m_template->bands)
        for (const TPrintObject &o : band.objects)
            scan(o);
    for (const TPrintObject &o : m_template->pageObjects)
        scan(o);

    int totalPages = 0;
    // The first of two passes runs with a total of 0 and only its page count is kept; its report
    // and warnings are dropped. Each pass has a fresh TRun, so totals and line numbers do not
    // carry over.
    for (int pass = usesTotal ? 2 : 1; pass > 0; --pass) {
        TRun run(*this);
        run.totalPages = totalPages;
        for (const TPrintBand &band : m_template->bands) {
            for (const TPrintObject &o : band.objects)
                if (o.kind == TPrintObjectKind::Text)
                    run.Parse(o);
            if (band.kind == TPrintBandKind::GroupHeader) {
                // Registers the condition so that the compile below covers it; Run evaluates it
                // without compiling.
                Expression(ConditionText(band), nullptr);
                // The parsed parts are keyed by the object's address, and entries of a std::map
                // stay where they are when others are added.
                TPrintObject &outline = run.outlines[&band];
                outline.name = band.name;
                outline.text = band.outline;
                run.Parse(outline);
            }
        }
        for (const TPrintObject &o : m_template->pageObjects)
            run.parts.insert(&o, {{o.text, nullptr}});
        // Comes after all parsing, since parsing is what creates the expressions, and before the
        // first row.
        if (!m_compiled)
            Compile();
        run.Run();
        if (pass == 1) {
            if (m_progress)
                m_progress(run.rows, ProgressDone);
            return std::move(run.report);
        }
        totalPages = run.report.PageCount();
    }
    return TPreparedReport();
}
