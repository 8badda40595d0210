#pragma once

// The grid list form of the reference books whose records carry a code, a
// record state and a link to the record they were merged into.

#include "form_ref_grid_states.h"
#include "grid/grid_types.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"

#include <functional>
#include <optional>

class QMenu;
class QPlainTextEdit;
class TGridView;

// The reference-book list: the state, code and link columns, the state
// commands, the links between records and the merge tool, on a list form of
// either generation. The older generation's list (TFormBaseNSI) is this class
// made with the DB grid's generation, which adds its "*Код" column and hides
// the state column and the merge tool's output when it is shown.
class TFormBaseCxGridNSI : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseCxGridNSI, TFormBaseCxGrid)

public:
    // A book whose records are added, edited, copied and viewed in a record
    // dialog names its classes and the dialog; without a dialog the rows are
    // edited in the grid.
    explicit TFormBaseCxGridNSI(QWidget *owner = nullptr, const TPDClass *pdClass = nullptr,
                                const TPDListClass *listClass = nullptr, const TFormClass *dialogClass = nullptr)
        : TFormBaseCxGridNSI(owner, pdClass, listClass, dialogClass, TListGeneration::CxGrid())
    {}

    // The record dialog of the rows; null edits in the grid.
    virtual const TFormClass *DialogClass() const { return m_dialogClass; }
    // Add, edit, copy or view of the current row in the dialog, with the
    // rights, the lock and the commit of the list; true after OK.
    bool RunOperation(int mode);

    // A copy starts without a code.
    virtual bool ClearCodeOnCopy() const { return true; }

    // "Состояние": picks a state from book 1030 and gives it to the selected rows.
    void ConditionClick();
    // Gives the state to every selected row (or the current one) whose own
    // state is not blocked, saves and commits.
    void ChangeState(TObjectID state);
    // "Показать все".
    bool ShowAllRecords() const;
    void SetShowAllRecords(bool all);
    // "Добавить": picks a record of the book and links it into the current one.
    virtual void AddLinkClick();
    virtual void AddLink(TObjectID linked);
    // "Исключить": the current linked record of the detail view leaves its link.
    void RemoveLink(TObjectID linked);
    // "Запустить объединение": runs the external merge tool on the book's
    // table, shows its output under the list and refreshes the list.
    void ExecuteLinkClick();
    QAction *ExecuteLinkAction() const { return m_executeLink; }
    QPlainTextEdit *LinkResult() const { return m_linkResult; }
    // The state of the current row (none without one).
    std::optional<TRecordState> CurrentState();

    QAction *ConditionAction() const { return m_condition; }
    QAction *ShowAllAction() const { return m_showAll; }
    QMenu *LinkMenu() const { return m_linkMenu; }
    // The record of the current row of the linked records' view (none without one).
    TObjectID CurrentLinkedID() const;

protected:
    TFormBaseCxGridNSI(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass,
                       const TFormClass *dialogClass, const TListGeneration &generation);
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
    void FormShow() override;
    // The value the opener filters the list by.
    QVariant FilterValue() const;
    // The named query "CreateLikeName" of the class's table with the
    // upper-cased filter value in "aName".
    TPDList *CreateLikeNameList();
    TPDList *CreateLikeNameList(const QVariant &value);
    void AddColumns(const QList<QPair<QString, QString>> &captionsAndFields);
    // A book whose code has a name of its own captions the code column with it.
    void SetCodeCaption(const QString &caption);
    // The book's number: its node's, else the form class's.
    int BookNumber() const;
    // An object about to be added (emAdd) or copied (emCopy) through a
    // dialog takes the state the book gives such records, when it gives one.
    void GiveNewRecordState(TPDObject *object, int mode);
    // A record about to be added or copied through the dialog, after it got
    // its state: a book presets values from its list here.
    virtual void PrepareNewRecord(TPDObject *object, int mode)
    {
        Q_UNUSED(object);
        Q_UNUSED(mode);
    }

private:
    bool IsAdmin() const;
    bool IsLinkNode() const;
    void SetCurrentField(const QString &field, const QVariant &value);
    void Refuse(const QString &title, const QString &text);
    // The state the book gives to a new (or copied) record; 0 for none.
    TObjectID NewRecordState(bool copy);

    const TFormClass *m_dialogClass;

    int m_kodColumn = -1;
    int m_stateColumn = -1;
    int m_linkColumn = -1;
    QAction *m_condition = nullptr;
    QAction *m_showAll = nullptr;
    QAction *m_executeLink = nullptr;
    QMenu *m_linkMenu = nullptr;
    QPlainTextEdit *m_linkResult = nullptr;
};

// What a reference-book list does: records of hidden states, of the node's
// state only and not linked elsewhere; list 100 for the records linked into
// the filter value's record; the state rules of the record commands, which
// go through the record dialog when the book has one.
class TFormBaseCxGridNSI::TBehaviour : public TListBehaviour
{
public:
    explicit TBehaviour(TFormBaseCxGridNSI *book) : TListBehaviour(book), m_book(book) {}

    QString WhereCondition() override;
    TPDList *CreateNumberedList() override;
    QString DetailSQLFileName(int level) const override;
    void AfterPostRecord() override;
    void EditRecord() override;
    void DeleteRecords() override;
    void InsertRecord(bool copy) override;

private:
    TFormBaseCxGridNSI *m_book;
};

// The reference-book list of the older, DB-grid generation. Its class object
// stays under TFormBaseDBGrid's: pickers and the class browser tell the
// generation of a form class by that line of classes.
class TFormBaseNSI : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBaseNSI, TFormBaseDBGrid)

public:
    explicit TFormBaseNSI(QWidget *owner = nullptr, const TPDClass *pdClass = nullptr,
                          const TPDListClass *listClass = nullptr, const TFormClass *dialogClass = nullptr);

    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

// The check a reference-book record runs before it is posted (its code's
// uniqueness); the reference books install it, none by default. An error
// stops the post.
using TNsiBeforePostCheck = std::function<void(TPDObject *record)>;
void SetNsiBeforePostCheck(TNsiBeforePostCheck check);

// Gives a grid column another kind of editor.
void SetGridColumnKind(TGridView *grid, int column, TGridColumnKind kind);

// Reference-book forms: a record without a code takes its identifier as its
// code when it is posted; the row shows it at once.
void GiveIdentifierCode(TFormBaseCxGrid *form);
