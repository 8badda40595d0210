#pragma once

// What a particular list does, apart from how it is shown: the classes of its
// rows, the condition and parameters of its load, how it loads, the rights it
// asks and what its record commands do. A list form makes its behaviour with
// CreateBehaviour(); a form that lists something else writes a subclass of its
// base form's behaviour (usually nested in the form, so that it reaches the
// form's own members) instead of overriding the form. The list controller owns
// the behaviour and asks it; the defaults are the list engine's own.

#include <QString>
#include <QStringList>

class TFormBaseCxGrid;
class TFormClass;
class TListController;
class TPDClass;
class TPDList;
class TPDListClass;
class TPDObject;

class TListBehaviour
{
public:
    // form: the list form the behaviour serves (none for a grid frame or a
    // list driven without a window).
    explicit TListBehaviour(TFormBaseCxGrid *form = nullptr) : m_form(form) {}
    virtual ~TListBehaviour();
    TListBehaviour(const TListBehaviour &) = delete;
    TListBehaviour &operator=(const TListBehaviour &) = delete;

    TListController &List() const { return *m_list; }
    TFormBaseCxGrid *Form() const { return m_form; }

    // --- what the rows are ---
    // The domain class of the rows and the list class of object mode: the
    // classes set on the list, else the bare object and list.
    virtual const TPDClass *ObjectClass() const;
    virtual const TPDListClass *ListClass() const;
    // The class a row is read afresh as (for a delete, a copy, a picker).
    virtual const TPDClass *RowClass() const { return ObjectClass(); }

    // --- the condition and parameters of a load ---
    // Appends name/value lines for the list scripts.
    virtual void AddSQLParams(QStringList &params);
    virtual QString WhereCondition();
    virtual QString TreeScriptCondition();
    virtual QString SQLFileName() const;
    virtual QString DetailSQLFileName(int level) const;

    // --- loading ---
    // Object mode without a script: a list of the list class filled by the condition.
    virtual TPDList *CreateDefaultList();
    // A list for a list number without a script: none, or the older grid's
    // abstract-call error.
    virtual TPDList *CreateNumberedList();
    virtual void BeforeLoadList() {}
    virtual void LoadList();
    // Shows the rows again without a new load (after a delete in object mode).
    virtual void Reopen();

    // --- rights ---
    // Rights are checked even when the list was opened without list parameters.
    virtual bool CheckRightsAlways() const { return false; }
    virtual bool HasInsertRight();
    // HasInsertRight, with the warning when it is refused.
    virtual bool CheckInsertRight();
    virtual bool HasRecordRight();
    // A read-only list opened to edit may still edit its rows.
    virtual bool AllowEditReadOnly() const { return false; }
    // The rows are edited as the grid is entered (no edit command first).
    virtual bool IsAutoEdit() const { return false; }

    // --- the record commands ---
    // The edit command: object mode edits the current row in the grid.
    virtual void EditRecord();
    // The insert command, or copy of the current row into a new one.
    virtual void InsertRecord(bool copy);
    // The delete command: the selected rows (or the current one) are checked
    // and deleted; the rows that fail stay and are reported.
    virtual void DeleteRecords();
    // False stops a delete after its confirmation.
    virtual bool AllowDelete() { return true; }
    // Before the object of a deleted row is deleted (in the delete's transaction).
    virtual void BeforeDeleteObject(TPDObject *object);
    // After a row edited in the grid was posted.
    virtual void AfterPostRecord() {}

protected:
    // Edits a row's object in its card: a missing record right is refused
    // with its warning; the lock lives in the card's transaction (the list's
    // own in auto-commit mode), which commits when the card saves. True when
    // the card saved; the caller then shows the row afresh.
    bool EditInCard(TPDObject *object, const TFormClass &card);

private:
    friend class TListController;
    TListController *m_list = nullptr;
    TFormBaseCxGrid *m_form;
};

// A behaviour written for one form class, on the behaviour of that form's
// base (TListBehaviour, or a base form's own): Owner() is the form, typed.
// Declared as the form's nested class it reaches the form's private members.
template<class TForm, class TBase = TListBehaviour>
class TFormBehaviour : public TBase
{
public:
    explicit TFormBehaviour(TForm *form) : TBase(form), m_owner(form) {}

protected:
    TForm &Owner() const { return *m_owner; }

private:
    TForm *m_owner;
};
