#include "list_detail.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "list_behaviour.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"

namespace {

// What a frame's list does apart from a list form's.
class TDetailBehaviour : public TListBehaviour
{
public:
    explicit TDetailBehaviour(const TDetailListController *list) : m_detail(list) {}

    bool IsAutoEdit() const override { return m_detail->AutoEditRule && m_detail->AutoEditRule(); }
    // A frame has no node of its own: its record dialog was opened with the right.
    bool HasInsertRight() override { return !List().Node() || TListBehaviour::HasInsertRight(); }
    // The frame's own refresh follows a delete that went ahead.
    void Reopen() override {}

private:
    const TDetailListController *m_detail;
};

} // namespace

TDetailListController::TDetailListController()
{
    SetBehaviour(std::make_unique<TDetailBehaviour>(this));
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

bool TDetailListController::ConfirmRowsDelete()
{
    if (GridDataSet() != Dataset())
        return TListController::ConfirmRowsDelete();
    return FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить строку?"), TMsgKind::Confirmation, mbYes | mbNo) ==
           mrYes;
}
