#pragma once

// The movement of one person's blanks over a period as a bound register:
// the receipt-expense book (a person required) and the card (any person,
// the chosen blank types printed).

#include "report_forms/bso_report_shared.h"

class QLineEdit;

constexpr int BsoKindBook = 1;

// What the book and the card share: the period, the blank types (with
// "Добавить" and "Удалить") and the person editor with its picker.
class TFormBsoPersonReport : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoPersonReport, TFormBsoReport)

public:
    explicit TFormBsoPersonReport(QWidget *owner = nullptr);

    // Rows of CreateMovementByTypes with the types, the person and the
    // checked period.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // The checked period (the printed forms' DatFrom and DatTo).
    TDateTime GetDateFrom() const override { return CheckedFrom; }
    TDateTime GetDateTo() const override { return CheckedTo; }
    // The base refresh; the operation field then stays read-only.
    void RefreshData() override;

    // Picks one person from book 6003 ("name;id", the current one offered);
    // the pick marks the data stale.
    void edpMolButtonClick();
    // The chosen person's identifier (null when none).
    TObjectID MolID() const { return m_molID; }
    void SetMol(TObjectID id, const QString &name);

    TqrbDBDateEdit *DateBegin = nullptr;
    TqrbDBDateEdit *DateEnd = nullptr;
    TBsoChosenRecords *Types = nullptr;
    QLineEdit *edpMol = nullptr;

protected:
    // The period check with its messages; the changed dates mark stale.
    bool CheckPeriodSettings();

private:
    TObjectID m_molID;
};

class TFormBsoRepBuck : public TFormBsoPersonReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepBuck, TFormBsoPersonReport)

public:
    explicit TFormBsoRepBuck(QWidget *owner = nullptr);

    static int GetTreeID() { return 51046; }

    // The period, then "Не выбран МОЛ!" without a person.
    bool CheckSettings() override;
    // "Period", "Boss" and "BookKeeper".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
};

class TFormBsoRepCard : public TFormBsoPersonReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepCard, TFormBsoPersonReport)

public:
    explicit TFormBsoRepCard(QWidget *owner = nullptr);

    static int GetTreeID() { return 51027; }

    // The period; the type text rebuilt.
    bool CheckSettings() override;
    // "Type" (also as "Types", the name a template can write).
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // Delete empties the person; a double click picks one.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The chosen types' names joined by ", ", or "Все.".
    QString TypeText;
};

void RegisterBsoBookReports();
void UnregisterBsoBookReports();
