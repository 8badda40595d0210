/*
 * Offers entry-field names for picking. The constructor binds the list controller to its row and
 * list classes, builds the columns and declares the dataset fields from them; on loading, the
 * behaviour turns the list number and the filter value into a settings list. PickField of the
 * operation dialog opens it with number 1 or 2 and reads back NamePd.
 */
#include "operation_forms/wire_doc_detail_form.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_columns.h"
#include "operations/wire_doc_detail.h"

class TFormWireDocDetail::TBehaviour : public TFormBehaviour<TFormWireDocDetail, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        const TParamsCxGrid *params = Owner().GridParams();
        // The filter is read as the text of a single identifier, the shape PickField sends through
        // IDToStr; with no grid parameters an empty text is converted instead.
        const TObjectID process = StrToID(Variant::ToString(params ? params->FilterValue : QVariant()).trimmed());
        switch (List().ListNumber) {
        case 1: return TpdWireDocDetailList::CreateFromSettings(List().Session(), wfkDocument, process);
        case 2: return TpdWireDocDetailList::CreateFromSettings(List().Session(), wfkLines, process);
        default: return TListBehaviour::CreateNumberedList();
        }
    }
};

TFormWireDocDetail::TFormWireDocDetail(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdWireDocDetail::Class());
    ListController().SetListClass(&TpdWireDocDetailList::Class());
    setWindowTitle(QStringLiteral("Поля pd"));
    BuildMoneyColumns(Grid(), {QStringLiteral("Поля pd")},
                      {{"Название", "NamePd"}, {"Значение", "FValue"}, {"Примечание", "DocInfo"}});
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdWireDocDetail::staticMetaObject, Grid());
}

void TFormWireDocDetail::FormShow()
{
    TFormBaseEQGrid::FormShow();
    // A negative index means the grid has no such column, so there is nothing to hide or show.
    const int value = MoneyColumnOf(Grid(), QStringLiteral("FValue"));
    if (value >= 0)
        Grid()->SetColumnVisible(value, ListController().ListNumber > 2);
}

std::unique_ptr<TListBehaviour> TFormWireDocDetail::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterWireDocDetailForm()
{
    if (!FindFormClass(TFormWireDocDetail::Class().ClassName()))
        RegisterFormClass(TFormWireDocDetail::Class(), QStringLiteral("Поля pd"));
}

void UnregisterWireDocDetailForm()
{
    UnRegisterFormClass(TFormWireDocDetail::Class());
}
