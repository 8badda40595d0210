// The user's actions on the rows of a grid list form: editing, inserting,
// copying and deleting with their rights and lock checks.
#include "form_base_cx_grid.h"

#include "dataset/pd_list_dataset.h"
#include "fw_errors.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "grid/grid_view.h"
#include "proc_operations_params.h"

TPDObject *TFormBaseCxGrid::CurrentObject() const
{
    if (GridDataSet() != m_dataset || !m_dataset->Active())
        return nullptr;
    return m_dataset->GetCurrentObject();
}

void TFormBaseCxGrid::SetGridEditing(bool editing)
{
    m_gridEditing = editing;
    const auto triggers = editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers;
    for (QAbstractItemView *table : {static_cast<QAbstractItemView *>(m_grid->Table()),
                                     static_cast<QAbstractItemView *>(m_grid->LeftPane()),
                                     static_cast<QAbstractItemView *>(m_grid->RightPane())}) {
        if (table)
            table->setEditTriggers(triggers);
    }
}

void TFormBaseCxGrid::EditExecute()
{
    if (IsReadOnly() && !(GetEditMode() == emEdit && AllowEditReadOnly()))
        return;
    TPDObject *object = CurrentObject();
    if (!object || !object->CanEdit())
        return;
    if (m_dataset->IsEditing()) {
        m_dataset->Post();
        return;
    }
    if (ChecksRights()) {
        if (!HasRecordRight())
            throw Exception(QStringLiteral("Нет прав на редактирование записи"));
        if (object->HasID() && !CheckLockResult(object->Lock()))
            return;
    }
    SetGridEditing(true);
    m_dataset->Edit();
}

void TFormBaseCxGrid::EditSingleObject(TPDObject *object)
{
    FreeLoadedList();
    m_loadedList = GetPDListClass()->Create(GetSession(), &object->GetClass());
    m_loadedList->AppendObject(object);
    SQLMode = false;
    SetGridDataSet(m_dataset);
    m_dataset->SetPDList(m_loadedList);
    m_dataset->Open();
    EditExecute();
}
