#pragma once

// The exporters that turn an inventory document into one primary document
// for the accounting entries: one detail per balance article of its lines,
// and a VAT detail each when the finance settings name a VAT article.

#include "doc/tmc_doc.h"
#include "fw_ptr.h"
#include "primary/fin_export.h"

class TExportTmc : public TExportWithBalance
{
public:
    // The supplier organisation, the recipient organisation and the
    // contract of the group's document: none here.
    virtual void GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID);
    // The group's sum, VAT sum and accounting sum: none here.
    virtual void GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch);

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override;
    // The detail's balance articles: the document's debited, the first
    // line's credited.
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;

    // A registration number as a number; 0 when it is not one.
    static double NumRegValue(const QString &numReg);

protected:
    // The document of the group's first line (loaded once per document).
    TpdTmcDoc *GroupDoc(TPDList *group);

private:
    TFWPtr<TpdTmcDoc> m_doc;
};

// An issue to an organisation: the recipient is the document's; the first
// line's balance article is debited.
class TExportOutTmc : public TExportTmc
{
public:
    void GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID) override;
    void GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch) override;
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override;
};

// A receipt from an organisation: the supplier is the document's.
class TExportTmcInOrg : public TExportTmc
{
public:
    void GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID) override;
    void GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch) override;
};

// A write-off: as an issue, but the accounting sum is the lines' whole sum.
class TExportTmcWoff : public TExportOutTmc
{
public:
    void GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch) override;
};
