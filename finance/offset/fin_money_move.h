#pragma once

// Money passed from one cashier of an own organisation to another, and the
// kinds of money work without counterparty money that a new database offers
// (offsets, conversions, cashier moves).

#include "moneydoc/fin_money_doc.h"

#include <QStringList>

class TpdFinMoneyConvMol : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyConvMol, TpdFinMoneyDoc2)

public:
    static QString GetClassCaption() { return QStringLiteral("Документ по перемещению"); }

    // Refused for an imported document unless it is worked on in a list.
    bool CanReopen() override;
    void RecalcTotals() override;
    // Both organisations are chosen on the card: a department sets none.
    bool TakesOrgFromPdr() override { return false; }
    // The target cashier's money from "GetSumInKassa"; 0 while not idle.
    double CalcCashRest() override;

protected:
    TpdFinMoneyConvMol() = default;
};

// The process codes a new database gives the journal node treeNum for these
// kinds (empty for another node).
QStringList OffsetProcessCodes(int treeNum);

// The move class and its mapper, the conversion classes, the processes of a
// new database; safe to call again.
void RegisterOffsetDocuments();
