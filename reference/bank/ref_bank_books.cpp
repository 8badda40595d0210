/*
 * Runs the four bank registrations in a fixed order, once per process however often it is called.
 */
#include "bank/ref_bank_books.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_bank_forms.h"

void RegisterBankBooks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterBanks();
    RegisterOrgBankAccounts();
    RegisterBankSchema();
    RegisterBankForms();
}
