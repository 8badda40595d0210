#pragma once

// The journal's export of the chosen payment orders to a bank-client file
// of the BPS bank or of Priorbank: refused as a whole while any of them is
// in work or matched to a statement; the file is chosen, created anew and
// written in the order of the choice, each order written moving to status
// 4; the statuses are committed and a tray notice names the file, also when
// writing stops on an error, which is then raised.

#include "fw_ptr.h"

#include <QString>
#include <functional>
#include <vector>

class TDMSession;
class TpdFlowDoc;

enum class TBankClient
{
    Bps,
    Prior
};

// The file the user chooses to save to; empty when cancelled. The default
// asks with the system's save dialog.
using TBankExportFileHook =
    std::function<QString(const QString &filter, const QString &folder, const QString &fileName)>;
void SetBankExportFileHook(TBankExportFileHook hook);

QString BankExportRefusalMessage();

struct TBankExportRun
{
    TBankClient client = TBankClient::Bps;
    // Priorbank's record type; 0 lets each order choose.
    int forcedType = 0;
    // Around the writing: the grid frozen (true) and given back (false).
    std::function<void(bool frozen)> freeze;
    // After the commit: the journal shown again.
    std::function<void()> refresh;
};

// The file written, or empty when the user cancelled.
QString ExportOrdersToBankFile(TDMSession *session, const std::vector<TFWPtr<TpdFlowDoc>> &docs,
                               const TBankExportRun &run);
