/*
 * Builds the grids of the settings forms from column tables, moves text between the current row
 * and its editors, and works out where settings files live. BuildSettingsColumns has to run before
 * SetColumnNames or SetColumnImages, since those look a column up by its field and quietly do
 * nothing when it is absent. PackedMode decides the form of the folder paths: relative in the
 * packed store, under ReportsFolder on disk. The pick functions at the end return false on cancel
 * and fill their output only on success.
 */
#include "report/report_settings_grid.h"

#include "dataset/fw_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/grid_builders.h"
#include "fw_variant.h"
#include "lang_texts.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"

#include <QDir>
#include <QFileInfo>

#include <QVBoxLayout>

void BuildSettingsColumns(TFormBaseCxGrid *form, const TPDClass &rowClass, const QList<TSettingsBand> &bands)
{
    TGridView *grid = form->Grid();
    TDataSet *data = form->ListController().Dataset();
    for (int b = 0; b < bands.size(); ++b) {
        const TSettingsBand &source = bands.at(b);
        TGridBand band;
        band.Caption = QString::fromUtf8(source.Caption);
        band.Visible = source.Visible;
        // Bands the grid already has are overwritten by position and only the surplus is added, so
        // index b stays valid for column.Band below.
        if (b < grid->BandCount())
            grid->SetBand(b, band);
        else
            grid->AddBand(band);
        for (const TSettingsColumn &item : source.Columns) {
            const QString field = QString::fromLatin1(item.Field);
            const QMetaProperty property = GetPropInfoByPath(rowClass.MetaObject(), field);
            TFieldType type = property.isValid() ? TPDListDataset::FieldTypeOf(property) : TFieldType::Unknown;
            // A path that names no property, or one of a type the dataset cannot map, is still
            // shown, as text.
            if (type == TFieldType::Unknown)
                type = TFieldType::String;
            // A field declared earlier keeps its type and tag; a field listed twice is declared
            // once but gets two columns.
            if (!data->FindField(field)) {
                TField *declared = data->AddField(field, type);
                // A pick list is edited by its name.
                if (field.contains(QLatin1Char('.')))
                    declared->SetTag(1);
            }
            TGridColumn column;
            column.Caption = item.Caption ? QString::fromUtf8(item.Caption) : field;
            column.FieldName = field;
            column.Kind = item.Kind;
            column.Visible = item.Visible;
            column.Band = b;
            column.Tag = DesignedColumnTag;
            // Only Boolean fields get explicit check values; a check column over another type
            // keeps the column's defaults.
            if (item.Kind == TGridColumnKind::Check && type == TFieldType::Boolean) {
                column.CheckedValue = true;
                column.UncheckedValue = false;
            }
            grid->AddColumn(column);
        }
    }
}

namespace {

void SetColumnItems(TGridView *grid, const QString &field, const QList<TGridLookupItem> &items)
{
    const int index = grid->FindColumn(field);
    if (index < 0)
        return;
    // The column is edited as a copy, so the new items reach the grid only through UpdateColumn.
    TGridColumn column = grid->Column(index);
    column.Items = items;
    grid->UpdateColumn(index, column);
}

} // namespace

void SetColumnNames(TGridView *grid, const QString &field, const QStringList &names)
{
    QList<TGridLookupItem> items;
    // The name serves as both value and shown text; -1 stands where SetColumnImages puts an image
    // index.
    for (const QString &name : names)
        items.append({name, name, -1});
    SetColumnItems(grid, field, items);
}

void SetColumnImages(TGridView *grid, const QString &field)
{
    QList<TGridLookupItem> items;
    for (int i = 0; i < grid->ImageCount(); ++i)
        items.append({i, QString(), i});
    SetColumnItems(grid, field, items);
}

void SaveRowsWhenPosted(TFormBaseCxGrid *form)
{
    // The earlier handler is copied and chained after the save, so if Save raises, it does not
    // run. Each further call for the same form wraps the last one and would save the row once more
    // per post. The lambda holds a bare form pointer, so the form must outlive the handler.
    auto inherited = form->ListController().Dataset()->AfterPost;
    form->ListController().Dataset()->AfterPost = [form, inherited](TDataSet *data) {
        if (TPDObject *object = form->ListController().CurrentObject())
            object->Save();
        if (inherited)
            inherited(data);
    };
}

void InsertClientWidget(TFormBaseCxGrid *form, int index, QWidget *widget)
{
    // A client area without a vertical box layout is left unchanged, and the widget is not
    // inserted.
    if (auto *layout = qobject_cast<QVBoxLayout *>(form->ClientArea()->layout()))
        layout->insertWidget(index, widget);
}

QString CurrentText(TFormBaseCxGrid *form, const QString &field)
{
    TDataSet *data = form->ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return QString();
    return data->FieldByName(field)->AsString();
}

void WriteCurrentText(TFormBaseCxGrid *form, const QString &field, const QString &value)
{
    TDataSet *data = form->ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    // A row already being edited is not put into edit mode again; the Post below then also commits
    // its other pending changes.
    if (!data->IsEditing())
        data->Edit();
    data->FieldByName(field)->SetAsVariant(value);
    data->Post();
}

QString ReportSettingsFolder(const QString &folderName, const QString &formName)
{
    // In packed mode "Sales" and "Main" give "Sales\Main", while an empty folder name gives just
    // "Main" with no leading backslash.
    if (PackedMode)
        return folderName.isEmpty() ? formName : folderName + QLatin1Char('\\') + formName;
    return ReportsFolder + QLatin1Char('\\') + folderName + QLatin1Char('\\') + formName;
}

QString ListSettingsFolder(const QString &settingsName)
{
    const QString relative = QStringLiteral("FormSettings\\") + settingsName;
    return PackedMode ? relative : ReportsFolder + QLatin1Char('\\') + relative;
}

void EnsureSettingsFolder(const QString &folder)
{
    if (PackedMode || folder.isEmpty())
        return;
    const QString path = FindDiskPathNoCase(folder);
    // mkpath also creates missing parent folders; a failure raises an error naming the folder as
    // the caller gave it.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        throw Exception(QStringLiteral("Не могу создать папку ") + folder);
}

QString LanguageFile(const QString &fileName)
{
    // The number goes after the extension: with InterfaceLocale 7, "a.info" is looked for as
    // "a.info7".
    const QString localized = fileName + QString::number(InterfaceLocale);
    return SharedFilePresent(localized) ? localized : fileName;
}

QPair<QString, QString> FolderAndForm(const QVariant &filterValue)
{
    const QVariantList items = filterValue.toList();
    return {Variant::ToString(items.value(0)), Variant::ToString(items.value(1))};
}

bool PickFromBook(TDMSession *session, int bookNum, const QString &keyField, const QString &caption,
                  const QVariant &filterValue, QVariantList &chosen)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.ReadOnly = true;
    params.AutoCommit = true;
    params.ListNumber = 1;
    params.Caption = caption;
    params.FilterValue = filterValue;
    params.Session = session;
    if (!SelectFromReferenceBook(bookNum, params))
        return false;
    // A key that comes back as a single value is wrapped in a list, so callers can index the
    // result whatever the number of key fields.
    chosen =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    return true;
}

bool PickBookField(TDMSession *session, QString &setting)
{
    QVariantList book;
    // The second pick needs the class from the first, so a key with fewer than two values counts
    // as a cancelled pick.
    if (!PickFromBook(session, 6100, QStringLiteral("TreeNum;PdClass"), QStringLiteral("Справочник."), QVariant(),
                      book) ||
        book.size() < 2)
        return false;
    const QString treeNum = Variant::ToString(book.at(0));
    const QString className = Variant::ToString(book.at(1));
    QVariantList field;
    if (!PickFromBook(session, 6113, QStringLiteral("Name"), QStringLiteral("Поле справочника."),
                      QVariantList{className, QString()}, field))
        return false;
    // Tree number 12, class "TItem" and field "Name" give "12,TItem,Name"; setting keeps its old
    // text unless both picks succeed.
    setting = treeNum + QLatin1Char(',') + className + QLatin1Char(',') + Variant::ToString(field.value(0));
    return true;
}
