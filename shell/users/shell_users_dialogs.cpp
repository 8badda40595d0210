/*
 * Lets users, groups and their memberships be listed and edited in three windows: the list, a
 * properties dialog and a two-pane picker. The list lends its rows and its membership list to the
 * properties dialog, which opens the picker on copies and stores the difference between the lists
 * before and after. Membership changes are written at once, not on OK. A new object is stored
 * before its dialog opens, since memberships need its identifier. LoadDetails must fill the dialog
 * before Run. Rows are matched by identifier, because each list holds its own objects.
 */
#include "users/shell_users_dialogs.h"

#include "db/db_schema.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "reference_pickers.h"
#include "shell_schema.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "users/shell_users_forms.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const QString NotFromEveryone = QStringLiteral("Нельзя исключать из группы EVERYONE");
const QString PasswordMismatch = QStringLiteral("Пароль и его подтверждение не совпадают!");
// The view keeps identifiers, not pointers, so its lines do not refer to rows that may be freed;
// SelectedRows finds the row again.
constexpr int IDRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;

qint64 WholeID(const TpdUserGroup *row)
{
    return row->GetID().toInt();
}

// Every user and group, by the named query of the table.
TpdUserGroupList *AllUsersAndGroups(TFWObject *owner)
{
    return TPDList::CreateBySQLFile<TpdUserGroupList>(owner, &TpdUserGroup::Class(), QVariant(), QVariant(),
                                                      QStringLiteral("CreateAll"));
}

// An empty list of users and groups of the session.
TpdUserGroupList *NewRowsList(TDMSession *session)
{
    return static_cast<TpdUserGroupList *>(TpdUserGroupList::Class().Create(session, &TpdUserGroup::Class()));
}

// By identifier, not by pointer: the same row is a different object in each list.
bool Contains(TpdUserGroupList *list, TObjectID id)
{
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(i)->GetID() == id)
            return true;
    return false;
}

void AddRow(QTreeWidget *view, TpdUserGroup *row)
{
    auto *item = new QTreeWidgetItem(view);
    item->setText(0, row->Name());
    item->setText(1, row->Description());
    item->setText(2, row->IsGroup() ? QStringLiteral("Группа") : QStringLiteral("Пользователь"));
    item->setData(0, IDRole, row->GetID().toInt());
    // The pictures: 0 a group, 1 a user.
    item->setData(0, ImageRole, row->IsGroup() ? 0 : 1);
}

void ShowRows(QTreeWidget *view, TpdUserGroupList *list)
{
    // Clearing also drops the selection, so callers collect the selected rows first.
    view->clear();
    for (int i = 0; i < list->GetCount(); ++i)
        AddRow(view, list->GetItem(i));
}

QTreeWidget *NewRowsView(QWidget *parent, const QString &name)
{
    auto *view = new QTreeWidget(parent);
    view->setObjectName(name);
    view->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Описание"), QStringLiteral("Тип")});
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return view;
}

// The items of the selected lines of a view showing list.
QList<TpdUserGroup *> SelectedRows(QTreeWidget *view, TpdUserGroupList *list)
{
    // Returns rows that list still owns. The result is gathered before callers act on it, so they
    // may free its rows one by one, but none may be used after list has been reset.
    QList<TpdUserGroup *> rows;
    for (QTreeWidgetItem *item : view->selectedItems()) {
        const TObjectID id = TObjectID::fromInt(item->data(0, IDRole).toLongLong());
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItem(i)->GetID() == id)
                rows << list->GetItem(i);
    }
    return rows;
}

// Runs in the caller's transaction and commits nothing itself. The text has to name its parameter
// :id, and may do so more than once.
void ExecWithID(TDMSession *session, const QString &text, TObjectID id)
{
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    TSQLParams params;
    params.SetValue(QStringLiteral("id"), QVariant::fromValue(id));
    session->ExecuteSQL(query.get(), text, &params, nullptr);
}

// The name of an employee's person; empty when there is none or the
// database has no employees' books.
QString EmployeeName(TDMSession *session, TObjectID employeeId)
{
    if (!session || !session->RunsSQL())
        return QString();
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    TSQLParams params;
    params.SetValue(QStringLiteral("id"), QVariant::fromValue(employeeId));
    // A database without these tables makes the query fail; the flag is set for this scope only,
    // and the error becomes an empty name.
    TFlagGuard silent(session->SilentErrors);
    try {
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select (select name from people where id=a.people_id) name "
                                           "from employes a where a.id = :id"),
                            &params, nullptr);
    } catch (const Exception &) {
        return QString();
    }
    if (query->IsEmpty())
        return QString();
    query->First();
    // An employee without a person gives a null here, which turns into an empty text.
    return query->RawValue(0).toString();
}

} // namespace

// Never null: the caller owns the object and tests HasID(). A user who happens to be named
// EVERYONE does not count, so the identifier is cleared for him as for a missing row.
TpdUserGroup *FindEveryoneGroup(TDMSession *session)
{
    auto *group = TFWObject::Create<TpdUserGroup>(session);
    if (!group->LoadByKeyValue(GroupEveryone) || !group->IsGroup())
        group->SetID(TObjectID());
    return group;
}

// Returns false and changes nothing for a row without an identifier and for the built-in ones.
// DeleteExecute wraps the call in a transaction, so that a failure halfway undoes the earlier
// deletes.
bool DeleteUserGroupCascade(TDMSession *session, TpdUserGroup *object)
{
    const qint64 id = WholeID(object);
    if (id == 0 || id == EveryoneGroupID || id == AdministratorsGroupID || id == AdministratorUserID)
        return false;
    const TObjectID key = object->GetID();
    ExecWithID(session, QStringLiteral("delete from constants where user_id = :id"), key);
    // These rows point to tree_rights by parent_id, so they go first: once the rights were
    // deleted, the inner select would no longer find them.
    ExecWithID(session,
               QStringLiteral("delete from tree_rights_add where group_id = :id or parent_id in "
                              "(select r.id from tree_rights r where r.group_id = :id)"),
               key);
    ExecWithID(session, QStringLiteral("delete from tree_rights where group_id = :id"), key);
    ExecWithID(session, QStringLiteral("delete from user_group_members where group_id = :id"), key);
    // A group can itself be a member of other groups, so both columns are cleared.
    ExecWithID(session, QStringLiteral("delete from user_group_members where member_id = :id"), key);
    // Marks the row as deleted with status 1; it stays in user_groups.
    object->Delete();
    return true;
}

// --- the picker ---

TFormUserGroupSelect::TFormUserGroupSelect(TpdUserGroupList *excluded, TpdUserGroupList *chosen, bool mayRemove,
                                           QWidget *owner)
    : QDialog(owner), m_chosen(chosen), m_mayRemove(mayRemove)
{
    // chosen belongs to the caller and is edited in place as rows are moved, before OK is pressed.
    // After Cancel the caller has to drop it, as PickMemberships does. excluded is read only here,
    // in the constructor.
    setObjectName(QStringLiteral("FormUserGroupSelect"));
    setWindowTitle(QStringLiteral("Группы"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    lvAvailable = NewRowsView(this, QStringLiteral("lvAvailable"));
    lvChosen = NewRowsView(this, QStringLiteral("lvChosen"));
    auto *middle = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("Удалить"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setEnabled(mayRemove);
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnRemove);
    middle->addStretch();
    lists->addWidget(lvAvailable);
    lists->addLayout(middle);
    lists->addWidget(lvChosen);
    layout->addLayout(lists);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    auto *addItem = new QAction(QStringLiteral("Добавить"), lvAvailable);
    addItem->setShortcut(QKeySequence(Qt::Key_Insert));
    lvAvailable->addAction(addItem);
    lvAvailable->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (mayRemove) {
        auto *removeItem = new QAction(QStringLiteral("Удалить"), lvChosen);
        removeItem->setShortcut(QKeySequence(Qt::Key_Delete));
        lvChosen->addAction(removeItem);
        lvChosen->setContextMenuPolicy(Qt::ActionsContextMenu);
        connect(removeItem, &QAction::triggered, this, [this] { Guarded([this] { RemoveSelected(); }); });
    }
    connect(addItem, &QAction::triggered, this, [this] { Guarded([this] { AddSelected(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { Guarded([this] { AddSelected(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveSelected(); }); });
    connect(lvAvailable, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { AddSelected(); }); });
    connect(lvChosen, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btnRemove->isEnabled())
            Guarded([this] { RemoveSelected(); });
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_available.reset(AllUsersAndGroups(chosen->GetSession()));
    // Backwards, because a freed row leaves the list and those after it move up. Going forward,
    // freeing index 2 would move the former row 3 to index 2, and it would be passed over.
    for (int i = m_available->GetCount() - 1; i >= 0; --i) {
        TpdUserGroup *row = m_available->GetItem(i);
        if ((excluded && Contains(excluded, row->GetID())) || Contains(chosen, row->GetID()))
            row->Free();
    }
    Fill();
}

TFormUserGroupSelect::~TFormUserGroupSelect() = default;

// Rebuilds both views after each move, so they show the lists as they are and lose their
// selection.
void TFormUserGroupSelect::Fill()
{
    ShowRows(lvAvailable, m_available.get());
    ShowRows(lvChosen, m_chosen);
}

void TFormUserGroupSelect::AddSelected()
{
    for (TpdUserGroup *row : SelectedRows(lvAvailable, m_available.get())) {
        m_chosen->AppendObject(row);
        row->Free();
    }
    Fill();
}

void TFormUserGroupSelect::RemoveSelected()
{
    if (!m_mayRemove)
        return;
    for (TpdUserGroup *row : SelectedRows(lvChosen, m_chosen)) {
        // EVERYONE stays and the other selected rows still move;
        // TFormUserGroupDetail::RemoveGroups instead gives up the whole removal.
        if (row->Name() == GroupEveryone) {
            ShowUserMessage(QStringLiteral("Ошибка"), NotFromEveryone, TMsgKind::Warning);
            continue;
        }
        m_available->AppendObject(row);
        row->Free();
    }
    Fill();
}

int TFormUserGroupSelect::Execute(TpdUserGroupList *excluded, TpdUserGroupList *chosen, bool mayRemove)
{
    TFormUserGroupSelect dialog(excluded, chosen, mayRemove);
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// --- the properties dialog ---

TFormUserGroupDetail::TFormUserGroupDetail(TpdUserGroup *object, bool mayEdit, bool existing,
                                           TpdUserGroupMemberList *members, QWidget *owner)
    : TdlgBaseDetails(owner), m_object(object), m_mayEdit(mayEdit), m_existing(existing), m_memberships(members)
{
    setObjectName(QStringLiteral("FormUserGroupDetail"));
    setWindowTitle(QStringLiteral("Свойства пользователей и групп"));
    CommitOnSave = true;
    // Uses the caller's membership list when there is one, so that changes made here show in it;
    // otherwise loads one that m_ownMemberships frees with the dialog.
    if (!m_memberships) {
        m_ownMemberships.reset(TpdUserGroupMemberList::CreateAll(object->GetSession()));
        m_memberships = m_ownMemberships.get();
    }
    BuildControls();
}

TFormUserGroupDetail::~TFormUserGroupDetail() = default;

// Only creates and connects; values come in LoadDetails. The caption's four characters in fiscal
// mode are the limit SaveDetails enforces.
void TFormUserGroupDetail::BuildControls()
{
    auto *main = qobject_cast<QBoxLayout *>(tabMain()->layout());
    auto *fields = new QFormLayout;
    edName = new QLineEdit(tabMain());
    edName->setObjectName(QStringLiteral("edName"));
    lblPassword =
        new QLabel(FiscalMode ? QStringLiteral("Пароль (мин. 4 символа)") : QStringLiteral("Пароль"), tabMain());
    edPassword = new QLineEdit(tabMain());
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edConfirm = new QLineEdit(tabMain());
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edDescription = new QLineEdit(tabMain());
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edServerLogin = new QLineEdit(tabMain());
    edServerLogin->setObjectName(QStringLiteral("edServerLogin"));
    edServerPass = new QLineEdit(tabMain());
    edServerPass->setObjectName(QStringLiteral("edServerPass"));
    edServerPassConfirm = new QLineEdit(tabMain());
    edServerPassConfirm->setObjectName(QStringLiteral("edServerPassConfirm"));
    for (QLineEdit *secret : {edPassword, edConfirm, edServerPass, edServerPassConfirm})
        secret->setEchoMode(QLineEdit::Password);
    cbCanChangePass = new QCheckBox(QStringLiteral("Может изменять пароль"), tabMain());
    cbCanChangePass->setObjectName(QStringLiteral("cbCanChangePass"));
    edEmployee = new QLineEdit(tabMain());
    edEmployee->setObjectName(QStringLiteral("edEmployee"));
    edEmployee->setReadOnly(true);
    btnEmployee = new QPushButton(QStringLiteral("..."), tabMain());
    btnEmployee->setObjectName(QStringLiteral("btnEmployee"));
    auto *employee = new QHBoxLayout;
    employee->addWidget(edEmployee);
    employee->addWidget(btnEmployee);
    fields->addRow(QStringLiteral("Имя"), edName);
    fields->addRow(lblPassword, edPassword);
    fields->addRow(QStringLiteral("Подтверждение"), edConfirm);
    fields->addRow(QStringLiteral("Описание"), edDescription);
    fields->addRow(QStringLiteral("Логин на сервер"), edServerLogin);
    fields->addRow(QStringLiteral("Пароль на сервер"), edServerPass);
    fields->addRow(QStringLiteral("Подтверждение"), edServerPassConfirm);
    fields->addRow(QString(), cbCanChangePass);
    fields->addRow(QStringLiteral("Сотрудник"), employee);
    auto *column = new QVBoxLayout;
    column->addLayout(fields);
    if (main)
        main->addLayout(column, 2);

    // Builds one membership page and writes its view and buttons through the references into the
    // form's fields, so both pages look and behave alike.
    const auto page = [this](const QString &caption, const QString &name, QTreeWidget *&view, QPushButton *&add,
                             QPushButton *&remove) {
        auto *tab = new QWidget(pgcMain());
        tab->setObjectName(name);
        auto *layout = new QVBoxLayout(tab);
        view = NewRowsView(tab, QStringLiteral("lv") + name);
        layout->addWidget(view);
        auto *buttons = new QHBoxLayout;
        add = new QPushButton(QStringLiteral("Добавить"), tab);
        remove = new QPushButton(QStringLiteral("Удалить"), tab);
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(remove);
        layout->addLayout(buttons);
        pgcMain()->addTab(tab, caption);
        return tab;
    };
    tabGroups = page(QStringLiteral("Входит в"), QStringLiteral("Groups"), lvGroups, btnAddGroup, btnRemoveGroup);
    tabMembers = page(QStringLiteral("Содержит"), QStringLiteral("Members"), lvMembers, btnAddMember, btnRemoveMember);

    // toggled also fires when LoadDetails sets the check box, unlike textEdited, which reports
    // typing only. Without the m_loading test, filling the dialog would count as a change by the
    // user.
    const auto modified = [this] {
        if (!m_loading)
            SetModified(true);
    };
    for (QLineEdit *edit :
         {edName, edPassword, edConfirm, edDescription, edServerLogin, edServerPass, edServerPassConfirm})
        connect(edit, &QLineEdit::textEdited, this, modified);
    connect(cbCanChangePass, &QCheckBox::toggled, this, modified);
    connect(edName, &QLineEdit::editingFinished, this, [this] { edName->setText(edName->text().toUpper()); });
    connect(btnAddGroup, &QPushButton::clicked, this, [this] { Guarded([this] { AddGroups(); }); });
    connect(btnRemoveGroup, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveGroups(); }); });
    connect(btnAddMember, &QPushButton::clicked, this, [this] { Guarded([this] { AddMembers(); }); });
    connect(btnRemoveMember, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveMembers(); }); });
    connect(btnEmployee, &QPushButton::clicked, this, [this] { Guarded([this] { PickEmployee(); }); });
}

TpdUserGroupList *TFormUserGroupDetail::AllRows()
{
    if (!m_all)
        m_all.reset(AllUsersAndGroups(m_object->GetSession()));
    return m_all.get();
}

// Reads the lists anew, so that they show what has been stored. The former rows are freed by the
// reset, so pointers into them end here. For a user m_members stays null, which RemoveMembers
// checks.
void TFormUserGroupDetail::ShowLists()
{
    m_groups.reset(TpdUserGroupList::CreateGroupsOf(m_object->GetSession(), m_object));
    ShowRows(lvGroups, m_groups.get());
    if (m_object->IsGroup()) {
        m_members.reset(TpdUserGroupList::CreateMembersOf(m_object->GetSession(), m_object));
        ShowRows(lvMembers, m_members.get());
    }
}

// One way only: nothing turns the page back on, since the dialog is made for a single object. The
// tool-tip colour shows that the list is for reading.
void TFormUserGroupDetail::SetPageReadOnly(QTreeWidget *list, QPushButton *add, QPushButton *remove)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    list->setPalette(palette);
    add->setEnabled(false);
    remove->setEnabled(false);
    list->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFormUserGroupDetail::LoadDetails()
{
    m_loading = true;
    const bool group = m_object->IsGroup();
    lblMain()->setText(m_object->Name());
    imgMain()->setProperty("imageIndex", group ? 0 : 1);
    tabMembers->setEnabled(group);
    pgcMain()->setTabVisible(pgcMain()->indexOf(tabMembers), group);
    if (m_existing) {
        const QString name = m_object->Name();
        if (m_mayEdit) {
            // EVERYONE and ADMINISTRATOR have both pages locked. ADMINISTRATORS keeps its member
            // page open, since administrators are added and removed there, but it cannot be put
            // into other groups.
            if (name == GroupEveryone || name == AdministratorUserName) {
                SetPageReadOnly(lvGroups, btnAddGroup, btnRemoveGroup);
                SetPageReadOnly(lvMembers, btnAddMember, btnRemoveMember);
                edDescription->setReadOnly(true);
            } else if (name == GroupAdministrators) {
                SetPageReadOnly(lvGroups, btnAddGroup, btnRemoveGroup);
                edDescription->setReadOnly(true);
            }
        } else {
            edDescription->setReadOnly(true);
            SetPageReadOnly(lvGroups, btnAddGroup, btnRemoveGroup);
            SetPageReadOnly(lvMembers, btnAddMember, btnRemoveMember);
            cbCanChangePass->setEnabled(false);
        }
        // The name and log-in password are entered only for a new object; an existing user's
        // password is changed by ChangePasswordExecute.
        edName->setVisible(false);
        edPassword->setVisible(false);
        edConfirm->setVisible(false);
        lblPassword->setVisible(false);
        // Both boxes get the stored value; otherwise the comparison in SaveDetails would fail for
        // a user whose server password was not touched.
        edServerPass->setText(m_object->ServerPass());
        edServerPassConfirm->setText(m_object->ServerPass());
    } else {
        edName->setVisible(true);
        const bool user = !group;
        edPassword->setVisible(user);
        edConfirm->setVisible(user);
        lblPassword->setVisible(user);
    }
    edName->setText(m_object->Name());
    edDescription->setText(m_object->Description());
    edServerLogin->setText(m_object->ServerLogin());
    cbCanChangePass->setChecked(m_object->CanChangePass() == 1);
    if (!m_object->MolID().isNull())
        edEmployee->setText(EmployeeName(m_object->GetSession(), m_object->MolID()));
    ShowLists();
    m_loading = false;
    // A new object counts as modified from the start, an existing one only after a change. Comes
    // last, so nothing done while loading counts.
    SetModified(!m_existing);
}

// Stores the difference between two lists: with before {A, B} and chosen {B, C}, C is added, A is
// removed and B is left alone. objectIsMember tells which side the edited object takes: true when
// its groups were picked, false when its members were. Each change is saved at once.
void TFormUserGroupDetail::ApplyChosen(TpdUserGroupList *before, TpdUserGroupList *chosen, bool objectIsMember)
{
    const auto change = [&](TpdUserGroupList *from, TpdUserGroupList *against, bool add) {
        for (int i = 0; i < from->GetCount(); ++i) {
            TpdUserGroup *row = from->GetItem(i);
            if (Contains(against, row->GetID()))
                continue;
            TpdUserGroup *group = objectIsMember ? row : m_object;
            TpdUserGroup *member = objectIsMember ? m_object : row;
            if (add)
                m_memberships->AddMembership(group, member, true);
            else
                m_memberships->RemoveMembership(group, member, true);
        }
    };
    change(chosen, before, true);
    change(before, chosen, false);
    SetModified(true);
    ShowLists();
}

void TFormUserGroupDetail::PickMemberships(bool objectIsMember)
{
    TDMSession *session = m_object->GetSession();
    // AllGroups and AllMembers are kept once loaded, and m_object may have loaded them before a
    // change made in this dialog. A fresh object gives the present state.
    TFWPtr<TpdUserGroup> fresh(TPDObject::CreateById<TpdUserGroup>(session, m_object->GetID()));
    TFWPtr<TpdUserGroupList> excluded(NewRowsList(session));
    TpdUserGroupList *all = AllRows();
    for (int i = 0; i < all->GetCount(); ++i) {
        TpdUserGroup *row = all->GetItem(i);
        // No cycles: nothing the object reaches upwards, nor what it holds
        // (its direct members for its groups, all of them for its members);
        // only groups hold others.
        const bool offered = row->GetID() != m_object->GetID() && !Contains(fresh->AllGroups(), row->GetID()) &&
                             !Contains(objectIsMember ? fresh->Members() : fresh->AllMembers(), row->GetID()) &&
                             (!objectIsMember || row->IsGroup());
        // When G1 holds G2 and members for G2 are picked, G1 is in AllGroups of G2 and is not
        // offered. Rows already linked directly are excluded too; they appear on the chosen side
        // instead.
        if (!offered)
            excluded->AppendObject(row);
    }
    const auto current = [&] {
        return objectIsMember ? TpdUserGroupList::CreateGroupsOf(session, m_object)
                              : TpdUserGroupList::CreateMembersOf(session, m_object);
    };
    // Two separate reads: the picker changes chosen in place, and before stays as the measure for
    // ApplyChosen.
    TFWPtr<TpdUserGroupList> before(current());
    TFWPtr<TpdUserGroupList> chosen(current());
    // Members of EVERYONE cannot be removed at all. On the groups side removal is open, and the
    // picker guards EVERYONE row by row.
    const bool mayRemove = objectIsMember || m_object->Name() != GroupEveryone;
    if (TFormUserGroupSelect::Execute(excluded.get(), chosen.get(), mayRemove) != mrOk)
        return;
    ApplyChosen(before.get(), chosen.get(), objectIsMember);
}

void TFormUserGroupDetail::AddGroups()
{
    PickMemberships(true);
}

void TFormUserGroupDetail::AddMembers()
{
    if (m_object->IsGroup())
        PickMemberships(false);
}

void TFormUserGroupDetail::RemoveGroups()
{
    const QList<TpdUserGroup *> rows = SelectedRows(lvGroups, m_groups.get());
    // Checked before anything is removed: if EVERYONE is among the selected rows, none of them
    // goes. The removals come before ShowLists, which frees the rows.
    for (TpdUserGroup *row : rows) {
        if (row->Name() == GroupEveryone) {
            ShowUserMessage(QStringLiteral("Ошибка"), NotFromEveryone, TMsgKind::Warning);
            return;
        }
    }
    for (TpdUserGroup *row : rows)
        m_memberships->RemoveMembership(row, m_object, true);
    if (!rows.isEmpty())
        SetModified(true);
    ShowLists();
}

void TFormUserGroupDetail::RemoveMembers()
{
    if (!m_object->IsGroup() || !m_members)
        return;
    // Here the edited object itself is tested, not the rows: no one is taken out of EVERYONE from
    // its own side.
    if (m_object->Name() == GroupEveryone) {
        ShowUserMessage(QStringLiteral("Ошибка"), NotFromEveryone, TMsgKind::Warning);
        return;
    }
    const QList<TpdUserGroup *> rows = SelectedRows(lvMembers, m_members.get());
    for (TpdUserGroup *row : rows)
        m_memberships->RemoveMembership(m_object, row, true);
    if (!rows.isEmpty())
        SetModified(true);
    ShowLists();
}

// The choice waits in m_employeeID until SaveDetails writes it into the object; reopening the
// picker starts from it, or from the stored employee if nothing was picked yet. A cancelled picker
// leaves all as it was.
void TFormUserGroupDetail::PickEmployee()
{
    TSelectParams params;
    params.Session = Session();
    params.KeyValue = QVariant::fromValue(m_employeeID.isNull() ? m_object->MolID() : m_employeeID);
    if (!SelectFromReferenceBook(6039, params))
        return;
    // The key may come back as an identifier or as text; a failed conversion gives a null
    // identifier, and the text is then parsed.
    m_employeeID = params.KeyValue.value<TObjectID>();
    if (m_employeeID.isNull())
        m_employeeID = StrToID(params.KeyValue.toString());
    edEmployee->setText(EmployeeName(m_object->GetSession(), m_employeeID));
    SetModified(true);
}

// Ends in one of three ways: false after a message, an exception, or true with everything saved.
// The comparisons and the length check come before the first setter, but an empty password is
// refused later, by SetNewPassword.
bool TFormUserGroupDetail::SaveDetails()
{
    const bool newUser = !m_existing && !m_object->IsGroup();
    if (newUser && edPassword->text() != edConfirm->text()) {
        ShowUserMessage(QStringLiteral("Ошибка!"), PasswordMismatch, TMsgKind::Error);
        return false;
    }
    if (!m_existing && edName->text().trimmed().isEmpty()) {
        ShowUserMessage(QStringLiteral("Ошибка сохранения"), QStringLiteral("Не введено имя пользователя или группы"),
                        TMsgKind::Error);
        return false;
    }
    if (edServerPass->text() != edServerPassConfirm->text())
        throw Exception(QStringLiteral("Пароль и подтверждение пароля логина на сервер не совпадают!"));
    // Counts characters: three are refused, four pass.
    if (newUser && FiscalMode && edPassword->text().size() < 4)
        throw Exception(QStringLiteral("Пароль в фискальном режиме минимум 4 символа!"));
    m_object->SetDescription(edDescription->text());
    m_object->SetCanChangePass(cbCanChangePass->isChecked() ? 1 : 0);
    // Null means that no employee was picked in this dialog; the stored one is then kept.
    if (!m_employeeID.isNull())
        m_object->SetMolID(m_employeeID);
    if (!m_existing) {
        // The name goes first: SetNewPassword builds the stored form from it, and the temporary
        // form was made for the placeholder name.
        m_object->SetName(edName->text().trimmed().toUpper());
        // Refuses an empty password with its own message.
        if (newUser)
            m_object->SetNewPassword(edPassword->text());
    }
    m_object->SetServerLogin(edServerLogin->text());
    m_object->SetServerPass(edServerPass->text());
    m_object->Save();
    m_memberships->SaveAll();
    m_applied = true;
    return true;
}

// Returns mrOk as soon as one save has succeeded, whatever exec() returned, so the list window
// reloads even when the dialog was closed some other way afterwards.
int TFormUserGroupDetail::Run()
{
    const int result = exec();
    Q_UNUSED(result);
    return m_applied ? mrOk : mrCancel;
}

// A new object is named and stored at once, a new user with his membership
// in EVERYONE.
static void PrepareNewUserGroup(TpdUserGroup *object, bool group, bool existing, TpdUserGroupMemberList *members);

int TFormUserGroupDetail::Execute(bool group, TpdUserGroup *&object, bool mayEdit, bool existing,
                                  TpdUserGroupMemberList *members)
{
    // The type comes first, because saving a row without an identifier asks IsGroup() whether a
    // password is needed. Preparing gives a new object its identifier, by which LoadDetails and
    // the membership pages then query.
    object->SetGType(group ? UserTypeGroup : UserTypeUser);
    PrepareNewUserGroup(object, group, existing, members);
    TFormUserGroupDetail dialog(object, mayEdit, existing, members);
    dialog.LoadDetails();
    return dialog.Run();
}

void PrepareNewUserGroup(TpdUserGroup *object, bool group, bool existing, TpdUserGroupMemberList *members)
{
    if (existing)
        return;
    TDMSession *session = object->GetSession();
    // Placeholders for the first save; SaveDetails replaces them. The name precedes the password,
    // because SetNewPassword hashes both.
    object->SetName(group ? QStringLiteral("New group") : QStringLiteral("New user"));
    if (!group) {
        // Stored at once, never without a password: a random one that the
        // administrator's own replaces on OK (Cancel rolls it all back).
        object->SetNewPassword(GenerateUserPassword());
        object->SetCanChangePass(1);
    }
    // AddMembership below stores the object's identifier, so the row has to be saved by now.
    if (!object->HasID())
        object->Save();
    object->SetModified(true);
    if (group)
        return;
    TFWPtr<TpdUserGroup> everyone(FindEveryoneGroup(session));
    // Without the group the user is stored with no membership; AddNew refuses to start in that
    // case.
    if (everyone->HasID()) {
        // Declared outside the if so that the list lives until AddMembership has used it.
        TFWPtr<TpdUserGroupMemberList> own;
        if (!members) {
            own.reset(TpdUserGroupMemberList::CreateAll(session));
            members = own.get();
        }
        members->AddMembership(everyone.get(), object, true);
    }
}

// --- the list of users and groups ---

TFormUserGroupDetails::TFormUserGroupDetails(QWidget *owner) : TFormBaseMDI(owner)
{
    setWindowTitle(QStringLiteral("Пользователи и группы"));
    auto *layout = new QVBoxLayout(this);
    lvUsers = NewRowsView(this, QStringLiteral("lvUsers"));
    layout->addWidget(lvUsers);
    pmUsers = new QMenu(this);
    // One maker for all actions: each goes into the menu and onto the list, and runs its method
    // through Guarded. The shortcut context limits the keys to times when the list has the focus.
    const auto action = [this](const QString &caption, const QList<QKeySequence> &keys,
                               void (TFormUserGroupDetails::*run)()) {
        QAction *item = pmUsers->addAction(caption);
        item->setShortcuts(keys);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        lvUsers->addAction(item);
        connect(item, &QAction::triggered, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
        return item;
    };
    aAddUser = action(QStringLiteral("Добавить пользователя"), {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Insert)},
                      &TFormUserGroupDetails::AddUserExecute);
    aAddGroup = action(QStringLiteral("Добавить группу"),
                       {QKeySequence(Qt::CTRL | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                       &TFormUserGroupDetails::AddGroupExecute);
    aDelete = action(QStringLiteral("Удалить"), {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)},
                     &TFormUserGroupDetails::DeleteExecute);
    aChangePassword = action(QStringLiteral("Изменить пароль"), {}, &TFormUserGroupDetails::ChangePasswordExecute);
    pmUsers->addSeparator()->setObjectName(QStringLiteral("AdminSeparator"));
    aProperties =
        action(QStringLiteral("Свойства"), {QKeySequence(Qt::Key_F4)}, &TFormUserGroupDetails::PropertiesExecute);
    lvUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmUsers->popup(lvUsers->viewport()->mapToGlobal(pos)); });
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { PropertiesExecute(); }); });
    connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

TFormUserGroupDetails::~TFormUserGroupDetails() = default;

// Throws instead of returning null, so callers use the result without a test.
TDMSession *TFormUserGroupDetails::Session() const
{
    if (!MainSession)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return MainSession;
}

void TFormUserGroupDetails::FormShow()
{
    TFormBaseMDI::FormShow();
    Reload();
}

// Replaces both lists and fills the view from them. Rows obtained from Selected() are freed here,
// so a caller does this last. Sorting precedes ShowRows, since the view shows the list's order.
void TFormUserGroupDetails::Reload()
{
    TDMSession *session = Session();
    m_list.reset(AllUsersAndGroups(session));
    m_list->Sort();
    m_memberships.reset(TpdUserGroupMemberList::CreateAll(session));
    // Asked again on each reload. Counts only direct membership in ADMINISTRATORS, as InGroup
    // does.
    m_admin = SessionUser() && SessionUser()->InGroup(GroupAdministrators);
    ShowRows(lvUsers, m_list.get());
    // Without administrator rights these actions and the separator vanish; only the properties
    // remain.
    for (QAction *item : {aAddUser, aAddGroup, aDelete, aChangePassword})
        item->setVisible(m_admin);
    for (QAction *item : pmUsers->actions())
        if (item->isSeparator())
            item->setVisible(m_admin);
    UpdateActions();
}

void TFormUserGroupDetails::UpdateActions()
{
    const QList<TpdUserGroup *> rows = Selected();
    aChangePassword->setEnabled(m_admin && rows.size() == 1 && !rows.first()->IsGroup());
}

QList<TpdUserGroup *> TFormUserGroupDetails::Selected() const
{
    if (!m_list)
        return {};
    QList<TpdUserGroup *> rows = SelectedRows(lvUsers, m_list.get());
    // With nothing selected the current line stands in, so a command still has a row to work on
    // after the selection was cleared.
    if (rows.isEmpty() && lvUsers->currentItem()) {
        const TObjectID id = TObjectID::fromInt(lvUsers->currentItem()->data(0, IDRole).toLongLong());
        for (int i = 0; i < m_list->GetCount(); ++i)
            if (m_list->GetItem(i)->GetID() == id)
                rows << m_list->GetItem(i);
    }
    return rows;
}

void TFormUserGroupDetails::PropertiesExecute()
{
    const QList<TpdUserGroup *> rows = Selected();
    if (rows.isEmpty())
        return;
    TpdUserGroup *object = rows.first();
    if (TFormUserGroupDetail::Execute(object->IsGroup(), object, m_admin, true, m_memberships.get()) == mrOk)
        Reload();
}

void TFormUserGroupDetails::AddNew(bool group)
{
    TDMSession *session = Session();
    // Tested before anything is appended, so there is nothing to undo when EVERYONE is missing. A
    // new group does not need it.
    if (!group) {
        TFWPtr<TpdUserGroup> everyone(FindEveryoneGroup(session));
        if (!everyone->HasID()) {
            ShowUserMessage(QStringLiteral("Ошибка"), QStringLiteral("Ошибка. Нет группы EVERYONE"), TMsgKind::Error);
            return;
        }
    }
    // The list owns the new row: Reload frees it after OK, and the cancel path frees it by hand.
    auto *object = static_cast<TpdUserGroup *>(m_list->Append());
    if (TFormUserGroupDetail::Execute(group, object, true, false, m_memberships.get()) == mrOk) {
        Reload();
        return;
    }
    // Cancelled: the session rolled the new row back; the list forgets it.
    object->Free();
    // The dialog may have added memberships of the cancelled row to this list; reading it again
    // drops them.
    m_memberships.reset(TpdUserGroupMemberList::CreateAll(session));
}

void TFormUserGroupDetails::AddUserExecute()
{
    AddNew(false);
}

void TFormUserGroupDetails::AddGroupExecute()
{
    AddNew(true);
}

// All rows go in one transaction, so an error on any of them undoes the others too. Built-in rows
// are passed over, with a single notice however many there are: selecting EVERYONE, ADMINISTRATORS
// and IVAN shows one notice and deletes IVAN.
void TFormUserGroupDetails::DeleteExecute()
{
    const QList<TpdUserGroup *> rows = Selected();
    if (rows.isEmpty())
        return;
    if (AskUser(QStringLiteral("Подтверждение"),
                QStringLiteral("Вы действительно хотите удалить пользователя или группу?"), TMsgKind::Confirmation,
                mbOK | mbCancel, mbCancel) != mrOk)
        return;
    TDMSession *session = Session();
    TTransactionGuard transaction(session);
    bool noticeShown = false;
    for (TpdUserGroup *row : rows) {
        if (DeleteUserGroupCascade(session, row))
            continue;
        if (!noticeShown) {
            noticeShown = true;
            AskUser(QStringLiteral("Информация"),
                    QStringLiteral("Группы EVERYONE, ADMINISTRATORS и пользователь ADMINISTRATOR являются системными "
                                   "и не могут быть удалены"),
                    TMsgKind::Information, mbYes);
        }
    }
    transaction.Commit();
    Reload();
}

// Saved in a transaction of its own, so a password that is refused or cannot be saved leaves
// nothing written. The check repeats that of UpdateActions.
void TFormUserGroupDetails::ChangePasswordExecute()
{
    const QList<TpdUserGroup *> rows = Selected();
    if (rows.size() != 1 || rows.first()->IsGroup())
        return;
    QString password;
    if (TFormChangePassword::Execute(password) != mrOk)
        return;
    TDMSession *session = Session();
    TTransactionGuard transaction(session);
    rows.first()->SetNewPassword(password);
    rows.first()->Save();
    transaction.Commit();
}

void RegisterShellUsersDialogs()
{
    // Looking the class up first keeps a second call from registering it twice.
    if (!FindFormClass(QStringLiteral("TFormUserGroupDetails")))
        RegisterFormClass(TFormUserGroupDetails::Class(), QString());
    // The tree node carries the form's class name as text, so it must stay the same as the name
    // looked up above.
    RegisterSchemaScript(QStringLiteral("shell.forms.users"), 269,
                         TreeNodeInsertSQL(-6105, AdministrationFolderID, QStringLiteral("Пользователи и группы"),
                                           TFormUserGroupDetails::GetPackageName(),
                                           QStringLiteral("TFormUserGroupDetails"), 6105, 6105));
}
