/*
 * Implements the commands of the task tree's context menu: adding, editing, copying and deleting
 * nodes, and moving branches in and out through an exchange database, an XML file or a web
 * address. A menu action goes through Run to a click method, which takes the selected node, asks
 * the user through the replaceable functions in m_dialogs, and makes its database changes.
 * ReloadTree then shows the tree again from the database with the affected node selected. Free
 * functions do the recursive work on branches, and InstallTreeEditing attaches the editor to the
 * main window along with the tree drag and the grid commands.
 */
#include "tree/shell_tree_edit.h"

#include "form_base_db.h"
#include "form_console.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "list/form_base_cx_grid.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "db_update/shell_db_update.h"
#include "main_window/shell_grid_commands.h"
#include "main_window/shell_main_window.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "tree/shell_tree_dlg.h"
#include "tree/shell_tree_drag.h"
#include "tree/shell_tree_rights.h"
#include "tree/shell_tree_rights_form.h"
#include "tree/shell_tree_xml.h"
#include "../public/shell_users.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"
#include "txt/fw_list_exchange.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QSet>

namespace {

// Every value of a node but its place in the tree.
void CopyNodeValues(TpdTree *target, TpdTree *source)
{
    // Both CopyTreeNode and CopyForeignSubtree copy through here, so a value added to TpdTree has
    // to be added to this list or copies lose it. The parent is left for the caller to set before
    // Save.
    target->SetName(source->Name());
    target->SetDll(source->Dll());
    target->SetForm(source->Form());
    target->SetFormSettings(source->FormSettings());
    target->SetDat(source->Dat());
    target->SetNum(source->Num());
    target->SetFilterName(source->FilterName());
    target->SetFilterSQL(source->FilterSQL());
    target->SetConditionID(source->ConditionID());
    target->SetOrder(source->Order());
    target->SetDescription(source->Description());
    target->SetShowToolbar(source->ShowToolbar());
    target->SetIsClone(source->IsClone());
    target->SetSyncURL(source->SyncURL());
    target->SetHelpURL(source->HelpURL());
    target->SetIconID(source->IconID());
}

// Kept as text because it goes through StrToID each time a report node is filled.
const QString ReportIconText = QStringLiteral("3");

} // namespace

// Saves a copy of source under parentId and returns the new node's identifier. The clone mark
// picks the name's suffix: "Orders" becomes "Orders (copy)" for 0 and "Orders (filtered)" for 1,
// while any other value leaves the name alone. The caller supplies the transaction, since a branch
// takes one Save per node.
TObjectID CopyTreeNode(TpdTree *source, bool withChildren, int isClone, TObjectID parentId)
{
    TDMSession *session = source->GetSession();
    TFWPtr<TpdTree> copy(TFWObject::Create<TpdTree>(session));
    CopyNodeValues(copy.get(), source);
    // Replaces the mark CopyNodeValues has just taken over from the source, so a plain copy of a
    // filtered node is stored with 0.
    copy->SetIsClone(isClone);
    if (isClone == 0)
        copy->SetName(copy->Name() + QStringLiteral(" (copy)"));
    else if (isClone == 1)
        copy->SetName(copy->Name() + QStringLiteral(" (filtered)"));
    copy->SetParentID(parentId);
    copy->Save();
    // Taken after Save, because the rights rows and the copied children are tied to the stored
    // node by this identifier.
    const TObjectID id = copy->GetID();
    // The stored rows: the user's loaded list carries other groups' rows disabled.
    TFWPtr<TpdTreeRightsList> rights(TpdTreeRightsList::CreateForNode(session, source));
    CopyRightsToNode(session, rights.get(), id, nullptr);
    if (withChildren) {
        TpdTreeList *children = source->Children();
        // Children are copied as plain copies whatever isClone was for the top node, so each of
        // them gets the " (copy)" suffix too. The loop reads the source's live child list, which
        // must not gain the new copies meanwhile; PasteTreeClick loads the subtree beforehand for
        // that reason.
        for (int i = 0; i < children->GetCount(); ++i)
            CopyTreeNode(children->GetItem(i), true, 0, id);
    }
    return id;
}

// One node without administration rights, however deep, refuses the whole branch. DeleteTreeBranch
// checks no rights itself, so this has to be asked before it is called.
bool CanDeleteTreeBranch(TpdTree *node)
{
    if (!IsTreeNodeAdmin(node))
        return false;
    TpdTreeList *children = node->Children();
    for (int i = 0; i < children->GetCount(); ++i) {
        if (!CanDeleteTreeBranch(children->GetItem(i)))
            return false;
    }
    return true;
}

void DeleteTreeNodeRights(TpdTree *node)
{
    TpdTree::DeleteNodeRights(node);
}

// Works from the leaves up: a node's own row is deleted only after its children's rows and its
// rights are gone. The child objects are freed along the way, so the caller should pass a branch
// loaded for this purpose and not the nodes the tree is showing.
void DeleteTreeBranch(TpdTree *node)
{
    TDMSession *session = node->GetSession();
    // Each level of the recursion opens its own scope, and Done is reached only when no step below
    // has thrown.
    TSaveScope scope(session);
    TpdTreeList *children = node->Children();
    // Index 0 is taken each time because the list shrinks as children are freed; a counting loop
    // would skip every second child.
    while (children->GetCount() > 0) {
        TpdTree *child = children->GetItem(0);
        DeleteTreeBranch(child);
        // Freed, the child leaves the list.
        child->Free();
    }
    DeleteTreeNodeRights(node);
    // The children are gone: the node's own row is all that is left.
    node->TPDObject::Delete();
    scope.Done();
}

// Puts the ancestors' names before leaf, separated by backslashes: leaf "Invoices" under "Sales"
// under "Finance" gives "Finance\Sales\Invoices". The climb ends at a missing parent or at one
// with a null identifier, which adds no name.
QString TreeNodePath(TpdTree *node, const QString &leaf)
{
    QString path = leaf;
    for (TpdTree *parent = node->GetParent(); parent && !parent->GetID().isNull(); parent = parent->GetParent())
        path = parent->Name() + QLatin1Char('\\') + path;
    return path;
}

// ---------------------------------------------------------------------------

TShellTreeEditor::TShellTreeEditor(TMainForm *window, TShellTaskTree *tree)
    : QObject(window), m_window(window), m_tree(tree)
{
    // The commands reach these dialogs only through m_dialogs, so another function can be put in
    // place of each one without touching the commands.
    m_dialogs.EditNode = [](TpdTree *node, int mode) { return ShowEditDialog(TFormTreeDlg::Class(), node, mode); };
    m_dialogs.PickRows = [](int bookNum, const QString &keyFields) {
        TSelectParams params;
        params.Session = MainSession;
        params.KeyField = keyFields;
        params.MultiSelect = true;
        QList<QVariantList> rows;
        if (!SelectFromReferenceBook(bookNum, params))
            return rows;
        // The picker's result comes in several shapes, and all are turned into a list of rows with
        // one value per key field. A list whose first item is itself a list holds several rows. A
        // flat list as long as the field list is one row: with "TreeNum;Name;LibraryName", three
        // plain values make a single row of three.
        const int fields = int(keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
        const QVariantList values = params.KeyValue.toList();
        if (!values.isEmpty() && values.first().typeId() == QMetaType::QVariantList) {
            for (const QVariant &row : values)
                rows << row.toList();
        } else if (values.size() == fields) {
            rows << values;
        } else if (!params.KeyValue.isNull()) {
            // A single value that is not null, or a flat list of another length, becomes a row
            // with one column. A null result adds nothing, and AddPicked then stops.
            rows << QVariantList{params.KeyValue};
        }
        return rows;
    };
    m_dialogs.SaveFileName = [this](const QString &filter) {
        // Filters are passed in the "text|mask" form, such as "Zip (*.zip)|*.zip", and are
        // converted here to what QFileDialog expects.
        return QFileDialog::getSaveFileName(m_window, QString(), QString(), QtFileDialogFilter(filter));
    };
    m_dialogs.OpenFileName = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(m_window, QString(), QString(), QtFileDialogFilter(filter));
    };
    m_dialogs.Fetch = [](const QString &address) { return UpdateHttpGet(address); };
    m_dialogs.ShowProcesses = [this](TObjectID nodeId, const QString &name) {
        // A missing node and a node without a form class end in the same message, as the list of
        // processes cannot be opened in either case.
        TFormTreeNode *node = m_tree->FindByNum(6032);
        const TFormClass *formClass = node ? FindTreeFormClass(node) : nullptr;
        if (!formClass)
            throw Exception(QStringLiteral("Не доступен справочник № 6032"));
        // Only there to be filled by the call; the choice made in the list is not used.
        QVariant value;
        TFormBaseCxGrid::SelectRecordEx(*formClass, QStringLiteral("ID"), value, node, 16,
                                        QVariantList{QVariant::fromValue(nodeId), name}, name, false, false, QString(),
                                        MainSession, true, nullptr);
    };
    CreateMenu();
}

TShellTreeEditor::~TShellTreeEditor() = default;

// Builds the menu from actions looked up by object name on the main window, then ties the enabled
// state of the editor's own actions to that of "btAdd". The object names are the link between the
// two classes, so renaming one here makes a second, separate action.
void TShellTreeEditor::CreateMenu()
{
    TShellTreeWindow *view = m_window->TreeView();
    m_menu = new QMenu(view);
    m_menu->setObjectName(QStringLiteral("pmTree"));
    // The window's own tree commands, with the new ones beside them; each
    // shortcut acts while the tree has the focus.
    const auto action = [this, view](const char *name, const char *text, const char *shortcut,
                                     void (TShellTreeEditor::*command)()) {
        // An action the window already has keeps its text and state and only gains the shortcut
        // and the command. A new one starts disabled, so it has to be enabled explicitly, as is
        // done below for the report, web and copy actions.
        QAction *a = m_window->Action(QLatin1String(name));
        if (!a) {
            a = new QAction(QString::fromUtf8(text), m_window);
            a->setObjectName(QLatin1String(name));
            a->setEnabled(false);
        }
        if (shortcut) {
            a->setShortcut(QKeySequence(QLatin1String(shortcut)));
            // Qt judges this context by the widgets an action has been added to, so the action is
            // added to the tree view as well as to the menu.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            view->addAction(a);
        }
        // With the editor as the context object, the connection ends when the editor is destroyed,
        // and the captured this is not used after that.
        if (command)
            connect(a, &QAction::triggered, this, [this, command] { Run(command); });
        return a;
    };
    QMenu *add = m_menu->addMenu(QStringLiteral("Добавить"));
    add->setObjectName(QStringLiteral("miAdd"));
    add->addAction(action("btAdd", "Узел", "Ins", &TShellTreeEditor::AddClick));
    add->addAction(action("btAddFromDict", "Из справочника", "Ctrl+Ins", &TShellTreeEditor::AddFromDictClick));
    QAction *report = action("btAddReport", "Отчет", "Alt+Ins", &TShellTreeEditor::AddReportClick);
    add->addAction(report);
    add->addAction(action("btAddNsi", "Справочник", nullptr, &TShellTreeEditor::AddNsiClick));
    m_menu->addAction(action("miTreeDelete", "Удалить", "Del", &TShellTreeEditor::DeleteClick));
    m_menu->addAction(action("btEdit", "Свойства", "F3", &TShellTreeEditor::EditClick));
    // "Найти" keeps the search the start-up gives it ("Поиск узла").
    m_menu->addAction(action("pmFind", "Найти", nullptr, nullptr));
    m_menu->addSeparator();
    m_menu->addAction(action("miExport", "Экспортировать", nullptr, &TShellTreeEditor::ExportClick));
    m_menu->addAction(action("btExportFile", "Экспортировать в файл", nullptr, &TShellTreeEditor::ExportFileClick));
    m_menu->addAction(action("miImport", "Импортировать", nullptr, &TShellTreeEditor::ImportClick));
    m_menu->addAction(action("btImportFile", "Импортировать из файла", nullptr, &TShellTreeEditor::ImportFileClick));
    QAction *web = action("btImportWeb", "Импортировать из web", nullptr, &TShellTreeEditor::ImportWebClick);
    m_menu->addAction(web);
    m_menu->addSeparator();
    m_menu->addAction(action("aRefresh", "Обновить", "Ctrl+R", &TShellTreeEditor::RefreshClick));
    m_menu->addAction(action("btProcess", "Бизнесс процессы", "Ctrl+F3", &TShellTreeEditor::ProcessClick));
    m_menu->addSeparator();
    m_menu->addAction(action("btCopyTree", "Копировать узел", nullptr, &TShellTreeEditor::CopyTreeClick));
    QAction *paste = action("btPasteTree", "Вставить узел", nullptr, &TShellTreeEditor::PasteTreeClick);
    m_menu->addAction(paste);
    m_menu->addAction(action("btCloneTree", "Создать фильтр", nullptr, &TShellTreeEditor::CloneTreeClick));
    QAction *copyName = action("pmCopyName", "Копировать название", nullptr, &TShellTreeEditor::CopyNameClick);
    QAction *copyPath = action("pmCopyPath", "Копировать путь", nullptr, &TShellTreeEditor::CopyPathClick);
    m_menu->addAction(copyName);
    m_menu->addAction(copyPath);
    QMenu *developer = m_menu->addMenu(QStringLiteral("Разработчик"));
    developer->setObjectName(QStringLiteral("miDeveloper"));
    developer->addAction(action("pmOpenNodes", "Открыть узлы", nullptr, &TShellTreeEditor::OpenNodesClick));

    // The commands the window does not know follow its administration
    // commands' state ("Узел" stands for them all).
    if (QAction *admin = m_window->Action(QStringLiteral("btAdd"))) {
        // Takes over the present state once, since enabledChanged reports only later changes.
        for (QAction *own : {report, web, copyName, copyPath})
            own->setEnabled(admin->isEnabled());
        connect(admin, &QAction::enabledChanged, this, [this, report, web, copyName, copyPath](bool enabled) {
            for (QAction *own : {report, web, copyName, copyPath})
                own->setEnabled(enabled);
            UpdateStates();
        });
    }
    connect(m_menu, &QMenu::aboutToShow, this, [this] { UpdateStates(); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &pos) { m_menu->popup(view->viewport()->mapToGlobal(pos)); });
    UpdateStates();
}

// Runs when the menu is built, before it is shown, when "btAdd" changes state and after a node is
// copied. Pasting needs both the administration state and a remembered node, so it stays disabled
// until CopyTreeClick has run.
void TShellTreeEditor::UpdateStates()
{
    QAction *admin = m_window->Action(QStringLiteral("btAdd"));
    const bool enabled = admin && admin->isEnabled();
    if (QAction *paste = m_window->Action(QStringLiteral("btPasteTree")))
        paste->setEnabled(enabled && !m_copied.isNull());
    if (QAction *open = m_window->Action(QStringLiteral("pmOpenNodes")))
        open->setEnabled(DeveloperMode);
    if (auto *developer = m_menu->findChild<QMenu *>(QStringLiteral("miDeveloper")))
        developer->menuAction()->setVisible(DeveloperMode);
}

// Menu commands run inside Guarded, so the Exceptions they throw, such as the one for an
// unconnected exchange database, meet it before they can reach Qt's signal code.
void TShellTreeEditor::Run(void (TShellTreeEditor::*command)())
{
    Guarded([&] { (this->*command)(); });
}

// There may be no selected node, so callers test the result for null. They also carry identifiers,
// not this pointer, over to ReloadTree, which loads the nodes anew.
TpdTree *TShellTreeEditor::SelectedNode() const
{
    return TShellTaskTree::TreeOf(m_window->TreeView()->SelectedNode());
}

// Reloads the rights, then the tree, then the view, and selects the node id. Open windows are
// linked to nodes of the tree being replaced, so their node identifiers are noted first and looked
// up again afterwards.
void TShellTreeEditor::ReloadTree(TObjectID id)
{
    // QPointer turns null if a window is destroyed during the reload, and the loop below passes
    // over such an entry.
    QList<QPair<QPointer<TFormBase>, TObjectID>> windows;
    for (TFormBase *form : m_window->ChildForms()) {
        if (TFormTreeNode *node = form->TreeNode())
            windows << qMakePair(QPointer<TFormBase>(form), node->ID());
    }
    LoadTreeRights(MainSession);
    m_tree->Reload();
    for (const auto &[form, nodeId] : std::as_const(windows)) {
        if (form)
            form->SetTreeNode(m_tree->FindById(nodeId));
    }
    // A null identifier is replaced by -1, the same value RefreshClick passes when nothing is
    // selected.
    m_window->LoadTaskTree(id.isNull() ? TObjectID::fromInt(-1) : id);
}

void TShellTreeEditor::RefreshClick()
{
    TpdTree *node = SelectedNode();
    ReloadTree(node ? node->GetID() : TObjectID::fromInt(-1));
}

void TShellTreeEditor::EditClick()
{
    TpdTree *node = SelectedNode();
    if (!node)
        return;
    // Read before the dialog, because the reload needs it after the transaction block has ended.
    const TObjectID id = node->GetID();
    {
        TTransactionGuard transaction(MainSession);
        if (m_dialogs.EditNode(node, 1) == 1)
            transaction.Commit();
    }
    // Reloads even when the dialog was cancelled, so the tree shows what the database holds and
    // not values left in the node object.
    ReloadTree(id);
}

// The node is saved before the dialog opens, so the dialog works on a stored node that has an
// identifier. Only a result of 1 commits it; otherwise created stays null and the parent is
// selected again.
void TShellTreeEditor::AddClick()
{
    TpdTree *parent = SelectedNode();
    if (!parent)
        return;
    TObjectID created;
    {
        TTransactionGuard transaction(MainSession);
        TFWPtr<TpdTree> node(TFWObject::Create<TpdTree>(MainSession));
        node->SetParentID(parent->GetID());
        node->SetName(QStringLiteral("New node"));
        node->SetIconID(parent->IconID());
        node->Save();
        if (m_dialogs.EditNode(node.get(), 0) == 1) {
            created = node->GetID();
            transaction.Commit();
        }
    }
    ReloadTree(created.isNull() ? parent->GetID() : created);
}

// Common path of the three commands that add nodes from a reference book. Each picked row becomes
// a node under the selected one, with fill setting what differs between the commands. A row's
// values stand in the order of keyFields, so the two must be changed together.
void TShellTreeEditor::AddPicked(int bookNum, const QString &keyFields,
                                 const std::function<void(TpdTree *, const QVariantList &)> &fill)
{
    TpdTree *parent = SelectedNode();
    if (!parent)
        return;
    const QList<QVariantList> rows = m_dialogs.PickRows(bookNum, keyFields);
    if (rows.isEmpty())
        return;
    const TObjectID parentId = parent->GetID();
    const TObjectID parentIcon = parent->IconID();
    TObjectID last;
    {
        // One transaction covers all the rows: if the third of five throws, Commit is not reached
        // for the first two either.
        TTransactionGuard transaction(MainSession);
        for (const QVariantList &row : rows) {
            TFWPtr<TpdTree> node(TFWObject::Create<TpdTree>(MainSession));
            node->SetParentID(parentId);
            node->SetIconID(parentIcon);
            // Called after the parent's icon is set and before Save, so fill can replace the icon,
            // as AddReportClick does, and its values are stored.
            fill(node.get(), row);
            node->Save();
            last = node->GetID();
        }
        transaction.Commit();
    }
    ReloadTree(last);
}

void TShellTreeEditor::AddFromDictClick()
{
    AddPicked(6100, QStringLiteral("TreeNum;Name;LibraryName"), [](TpdTree *node, const QVariantList &row) {
        node->SetNum(row.value(0).toInt());
        node->SetForm(row.value(1).toString());
        node->SetDll(row.value(2).toString());
        // The name is the registered caption of the form, not the row's second column, so the form
        // must be set first.
        node->SetName(FormClassRegistry().Caption(node->Form()));
    });
}

void TShellTreeEditor::AddReportClick()
{
    AddPicked(6114, QStringLiteral("FormName;Name;ID"), [](TpdTree *node, const QVariantList &row) {
        // A report is numbered by its identifier with the sign turned: the row with ID 15 gives
        // the node number -15, which keeps it apart from positive numbers such as 6032.
        node->SetNum(-int(IDFromValue(row.value(2)).toInt()));
        node->SetForm(row.value(0).toString());
        node->SetDll(QString());
        node->SetName(row.value(1).toString());
        node->SetIconID(StrToID(ReportIconText));
    });
}

void TShellTreeEditor::AddNsiClick()
{
    AddPicked(6999, QStringLiteral("Name;FilterName;TreeNum"), [](TpdTree *node, const QVariantList &row) {
        node->SetNum(row.value(2).toInt());
        // These nodes share one form and library; the number and the filter name taken from the
        // row tell them apart.
        node->SetForm(QStringLiteral("TFormBaseNSI2"));
        node->SetDll(QStringLiteral("form_.bpl"));
        node->SetName(row.value(0).toString());
        node->SetFilterName(row.value(1).toString());
    });
}

void TShellTreeEditor::ProcessClick()
{
    if (TpdTree *node = SelectedNode())
        m_dialogs.ShowProcesses(node->GetID(), node->Name());
}

void TShellTreeEditor::DeleteClick()
{
    TpdTree *node = SelectedNode();
    if (!node)
        return;
    if (AskUser(QStringLiteral("Подтверждение"), QStringLiteral("Удалить злемент?"), TMsgKind::Confirmation,
                mbOK | mbCancel, mbCancel) != mrOk)
        return;
    if (!CanDeleteTreeBranch(node)) {
        ShowUserMessage(QStringLiteral("Информация"),
                        QStringLiteral("У Вас нет прав для удаления этого узла или одного из дочерних"),
                        TMsgKind::Information);
        return;
    }
    // Noted while the node still exists, since the parent is what gets selected after the
    // deletion.
    TObjectID parentId = node->ParentID();
    {
        TTransactionGuard transaction(MainSession);
        // The branch is loaded afresh by identifier because DeleteTreeBranch frees the child
        // objects, and the nodes behind the visible tree must stay alive until the reload.
        TFWPtr<TpdTree> branch(TPDObject::CreateById<TpdTree>(MainSession, node->GetID()));
        DeleteTreeBranch(branch.get());
        transaction.Commit();
    }
    ReloadTree(parentId);
}

namespace {

// The empty exchange database carries a new database's task tree; the
// exported branch is to be the only tree there, so that its import finds it
// as the node whose parent is not in the file.
void ClearExchangeTree(TDMSession *target)
{
    // A session that does not run SQL is left as it is.
    if (!target || !target->RunsSQL())
        return;
    TTransactionGuard transaction(target);
    const std::unique_ptr<TSQLQuery> query(target->CreateQuery());
    // The rights rows go first, so that none is left referring to a node already deleted.
    for (const char *table : {"tree_rights_add", "tree_rights", "tree"})
        target->ExecuteSQL(query.get(), QStringLiteral("DELETE FROM ") + QLatin1String(table), nullptr, nullptr);
    transaction.Commit();
}

} // namespace

void TShellTreeEditor::ExportClick()
{
    TpdTree *node = SelectedNode();
    TDMSession *target = ExchangeSession();
    if (!node)
        return;
    if (!target)
        throw Exception(QStringLiteral("База обмена не подключена"));
    // The node and every node below it, each keeping its identifier, so that
    // the file holds the branch as it stands.
    TFWPtr<TpdTree> branch(TPDObject::CreateById<TpdTree>(MainSession, node->GetID()));
    branch->LoadSubtree();
    TFWPtr<TpdTreeList> list(TPDList::CreateFromDM<TpdTreeList>(MainSession, nullptr, &TpdTree::Class()));
    const std::function<void(TpdTree *)> add = [&](TpdTree *item) {
        // A parent is appended before its children, and the list is flat: the branch is held
        // together by the identifiers alone.
        list->Append()->CopyFrom(item, false, false);
        TpdTreeList *children = item->Children();
        for (int i = 0; i < children->GetCount(); ++i)
            add(children->GetItem(i));
    };
    add(branch.get());
    ExportObjectList(
        list.get(), MainSession, target,
        [target] {
            // The order matters: the restored empty database brings its own task tree, so clearing
            // before restoring would leave that tree in the file.
            RestoreEmptyExchangeDatabase();
            ClearExchangeTree(target);
        },
        [](const QString &) { BackupExchangeDatabase(ProgramFolder(), true, QString()); }, &TpdTree::Class(),
        ExchangeDatabaseFile(), false);
}

namespace {

// The node and its subtree copied from another database under parentId; the
// record state found again by node number and code.
TObjectID CopyForeignSubtree(TDMSession *session, TpdTree *source, TObjectID parentId)
{
    TFWPtr<TpdTree> node(TFWObject::Create<TpdTree>(session));
    CopyNodeValues(node.get(), source);
    // An identifier of a record state from the other database means nothing here, so it is dropped
    // first and set again only when the source has a state whose code can be looked up.
    node->SetConditionID(TObjectID());
    if (!source->ConditionID().isNull() && source->Condition()) {
        node->SetConditionID(FindTreeConditionId(session, source->Num(), source->Condition()->Code()));
    }
    node->SetParentID(parentId);
    // Saved before the children, which need this node's new identifier as their parent.
    node->Save();
    TpdTreeList *children = source->Children();
    for (int i = 0; i < children->GetCount(); ++i)
        CopyForeignSubtree(session, children->GetItem(i), node->GetID());
    return node->GetID();
}

} // namespace

void TShellTreeEditor::ImportClick()
{
    TDMSession *fileSession = ExchangeSession();
    if (!fileSession)
        throw Exception(QStringLiteral("База обмена не подключена"));
    const QString archive = m_dialogs.OpenFileName(QStringLiteral("Zip (*.zip)|*.zip"));
    if (archive.isEmpty())
        return;
    // The session is closed while the database file is replaced from the archive, and connected
    // again once that has succeeded.
    fileSession->Disconnect();
    fileSession->UserName = SessionUser() ? SessionUser()->Name() : fileSession->UserName;
    if (!RestoreExchangeDatabase(archive))
        return;
    try {
        fileSession->Connect();
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Ошибка при подключении к базе данных в файле ") + archive);
    }
    // With nothing selected the import still runs, using a null parent, while the imports from a
    // file and from the web stop.
    TpdTree *parent = SelectedNode();
    const TObjectID parentId = parent ? parent->GetID() : TObjectID();
    TObjectID created;
    try {
        TTransactionGuard transaction(MainSession);
        TFWPtr<TpdTreeList> nodes(TPDList::CreateByFilter<TpdTreeList>(fileSession, QString(), &TpdTree::Class()));
        // The exported node: the first one whose parent is not in the file
        // (the file's own root, which a new database has, has none).
        QSet<TObjectID> ids;
        // All identifiers are gathered before any parent is tested, because a parent may come
        // later in the list than its child.
        for (int i = 0; i < nodes->GetCount(); ++i)
            ids.insert(nodes->GetItem(i)->GetID());
        for (int i = 0; i < nodes->GetCount(); ++i) {
            TpdTree *top = nodes->GetItem(i);
            // Say the file holds a root without a parent, node 50 under 7, and node 51 under 50,
            // with no node 7. The root is passed over for its null parent and 51 because 50 is
            // present, so 50 is the top of the branch.
            if (top->ParentID().isNull() || ids.contains(top->ParentID()))
                continue;
            TFWPtr<TpdTree> first(TPDObject::CreateById<TpdTree>(fileSession, top->GetID()));
            first->LoadSubtree();
            created = CopyForeignSubtree(MainSession, first.get(), parentId);
            break;
        }
        transaction.Commit();
    } catch (const EAbort &) {
        // EAbort goes on unchanged; other Exceptions are replaced below by one general message.
        throw;
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Ошибка импорта."));
    }
    ReloadTree(created.isNull() ? parentId : created);
}

void TShellTreeEditor::ExportFileClick()
{
    TpdTree *node = SelectedNode();
    if (!node)
        return;
    const QString chosen = m_dialogs.SaveFileName(TreeXmlFileFilter);
    if (chosen.isEmpty())
        return;
    // The name written may differ from the one chosen, so the hint shows this one.
    const QString fileName = TreeXmlFileName(chosen);
    XmlSaveToFile(NodeXmlDocument(node), fileName, true);
    ShowTrayHint(QStringLiteral("Экспорт узлов"), QStringLiteral("Сохранено в  ") + fileName, 1);
}

void TShellTreeEditor::ImportFileClick()
{
    TpdTree *parent = SelectedNode();
    if (!parent)
        return;
    const QString fileName = m_dialogs.OpenFileName(TreeXmlFileFilter);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + fileName);
    const TObjectID parentId = parent->GetID();
    // Gives back the identifier of a node to select; when it is null, the selection returns to the
    // parent.
    const TObjectID last = ImportNodeXml(MainSession, file.readAll(), parentId);
    ReloadTree(last.isNull() ? parentId : last);
}

void TShellTreeEditor::ImportWebClick()
{
    TpdTree *parent = SelectedNode();
    // The address belongs to the node itself, so a node without one has nothing to fetch.
    if (!parent || parent->SyncURL().isEmpty())
        return;
    const QByteArray data = m_dialogs.Fetch(parent->SyncURL());
    if (data.isEmpty())
        return;
    TNodeXmlSource source;
    // Marks the data as coming from outside this database and supplies a question for nodes that
    // carry a filter condition. The user sees the node's name and the SQL text and has to answer
    // Yes to keep it; No is the preset button.
    source.outside = true;
    source.confirmFilterSQL = [](const QString &name, const QString &filterSQL) {
        return AskUser(QStringLiteral("Подтверждение"),
                       QStringLiteral("Узел \"") + name +
                           QStringLiteral("\" из web несёт условие отбора списков:\r\n") + filterSQL +
                           QStringLiteral("\r\nОставить его?"),
                       TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes;
    };
    const TObjectID parentId = parent->GetID();
    const TObjectID last = ImportNodeXml(MainSession, data, parentId, source);
    ReloadTree(last.isNull() ? parentId : last);
}

void TShellTreeEditor::CopyTreeClick()
{
    if (TpdTree *node = SelectedNode()) {
        // Only the identifier is remembered, so a paste takes the node as it is stored at that
        // moment, with changes made since the copy.
        m_copied = node->GetID();
        UpdateStates();
    }
}

void TShellTreeEditor::PasteTreeClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected || m_copied.isNull())
        return;
    TFWPtr<TpdTree> copied(TFWObject::Create<TpdTree>(MainSession));
    copied->Load(m_copied);
    // The remembered node may have been deleted since it was copied; then nothing is pasted.
    if (!copied->HasID())
        return;
    // The branch as it stands before the copy: pasted into itself, the copy
    // must not be copied again.
    copied->LoadSubtree();
    // Pasting onto the copied node itself makes a sibling: with node 10 under 4 copied and still
    // selected, the copy goes under 4. On any other node the copy becomes its child.
    const TObjectID parentId = selected->GetID() == m_copied ? selected->ParentID() : selected->GetID();
    TObjectID created;
    {
        TTransactionGuard transaction(MainSession);
        created = CopyTreeNode(copied.get(), true, 0, parentId);
        transaction.Commit();
    }
    ReloadTree(created);
}

// Creates a filtered copy as a child of the selected node, without its children. The selected node
// is marked with the same clone value in the same transaction, so neither change is stored alone.
void TShellTreeEditor::CloneTreeClick()
{
    TpdTree *selected = SelectedNode();
    if (!selected)
        return;
    TObjectID created;
    {
        TTransactionGuard transaction(MainSession);
        created = CopyTreeNode(selected, false, 1, selected->GetID());
        selected->SetIsClone(1);
        selected->Save();
        transaction.Commit();
    }
    ReloadTree(created);
}

// Takes the text the tree displays, not the stored name. CopyPathClick does the same for the last
// part of the path, while the ancestors come from their stored names.
void TShellTreeEditor::CopyNameClick()
{
    if (QTreeWidgetItem *item = m_window->TreeView()->currentItem())
        QGuiApplication::clipboard()->setText(item->text(0));
}

void TShellTreeEditor::CopyPathClick()
{
    QTreeWidgetItem *item = m_window->TreeView()->currentItem();
    TpdTree *node = SelectedNode();
    if (!item || !node)
        return;
    QGuiApplication::clipboard()->setText(TreeNodePath(node, item->text(0)));
}

void TShellTreeEditor::OpenNodesClick()
{
    // Tested again here because the action's state is only brought up to date when UpdateStates
    // runs.
    if (!DeveloperMode)
        return;
    TShellTreeWindow *view = m_window->TreeView();
    // The nodes are collected before the first one is opened, so the iterator is not walking the
    // view while windows open and may change it.
    QList<TFormTreeNode *> nodes;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        nodes << view->NodeOf(*it);
    for (TFormTreeNode *node : std::as_const(nodes)) {
        if (node)
            m_window->OpenTreeNode(node);
    }
}

// The editor is a child of window and is destroyed with it. The drag's callback holds the editor
// by plain pointer, so it must not be called after the editor is gone.
TShellTreeEditor *InstallTreeEditing(TMainForm *window, TShellTaskTree *tree)
{
    auto *editor = new TShellTreeEditor(window, tree);
    new TShellTreeDrag(window, tree, [editor](TObjectID id) { editor->ReloadTree(id); });
    new TShellGridCommands(window);
    return editor;
}
