#include "list_detail.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"

TDetailListController::TDetailListController()
{
    // A frame picks one row unless its owner switches multi-select on.
    SetMultiSelect(false);
}

TDMSession *TDetailListController::Session() const
{
    if (TPDObject *current = CurrentObject(); current && current->GetSession())
        return current->GetSession();
    if (GridDataSet() == Dataset() && Dataset()->PDList() && Dataset()->PDList()->GetSession())
        return Dataset()->PDList()->GetSession();
    return TListController::Session();
}

bool TDetailListController::HasInsertRight()
{
    return !Node() || TListController::HasInsertRight();
}

bool TDetailListController::ConfirmRowsDelete()
{
    if (GridDataSet() != Dataset())
        return TListController::ConfirmRowsDelete();
    return FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить строку?"), TMsgKind::Confirmation, mbYes | mbNo) ==
           mrYes;
}
