#pragma once

// One numbered blank followed by its airline code and number: the history of
// the receipts that held it.

#include "report_forms/bso_report_shared.h"

class QGroupBox;
class QLineEdit;

constexpr int BsoKindNumberHistory = 1;

// The number of a blank's number text; a text that is no number raises
// "'<text>' не является числом".
double BsoNumberOfText(const QString &text);

// "Бланк": "Код А/к" edKodAvia (mask "999") and "№ БСО" edNum (mask
// "9999999999"); every change of either marks the form's data stale.
QGroupBox *AddBsoNumberEditors(TFormBaseReportBase *form, QLineEdit *&kodAvia, QLineEdit *&number);

class TFormRepNum : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepNum, TFormBsoReport)

public:
    explicit TFormRepNum(QWidget *owner = nullptr);

    static int GetTreeID() { return 6044; }

    // "Не заполнена шапка!" when the code or the number is empty.
    bool CheckSettings() override;
    // The receipts' packs holding the number.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "KodAvia" and "Num".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    QLineEdit *edKodAvia = nullptr;
    QLineEdit *edNum = nullptr;
};

void RegisterBsoNumberReports();
void UnregisterBsoNumberReports();
