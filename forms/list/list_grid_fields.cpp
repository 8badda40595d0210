/*
 * Gives a list dataset its fields and its grid columns their picker buttons. DeclareListFields
 * walks a class's properties and then the extra paths, adding a field where the dataset has none
 * of that name yet; PickOnGridButton turns a column into a button whose click hands the list's
 * dataset to a reference picker.
 */
#include "list_grid_fields.h"

#include "dataset/pd_list_dataset.h"
#include "form_ref_grid.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "reference_pickers.h"

#include <QMetaProperty>

void PickOnGridButton(TFormBaseCxGrid *form, int column, int bookNum, const QString &targetField,
                      const QString &refreshField, const std::function<QVariant()> &filter, int listNum,
                      const QString &filterField, bool readOnly)
{
    SetGridColumnKind(form->Grid(), column, TGridColumnKind::Button);
    form->Grid()->SetColumnReadOnly(column, false, false);
    // The lambda copies the column, the field names and the filter, so they outlive this call. The
    // signal carries the clicked column, so each connection answers for its own. With the form as
    // context, the connection ends when the form is destroyed.
    QObject::connect(form->Grid(), &TGridView::columnButtonClicked, form, [=](int clicked, int) {
        if (clicked != column || form->IsReadOnly())
            return;
        Guarded([&] {
            // The filter is run at click time, not when the button is set up.
            if (filter)
                PickReferenceValueFiltered(form->GetSession(), form->ListController().GridDataSet(), bookNum,
                                           targetField, refreshField, listNum, filter(), QString(), readOnly);
            else
                PickReferenceValue(form->GetSession(), form->ListController().GridDataSet(), bookNum, targetField,
                                   refreshField, listNum, filterField, QString(), readOnly);
        });
    });
}

void DeclareListFields(TDataSet *dataset, const QMetaObject *pdClass, const QStringList &paths)
{
    for (int i = 0; i < pdClass->propertyCount(); ++i) {
        const QMetaProperty property = pdClass->property(i);
        const TFieldType type = TPDListDataset::FieldTypeOf(property);
        if (type == TFieldType::Unknown || dataset->FindField(QString::fromLatin1(property.name())))
            continue;
        dataset->AddField(QString::fromLatin1(property.name()), type)->SetReadOnly(!property.isWritable());
    }
    // A path shows a property of a referenced record with that property's type.
    for (const QString &path : paths) {
        if (dataset->FindField(path))
            continue;
        TFieldType type = TFieldType::Unknown;
        try {
            // A throw and an Unknown type end alike: the field is added as a read-only String.
            type = TPDListDataset::FieldTypeOf(GetPropInfoByPath(pdClass, path));
        } catch (const Exception &) {
            // Not a property path: shown as text.
        }
        dataset->AddField(path, type == TFieldType::Unknown ? TFieldType::String : type)->SetReadOnly(true);
    }
}
