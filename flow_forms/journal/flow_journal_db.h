#pragma once

// The older document journal on the DB grid. TFormFlowDoc shows the status
// and process columns and closes and re-opens the selected documents itself
// (all or nothing); TFormFlowDoc2 routes every command through the
// operations controller of this generation, with the status bookmark tabs,
// the modes panel button and the log clearing; TFormFlowDocNumDat lists
// dated documents through their numbered list, TFormFlowDocCur adds the
// currency. What the cx journal does alike comes from TFlowJournalSteps.

#include "journal/flow_journal_steps.h"
#include "form_head_db_grid.h"
#include "list/list_bookmarks.h"
#include "process/proc_operations.h"

#include <QKeySequence>
#include <QPoint>

#include <functional>

class QAction;
class QMenu;

class TpdFlowDoc;

// The status tabs of the older journals: in work (in work or imported),
// processed (every other status) and all.
class TFlowDocBookmark : public TFormBaseBookmark
{
    BOOKMARK_CLASS(TFlowDocBookmark)

public:
    TFlowDocBookmark() = default;
    // The tab "Все"; none when the tabs come from a bookmark script.
    int GetAllTabIndex() override { return Scripted ? -1 : 2; }
    void FillTabNames(QStringList &names) override;
    int GetTabOfObject(TPDObject *object) override;
    QString GetTabCondition() override;
};

class TFormFlowDoc : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDoc, TFormBaseEQGrid)

public:
    explicit TFormFlowDoc(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    TFlowJournalSteps Steps() { return TFlowJournalSteps(this); }
    bool ListIsEmpty() const { return TFlowJournalSteps::ListIsEmpty(this); }

    // "Завершить работу с документом" and "Возобновить работу с документом":
    // here the selected documents (the current one when none is selected)
    // are closed or re-opened in one transaction, all or nothing.
    virtual void FinishWorkExecute();
    virtual void ResumeWorkExecute();
    // A document out of work is not deleted.
    void DeleteExecute() override;

protected:
    void FormShow() override;
    void Localize() override;
    // Adds an action of the form's popup (target null: none) with its handler.
    QAction *AddCommand(QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                        const QKeySequence &keys = {});

private:
    // One direct close (true) or re-open of the current or selected documents.
    void RunDirect(bool close);
    // Closes or re-opens one document; false (with its message) when it fails.
    bool DirectOne(TpdFlowDoc *doc, int sourceRow, bool close);

    QAction *m_entryItems[3] = {};
};

class TFormFlowDoc2 : public TFormFlowDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDoc2, TFormFlowDoc)

public:
    explicit TFormFlowDoc2(QWidget *owner = nullptr);

    // --- virtual operations, in their order ---
    virtual QVariant GetParentKey() { return QVariant(); }
    virtual TPDObject *GetCurrentObject();
    virtual std::unique_ptr<TProcOperationsDoc> GetOperationsClass();
    virtual bool GetNoCloseAfterEdit() { return false; }
    // False: a copy chooses its process; true keeps its source's.
    virtual bool GetCopyKeepsProcess() { return false; }
    virtual bool PrintSelectedTogether() { return false; }
    virtual int GetDialogMode() { return 0; }
    virtual TObjectID GetDefaultProcessInID() { return TObjectID(); }
    virtual bool FilterByTreeProcesses() { return true; }

    const TBookmarkClass &GetBookmarkFormClass() const override { return TFlowDocBookmark::Class(); }
    QString GetWhereCondition() override;

    // Runs one controller operation on the journal.
    void RunOperation(int kind, bool noConfirm);
    // Prints the current document or the selected ones.
    void PrintDocuments(bool withExtra, int extra, bool singleOnly);
    // The flow document of the current row (owned by the caller); SQL mode raises.
    TpdFlowDoc *GetDocumentOfRowDB();

    void FinishWorkExecute() override { RunOperation(pkClose, false); }
    void ResumeWorkExecute() override { RunOperation(pkReopen, false); }
    void DeleteExecute() override { RunOperation(pkDelete, false); }
    // "Изменить Б/П": the processes of the journal's class (SQL mode) or of
    // the current document's process class.
    void ChangeProcessExecute();
    // "Очистить лог": the current document's log removed.
    void ClearLogExecute();
    // "Подробнее": the popup item "Окно режимов", when the menu has one.
    void ModesExecute();
    // The double-click rule on the documents of the selected rows.
    void OpenSelectedDocuments();

protected:
    void FormShow() override;
    void Localize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint m_pressPos;
};

class TFormFlowDocNumDat : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocNumDat, TFormFlowDoc2)

public:
    explicit TFormFlowDocNumDat(QWidget *owner = nullptr);

    static QString GetRevision();

    // The journal lists its documents through the dated documents' numbered
    // list, with the journal's condition.
    TPDList *CreateNumberedList() override;
    TPDList *CreateDefaultList() override { return CreateNumberedList(); }
};

class TFormFlowDocCur : public TFormFlowDocNumDat
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocCur, TFormFlowDocNumDat)

public:
    explicit TFormFlowDocCur(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};
