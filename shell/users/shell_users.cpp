/*
 * Keeps users and groups as rows of one table, answers who belongs to whom, and checks and sets
 * passwords. Rows are read through mappers into lists; an object's own lists are loaded on first
 * use and then kept. The deeper lists are built by walking the direct lists of each row reached.
 * LoginUser ties the password part together: it tries the rows of a name against their stored
 * forms, loads the matching row and rewrites an outdated form. The stored form covers the name as
 * well as the password, so the name has to be set first.
 */
#include "../public/shell_users.h"

#include "fw_ptr.h"
#include "session/shell_state.h"
#include "users/shell_users_dm.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

#include <openssl/evp.h>

const QString GroupAdministrators = QStringLiteral("ADMINISTRATORS");
const QString GroupAccountant = QStringLiteral("ACCOUNTANT");
const QString GroupFrAdministrators = QStringLiteral("FRADMINISTRATORS");
const QString GroupFrPowerUsers = QStringLiteral("FRPOWERUSERS");
const QString GroupEveryone = QStringLiteral("EVERYONE");
const QString AdministratorUserName = QStringLiteral("ADMINISTRATOR");
const QString UserTypeUser = QStringLiteral("0");
const QString UserTypeGroup = QStringLiteral("1");
const QString UserTypeBlocked = QStringLiteral("8");

namespace {

// One text for an unknown name, a wrong password, a group and a deleted row, so it does not tell
// which of them it was.
const QString WrongLoginText = QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз");
const QString BlockedText = QStringLiteral("Пользователь заблокирован. Вход невозможен!");

// Cost of the password hash: a log-in computes it once or twice. The count
// is stored with each form, so raising it rewrites older forms at log-in.
constexpr int PasswordHashRounds = 100000;
constexpr int PasswordHashBytes = 32;
// Must stay a multiple of 4: EncodeUserPassword fills the salt as 32-bit words.
constexpr int PasswordSaltBytes = 16;
// "PBKDF2-SHA256$" rounds "$" salt "$" key, salt and key in upper-case hex.
const QString PasswordFormMark = QStringLiteral("PBKDF2-SHA256$");

enum { ListGroups, ListAllGroups, ListAllMembers, ListMembers };

TSQLpdUserGroup *UserMapper(TFWObject *object)
{
    return SessionMapper<TSQLpdUserGroup>(object, TpdUserGroup::Class());
}

template<class F>
TpdUserGroupList *FillUsers(TFWObject *owner, F &&open)
{
    return FillFromMapper<TpdUserGroupList, TSQLpdUserGroup>(owner, TpdUserGroup::Class(), std::forward<F>(open));
}

template<class F>
TpdUserGroupMemberList *FillMembers(TFWObject *owner, F &&open)
{
    return FillFromMapper<TpdUserGroupMemberList, TSQLpdUserGroupMember>(owner, TpdUserGroupMember::Class(),
                                                                          std::forward<F>(open));
}

// Appends an unmodified copy of item (identifier and stored values) to list.
void AppendCopy(TpdUserGroupList *list, TpdUserGroup *item)
{
    auto *copy = TFWObject::Create<TpdUserGroup>(list);
    item->GetDMInterface()->CopyObject(copy, item, item->metaObject());
    copy->SetModified(false);
}

// Depth first through the groups (or members) of object: each one reached
// is appended, then what it reaches. A group already on the way down is a
// cycle and is not followed again.
void CollectReachable(TpdUserGroup *object, TpdUserGroupList *target, QList<TObjectID> &path, bool members)
{
    TpdUserGroupList *direct = members ? object->Members() : object->Groups();
    for (int i = 0; i < direct->GetCount(); ++i) {
        TpdUserGroup *next = direct->GetItem(i);
        // path holds only the groups on the way down, not all those visited. With A in B and C,
        // and both of these in D, AllGroups of A appends B, D, C, D: a group reached by two ways
        // appears twice.
        if (path.contains(next->GetID()))
            continue;
        AppendCopy(target, next);
        path.append(next->GetID());
        CollectReachable(next, target, path, members);
        path.removeLast();
    }
}

// Unlike the path in CollectReachable, seen only grows, so each group is expanded at most once and
// cycles end. The wanted identifier is tested before seen: an object inside a cycle therefore
// counts as a member of itself.
bool ReachesGroup(TpdUserGroup *object, TObjectID groupID, QList<TObjectID> &seen)
{
    TpdUserGroupList *groups = object->Groups();
    for (int i = 0; i < groups->GetCount(); ++i) {
        TpdUserGroup *group = groups->GetItem(i);
        if (group->GetID() == groupID)
            return true;
        if (seen.contains(group->GetID()))
            continue;
        seen.append(group->GetID());
        if (ReachesGroup(group, groupID, seen))
            return true;
    }
    return false;
}

// The row of an identifier, or null.
TpdUserGroup *FindUserByID(TDMSession *session, TObjectID id)
{
    auto *user = CreateFromFirstRow<TpdUserGroup, TSQLpdUserGroup>(session, [&](TSQLpdUserGroup *mapper) {
        mapper->OpenBound(QStringLiteral("select * from user_groups where group_id = :group_id"),
                          {{QStringLiteral("group_id"), QVariant::fromValue(id)}});
    });
    // The result is judged by its identifier: an object without one stands for no row and is freed
    // here.
    TFWPtr<TpdUserGroup> owned(user);
    return owned->HasID() ? owned.release() : nullptr;
}

// Saves the object and commits; on failure the transaction is rolled back
// before the error goes on, so nothing half-written waits for another commit.
void SaveAndCommit(TDMSession *session, TPDObject *object)
{
    TTransactionGuard transaction(session);
    object->Save();
    transaction.Commit();
}

} // namespace

// --- TpdUserGroup ---

TpdUserGroup *TpdUserGroup::CreateByLogin(TDMSession *session, const QString &name, const QString &storedForm)
{
    return CreateFromFirstRow<TpdUserGroup, TSQLpdUserGroup>(
        session, [&](TSQLpdUserGroup *mapper) { mapper->OpenLogin(name.toUpper(), storedForm); });
}

void TpdUserGroup::SetName(const QString &value)
{
    if (value.isEmpty() && IsIdle())
        throw Exception(QStringLiteral("Имя не может быть пустым!"));
    SetStringValue(m_name, value);
}

// Any other code, UserTypeBlocked included, gives an empty text.
QString TpdUserGroup::GTypeName() const
{
    if (m_gType == UserTypeUser)
        return QStringLiteral("Пользователь");
    if (m_gType == UserTypeGroup)
        return QStringLiteral("Группа");
    return QString();
}

// Made on first use. The position of a name is its meaning elsewhere: Delete sets 1, and LoginUser
// refuses 1 as unknown and any other value but 0 as blocked.
TPickObject *TpdUserGroup::Status()
{
    if (!m_status) {
        m_status = TPickObject::CreateWithNames(
            this, {QStringLiteral("Активен"), QStringLiteral("Удален"), QStringLiteral("Заблокирован")});
    }
    return m_status;
}

int TpdUserGroup::StatusIndex() const
{
    return m_status ? m_status->ValueIndex() : 0;
}

bool TpdUserGroup::IsAdmin()
{
    return InGroup(GroupAdministrators);
}

// Looks at the direct groups only, by exact name. A user in a group that is itself in
// ADMINISTRATORS is not found here and so is no administrator for IsAdmin; IsMemberOf follows
// nested groups.
bool TpdUserGroup::InGroup(const QString &name)
{
    TpdUserGroupList *groups = Groups();
    for (int i = 0; i < groups->GetCount(); ++i) {
        if (groups->GetItem(i)->Name() == name)
            return true;
    }
    return false;
}

TpdUserGroupList *&TpdUserGroup::ListSlot(int which)
{
    switch (which) {
    case ListGroups:
        return m_groups;
    case ListAllGroups:
        return m_allGroups;
    case ListAllMembers:
        return m_allMembers;
    default:
        return m_members;
    }
}

// Loads each list once and keeps it, so a membership changed later does not show in this object.
// PickMemberships therefore asks a freshly loaded one.
TpdUserGroupList *TpdUserGroup::LoadList(int which)
{
    TpdUserGroupList *&slot = ListSlot(which);
    if (slot)
        return slot;
    switch (which) {
    case ListGroups:
        slot = TpdUserGroupList::CreateGroupsOf(this, this);
        break;
    case ListMembers:
        slot = TpdUserGroupList::CreateMembersOf(this, this);
        break;
    default: {
        // Derived lists: never copied with the object.
        auto list = MakeOwned(TFWObject::Create<TpdUserGroupList>(this));
        list->SkipCopy = true;
        // Starting with the object's own identifier keeps a cycle from listing the object among
        // its own groups or members.
        QList<TObjectID> path{GetID()};
        CollectReachable(this, list.get(), path, which == ListAllMembers);
        // The slot is set only once the walk has ended: if it throws, the list is freed and the
        // next call starts anew.
        slot = list.release();
    }
    }
    return slot;
}

TpdUserGroupList *TpdUserGroup::Groups()
{
    return LoadList(ListGroups);
}

TpdUserGroupList *TpdUserGroup::AllGroups()
{
    return LoadList(ListAllGroups);
}

TpdUserGroupList *TpdUserGroup::AllMembers()
{
    return LoadList(ListAllMembers);
}

TpdUserGroupList *TpdUserGroup::Members()
{
    return LoadList(ListMembers);
}

bool TpdUserGroup::IsMemberOf(const TpdUserGroup *group)
{
    if (!group)
        return false;
    QList<TObjectID> seen{GetID()};
    return ReachesGroup(this, group->GetID(), seen);
}

bool TpdUserGroup::LoadByKeyValue(const QVariant &value)
{
    TSQLpdUserGroup *mapper = UserMapper(this);
    mapper->OpenByName(UpperLatin(Variant::ToString(value)));
    return mapper->NotEof() && mapper->FetchObject(this);
}

// Nothing is removed from the table: the row gets status 1 and stays, together with its
// identifier.
void TpdUserGroup::Delete()
{
    // A row never stored (a new row of a list given up) has nothing to mark.
    if (!HasID())
        return;
    Status()->SetValueIndex(1);
    Save();
}

// m_name goes into the stored form, so set the name before the password; a form made under a
// different name does not match. m_emptyPasswordChosen tells Save that an empty password was
// meant.
void TpdUserGroup::SetNewPassword(const QString &password, bool allowEmpty)
{
    if (const QString problem = NewUserPasswordProblem(password, allowEmpty); !problem.isEmpty())
        throw Exception(problem);
    SetPassword(EncodeUserPassword(UserPasswordText(m_name, password)));
    m_emptyPasswordChosen = password.isEmpty();
}

void TpdUserGroup::Save()
{
    // A new user gets a password on purpose: no stored form leaves an
    // account nobody can log in to, the form of the empty password one that
    // anybody can, unless the administrator chose that.
    if (!HasID() && !IsGroup() && GetModified()) {
        // Without that choice the form is tested against the empty password: for IVAN the text is
        // "IVAN " with nothing after the space. That can cost a full key derivation, which only
        // new users pay.
        const bool none = m_password.isEmpty()
                          || (!m_emptyPasswordChosen
                              && UserPasswordMatches(m_password, UserPasswordText(m_name, QString())));
        if (none)
            throw Exception(QStringLiteral("Не задан пароль пользователя ") + m_name);
    }
    TPDObject::Save();
}

// --- lists ---

TpdUserGroupList *TpdUserGroupList::CreateMembersOf(TFWObject *owner, const TpdUserGroup *group)
{
    return FillUsers(owner, [&](TSQLpdUserGroup *m) { m->OpenMembersOf(group->GetID()); });
}

TpdUserGroupList *TpdUserGroupList::CreateGroupsOf(TFWObject *owner, const TpdUserGroup *userOrGroup)
{
    return FillUsers(owner, [&](TSQLpdUserGroup *m) { m->OpenGroupsOf(userOrGroup->GetID()); });
}

TpdUserGroupList *TpdUserGroupList::CreateByType(TFWObject *session, int type)
{
    return FillUsers(session, [&](TSQLpdUserGroup *m) { m->OpenByType(type); });
}

TpdUserGroupList *TpdUserGroupList::CreateAll(TFWObject *session)
{
    return FillUsers(session, [](TSQLpdUserGroup *m) { m->OpenAllButBarred(); });
}

TpdUserGroupList *TpdUserGroupList::CreateEvery(TFWObject *session)
{
    return FillUsers(session, [](TSQLpdUserGroup *m) { m->OpenAllRecords(); });
}

// Groups come first, then names by their code page 1251 bytes, then identifiers. By bytes, Latin
// names precede Cyrillic ones, and Ё (A8) comes before А (C0). The keys are computed once per
// item, and the same objects are put back in the new order, none created or freed.
void TpdUserGroupList::Sort()
{
    struct Entry
    {
        TFWObject *item;
        bool group;
        QByteArray name;
        TObjectID id;
    };
    QList<TFWObject *> &items = ChildList();
    std::vector<Entry> entries;
    entries.reserve(size_t(items.size()));
    for (TFWObject *item : std::as_const(items)) {
        auto *user = static_cast<TpdUserGroup *>(item);
        entries.push_back({item, user->IsGroup(), ToCp1251(user->Name()), user->GetID()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.group != b.group)
            return a.group;
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = entries[size_t(i)].item;
}

TpdUserGroup *TpdUserGroupList::FindByName(const QString &name)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItem(i)->Name() == name)
            return GetItem(i);
    }
    return nullptr;
}

TpdUserGroupMemberList *TpdUserGroupMemberList::CreateAll(TFWObject *session)
{
    return FillMembers(session, [](TSQLpdUserGroupMember *m) { m->OpenAllRecords(); });
}

TpdUserGroupMemberList *TpdUserGroupMemberList::CreateOf(TFWObject *session, const TpdUserGroup *userOrGroup)
{
    return FillMembers(session, [&](TSQLpdUserGroupMember *m) { m->OpenOf(userOrGroup->GetID()); });
}

// Moves the list's position to the pair found, which RemoveMembership relies on. The member comes
// first here, while AddMembership and RemoveMembership take the group first.
bool TpdUserGroupMemberList::Find(TObjectID memberID, TObjectID groupID)
{
    for (int i = 0; i < GetCount(); ++i) {
        TpdUserGroupMember *item = GetItem(i);
        if (item->GroupID() == groupID && item->MemberID() == memberID) {
            SetPosition(i);
            return true;
        }
    }
    return false;
}

// An existing pair is left alone, so repeated calls add nothing. Without saveNow the new row waits
// for a later save.
void TpdUserGroupMemberList::AddMembership(const TpdUserGroup *group, const TpdUserGroup *member, bool saveNow)
{
    if (Find(member->GetID(), group->GetID()))
        return;
    auto *item = static_cast<TpdUserGroupMember *>(Append());
    item->SetGroupID(group->GetID());
    item->SetMemberID(member->GetID());
    if (saveNow)
        item->Save();
}

void TpdUserGroupMemberList::RemoveMembership(const TpdUserGroup *group, const TpdUserGroup *member, bool saveNow)
{
    if (!Find(member->GetID(), group->GetID()))
        return;
    // Acts on the row where Find left the position, so nothing may move it in between.
    DeleteCurrent();
    if (saveNow)
        SaveAll();
}

// --- passwords ---

QString UpperLatin(const QString &text)
{
    // Folds a-z only and leaves every other letter as it is: "Иван a1" becomes "Иван A1". Stored
    // password forms depend on this folding, so a change here would make them stop matching.
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

QString UserPasswordText(const QString &name, const QString &password)
{
    return name + QLatin1Char(' ') + password;
}

namespace {

// Latin case makes no difference in name or password, and the bytes are those of code page 1251.
// Each step here, from folding to key size, is part of what stored forms mean.
QByteArray DeriveUserPasswordKey(const QString &nameAndPassword, const QByteArray &salt, int rounds)
{
    const QByteArray text = ToCp1251(UpperLatin(nameAndPassword));
    // The crypto library computes the same key four to five times faster
    // than Qt's digestor (which the log-in would wait for): the rounds, not
    // the code, are what makes guessing dear.
    QByteArray key(PasswordHashBytes, '\0');
    // When the crypto library refuses, Qt's digestor below gets the same text, salt and rounds and
    // so gives the same key.
    if (rounds > 0 &&
        PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) == 1)
        return key;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, text, salt, rounds, PasswordHashBytes);
}

// The form of the first installations: salted with the folded name alone.
QString NameSaltedUserPassword(const QString &nameAndPassword)
{
    // The salt is the part before the first space. This form does not store its rounds, so it
    // matches only while PasswordHashRounds is the count it was made with.
    const QString name = UpperLatin(nameAndPassword).section(QLatin1Char(' '), 0, 0);
    return QString::fromLatin1(
        DeriveUserPasswordKey(nameAndPassword, ToCp1251(name), PasswordHashRounds).toHex().toUpper());
}

bool IsNameSaltedForm(const QString &storedForm)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{64}$"));
    return hex.match(storedForm).hasMatch();
}

struct TPasswordForm
{
    int rounds = 0;
    QByteArray salt, key;
};

// The parts of a current stored form; rounds 0 when it is not one.
TPasswordForm ParsePasswordForm(const QString &storedForm)
{
    TPasswordForm form;
    if (!storedForm.startsWith(PasswordFormMark))
        return form;
    const QStringList parts = storedForm.mid(PasswordFormMark.size()).split(QLatin1Char('$'));
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-F]{2})+$"));
    bool ok = false;
    const int rounds = parts.value(0).toInt(&ok);
    // The count of parts is tested before at(1) and at(2) are read. The limit of 1,000,000 rounds
    // keeps a damaged row from holding up a log-in.
    if (parts.size() != 3 || !ok || rounds < 1 || rounds > 10 * PasswordHashRounds
        || !hex.match(parts.at(1)).hasMatch() || !hex.match(parts.at(2)).hasMatch())
        return form;
    form.rounds = rounds;
    form.salt = QByteArray::fromHex(parts.at(1).toLatin1());
    form.key = QByteArray::fromHex(parts.at(2).toLatin1());
    return form;
}

// All bytes are compared without stopping at the first difference, so the time does not show how
// much matched. One differing bit stays set in difference: 41 xor 43 leaves 02.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QString EncodeUserPassword(const QString &nameAndPassword)
{
    QByteArray salt(PasswordSaltBytes, Qt::Uninitialized);
    // 16 bytes are filled as four 32-bit words. The salt is drawn anew on each call, so equal
    // passwords give different forms, and forms must be compared by UserPasswordMatches, not as
    // strings.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), PasswordSaltBytes / 4);
    const QByteArray key = DeriveUserPasswordKey(nameAndPassword, salt, PasswordHashRounds);
    return PasswordFormMark + QString::number(PasswordHashRounds) + QLatin1Char('$')
           + QString::fromLatin1(salt.toHex().toUpper()) + QLatin1Char('$') + QString::fromLatin1(key.toHex().toUpper());
}

QString ScrambleUserPassword(const QString &nameAndPassword)
{
    return EncodeConstValue(UpperLatin(nameAndPassword));
}

// Tries the forms from the most recognisable to the least: marked, 64 hex digits, then anything
// else as scrambled text. An empty form matches nothing, not even the empty password.
bool UserPasswordMatches(const QString &storedForm, const QString &nameAndPassword)
{
    if (storedForm.isEmpty())
        return false;
    const TPasswordForm form = ParsePasswordForm(storedForm);
    if (form.rounds > 0)
        return SameBytes(DeriveUserPasswordKey(nameAndPassword, form.salt, form.rounds), form.key);
    if (IsNameSaltedForm(storedForm))
        return SameBytes(NameSaltedUserPassword(nameAndPassword).toLatin1(), storedForm.toLatin1());
    return SameBytes(ScrambleUserPassword(nameAndPassword).toLatin1(), storedForm.toLatin1());
}

// Both unmarked forms parse to 0 rounds and so count as outdated. A form with more rounds than the
// present count does not.
bool UserPasswordOutdated(const QString &storedForm)
{
    return ParsePasswordForm(storedForm).rounds < PasswordHashRounds;
}

// Returns the message to show, or an empty text when the password will do. Spaces alone are
// refused even with allowEmpty, since that allows only a password of no characters.
QString NewUserPasswordProblem(const QString &password, bool allowEmpty)
{
    if (password.isEmpty())
        return allowEmpty ? QString() : QStringLiteral("Пароль не может быть пустым!");
    if (password.trimmed().isEmpty())
        return QStringLiteral("Пароль не может состоять из одних пробелов!");
    return QString();
}

// Returns a new object the caller owns, or throws; it never returns null.
TpdUserGroup *LoginUser(TDMSession *session, const QString &name, const QString &password)
{
    const QString text = UserPasswordText(name, password);
    // Rows of one name are tried in the lookup's order (an active row before
    // a deleted namesake); the first whose stored form the text matches is
    // the one logging in.
    TFWPtr<TpdUserGroupList> rows(FillUsers(session, [&](TSQLpdUserGroup *m) {
        m->OpenBound(QStringLiteral("select * from user_groups where upper(name) = :name order by status, group_id"),
                     {{QStringLiteral("name"), name.toUpper()}});
    }));
    TObjectID found;
    QString storedForm;
    for (int i = 0; i < rows->GetCount() && found.isNull(); ++i) {
        TpdUserGroup *row = rows->GetItem(i);
        if (UserPasswordMatches(row->Password(), text)) {
            // Only the identifier and the stored form are kept: the rows are freed before the user
            // is loaded as an object of its own.
            found = row->GetID();
            storedForm = row->Password();
        }
    }
    const bool none = rows->GetCount() == 0;
    rows.reset();
    // An unknown name costs the time of a known one.
    if (none)
        DeriveUserPasswordKey(text, QByteArray(PasswordSaltBytes, '\0'), PasswordHashRounds);
    TFWPtr<TpdUserGroup> user(found.isNull() ? nullptr : FindUserByID(session, found));
    // A group, a deleted row or a row without a password is no one to log in as.
    if (!user || user->IsGroup() || user->StatusIndex() == 1 || user->Password().isEmpty())
        throw Exception(WrongLoginText);
    // Reached only with the right password, so a blocked account is reported only to someone who
    // knows it. Status 1 was turned away above; status 2 and type 8 end here.
    if (user->GType() == UserTypeBlocked || user->StatusIndex() != 0)
        throw Exception(BlockedText);
    if (UserPasswordOutdated(storedForm)) {
        // An older form is replaced as soon as the password is known. The
        // reversible one is accepted only so: when it cannot be replaced,
        // the log-in is refused and the next one tries again.
        const bool reversible = ParsePasswordForm(storedForm).rounds == 0 && !IsNameSaltedForm(storedForm);
        user->SetPassword(EncodeUserPassword(text));
        try {
            SaveAndCommit(session, user.get());
        } catch (const Exception &) {
            if (reversible)
                throw;
            // The older hashed form is still in the table after the rollback, so the log-in goes
            // on with the object marked as unchanged.
            user->SetModified(false);
        }
    }
    return user.release();
}

void LoadAllUserGroups(TDMSession *session)
{
    SetAllUserGroups(TpdUserGroupList::CreateEvery(session));
    SetAllUserGroupMembers(TpdUserGroupMemberList::CreateAll(session));
}

// False also when there is no administrator row at all.
bool AdministratorPasswordMissing(TDMSession *session)
{
    TFWPtr<TpdUserGroup> admin(FindUserByID(session, TObjectID::fromInt(AdministratorUserID)));
    return admin && admin->Password().isEmpty();
}

void SetAdministratorPassword(TDMSession *session, const QString &password)
{
    if (const QString problem = NewUserPasswordProblem(password, false); !problem.isEmpty())
        throw Exception(problem);
    TFWPtr<TpdUserGroup> admin(FindUserByID(session, TObjectID::fromInt(AdministratorUserID)));
    if (!admin)
        throw Exception(QStringLiteral("Пользователь ") + AdministratorUserName + QStringLiteral(" не найден."));
    // Only the first start sets it; later changes go through the user's
    // own password change.
    if (!admin->Password().isEmpty())
        throw Exception(QStringLiteral("Пароль администратора уже задан."));
    admin->SetPassword(EncodeUserPassword(UserPasswordText(admin->Name(), password)));
    SaveAndCommit(session, admin.get());
}

QString GenerateUserPassword()
{
    // No 0/O, 1/l/I: the password is read off the screen once.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789");
    QString password;
    // bounded(54) gives 0 to 53, one index for each of the 54 symbols.
    for (int i = 0; i < 12; ++i)
        password += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return password;
}
