#pragma once

// Log-in frames: one widget per database kind, embedded by the log-in dialog.
//
// What the log-in dialog uses:
//   RegisterLoginModule();                          // once at start (login_module.h): the InterBase
//                                                   // and Oracle frames and the database error dialogs
//   for (const TFrameLoginClass *kind : LoginFrameClasses())
//       kind->GetDBTypeName();                      // "INTERBASE", "ORACLE": the kinds to offer
//   TFrameLogin *frame = kind->Create(dialog);      // the frame, its fields loaded from the user's store
//   frame->ServerName() / SetServerName(...)        // its settings, also UserName and Password
//   TDMSession *session = frame->Connect();         // a new session of the kind's factory, connected
//                                                   // with what the user entered; a refused log-in
//                                                   // shows the error dialog and ends in EAbort
//   frame->SaveSettings();                          // done as well when the dialog closes
//
// A frame keeps its fields under "Software\Tellarn\Корвел 3\ROOT\" + the owner's class name + "_" + the
// frame's name in the per-user store. Passwords reach that store only in protected form.

#include "ini_file.h"
#include "rs_prop_saver.h"
#include "rs_reg_data.h"
#include "rs_storage.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <type_traits>

class QComboBox;
class QLineEdit;
class QToolButton;
class TDMObjectFactory;
class TDMSession;
class TFrameLogin;

// The class of a log-in frame as an object: the log-in dialog asks it for the
// kind's name and creates the frame through it.
class TFrameLoginClass
{
public:
    virtual ~TFrameLoginClass() = default;
    virtual QString ClassName() const = 0;
    virtual QString GetDBTypeName() const = 0;
    // The frame with its fields loaded. Its object name (part of the key of
    // its saved fields) is name, or the class name without the leading "T".
    TFrameLogin *Create(QWidget *owner, const QString &name = QString()) const;

protected:
    virtual TFrameLogin *NewInstance(QWidget *owner) const = 0;
};

template<class F>
class TFrameLoginClassOf final : public TFrameLoginClass
{
public:
    QString ClassName() const override { return QString::fromLatin1(F::staticMetaObject.className()); }
    QString GetDBTypeName() const override { return F::GetDBTypeName(); }

protected:
    TFrameLogin *NewInstance(QWidget *owner) const override { return new F(owner); }
};

// Declares the class object of a frame class; write it after Q_OBJECT.
#define LOGIN_FRAME_CLASS(Self)                                                                    \
public:                                                                                            \
    static const TFrameLoginClass &Class()                                                         \
    {                                                                                              \
        static const TFrameLoginClassOf<Self> instance;                                            \
        return instance;                                                                           \
    }                                                                                              \
    const TFrameLoginClass &FrameClass() const override { return Self::Class(); }                  \
                                                                                                   \
private:

// The registry of frame classes; the order of registration is the order of display.
void RegisterLoginFrame(const TFrameLoginClass &frameClass);
void UnregisterLoginFrame(const TFrameLoginClass &frameClass);
QList<const TFrameLoginClass *> LoginFrameClasses();
// The registered class of a kind's name (without regard to case), or nullptr.
const TFrameLoginClass *FindLoginFrameClass(const QString &dbTypeName);

// A text field with its recent values (an editable combo box) and, when asked
// for, a button at its right. The saved properties are Text and Items.
class TMRUEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    explicit TMRUEdit(QWidget *parent = nullptr, bool withButton = false);

    QString Text() const;
    void SetText(const QString &text);
    QStringList Items() const;
    void SetItems(const QStringList &items);
    // Puts the text first among the recent values (once).
    void AddItem(const QString &text);

    QComboBox *Combo() const { return m_combo; }
    QToolButton *Button() const { return m_button; }

signals:
    void buttonClicked();

private:
    QComboBox *m_combo;
    QToolButton *m_button = nullptr;
};

// Base of the log-in frames.
class TFrameLogin : public QFrame
{
    Q_OBJECT

public:
    ~TFrameLogin() override;

    virtual const TFrameLoginClass &FrameClass() const = 0;
    QString GetDBTypeName() const { return FrameClass().GetDBTypeName(); }
    // The dialect factory that creates sessions of the kind.
    virtual TDMObjectFactory *GetObjectFactory() const = 0;
    // Fills the session's connection parameters from the fields and connects it.
    virtual void ConnectSession(TDMSession *session) = 0;
    // A new session of GetObjectFactory, connected by ConnectSession; on
    // failure the session is freed and the error goes on.
    TDMSession *Connect();

    // The fields every kind has.
    QString ServerName() const;
    void SetServerName(const QString &value);
    QString UserName() const;
    void SetUserName(const QString &value);
    QString Password() const;
    void SetPassword(const QString &value);

    TMRUEdit *edServerName = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;

    // Writes the saved fields to the user's store.
    void SaveSettings();

    // The key of the saved fields below HKEY_CURRENT_USER.
    QString RegistryPath() const { return m_regData->RootPath(); }
    TrsStorage *Storage() const { return m_storage; }
    TrsPropSaver *PropSaver() const { return m_saver; }

protected:
    explicit TFrameLogin(QWidget *owner);
    // The constructor of a kind makes the fields: the server field, the user
    // name and the password (shown with "*"), each named after its field.
    void MakeFields(QWidget *parent, bool serverButton);
    // Property paths the saver keeps ("edServerName.Text", ...).
    virtual QStringList SavedProperties() const = 0;
    // Those of them kept only in protected form.
    virtual QStringList ProtectedProperties() const { return {}; }
    // Runs after the saved fields were loaded.
    virtual void AfterLoad() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TFrameLoginClass;
    void Init();

    TrsRegData *m_regData;
    TrsStorage *m_storage;
    TrsPropSaver *m_saver;
    QPointer<QWidget> m_watchedWindow;
    bool m_plainSecretFound = false;
};

// --- settings beside the program ---

// The ini file named like the program ("<program>.ini" in the program
// folder); tests point it elsewhere.
QString ProgramIniFileName();
void SetProgramIniFileName(const QString &fileName);
// "Settings.ini" in the program folder.
QString SettingsIniFileName();

// [Main] "Locale" of "Settings.ini" (1049 when absent).
int SettingsLocale();
// Whether the log-in frames and the error dialogs speak English: a locale
// other than 0 and 1049.
bool LoginTextsEnglish();

// "LoadDefaults" of "Settings.ini" [Main], as the Oracle frame found it: the
// shell switches on the loading of default settings with it.
extern bool LoginLoadDefaults;

// --- protected secrets ---

// A secret (a password) in the protected form kept in settings: scrambled with
// the current user's own secret, marked so that it is never taken for a plain
// value. The empty text stays empty.
QString ProtectSecret(const QString &plain);
// The plain secret of a stored value; a value saved in plain form (without the
// mark) is given back as it is. wasProtected tells which it was.
QString UnprotectSecret(const QString &stored, bool *wasProtected = nullptr);
