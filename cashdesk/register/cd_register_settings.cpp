/*
 * Reads the fiscal register's section of the settings file into one structure. Timeouts fall back
 * to the defaults built into that structure, while passwords pass only in protected form. The role
 * functions map a role to its password, its key and its name, so reading and error messages agree.
 */
#include "register/cd_register_settings.h"

#include "ini_file.h"
#include "login/login_frame.h"
#include "shell_session.h"

namespace {

const QString FrSection = QStringLiteral("Fr");

int ReadMilliseconds(const QString &file, const QString &key, int def)
{
    bool ok = false;
    // Text that is no number, zero and negatives such as "-5" all give the default.
    const int value = ReadIniString(file, FrSection, key).toInt(&ok);
    return ok && value > 0 ? value : def;
}

// A password kept in the clear counts as none: it is written protected by
// "korvel --write-fr-password".
QString ReadSecret(const QString &file, const QString &key)
{
    bool wasProtected = false;
    const QString plain = UnprotectSecret(ReadIniString(file, FrSection, key), &wasProtected);
    // Dropping the clear value here makes RequirePassword later report the password as missing.
    return wasProtected ? plain : QString();
}

} // namespace

QString TSalesRegisterSettings::Password(TFrRole role) const
{
    switch (role) {
    case TFrRole::Cashier: return cashierPassword;
    case TFrRole::Administrator: return administratorPassword;
    case TFrRole::Programmer: return programmerPassword;
    }
    // Reached only for a value outside the enumeration, which then has no password.
    return QString();
}

TSalesRegisterSettings ReadSalesRegisterSettings()
{
    const QString file = SettingsIniFileName();
    TSalesRegisterSettings settings;
    // The structure's own initial value is passed as the default, so defaults are changed in the
    // declarations, not here.
    settings.timeouts.connectMs = ReadMilliseconds(file, QStringLiteral("ConnectTimeout"), settings.timeouts.connectMs);
    settings.timeouts.readMs = ReadMilliseconds(file, QStringLiteral("ReadTimeout"), settings.timeouts.readMs);
    settings.reportReadMs = ReadMilliseconds(file, QStringLiteral("ReportTimeout"), settings.reportReadMs);
    settings.cashierPassword = ReadSecret(file, FrPasswordKey(TFrRole::Cashier));
    settings.administratorPassword = ReadSecret(file, FrPasswordKey(TFrRole::Administrator));
    settings.programmerPassword = ReadSecret(file, FrPasswordKey(TFrRole::Programmer));
    return settings;
}

QString FiscalServerProgramPath()
{
    const QString path = ReadIniString(SettingsIniFileName(), FrSection, QStringLiteral("FrServ"));
    // The shell's settings are used when the key is absent or empty.
    return path.isEmpty() ? FiscalServer.server : path;
}

QString FrPasswordKey(TFrRole role)
{
    switch (role) {
    case TFrRole::Cashier: return QStringLiteral("CashierPassword");
    case TFrRole::Administrator: return QStringLiteral("AdministratorPassword");
    case TFrRole::Programmer: return QStringLiteral("ProgrammerPassword");
    }
    return QString();
}

QString FrRoleName(TFrRole role)
{
    switch (role) {
    case TFrRole::Cashier: return QStringLiteral("кассира");
    case TFrRole::Administrator: return QStringLiteral("администратора");
    case TFrRole::Programmer: return QStringLiteral("программиста");
    }
    return QString();
}
