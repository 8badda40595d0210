#pragma once

// The printed reconciliation act: the act of the key (report kind 1) with
// its counterparty and contract, its account lines by date, its payment
// lines merged per money document and sorted by payment currency and date,
// and its turnover rows.

#include "report/flow_report_forms.h"

class TPDList;
class TPDListDataset;
class TpdActSverkiDoc;

class TFormFinActSverkiReport : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinActSverkiReport, TFormBaseReport)

public:
    explicit TFormFinActSverkiReport(QWidget *owner = nullptr);
    ~TFormFinActSverkiReport() override;

    static int GetTreeID() { return 12044; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    // The template of a print entry is read below the reports folder; a
    // missing one is refused with its name.
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &printKind, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The act of the key as the one row of the list.
    void BuildReportList() override;
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "ORG<x><code>": the counterparty's parameter of that code.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    // The datasets of the current act: "OrgDataset", "ContractDataset",
    // "AccountDataset", "PaymentDataset", "OborotDataset", and "ActDataset"
    // (the act once more, one row: the sections' headings stand on it).
    TPDListDataset *Details(const QString &name) const;
    TpdActSverkiDoc *CurrentAct() const;

protected:
    void AddTemplateDatasets(TPrintEngine &engine) override;

private:
    // The lists of the act the act dataset stands on.
    void LoadAct(TpdActSverkiDoc *act);

    struct TDetail;
    std::vector<std::unique_ptr<TDetail>> m_details;
};

// The report form, and its node and print entries in a new database.
void RegisterActSverkiReport();
