#include "filter_rows.h"

#include "filter_object.h"
#include "script/script_engine.h"
#include "sql/sql_params.h"
#include "txt/fw_codepage.h"
#include "fw_dm.h"
#include "fw_variant.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTime>

namespace {

TFilterProgramValuesProvider &ProgramValuesProvider()
{
    static TFilterProgramValuesProvider provider;
    return provider;
}

QString DoubledQuotes(QString text)
{
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Adds a parameter unless one of that name is already in the list.
void AddParam(TSQLParams &params, const QString &name, TFieldType type, const QVariant &value)
{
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
        const int position = text.isEmpty() ? -1 : FilterItemPosition(rows.Items(i), text);
        const QStringList &ids = rows.DropDownIDs(i);
        const bool found = position >= 0 && position < ids.size();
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
        if (kind == rpReference || kind == rpReferenceMulti)
            m_objects[std::size_t(i)] = TFilterObject::CreateFor(MainSession, Param(i)->Setting());
    }
}

void TFilterRows::FreeCompanions()
{
    for (TFilterObject *object : m_objects) {
        if (object)
            object->Free();
    }
    m_objects.clear();
    m_dropDownIDs.clear();
}

TFilterObject *TFilterRows::Object(int index) const
{
    return index >= 0 && std::size_t(index) < m_objects.size() ? m_objects[std::size_t(index)] : nullptr;
}

QStringList &TFilterRows::DropDownIDs(int index)
{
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
    for (int i = 0; i < rows.Count(); ++i) {
        const int kind = rows.Kind(i);
        if (grid && kind == rpCategory)
            continue;
        QStringList fields{rows.Param(i)->NameEng(), rows.Text(i)};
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
        lines.append(fields.join(QLatin1Char('\t')));
    }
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
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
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
            if (grid && third == QLatin1String("0"))
                rows.ClearValue(i);
        } else if (kind == rpReferenceMulti) {
            if (TFilterObject *object = rows.Object(i)) {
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
    lists.clear();
    if (rows.Layout() == TFilterLayout::TreeList) {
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
    const TFilterProgramValues values = ProgramValuesProvider() ? ProgramValuesProvider()() : TFilterProgramValues();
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
        if (grid && (kind == rpLookup || rows.Value(i).typeId() == QMetaType::QVariantList))
            shown = rows.DisplayText(i);
        caption += QLatin1Char('(') + rows.Param(i)->Name() + QStringLiteral(" = ") + shown + QStringLiteral(") ");
    }
    return caption;
}

// --- templates ---

QString ApplyFilterTemplate(TFilterRows &rows, const QString &filterTemplate, const QString &currentText)
{
    const QString valueMark = QStringLiteral("{value}");
    const int valueAt = int(filterTemplate.indexOf(valueMark));
    QString result;
    int pos = 0;
    for (;;) {
        const int open = int(filterTemplate.indexOf(QLatin1Char('{'), pos));
        if (open < 0)
            break;
        const int close = int(filterTemplate.indexOf(QLatin1Char('}'), open));
        if (close < 0)
            break;
        QString value;
        if (open == valueAt) {
            value = currentText;
        } else {
            const QString name = filterTemplate.mid(open + 1, close - open - 1);
            const int i = rows.IndexOf(name);
            if (i < 0)
                value = name;
            else if (rows.Kind(i) == rpReference)
                value = rows.RowID(i);
            else if (rows.Kind(i) == rpReferenceMulti)
                value = rows.Object(i) ? rows.Object(i)->GetIDList() : QString();
            else
                value = rows.Text(i);
        }
        result += filterTemplate.mid(pos, open - pos) + DoubledQuotes(value);
        pos = close + 1;
    }
    return result + filterTemplate.mid(pos);
}

QString ApplyControlTemplate(const QString &filterTemplate, const QString &text)
{
    QString result = filterTemplate;
    return result.replace(QStringLiteral("{value}"), DoubledQuotes(text), Qt::CaseInsensitive);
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
    const qlonglong number = trimmed.toLongLong(&ok);
    return ok && number != 0;
}

int FilterEnumPosition(const QString &setting, const QString &text)
{
    if (text.isEmpty())
        return 0;
    const int position = int(setting.split(QLatin1Char(',')).indexOf(text));
    return position < 0 ? 0 : position;
}

int FilterItemPosition(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
