/*
 * Supplies the default answers to what a list asks about its rows, load condition, rights and
 * record commands, mostly by passing the question back to the controller through List(). A
 * subclass thus changes one answer and keeps the rest. List() dereferences a pointer that is null
 * after construction and that only the controller, a friend, can set, so a subclass constructor
 * must not call these methods.
 */
#include "list_behaviour.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_cx_grid.h"
#include "form_base_db_grid.h"
#include "form_dialogs.h"
#include "list_controller.h"
#include "grid/grid_view.h"

#include <QTableView>

TListBehaviour::~TListBehaviour() = default;

const TPDClass *TListBehaviour::ObjectClass() const
{
    return List().GivenObjectClass();
}

const TPDListClass *TListBehaviour::ListClass() const
{
    return List().GivenListClass();
}

void TListBehaviour::AddSQLParams(QStringList &params)
{
    Q_UNUSED(params);
}

QString TListBehaviour::WhereCondition()
{
    return List().BaseWhereCondition();
}

QString TListBehaviour::TreeScriptCondition()
{
    return List().BaseTreeScriptCondition();
}

QString TListBehaviour::SQLFileName() const
{
    return List().SettingsFiles().SQLFileName();
}

QString TListBehaviour::DetailSQLFileName(int level) const
{
    return List().SettingsFiles().DetailSQLFileName(level);
}

TPDList *TListBehaviour::CreateDefaultList()
{
    return List().BaseCreateDefaultList();
}

// A behaviour without a form has no grid kind to ask, so it yields null.
TPDList *TListBehaviour::CreateNumberedList()
{
    return m_form ? m_form->GridKind().NumberedListWithoutScript() : nullptr;
}

// The view is told only after the rows are loaded; an override that skips this method must notify
// the view itself.
void TListBehaviour::LoadList()
{
    List().BaseLoadList();
    if (IListView *view = List().View())
        view->ViewListLoaded();
}

void TListBehaviour::Reopen()
{
    List().Refresh(false);
}

bool TListBehaviour::HasInsertRight()
{
    return List().BaseHasInsertRight();
}

bool TListBehaviour::CheckInsertRight()
{
    return List().BaseCheckInsertRight();
}

bool TListBehaviour::HasRecordRight()
{
    return List().BaseHasRecordRight();
}

void TListBehaviour::EditRecord()
{
    List().Edit();
}

// Does nothing unless the grid shows the list's own dataset and that dataset is open, so a grid on
// a query is left alone.
void TListBehaviour::InsertRecord(bool copy)
{
    TListController &list = List();
    if (list.GridDataSet() != list.Dataset() || !list.Dataset()->Active())
        return;
    // The new row is edited from its first column.
    if (TGridView *grid = m_form ? m_form->Grid() : nullptr; grid && grid->ColumnCount() > 1)
        grid->Table()->setCurrentIndex(grid->Table()->currentIndex().siblingAtColumn(1));
    list.Insert(copy);
}

void TListBehaviour::DeleteRecords()
{
    List().Delete();
}

void TListBehaviour::BeforeDeleteObject(TPDObject *object)
{
    Q_UNUSED(object);
}

bool TListBehaviour::EditInCard(TPDObject *object, const TFormClass &card)
{
    if (!HasRecordRight()) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Нет прав на редактирование данной записи"),
                    TMsgKind::Information);
        return false;
    }
    // Declared outside the condition so that it spans both the lock and the dialog. Without
    // auto-commit it stays empty and this method commits nothing.
    std::optional<TTransactionGuard> transaction;
    if (List().AutoCommit())
        transaction.emplace(List().Session());
    // The lock lives in the card's transaction and ends with it.
    if (!CheckListLockResult(object->Lock()))
        return false;
    // Any result but erSaved leaves before Commit().
    if (ShowEditDialog(card, object, emEdit, QVariant(), m_form ? m_form->ListNode() : nullptr) != erSaved)
        return false;
    if (transaction)
        transaction->Commit();
    return true;
}
