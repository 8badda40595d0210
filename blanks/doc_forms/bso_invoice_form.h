#pragma once

// The receipt and issue invoice ("Приходно-расходная накладная") of one
// first-generation blank document: its rows are the packs the document
// creates or issues; its template names the sender, the receiver, the number
// and the date.

#include "fw_ptr.h"
#include "report/flow_report_forms.h"

class TpdBSODoc;
class TpdBSODocIn;
class TpdBSODocOut;

class TFormRepInvoice : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepInvoice, TFormBaseReport)

public:
    explicit TFormRepInvoice(QWidget *owner = nullptr);
    ~TFormRepInvoice() override;
    static QString GetRevision() { return QStringLiteral("0") + QStringLiteral("$Revision:1.0$"); }
    static int GetTreeID() { return 51017; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    // The rows: copies of the packs the document shows, by its kind.
    void BuildReportList() override;
    // Always passes: the rows are built for the document.
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "Org1", "Org2", "Num1", "Dat1".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    TpdBSODocIn *DocIn() const { return m_in.get(); }
    TpdBSODocOut *DocOut() const { return m_out.get(); }

private:
    // The document of the last build.
    TpdBSODoc *Document() const;

    TFWPtr<TpdBSODocIn> m_in;
    TFWPtr<TpdBSODocOut> m_out;
    // The last build was of a receipt.
    bool m_receipt = false;
};

void RegisterBsoInvoiceForm();
