#pragma once

#include "fw_types.h"

#include <QHash>
#include <QIcon>
#include <QList>

class TDMSession;

// The record states (flow_condition) served to the list forms.
void InstallShellRecordStates();

// The pictures of the icon table, one per row in the table's order; a row
// without a readable picture keeps its place with a null icon. positions,
// when given, receives each row's place by its identifier.
QList<QIcon> LoadIconImages(TDMSession *session, QHash<TObjectID, int> *positions = nullptr);
