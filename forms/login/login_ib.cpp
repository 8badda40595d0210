/*
 * Provides the InterBase log-in frame: a visible server field, a hidden account, and backup and
 * restore of a local database file through a zip archive. The account comes from the program's ini
 * file, the environment or built-in defaults and is put into the hidden fields after loading,
 * where ConnectSession reads it. The button handlers ask for a file name and pass it to BackupTo
 * or RestoreFrom, both of which first require the server field to name a file in an existing local
 * folder. A restore moves the files it replaces aside, checks the extracted database and puts the
 * old files back if a step fails.
 */
#include "login_ib.h"

#include "db/db_backup.h"
#include "fw_services.h"
#include "login_connect.h"
#include "sql/sd_session.h"
#include "zip/fw_zip.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

namespace {

// The texts are matched to the fields of TTexts by position, so both language tables must keep the
// same order as the structure. Several are pieces joined around a file name, which is why their
// outer spaces matter: "Database file " + name + " not found".
const TFrameSDIBLogin::TTexts RussianTexts{
    QStringLiteral("Операция сохранения/восстановления доступна только в локальном режиме."),
    QStringLiteral("База сохранена в файл "),
    QStringLiteral("Ошибка при сохранении. "),
    QStringLiteral("Файл базы данных "),
    QStringLiteral(" используется и не может быть заменен"),
    QStringLiteral(" не найден"),
    QStringLiteral(" используется и не может быть сохранен"),
    QStringLiteral("Размер восстановленного файла меньше 50 kb."),
    QStringLiteral("База восстановлена "),
    QStringLiteral("Ошибка при восстановлении "),
    QStringLiteral("В архиве нет одного файла базы данных: "),
    QStringLiteral("Файл архива ведёт за пределы папки базы данных: "),
};

const TFrameSDIBLogin::TTexts EnglishTexts{
    QStringLiteral("Backup/restore is available in local connection mode. "),
    QStringLiteral("Database saved to file. "),
    QStringLiteral("Save error. "),
    QStringLiteral("Database file "),
    QStringLiteral(" is in use and cannot be replaced"),
    QStringLiteral(" not found"),
    QStringLiteral(" is in use and cannot be saved"),
    QStringLiteral("File size is less then 50 kb."),
    QStringLiteral("Database restored "),
    QStringLiteral("Database restore error "),
    QStringLiteral("The archive holds no single database file: "),
    QStringLiteral("The archive's file leads outside the database folder: "),
};

// 51200 bytes; a file of exactly this size passes. The tooSmall texts name the limit in words and
// must change with it.
constexpr qint64 MinRestoredSize = 50 * 1024;

// "Description|*.a;*.b" as a file dialog filter.
QString DialogFilter(const QString &filter)
{
    // Qt expects the patterns in brackets, separated by spaces: "Database file|*.gdb;*.fdb"
    // becomes "Database file (*.gdb *.fdb)". A filter without a bar is returned unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

bool HasMainWindow()
{
    // The list includes hidden windows, so a main window that was created but not yet shown counts
    // as well.
    const auto widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](QWidget *w) { return qobject_cast<QMainWindow *>(w) != nullptr; });
}

// The file an archive item restores to, or an empty text when its name leads
// outside the folder: an absolute name, a drive, a ".." step, or a step
// through a link that leaves the folder.
QString RestoreTarget(const QString &folder, const QString &item)
{
    // Archive names may use either separator; after this the checks below deal with one.
    const QString name = QString(item).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    // Whole steps are compared, so "../base.gdb" is refused while "base..old.gdb" is accepted.
    // Doubled slashes leave no empty steps.
    const QStringList steps = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty() || steps.contains(QStringLiteral("..")) || steps.contains(QStringLiteral(".")))
        return QString();
    // Empty when the folder does not exist. Links in the folder's own path are resolved here, so
    // that the steps below are compared with its real place.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    // Every step that exists already must stay inside the folder when its
    // links are followed; the file itself may be a link the restore replaces.
    QString at = root;
    // The last step is left out: for "data/base.gdb" only "data" is checked.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        at += QLatin1Char('/') + steps.at(i);
        const QFileInfo step(at);
        // Nothing can exist below a missing step, so the check ends there. A link with a missing
        // target also reports that it does not exist, but it goes on and is refused below, because
        // its canonical path is empty.
        if (!step.exists() && !step.isSymLink())
            break;
        const QString real = step.canonicalFilePath();
        // The slash after the root keeps a neighbour such as "C:/db2" from passing as part of
        // "C:/db".
        if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
            return QString();
    }
    // Built on the folder as given and not on its resolved form, so that RestoreFrom can compare
    // the result with the path in the server field.
    return QDir::cleanPath(folder + QLatin1Char('/') + steps.join(QLatin1Char('/')));
}

} // namespace

// The name and the password fall back separately: first the ini file, then the environment
// variable, then the default, which applies only when the variable is not set at all. The ini
// password may be plain or protected; a protected one that cannot be read comes back empty and so
// falls through to the next source.
TIBAccount InterBaseAccount()
{
    const QString ini = ProgramIniFileName();
    TIBAccount account;
    account.userName = ReadIniString(ini, QStringLiteral("IB"), QStringLiteral("UserName"));
    account.password = UnprotectSecret(ReadIniString(ini, QStringLiteral("IB"), QStringLiteral("Password")));
    if (account.userName.isEmpty())
        account.userName = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    if (account.password.isEmpty())
        account.password = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    return account;
}

// Members are built in the order of their declaration, so gbBackup must be declared before the two
// buttons that take it as parent. The language is read once here: a changed locale shows in the
// next frame created.
TFrameSDIBLogin::TFrameSDIBLogin(QWidget *owner)
    : TFrameLogin(owner), gbBackup(new QGroupBox(this)), btnSave(new QPushButton(gbBackup)),
      btnRestore(new QPushButton(gbBackup)), lblHelp(new QLabel(this)), m_english(LoginTextsEnglish()),
      m_lblServer(new QLabel(this)), m_lblUser(new QLabel(this)), m_lblPassword(new QLabel(this))
{
    MakeFields(this, true);
    gbBackup->setObjectName(QStringLiteral("gbBackup"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setWordWrap(true);

    if (m_english) {
        m_lblServer->setText(QStringLiteral("Server"));
        m_lblUser->setText(QStringLiteral("Owner"));
        m_lblPassword->setText(QStringLiteral("Password"));
        gbBackup->setTitle(QStringLiteral("Backup/restore"));
        gbBackup->setToolTip(QStringLiteral("To create correct backup read help"));
        lblHelp->setText(QStringLiteral("To create correct backup read help"));
        btnSave->setText(QStringLiteral("Backup"));
        btnSave->setToolTip(QStringLiteral("To create correct backup use local connection with database"));
        btnRestore->setText(QStringLiteral("Restore"));
    } else {
        m_lblServer->setText(QStringLiteral("Сервер"));
        m_lblUser->setText(QStringLiteral("Владелец контура"));
        m_lblPassword->setText(QStringLiteral("Пароль"));
        const QString help = QStringLiteral("Для правильного создания резервной копии необходимо прочитать инструкцию");
        gbBackup->setTitle(QStringLiteral("Резервное копирование"));
        gbBackup->setToolTip(help);
        lblHelp->setText(help);
        btnSave->setText(QStringLiteral("Сохранить"));
        btnSave->setToolTip(
            QStringLiteral("Для создания резервной копии сначала установите  прямое соединение с файлом базы данных"));
        btnRestore->setText(QStringLiteral("Восстановить"));
    }

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_lblServer, 0, 0);
    grid->addWidget(edServerName, 0, 1);
    grid->addWidget(m_lblUser, 1, 0);
    grid->addWidget(edUserName, 1, 1);
    grid->addWidget(m_lblPassword, 2, 0);
    grid->addWidget(edPassword, 2, 1);
    auto *buttons = new QHBoxLayout(gbBackup);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnRestore);
    grid->addWidget(gbBackup, 3, 0, 1, 2);
    grid->addWidget(lblHelp, 4, 0, 1, 2);
    // These fields are hidden but still in use: AfterLoad fills in the user name and password, and
    // ConnectSession reads them.
    for (QWidget *hidden : {static_cast<QWidget *>(m_lblUser), static_cast<QWidget *>(edUserName),
                            static_cast<QWidget *>(m_lblPassword), static_cast<QWidget *>(edPassword),
                            static_cast<QWidget *>(lblHelp)})
        hidden->setVisible(false);

    // The handlers can throw, for example when the server field is not a local path. Guarded
    // stands around each one because an exception should not travel through Qt's signal and event
    // code.
    connect(btnSave, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { Guarded([this] { btnRestoreClick(); }); });
    connect(edServerName, &TMRUEdit::buttonClicked, this, [this] { Guarded([this] { ServerButtonClick(); }); });
}

TDMObjectFactory *TFrameSDIBLogin::GetObjectFactory() const
{
    return TSDIBObjectFactory::Instance();
}

void TFrameSDIBLogin::ConnectSession(TDMSession *session)
{
    TLoginSqlSdIBConnect::Connect(session, UserName(), ServerName(), Password());
}

const TFrameSDIBLogin::TTexts &TFrameSDIBLogin::Texts() const
{
    return m_english ? EnglishTexts : RussianTexts;
}

QStringList TFrameSDIBLogin::SavedProperties() const
{
    // The account is not saved: AfterLoad sets it anew for each frame.
    return {QStringLiteral("edServerName.Text"), QStringLiteral("edServerName.Items")};
}

void TFrameSDIBLogin::AfterLoad()
{
    const QString ini = ProgramIniFileName();
    // The ini entry takes precedence over the text loaded from the user's store, which is passed
    // as the default and so stays when the entry is missing.
    if (QFileInfo::exists(ini))
        SetServerName(ReadIniString(ini, QStringLiteral("IB"), QStringLiteral("ServerName"), ServerName()));
    // Backup and restore replace the database file: only before anyone works in it.
    const bool atStart = !HasMainWindow();
    btnSave->setEnabled(atStart);
    btnRestore->setEnabled(atStart);
    const TIBAccount account = InterBaseAccount();
    SetUserName(account.userName);
    SetPassword(account.password);
}

// Turns a network path into host and database name, dropping the share, the folders and everything
// from the first dot of the file name: "\\srv\data\base.gdb" gives "srv:base". Other paths are
// returned as they are. LocalDatabaseFolder refuses the "srv:base" form, so backup and restore are
// not available for it.
QString TFrameSDIBLogin::ServerTextForFile(const QString &fileName)
{
    if (!fileName.startsWith(QStringLiteral("\\\\")))
        return fileName;
    const QString rest = fileName.mid(2);
    const QString host = rest.section(QLatin1Char('\\'), 0, 0);
    const QString name = rest.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    return host + QLatin1Char(':') + name.section(QLatin1Char('.'), 0, 0);
}

void TFrameSDIBLogin::ChooseDatabaseFile(const QString &fileName)
{
    const QString text = ServerTextForFile(fileName);
    SetServerName(text);
    // AddItem leaves the edit text alone, so the field keeps the name just set. The list reaches
    // the user's store with the next SaveSettings.
    edServerName->AddItem(text);
}

QString TFrameSDIBLogin::LocalDatabaseFolder() const
{
    const QFileInfo server(ServerName());
    // Only the folder must exist, not the file, because a restore may bring back a database that
    // is gone. BackupTo checks the file itself.
    if (ServerName().isEmpty() || !server.isAbsolute() || !QFileInfo(server.absolutePath()).isDir())
        throw Exception(Texts().notLocal);
    return server.absolutePath();
}

QString TFrameSDIBLogin::AskFile(DialogKind kind, const QString &folder)
{
    // When set, this function replaces the dialog. As with the dialog, an empty result means that
    // the user cancelled.
    if (FileDialog)
        return FileDialog(kind, folder);
    const bool en = m_english;
    QFileDialog dialog(this);
    dialog.setDirectory(folder);
    if (kind == SaveArchive) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setWindowTitle(en ? QStringLiteral("Save database") : QStringLiteral("Сохранение базы"));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (kind == ChooseDatabase) {
        dialog.setWindowTitle(en ? QStringLiteral("Select database") : QStringLiteral("Выбор базы"));
        dialog.setNameFilter(DialogFilter(en ? QStringLiteral("Database file *.gdb,*.fdb|*.gdb;*.fdb")
                                             : QStringLiteral("Файл базы данных  *.gdb,*.fdb|*.gdb;*.fdb")));
        dialog.setDefaultSuffix(QStringLiteral("gdb"));
    } else {
        // SaveArchive got its title above; the filter and the suffix are common to both archive
        // dialogs.
        if (kind == OpenArchive)
            dialog.setWindowTitle(en ? QStringLiteral("Database restore") : QStringLiteral("Восстановление базы"));
        dialog.setNameFilter(DialogFilter(en ? QStringLiteral("Database archive *.zip|*.zip")
                                             : QStringLiteral("Архив базы *.zip|*.zip")));
        // Completes a name typed without a suffix: "copy" becomes "copy.zip".
        dialog.setDefaultSuffix(QStringLiteral("zip"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TFrameSDIBLogin::ServerButtonClick()
{
    const QFileInfo server(ServerName());
    // Unlike the backup buttons, this one works with any server text: when it is not an existing
    // file, the dialog starts in the program folder.
    const QString folder = !ServerName().isEmpty() && server.isFile() ? server.absolutePath() : ProgramFolder();
    const QString chosen = AskFile(ChooseDatabase, folder);
    if (!chosen.isEmpty())
        ChooseDatabaseFile(chosen);
}

void TFrameSDIBLogin::btnSaveClick()
{
    // The folder is worked out before the dialog opens, so a server that is not local is reported
    // without asking for a file.
    const QString archive = AskFile(SaveArchive, LocalDatabaseFolder());
    if (!archive.isEmpty())
        BackupTo(archive);
}

void TFrameSDIBLogin::btnRestoreClick()
{
    const QString archive = AskFile(OpenArchive, LocalDatabaseFolder());
    if (!archive.isEmpty())
        RestoreFrom(archive);
}

void TFrameSDIBLogin::BackupTo(const QString &archiveName)
{
    const TTexts &texts = Texts();
    // Called only for its check. It stands outside the try block, so its error goes to the caller
    // and does not get the "save error" prefix.
    LocalDatabaseFolder();
    const QString file = ServerName();
    try {
        if (!QFileInfo(file).isFile())
            throw Exception(texts.fileInUse1 + file + texts.fileNotFound);
        // A copy of a file an engine is writing need not be a sound database.
        if (IsDatabaseFileInUse(file))
            throw Exception(texts.fileInUse1 + file + texts.fileBusy);
        const QFileInfo archive(archiveName);
        if (archive.exists()) {
            // The previous archive is kept for one generation: "base.zip" becomes "base.bak". An
            // older .bak must go first because QFile::rename does not overwrite; if it cannot be
            // removed, the rename fails and reports it.
            const QString bak = archive.path() + QLatin1Char('/') + archive.completeBaseName() + QStringLiteral(".bak");
            QFile::remove(bak);
            if (!QFile::rename(archiveName, bak))
                throw Exception(QStringLiteral("Не могу переименовать ") + archiveName + QStringLiteral(" в ") + bak);
        }
        ZipFileList(archiveName, {file}, QString());
        ShowMsg(texts.saved + archiveName);
    } catch (const EAbort &) {
        // EAbort passes on without a message. This handler must come first, since the one for
        // Exception would catch it too.
        throw;
    } catch (const Exception &error) {
        ShowMsg(texts.saveError + error.message());
    }
}

void TFrameSDIBLogin::RestoreFrom(const QString &archiveName)
{
    const TTexts &texts = Texts();
    const QString folder = LocalDatabaseFolder();
    // Cleaned like the result of RestoreTarget, so that the two paths can be compared as text
    // further down.
    const QString server = QDir::cleanPath(ServerName());

    // Every file the restore replaces is moved to "<file>.bak" first and put
    // back when the restore fails. A file an engine has open is never moved:
    // the engine would go on writing into the moved file.
    struct TSetAside
    {
        QString file, bak;
    };
    // Holds only files that were really moved, in the order of the moves; the rollback relies on
    // both.
    QList<TSetAside> setAside;
    auto putAside = [&](const QString &file) {
        // The suffix is appended, not exchanged: "base.gdb" becomes "base.gdb.bak". A missing file
        // is not an error and is not recorded. The use check comes before the old .bak is deleted,
        // so a busy database keeps its earlier copy.
        const QString bak = file + QStringLiteral(".bak");
        const QString inUse = texts.fileInUse1 + file + texts.fileInUse2;
        if (IsDatabaseFileInUse(file))
            throw Exception(inUse);
        if (QFileInfo::exists(bak) && !QFile::remove(bak))
            throw Exception(inUse);
        if (QFileInfo::exists(file)) {
            if (!QFile::rename(file, bak))
                throw Exception(inUse);
            setAside.append({file, bak});
        }
    };
    auto isSetAside = [&](const QString &file) {
        return std::any_of(setAside.begin(), setAside.end(), [&](const TSetAside &a) { return a.file == file; });
    };

    // The archive may hold more than the database: only its database item
    // is restored, under its own name, and only inside the database folder.
    // Both are settled before any file is moved.
    QString item;
    QString restored;
    // Has its own try block because nothing was moved yet: a failure here shows its message and
    // returns without a rollback.
    try {
        item = PickDatabaseItem(ZipItemNames(archiveName));
        if (item.isEmpty())
            throw Exception(texts.noDatabaseItem + archiveName);
        restored = RestoreTarget(folder, item);
        if (restored.isEmpty())
            throw Exception(texts.outsideFolder + item);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        ShowMsg(texts.restoreError + error.message());
        return;
    }

    // Stands outside the try block below: if it throws, no file was moved, so there is nothing to
    // put back and the error goes to the caller.
    putAside(server);
    bool extracted = false;
    try {
        // The archive may name the database differently: with "base.gdb" in the server field and
        // "old.gdb" in the archive both are set aside. For the same file a second call must not
        // happen, as it would delete the .bak just made, the only copy of the database.
        if (restored != server)
            putAside(restored);
        // Set before the extraction, so that a half-written file is removed as well. It is still
        // false when putAside refuses the target, which keeps the rollback from deleting a file
        // that was there before.
        extracted = true;
        // Only the last step of the item's name is passed: "data\base.gdb" gives "base.gdb".
        UnzipFiles(archiveName, folder, item.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1), QString());
        // A file that was not extracted has size 0 and fails here too.
        if (QFileInfo(restored).size() < MinRestoredSize)
            throw Exception(texts.tooSmall);
        const TIBAccount account = InterBaseAccount();
        TDBConnectParams params;
        params.userName = account.userName;
        params.password = account.password;
        // Checked before the server field changes, so a database that fails leaves the field as it
        // was. After success the .bak files stay in the folder.
        CheckDatabaseFile(restored, params);
        SetServerName(restored);
        ShowMsg(texts.restored + ServerName());
    } catch (const Exception &error) {
        // A file that did not exist before the restore has no .bak, so it is simply removed. One
        // that was set aside is handled by the loop.
        if (extracted && !isSetAside(restored))
            QFile::remove(restored);
        // Undoes the moves, last one first. The new file is removed before each rename because
        // QFile::rename does not overwrite an existing file.
        for (auto it = setAside.crbegin(); it != setAside.crend(); ++it) {
            QFile::remove(it->file);
            QFile::rename(it->bak, it->file);
        }
        // Tested only now, because the files must be put back after an EAbort as well; it then
        // goes on to the caller without a message from here.
        if (dynamic_cast<const EAbort *>(&error))
            throw;
        ShowMsg(texts.restoreError + error.message());
    }
}
