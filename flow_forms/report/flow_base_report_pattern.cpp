/*
 * Puts a parameter grid on the first page of the report form and feeds its rows to everything the
 * report produces. InitReport builds the rows from the parameter definitions and loads the saved
 * values once; an edit sets DataStale, which makes the base form run the report again when a
 * result page is next opened. Scripts, print variables, template values and the archive record
 * then read the same rows, and those that walk the definitions find a row by its NameEng and
 * tolerate one that is missing. On closing, done writes the values back, provided they were loaded
 * before.
 */
#include "report/flow_base_report_pattern.h"

#include "document/flow_pd_export.h"

#include "filter/filter_grid.h"
#include "filter/filter_object.h"
#include "filter/filter_picks.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "list/list_services.h"
#include "list_settings.h"
#include "print/print_template.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_params.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Compared with case, so a name starting with "PARAM_", as SetPrintVariables builds it, does not
// match here.
const QString ParamPrefix = QStringLiteral("param_");

// A QStringList in a variant has its own type id and is not reported as a QVariantList, so both
// are tested. toStringList then turns either into texts.
bool IsArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

} // namespace

// The base constructor has already made the tabs and left page 0 without a layout, which is why
// one can be installed on it here. All the connections stay inside the form and lead to the stale
// mark, the check of required rows or the summary.
TFormBaseReportPattern::TFormBaseReportPattern(QWidget *owner) : TFormBaseReportPatternInt(owner)
{
    QWidget *settings = PageControl()->widget(0);
    auto *layout = new QVBoxLayout(settings);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(settings);
    m_summary->setObjectName(QStringLiteral("PanelSummary"));
    m_summary->setWordWrap(true);
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    m_summary->setForegroundRole(QPalette::Highlight);
    m_grid = new TFilterGrid(settings);
    m_grid->setObjectName(QStringLiteral("VGridSettings"));
    m_grid->header()->resizeSection(0, 245);
    layout->addWidget(m_summary);
    layout->addWidget(m_grid, 1);

    TFilterGridModel *model = m_grid->Model();
    m_grid->OnButton = [this](int param, int button) { Guarded([=, this] { PressButton(param, button); }); };
    connect(model, &TFilterGridModel::valueChanged, this, [this] {
        // The stale mark comes before the check, so the data counts as outdated whatever the check
        // finds. A value changed while another page is open is marked stale too, but no row check
        // is made then.
        MarkStale();
        if (SettingsActive())
            Guarded([this] { CheckRequired(true); });
    });
    // A name typed into a reference-book row is looked up in its book.
    connect(model, &TFilterGridModel::textEdited, this, [this, model](int param) {
        if (SettingsActive())
            Guarded([model, param] { ResolveFilterRowText(*model, param); });
    });
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        Guarded([this] {
            CheckRequired(true);
            UpdateSummary();
        });
    });
    // Leaving the grid (not for one of its own editors) checks the required rows.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // An editor opened in a cell is a descendant of the grid, so moving into it does not count
        // as leaving. A null widget gives false, so focus going to another program counts as
        // leaving the grid.
        const auto inGrid = [this](QWidget *w) { return w && (w == m_grid || m_grid->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now) && m_grid->Model()->Count() > 0)
            Guarded([this] { CheckRequired(true); });
    });
}

TFormBaseReportPattern::~TFormBaseReportPattern()
{
    // Widgets going away move the focus: the grid is no longer watched.
    disconnect(m_focusWatch);
    m_scriptLists.clear();
    // The rows' companions go before the definitions they were made for.
    m_grid->Model()->FreeCompanions();
    // Deleted by hand because the form's own child cleanup runs only after the members, m_params
    // among them, are destroyed. The grid's rows were built from those definitions and must go
    // first.
    delete m_grid;
    m_params.reset();
}

// The first call reads the file and m_params keeps the result, so callers share one list and must
// not delete it. It is not read again if the run's report changes later: one form serves one
// report.
TpdReportInfoLineList *TFormBaseReportPattern::GetParamList()
{
    if (!m_params) {
        TpdReportInfo &info = Run().RequireReportInfo();
        m_params.reset(TpdReportInfoLineList::CreateFromFile(GetSession(), Run().ReportFolder() + info.FormName() +
                                                                               QStringLiteral(".info")));
    }
    return m_params.get();
}

QString TFormBaseReportPattern::GetParamValuesFileName()
{
    const QString folder = FormFolder;
    QString path = FindDiskPathNoCase(LocalFilePath(folder));
    if (folder.isEmpty() || !QFileInfo(path).isDir())
        throw Exception(QStringLiteral("Не задана директория ") + folder);
    const QString formName = Run().RequireReportInfo().FormName();
    // The report's name and the user's name become folders: nothing that
    // could lead out of the form folder.
    for (const QString &level : {QStringLiteral("Form"), ListServices().CurrentUserName(), formName}) {
        if (!IsLayoutFileNamePart(level))
            throw Exception(QStringLiteral("Невозможно создать директорию ") + path + QLatin1Char('/') + level);
        // mkdir makes a single level, so the loop has to go from the outside in. With the user
        // "anna" and the form "Sales" it passes Form, then Form/anna, then Form/anna/Sales, each
        // built on the path found in the pass before.
        path = FindDiskPathNoCase(path + QLatin1Char('/') + level);
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
            throw Exception(QStringLiteral("Невозможно создать директорию ") + path);
    }
    return path + QStringLiteral("/Settings.list");
}

void TFormBaseReportPattern::InitReport()
{
    TFilterGridModel &model = *m_grid->Model();
    model.BuildRows(GetParamList(), GetSession());
    // A later InitReport rebuilds the rows but does not read the file again. The flag is set after
    // the load, so if loading throws it stays false and done does not overwrite the user's file
    // with unloaded values.
    if (!m_valuesRead) {
        LoadFilterValues(model, GetParamValuesFileName());
        m_valuesRead = true;
    }
    TFormBaseReportPatternInt::InitReport();
    if (model.Count() > 0) {
        CheckRequiredFilterRows(model, false);
        m_grid->setFocus();
    } else if (isVisible()) {
        // With no parameters there is nothing to set, so the page is hidden. DataStale is dropped
        // first so that a page change caused by hiding the tab does not run the report; FormShow
        // picks the first visible page and refreshes by itself.
        DataStale = false;
        PageControl()->setTabVisible(0, false);
    }
    UpdateSummary();
}

// Runs when a row's button is pressed; the kind of the row decides which picker opens. Kinds
// without a picker fall to the default and only the summary is renewed.
void TFormBaseReportPattern::PressButton(int param, int button)
{
    TFilterGridModel &model = *m_grid->Model();
    switch (model.Kind(param)) {
    case rpReference:
        PickFilterRowObject(model, param);
        MarkStale();
        break;
    case rpReferenceMulti:
        PickFilterRowObjects(model, param, button, GetSession());
        MarkStale();
        break;
    case rpURL:
    case rpFile: {
        const QString path = ChooseFilterFile(model.Text(param));
        // An empty path leaves the row as it was.
        if (!path.isEmpty()) {
            model.SetText(param, path);
            model.ChangeValue(param);
        }
        break;
    }
    default: break;
    }
    UpdateSummary();
}

void TFormBaseReportPattern::CheckRequired(bool mark)
{
    if (m_grid->Model()->Count() > 0)
        CheckRequiredFilterRows(*m_grid->Model(), mark);
}

void TFormBaseReportPattern::UpdateSummary()
{
    m_summary->setText(GetFilterRowsCaption(*m_grid->Model()));
}

bool TFormBaseReportPattern::SettingsActive() const
{
    return PageControl()->currentIndex() == 0;
}

// --- values for the scripts, the printed form and the archive ---

void TFormBaseReportPattern::AddScriptVariables(TScript &script)
{
    TFormBaseReportPatternInt::AddScriptVariables(script);
    // The lists belong to the form and not to this call, so they are still there after it returns.
    // They are emptied before each refill so that values of an earlier run do not pile up.
    m_scriptLists.clear();
    SetFilterVariables(*m_grid->Model(), script, m_scriptLists, Run().ScriptParams);
}

// An empty text gives an empty list, not a list with one empty string, so callers can test isEmpty
// to skip rows that are not filled.
QStringList TFormBaseReportPattern::RowValueTexts(int param) const
{
    TFilterGridModel &model = *m_grid->Model();
    const QVariant value = model.Value(param);
    if (IsArray(value))
        return value.toStringList();
    const QString text = model.DisplayText(param);
    return text.isEmpty() ? QStringList() : QStringList{text};
}

void TFormBaseReportPattern::SetPrintVariables()
{
    TFormBaseReportPatternInt::SetPrintVariables();
    // An entry without a value that stands ahead of the parameters in the list.
    Run().PrintVariables.append({QStringLiteral(" Параметры отчета"), QString()});
    TFilterGridModel &model = *m_grid->Model();
    TpdReportInfoLineList *params = GetParamList();
    for (int i = 0; i < params->GetCount(); ++i) {
        TpdReportInfoLine *line = params->GetReportInfoLine(i);
        if (line->TypeObjectIndex() == rpCategory)
            continue;
        const int row = model.IndexOf(line->NameEng());
        if (row < 0)
            continue;
        // The value itself, as typed: the printed form prints a variable's
        // value and never reads it as an expression.
        const QString name = QStringLiteral("PARAM_") + line->NameEng();
        const QVariant value = model.Value(row);
        if (IsArray(value)) {
            const QStringList items = value.toStringList();
            // Elements are numbered from 0: a row "City" holding A and B gives PARAM_City0 = A and
            // PARAM_City1 = B. An empty array adds no variable at all.
            for (int k = 0; k < items.size(); ++k)
                Run().PrintVariables.append({name + QString::number(k), items.at(k)});
        } else {
            Run().PrintVariables.append({name, model.DisplayText(row)});
        }
    }
}

QVariantMap TFormBaseReportPattern::PrintValues(const TPrintTemplate &printTemplate)
{
    QVariantMap values = TFormBaseReportPatternInt::PrintValues(printTemplate);
    // Every "param_" name the template asks for gets its row's value, or the
    // runner's answer when no row has it.
    static const QRegularExpression names(QStringLiteral("\\bparam_\\w+"));
    const auto scan = [&](const std::vector<TPrintObject> &objects) {
        for (const TPrintObject &object : objects)
            for (auto match = names.globalMatch(object.text); match.hasNext();) {
                const QString name = match.next().captured(0);
                QVariant value;
                // The result is not tested on purpose of the map: the name gets an entry either
                // way, and a row's value replaces one the base has put under the same name.
                GetPrintValue(name, value);
                values.insert(name, value);
            }
    };
    scan(printTemplate.pageObjects);
    for (const TPrintBand &band : printTemplate.bands)
        scan(band.objects);
    return values;
}

bool TFormBaseReportPattern::GetPrintValue(const QString &name, QVariant &value)
{
    if (name.left(ParamPrefix.size()) == ParamPrefix) {
        const QString nameEng = name.mid(ParamPrefix.size());
        TpdReportInfoLineList *params = GetParamList();
        for (int i = 0; i < params->GetCount(); ++i) {
            TpdReportInfoLine *line = params->GetReportInfoLine(i);
            if (line->TypeObjectIndex() == rpCategory || line->NameEng() != nameEng)
                continue;
            const int row = m_grid->Model()->IndexOf(nameEng);
            // A definition without a row is left to the base, just like a name that has no
            // definition.
            if (row < 0)
                break;
            // Several values become one text: A and B give "A, B".
            value = RowValueTexts(row).join(QStringLiteral(", "));
            return true;
        }
    }
    return TFormBaseReportPatternInt::GetPrintValue(name, value);
}

QString TFormBaseReportPattern::GetFilterSummary()
{
    QStringList parts;
    TpdReportInfoLineList *params = GetParamList();
    for (int i = 0; i < params->GetCount(); ++i) {
        TpdReportInfoLine *line = params->GetReportInfoLine(i);
        // Rows with a positive number are left to the Info fields that FillSavedReport fills. The
        // others come out as, for example, "City: A, B  Year: 2020".
        if (line->InfoNumIndex() > 0 || line->TypeObjectIndex() == rpCategory)
            continue;
        const int row = m_grid->Model()->IndexOf(line->NameEng());
        const QStringList texts = row < 0 ? QStringList() : RowValueTexts(row);
        if (!texts.isEmpty())
            parts << line->Name() + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral("  "));
}

void TFormBaseReportPattern::FillSavedReport(TpdReports *report)
{
    report->SetFilters(GetFilterSummary());
    QString info[3];
    TpdReportInfoLineList *params = GetParamList();
    for (int i = 0; i < params->GetCount(); ++i) {
        TpdReportInfoLine *line = params->GetReportInfoLine(i);
        const int target = line->InfoNumIndex();
        if (line->TypeObjectIndex() == rpCategory || target < 1 || target > 3)
            continue;
        const int row = m_grid->Model()->IndexOf(line->NameEng());
        const QString text = row < 0 ? QString() : RowValueTexts(row).join(QStringLiteral(", "));
        if (text.isEmpty())
            continue;
        // Number 1 goes to info[0] and 3 to info[2]. Rows with the same number are joined in
        // definition order: two rows numbered 2 with the texts A and B give "A B" in Info2.
        QString &field = info[target - 1];
        if (!field.isEmpty())
            field += QLatin1Char(' ');
        field += text;
    }
    report->SetInfo1(info[0]);
    report->SetInfo2(info[1]);
    report->SetInfo3(info[2]);
}

// --- events ---

bool TFormBaseReportPattern::PageChanging(int from, int to)
{
    Q_UNUSED(to);
    // Only leaving the settings page is checked, and only when it has rows. A false result makes
    // the base form put the tab back.
    if (from != 0 || m_grid->Model()->Count() == 0)
        return true;
    // An open editor gives its value to the row first.
    m_grid->setCurrentIndex(QModelIndex());
    return CheckRequiredFilterRows(*m_grid->Model(), true);
}

// A key that a grid handler has dealt with ends here; one it declines goes on to the base form.
// The row handlers work only on the settings page with a current row, so ParamOf must give 0 or
// more.
bool TFormBaseReportPattern::FormKey(QKeyEvent *event)
{
    if (SettingsActive() && event->modifiers() == Qt::NoModifier) {
        const int param = m_grid->Model()->ParamOf(m_grid->currentIndex());
        if (param >= 0) {
            if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                HandleFilterGridEnterKey(*m_grid, param))
                return true;
            // While a cell editor is open the editor has the focus, not the grid, so Delete and
            // Backspace keep editing its text and do not clear the row.
            if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
                QApplication::focusWidget() == m_grid && HandleFilterGridDeleteKey(*m_grid->Model(), param)) {
                MarkStale();
                UpdateSummary();
                return true;
            }
        }
    }
    return TFormBaseReportPatternInt::FormKey(event);
}

// m_valuesRead is false for a form closed before InitReport had loaded its values, and saving then
// would replace the file with nothing useful. The report record is needed because the file's path
// is made from its FormName.
void TFormBaseReportPattern::done(int result)
{
    // The values are kept for the next time; a form folder that cannot take
    // them is reported and the form closes regardless.
    if (m_valuesRead && Run().GetReportInfo())
        Guarded([this] { SaveFilterValues(*m_grid->Model(), GetParamValuesFileName()); });
    TFormBaseReportPatternInt::done(result);
}

// Each registry is asked on its own before adding, so a second call changes nothing.
void RegisterReportPatternForm()
{
    const QString name = TFormBaseReportPattern::Class().ClassName();
    const QString caption = QStringLiteral("Базовая форма для отчетов с параметрами");
    if (!FindFormClass(name))
        RegisterFormClass(TFormBaseReportPattern::Class(), caption);
    if (!FindReportForm(name))
        RegisterReportForm(TFormBaseReportPattern::Class(), caption);
}
