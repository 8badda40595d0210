/*
 * Shows and edits which nodes of the program's tree a chosen user can see. TTreeRightsColumns
 * flattens the tree into indexed lines and works out for each one which rights row applies: one
 * stored on the node itself or one inherited from an ancestor. The form draws those lines in
 * tvRights and the stored rows of the current node in the lower panel, whose positions refer back
 * to the lists they were filled from. Most edits of an inheriting node first copy the ancestor's
 * rows onto it through MakeOwn, because a node with rows of its own stops inheriting. After rows
 * change, Recompute must run before lines are drawn again, since drawing uses only the computed
 * lines.
 */
#include "tree/shell_tree_rights_form.h"

#include "db/db_schema.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_user_dialogs.h"
#include "reference_pickers.h"
#include "main_window/shell_main_window.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "fw_unit_of_work.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>

#include <utility>

namespace {

// Rights flags are kept as text, so check boxes are turned into these strings when saving and
// compared with them when drawing.
const QString RightOn = QStringLiteral("1");
const QString RightOff = QStringLiteral("0");

QString RightFlag(bool on)
{
    return on ? RightOn : RightOff;
}

// Whether the logged-in user's rights list reads a holder's rows as stored:
// his own and his groups'; the others read Enabled "0" there.
bool SessionHolder(TObjectID groupId)
{
    TpdUserGroup *user = SessionUser();
    // With nobody logged in no holder matches, so AsLoadedForSessionUser then sets Enabled to "0"
    // on whatever row it gets.
    if (!user)
        return false;
    if (user->GetID() == groupId)
        return true;
    TpdUserGroupList *groups = user->AllGroups();
    for (int i = 0; i < groups->GetCount(); ++i)
        if (groups->GetItem(i)->GetID() == groupId)
            return true;
    return false;
}

// A row just saved takes, in the logged-in user's list, the look that list
// gives rows of that holder.
void AsLoadedForSessionUser(TpdTreeRights *row)
{
    // Only the object in memory changes here, after the real value has been saved. Calling this
    // before Save would store "0" instead of the intended Enabled.
    if (SessionHolder(row->GroupId()))
        return;
    const bool loading = row->Loading();
    row->SetLoading(true);
    row->SetEnabled(RightOff);
    row->SetLoading(loading);
    // The "0" must not count as a pending edit, because DeleteRows later calls SaveAll on the same
    // list.
    row->SetModified(false);
}

// A copy of a rights row for another node or holder (0 keeps the row's own),
// saved, with its additional rights copied under it.
TpdTreeRights *CopyRightsRow(TDMSession *session, TpdTreeRights *row, TObjectID nodeId, TObjectID groupId,
                             TpdTreeRightsList *into)
{
    auto *copy = into ? static_cast<TpdTreeRights *>(into->Append()) : TFWObject::Create<TpdTreeRights>(session);
    copy->SetTreeId(nodeId.isNull() ? row->TreeId() : nodeId);
    copy->SetGroupId(groupId.isNull() ? row->GroupId() : groupId);
    copy->SetEnabled(row->Enabled());
    copy->SetTreeAdmin(row->TreeAdmin());
    copy->SetOnlyOwn(row->OnlyOwn());
    // The row is saved before its additional rights are made, since each of them takes the ID of
    // the copy as its parent.
    copy->Save();
    TpdTreeRightsAddList *adds = row->TreeRightsAdd();
    for (int i = 0; i < adds->GetCount(); ++i) {
        TpdTreeRightsAdd *add = adds->GetItem(i);
        TFWPtr<TpdTreeRightsAdd> added(TFWObject::Create<TpdTreeRightsAdd>(session));
        added->SetParentId(copy->GetID());
        added->SetGroupId(add->GroupId());
        added->SetCanRead(add->CanRead());
        added->SetCanWrite(add->CanWrite());
        added->Save();
    }
    // Runs last, so the stored copy keeps the Enabled of its source and just the list entry takes
    // the session user's view of it.
    if (into)
        AsLoadedForSessionUser(copy);
    return copy;
}

// Deletes the rows of the list that match, with their additional rights.
template<class P>
void DeleteRows(TpdTreeRightsList *rights, P &&matches)
{
    bool any = false;
    // Goes backwards because deleting shifts the later rows down. With matches at 1 and 2,
    // deleting 2 leaves 1 in place; going forwards, deleting 1 would move the other match to 1 and
    // the loop would step over it.
    for (int i = rights->GetCount() - 1; i >= 0; --i) {
        if (matches(rights->GetItem(i))) {
            rights->DeleteAt(i);
            any = true;
        }
    }
    if (any)
        rights->SaveAll();
}

} // namespace

void CopyRightsToNode(TDMSession *session, TpdTreeRightsList *source, TObjectID nodeId, TpdTreeRightsList *into)
{
    // Done is reached only after the last row has been copied; an exception on the way leaves the
    // scope without it.
    TSaveScope scope(session);
    for (int i = 0; i < source->GetCount(); ++i) {
        TpdTreeRights *copy = CopyRightsRow(session, source->GetItem(i), nodeId, TObjectID(), into);
        if (!into)
            copy->Free();
    }
    scope.Done();
}

// --- the columns ---

void TTreeRightsColumns::CollectGroups(TpdUserGroup *userOrGroup, QSet<qint64> &seen)
{
    // Walks the groups depth first, so a group's own groups come before its siblings. A user in A
    // and B, with A in C, gives the order user, A, C, B. The order matters: Compute takes the
    // first holder that has a row.
    TpdUserGroupList *groups = userOrGroup->Groups();
    for (int i = 0; i < groups->GetCount(); ++i) {
        TpdUserGroup *group = groups->GetItem(i);
        const qint64 id = group->GetID().toInt();
        // Skips a group reached by a second path, and also ends the recursion if groups contain
        // each other.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        m_holders << id;
        m_holderNames.insert(id, group->Name());
        CollectGroups(group, seen);
    }
}

// Starts over for another root, user or list. Without a root or a user there are no lines and the
// form shows an empty tree; a null rights list is accepted and simply gives no rows. The lines
// hold pointers to the tree's nodes, so they are usable only while those nodes exist.
void TTreeRightsColumns::Build(TpdTree *root, TpdUserGroup *user, TpdTreeRightsList *rights, bool onlyVisible)
{
    m_rights = rights;
    m_onlyVisible = onlyVisible;
    m_lines.clear();
    m_byNode.clear();
    m_holders.clear();
    m_holderNames.clear();
    if (!root || !user)
        return;
    const qint64 userId = user->GetID().toInt();
    m_holders << userId;
    m_holderNames.insert(userId, user->Name());
    // The user is marked as seen from the start, so a chain of groups leading back to him does not
    // list him twice.
    QSet<qint64> seen{userId};
    CollectGroups(user, seen);
    Index();
    AddNode(root, -1);
    // AddNode numbers a parent before its children, so going upwards through the indexes means the
    // parent of each line is already computed when the line reads it.
    for (int line = 0; line < m_lines.size(); ++line)
        Compute(line);
}

void TTreeRightsColumns::AddNode(TpdTree *node, int parent)
{
    // The index is fixed before the recursion, which gives numbering in tree order. A root with
    // children A and B, where A has a child A1, yields root 0, A 1, A1 2, B 3, and the root's
    // Children are 1 and 3.
    const int line = int(m_lines.size());
    TRightsLine entry;
    entry.Node = node;
    entry.Parent = parent;
    m_lines << entry;
    m_byNode.insert(node->GetID().toInt(), line);
    // The parent is reached by index and not through a kept reference, because m_lines grows
    // during the recursion and may move its elements.
    if (parent >= 0)
        m_lines[parent].Children << line;
    TpdTreeList *children = node->Children();
    for (int i = 0; i < children->GetCount(); ++i)
        AddNode(children->GetItem(i), line);
}

void TTreeRightsColumns::Index()
{
    // Rereads the list from scratch, so rows added or deleted since the last call are taken into
    // account.
    m_rows.clear();
    if (!m_rights)
        return;
    for (int i = 0; i < m_rights->GetCount(); ++i) {
        TpdTreeRights *row = m_rights->GetItem(i);
        QHash<qint64, TpdTreeRights *> &holders = m_rows[row->TreeId().toInt()];
        const qint64 holder = row->GroupId().toInt();
        // If a holder has several rows on one node, the first in list order is used and the later
        // ones are ignored.
        if (!holders.contains(holder))
            holders.insert(holder, row);
    }
}

void TTreeRightsColumns::Compute(int index)
{
    TRightsLine &line = m_lines[index];
    // Everything computed earlier is reset first, since Recompute runs this again on lines that
    // already have values.
    line.View = false;
    line.OnlyOwn.clear();
    line.GroupName.clear();
    line.InheritedFrom.clear();
    line.RowID = TObjectID();
    line.InheritedID = TObjectID();
    const auto rows = m_rows.constFind(line.Node->GetID().toInt());
    // Rows of any holder count here, not only those of the chosen user and his groups. A node with
    // a row for some unrelated group therefore no longer inherits, and the chosen user does not
    // see it even if he sees its parent.
    line.OwnRights = rows != m_rows.constEnd();
    const TRightsLine *parent = line.Parent >= 0 ? &m_lines.at(line.Parent) : nullptr;
    if (line.OwnRights) {
        // The user himself is first in m_holders, so his own row wins over those of his groups.
        // Having a row is what sets View; the row's Enabled is not looked at here.
        for (qint64 holder : std::as_const(m_holders)) {
            TpdTreeRights *row = rows->value(holder);
            if (!row)
                continue;
            line.View = true;
            line.OnlyOwn = row->OnlyOwn();
            // The name is filled only when the right comes through a group; for the user's own row
            // the column stays empty.
            if (holder != m_holders.first())
                line.GroupName = m_holderNames.value(holder);
            line.RowID = row->GetID();
            break;
        }
    } else if (parent) {
        line.View = parent->View;
        line.OnlyOwn = parent->OnlyOwn;
        line.GroupName = parent->GroupName;
        line.RowID = parent->RowID;
        // Passes on the source from line to line, so it names the ancestor where inheritance
        // starts and not just the parent. If the root has rows and A and A1 below it have none, A
        // gets the root, and A1 takes over the root from A.
        if (!parent->InheritedFrom.isEmpty()) {
            line.InheritedFrom = parent->InheritedFrom;
            line.InheritedID = parent->InheritedID;
        } else {
            line.InheritedFrom = parent->Node->Name();
            line.InheritedID = parent->Node->GetID();
        }
    }
    const bool visible = line.OwnRights ? line.View : (parent && parent->View);
    // With the filter on, a line also needs its parent shown. A node with a row of the user's own
    // is thus left out when the node above it is hidden.
    line.Shown = !m_onlyVisible || (visible && (!parent || parent->Shown));
    // The root is kept even when the user cannot see it, otherwise the filtered tree would have
    // nothing to hang its lines on.
    if (!parent && m_onlyVisible)
        line.Shown = true;
}

void TTreeRightsColumns::Recompute(int line)
{
    // An index outside the lines, such as -1, is ignored. Rights flow only downwards, so
    // recomputing the line and its descendants is enough.
    if (line < 0 || line >= m_lines.size())
        return;
    Index();
    QList<int> pending{line};
    while (!pending.isEmpty()) {
        const int next = pending.takeFirst();
        Compute(next);
        // Children go to the front, so each line is computed after its parent. Starting at 0 with
        // children 1 and 3, and 2 under 1, the list goes from 1, 3 to 2, 3 and then 3.
        pending = m_lines.at(next).Children + pending;
    }
}

// --- the form ---

TFormKorvelTreeRights::TFormKorvelTreeRights(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Настройка прав"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *subject = new QHBoxLayout;
    edEmployee = new QLineEdit(ClientArea());
    edEmployee->setObjectName(QStringLiteral("edEmployee"));
    edEmployee->setReadOnly(true);
    auto *pickEmployee = new QPushButton(QStringLiteral("..."), ClientArea());
    edUser = new QLineEdit(ClientArea());
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setReadOnly(true);
    auto *pickUser = new QPushButton(QStringLiteral("..."), ClientArea());
    subject->addWidget(new QLabel(QStringLiteral("Сотрудник"), ClientArea()));
    subject->addWidget(edEmployee);
    subject->addWidget(pickEmployee);
    subject->addWidget(new QLabel(QStringLiteral("Пользователь"), ClientArea()));
    subject->addWidget(edUser);
    subject->addWidget(pickUser);
    layout->addLayout(subject);

    auto *options = new QHBoxLayout;
    cbOnlyVisible = new QCheckBox(QStringLiteral("Только то что видит"), ClientArea());
    cbExpanded = new QCheckBox(QStringLiteral("Открытые папки"), ClientArea());
    cbSimple = new QCheckBox(QStringLiteral("Упрощенный режим"), ClientArea());
    auto *refresh = new QPushButton(QStringLiteral("Обновить"), ClientArea());
    auto *copy = new QPushButton(QStringLiteral("Копировать права пользователя"), ClientArea());
    auto *nested = new QPushButton(QStringLiteral("Удалить права с вложенных узлов"), ClientArea());
    auto *users = new QPushButton(QStringLiteral("Пользователи"), ClientArea());
    for (QWidget *widget :
         std::initializer_list<QWidget *>{cbOnlyVisible, cbExpanded, cbSimple, refresh, copy, nested, users})
        options->addWidget(widget);
    layout->addLayout(options);

    auto *splitter = new QSplitter(Qt::Vertical, ClientArea());
    tvRights = new QTreeWidget(splitter);
    tvRights->setObjectName(QStringLiteral("tvRights"));
    tvRights->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Просмотр"), QStringLiteral("Только свои"),
                               QStringLiteral("Права группы"), QStringLiteral("Права наследованы от"), QString(),
                               QString()});
    // Columns 5 and 6 carry the ID of the applied row and of the node it is inherited from. They
    // are filled by ShowLine but stay hidden in either mode.
    tvRights->setColumnHidden(5, true);
    tvRights->setColumnHidden(6, true);
    pnlLower = new QWidget(splitter);
    auto *lower = new QVBoxLayout(pnlLower);
    lblInherited = new QLabel(pnlLower);
    lower->addWidget(lblInherited);
    auto *panelLists = new QHBoxLayout;
    lvPanelUsers = new QTreeWidget(pnlLower);
    lvPanelUsers->setObjectName(QStringLiteral("lvPanelUsers"));
    lvPanelUsers->setHeaderLabels({QStringLiteral("Пользователи"), QStringLiteral("Включено"),
                                   QStringLiteral("Администратор"), QStringLiteral("Только свои"),
                                   QStringLiteral("GroupId")});
    lvPanelOwners = new QTreeWidget(pnlLower);
    lvPanelOwners->setObjectName(QStringLiteral("lvPanelOwners"));
    lvPanelOwners->setHeaderLabels({QStringLiteral("Владельцы"), QStringLiteral("Чтение"), QStringLiteral("Запись")});
    panelLists->addWidget(lvPanelUsers);
    panelLists->addWidget(lvPanelOwners);
    lower->addLayout(panelLists);
    auto *panelButtons = new QHBoxLayout;
    auto *addUser = new QPushButton(QStringLiteral("Добавить"), pnlLower);
    auto *removeUser = new QPushButton(QStringLiteral("Удалить"), pnlLower);
    auto *addOwner = new QPushButton(QStringLiteral("Добавить"), pnlLower);
    auto *removeOwner = new QPushButton(QStringLiteral("Удалить"), pnlLower);
    for (QPushButton *button : {addUser, removeUser})
        panelButtons->addWidget(button);
    panelButtons->addStretch();
    for (QPushButton *button : {addOwner, removeOwner})
        panelButtons->addWidget(button);
    lower->addLayout(panelButtons);
    // Users, groups and owners are picked from the users list.
    const auto pickHolder = [this] {
        TSelectParams params;
        params.Session = Session();
        return SelectFromReferenceBook(6060, params) ? StrToID(params.KeyValue.toString()) : TObjectID();
    };
    // Gives -1 when no user is current, which the handlers and the panel methods treat as nothing
    // to work on.
    const auto panelUser = [this] { return lvPanelUsers->indexOfTopLevelItem(lvPanelUsers->currentItem()); };
    connect(addUser, &QPushButton::clicked, this, [this, pickHolder] {
        Guarded([&] {
            if (m_panelLine < 0)
                return;
            if (const TObjectID holder = pickHolder(); !holder.isNull())
                AddPanelUser(m_panelLine, holder);
        });
    });
    connect(removeUser, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            const QList<QTreeWidgetItem *> selected = lvPanelUsers->selectedItems();
            if (m_panelLine >= 0 && !selected.isEmpty())
                RemovePanelUser(m_panelLine, lvPanelUsers->indexOfTopLevelItem(selected.first()));
        });
    });
    connect(addOwner, &QPushButton::clicked, this, [this, pickHolder, panelUser] {
        Guarded([&] {
            if (m_panelLine < 0 || panelUser() < 0)
                return;
            if (const TObjectID owner = pickHolder(); !owner.isNull())
                AddPanelOwner(m_panelLine, panelUser(), owner);
        });
    });
    connect(removeOwner, &QPushButton::clicked, this, [this, panelUser] {
        Guarded([&] {
            if (QTreeWidgetItem *owner = lvPanelOwners->currentItem())
                RemovePanelOwner(m_panelLine, panelUser(), lvPanelOwners->indexOfTopLevelItem(owner));
        });
    });
    layout->addWidget(splitter, 1);

    connect(tvRights, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // itemChanged also fires when the code itself sets texts and checks; m_filling keeps those
        // from being taken for a click. Column 1 is the only one with a check box.
        if (m_filling || column != 1)
            return;
        const int line = item->data(0, Qt::UserRole).toInt();
        const bool ok = Guarded([&] { SetView(line, item->checkState(1) == Qt::Checked); });
        // After a failed save the box still shows what was clicked, so the line is drawn again
        // from its computed state.
        if (!ok)
            ShowLine(line);
    });
    connect(tvRights, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        Guarded([&] { ShowPanel(item->data(0, Qt::UserRole).toInt()); });
    });
    connect(lvPanelUsers, &QTreeWidget::currentItemChanged, this, [this] { ShowPanelOwners(); });
    connect(lvPanelUsers, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column < 1 || column > 3)
            return;
        // All three boxes are read, since the edit stores the whole set of flags. They are turned
        // into strings before EditPanelUser starts, which matters because that call refills the
        // list and destroys this item.
        const auto flag = [item](int c) { return RightFlag(item->checkState(c) == Qt::Checked); };
        const int index = lvPanelUsers->indexOfTopLevelItem(item);
        if (!Guarded([&] { EditPanelUser(m_panelLine, index, flag(1), flag(2), flag(3)); }))
            ShowPanel(m_panelLine);
    });
    connect(lvPanelOwners, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_filling || column < 1)
            return;
        const auto flag = [item](int c) { return RightFlag(item->checkState(c) == Qt::Checked); };
        const int user = lvPanelUsers->indexOfTopLevelItem(lvPanelUsers->currentItem());
        const int owner = lvPanelOwners->indexOfTopLevelItem(item);
        if (!Guarded([&] { EditPanelOwner(m_panelLine, user, owner, flag(1), flag(2)); }))
            ShowPanel(m_panelLine);
    });
    // The filter is applied while the lines are computed, so changing it needs a full rebuild and
    // not just a redraw.
    connect(cbOnlyVisible, &QCheckBox::toggled, this, [this] { Guarded([this] { Rebuild(); }); });
    connect(cbExpanded, &QCheckBox::toggled, this, [this] { Guarded([this] { Rebuild(); }); });
    connect(cbSimple, &QCheckBox::toggled, this, [this] { ApplySimpleMode(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Guarded([this] { Rebuild(); }); });
    connect(users, &QPushButton::clicked, this, [this] { Guarded([this] { OpenUsers(); }); });
    connect(nested, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (QTreeWidgetItem *item = tvRights->currentItem())
                DeleteNestedRights(item->data(0, Qt::UserRole).toInt());
        });
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            CopyUserRights([this] {
                TSelectParams params;
                params.Session = Session();
                return SelectFromReferenceBook(6060, params) ? StrToID(params.KeyValue.toString()) : TObjectID();
            });
        });
    });
    connect(pickEmployee, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            TSelectParams params;
            params.Session = Session();
            if (SelectFromReferenceBook(6039, params))
                SetEmployee(StrToID(params.KeyValue.toString()));
        });
    });
    connect(pickUser, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            TSelectParams params;
            params.Session = Session();
            if (SelectFromReferenceBook(6060, params))
                SetUser(StrToID(params.KeyValue.toString()));
        });
    });
}

TFormKorvelTreeRights::~TFormKorvelTreeRights() = default;

TDMSession *TFormKorvelTreeRights::Session() const
{
    // Throws when there is no connection, so callers use the result without checking it for null.
    if (TDMSession *session = GetSession())
        return session;
    throw Exception(QStringLiteral("Нет соединения с базой данных"));
}

void TFormKorvelTreeRights::FormShow()
{
    TFormBaseDB::FormShow();
    lblInherited->clear();
}

void TFormKorvelTreeRights::SetUser(TObjectID userId)
{
    // A null ID clears the choice; Build then finds no user and the tree becomes empty. The
    // employee is taken from the user, the reverse of SetEmployee.
    m_user.reset(userId.isNull() ? nullptr : TPDObject::CreateById<TpdUserGroup>(Session(), userId));
    m_employeeId = m_user ? m_user->MolID() : TObjectID();
    edUser->setText(m_user ? m_user->Name() : QString());
    edEmployee->setText(IDToStr(m_employeeId));
    Rebuild();
}

void TFormKorvelTreeRights::SetEmployee(TObjectID employeeId)
{
    TFWPtr<TpdUserGroupList> users(TPDList::CreateByFilter<TpdUserGroupList>(
        Session(), QStringLiteral("employes_id = %1").arg(employeeId.toInt()), &TpdUserGroup::Class()));
    // The first user found for the employee is chosen. If there is none, the user stays empty and
    // so does the tree, while the employee field still shows the ID.
    m_user.reset();
    // The user is loaded again by ID and not taken from the found list, which lives only until
    // this method returns.
    if (users->GetCount() > 0)
        m_user.reset(TPDObject::CreateById<TpdUserGroup>(Session(), users->GetItem(0)->GetID()));
    m_employeeId = employeeId;
    edEmployee->setText(IDToStr(employeeId));
    edUser->setText(m_user ? m_user->Name() : QString());
    Rebuild();
}

void TFormKorvelTreeRights::Rebuild()
{
    TpdTree *root = TaskTreeRoot();
    // The subtree has to be loaded before Build, which walks the nodes' Children to make the
    // lines.
    if (root)
        root->LoadSubtree();
    m_columns.Build(root, m_user.get(), UserTreeRights(), cbOnlyVisible->isChecked());
    ShowLines();
}

void TFormKorvelTreeRights::ShowLines()
{
    m_filling = true;
    tvRights->clear();
    // Clearing the widget destroys its items, so the index of pointers to them is emptied at the
    // same time.
    m_items.clear();
    const QList<TRightsLine> &lines = m_columns.Lines();
    for (int i = 0; i < lines.size(); ++i) {
        const TRightsLine &line = lines.at(i);
        if (!line.Shown)
            continue;
        QTreeWidgetItem *parent = line.Parent >= 0 ? m_items.value(line.Parent) : nullptr;
        // Parents have lower indexes than their children, so a missing parent item means the
        // parent was left out and this line has no place in the tree.
        if (line.Parent >= 0 && !parent)
            continue;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvRights);
        // The item remembers its line index, which the click handlers read back. It stays right
        // until the next Build renumbers the lines.
        item->setData(0, Qt::UserRole, i);
        m_items.insert(i, item);
        ShowLine(i);
    }
    m_filling = false;
    if (cbExpanded->isChecked()) {
        tvRights->expandAll();
    } else {
        tvRights->collapseAll();
        if (QTreeWidgetItem *first = tvRights->topLevelItem(0))
            first->setExpanded(true);
    }
}

void TFormKorvelTreeRights::ShowLine(int index)
{
    QTreeWidgetItem *item = m_items.value(index);
    // Lines hidden by the filter have no item, so callers may pass any valid index without
    // checking.
    if (!item)
        return;
    // The earlier value is put back at the end because this runs both inside ShowLines, where the
    // flag must stay set, and on its own after an edit.
    const bool filling = m_filling;
    m_filling = true;
    const TRightsLine &line = m_columns.Lines().at(index);
    item->setText(0, line.Node->Name());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(1, line.View ? Qt::Checked : Qt::Unchecked);
    item->setText(1, line.View ? RightOn : QString());
    item->setText(2, line.OnlyOwn);
    item->setText(3, line.GroupName);
    item->setText(4, line.InheritedFrom);
    item->setText(5, line.RowID.isNull() ? QString() : IDToStr(line.RowID));
    item->setText(6, line.InheritedID.isNull() ? QString() : IDToStr(line.InheritedID));
    m_filling = filling;
}

void TFormKorvelTreeRights::ApplySimpleMode()
{
    const bool simple = cbSimple->isChecked();
    // Only the explanatory columns are switched; 5 and 6 are not touched, so leaving simple mode
    // does not reveal them.
    for (int column : {2, 3, 4})
        tvRights->setColumnHidden(column, simple);
    pnlLower->setVisible(!simple);
}

void TFormKorvelTreeRights::MakeOwn(int index)
{
    const TRightsLine line = m_columns.Lines().at(index);
    // Nothing to do for a node that has its own rows, or for the root. Otherwise the copy is
    // needed before any change: if an ancestor has rows for holders A and B and a row for C were
    // added here alone, A and B would lose the node.
    if (line.InheritedID.isNull())
        return;
    const int from = m_columns.LineOf(line.InheritedID);
    if (from < 0)
        return;
    // The stored rows of the ancestor, not what the logged-in user's list
    // reads for other holders.
    TFWPtr<TpdTreeRightsList> source(TpdTreeRightsList::CreateForNode(Session(), m_columns.Lines().at(from).Node));
    CopyRightsToNode(Session(), source.get(), line.Node->GetID(), UserTreeRights());
    // The line now has its own rows, and its RowID names the copy instead of the ancestor's row.
    // If the ancestor had no rows, nothing was copied and the line goes on inheriting.
    m_columns.Recompute(index);
}

void TFormKorvelTreeRights::AddViewRow(TObjectID nodeId, TObjectID holder)
{
    auto *row = static_cast<TpdTreeRights *>(UserTreeRights()->Append());
    row->SetTreeId(nodeId);
    row->SetGroupId(holder);
    row->SetEnabled(RightOn);
    row->SetOnlyOwn(RightOff);
    row->SetTreeAdmin(RightOff);
    row->Save();
    // Along with the row goes an additional right that lets the everyone group read and write. The
    // row must be saved first, as its ID becomes the parent ID here.
    TFWPtr<TpdTreeRightsAdd> add(TFWObject::Create<TpdTreeRightsAdd>(Session()));
    add->SetParentId(row->GetID());
    add->SetGroupId(TObjectID::fromInt(EveryoneGroupID));
    add->SetCanRead(RightOn);
    add->SetCanWrite(RightOn);
    add->Save();
    AsLoadedForSessionUser(row);
}

void TFormKorvelTreeRights::SetView(int index, bool view)
{
    if (!m_user || !UserTreeRights())
        return;
    // The copy of the ancestor's rows and the change itself go together.
    RunSave(Session(), true, [&] {
        MakeOwn(index);
        // Read after MakeOwn on purpose: RowID must be that of the node's own copy. With the
        // earlier value, unchecking an inherited node would delete the ancestor's row and change
        // the whole branch.
        const TRightsLine &line = m_columns.Lines().at(index);
        TpdTreeRightsList *rights = UserTreeRights();
        if (view && !line.View) {
            AddViewRow(line.Node->GetID(), m_user->GetID());
        } else if (!view && line.View) {
            const TObjectID rowId = line.RowID;
            bool found = false;
            for (int i = 0; i < rights->GetCount(); ++i)
                found = found || rights->GetItem(i)->GetID() == rowId;
            // The row must be present in the list; throwing inside RunSave makes the click handler
            // draw the line back.
            if (!found)
                throw Exception(QStringLiteral("Ошибка"));
            // Removes just the row that decided the line. If it belongs to a group, the whole
            // group loses it on this node. If the user and group A both have a row, the user's
            // goes first and the line stays checked through A.
            DeleteRows(rights, [&](TpdTreeRights *row) { return row->GetID() == rowId; });
        }
        m_columns.Recompute(index);
    });
    const QList<int> changed = [&] {
        QList<int> all{index};
        // The list grows while it is walked, collecting all descendants. With child 2 under 1,
        // starting at 1 gives 1, then 1 and 2; lines without an item are skipped by ShowLine.
        for (int i = 0; i < all.size(); ++i)
            all += m_columns.Lines().at(all.at(i)).Children;
        return all;
    }();
    for (int line : changed)
        ShowLine(line);
}

void TFormKorvelTreeRights::DeleteNestedRights(int index)
{
    TpdTreeRightsList *rights = UserTreeRights();
    if (!rights)
        return;
    // Collects the node itself along with its descendants, and the rows are matched by node alone.
    // So the rights of every holder in the list go, not only those of the chosen user, and the
    // branch inherits from above again.
    QSet<qint64> nodes;
    QList<int> pending{index};
    while (!pending.isEmpty()) {
        const int next = pending.takeFirst();
        nodes.insert(m_columns.Lines().at(next).Node->GetID().toInt());
        pending += m_columns.Lines().at(next).Children;
    }
    DeleteRows(rights, [&](TpdTreeRights *row) { return nodes.contains(row->TreeId().toInt()); });
    m_columns.Recompute(index);
    ShowLines();
}

void TFormKorvelTreeRights::CopyUserRights(const std::function<TObjectID()> &pickSource)
{
    if (!m_user)
        return;
    // No is the default answer, and anything but Yes ends in an exception, before a source is
    // asked for or a row touched.
    if (AskUser(QStringLiteral("Вопрос"), QStringLiteral("Текущие права пользователя будут удалены. Продолжить?"),
                TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
        throw Exception(QStringLiteral("Отменено пользователем"));
    const TObjectID sourceId = pickSource();
    // The source is picked before anything is deleted, so leaving the picker empty keeps the
    // current rights.
    if (sourceId.isNull())
        return;
    TDMSession *session = Session();
    TpdTreeRightsList *rights = UserTreeRights();
    const TObjectID target = m_user->GetID();
    TSaveScope scope(session);
    // Only rows held by the user himself are removed; what he gets through his groups remains.
    // Deletion and copying share one scope, so Done is not reached unless both went through.
    DeleteRows(rights, [&](TpdTreeRights *row) { return row->GroupId() == target; });
    TFWPtr<TpdTreeRightsList> source(TPDList::CreateByFilter<TpdTreeRightsList>(
        session, QStringLiteral("group_id = %1").arg(sourceId.toInt()), &TpdTreeRights::Class()));
    // The null node ID keeps the node of each source row, and just the holder is replaced by the
    // chosen user.
    for (int i = 0; i < source->GetCount(); ++i)
        CopyRightsRow(session, source->GetItem(i), TObjectID(), target, rights);
    scope.Done();
    Rebuild();
}

// --- the lower panel ---

TpdTree *TFormKorvelTreeRights::PanelNode(int index) const
{
    const TRightsLine &line = m_columns.Lines().at(index);
    // An inheriting node shows the rows of the node it inherits from.
    const int from = line.InheritedID.isNull() ? index : m_columns.LineOf(line.InheritedID);
    return m_columns.Lines().at(from < 0 ? index : from).Node;
}

void TFormKorvelTreeRights::ShowPanel(int index)
{
    // Remembered even when the index is out of range; a negative value makes the add and remove
    // buttons for users do nothing.
    m_panelLine = index;
    if (index < 0 || index >= m_columns.Lines().size())
        return;
    const TRightsLine &line = m_columns.Lines().at(index);
    lblInherited->setText(line.InheritedID.isNull() ? QString() : QStringLiteral("Права наследованы!"));
    // The stored rows, not what the logged-in user's list reads for others.
    m_panelRows.reset(TpdTreeRightsList::CreateForNode(Session(), PanelNode(index)));
    const bool filling = std::exchange(m_filling, true);
    lvPanelUsers->clear();
    // Item i of the list stands for row i of m_panelRows. The edit methods rely on this, so both
    // are refilled together and in the same order.
    for (int i = 0; i < m_panelRows->GetCount(); ++i) {
        TpdTreeRights *row = m_panelRows->GetItem(i);
        auto *item = new QTreeWidgetItem(lvPanelUsers);
        item->setText(0, row->Group() ? row->Group()->Name() : QString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(1, row->Enabled() == RightOn ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, row->TreeAdmin() == RightOn ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(3, row->OnlyOwn() == RightOn ? Qt::Checked : Qt::Unchecked);
        item->setText(4, IDToStr(row->GroupId()));
        item->setData(0, Qt::UserRole + 1, row->Group() && row->Group()->IsGroup() ? 1 : 0);
    }
    m_filling = filling;
    // Refilling the users list makes the owners shown for the old rows out of date, so they are
    // redrawn explicitly.
    ShowPanelOwners();
}

void TFormKorvelTreeRights::ShowPanelOwners()
{
    const bool filling = std::exchange(m_filling, true);
    lvPanelOwners->clear();
    const int user = lvPanelUsers->indexOfTopLevelItem(lvPanelUsers->currentItem());
    // Without a current user the owners list stays empty. Otherwise its items follow the order of
    // the row's additional rights, which the owner edits use as index.
    if (m_panelRows && user >= 0 && user < m_panelRows->GetCount()) {
        TpdTreeRightsAddList *owners = m_panelRows->GetItem(user)->TreeRightsAdd();
        for (int i = 0; i < owners->GetCount(); ++i) {
            TpdTreeRightsAdd *owner = owners->GetItem(i);
            auto *item = new QTreeWidgetItem(lvPanelOwners);
            item->setText(0, owner->Group() ? owner->Group()->Name() : QString());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(1, owner->CanRead() == RightOn ? Qt::Checked : Qt::Unchecked);
            item->setCheckState(2, owner->CanWrite() == RightOn ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = filling;
}

TpdTreeRights *TFormKorvelTreeRights::OwnPanelRow(int index, int user)
{
    if (!m_panelRows || user < 0 || user >= m_panelRows->GetCount())
        return nullptr;
    // The holder is noted first because ShowPanel replaces m_panelRows: old row pointers end there
    // and positions may differ. The row is then found again by holder, now on the node itself, and
    // null is returned if it has none.
    const TObjectID holder = m_panelRows->GetItem(user)->GroupId();
    MakeOwn(index);
    ShowPanel(index);
    for (int i = 0; i < m_panelRows->GetCount(); ++i)
        if (m_panelRows->GetItem(i)->GroupId() == holder)
            return m_panelRows->GetItem(i);
    return nullptr;
}

void TFormKorvelTreeRights::PanelChanged(int index)
{
    // The order matters: the lines are computed first, then the whole tree is redrawn, since the
    // filter may now show or hide other lines, and last the panel reloads the stored rows.
    m_columns.Recompute(index);
    ShowLines();
    ShowPanel(index);
}

void TFormKorvelTreeRights::AddPanelUser(int index, TObjectID holder)
{
    // The ancestor's rows are copied before the new one is added, so the holders who had the node
    // by inheritance keep it.
    MakeOwn(index);
    const TRightsLine &line = m_columns.Lines().at(index);
    AddViewRow(line.Node->GetID(), holder);
    PanelChanged(index);
}

void TFormKorvelTreeRights::RemovePanelUser(int index, int user)
{
    if (!m_panelRows || user < 0 || user >= m_panelRows->GetCount())
        return;
    // The panel may be showing an ancestor's rows, so the row is identified by its holder. After
    // MakeOwn the matching row on this node is deleted and the ancestor's is left alone.
    const TObjectID holder = m_panelRows->GetItem(user)->GroupId();
    MakeOwn(index);
    const TObjectID node = m_columns.Lines().at(index).Node->GetID();
    DeleteRows(UserTreeRights(), [&](TpdTreeRights *row) { return row->TreeId() == node && row->GroupId() == holder; });
    PanelChanged(index);
}

void TFormKorvelTreeRights::EditPanelUser(int index, int user, const QString &enabled, const QString &treeAdmin,
                                          const QString &onlyOwn)
{
    bool edited = false;
    RunSave(Session(), true, [&] { edited = EditPanelUserRow(index, user, enabled, treeAdmin, onlyOwn); });
    // The redraw waits until RunSave has finished, and is skipped if the row was not found and
    // nothing was changed.
    if (edited)
        PanelChanged(index);
}

bool TFormKorvelTreeRights::EditPanelUserRow(int index, int user, const QString &enabled, const QString &treeAdmin,
                                             const QString &onlyOwn)
{
    // This row comes from the panel's freshly loaded list. The same stored row may have a second
    // object in the logged-in user's list, which is brought up to date below.
    TpdTreeRights *row = OwnPanelRow(index, user);
    if (!row)
        return false;
    row->SetEnabled(enabled);
    row->SetTreeAdmin(treeAdmin);
    row->SetOnlyOwn(onlyOwn);
    row->Save();
    // The logged-in user's list takes the change as it reads such rows.
    TpdTreeRightsList *rights = UserTreeRights();
    for (int i = 0; i < rights->GetCount(); ++i) {
        TpdTreeRights *loaded = rights->GetItem(i);
        if (loaded->GetID() != row->GetID())
            continue;
        const bool loading = loaded->Loading();
        loaded->SetLoading(true);
        // For a holder who is neither the logged-in user nor one of his groups, checking Enabled
        // stores "1" but leaves "0" in this list. The values are already saved, so they are set in
        // loading mode and the modified mark is cleared.
        loaded->SetEnabled(SessionHolder(row->GroupId()) ? enabled : RightOff);
        loaded->SetTreeAdmin(treeAdmin);
        loaded->SetOnlyOwn(onlyOwn);
        loaded->SetLoading(loading);
        loaded->SetModified(false);
    }
    return true;
}

void TFormKorvelTreeRights::AddPanelOwner(int index, int user, TObjectID owner)
{
    TpdTreeRights *row = OwnPanelRow(index, user);
    if (!row || owner.isNull())
        return;
    // A newly added owner starts with both reading and writing allowed; the boxes in the owners
    // list can narrow that afterwards.
    TFWPtr<TpdTreeRightsAdd> add(TFWObject::Create<TpdTreeRightsAdd>(Session()));
    add->SetParentId(row->GetID());
    add->SetGroupId(owner);
    add->SetCanRead(RightOn);
    add->SetCanWrite(RightOn);
    add->Save();
    ShowPanel(index);
}

void TFormKorvelTreeRights::RemovePanelOwner(int index, int user, int owner)
{
    TpdTreeRights *row =
        m_panelRows && user >= 0 && user < m_panelRows->GetCount() ? m_panelRows->GetItem(user) : nullptr;
    if (!row || owner < 0 || owner >= row->TreeRightsAdd()->GetCount())
        return;
    row->TreeRightsAdd()->DeleteAt(owner);
    row->TreeRightsAdd()->SaveAll();
    ShowPanel(index);
}

void TFormKorvelTreeRights::EditPanelOwner(int index, int user, int owner, const QString &canRead,
                                           const QString &canWrite)
{
    if (!m_panelRows || user < 0 || user >= m_panelRows->GetCount())
        return;
    // The owner is remembered by group ID before OwnPanelRow reloads the panel. If the node was
    // inheriting, the copied rights are different objects with their own IDs, so neither the old
    // pointer nor its ID would find them.
    const TObjectID holder = m_panelRows->GetItem(user)->TreeRightsAdd()->GetItem(owner)->GroupId();
    bool edited = false;
    // The own copy of the node's rows and the owners' change go together.
    RunSave(Session(), true, [&] {
        TpdTreeRights *row = OwnPanelRow(index, user);
        if (!row)
            return;
        TpdTreeRightsAddList *owners = row->TreeRightsAdd();
        for (int i = 0; i < owners->GetCount(); ++i) {
            // The loop does not stop at the first match, so if an owner is listed twice, both
            // entries get the new flags.
            if (owners->GetItem(i)->GroupId() != holder)
                continue;
            owners->GetItem(i)->SetCanRead(canRead);
            owners->GetItem(i)->SetCanWrite(canWrite);
            owners->GetItem(i)->Save();
        }
        edited = true;
    });
    if (edited)
        ShowPanel(index);
}

void TFormKorvelTreeRights::OpenUsers()
{
    TMainForm *main = TMainForm::Instance();
    IFormServices *services = FormServices();
    // Without a main window, the form services or the tree node, the button quietly does nothing.
    if (!main || !services)
        return;
    if (TFormTreeNode *node = services->FindTreeNodeByNum(6105))
        main->OpenTreeNode(node);
}

void RegisterShellTreeRightsForm()
{
    // The check keeps a second call from registering the class twice; the schema script below is
    // registered on each call.
    if (!FindFormClass(QStringLiteral("TFormKorvelTreeRights")))
        RegisterFormClass(TFormKorvelTreeRights::Class(), QStringLiteral("Настройка прав"));
    // The script adds the form's node under the administration folder. The class name it carries
    // has to be the same as the one looked up above.
    RegisterSchemaScript(QStringLiteral("shell.forms.rights"), 269,
                         TreeNodeInsertSQL(-6119, AdministrationFolderID, QStringLiteral("Настройка прав"),
                                           TFormKorvelTreeRights::GetPackageName(),
                                           QStringLiteral("TFormKorvelTreeRights"), 6119, 6119));
}
