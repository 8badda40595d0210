/*
 * Creates the database on the first start and sets the administrator's password in it.
 * RunFirstStart checks whether a local file is missing, takes the password from the environment, a
 * file or a dialog, and passes it to CreateFirstDatabase. That function builds the schema, calls
 * the registered password writer in a transaction and finally gives the file its real name. The
 * writer is shared state and has to be set through SetAdminPasswordWriter before the first start
 * runs.
 */
#include "login/shell_first_start.h"

#include "db/db_connection.h"
#include "db/db_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "login/shell_config.h"
#include "../public/shell_users.h"
#include "sql/sd_session.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Empty until SetAdminPasswordWriter is called; CreateFirstDatabase tests for this and skips the
// password step when no writer is set.
TAdminPasswordWriter &passwordWriter()
{
    static TAdminPasswordWriter writer;
    return writer;
}

// The account the embedded engine is opened with; it checks no password.
const QString EmbeddedUser = QStringLiteral("SYSDBA");

} // namespace

bool DatabaseNeedsCreation(const QString &database)
{
    // Only a named, local database whose file is absent qualifies. The existence of a database on
    // a server cannot be seen from the file system, so it is never created from here.
    return !database.isEmpty() && IsLocalDatabase(database) && !QFileInfo::exists(database);
}

QString UnattendedAdminPassword(QString *fileUsed)
{
    // Cleared first and filled only when the password really comes from the file, because
    // RunFirstStart deletes whatever file is named here.
    if (fileUsed)
        fileUsed->clear();
    const QString fromEnvironment = qEnvironmentVariable("KORVEL_ADMIN_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fileName = ProgramFilePath(QStringLiteral("admin_password"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Only the first line counts. Its line break is removed, while spaces are kept as part of the
    // password.
    const QString password = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (!password.isEmpty() && fileUsed)
        *fileUsed = fileName;
    return password;
}

QString AskAdminPassword(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AdminPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("Новая база данных"));
    auto *layout = new QFormLayout(&dialog);
    auto *text = new QLabel(QStringLiteral("База данных создаётся впервые.\nЗадайте пароль пользователя ADMINISTRATOR."),
                            &dialog);
    layout->addRow(text);
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("edPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto *confirm = new QLineEdit(&dialog);
    confirm->setObjectName(QStringLiteral("edConfirm"));
    confirm->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Пароль"), password);
    layout->addRow(QStringLiteral("Повторите пароль"), confirm);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The OK button runs these checks instead of closing the dialog directly; each failed check
    // returns and leaves the dialog open for another try.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (password->text().isEmpty()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(), QStringLiteral("Пароль не может быть пустым."));
            return;
        }
        if (const QString problem = NewUserPasswordProblem(password->text(), false); !problem.isEmpty()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(), problem);
            return;
        }
        if (password->text() != confirm->text()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(), QStringLiteral("Пароли не совпадают."));
            return;
        }
        dialog.accept();
    });
    // An empty result can only mean that the dialog was cancelled, since the checks above do not
    // accept an empty password.
    return dialog.exec() == QDialog::Accepted ? password->text() : QString();
}

void SetAdminPasswordWriter(TAdminPasswordWriter writer)
{
    passwordWriter() = std::move(writer);
}

void CreateFirstDatabase(const QString &database, const QString &adminPassword)
{
    // A local database is built under a name of its own and takes its real
    // name only when complete: a start cut off half way (killed, power lost)
    // leaves no database that the next start would take for a finished one.
    const bool local = IsLocalDatabase(database);
    const QString building = local ? database + QStringLiteral(".creating") : database;
    TDBConnectParams params;
    params.database = building;
    params.userName = EmbeddedUser;
    // Set only once CreateDatabase has succeeded, so the clean-up below never drops a database
    // that this call did not make.
    bool created = false;
    try {
        const QFileInfo info(database);
        if (local && !QDir().mkpath(info.absolutePath()))
            throw Exception(QStringLiteral("Не могу создать каталог ") + info.absolutePath());
        // What an earlier cut-off start left behind.
        if (local && QFileInfo::exists(building) && !QFile::remove(building))
            throw Exception(QStringLiteral("Не могу удалить файл ") + building);
        {
            TDBConnection connection;
            connection.CreateDatabase(params);
            created = true;
            ApplySchema(connection);
        }
        if (passwordWriter()) {
            const TFWPtr<TDMSession> session(TSDIBObjectFactory::Instance()->CreateSession());
            // The session connects to the file under its temporary name, for example
            // "korvel.fdb.creating", as the rename comes last.
            session->Params = {QStringLiteral("USER NAME=") + EmbeddedUser,
                               QStringLiteral("REMOTE DATABASE=") + building};
            session->UserName = QStringLiteral("ADMINISTRATOR");
            session->SilentErrors = true;
            // On failure the guard rolls back and freeing the session disconnects it.
            session->Connect();
            {
                TTransactionGuard transaction(session.get());
                passwordWriter()(session.get(), adminPassword);
                transaction.Commit();
            }
            // Disconnected before the rename, so that this session no longer holds the file.
            session->Disconnect();
        }
        // QFile::rename does not overwrite: if a file with the real name has appeared in the
        // meantime, this fails and that file stays as it is.
        if (local && !QFile::rename(building, database))
            throw Exception(QStringLiteral("Не могу переименовать файл ") + building + QStringLiteral(" в ") +
                            database);
    } catch (const Exception &e) {
        // The connections made in the try block are already gone here. The engine is asked to drop
        // the unfinished database first, and plain file removal is the fallback. If creation
        // itself failed, any remainder is removed by the next start.
        if (created) {
            try {
                TDBConnection dropper;
                dropper.Open(params);
                dropper.DropDatabase();
            } catch (...) {
                QFile::remove(building);
            }
        }
        throw Exception(QStringLiteral("Не удалось создать базу данных ") + database + QStringLiteral("\n")
                        + e.message());
    }
}

// Returns true when the database is already there or has just been created, and false when the
// user cancelled the password dialog. Failures are raised as exceptions.
bool RunFirstStart(const QString &database, QWidget *parent)
{
    if (!DatabaseNeedsCreation(database))
        return true;
    QString fileUsed;
    QString password = UnattendedAdminPassword(&fileUsed);
    // An unattended password of spaces only is refused before anything is made.
    if (const QString problem = NewUserPasswordProblem(password, true); !problem.isEmpty())
        throw Exception(problem + QStringLiteral(" (")
                        + (fileUsed.isEmpty() ? QStringLiteral("KORVEL_ADMIN_PASSWORD") : fileUsed) + QLatin1Char(')'));
    // The dialog appears only when neither the environment nor the file gave a password.
    if (password.isEmpty())
        password = AskAdminPassword(parent);
    if (password.isEmpty())
        return false;
    CreateFirstDatabase(database, password);
    // The password does not stay on the disk in the clear.
    if (!fileUsed.isEmpty())
        QFile::remove(fileUsed);
    return true;
}
