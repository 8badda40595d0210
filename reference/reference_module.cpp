#include "reference_module.h"

void RegisterReferenceModule()
{
}
