/*
 * Supplies the contracts journal. The form's constructor fixes the object class, the list class
 * and the columns, while the behaviour made in CreateBehaviour picks the query from the list
 * number whenever a list is built. List 2 reads its organisation from the grid's parameters at
 * that moment, so the filter value has to be set beforehand.
 */
#include "entcontracts/fin_ent_contract_forms.h"

#include "entcontracts/fin_ent_contract.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "list/list_params.h"
#include "nsi/ref_nsi.h"
#include "services/fin_services_forms.h"
#include "sql/sql_file_list.h"

class TFormFinEntContract::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // 1: the contracts valid in the working period under the journal's
    // condition; 2: the contracts that may be parents of another contract of
    // the organisation given as the filter value.
    TPDList *CreateNumberedList() override
    {
        switch (List().ListNumber) {
        case 1: return TpdFinEntContractList::CreateByPeriodFilter(List().Session(), WhereCondition());
        case 2:
            // Without a filter the query still runs, bound to an empty identifier; a filter that
            // cannot be converted throws before the query is started.
            return ListBySQLFile<TpdFinEntContractList>(List().Session(), TpdFinEntContract::Class(),
                                                        QStringLiteral("CreateParentByOrgID"),
                                                        {{QStringLiteral("OrgID"), IDValue(FilterOrg())}}, true);
        default: return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        }
    }

private:
    TObjectID FilterOrg()
    {
        // A grid without parameters counts as having no filter, the same as a null or invalid
        // value.
        TParamsCxGrid *params = Owner().GridParams();
        const QVariant filter = params ? params->FilterValue : QVariant();
        if (filter.isNull() || !filter.isValid())
            return TObjectID();
        try {
            return IDFromValue(filter);
        } catch (const Exception &) {
            // The conversion error is replaced by one that shows the rejected value: if "abc" is
            // refused, the message ends in "abc".
            throw Exception(QStringLiteral("Неверное значение фильтра: ") + filter.toString());
        }
    }
};

TFormFinEntContract::TFormFinEntContract(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Договора"));
    ListController().SetObjectClass(&TpdFinEntContract::Class());
    ListController().SetListClass(&TpdFinEntContractList::Class());
    // The first element spells out std::pair so that the list's type can be deduced; the bare
    // braces after it convert to that type. Captions hold Cyrillic and need fromUtf8, field paths
    // are plain ASCII.
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "DatReg"},
                                         {"Организация", "Org.Name"},
                                         {"Наименование", "Name"},
                                         {"С", "DatBeg"},
                                         {"По", "DatEnd"},
                                         {"Адрес", "Address"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

std::unique_ptr<TListBehaviour> TFormFinEntContract::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterInvoiceBasisForms()
{
    static bool registered = false;
    if (registered)
        return;
    // Raised before the registrations, so a nested call returns at once.
    registered = true;
    RegisterServiceForms();
    RegisterFormClass(TFormFinEntContract::Class(), QStringLiteral("Договора"));
}
