#include "reference_module.h"

#include "ref_nsi_books.h"
#include "ref_org_list.h"
#include "ref_sequences.h"

void RegisterReferenceModule()
{
    RegisterReferenceBooks();
    RegisterSequences();
    RegisterOrgModule();
}
