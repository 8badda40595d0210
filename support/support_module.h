#pragma once

// Customer support as a module: the CRM jobs and their books, their forms,
// the new-job search and the CRM monitor, registered once per program (a
// second call changes nothing).
void RegisterSupportModule();
