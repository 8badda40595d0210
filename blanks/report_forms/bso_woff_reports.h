#pragma once

// Used blanks written off: the act for a calendar month and the chosen
// persons, the act for any period grouped by person or by agent, and the
// summary of written-off blanks per holder for a month.

#include "report_forms/bso_report_shared.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class TFrameBsoAkFilter;
class TFrameMolFilter;
class TFrameOrgFilter;
class TFramePdrFilter;

constexpr int BsoKindWOffMols = 1;
constexpr int BsoKindWOffOrgs = 2;

// The month of a report: "Январь" to "Декабрь", none chosen at first.
QComboBox *NewBsoMonthBox(QWidget *parent);
// The year of a report, 1000 to 9999.
QSpinBox *NewBsoYearBox(QWidget *parent, int initial);
// The first and the last day of the month (0 January) of the year.
void BsoMonthPeriod(int month, int year, TDateTime &from, TDateTime &to);

class TFormBsoRepWOff : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepWOff, TFormBsoReport)

public:
    explicit TFormBsoRepWOff(QWidget *owner = nullptr);

    static int GetTreeID() { return 51089; }

    // A date and a month, else "Неверная дата!"; the period is the month.
    bool CheckSettings() override;
    // Written-off parts of the chosen persons, sorted by person.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "Period" and "AllCount".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // A date other than day zero gives the month and the year.
    void aDateExit();

    TqrbDBDateEdit *aDate = nullptr;
    QComboBox *edMonth = nullptr;
    QSpinBox *edYear = nullptr;
    TBsoChosenRecords *Mols = nullptr;
};

class TFormBsoRepWOff2 : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepWOff2, TFormBsoReport)

public:
    explicit TFormBsoRepWOff2(QWidget *owner = nullptr);

    static int GetTreeID() { return 10010; }

    // Its own period check (not the inherited one); kind 1 persons, 2
    // agents.
    bool CheckSettings() override;
    // Written-off parts grouped by person or agent name.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "Period", "AllCount", "AllSum", "GroupName", "PDListNum".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // Shows the group of the holder kind and empties the other's list.
    void rgPdrOrgClick();

    TqrbDBDateEdit *DateBegin = nullptr;
    TqrbDBDateEdit *DateEnd = nullptr;
    TBsoRadioGroup *rgPdrOrg = nullptr;
    TBsoChosenRecords *Orgs = nullptr;
    TBsoChosenRecords *Mols = nullptr;
    TBsoChosenRecords *Types = nullptr;
    QGroupBox *OrgGroup = nullptr;
    QGroupBox *MolGroup = nullptr;

protected:
    void FormShow() override;

private:
    void ApplyHolderKind();
};

class TFormBsoRepOutResult : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepOutResult, TFormBsoReport)

public:
    explicit TFormBsoRepOutResult(QWidget *owner = nullptr);

    static int GetTreeID() { return 10009; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // Passes only with a month chosen, silently.
    bool CheckSettings() override;
    // One row per holder of the month's written-off blanks.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "PeriodStart" and "PeriodEnd".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    QComboBox *edMonth = nullptr;
    QSpinBox *edYear = nullptr;
    QCheckBox *cbOrg = nullptr;
    QCheckBox *cbPdr = nullptr;
    QCheckBox *cbMOL = nullptr;
    TFrameOrgFilter *FrameOrgFilter1 = nullptr;
    TFramePdrFilter *FramePdrFilter = nullptr;
    TFrameMolFilter *FrameMolFilter1 = nullptr;
    TFrameBsoAkFilter *FrameBsoAkFilter1 = nullptr;

protected:
    void FormShow() override;

private:
    // Each frame enabled by its box; with empty, an unticked box's frame
    // emptied too.
    void ApplyBoxes(bool empty);
};

void RegisterBsoWOffReports();
void UnregisterBsoWOffReports();
