#pragma once

// The finance engine's dialogs as the money-document cards: installed when
// the finance forms start, unless an interface is installed already.

#include "exports/fin_finance_ui.h"

class TFinanceFormsUI : public IFinanceUI
{
public:
    bool EditTransfer(TpdFinMoneyDoc2Transfer *doc, int treeNum) override;
    bool EditCardNumbers(TpdFinMoneyDoc2CrCheck *doc) override;
};

void InstallFinanceFormsUI();
