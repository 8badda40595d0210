#pragma once

#include "login_frame.h"

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The account the InterBase frame logs in with: a setting of the
// installation, never typed by the user nor saved with the frame. The ini
// file named like the program, [IB] "UserName" and "Password" (a password in
// protected form is read too); else the engine's own environment ISC_USER and
// ISC_PASSWORD; else "SYSDBA" and "masterkey".
struct TIBAccount
{
    QString userName;
    QString password;
};
TIBAccount InterBaseAccount();

// The InterBase (Firebird) log-in frame: the server field is a database file
// (the embedded engine) or host ":" database (a server); while the program
// has no main window yet, a local database file can be saved into a zip
// archive and restored from one.
class TFrameSDIBLogin : public TFrameLogin
{
    Q_OBJECT
    LOGIN_FRAME_CLASS(TFrameSDIBLogin)

public:
    explicit TFrameSDIBLogin(QWidget *owner = nullptr);

    static QString GetDBTypeName() { return QStringLiteral("INTERBASE"); }
    TDMObjectFactory *GetObjectFactory() const override;
    void ConnectSession(TDMSession *session) override;

    // Messages of the frame in its language.
    struct TTexts
    {
        QString notLocal, saved, saveError, fileInUse1, fileInUse2, fileNotFound, fileBusy, tooSmall, restored,
            restoreError, noDatabaseItem, outsideFolder;
    };
    const TTexts &Texts() const;
    bool English() const { return m_english; }

    // The server text for a database file chosen in the open dialog: the path
    // itself, or for a network name ("\\host\share\...\base.gdb") the host,
    // ":" and the file's name up to its first ".".
    static QString ServerTextForFile(const QString &fileName);
    // Takes a chosen file into the server field and its recent values.
    void ChooseDatabaseFile(const QString &fileName);
    // Saves the local database file into the archive (an existing archive
    // becomes "<name>.bak"); messages go through ShowMsg. Raises the
    // not-a-local-database message.
    void BackupTo(const QString &archiveName);
    // Puts the database of the archive in place of the local database file
    // (kept as "<file>.bak" and put back when the restore fails); messages go
    // through ShowMsg. Raises the not-a-local-database and file-in-use messages.
    // An item whose name leads outside the database folder is refused before
    // any file is touched.
    void RestoreFrom(const QString &archiveName);

    // The file dialogs; tests replace them. Kinds: 0 save the archive,
    // 1 open an archive, 2 choose the database file. Empty: cancelled.
    enum DialogKind { SaveArchive, OpenArchive, ChooseDatabase };
    std::function<QString(DialogKind kind, const QString &folder)> FileDialog;

    QGroupBox *gbBackup;
    QPushButton *btnSave;
    QPushButton *btnRestore;
    QLabel *lblHelp;

protected:
    QStringList SavedProperties() const override;
    void AfterLoad() override;

private:
    void btnSaveClick();
    void btnRestoreClick();
    void ServerButtonClick();
    QString AskFile(DialogKind kind, const QString &folder);
    // The folder of the server text; raises the not-a-local-database message
    // when there is none.
    QString LocalDatabaseFolder() const;

    bool m_english;
    QLabel *m_lblServer;
    QLabel *m_lblUser;
    QLabel *m_lblPassword;
};
