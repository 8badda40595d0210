/*
 * Registers the staff books, their tables and forms once per process.
 */
#include "staff/ref_staff.h"

#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "staff/ref_staff_forms.h"

void RegisterStaffBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set first, so a nested call returns at once.
    registered = true;
    RegisterPeople();
    RegisterPdr();
    RegisterEmployes();
    RegisterStaffSchema();
    RegisterStaffForms();
}
