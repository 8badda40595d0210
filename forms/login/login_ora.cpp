/*
 * Lays out the Oracle log-in fields, fills them from ini files and passes the values to the
 * connection call. The field names returned by SavedProperties and ProtectedProperties are text,
 * so renaming a field means changing them here too.
 */
#include "login_ora.h"

#include "login_connect.h"
#include "sql/sd_session.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TFrameSDORALogin::TFrameSDORALogin(QWidget *owner)
    : TFrameLogin(owner), m_lblUser(new QLabel(this)), m_lblPassword(new QLabel(this)),
      m_lblServer(new QLabel(this))
{
    MakeFields(this, false);
    const bool english = LoginTextsEnglish();
    m_lblUser->setText(english ? QStringLiteral("Owner") : QStringLiteral("Владелец контура"));
    m_lblPassword->setText(english ? QStringLiteral("Password") : QStringLiteral("Пароль"));
    m_lblServer->setText(english ? QStringLiteral("Server") : QStringLiteral("Сервер"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_lblUser, 0, 0);
    grid->addWidget(edUserName, 0, 1);
    grid->addWidget(m_lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->addWidget(m_lblServer, 2, 0);
    grid->addWidget(edServerName, 2, 1);
}

TDMObjectFactory *TFrameSDORALogin::GetObjectFactory() const
{
    return TSDOraObjectFactory::Instance();
}

void TFrameSDORALogin::ConnectSession(TDMSession *session)
{
    TLoginSqlSdOraConnect::Connect(session, UserName(), ServerName(), Password());
}

QStringList TFrameSDORALogin::SavedProperties() const
{
    return {QStringLiteral("edUserName.Text"), QStringLiteral("edPassword.Text"), QStringLiteral("edServerName.Text"),
            QStringLiteral("edServerName.Items")};
}

QStringList TFrameSDORALogin::ProtectedProperties() const
{
    // The password is listed here as well as among the saved properties; an entry in only one of
    // the two lists would break the pairing.
    return {QStringLiteral("edPassword.Text")};
}

void TFrameSDORALogin::AfterLoad()
{
    // When the program's ini file exists, its [ORA] section overwrites all three fields with
    // whatever is read, even if they were filled before; without the file they stay as they are.
    // LoadDefaults comes from the settings file in either case.
    const QString ini = ProgramIniFileName();
    if (QFileInfo::exists(ini)) {
        const QString section = QStringLiteral("ORA");
        SetUserName(ReadIniString(ini, section, QStringLiteral("UserName")));
        SetPassword(UnprotectSecret(ReadIniString(ini, section, QStringLiteral("Password"))));
        SetServerName(ReadIniString(ini, section, QStringLiteral("ServerName")));
    }
    LoginLoadDefaults = ReadIniBool(SettingsIniFileName(), QStringLiteral("Main"), QStringLiteral("LoadDefaults"), false);
}
