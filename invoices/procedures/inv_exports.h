#pragma once

// The exports that turn an invoice into a primary document: one document per
// invoice, one detail per financial article carrying the sums of all the
// article's lines.

#include "invoicestore/fin_account_store.h"
#include "primary/fin_export.h"

class TExportAccount : public TExportWithBalance
{
public:
    // The invoice whose lines are exported; owned by the caller.
    TpdFinAccount *Account = nullptr;

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;

    // The invoice's registration number as a number; 0 when it is not one.
    static double NumRegValue(const QString &numReg);
};

// An issued invoice: the line's balance article is the debited one.
class TExportAccountSale : public TExportAccount
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// Registers "ExportAccount" and "ExportAccountSale"; a second call changes nothing.
void RegisterInvoiceExports();
