#pragma once

// The money reports of the invoices module: the printed money document
// handed to a cashier ("Печать доверенности") and the money rests of every
// cash desk and account at a date ("Остатки в кассе").

#include "print/inv_print_forms.h"

class QDateEdit;

class TFormRepFinMoneyDoc : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinMoneyDoc, TFormInvoicePrintBase)

public:
    explicit TFormRepFinMoneyDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 12075; }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

class TFormFinRepMoneyRest : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMoneyRest, TFormBaseReport)

public:
    explicit TFormFinRepMoneyRest(QWidget *owner = nullptr);
    static int GetTreeID() { return 51085; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // No check: the report builds its own rows.
    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageGridBit; }
    QDateEdit *DateEdit() const { return m_date; }

protected:
    void FormShow() override;

private:
    QDateEdit *m_date;
};

void RegisterMoneyReports();
