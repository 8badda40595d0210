#pragma once

// The document-flow engine as a module: its classes, mappers and schema
// scripts, registered once per program.
void RegisterFlowModule();
void RegisterFlowSchema();
// Gives the shell's browsers of registered items the engine's procedure
// registries, data forms and processes.
void InstallFlowBrowserRegistry();
