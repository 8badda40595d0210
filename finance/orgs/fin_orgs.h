#pragma once

// The finance books of own organisations and of bank services: classes,
// mappers, schema scripts and task-tree nodes. Safe to call again.
void RegisterFinanceOrgBooks();
