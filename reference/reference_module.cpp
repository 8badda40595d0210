#include "reference_module.h"

#include "ref_sequences.h"

void RegisterReferenceModule()
{
    RegisterSequences();
}
