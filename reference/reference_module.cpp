#include "reference_module.h"

#include "ref_nsi_books.h"

void RegisterReferenceModule()
{
    RegisterReferenceBooks();
}
