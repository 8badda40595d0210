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

// A primary document per article of an invoice with the sums of the
// article's lines, and, when asked, a separate VAT detail of them. No
// procedure runs it yet: the registered exports make one document per
// invoice.
class TExportAccountInOut : public TExportWithBalance
{
public:
    TpdFinAccount *Account = nullptr;

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    // The supplier and the recipient of the primary document: none here.
    virtual void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID);
};

// A received invoice: the supplier is the invoice's.
class TExportAccountIn : public TExportAccountInOut
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID) override;
};

// An issued invoice: the recipient is the invoice's.
class TExportAccountOut : public TExportAccountInOut
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID) override;
};

// Registers "ExportAccount" and "ExportAccountSale"; a second call changes nothing.
void RegisterInvoiceExports();
