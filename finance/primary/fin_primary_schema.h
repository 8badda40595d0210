#pragma once

#include <QtGlobal>

// The journal's node, the numbering and the process a new database gets.
constexpr qint64 PrimaryDocNodeID = -12007;
constexpr qint64 PrimaryDocSequenceID = -1200701;
constexpr qint64 PrimaryDocProcessID = -1200701;

void RegisterPrimarySchema();
