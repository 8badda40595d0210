/*
 * Turns the texts, check states and picked records of filter parameters into a values file and
 * back, script variables with SQL parameters, typed values, a caption and SQL conditions. The
 * layout is reached through the virtual calls of TFilterRows, while picked objects and identifiers
 * sit in companion lists that share the parameters' indexes. SetParams and SetSession therefore
 * come before BuildCompanions, and BuildCompanions before values are loaded or declared. The text
 * readers at the end answer unreadable or unknown input with 0, false or -1 instead of raising.
 */
#include "filter_rows.h"

#include "filter_object.h"
#include "script/script_engine.h"
#include "sql/sql_params.h"
#include "txt/fw_codepage.h"
#include "fw_dm.h"
#include "fw_variant.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTime>

namespace {

// A function-local static is built on first use, so installing a provider does not depend on the
// order in which the program's globals are initialised.
TFilterProgramValuesProvider &ProgramValuesProvider()
{
    static TFilterProgramValuesProvider provider;
    return provider;
}

QString DoubledQuotes(QString text)
{
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The first line of a values file whose fields are escaped ("\escaped").
// Without it a file is read as it was written before: fields taken as they
// stand.
const QString EscapedValuesMark = QStringLiteral("\\escaped");

// A field as it is written: "\", TAB, CR and LF as "\\", "\t", "\r", "\n", and
// every character the file's code page lacks as "\u{hex}", so that any typed
// text reads back as it was typed and never spills into the next field.
QString EscapeValuesField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else {
            char32_t code = c.unicode();
            qsizetype length = 1;
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c, text.at(i + 1));
                length = 2;
            }
            bool ok = false;
            const QString one = text.mid(i, length);
            ToCp1251(one, &ok);
            if (ok && !c.isSurrogate())
                out += one;
            else
                out += QStringLiteral("\\u{") + QString::number(quint32(code), 16) + QLatin1Char('}');
            i += length - 1;
        }
    }
    return out;
}

// Undoes EscapeValuesField in one pass from the left, so an escaped backslash is consumed before
// the character after it can look like an escape: \\t gives a backslash and the letter t, not a
// TAB.
QString UnescapeValuesField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('u') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
            bool ok = false;
            const uint code = close < 0 ? 0 : text.mid(i + 2, close - i - 2).toUInt(&ok, 16);
            if (ok && code <= 0x10FFFF) {
                const char32_t point = char32_t(code);
                out += QString::fromUcs4(&point, 1);
                i = close;
            } else {
                out += QStringLiteral("\\u");
            }
        } else {
            out += next;
        }
    }
    return out;
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Adds a parameter unless one of that name is already in the list.
void AddParam(TSQLParams &params, const QString &name, TFieldType type, const QVariant &value)
{
    // The first value under a name wins, so a parameter the caller put in params beforehand, or
    // one from an earlier row, is not overwritten.
    if (params.FindParam(name))
        return;
    params.CreateParam(type, name)->Value = value;
}

void AddString(TScript &script, TSQLParams *params, const QString &name, const QString &value)
{
    script.AddVariable(name, QStringLiteral("string"), value);
    if (params)
        AddParam(*params, name, TFieldType::String, value);
}

// The script variables and SQL parameters of one parameter; params is null
// where the layout adds none for the kind.
void DeclareRow(TFilterRows &rows, int i, TScript &script, TFilterScriptLists &lists, TSQLParams &params)
{
    // The tree-list rows declare what the grid rows do, without parameters.
    const bool grid = rows.Layout() != TFilterLayout::Control;
    const QString name = rows.Param(i)->NameEng();
    const QString valSuffix = grid ? QStringLiteral("_VAL") : QStringLiteral("_Text");
    const QString text = grid ? rows.Text(i) : rows.Text(i).trimmed();
    switch (rows.Kind(i)) {
    case rpString:
        AddString(script, &params, name, text);
        break;
    case rpMask:
        if (!grid)
            AddString(script, &params, name, text);
        break;
    case rpCalculator:
        if (!grid)
            break;
        [[fallthrough]];
    case rpNumber: {
        const double number = FilterTextToNumber(text);
        script.AddVariable(name, QStringLiteral("double"), number);
        AddParam(params, name, TFieldType::Float, number);
        break;
    }
    case rpReference: {
        // Clearing comes before the reads below, so a row without a stored identifier hands over
        // its state after ClearValue, not a leftover name.
        if (grid && rows.RowID(i) == QLatin1String("0"))
            rows.ClearValue(i);
        const QString id = rows.RowID(i);
        const QString shown = rows.Text(i);
        script.AddVariable(name, QStringLiteral("string"), id);
        script.AddVariable(name + valSuffix, QStringLiteral("string"), shown);
        AddParam(params, name, TFieldType::Float, FilterTextToNumber(id));
        AddParam(params, name + QStringLiteral("_VAL"), TFieldType::String, shown);
        break;
    }
    case rpDate:
    case rpTime: {
        const double days = FilterTextToDate(text);
        script.AddVariableValue(name, QStringLiteral("TDateTime"), TScriptValue::MakeDate(days));
        AddParam(params, name, TFieldType::DateTime, QVariant::fromValue(TDateTime(days)));
        break;
    }
    case rpCheck: {
        const bool checked = grid ? FilterTextToBool(text) : rows.Checked(i);
        script.AddVariable(name, QStringLiteral("Boolean"), checked);
        AddParam(params, name, TFieldType::Boolean, checked);
        break;
    }
    case rpEnum: {
        const int position = FilterEnumPosition(rows.Param(i)->Setting(), text);
        script.AddVariable(name, QStringLiteral("Integer"), position);
        AddParam(params, name, TFieldType::Integer, position);
        break;
    }
    case rpReferenceMulti: {
        TFilterObject *object = rows.Object(i);
        const QString idList = object ? object->GetIDList() : QString();
        // AddObject receives a bare pointer while lists takes the ownership, so lists must outlive
        // the script's use of it. Moving the unique_ptr leaves the QStringList at the same
        // address. Without an object the list is declared empty, so the name still exists for the
        // script.
        auto list = std::make_unique<QStringList>(object ? object->GetIDs() : QStringList());
        script.AddVariable(name, QStringLiteral("string"), idList);
        script.AddObject(grid ? name + QStringLiteral("_list") : name + QStringLiteral("_Text"), list.get());
        lists.push_back(std::move(list));
        if (grid)
            script.AddVariable(name + QStringLiteral("_VAL"), QStringLiteral("string"), rows.Text(i));
        AddParam(params, name, TFieldType::String, idList);
        AddParam(params, name + QStringLiteral("_VAL"), TFieldType::String, rows.Text(i));
        break;
    }
    case rpReferenceDropDown: {
        // Empty text is kept from matching an empty item. With items North, South, identifiers 10,
        // 20 and the text south, the position is 1 and the identifier 20. The upper bound below
        // covers fewer identifiers than items.
        const int position = text.isEmpty() ? -1 : FilterItemPosition(rows.Items(i), text);
        const QStringList &ids = rows.DropDownIDs(i);
        const bool found = position >= 0 && position < ids.size();
        // An unmatched text is treated by layout: the grid clears the row and passes an empty name
        // with a Float 0, while the control layout keeps the typed text and passes the string 0.
        if (grid && !found)
            rows.ClearValue(i);
        const QString id = found ? ids.at(position) : QStringLiteral("0");
        const QString shown = grid && !found ? QString() : text;
        script.AddVariable(name, QStringLiteral("string"), id);
        script.AddVariable(name + valSuffix, QStringLiteral("string"), shown);
        if (grid && !found)
            AddParam(params, name, TFieldType::Float, 0.0);
        else
            AddParam(params, name, TFieldType::String, id);
        AddParam(params, name + QStringLiteral("_VAL"), TFieldType::String, shown);
        break;
    }
    case rpLookup: {
        if (!grid)
            break;
        const QVariant value = rows.Value(i);
        const bool isArray = value.typeId() == QMetaType::QVariantList;
        // Wrapping a single value lets the first element serve as the identifier in both cases. An
        // array 5, North declares name as 5, name_VAL0 as 5 and name_VAL1 as North, and then no
        // plain name_VAL.
        const QVariantList items = isArray ? value.toList() : QVariantList{value};
        const QString first = items.isEmpty() ? QString() : Variant::ToString(items.first());
        if (first.isEmpty()) {
            script.AddVariable(name, QStringLiteral("string"), QStringLiteral("0"));
            script.AddVariable(name + QStringLiteral("_VAL"), QStringLiteral("string"), QString());
        } else {
            script.AddVariable(name, QStringLiteral("string"), first);
            if (isArray) {
                for (int k = 0; k < items.size(); ++k)
                    script.AddVariable(name + QStringLiteral("_VAL") + QString::number(k), QStringLiteral("string"),
                                       Variant::ToString(items.at(k)));
            } else {
                script.AddVariable(name + QStringLiteral("_VAL"), QStringLiteral("string"), rows.DisplayText(i));
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

// --- TFilterRows ---

TFilterRows::~TFilterRows()
{
    FreeCompanions();
}

TpdReportInfoBase *TFilterRows::Param(int index) const
{
    // Needs SetParams first. Count is 0 without parameters, so loops bounded by it do not get here
    // with a null list.
    return m_params->GetReportInfoBase(index);
}

int TFilterRows::Kind(int index) const
{
    return Param(index)->TypeObjectIndex();
}

int TFilterRows::IndexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Param(i)->NameEng().compare(name, cs) == 0)
            return i;
    }
    return -1;
}

void TFilterRows::BuildCompanions()
{
    FreeCompanions();
    const int count = Count();
    m_objects.assign(std::size_t(count), nullptr);
    m_dropDownIDs.assign(std::size_t(count), QStringList());
    m_rowIDs.clear();
    for (int i = 0; i < count; ++i)
        m_rowIDs.append(QStringLiteral("0"));
    for (int i = 0; i < count; ++i) {
        const int kind = Kind(i);
        // CreateFor may raise on a bad setting. The list already has its full size with null
        // entries, so the objects made up to then remain owned and are released by the next
        // FreeCompanions.
        if (kind == rpReference || kind == rpReferenceMulti)
            m_objects[std::size_t(i)] = TFilterObject::CreateFor(m_session, Param(i)->Setting());
    }
}

void TFilterRows::FreeCompanions()
{
    for (TFilterObject *object : m_objects) {
        if (object)
            object->Free();
    }
    // Clearing keeps a second call from freeing the objects twice. m_rowIDs is left alone, so
    // RowID still answers from it until BuildCompanions resets it.
    m_objects.clear();
    m_dropDownIDs.clear();
}

TFilterObject *TFilterRows::Object(int index) const
{
    // Null covers an index out of range, a kind without a picked-records object and companions
    // already freed, so callers test the result.
    return index >= 0 && std::size_t(index) < m_objects.size() ? m_objects[std::size_t(index)] : nullptr;
}

QStringList &TFilterRows::DropDownIDs(int index)
{
    // Grows on demand for an index beyond the built companions. The resize can move the lists, so
    // a reference taken earlier must not be kept across a call with a higher index.
    if (std::size_t(index) >= m_dropDownIDs.size())
        m_dropDownIDs.resize(std::size_t(index) + 1);
    return m_dropDownIDs[std::size_t(index)];
}

void TFilterRows::SetRowID(int index, const QString &id)
{
    while (m_rowIDs.size() <= index)
        m_rowIDs.append(QStringLiteral("0"));
    m_rowIDs[index] = id;
}

bool TFilterRows::HasRowID(int index) const
{
    const QString id = RowID(index);
    return !id.isEmpty() && id != QLatin1String("0");
}

// --- values file ---

void SaveFilterValues(TFilterRows &rows, const QString &fileName)
{
    const bool grid = rows.Layout() == TFilterLayout::Grid;
    QStringList lines;
    // Both forms are gathered side by side, because whether escaping is needed is known once the
    // last field has been seen. One such field switches the whole file: a value C:\new goes out as
    // C:\\new, and the other lines use the escaped form too.
    QStringList plainLines;
    bool needsEscape = false;
    for (int i = 0; i < rows.Count(); ++i) {
        const int kind = rows.Kind(i);
        if (grid && kind == rpCategory)
            continue;
        QStringList fields{rows.Param(i)->NameEng(), rows.Text(i)};
        // The fields from the third on depend on kind and layout. LoadFilterValues finds those it
        // uses by position, so a change of order here must be made there as well.
        switch (kind) {
        case rpReference:
            fields.append(rows.RowID(i));
            break;
        case rpCheck:
            if (rows.Layout() == TFilterLayout::Control)
                fields.append(BoolText(rows.Checked(i)));
            break;
        case rpEnum:
            fields.append(QString::number(FilterEnumPosition(rows.Param(i)->Setting(), rows.Text(i))));
            break;
        case rpReferenceMulti:
            if (TFilterObject *object = rows.Object(i))
                fields.append(object->GetIDs());
            break;
        case rpLookup:
            if (grid)
                fields.append(rows.Text(i));
            break;
        default:
            break;
        }
        plainLines.append(fields.join(QLatin1Char('\t')));
        for (QString &field : fields) {
            const QString escapedField = EscapeValuesField(field);
            needsEscape = needsEscape || escapedField != field;
            field = escapedField;
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    // A file whose values need no escape is written as it always was, so that
    // it reads the same everywhere; only one that does carries the mark.
    if (needsEscape)
        lines.prepend(EscapedValuesMark);
    else
        lines = plainLines;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // the earlier values file as it was. commit also fails after an error in the write before it,
    // whose own result is therefore not tested.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") + file.errorString());
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    file.write(ToCp1251(text));
    if (!file.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName + QStringLiteral(": ") + file.errorString());
}

void LoadFilterValues(TFilterRows &rows, const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = FromCp1251(file.readAll());
    QHash<QString, QStringList> byName;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A parameter line written by SaveFilterValues has at least a name, a TAB and a text, so it
    // cannot be mistaken for the mark.
    const bool escaped = !lines.isEmpty() && lines.first() == EscapedValuesMark;
    if (escaped)
        lines.removeFirst();
    for (const QString &line : std::as_const(lines)) {
        // The split at TABs comes before unescaping: an escaped TAB is still two characters here
        // and stays inside its field.
        QStringList fields = line.split(QLatin1Char('\t'));
        if (escaped) {
            for (QString &field : fields)
                field = UnescapeValuesField(field);
        }
        // For a name that occurs on several lines the first line counts.
        if (!byName.contains(fields.first()))
            byName.insert(fields.first(), fields);
    }
    const bool grid = rows.Layout() == TFilterLayout::Grid;
    for (int i = 0; i < rows.Count(); ++i) {
        const int kind = rows.Kind(i);
        if (kind == rpCategory)
            continue;
        const auto it = byName.constFind(rows.Param(i)->NameEng());
        if (it == byName.constEnd())
            continue;
        const QStringList &fields = *it;
        const QString value = fields.value(1);
        const QString third = fields.size() > 2 ? fields.at(2) : QStringLiteral("0");
        if (grid) {
            if (kind != rpLookup)
                rows.SetText(i, value);
        } else if (kind == rpCheck && rows.Layout() == TFilterLayout::Control) {
            rows.SetChecked(i, fields.size() > 2 && FilterTextToBool(fields.at(2)));
        } else {
            rows.SetText(i, value);
        }
        if (kind == rpReference) {
            rows.SetRowID(i, third);
            // In the grid a single reference without a stored identifier is emptied even though
            // its text has just been set, in line with what DeclareRow does later.
            if (grid && third == QLatin1String("0"))
                rows.ClearValue(i);
        } else if (kind == rpReferenceMulti) {
            if (TFilterObject *object = rows.Object(i)) {
                // The picked identifiers run from the third field to the end of the line: with the
                // fields GROUP, text, 4, 9 the object is given 4 and 9.
                for (int k = 2; k < fields.size(); ++k)
                    object->AddPickedText(fields.at(k));
            }
        }
    }
}

// --- variables ---

void SetFilterProgramValuesProvider(TFilterProgramValuesProvider provider)
{
    ProgramValuesProvider() = std::move(provider);
}

void SetFilterVariables(TFilterRows &rows, TScript &script, TFilterScriptLists &lists, TSQLParams &params)
{
    // Frees the string lists of the previous run, so a script that still refers to them must not
    // use them after this point.
    lists.clear();
    if (rows.Layout() == TFilterLayout::TreeList) {
        // DeclareRow also creates SQL parameters; this throwaway set takes them, and the caller's
        // params stay unchanged.
        TSQLParams none;
        for (int i = 0; i < rows.Count(); ++i) {
            const int kind = rows.Kind(i);
            if (kind <= rpReferenceMulti || kind == rpReferenceDropDown)
                DeclareRow(rows, i, script, lists, none);
        }
        return;
    }
    for (int i = 0; i < rows.Count(); ++i)
        DeclareRow(rows, i, script, lists, params);
    if (rows.Layout() != TFilterLayout::Control)
        return;
    const TFilterProgramValues values =
        ProgramValuesProvider() ? ProgramValuesProvider()(rows.Session()) : TFilterProgramValues();
    script.AddVariable(QStringLiteral("UserID"), QStringLiteral("string"), values.UserID);
    script.AddVariable(QStringLiteral("DateWork"), QStringLiteral("string"), values.DateWork);
    script.AddVariable(QStringLiteral("CurrentOrgID"), QStringLiteral("string"), values.CurrentOrgID);
    script.AddVariable(QStringLiteral("CurrencyID"), QStringLiteral("string"), values.CurrencyID);
}

QVariant GetFilterRowValue(TFilterRows &rows, const QString &name)
{
    const int i = rows.IndexOf(name);
    if (i < 0)
        return QVariant();
    const QString text = rows.Text(i);
    switch (rows.Kind(i)) {
    case rpString:
        return text;
    case rpNumber:
    case rpCalculator:
        return FilterTextToNumber(text);
    case rpReference:
        return rows.RowID(i);
    case rpDate:
    case rpTime:
        return QVariant::fromValue(TDateTime(FilterTextToDate(text)));
    case rpCheck:
        return rows.Layout() == TFilterLayout::Control ? rows.Checked(i) : FilterTextToBool(text);
    case rpEnum:
        return FilterEnumPosition(rows.Param(i)->Setting(), text);
    case rpReferenceMulti:
        return rows.Object(i) ? rows.Object(i)->GetIDList() : QString();
    case rpReferenceDropDown: {
        // Reads without altering the row: unlike DeclareRow, an unmatched text is not cleared in
        // the grid and simply yields "0".
        const int position = FilterItemPosition(rows.Items(i), text);
        const QStringList &ids = rows.DropDownIDs(i);
        return position >= 0 && position < ids.size() ? ids.at(position) : QStringLiteral("0");
    }
    case rpLookup:
        return text.isEmpty() ? QStringLiteral("0") : text;
    default:
        return QVariant();
    }
}

QString GetFilterRowsCaption(TFilterRows &rows)
{
    const bool grid = rows.Layout() == TFilterLayout::Grid;
    QString caption;
    for (int i = 0; i < rows.Count(); ++i) {
        const int kind = rows.Kind(i);
        if (grid && kind == rpCategory)
            continue;
        const QString text = rows.Text(i);
        if (text.trimmed().isEmpty())
            continue;
        QString shown = grid ? text.trimmed() : text;
        // For an array value the row's text is just the first element, so the display text is
        // shown instead. Two plain rows give (City = Oslo) (Year = 2024) with the trailing space
        // kept.
        if (grid && (kind == rpLookup || rows.Value(i).typeId() == QMetaType::QVariantList))
            shown = rows.DisplayText(i);
        caption += QLatin1Char('(') + rows.Param(i)->Name() + QStringLiteral(" = ") + shown + QStringLiteral(") ");
    }
    return caption;
}

// --- templates ---

namespace {

// A placeholder "{name}" of a condition template, and whether it stands
// inside a quoted SQL text, where a value with its quotes doubled is text.
// Anywhere else (plain SQL, a quoted name, a comment) a substituted value
// would be read as SQL.
struct TTemplateMark
{
    qsizetype open = 0, close = 0;
    bool quoted = false;
};

QList<TTemplateMark> TemplateMarks(const QString &filterTemplate)
{
    // One pass follows which SQL construct the current character is in. In name = '{value}' AND id
    // = {X} the marks are 8 to 14, quoted, and 26 to 28, not quoted.
    enum State { Plain, Text, Name, LineComment, BlockComment } state = Plain;
    QList<TTemplateMark> marks;
    const qsizetype size = filterTemplate.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = filterTemplate.at(i);
        const QChar next = i + 1 < size ? filterTemplate.at(i + 1) : QChar();
        // Braces are noticed in every state, and the scan jumps past the closing one, so a quote
        // or dash inside a name cannot change the state. With no closing brace the rest is
        // ordinary template text and the search ends.
        if (c == QLatin1Char('{')) {
            const qsizetype close = filterTemplate.indexOf(QLatin1Char('}'), i);
            if (close < 0)
                break;
            marks.append({i, close, state == Text});
            i = close;
            continue;
        }
        switch (state) {
        case Plain:
            if (c == QLatin1Char('\''))
                state = Text;
            else if (c == QLatin1Char('"'))
                state = Name;
            else if (c == QLatin1Char('-') && next == QLatin1Char('-'))
                state = LineComment;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = BlockComment;
            break;
        case Text:
            if (c == QLatin1Char('\'') && next == QLatin1Char('\''))
                ++i;
            else if (c == QLatin1Char('\''))
                state = Plain;
            break;
        case Name:
            if (c == QLatin1Char('"'))
                state = Plain;
            break;
        case LineComment:
            if (c == QLatin1Char('\n'))
                state = Plain;
            break;
        case BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                state = Plain;
                ++i;
            }
            break;
        }
    }
    return marks;
}

// The value as it goes into the condition. Inside quotes any text, its
// quotes doubled; outside them only a number, an empty text or a value the
// program made itself (an identifier list, a name from the template).
QString PlacedValue(const QString &filterTemplate, const TTemplateMark &mark, const QString &value, bool own)
{
    // An optional sign, digits and an optional fraction after a dot: -12.5 passes, 12,5 and 1e5 do
    // not.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+(\\.\\d+)?\\s*$"));
    // Raising here keeps a typed text outside quotes from becoming part of the SQL, where doubling
    // its quotes would not help. An empty text passes and leaves the place blank.
    if (!mark.quoted && !own && !value.isEmpty() && !number.match(value).hasMatch())
        throw Exception(QStringLiteral("Условие отбора \"") + filterTemplate + QStringLiteral("\": значение ")
                        + filterTemplate.mid(mark.open, mark.close - mark.open + 1)
                        + QStringLiteral(" стоит вне кавычек и может быть только числом, а не \"") + value
                        + QLatin1Char('"'));
    return DoubledQuotes(value);
}

} // namespace

QString ApplyFilterTemplate(TFilterRows &rows, const QString &filterTemplate, const QString &currentText)
{
    // An exact, case-sensitive search for the first {value}. A later one is looked up like a
    // parameter name and, if none matches, turns into the word value.
    const qsizetype valueAt = filterTemplate.indexOf(QStringLiteral("{value}"));
    QString result;
    qsizetype pos = 0;
    for (const TTemplateMark &mark : TemplateMarks(filterTemplate)) {
        QString value;
        bool own = false;
        if (mark.open == valueAt) {
            value = currentText;
        } else {
            const QString name = filterTemplate.mid(mark.open + 1, mark.close - mark.open - 1);
            const int i = rows.IndexOf(name);
            // own lets two results past the number test: a name written in the template itself and
            // the list built by GetIDList. The identifier of a single reference is not exempt, so
            // outside quotes it must be numeric or empty.
            own = i < 0 || rows.Kind(i) == rpReferenceMulti;
            if (i < 0)
                value = name;
            else if (rows.Kind(i) == rpReference)
                value = rows.RowID(i);
            else if (rows.Kind(i) == rpReferenceMulti)
                value = rows.Object(i) ? rows.Object(i)->GetIDList() : QString();
            else
                value = rows.Text(i);
        }
        // The template between marks is copied as it stands. With Dept a single reference holding
        // 15, DEPT_ID = {Dept} gives DEPT_ID = 15.
        result += filterTemplate.mid(pos, mark.open - pos) + PlacedValue(filterTemplate, mark, value, own);
        pos = mark.close + 1;
    }
    return result + filterTemplate.mid(pos);
}

QString ApplyControlTemplate(const QString &filterTemplate, const QString &text)
{
    const QString valueMark = QStringLiteral("{value}");
    QString result;
    qsizetype pos = 0;
    for (const TTemplateMark &mark : TemplateMarks(filterTemplate)) {
        // Other placeholders are not removed: pos stays behind, so their text with the braces is
        // copied along with the next piece.
        if (filterTemplate.mid(mark.open, mark.close - mark.open + 1).compare(valueMark, Qt::CaseInsensitive) != 0)
            continue;
        result += filterTemplate.mid(pos, mark.open - pos) + PlacedValue(filterTemplate, mark, text, false);
        pos = mark.close + 1;
    }
    return result + filterTemplate.mid(pos);
}

// --- reading texts ---

double FilterTextToNumber(const QString &text)
{
    double value = 0;
    return ScriptTextToDouble(text.trimmed(), value) ? value : 0.0;
}

double FilterTextToDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    double days = 0;
    if (ScriptTextToDateTime(trimmed, days))
        return days;
    // The date reader goes first, so these formats serve what it refuses. A bare time becomes a
    // fraction of a day: 6:00 is 21600000 of 86400000 milliseconds, or 0.25.
    for (const char *format : {"H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(trimmed, QLatin1String(format));
        if (time.isValid())
            return time.msecsSinceStartOfDay() / 86400000.0;
    }
    return 0;
}

bool FilterTextToBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Whole numbers other than 0 are true, so 2 and -1 are; an empty text, 1.5 or yes gives false.
    const qlonglong number = trimmed.toLongLong(&ok);
    return ok && number != 0;
}

int FilterEnumPosition(const QString &setting, const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Items are compared without trimming: with Low,Mid,High the text High gives 2, but an item
    // written after a comma and a space keeps that space. The result 0 can mean the first item or
    // an unknown text.
    const int position = int(setting.split(QLatin1Char(',')).indexOf(text));
    return position < 0 ? 0 : position;
}

int FilterItemPosition(const QStringList &items, const QString &text)
{
    // Among equal names the first counts. Callers use the position as an index into DropDownIDs,
    // so items and identifiers must be in the same order.
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
