#pragma once

// "Ведомость наличия": the stock at a date run from the report definition
// of its task-tree node. The form offers the ledger account, the date and
// the chosen departments, persons and goods, and hands them to the
// definition's script as typed variables bound as the SQL's parameters.

#include "filter/frame_base_filter.h"
#include "inventory_schema.h"
#include "report/flow_base_report_pattern_int.h"

class QLineEdit;
class QToolButton;
class TFrameMolFilter;
class TFramePdrFilter;
class TqrbDBDateEdit;

// The goods chosen for a report ("ТМЦ").
class TFrameTmcFilter : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFrameTmcFilter(QWidget *parent = nullptr);
    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return 6045; }
    QString GetKeyFieldName() const override { return QStringLiteral("id"); }
};

class TFormTmcRepVedNalInt : public TFormBaseReportPatternInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormTmcRepVedNalInt, TFormBaseReportPatternInt)

public:
    explicit TFormTmcRepVedNalInt(QWidget *owner = nullptr);

    static int GetTreeID() { return 13007; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }

    // The date as both ends of the period; -1 when none is entered.
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override { return GetDateFrom(); }
    // Leaving the settings checks the date.
    bool PageChanging(int from, int to) override;
    // "DatBeg", "Article", "TmcFilter", "PdrFilter", "MolFilter".
    void AddScriptVariables(TScript &script) override;

    // "Счет учета": a code picked from the ledger accounts (12002).
    void PickArticle();

    QLineEdit *EdArticle = nullptr;
    QToolButton *BtArticle = nullptr;
    TqrbDBDateEdit *EdDat = nullptr;
    TFramePdrFilter *FramePdrFilter = nullptr;
    TFrameMolFilter *FrameMolFilter = nullptr;
    TFrameTmcFilter *FrameTmcFilter = nullptr;

private:
    void AddVariable(TScript &script, const QString &name, const QString &typeName, const QVariant &value);
};

// The form, its frame's book and its task-tree node; safe to call again.
void RegisterTmcStockSheet();
