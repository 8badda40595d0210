/*
 * Registers the money journals first, then the list of payment lines.
 */
#include "moneydoc/fin_money_doc_forms.h"

#include "moneydoc/fin_money_journals.h"
#include "moneydoc/fin_money_lists.h"

void RegisterMoneyDocForms()
{
    RegisterMoneyJournals();
    RegisterMoneyLineList();
}
