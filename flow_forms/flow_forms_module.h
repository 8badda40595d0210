#pragma once

// The document-flow forms: the report runner and its script functions,
// registered once per program with the flow engine's module.
void RegisterFlowFormsModule();
// Withdraws what the module offers the printed-form engine.
void UnregisterFlowFormsModule();
