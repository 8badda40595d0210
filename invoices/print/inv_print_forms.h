#pragma once

// The printed forms of one invoice or one proforma: the document is the one
// row of "FDataset"; its lines and the records it names (the organisations,
// the own organisation, the contract) are datasets of their own that follow
// the current document. The rows are built for report kind 1 only, the kind
// a document's print entry passes.

#include "fw_ptr.h"
#include "report/flow_report_forms.h"

#include <memory>
#include <vector>

class TPDList;
class TPDListDataset;

class TFormInvoicePrintBase : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormInvoicePrintBase, TFormBaseReport)

public:
    explicit TFormInvoicePrintBase(QWidget *owner = nullptr);
    ~TFormInvoicePrintBase() override;
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    // The template of a print entry is read below the reports folder (where
    // the packed templates are copied too); a missing one is refused with
    // its name before any window opens. An entry "-<class>" hands the class
    // name and its file as the template path; without a file the form's
    // class name with ".frf" is taken.
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &printKind, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);

    // The document of the key, for report kind 1; no rows otherwise.
    void BuildReportList() override;
    // The document is known: the settings page is never needed.
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    void AddTemplateDatasets(TPrintEngine &engine) override;

    // The document the rows stand on; null without rows.
    TPDObject *CurrentDocument() const;
    // A dataset of the current document's details by name (any case).
    TPDListDataset *Details(const QString &name) const;

protected:
    // The datasets' names; called once by a constructor.
    void DeclareDetails(std::initializer_list<const char *> names);
    // Fills the details from the document (null: empty details); each
    // printed form gives its own.
    virtual void ShowDetails(TPDObject *doc) { Q_UNUSED(doc); }
    // Shows a list of the document's (not owned) or a list of its own.
    void ShowList(const QString &name, TPDList *list, bool owned);
    // A list of its own holding the record of the identifier, none for none.
    void ShowRecord(const QString &name, const TPDClass &pdClass, TObjectID id);
    // The current document's details brought up to date.
    void RefreshDetails();

private:
    struct TDetail;
    std::vector<std::unique_ptr<TDetail>> m_details;
};

// One invoice with its lines, its two organisations, the own organisation,
// its contract and its currency.
class TFormAccountPrintBase : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormAccountPrintBase, TFormInvoicePrintBase)

public:
    explicit TFormAccountPrintBase(QWidget *owner = nullptr);

protected:
    void ShowDetails(TPDObject *doc) override;
};

// "Счета": one issued invoice.
class TFormAccountReport : public TFormAccountPrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormAccountReport, TFormAccountPrintBase)

public:
    explicit TFormAccountReport(QWidget *owner = nullptr);
    static int GetTreeID() { return 12043; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "BossName", "NDSRate", "NameJob", "ORGSRC…" (the recipient's
    // parameter) and "ORGTGT…" (the supplier's).
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
};

// "Печать исполнительного счета": one received invoice.
class TFormRepFinAccount : public TFormAccountPrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinAccount, TFormAccountPrintBase)

public:
    explicit TFormRepFinAccount(QWidget *owner = nullptr);
    static int GetTreeID() { return 12064; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
};

// "Печать проформы": one proforma.
class TFormRepProforma : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepProforma, TFormInvoicePrintBase)

public:
    explicit TFormRepProforma(QWidget *owner = nullptr);
    static int GetTreeID() { return 12079; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "ORGSRC…" (the proforma organisation's parameter) and "ORGTGT…" (the
    // own organisation's).
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

// The organisation parameter a variable "ORGSRC_<code>" (of src) or
// "ORGTGT_<code>" (of tgt) names by its text from the eighth character on;
// false for any other variable.
bool OrgParamVariable(TDMSession *session, const QString &name, TObjectID src, TObjectID tgt, QVariant &value);

// The mean VAT rate of an invoice's lines; empty for an invoice without lines.
QVariant MeanLineRate(TPDObject *account);
// The lines' descriptions, each followed by ". ".
QString JoinedJobNames(TPDObject *account);

// The forms in the form and report registries; safe to call again.
void RegisterInvoicePrintForms();
