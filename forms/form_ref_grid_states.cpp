/*
 * Holds a single process-wide, non-owning pointer to the installed record-state provider.
 */
#include "form_ref_grid_states.h"

namespace {
IRecordStates *g_states = nullptr;
}

void SetRecordStates(IRecordStates *states)
{
    g_states = states;
}

IRecordStates *RecordStates()
{
    return g_states;
}
