#include "bank_module.h"

#include "docs/bank_pd_doc.h"

void RegisterBankModule()
{
    RegisterBankPdDocs();
}
