#pragma once

// The proforma's own debt record on its close and open, and the export that
// makes an issued invoice of a proforma.

#include "fw_types.h"

class TpdFinAccountSale;
class TpdFinProforma;

// Appends a copy of every proforma line to a sale invoice without lines,
// each priced through the line's own recalculation, and saves the lines.
// accountId is the invoice's identifier the lines are stored under.
void FillFromProforma(TpdFinAccountSale *account, TpdFinProforma *proforma, TObjectID accountId);

// Registers "CloseProforma", "OpenProforma" and "ExportAccountSaleFromProforma".
void RegisterProformaProcs();
