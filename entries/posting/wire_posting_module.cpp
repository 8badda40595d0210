#include "posting/wire_posting_module.h"

#include "form_progress.h"
#include "posting/wire_export_process.h"
#include "posting/wire_posting_procs.h"

void RegisterWirePosting()
{
    // The generator itself knows no widget: its progress reaches the wait
    // window only through this display.
    SetWireProgressDisplay(
        [](const QString &caption, int position, int percent) { WaitFormProgress(caption, position, percent); });
    RegisterWirePostingProcs();
}

void UnregisterWirePosting()
{
    UnregisterWirePostingProcs();
    SetWireProgressDisplay(nullptr);
}
