#pragma once

// The finance procedures open no window: what they ask of the user goes
// through this interface, installed by the finance forms when they start
// and by tests with scripted answers. Without one (scheduled work, a bare
// test) every dialog counts as cancelled.

#include "fw_types.h"

class TpdFinMoneyDoc2Transfer;
class TpdFinMoneyDoc2CrCheck;

class IFinanceUI
{
public:
    virtual ~IFinanceUI() = default;
    // The transfer card ("Переброска денег") on a new stored document, with
    // the task-tree node of its process; false when the user cancels.
    virtual bool EditTransfer(TpdFinMoneyDoc2Transfer *doc, int treeNum) = 0;
    // The card-number allocation card ("Разноска по номерам кредитных
    // карт") on a stored document; false when the user cancels.
    virtual bool EditCardNumbers(TpdFinMoneyDoc2CrCheck *doc) = 0;
};

// Installs the implementation (not owned); null removes it.
void SetFinanceUI(IFinanceUI *ui);
IFinanceUI *FinanceUI();
