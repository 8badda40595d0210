#pragma once

// The document-flow engine as a module: its classes, mappers and schema
// scripts, registered once per program.
void RegisterFlowModule();
void RegisterFlowSchema();
