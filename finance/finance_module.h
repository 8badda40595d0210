#pragma once

// The finance books, settings, money documents and their procedures as a
// module: classes, mappers, procedures and schema scripts, registered once
// per program (a second call changes nothing).
void RegisterFinanceModule();
