/*
 * Runs three settings grids over files: report columns, their bands, and the rows of a vertical
 * grid. Each constructor ties the grid to a row class and a list class and declares its columns,
 * and each behaviour's CreateNumberedList turns the filter value into a path, reads the rows and
 * hands them over. Loading the column list also leaves the path without extension in SettingsBase.
 * Both band commands pass that on as the band editor's filter value, so the column list must be
 * loaded before they can reach the right file.
 */
#include "report/form_report_column.h"

#include "dataset/fw_dataset.h"
#include "form_registry.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "report/report_settings_grid.h"
#include "settings/fw_report_column.h"
#include <QMenu>

namespace {

using K = TGridColumnKind;

// A settings file of a column or record-card editor and the path of its
// settings set without extension.
struct TSettingsFile
{
    QString File;
    QString Base;
};

// Number 3 takes the filter as a path, 2 as a list's settings name, and any other number as a
// [folder, form] pair. With number 2, filter "Orders" and extension ".column", Base is the list's
// settings folder plus "\Orders", and File is made from that plus ".column".
TSettingsFile ColumnSettingsFile(int listNumber, const QVariant &filter, const QString &extension)
{
    TSettingsFile result;
    if (listNumber == 3) {
        // A path: its own folder must exist, never a folder named like the file.
        result.File = Variant::ToString(filter);
        // Either separator may occur, so the later of the two ends the folder.
        // "C:\Set\Orders.column" gives folder "C:\Set", name "Orders" and base "C:\Set\Orders".
        const qsizetype slash =
            std::max(result.File.lastIndexOf(QLatin1Char('\\')), result.File.lastIndexOf(QLatin1Char('/')));
        // A bare file name gives -1 here. QString::left returns the whole string for a negative
        // length, so without this test the file name would become the folder.
        const QString folder = slash < 0 ? QString() : result.File.left(slash);
        QString name = result.File.mid(slash + 1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Cuts the last extension: "a.b.column" becomes "a.b". A dot in first place is kept, since
        // cutting there would leave an empty name.
        if (dot > 0)
            name.truncate(dot);
        EnsureSettingsFolder(folder);
        // Without a folder the base is the bare name; a leading backslash would turn it into a
        // path from the drive's root.
        result.Base = folder.isEmpty() ? name : folder + QLatin1Char('\\') + name;
        return result;
    }
    QString folder;
    QString name;
    if (listNumber == 2) {
        name = Variant::ToString(filter);
        folder = ListSettingsFolder(name);
    } else {
        const auto [folderName, formName] = FolderAndForm(filter);
        name = formName;
        folder = ReportSettingsFolder(folderName, formName);
    }
    EnsureSettingsFolder(folder);
    result.Base = folder + QLatin1Char('\\') + name;
    // Only File goes through LanguageFile. Base stays as built, so the band file derived from it
    // does not depend on what LanguageFile returns.
    result.File = LanguageFile(result.Base + extension);
    return result;
}

// A form without grid parameters yields an invalid variant, so callers need no null check.
QVariant FilterValueOf(const TFormBaseCxGrid *form)
{
    TParamsCxGrid *params = form->GridParams();
    return params ? params->FilterValue : QVariant();
}

} // namespace

// --- TFormBaseReportColumn ---

TFormBaseReportColumn::TFormBaseReportColumn(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdReportColumn::Class());
    ListController().SetListClass(&TpdReportColumnList::Class());
    m_caption = QStringLiteral("Настройка колонок");
    setWindowTitle(m_caption);
    // The dotted names, such as "ColumnType.Name", are repeated in FormShow, which uses them to
    // give the lookup columns their names. Change both places together.
    BuildSettingsColumns(this, TpdReportColumn::Class(),
                         {{"Колонка",
                           {{"Num", "№"},
                            {"Name"},
                            {"FieldName"},
                            {"Band", "Группа (Band)", K::Button},
                            {"Width"},
                            {"ColumnType.Name", "ColumnType", K::Lookup},
                            {"PDName", nullptr, K::Text, false},
                            {"ColumnViewType.Name", "View", K::Lookup}}},
                          {"Настройка",
                           {{"ReadOnlyColumn", nullptr, K::Check},
                            {"Group", "Суммы по группе", K::Check},
                            {"OnlyAdmin", nullptr, K::Check},
                            {"FindCol", nullptr, K::Check},
                            {"HideColumn", "Скрыть по умолч.", K::Check}}},
                          {"Сумма", {{"SumGroup", nullptr, K::Check}, {"SumColumn"}, {"SumFormat"}}},
                          {"Preview", {{"PreviewColumn", nullptr, K::Check}, {"PreviewLines"}}},
                          {"Настройка аналит. отчета (PivotGrid)",
                           {{"PivotColumnType.Name", "Тип", K::Lookup},
                            {"AddToPivot", "Добавить", K::Check},
                            {"ShowInPivot", "Видимый", K::Check}}}});
    // The signal carries just a column index, so the handler compares it with the index of "Band",
    // looked up at each click rather than remembered from construction.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == Grid()->FindColumn(QStringLiteral("Band")))
            Guarded([this] { BandButtonClick(); });
    });
    QAction *bands = new QAction(QStringLiteral("Настройка Бандов грида"), this);
    // This name becomes the key in m_actions below, so it must be set before the insert.
    bands->setObjectName(QStringLiteral("aBands"));
    connect(bands, &QAction::triggered, this, [this] { Guarded([this] { EditBands(); }); });
    m_mainMenu->addAction(bands);
    m_actions.insert(bands->objectName(), bands);
}

void TFormBaseReportColumn::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // With 1 in place, the filter value is read as a [folder, form] pair until an opener sets
    // another number.
    ListController().ListNumber = 1;
    SaveRowsWhenPosted(this);
}

void TFormBaseReportColumn::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetColumnNames(Grid(), QStringLiteral("ColumnType.Name"), ColumnTypeNames());
    SetColumnNames(Grid(), QStringLiteral("PivotColumnType.Name"), PivotColumnTypeNames());
    SetColumnNames(Grid(), QStringLiteral("ColumnViewType.Name"), ColumnViewTypeNames());
}

class TFormBaseReportColumn::TBehaviour : public TFormBehaviour<TFormBaseReportColumn>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportColumn::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Works out the path, stores it on the form and then reads. The reading lambda takes the path from
// m_fileName, so the assignment has to come before ReadSettingsFile.
TPDList *TFormBaseReportColumn::TBehaviour::CreateNumberedList()
{
    const TSettingsFile file =
        ColumnSettingsFile(List().ListNumber, FilterValueOf(&Owner()), QStringLiteral(".column"));
    Owner().SettingsBase = file.Base;
    Owner().m_fileName = file.File;
    Owner().setWindowTitle(Owner().m_caption + QLatin1Char(' ') + Owner().m_fileName);
    TFWPtr<TpdReportColumnList> list(ReadSettingsFile(Owner().m_fileName, [this] {
        return TpdReportColumnList::CreateFromFile(List().Session(), Owner().m_fileName);
    }));
    // Rows appear by their number, not in file order. The pointer keeps the list while it is
    // sorted, and release then gives it to the caller.
    list->Sort(QStringLiteral("Num"));
    return list.release();
}

// SettingsBase is a plain string, so the band editor takes its path branch: base "C:\Set\Orders"
// opens "C:\Set\Orders.band". KeyValue carries the row's present band in and the chosen one out.
void TFormBaseReportColumn::BandButtonClick()
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    TSelectParams params;
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = data->FieldByName(QStringLiteral("Band"))->AsVariant();
    params.ListNumber = 1;
    params.TreeNode = TreeNode();
    params.FilterValue = SettingsBase;
    params.AutoCommit = true;
    params.Session = GetSession();
    if (!ReferenceFormServices().SelectRecordEx(TFormBaseReportBand::Class(), params))
        return;
    const QVariant chosen = params.KeyValue;
    // A row already being edited keeps its other pending changes. Nothing here posts the row, so
    // the new band stays part of the open edit.
    if (!data->IsEditing())
        data->Edit();
    // The picker may return a list or a single value. For a list the first element counts, and
    // value(0) of an empty list gives an invalid variant instead of an out-of-range access.
    data->FieldByName(QStringLiteral("Band"))
        ->SetAsVariant(
            Variant::ToString(chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen));
}

// Opens the same band file as BandButtonClick but is not tied to a row: no key goes in and the
// result is ignored, so it also works when the column list is empty.
void TFormBaseReportColumn::EditBands()
{
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 1;
    params.TreeNode = TreeNode();
    params.FilterValue = SettingsBase;
    params.AutoCommit = true;
    params.Session = GetSession();
    ReferenceFormServices().SelectRecordEx(TFormBaseReportBand::Class(), params);
}

// --- TFormBaseReportBand ---

TFormBaseReportBand::TFormBaseReportBand(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdReportBand::Class());
    ListController().SetListClass(&TpdReportBandList::Class());
    setWindowTitle(QStringLiteral("Группировки колонок"));
    BuildSettingsColumns(
        this, TpdReportBand::Class(),
        {{"", {{"Name"}, {"NotVisible", nullptr, K::Check}, {"FixedKind.Name", "Fixed Kind", K::Lookup}}}});
}

void TFormBaseReportBand::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    ListController().ListNumber = 1;
    SaveRowsWhenPosted(this);
}

void TFormBaseReportBand::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetColumnNames(Grid(), QStringLiteral("FixedKind.Name"), FixedKindNames());
}

class TFormBaseReportBand::TBehaviour : public TFormBehaviour<TFormBaseReportBand>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportBand::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The type of the filter value picks the branch, not the list number: a list is a [folder, form]
// pair, anything else is a path without extension. When the column editor opens this form, it has
// already ensured the folder of that path.
TPDList *TFormBaseReportBand::TBehaviour::CreateNumberedList()
{
    const QVariant filter = FilterValueOf(&Owner());
    if (filter.typeId() == QMetaType::QVariantList || filter.typeId() == QMetaType::QStringList) {
        const auto [folderName, formName] = FolderAndForm(filter);
        const QString folder = ReportSettingsFolder(folderName, formName);
        EnsureSettingsFolder(folder);
        Owner().m_fileName = folder + QLatin1Char('\\') + formName + QStringLiteral(".band");
    } else {
        Owner().m_fileName = Variant::ToString(filter) + QStringLiteral(".band");
    }
    return ReadSettingsFile(Owner().m_fileName,
                            [this] { return TpdReportBandList::CreateFromFile(List().Session(), Owner().m_fileName); });
}

// --- TFormBaseReportVColumn ---

TFormBaseReportVColumn::TFormBaseReportVColumn(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdReportVColumn::Class());
    ListController().SetListClass(&TpdReportVColumnList::Class());
    m_caption = QStringLiteral("Настройка колонок вертикального грида");
    setWindowTitle(m_caption);
    BuildSettingsColumns(
        this, TpdReportVColumn::Class(),
        {{"", {{"Num", "№"}, {"Name", "Название"}, {"FieldName", "Поле БД"}, {"Group", "Категория", K::Check}}}});
}

void TFormBaseReportVColumn::FormCreate()
{
    TFormBaseDBGrid::FormCreate();
    ListController().ListNumber = 1;
    SaveRowsWhenPosted(this);
}

class TFormBaseReportVColumn::TBehaviour : public TFormBehaviour<TFormBaseReportVColumn>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportVColumn::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormBaseReportVColumn::TBehaviour::CreateNumberedList()
{
    // A path (list number 3) belongs to the column editor only.
    const int number = List().ListNumber == 2 ? 2 : 1;
    // The base is dropped because this form has no band commands. Numbers other than 2, 3
    // included, were turned into 1 above, so the filter is then read as a pair.
    Owner().m_fileName = ColumnSettingsFile(number, FilterValueOf(&Owner()), QStringLiteral(".vcolumn")).File;
    Owner().setWindowTitle(Owner().m_caption + QLatin1Char(' ') + Owner().m_fileName);
    TFWPtr<TpdReportVColumnList> list(ReadSettingsFile(Owner().m_fileName, [this] {
        return TpdReportVColumnList::CreateFromFile(List().Session(), Owner().m_fileName);
    }));
    list->Sort(QStringLiteral("Num"));
    return list.release();
}

void RegisterReportColumnForms()
{
    const std::pair<const TFormClass *, const char *> forms[] = {
        {&TFormBaseReportColumn::Class(), "Настройка колонок"},
        {&TFormBaseReportVColumn::Class(), "Настройка колонок вертикального грида"},
    };
    // A class already found under its name is skipped, so a repeated call adds nothing. The band
    // editor is not in the table; its openers pass its class directly.
    for (const auto &[formClass, caption] : forms)
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, QString::fromUtf8(caption));
}

void UnregisterReportColumnForms()
{
    UnRegisterFormClass(TFormBaseReportVColumn::Class());
}
