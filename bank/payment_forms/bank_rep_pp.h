#pragma once

// The printed payment order: the template gets the order, its sum laid out
// for the bank form ("SummaCur"), parameters of the recipient ("ORGSRC<code>")
// and of the payer ("ORGTGT<code>") and the function ToText, the sum in
// words of the order's currency.

#include "report/flow_report_forms.h"

class TpdBankPdDocCur;

// The sum in groups of three digits from the right, the decimal separator and
// the decimals set apart by a blank, as the bank form boxes them: 1234567.89
// with two decimals is "1 234 567 ,89" (the locale's separator), 123.45
// " 123 ,45", 1234567 without decimals "1 234 567 ".
QString BankFormSumText(double sum, int decimals, QChar separator);

class TFormBankRepPP : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBankRepPP, TFormBaseReport)

public:
    explicit TFormBankRepPP(QWidget *owner = nullptr);
    static QString GetRevision() { return QStringLiteral("0"); }
    static int GetTreeID() { return 46006; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The rows: the order of the report's parameter (its identifier).
    void BuildReportList() override;
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override;

private:
    // The row being printed, else the first.
    TpdBankPdDocCur *CurrentOrder() const;
};

void RegisterBankRepPP();
