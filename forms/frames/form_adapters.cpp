/*
 * Docks a record form under a list: the constructor makes the form and hands it to the base
 * adapter, and a refresh points it at the record of the list's current row. Attach runs after
 * construction and ends in AfterAttach, which loads the first record when the form has none. The
 * edit parameters belong to the adapter because the form is made with them.
 */
#include "form_adapters.h"

#include "form_base_db.h"
#include "list/form_base_db_grid.h"
#include "record_dataset.h"
#include "sql/sql_object.h"

#include <QFrame>

TRecordFormAdapter::TRecordFormAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFormClass &formClass)
    : TDetailAdapter(listForm, readOnly), m_editParams(std::make_unique<TParamsEdit>())
{
    m_editParams->EditMode = readOnly ? emView : emEdit;
    m_editParams->TreeNode = listForm->ListNode();
    m_editParams->Session = listForm->GetSession();
    TFormBaseDB *form = TFormBaseDB::CreateWithParams(formClass, m_editParams.get(), QStringLiteral("FRAME"));
    // Closing the form must not delete it: the adapter goes on using it until Detach.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->BottomPanel()->hide();
    SetDetail(form);
}

TRecordFormAdapter::~TRecordFormAdapter()
{
    // The form goes before the parameters it was made with.
    Detach();
}

TFormBaseDB *TRecordFormAdapter::DataForm() const
{
    return static_cast<TFormBaseDB *>(Detail());
}

void TRecordFormAdapter::AfterAttach()
{
    // A form that already has its working copy is left alone here.
    if (!DataForm()->WorkingCopy())
        RefreshDetail();
}

void TRecordFormAdapter::RefreshDetail()
{
    TFormBaseDB *form = DataForm();
    if (!form || !DetailShown() || Refreshing())
        return;
    TFormBaseCxGrid *list = ListForm();
    TDataSet *master = list->ListController().GridDataSet();
    TObjectID id;
    if (master && master->Active() && !master->IsEmpty())
        id = IDFromValue(list->ListController().CurrentID());
    form->ShowListRecord(list->GetSession(), *list->ListController().ObjectClass(), id);
    form->OpenEditing();
}

TFormFormAdapter::TFormFormAdapter(TFormBaseDBGrid *listForm, bool readOnly, const TFormClass &formClass)
    : TRecordFormAdapter(listForm, readOnly, formClass)
{}

TFormcxFormAdapter::TFormcxFormAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFormClass &formClass)
    : TRecordFormAdapter(listForm, readOnly, formClass)
{}

int TFormcxFormAdapter::DetailHeight() const
{
    // A list 602 high gives 150.5, rounded to 151.
    return qRound(ListForm()->height() / 4.0);
}
