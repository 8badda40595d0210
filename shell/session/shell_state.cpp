/*
 * Keeps the current session as one owned object and lends out its parts as raw pointers. The
 * getters give null when there is no session; the setters go through ReplaceSessionObject, which
 * makes the session on the first value that isn't null. Ownership stays here, so a pointer from a
 * getter is dead once its slot is replaced or the session is cleared. The group checks ask the
 * session's user, while the messages, name lists and scrambling don't depend on the session.
 */
#include "session/shell_state.h"

#include "form_glue/shell_form_glue.h"
#include "session/shell_session_services.h"
#include "fw_services.h"
#include "txt/fw_codepage.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

bool DeveloperMode = false;
bool FiscalModeOn = false;
bool FiscalCountersDiffer = false;
bool SksWorkBlocked = false;

namespace {

// The one byte of the scrambled form. Rows of every installation sharing a
// database are stored with it: it never changes.
constexpr quint8 ScrambleKey = 0x5C;

// Returned by reference because OpenSessionServices fills the pointer itself and ClearSessionState
// moves it out.
std::unique_ptr<TShellSessionServices> &currentServices()
{
    static std::unique_ptr<TShellSessionServices> services;
    return services;
}

// With nobody logged in the answer is false, not an error.
bool SessionUserInGroup(const QString &name)
{
    return SessionUser() && SessionUser()->InGroup(name);
}

QStringList MakeNames(std::initializer_list<const char16_t *> names)
{
    // The empty first entry makes the lists count from one: MonthNames().at(1) is January and
    // at(0) is empty.
    QStringList list{QString()};
    for (const char16_t *name : names)
        list << QString::fromUtf16(name);
    return list;
}

} // namespace

TShellSessionServices::~TShellSessionServices()
{
    if (formHooks)
        RemoveShellFormGlue();
    QMutexLocker locker(&TreeRightsLock());
    // These explicit resets free the objects while the lock is still held. Left to the member
    // destructors, the freeing would start only after locker had gone out of scope and released
    // it.
    treeRoot.reset();
    treeRightsAdd.reset();
    treeRights.reset();
    members.reset();
    groups.reset();
    constants.reset();
    user.reset();
}

TShellSessionServices *SessionServices()
{
    return currentServices().get();
}

TShellSessionServices &OpenSessionServices()
{
    std::unique_ptr<TShellSessionServices> &services = currentServices();
    if (!services)
        services = std::make_unique<TShellSessionServices>();
    return *services;
}

TpdUserGroup *SessionUser()
{
    return SessionServices() ? SessionServices()->user.get() : nullptr;
}

TpdConstantsList *SessionConstants()
{
    return SessionServices() ? SessionServices()->constants.get() : nullptr;
}

TpdUserGroupList *AllUserGroups()
{
    return SessionServices() ? SessionServices()->groups.get() : nullptr;
}

TpdUserGroupMemberList *AllUserGroupMembers()
{
    return SessionServices() ? SessionServices()->members.get() : nullptr;
}

void SetSessionUser(TpdUserGroup *user)
{
    ReplaceSessionObject(&TShellSessionServices::user, user);
}

void SetSessionConstants(TpdConstantsList *constants)
{
    ReplaceSessionObject(&TShellSessionServices::constants, constants);
}

void SetAllUserGroups(TpdUserGroupList *list)
{
    ReplaceSessionObject(&TShellSessionServices::groups, list);
}

void SetAllUserGroupMembers(TpdUserGroupMemberList *list)
{
    ReplaceSessionObject(&TShellSessionServices::members, list);
}

// The moved-out object is destroyed at the closing brace, which runs the destructor above. A
// second call moves out a null pointer and does nothing.
void ClearSessionState()
{
    // Taken out first: whatever the hooks' removal or a destructor asks of
    // the session finds none.
    std::unique_ptr<TShellSessionServices> ended(std::move(currentServices()));
}

const QStringList &MonthNames()
{
    static const QStringList names = MakeNames({u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль",
                                                u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"});
    return names;
}

const QStringList &QuarterNames()
{
    static const QStringList names = MakeNames({u"1-й квартал", u"2-й квартал", u"3-й квартал", u"4-й квартал"});
    return names;
}

const QStringList &MonthQuarterNames()
{
    static const QStringList names = [] {
        QStringList list{QString()};
        // Integer division groups the months by three: month 3 gives 2 / 3 + 1 = 1, month 4 gives
        // 3 / 3 + 1 = 2. The final + 1 steps over the empty entry of QuarterNames.
        for (int month = 1; month <= 12; ++month)
            list << QuarterNames().at((month - 1) / 3 + 1);
        return list;
    }();
    return names;
}

void ShellShowMsg(const QString &text)
{
    if (IsConsoleRun()) {
        const QByteArray line = text.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return;
    }
    // A copy for the log of a run nobody watches.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox::information(QApplication::activeWindow(), QCoreApplication::applicationName(), text,
                             QMessageBox::Ok);
}

void InstallShellMessages()
{
    SetShowMsgHandler(ShellShowMsg);
}

bool IsAdministrator()
{
    // Developer mode grants this even when nobody is logged in; the three checks below have no
    // such shortcut.
    return DeveloperMode || SessionUserInGroup(GroupAdministrators);
}

bool IsAccountant()
{
    return SessionUserInGroup(GroupAccountant);
}

bool IsFrAdministrator()
{
    return SessionUserInGroup(GroupFrAdministrators);
}

bool IsFrPowerUser()
{
    return SessionUserInGroup(GroupFrPowerUsers);
}

// For example, "A" is byte 0x41; 0x41 ^ 0x5C = 0x1D, so it is stored as "1D". The stored text is
// twice as long as the byte form.
QString EncodeConstValue(const QString &text)
{
    QByteArray bytes = ToCp1251(text);
    for (char &byte : bytes)
        byte = char(quint8(byte) ^ ScrambleKey);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString DecodeConstValue(const QString &text)
{
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    QByteArray bytes;
    // Takes two digits at a time, so an odd last digit is dropped: "1D4" yields 0x1D ^ 0x5C =
    // 0x41, the letter "A", and the 4 is ignored. On a bad digit the bytes decoded so far are
    // still returned.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hex(text.at(i));
        const int low = hex(text.at(i + 1));
        if (high < 0 || low < 0)
            break;
        bytes.append(char(quint8(high * 16 + low) ^ ScrambleKey));
    }
    return FromCp1251(bytes);
}
