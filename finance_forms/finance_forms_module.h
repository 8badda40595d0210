#pragma once

// The finance module's list forms, cards, journals and report forms,
// registered once per program (a second call changes nothing).
void RegisterFinanceFormsModule();
