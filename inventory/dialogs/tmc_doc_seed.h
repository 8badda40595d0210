#pragma once

// What a new database gives the inventory documents: the document types the
// close checks the parties by, and under the journal's node a business
// process for each kind a storekeeper creates (receipt, opening rests, move,
// hand-over for use, disposal to an organisation, write-off),
// with its numbering, its dialog, its create procedure, the receiving half
// of a move and its printed form.

#include <QString>

inline constexpr char TmcInOrgProcessKod[] = "TMC_IN_ORG";
inline constexpr char TmcMoveProcessKod[] = "TMC_MOVE";
inline constexpr char TmcInMoveProcessKod[] = "TMC_IN_MOVE";
inline constexpr char TmcWOffProcessKod[] = "TMC_WOFF";
inline constexpr char TmcRestProcessKod[] = "TMC_REST";
inline constexpr char TmcMoveWearProcessKod[] = "TMC_MOVE_WEAR";
inline constexpr char TmcOutOrgProcessKod[] = "TMC_OUT_ORG";

// The rows of a new database, in the order they are run.
QString TmcDocSeedSQL();
void RegisterTmcDocSeed();
