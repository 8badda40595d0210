/*
 * Gives the finance engine its editing dialogs: each interface method hands its card class to one
 * shared helper, which opens the stored document and turns the dialog's result into saved or not
 * saved.
 */
#include "exports/fin_finance_forms_ui.h"

#include "cardpay/fin_card_money_card.h"
#include "form_services.h"
#include "moneycards/fin_money_card.h"
#include "moneydoc/fin_money_doc.h"
#include "process/proc_operations.h"

namespace {

// The card of the class on the stored document, in edit mode; true when the
// user saved it.
bool EditInCard(const TFormClass &cardClass, TpdFlowDoc *doc, int treeNum)
{
    TParamsFlowEdit params;
    params.Session = doc->GetSession();
    params.EditObject = doc;
    params.EditMode = emEdit;
    // EditCardNumbers passes 0, so its card opens without a tree node being looked up.
    if (treeNum != 0 && FormServices())
        params.TreeNode = FormServices()->FindTreeNodeByNum(treeNum);
    return ExecuteEditDialog(cardClass, &params) == erSaved;
}

} // namespace

bool TFinanceFormsUI::EditTransfer(TpdFinMoneyDoc2Transfer *doc, int treeNum)
{
    return EditInCard(TFormFinMoneyDoc2DlgTransfer::Class(), doc, treeNum);
}

bool TFinanceFormsUI::EditCardNumbers(TpdFinMoneyDoc2CrCheck *doc)
{
    return EditInCard(TFormFinMoneyDoc3OrgDlgCrCheck::Class(), doc, 0);
}

void InstallFinanceFormsUI()
{
    // Static because the pointer handed to SetFinanceUI must outlive this call.
    static TFinanceFormsUI ui;
    if (!FinanceUI())
        SetFinanceUI(&ui);
}
