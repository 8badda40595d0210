/*
 * Makes the money-document part known to the program: first the document, line and payment classes
 * with their captions, then the mappers, the Kassir schema and the script of the task tree. The
 * whole sequence runs at most once in a program run, however often it is called.
 */
#include "fw_dm.h"
#include "moneydoc/fin_kassir_store.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_doc_dm.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "moneydoc/fin_money_line.h"

void RegisterMoneyDocuments()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call that comes back here during registration returns at
    // once instead of registering the classes twice.
    registered = true;
    RegisterPDClass(TpdFinMoneyDoc2::Class(), TpdFinMoneyDoc2::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2Tov::Class(), TpdFinMoneyDoc2Tov::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2Out::Class(), TpdFinMoneyDoc2Out::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2OutTov::Class(), TpdFinMoneyDoc2OutTov::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2Bank::Class(), TpdFinMoneyDoc2Bank::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2BankCredit::Class(), TpdFinMoneyDoc2BankCredit::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2CrCheck::Class(), TpdFinMoneyDoc2CrCheck::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDoc2Assist::Class(), TpdFinMoneyDoc2Assist::GetClassCaption());
    // The report and transfer kinds have no caption of their own.
    RegisterPDClass(TpdFinMoneyDoc2Report::Class(), QString());
    // Journal processes store class names as text, so a class offered there, such as this one,
    // needs its registration here.
    RegisterPDClass(TpdFinMoneyDoc2Transfer::Class(), QString());
    RegisterPDClass(TpdFinMoneyLine2Org::Class(), TpdFinMoneyLine2Org::GetClassCaption());
    RegisterPDClass(TpdFinMoneyDocPay::Class(), TpdFinMoneyDocPay::GetClassCaption());
    RegisterMoneyDocMappers();
    RegisterKassirSchema();
    RegisterMoneyDocTree();
}
