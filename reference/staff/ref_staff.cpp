#include "ref_staff.h"

#include "ref_employes.h"
#include "ref_pdr.h"
#include "ref_people.h"
#include "ref_staff_forms.h"

void RegisterStaffBooks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPeople();
    RegisterPdr();
    RegisterEmployes();
    RegisterStaffSchema();
    RegisterStaffForms();
}
