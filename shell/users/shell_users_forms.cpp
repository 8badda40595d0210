/*
 * Shows users and groups in an editable grid and changes their passwords under a set of rights
 * rules. The constructor builds fields and columns, FormCreate fills the employee lookup and hooks
 * the dataset events, and FormShow narrows what the current user sees. Choice of list, filtering,
 * deletion and the work after a post go through the nested behaviour class. A new user's path
 * hangs on the m_newRecord flag: insertion sets it, BeforePost asks for a password because of it,
 * and AfterPostRecord clears it and adds the membership in the everyone group.
 */
#include "users/shell_users_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_monitor.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_delegate.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "script/shared_data.h"
#include "shell_schema.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "../public/shell_users.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "fw_unit_of_work.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPushButton>
#include <QToolBar>

namespace {

const QString ChangePasswordCaption = QStringLiteral("Изменить пароль");
const QString PasswordsDiffer = QStringLiteral("Пароль и его подтверждение не совпадают!");
const QString FiscalPasswordLabel = QStringLiteral("Пароль (мин. 4 символа)");
const QString FiscalPasswordTooShort = QStringLiteral("Пароль в фискальном режиме минимум 4 символа!");

// Built-in rows have negative ids and ordinary ones positive, and the rights rules test the sign.
// A missing row gives 0, which counts as neither.
qint64 WholeGroupID(const TpdUserGroup *row)
{
    return row ? row->GetID().toInt() : 0;
}

// Shows the stored text of a column as stars, in the cell and its editor.
class TMaskedColumnDelegate final : public TGridDelegate
{
public:
    using TGridDelegate::TGridDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override
    {
        // One star stands for each UTF-16 unit, so "abc" shows as "***" and an empty value stays
        // empty.
        return QString(value.toString().size(), QLatin1Char('*'));
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class picks the editor. A line edit is switched to masked echo, while the text
        // it holds and hands back stays the real one; other editors are left as they are.
        QWidget *editor = TGridDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setEchoMode(QLineEdit::Password);
        return editor;
    }
};

} // namespace

QString NoRightsMessage(const QString &operation)
{
    return QStringLiteral("Нет прав на данную операцию  \"") + operation + QLatin1Char('"');
}

// target must not be null. The refusals run in order and the first that applies throws. Take
// current 12 without system rights: target 15 passes only with nodeAdmin true, and not at all if
// it is in the administrators' group; target -1 is refused even with nodeAdmin; target 12 depends
// on CanChangePass alone.
void CheckPasswordChangeRight(TpdUserGroup *target, TpdUserGroup *current, bool nodeAdmin)
{
    const qint64 targetID = WholeGroupID(target);
    const qint64 currentID = WholeGroupID(current);
    const bool same = targetID == currentID;
    const bool admin = IsAdministrator();
    const auto refuse = [] { throw Exception(NoRightsMessage(ChangePasswordCaption)); };
    // Being an administrator does not help here: user 12 with IsAdministrator() true still cannot
    // change the password of another member of that group.
    if (target->InGroup(GroupAdministrators) && currentID > 0 && !same)
        refuse();
    if (!nodeAdmin && !same && currentID > 0 && !admin)
        refuse();
    // For ordinary users the check above lets only node and system administrators through to
    // another's row, so this one takes the built-in rows away from a mere node administrator.
    if (targetID < 0 && currentID > 0 && !admin)
        refuse();
    // One's own password as the main window's command allows it.
    if (same && currentID > 0 && !admin && current->CanChangePass() != 1)
        refuse();
}

bool AskNewPassword(QString &password)
{
    QString first;
    if (InputParameter(QStringLiteral("Новый пароль "), first, true, false) != mrOk)
        return false;
    QString second;
    if (InputParameter(QStringLiteral("Подтверждение пароля "), second, true, false) != mrOk)
        return false;
    if (first != second)
        throw Exception(QStringLiteral("Неправильно"));
    // Set only at the end, so a cancelled prompt or a mismatch leaves the caller's text as it was.
    password = first;
    return true;
}

bool ChangeUserPassword(TpdUserGroup *target, bool nodeAdmin)
{
    // The check comes before the prompts, so a user without the right is refused before typing
    // anything, and its exception keeps the lines below from running.
    CheckPasswordChangeRight(target, SessionUser(), nodeAdmin);
    QString password;
    if (!AskNewPassword(password))
        return false;
    target->SetNewPassword(password);
    target->Save();
    return true;
}

// --- the password prompt ---

TFormChangePassword::TFormChangePassword(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormChangePassword"));
    setWindowTitle(QStringLiteral("Изменение пароля"));
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    lblPassword = new QLabel(FiscalMode ? FiscalPasswordLabel : QStringLiteral("Пароль"), this);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirm = new QLineEdit(this);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edConfirm->setEchoMode(QLineEdit::Password);
    fields->addRow(lblPassword, edPassword);
    fields->addRow(QStringLiteral("Подтверждение"), edConfirm);
    layout->addLayout(fields);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // OkClick can throw, and an exception must not leave a Qt slot, so it runs inside Guarded. The
    // button box's own accepted signal is not connected; the OK button closes the dialog only
    // through accept() at the end of OkClick.
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormChangePassword::OkClick()
{
    // In fiscal mode "123" is refused and "1234" goes on to the comparison. Neither a short
    // password nor a mismatch reaches accept(), so the prompt stays open for another try.
    if (FiscalMode && edPassword->text().size() < 4)
        throw Exception(FiscalPasswordTooShort);
    if (edPassword->text() != edConfirm->text()) {
        ShowUserMessage(QStringLiteral("Ошибка!"), PasswordsDiffer, TMsgKind::Error);
        return;
    }
    accept();
}

int TFormChangePassword::Execute(QString &password)
{
    TFormChangePassword dialog;
    // On a cancel the caller's password keeps its value.
    if (dialog.exec() != QDialog::Accepted)
        return mrCancel;
    password = dialog.edPassword->text();
    return mrOk;
}

// --- the users list ---

TFormUserGroups::TFormUserGroups(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdUserGroup::Class());
    ListController().SetListClass(&TpdUserGroupList::Class());
    setWindowTitle(QStringLiteral("Пользователи"));
    TPDListDataset *data = ListController().Dataset();
    const QMetaObject *meta = &TpdUserGroup::staticMetaObject;
    // Gives the dataset one field for each property of a known type that it does not have yet; a
    // property that cannot be written becomes a read-only field. The columns further down name
    // these fields, so this comes first.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const TFieldType type = TPDListDataset::FieldTypeOf(property);
        if (type != TFieldType::Unknown && !data->FindField(QString::fromLatin1(property.name())))
            data->AddField(QString::fromLatin1(property.name()), type)->SetReadOnly(!property.isWritable());
    }
    // A dotted path into the status object is no property of the class itself, so the loop cannot
    // have added it.
    data->AddField(QStringLiteral("Status.ValueIndex"), TFieldType::Integer);

    TGridView *grid = Grid();
    grid->SetBands({TGridBand{QStringLiteral("Пользователи")}, TGridBand{QStringLiteral("Описание")},
                    TGridBand{QStringLiteral("Параметры входа")}});
    grid->SetShowBands(true);
    struct TColumnDef
    {
        const char *caption;
        const char *field;
        int band;
        int width;
        bool readOnly;
    };
    // The band counts from 0 in the order of SetBands above, and a width of 0 keeps the grid's own
    // width. FormShow hides band 1 for list 3, so moving a column between bands changes what that
    // list shows.
    const TColumnDef columns[] = {
        {"ID", "ID", 0, 0, true},
        {"Пользователь", "Name", 0, 100, false},
        {"Сотрудник", "MolID", 0, 0, false},
        {"Описание", "Description", 0, 100, false},
        {"Статус", "Status.ValueIndex", 1, 0, false},
        {"Web логин", "ServerLogin", 1, 100, false},
        {"Web пароль", "ServerPass", 1, 100, false},
        {"Группа", "IsGroup", 1, 0, true},
        {"Админ", "IsAdmin", 1, 0, true},
        {"Тип", "GTypeName", 1, 0, true},
        {"Владелец", "Owner", 1, 0, true},
        {"Время изменения", "ChangeTime", 1, 0, true},
        {"Вход", "LoginTime", 2, 0, true},
        {"IP адрес", "LocalIP", 2, 0, true},
        {"Имя компьютера", "HostName", 2, 250, true},
        {"Пользователь OS", "OSUserName", 2, 0, true},
        {"Версия клиента", "ClientVersion", 2, 32, true},
    };
    for (const TColumnDef &def : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(def.caption), QString::fromLatin1(def.field));
        // This is a copy of the column's settings, and nothing set on it reaches the grid before
        // UpdateColumn.
        TGridColumn column = grid->Column(index);
        column.Band = def.band;
        // qstrcmp compares the texts, where != on two char pointers would compare addresses.
        column.Visible = qstrcmp(def.field, "ID") != 0;
        column.ReadOnly = def.readOnly;
        if (def.width > 0)
            column.Width = def.width;
        grid->UpdateColumn(index, column);
    }
    // Looked up once all columns are in place; FormCreate and FormShow later reach the columns
    // through these indexes.
    m_statusColumn = grid->FindColumn(QStringLiteral("Status.ValueIndex"));
    m_serverPassColumn = grid->FindColumn(QStringLiteral("ServerPass"));
    m_employeeColumn = grid->FindColumn(QStringLiteral("MolID"));
    // A Qt view does not take ownership of its delegates, so the grid is made the parent that
    // deletes this one.
    grid->Table()->setItemDelegateForColumn(m_serverPassColumn, new TMaskedColumnDelegate(grid));

    m_changePassword = MainMenu()->addAction(ChangePasswordCaption);
    m_changePassword->setObjectName(QStringLiteral("pmChangePassword"));
    connect(m_changePassword, &QAction::triggered, this, [this] { Guarded([this] { ChangePasswordExecute(); }); });
}

// Defaulted here and not in the header, where TDataSet is only declared: the unique_ptr needs the
// full type to delete m_employees.
TFormUserGroups::~TFormUserGroups() = default;

void TFormUserGroups::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    TDMSession *session = GetSession();
    // The lines below use session without another test, so they rely on Abort not returning.
    if (!session || !session->RunsSQL())
        Abort();
    std::unique_ptr<TSQLQuery> employees(session->CreateQuery());
    {
        // A database without the employees' books opens no list: the error
        // goes to the monitor, not to the user.
        TFlagGuard silent(session->SilentErrors);
        try {
            session->ExecuteSQL(employees.get(),
                                QStringLiteral("select a.id, (select name from people where id=a.people_id) name, "
                                               "(select name from pdr where pdr_id=a.pdr_id) pdr from employes a"),
                                nullptr, nullptr);
        } catch (const std::exception &error) {
            SQLMonitorReport(nullptr, QString::fromUtf8(error.what()), QStringLiteral("Ошибка"));
            Abort();
        }
    }
    QList<TGridLookupItem> items;
    // Builds pairs of id and name, so that the column can show a person's name for the id kept in
    // MolID. It has to run before the move below, which leaves employees null.
    for (employees->First(); !employees->Eof(); employees->Next()) {
        TGridLookupItem item;
        item.Value = QVariant::fromValue(TObjectID::fromInt(employees->RawValue(QStringLiteral("id")).toLongLong()));
        item.Text = employees->RawValue(QStringLiteral("name")).toString();
        items << item;
    }
    m_employees = std::move(employees);
    TGridColumn column = Grid()->Column(m_employeeColumn);
    column.Kind = TGridColumnKind::Lookup;
    column.Items = items;
    Grid()->UpdateColumn(m_employeeColumn, column);

    // The earlier handler is copied and called from the new one, here and for the two events
    // below; a plain assignment would drop whatever was hooked in before.
    auto before = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, before](TDataSet *data) {
        if (before)
            before(data);
        auto *user = dynamic_cast<TpdUserGroup *>(ListController().CurrentObject());
        // A row that already has an id has been stored before, so the prompt and the starting
        // values are for the first post only.
        if (!m_newRecord || !user || user->HasID())
            return;
        // A new user is never stored without a password of his own.
        QString password;
        // Abort ends the post, so a cancelled prompt leaves the new row unposted.
        if (!AskNewPassword(password))
            Abort();
        user->SetGType(UserTypeUser);
        user->SetCanChangePass(1);
        // DeleteRecords compares this name with that of the current user, so it decides who may
        // delete the row later.
        user->SetOwner(SessionUser() ? SessionUser()->Name() : QString());
        user->SetNewPassword(password);
    };
    auto inserted = ListController().Dataset()->AfterInsert;
    ListController().Dataset()->AfterInsert = [this, inserted](TDataSet *data) {
        if (inserted)
            inserted(data);
        m_newRecord = true;
    };
    auto cancelled = ListController().Dataset()->AfterCancel;
    ListController().Dataset()->AfterCancel = [this, cancelled](TDataSet *data) {
        m_newRecord = false;
        if (cancelled)
            cancelled(data);
    };
}

void TFormUserGroups::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // List 3 is view-only even for administrators; the others can be edited by an administrator of
    // the system or of the list's tree node.
    SetViewOnly(ListController().ListNumber == 3 || !(IsAdministrator() || NodeAdmin()));
    if (ListController().ListNumber == 3) {
        QMenu *menu = MainMenu();
        for (const QString &caption : {QStringLiteral("Просмотр"), QStringLiteral("Обновить"), QStringLiteral("Список"),
                                       QStringLiteral("Администратор")})
            HideMenuItem(caption);
        // A built-in user keeps the search and selection commands; an ordinary one, or a session
        // without a user, loses them.
        const bool builtIn = SessionUser() && WholeGroupID(SessionUser()) < 0;
        for (const QString &caption :
             {QStringLiteral("Поиск по шаблону"), QStringLiteral("Отменить выделение"), QStringLiteral("Выделить все")})
            if (!builtIn)
                HideMenuItem(caption);
        for (QAction *action : menu->actions())
            if (action->isSeparator())
                action->setVisible(false);
        // These are all the columns of band 1, plus LoginTime from band 2. Address, computer, OS
        // user and client version stay in view.
        for (const QString &field :
             {QStringLiteral("ServerLogin"), QStringLiteral("ServerPass"), QStringLiteral("IsAdmin"),
              QStringLiteral("IsGroup"), QStringLiteral("GTypeName"), QStringLiteral("Status.ValueIndex"),
              QStringLiteral("ChangeTime"), QStringLiteral("Owner"), QStringLiteral("LoginTime")})
            HideColumn(field);
        TGridBand band = Grid()->Band(1);
        band.Visible = false;
        Grid()->SetBand(1, band);
        ToolButtonsPanel()->setVisible(false);
    }
    TGridColumn status = Grid()->Column(m_statusColumn);
    status.Kind = TGridColumnKind::Image;
    // Cleared first, since showing the form again would otherwise add the three entries a second
    // time. The position in the list is the stored number: status 1 shows as "Удален".
    status.Items.clear();
    const QStringList names{QStringLiteral("Активен"), QStringLiteral("Удален"), QStringLiteral("Заблокирован")};
    for (int i = 0; i < names.size(); ++i)
        status.Items << TGridLookupItem{i, names.at(i), i};
    Grid()->UpdateColumn(m_statusColumn, status);
}

bool TFormUserGroups::NodeAdmin()
{
    return ListServices().IsTreeNodeAdmin(ListNode());
}

void TFormUserGroups::HideColumn(const QString &field)
{
    // A field without a column gives a negative index and is passed over.
    const int column = Grid()->FindColumn(field);
    if (column >= 0)
        Grid()->SetColumnVisible(column, false);
}

void TFormUserGroups::HideMenuItem(const QString &caption)
{
    // An ampersand marks a shortcut letter, so "&Обновить" has to match "Обновить". It is removed
    // from a copy and the action keeps its text. The loop goes on after a match, so every
    // top-level action with that caption is hidden.
    for (QAction *action : MainMenu()->actions())
        if (QString(action->text()).remove(QLatin1Char('&')) == caption)
            action->setVisible(false);
}

// The users and groups of a list number; for anyone but an administrator the
// condition of the "FilterAdmin" script narrows them. A user is deleted only
// by his owner and while he is in one group; a new user joins the everyone
// group as soon as he is posted.
class TFormUserGroups::TBehaviour : public TFormBehaviour<TFormUserGroups, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override;
    QString WhereCondition() override;
    void DeleteRecords() override;
    void EditRecord() override;
    void AfterPostRecord() override;
};

std::unique_ptr<TListBehaviour> TFormUserGroups::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormUserGroups::TBehaviour::CreateNumberedList()
{
    TDMSession *session = List().Session();
    // Lists 1 and 2 take the types 0 and 1, which the built-in rows give to a user and to groups.
    // A number outside 1 to 4 gives no list.
    switch (List().ListNumber) {
    case 1: return TpdUserGroupList::CreateByType(session, 0);
    case 2: return TpdUserGroupList::CreateByType(session, 1);
    case 3:
        return TPDList::CreateBySQLFile<TpdUserGroupList>(session, &TpdUserGroup::Class(), QVariant(), QVariant(),
                                                          QStringLiteral("CreateByLogin"));
    case 4: return TpdUserGroupList::CreateAll(session);
    default: return nullptr;
    }
}

QString TFormUserGroups::TBehaviour::WhereCondition()
{
    const QString condition = TListBehaviour::WhereCondition();
    if (IsAdministrator())
        return condition;
    // Packed mode uses the relative path; otherwise the file is sought under the reports folder.
    // The script's result is joined on without a separator, so it has to continue the base
    // condition by itself.
    const QString file = QStringLiteral("SQL\\user_groups\\FilterAdmin.sql");
    return condition +
           RunSQLScriptFile(PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file, QVariant(), QVariant());
}

void TFormUserGroups::TBehaviour::DeleteRecords()
{
    auto *row = dynamic_cast<TpdUserGroup *>(List().CurrentObject());
    const QString current = SessionUser() ? SessionUser()->Name() : QString();
    const auto groupCount = [&] {
        // Read now: the row's own list may date from before a change of its groups.
        TFWPtr<TpdUserGroupList> groups(TpdUserGroupList::CreateGroupsOf(List().Session(), row));
        return groups->GetCount();
    };
    // The null test must come first, because groupCount reads the groups of row. Administrators
    // get no exception. A user added through this form starts in one group and meets the count;
    // the built-in administrator is in two, -1 and -2, and is refused.
    if (!row || row->GetOwner() != current || groupCount() != 1)
        throw Exception(QStringLiteral("нет прав на удаление пользователя."));
    TListBehaviour::DeleteRecords();
}

void TFormUserGroups::TBehaviour::EditRecord()
{
    // A flag left over from an insertion would make the next post treat this existing row as a new
    // user.
    Owner().m_newRecord = false;
    TListBehaviour::EditRecord();
}

void TFormUserGroups::TBehaviour::AfterPostRecord()
{
    TListBehaviour::AfterPostRecord();
    auto *user = dynamic_cast<TpdUserGroup *>(List().CurrentObject());
    if (!Owner().m_newRecord || !user)
        return;
    // Cleared before the save, so that a post during it does not come back here for the same user.
    Owner().m_newRecord = false;
    RunSave(List().Session(), true, [&] {
        TFWPtr<TpdUserGroupMemberList> members(TpdUserGroupMemberList::CreateOf(List().Session(), user));
        auto *everyone = TPDObject::CreateById<TpdUserGroup>(List().Session(), TObjectID::fromInt(EveryoneGroupID));
        TFWPtr<TpdUserGroup> everyoneOwner(everyone);
        members->AddMembership(everyone, user, true);
    });
}

void TFormUserGroups::ChangePasswordExecute()
{
    const bool nodeAdmin = NodeAdmin();
    // The passwords of the selected users change together.
    RunSave(GetSession(), true, [&] {
        // A refusal or a mismatch throws out of the whole run. A cancelled prompt only returns
        // false, which is ignored here, so the next selected user is still asked for.
        ListController().ForEachSelected(
            QVariant(), true,
            [&](TPDObject *object, const QVariant &) {
                if (auto *user = dynamic_cast<TpdUserGroup *>(object))
                    ChangeUserPassword(user, nodeAdmin);
            },
            false);
    });
}

void RegisterShellUsersForms()
{
    if (!FindFormClass(QStringLiteral("TFormUserGroups")))
        RegisterFormClass(TFormUserGroups::Class(), QStringLiteral("Пользователи"));
    const QString package = TFormUserGroups::GetPackageName();
    // The number 6060 is written out both here and in GetTreeID, so the two have to change
    // together.
    RegisterSchemaScript(QStringLiteral("shell.forms.users"), 268,
                         TreeNodeInsertSQL(-6060, AdministrationFolderID, QStringLiteral("Пользователи"), package,
                                           QStringLiteral("TFormUserGroups"), 6060, 6060));
}
