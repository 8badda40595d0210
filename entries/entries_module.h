#pragma once

// The accounting entries as a module: classes, mappers, schema scripts and
// forms, registered once per start (a second call changes nothing).
void RegisterEntriesModule();
// Stops the module: its classes and forms leave the registries, and the next
// start registers them again.
void UnregisterEntriesModule();
