#pragma once

// The open procedures of money documents: each undoes what a close or an
// export did when a document is re-opened, or refuses the re-opening.

// Registers the open procedures with the flow engine.
void RegisterFinanceOpens();
