#pragma once

// How blanks moved during a period: the movement sheet of every pack, the
// movement summary with one line per blank type and the register of receipt
// or issue orders.

#include "report_forms/bso_report_shared.h"

class QCheckBox;
class TFrameBsoAkFilter;
class TFrameMolFilter;
class TFrameOrgFilter;
class TFramePdrFilter;

constexpr int BsoKindMovement = 13;
constexpr int BsoKindMovementOfDay = 14;
constexpr int BsoKindMoveSummary = 15;
constexpr int BsoKindOrderInPdr = 15;
constexpr int BsoKindOrderOutPdr = 16;
constexpr int BsoKindOrderInOrg = 17;
constexpr int BsoKindOrderOutOrg = 18;

// The period group "Период" with "С" and "по", on a blank report's settings.
void AddBsoPeriodGroup(TBsoReportSettings *picks, TqrbDBDateEdit *&begin, TqrbDBDateEdit *&end);

class TFormBsoRepMove : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepMove, TFormBsoReport)

public:
    explicit TFormBsoRepMove(QWidget *owner = nullptr);

    static int GetTreeID() { return 51016; }

    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageGridBit | PageTemplateBit; }
    // "ДатаС", "ДатаПо" and "Тип".
    QString GetTitleValue(const QString &name) override;
    // "DatFrom", "DatTo" and "Filtr" as the title's values.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    void rgFilterClick();

    TqrbDBDateEdit *DateBegin;
    TqrbDBDateEdit *DateEnd;
    TBsoHolderFilters Holders;
    QCheckBox *NumDet;

protected:
    void FormShow() override;

private:
    int m_operationColumn = -1;
};

class TFormBsoMoveResult : public TFormBaseReportPeriodDat
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoMoveResult, TFormBaseReportPeriodDat)

public:
    explicit TFormBsoMoveResult(QWidget *owner = nullptr);

    static int GetTreeID() { return 10008; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageGridBit | PageTemplateBit; }
    QString GetTitleValue(const QString &name) override;
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    TBsoReportSettings *Picks() const { return m_picks; }

    TBsoChosenRecords *Types;
    TFrameOrgFilter *FrameOrgFilter1;
    TFramePdrFilter *FramePdrFilter;
    TFrameBsoAkFilter *FrameBsoAkFilter1;

private:
    TBsoReportSettings *m_picks;
};

class TFormBsoRepOrder : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoRepOrder, TFormBsoReport)

public:
    explicit TFormBsoRepOrder(QWidget *owner = nullptr);

    static int GetTreeID() { return 51049; }

    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageGridBit; }
    QString GetTitleValue(const QString &name) override;
    // The base refresh; the operation field is then read-only.
    void RefreshData() override;

    // The kind of the order type and holder choice.
    static int OrderKind(int order, int holder);
    void rgPdrOrgClick();

    TqrbDBDateEdit *DateBegin;
    TqrbDBDateEdit *DateEnd;
    TBsoRadioGroup *rgOrder;
    TBsoRadioGroup *rgPdrOrg;
    TFrameOrgFilter *FrameOrgFilter1;
    TFrameMolFilter *FrameMolFilter1;

protected:
    void FormShow() override;

private:
    void ApplyHolder();
};

void RegisterBsoMovementReports();
void UnregisterBsoMovementReports();
