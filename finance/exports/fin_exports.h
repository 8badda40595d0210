#pragma once

// The finance export procedures: the exporters that turn money documents, or
// their lines, into primary documents of the next business process, and the
// procedures that copy a money document into its counterpart or book it into
// a cashier report. They run inside the flow engine's transaction and open
// no window.

#include "primary/fin_export.h"

class TpdFinMoneyDoc;
class TpdFinMoneyDocContract;

// The first-generation line exporters: one primary document per organisation
// and contract, one detail per currency and article of its lines, and a VAT
// detail when asked. Doc is the source document whose lines are exported.
class TExportFin : public TExportWithBalance
{
public:
    TpdFinMoneyDoc *Doc = nullptr;

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    // The counterparties and the registration date of the target document.
    virtual void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group);
    // The sum of the first detail.
    virtual double GetGroupSum(TPDList *group);

    static TpdFinMoneyDocContract *Line(TPDList *group, int index = 0);
    static double SumOf(TPDList *group, double (TpdFinMoneyDocContract::*value)() const);

protected:
    TExportFin() = default;
};

class TExportBankIn : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

class TExportBankOut : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

class TExportPayAccount : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

class TExportAvansReport : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

class TExportKassaOrgIn : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

class TExportKassaOrgOut : public TExportFin
{
public:
    void GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group) override;
    double GetGroupSum(TPDList *group) override;
};

// The "New" variants post their details between the balance accounts kept
// on the document and on its lines.
class TExportBankInNew : public TExportBankIn
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TExportBankOutNew : public TExportBankOut
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TExportKassaOrgInNew : public TExportKassaOrgIn
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TExportKassaOrgOutNew : public TExportKassaOrgOut
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TExportAvansReportNew : public TExportAvansReport
{
public:
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// A whole cash document as one primary document with one detail.
class TExportKassaOnMol : public TExportWithBalance
{
public:
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TExportKassaOnMolNew : public TExportKassaOnMol
{
public:
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// The lines of a penalty document: one primary document per penalty
// document (keys "DocId"), one detail per line (keys "ID") with the line's
// currency and penalty.
class TExportFinMoneyFine : public TExportWithBalance
{
public:
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// The lines of an exchange-rate difference document: one primary document per
// organisation, appendix and person, one detail per currency, account pair and
// analytics with the national-currency difference of the group.
class TExportKursRazn : public TExportWithBalance
{
public:
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

// One primary document per line of a money document (keys "ID"), between the
// own organisation and the counterparty in the direction of the document.
class TExportBank : public TExportWithBalance
{
public:
    ~TExportBank() override;
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;

protected:
    // The document of the group's line, loaded as the class its own process
    // names, and whether it is outgoing.
    TpdFinMoneyDoc2 *LineDoc(TPDList *group);
    bool Outgoing(TPDList *group);
    static TpdFinMoneyLine2Org *Line(TPDList *group);
    // The detail values both exporters share.
    void FillLineDetail(TpdPrimaryDocDetail *detail, TPDList *group, TObjectID sr, TObjectID ob);

private:
    TpdFinMoneyDoc2 *m_doc = nullptr;
};

// A bank check: always from the counterparty to the own organisation, with
// the analytics item whose code is the number of the line's debt.
class TExportCheck : public TExportBank
{
public:
    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// Registers the export procedures with the flow engine.
void RegisterFinanceExports();

class TFlowExportFactory;
// The procedures that copy a money document or book it into a cashier
// report; part of RegisterFinanceExports.
void RegisterCopyingExports(TFlowExportFactory *factory, const QString &revision16, const QString &revision11);
// The procedures that end in a dialog (see IFinanceUI).
void RegisterDialogExports(TFlowExportFactory *factory, const QString &revision);
