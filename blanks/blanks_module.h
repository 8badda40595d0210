#pragma once

// The strict-accountability blanks as a module: classes, mappers, schema
// scripts and forms, registered once per program (a second call changes
// nothing).
void RegisterBlanksModule();
// Takes the module's forms out of the form registry.
void UnregisterBlanksForms();
