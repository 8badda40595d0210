#pragma once

// The operations controller: one user command on flow documents (add, edit,
// view, copy, close, re-open, delete, create from a pattern) between a
// journal, the document card and the engine. A controller lives for one
// command: the journal (or a module dialog) creates it, fills its fields,
// runs it once and frees it.
//
// Both journal generations use the same controller; it takes the list
// generation of the journal it serves (module callers without a list name
// one), and every point where the older DB-grid journals behave differently
// asks it. The controller reaches its list only through IProcOperationsList.

#include "dataset/fw_dataset.h"
#include "form_base_db.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "fw_types.h"
#include "list/list_controller.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class TFormBaseBookmark;
class TFormBaseCxGrid;
class TFormTreeNode;
class TPDListDataset;
class TpdFlowDoc;
class TpdProcessIn;

// Operation kinds; the same number is the change type of a document log record.
enum TProcKind : quint8
{
    pkAdd = 0,
    pkEdit = 1,
    pkView = 2,
    pkCopy = 3,
    pkClose = 4,
    pkReopen = 5,
    pkDelete = 6,
    pkPattern = 7,
};

// What the controller needs of the list that runs it.
class IProcOperationsList
{
public:
    virtual ~IProcOperationsList() = default;
    virtual bool SQLMode() const = 0;
    // The dataset over the list of objects (object mode), else null.
    virtual TPDListDataset *ListDataset() const = 0;
    // The query dataset (SQL mode), else null.
    virtual TDataSet *SqlDataset() const = 0;
    // The list form handed to the card and to the journal's hooks (may be null).
    virtual TFormBaseCxGrid *ListForm() const = 0;
    // "ID" of every selected row as text; empty when no row is selected.
    virtual QStringList SelectedIDs() const = 0;
    // The selected rows by their position in the dataset, in display order.
    virtual QList<int> SelectedRows() const = 0;
    virtual void SelectRows(const QList<int> &rows) = 0;
    virtual void ClearSelection() = 0;
    // The older grid can be set to keep its selection after an operation.
    virtual bool KeepsSelection() const { return false; }
    // The rows are filtered in the grid.
    virtual bool IsFiltered() const = 0;
    // Runs the list's refresh action.
    virtual void Refresh() = 0;
    // The journal's hook before its list is loaded again.
    virtual void BeforeLoadList() = 0;
    // The after-scroll event of the dataset the rows show from; gives the previous one.
    virtual TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) = 0;
    // The grid follows the dataset's current record only while not suspended.
    virtual void SuspendLocate(bool suspended) { Q_UNUSED(suspended); }
};

// The adapter of a grid list form (both generations' list forms are one).
class TGridFormOperationsList : public IProcOperationsList
{
public:
    explicit TGridFormOperationsList(TFormBaseCxGrid *form) : m_form(form) {}
    bool SQLMode() const override;
    TPDListDataset *ListDataset() const override;
    TDataSet *SqlDataset() const override;
    TFormBaseCxGrid *ListForm() const override { return m_form; }
    QStringList SelectedIDs() const override;
    QList<int> SelectedRows() const override;
    void SelectRows(const QList<int> &rows) override;
    void ClearSelection() override;
    bool IsFiltered() const override;
    void Refresh() override;
    void BeforeLoadList() override;
    TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) override;

private:
    TFormBaseCxGrid *m_form;
};

// The parameters of the document card.
class TParamsFlowEdit : public TParamsEdit
{
public:
    // The card asks for the whole list to be run again (it made further documents).
    bool RefreshAll = false;
    int DialogMode = 0;
    // The card is read-only except controls marked with a tag.
    bool Restricted = false;
    TFormBaseCxGrid *ListForm = nullptr;
};

// An identifier to re-read after an operation (pattern operations).
struct TRefreshItem
{
    TObjectID ID;
    bool Deleted = false;
};

class TRefreshList
{
public:
    // Appends the item unless one with its ID is there: then a deleting item
    // only marks the one there deleted.
    void AddItem(const TRefreshItem &item);
    int Count() const { return int(m_items.size()); }
    const TRefreshItem &Item(int index) const { return m_items.at(size_t(index)); }
    void Clear() { m_items.clear(); }

private:
    std::vector<TRefreshItem> m_items;
};

// Numerically descending order of identifier texts (largest first).
void SortIdsDescending(QStringList &ids);

class TProcOperationsBase
{
public:
    explicit TProcOperationsBase(const TListGeneration &generation);
    virtual ~TProcOperationsBase();
    TProcOperationsBase(const TProcOperationsBase &) = delete;
    TProcOperationsBase &operator=(const TProcOperationsBase &) = delete;

    const TListGeneration &Generation() const { return m_generation; }
    // The journal of the cx grid (else the older one of the DB grid).
    bool IsCx() const { return !m_generation.DBGridControl; }

    // Runs the operation on the current row or on every selected row; the
    // last Execute's result. Run and RunSelected are the same operation.
    bool Run();
    bool RunSelected() { return Run(); }

    // --- fields ---
    TObjectID ProcessInID;
    TObjectID DocumentID;
    bool ByIdentifier = false;
    bool Failed = false;
    TRefreshList RefreshList;
    bool Confirm = true;
    bool NoCloseAfterEdit = false;
    bool MultiSelect = false;
    TDMSession *Session = nullptr;
    int Kind = pkAdd;
    TFormTreeNode *TreeNode = nullptr;
    QVariant ParentKey;
    TPDObject *ContextObject = nullptr;
    bool AutoCommit = false;
    bool RefreshAll = false;
    int DialogMode = 0;
    // The list (not owned); none for module callers.
    IProcOperationsList *List = nullptr;

    TpdFlowDoc *Document() const { return m_document.get(); }
    TFormBaseCxGrid *ListForm() const;
    TPDListDataset *ListDataset() const;
    TDataSet *SqlDataset() const;
    TPDObject *CurrentObject() const;

    // --- virtual operations, in their order ---
    virtual TpdProcessIn *GetProcessIn(TpdFlowDoc *doc) = 0;
    virtual void CheckInsertRights(TpdFlowDoc *doc);
    virtual TParamsFlowEdit *CreateParamsEdit();
    virtual void RestorePosition(TpdFlowDoc *doc) = 0;
    virtual TObjectID GetSourceDocumentID() = 0;
    virtual TpdFlowDoc *GetDocument();
    virtual QString GetDialogFormName() = 0;
    virtual bool CheckEditRights();
    virtual bool AcceptDialogResult(TParamsFlowEdit *params, TFormBaseCxGrid *form);
    virtual void RefreshGrid(TFormBaseCxGrid *form);
    virtual TParamsFlowEdit *NewParamsEdit() { return new TParamsFlowEdit; }
    virtual bool CloseDocument(TpdFlowDoc *doc) = 0;
    virtual bool ReopenDocument(TpdFlowDoc *doc) = 0;
    virtual bool DeleteDocument(TpdFlowDoc *doc);
    virtual bool CheckEditable(TpdFlowDoc *doc) = 0;
    virtual bool ConfirmDelete(TpdFlowDoc *doc);
    virtual bool Execute();
    virtual void EditDocument(TpdFlowDoc *doc);
    virtual void CreateFromPattern() {}
    virtual void RefreshAfterExecute(TpdFlowDoc *doc) = 0;
    virtual void PrepareParamsEdit(TParamsFlowEdit *params, TFormBaseCxGrid *form, int kind);
    virtual void FreeDocument();
    virtual void AdjustOperation() {}
    virtual void FinishTransaction();
    virtual void AfterDelete(TpdFlowDoc *doc) { Q_UNUSED(doc); }
    virtual void WriteDocLog(TpdFlowDoc *doc) { Q_UNUSED(doc); }

protected:
    // Takes over a document (the held one is freed).
    void TakeDocument(TpdFlowDoc *doc);
    // Starts the guarded transaction of an auto-commit journal.
    void BeginTransaction();
    // Locates "ID" in a dataset; false when it is not there.
    static bool LocateID(TDataSet *dataset, TObjectID id);

private:
    bool RunEach();

    TListGeneration m_generation;
    TFWPtr<TpdFlowDoc> m_document;
    // The work of an auto-commit journal: rolled back on every way out but a commit.
    std::optional<TTransactionGuard> m_transaction;
};

class TProcOperationsDoc : public TProcOperationsBase
{
public:
    explicit TProcOperationsDoc(const TListGeneration &generation);
    ~TProcOperationsDoc() override;

    // Takes the document of a caller without a list (owned from then on).
    void SetDocument(TpdFlowDoc *doc);
    // The older journal's bookmark tabs.
    void SetBookmark(TFormBaseBookmark *bookmark) { Bookmark = bookmark; }

    TpdProcessIn *ProcessIn() const { return m_processIn.get(); }
    TFormBaseBookmark *Bookmark = nullptr;
    TObjectID DefaultProcessInID;
    bool RepeatExportForAll = false;
    // The older journals only: a copy keeps its source's process.
    bool CopyKeepsProcess = false;

    TpdProcessIn *GetProcessIn(TpdFlowDoc *doc) override;
    void CheckInsertRights(TpdFlowDoc *doc) override;
    TParamsFlowEdit *CreateParamsEdit() override;
    void RestorePosition(TpdFlowDoc *doc) override;
    TObjectID GetSourceDocumentID() override;
    QString GetDialogFormName() override;
    void RefreshGrid(TFormBaseCxGrid *form) override;
    bool CloseDocument(TpdFlowDoc *doc) override;
    bool ReopenDocument(TpdFlowDoc *doc) override;
    bool CheckEditable(TpdFlowDoc *doc) override;
    void RefreshAfterExecute(TpdFlowDoc *doc) override;
    void FreeDocument() override;
    void AfterDelete(TpdFlowDoc *doc) override;
    void WriteDocLog(TpdFlowDoc *doc) override;

private:
    TFWPtr<TpdProcessIn> m_processIn;
};

// The status of a document as a whole number.
int StatusClass(TpdFlowDoc *doc);

// The fiscal refusals: "Значения счетчиков ФР и СКС не совпадают!" and
// "Работа СКС блокирована!" with the operation's second line.
QString FiscalRefusal(bool countersDiffer, const QString &secondLine);

// Installs what the controllers offer the rest of the program: the opening
// of a document from a report row.
void InstallProcOperationsHooks();
