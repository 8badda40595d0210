#pragma once

// The invoices as a module: the procedures the business processes of
// invoices name, registered once per start (a second call changes nothing).
void RegisterInvoicesModule();
