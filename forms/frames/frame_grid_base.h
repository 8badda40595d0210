#pragma once

// What every grid frame placed inside a record dialog shares, whichever grid
// it shows: the list controller in detail mode (its dataset under the grid,
// the record operations, the row transaction with the optional commit), the
// action table with the popup menu, the menu update and the read-only switch
// the dialog reaches through the "readOnly" property. A frame class supplies
// the grid (InstallGrid) and its actions (AddAction, AddMenuItem).

#include "fw_types.h"

#include <QFrame>
#include <QHash>
#include <QKeySequence>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class IListSelection;
class TDataSet;
class TDMSession;
class TDetailListController;
class TGridView;
class TPDList;
class TPDListDataset;
class TPDObject;

class TFrameGridBase : public QFrame
{
    Q_OBJECT
    // The record dialog's read-only switch writes this property.
    Q_PROPERTY(bool readOnly READ IsReadOnly WRITE SetReadOnly)

public:
    explicit TFrameGridBase(QWidget *parent = nullptr);
    ~TFrameGridBase() override;

    // The grid a frame class installed (null before).
    TGridView *Grid() const { return m_grid; }
    // The frame's own dataset (the controller's), shown in the grid unless
    // the frame shows another one.
    TPDListDataset *Dataset() const;
    // The list engine of the frame's rows (owned).
    TDetailListController *Controller() const { return m_controller.get(); }
    QMenu *PopupMenu() const { return m_popup; }

    // An action of the table or an item of the menu, by object name; null
    // when there is none.
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    // An action without a handler is never enabled by the menu update.
    bool HasHandler(const QString &actionName) const;
    // Gives an action its handler (an empty one takes it away).
    void SetHandler(const QString &actionName, std::function<void()> handler);
    // Runs the handler of an enabled action; answers whether it ran.
    bool RunHandler(const QString &actionName);
    // The menu item of an action: the item that triggers it, or the action
    // itself when it sits in the menu; null when the menu has neither.
    QAction *MenuItemOf(const QString &actionName) const;

    // Deleting asks first (on from construction).
    bool ConfirmDelete() const;
    void SetConfirmDelete(bool on);
    // Posts and deletes commit the rows' session at once, cancels roll it
    // back (off from construction).
    bool AutoCommit() const;
    void SetAutoCommit(bool on);
    // Entering, clicking and moving in the grid start editing.
    virtual bool IsAutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }

    bool IsReadOnly() const { return m_readOnly; }
    // Read-only turns the insert, edit and delete actions and their menu
    // items off; editable turns on each that has a handler. Then the grid's
    // read-only look (ApplyGridReadOnly).
    virtual void SetReadOnly(bool readOnly);

    // The object of the dataset's current row; null when there is none.
    TPDObject *CurrentObject() const;
    // Its identifier; 0 when there is none.
    TObjectID CurrentID() const;
    // Stands on the row of an identifier; false when the list has none.
    bool LocateID(TObjectID id);
    // The enabled state of the insert, edit and delete menu items.
    virtual void UpdateMenuItems();

    // "Удалить строку?" under "Вопрос" (Yes and No) when ConfirmDelete is
    // on; whether the deletion may go on.
    bool ConfirmRowDelete() const;
    // With a list behind the dataset: closes and opens it and stands again
    // on the object that was current.
    void ReopenAtCurrent();
    // Shows list (not owned; null: none) in the frame's own dataset, as a
    // docking adapter does; the grid goes back to that dataset.
    virtual void SetList(TPDList *list);
    // Shows the rows of another dataset (owned from now on; the previous
    // one is freed; null goes back to the frame's own dataset).
    void SetDetailDataSet(TDataSet *dataSet);

    // The refresh of the list the frame is docked under (set by its adapter).
    std::function<void(QObject *sender)> ParentRefresh;

    // The stored data in book 6113 (key "ID") with the filter value given
    // (the rows' class and the frame's); for members of ADMINISTRATORS only.
    // It needs no current row: a frame of query rows has no objects.
    void ShowStoredData(const QVariant &filterValue);
    // The session the frame works in: the form's, unless a kind of frame is
    // handed its own.
    virtual TDMSession *FrameSession() const;

    // The message a non-administrator gets for the stored-data view.
    static QString AdminOnlyText();

protected:
    // Puts the grid into the frame (the frame owns it), binds it to the
    // frame's dataset and opens the popup menu on a right click.
    void InstallGrid(TGridView *grid);
    // An action of the table: active while the focus is inside the frame.
    QAction *AddAction(const QString &name, const QString &caption, std::function<void()> handler = {},
                       const QString &hint = QString(), const QKeySequence &shortcut = QKeySequence(),
                       const QString &category = QString());
    // Puts an action of the table itself into the menu.
    void AddActionToMenu(const QString &actionName);
    // A menu item that triggers an action and shows its caption.
    QAction *AddMenuItem(const QString &name, const QString &actionName, const QKeySequence &shortcut = QKeySequence(),
                         bool visible = true);
    // A menu item of its own.
    QAction *AddMenuCommand(const QString &name, const QString &caption, std::function<void()> handler,
                            const QKeySequence &shortcut = QKeySequence(), bool visible = true);
    QAction *AddMenuSeparator(const QString &name = QString(), bool visible = true);

    // Frames that edit their rows in place hear the dataset's editing events
    // through the virtuals below, after the controller (which begins, commits
    // and rolls back the row transaction); the controller sees the grid's
    // selection from then on.
    void HookDatasetEvents();
    // Selection cleared and the grid's editing options on.
    virtual void DatasetBeforeEdit();
    virtual void DatasetBeforeInsert();
    // Browsing options back, menu update.
    virtual void DatasetAfterPost();
    // Browsing options back.
    virtual void DatasetAfterCancel();
    // Menu update.
    virtual void DatasetAfterDelete();
    // Tells the controller which dataset the grid shows (null: the frame's own).
    void ShowRowsOf(TDataSet *dataSet);

    // The grid's option sets of editing and browsing (none here).
    virtual void SetEditingOptions(bool editing) { Q_UNUSED(editing); }
    // The grid's read-only look (here every column).
    virtual void ApplyGridReadOnly(bool readOnly);
    // The menu is about to show (nothing here).
    virtual void MenuAboutToShow() {}
    // A right click on the grid at a point of the grid; shows the menu.
    virtual void GridContextMenu(const QPoint &pos);

private:
    TGridView *m_grid = nullptr;
    std::unique_ptr<TDetailListController> m_controller;
    std::unique_ptr<IListSelection> m_selection;
    std::unique_ptr<TDataSet> m_detailDataSet;
    QMenu *m_popup;
    QHash<QString, QAction *> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, QString> m_menuLinks; // action name -> menu item name
    bool m_autoEdit = false;
    bool m_readOnly = false;
};
