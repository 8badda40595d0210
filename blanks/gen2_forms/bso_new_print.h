#pragma once

// The printed form of a second-generation blank document (receipt, issue or
// movement): one row per line with its series, numbers, count and price,
// under the document's kind, number, date, source and target.

#include "fw_ptr.h"
#include "report/flow_report_forms.h"

class TpdBSODocNew;

class TFormRepBsoNewDoc : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepBsoNewDoc, TFormBaseReport)

public:
    explicit TFormRepBsoNewDoc(QWidget *owner = nullptr);
    ~TFormRepBsoNewDoc() override;
    static QString GetPackageName() { return QStringLiteral("bso_new_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The rows: the lines of the document of ReportKey.
    void BuildReportList() override;
    // Always passes: the rows are built for the document.
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "Kind" (the process, else the class caption), "Num1", "Dat1", "Src", "Tgt".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    TpdBSODocNew *Document() const { return m_doc.get(); }

private:
    TFWPtr<TpdBSODocNew> m_doc;
};

void RegisterBsoNewPrintForm();
