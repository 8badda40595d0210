/*
 * Builds in-memory lists that describe a domain class, one row per Qt property, and hands them to
 * a caller that owns them. Describe runs its steps in a fixed order: property rows from the
 * meta-object and the SQL mapper, then values and extra rows from the dataset, then captions from
 * the grid. The later steps look rows up by name and rely on what the earlier ones left in the
 * list. DescribeClassProperties takes the same path without a dataset and copies the names, types
 * and columns into plain structures.
 */
#include "session/shell_class_info.h"

#include "dataset/pd_list_dataset.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "shell_register.h"
#include "shell_session.h"
#include "sql/sql_object3.h"

#include <QMetaProperty>

namespace {

// The first column parameter of the mapper whose property path is the
// property's name, letter case aside; a property the mapper does not store
// has none.
const TSQLParam *MappedParam(const TSQLObject3 *mapper, const QString &property)
{
    for (int i = 0; i < mapper->Params.Count(); ++i) {
        const TSQLParam *param = mapper->Params.GetItem(i);
        if (param->PropertyName.compare(property, Qt::CaseInsensitive) == 0)
            return param;
    }
    return nullptr;
}

// The rows are never stored: kept marked as changed, a list never asks a
// mapper (there is none) to refresh them from its cache.
TpdKorvelInfo *NewRow(TpdKorvelInfoList *list)
{
    auto *row = static_cast<TpdKorvelInfo *>(list->Append());
    row->SetModified(true);
    return row;
}

// Names are compared exactly, letter case included, and the first match wins. Null tells the
// caller that no row has that name, which is how extra dataset fields are recognised.
TpdKorvelInfo *FindRow(TpdKorvelInfoList *list, const QString &name)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItem(i)->Name() == name)
            return list->GetItem(i);
    }
    return nullptr;
}

// Expects an empty list, so that row i and identifier i both belong to property i;
// AddDatasetValues counts on these rows coming first.
void AddPropertyRows(TpdKorvelInfoList *list, TDMSession *session, const TPDClass &pdClass)
{
    // Only a declarative mapper names its columns; no mapper is no error.
    auto *mapper = dynamic_cast<TSQLObject3 *>(session->GetDMObjectForClass(&pdClass, true));
    // GetPropertyCaption is asked of an instance, so an object is created without loading anything
    // and released on return.
    TFWPtr<TPDObject> sample(pdClass.Create(session));
    const QMetaObject *meta = pdClass.MetaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        auto *row = NewRow(list);
        row->SetID(TObjectID::fromInt(i));
        row->SetName(name);
        QString caption;
        if (sample->GetPropertyCaption(name, caption))
            row->SetInfo(caption);
        row->SetPropType(KorvelPropTypeName(property.typeName()));
        // A property of type "TpdOrg*" gets the type name "TpdOrg" and this flag; AddDatasetValues
        // then does not read its value from the object.
        row->SetPropClass(QByteArray(property.typeName()).endsWith('*'));
        if (const TSQLParam *param = mapper ? MappedParam(mapper, name) : nullptr) {
            row->SetDBName(param->Name());
            row->SetDBTableName(param->RefTable);
        }
    }
}

void AddDatasetValues(TpdKorvelInfoList *list, TDMSession *session, const TPDClass &pdClass, TDataSet *dataset)
{
    if (!dataset || dataset->IsEmpty())
        return;
    // Taken before extra rows are appended, this count limits the last loop to the properties.
    // With 5 properties the identifiers are 0 to 4 and the first extra field gets 6.
    const int propertyRows = list->GetCount();
    int next = propertyRows + 1;
    for (int i = 0; i < dataset->FieldCount(); ++i) {
        const TField *field = dataset->Field(i);
        const QVariant value = field->AsVariant();
        TpdKorvelInfo *row = FindRow(list, field->FieldName());
        if (!row) {
            row = NewRow(list);
            row->SetID(TObjectID::fromInt(next++));
            row->SetName(field->FieldName());
            row->SetIsDataset(true);
        }
        row->SetFoundInForm(true);
        // An empty field leaves the value blank, and the loop over the object may still fill it.
        if (!Variant::IsEmpty(value))
            row->SetPropValue(Variant::ToString(value));
    }

    // The record's object: the list's own under the cursor, else one loaded by
    // the record's identifier for this description only.
    TPDObject *object = nullptr;
    // Declared at function level because the object loaded in the branch below must live until the
    // last loop has read it.
    TFWPtr<TPDObject> loaded;
    if (auto *listDataset = dynamic_cast<TPDListDataset *>(dataset))
        object = listDataset->GetCurrentObject();
    if (!object) {
        const TField *idField = dataset->FindField(QStringLiteral("ID"));
        // Without an ID value no object can be loaded; the values already taken from the fields
        // stay.
        const QVariant id = idField ? idField->AsVariant() : QVariant();
        if (Variant::IsEmpty(id))
            return;
        loaded.reset(pdClass.Create(session));
        const QVariant typed = Variant::ToType(id, QMetaType::fromType<TObjectID>());
        loaded->Load(typed.value<TObjectID>());
        object = loaded.get();
    }
    for (int i = 0; i < propertyRows; ++i) {
        TpdKorvelInfo *row = list->GetItem(i);
        // The dataset's values win: the object supplies only what is still blank.
        if (row->IsDataset() || row->PropClass() || !row->PropValue().isEmpty())
            continue;
        const QVariant value = GetPropValueByPath(object, row->Name());
        if (!Variant::IsEmpty(value))
            row->SetPropValue(Variant::ToString(value));
    }
}

void AddGridCaptions(TpdKorvelInfoList *list, TGridView *grid)
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const TGridColumn &column = grid->Column(i);
        if (column.FieldName.isEmpty())
            continue;
        TpdKorvelInfo *row = FindRow(list, column.FieldName);
        if (!row)
            continue;
        row->SetGridColumn(column.Caption);
        // A band index outside 0 to BandCount() - 1, such as -1, leaves the band caption blank.
        if (column.Band >= 0 && column.Band < grid->BandCount())
            row->SetGridBand(grid->Band(column.Band).Caption);
    }
}

TpdKorvelInfoList *Describe(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, TGridView *grid)
{
    // The smart pointer frees a half-built list if a step throws; release() passes ownership to
    // the caller.
    TFWPtr<TpdKorvelInfoList> list(TPDList::CreateFromDM<TpdKorvelInfoList>(session, nullptr, &TpdKorvelInfo::Class()));
    if (!pdClass)
        return list.release();
    AddPropertyRows(list.get(), session, *pdClass);
    AddDatasetValues(list.get(), session, *pdClass, dataset);
    if (grid)
        AddGridCaptions(list.get(), grid);
    list->First();
    return list.release();
}

} // namespace

QString KorvelPropTypeName(const char *typeName)
{
    // One trailing asterisk is dropped before the comparison; a name with no entry below, such as
    // "TObjectID", comes back unchanged.
    QString name = QString::fromLatin1(typeName);
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    if (name == QStringLiteral("QString"))
        return QStringLiteral("String");
    if (name == QStringLiteral("int"))
        return QStringLiteral("Integer");
    if (name == QStringLiteral("double"))
        return QStringLiteral("Double");
    if (name == QStringLiteral("bool"))
        return QStringLiteral("Boolean");
    if (name == QStringLiteral("qlonglong") || name == QStringLiteral("qint64"))
        return QStringLiteral("Int64");
    return name;
}

TpdKorvelInfoList *TpdKorvelInfoList::CreateForClass(TDMSession *session, const TPDClass *pdClass, TGridView *grid)
{
    return Describe(session, pdClass, grid ? grid->DataSet() : nullptr, grid);
}

TpdKorvelInfoList *TpdKorvelInfoList::CreateForClass(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset)
{
    return Describe(session, pdClass, dataset, nullptr);
}

QList<TClassPropertyInfo> DescribeClassProperties(TDMSession *session, const TPDClass *pdClass)
{
    QList<TClassPropertyInfo> result;
    if (!pdClass)
        return result;
    // The cast selects the dataset overload, since a bare nullptr would fit both. The list is
    // freed on return, so its texts are copied out.
    TFWPtr<TpdKorvelInfoList> list(
        TpdKorvelInfoList::CreateForClass(session, pdClass, static_cast<TDataSet *>(nullptr)));
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdKorvelInfo *info = list->Item(i);
        result.append({info->Name(), info->PropType(), info->DBName(), info->DBTableName()});
    }
    return result;
}

void RegisterShellClassInfo()
{
    ListShellClass(TpdKorvelInfo::Class(), TpdKorvelInfo::GetClassCaption());
}
