#pragma once

// Written-off goods included into the expenses of a period: the lines the
// shared script "FilterByWriteOff" names, and the command that stamps the
// chosen lines with the period's date, one committed line at a time.

#include "doc/tmc_doc.h"
#include "form_head_db_grid.h"
#include "fw_ptr.h"
#include "inventory_schema.h"

class QAction;
class TqrbDBDateEdit;

// A written-off line as the expense form lists it: beside its own values,
// the payment and the organisation of the line it was issued from.
class TpdTmcWOffExpenseLine : public TpdTmcDocOutDetail
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcWOffExpenseLine, TpdTmcDocOutDetail)
    Q_PROPERTY(TDateTime SourcePaid READ SourcePaid)
    Q_PROPERTY(QString SourceBuyer READ SourceBuyer)

public:
    // The payment date of the source line; empty without one.
    TDateTime SourcePaid();
    // The organisation of the source line's document.
    QString SourceBuyer();

protected:
    TpdTmcWOffExpenseLine() = default;

private:
    TpdTmcDocDetail *SourceLine();
    TFWPtr<TpdTmcDocDetail> m_source;
    TObjectID m_sourceId;
};

class TFormTmcDocDetail : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTmcDocDetail, TFormBaseEQGrid)

public:
    explicit TFormTmcDocDetail(QWidget *owner = nullptr);
    static int GetTreeID() { return 13011; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Включить в период".
    TqrbDBDateEdit *PeriodDate() const { return m_date; }
    QAction *WriteOffAction() const { return m_writeOff; }
    // The shared script's condition, run without variables.
    static QString ScriptCondition();
    // "Дата списания": every selected line (or the current one) gets the
    // period's date, each saved and committed on its own.
    void WriteOffExecute();

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    TqrbDBDateEdit *m_date = nullptr;
    QAction *m_writeOff = nullptr;
};

// The form, its line class and its task-tree node; safe to call again.
void RegisterTmcWOffExpenseForm();
