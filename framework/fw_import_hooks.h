#pragma once

// What the import hooks of fw_pdobject.h hold now, for the forms that install
// them for one run and for their tests.

// Whether a form has the hook for unmatched records installed
// (SetFindExistingHandler).
bool HasFindExistingHandler();
