#pragma once

// The journals of blank documents: receipts and disposals of the first
// generation and the movements of the second, each listing the documents of
// the user's working period and driving them through the operations
// controller. Administrators convert selected first-generation documents
// into second-generation ones and run the two repairs of stored data.

#include "journal/flow_journal_db.h"

class QAction;

// What the blank journals share: the rights of their repair and conversion
// commands and the conversion itself.
namespace BsoJournal {
// Administrators and administrators of the journal's node; anyone else gets
// "Недостаточно прав для выполнения операции".
bool MayRepair(TFormBaseCxGrid *journal);
void RequireRepairRight(TFormBaseCxGrid *journal);
// Picks a process of class pdClass (book 6032, list 19) and converts every
// selected first-generation document of the journal under it; one commit at
// the end. Nothing happens when the pick is cancelled. The number converted.
int ConvertSelected(TFormFlowcxDoc *journal, const QString &pdClass, bool receipt);
} // namespace BsoJournal

class TFormBsoDocIn : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocIn, TFormFlowDoc2)

public:
    explicit TFormBsoDocIn(QWidget *owner = nullptr);
    static int GetTreeID() { return 6033; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return QStringLiteral("1"); }

    QAction *ConvertItem() const { return m_convert; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QAction *m_convert = nullptr;
};

class TFormBsoDocOut : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocOut, TFormFlowDoc2)

public:
    explicit TFormBsoDocOut(QWidget *owner = nullptr);
    static int GetTreeID() { return 10002; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return QStringLiteral("1"); }

    QAction *ConvertMoveItem() const { return m_convertMove; }
    QAction *ConvertOutItem() const { return m_convertOut; }
    QAction *PackDatesItem() const { return m_packDates; }
    // "skript": the pack-date repair, for administrators only.
    void RepairPackDates();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QAction *m_convertMove = nullptr;
    QAction *m_convertOut = nullptr;
    QAction *m_packDates = nullptr;
};

class TFormBsoDocNew : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocNew, TFormFlowcxDoc2)

public:
    explicit TFormBsoDocNew(QWidget *owner = nullptr);
    static int GetTreeID() { return 6018; }
    static QString GetPackageName() { return QStringLiteral("bso_new_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The node's processes come from the journal's own condition.
    bool FilterByTreeProcesses() override { return false; }

    QAction *RepairItem() const { return m_repair; }
    // "Запустить чинилку по периоду", for administrators only.
    void RepairPeriod();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QAction *m_repair = nullptr;
};

// The journals in the form registry with their task-tree nodes, and out of
// it again.
void RegisterBsoJournals();
void UnregisterBsoJournals();
