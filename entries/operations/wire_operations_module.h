#pragma once

// The accounting operations with their entry settings and the entry-field
// settings: classes, mappers and the columns they add to the finance tables.
void RegisterWireOperationSettings();
void UnregisterWireOperationSettings();
