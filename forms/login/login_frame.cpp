/*
 * Keeps the list of log-in frame kinds, creates frames through their class objects and gives each
 * frame persistent fields. Create names the frame and then runs Init, which derives the registry
 * key from that name, opens the storage, loads the fields and lets the kind adjust them. On
 * saving, values go from the widgets through the property saver into the storage and from there to
 * the registry; two storage handlers turn passwords into protected form and back. The ini and
 * secret functions at the end need no frame, so a kind can call them directly.
 */
#include "login_frame.h"
#include "fw_ptr.h"

#include "db/db_dialect.h"
#include "fw_dm.h"
#include "fw_services.h"
#include "sql/sd_session.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

bool LoginLoadDefaults = false;

// --- registry of frame classes ---

namespace {

// The list is built at its first use, so a registration that runs during static initialization
// finds it ready. It holds bare pointers and owns nothing: a class object must live as long as it
// is registered.
QList<const TFrameLoginClass *> &frameClasses()
{
    static QList<const TFrameLoginClass *> list;
    return list;
}

QString &programIniOverride()
{
    // Empty means no override, so setting an empty name brings back the default beside the
    // program.
    static QString name;
    return name;
}

// Stands in front of a protected value. If it changed, values stored under the old mark would be
// read as plain text.
const QString SecretMark = QStringLiteral("{rs}");
// Fixed, so that a value protected in one run is read in the next; the
// user's own secret is what keeps it from other users.
constexpr qint32 SecretEncryptId = 0x4B6F7256;
const QString SecretPath = QStringLiteral("\\Secret");

} // namespace

void RegisterLoginFrame(const TFrameLoginClass &frameClass)
{
    if (!frameClasses().contains(&frameClass))
        frameClasses().append(&frameClass);
}

void UnregisterLoginFrame(const TFrameLoginClass &frameClass)
{
    frameClasses().removeAll(&frameClass);
}

QList<const TFrameLoginClass *> LoginFrameClasses()
{
    // The caller gets a copy, so the registry may change while the caller walks through it.
    return frameClasses();
}

const TFrameLoginClass *FindLoginFrameClass(const QString &dbTypeName)
{
    for (const TFrameLoginClass *frameClass : std::as_const(frameClasses())) {
        if (frameClass->GetDBTypeName().compare(dbTypeName, Qt::CaseInsensitive) == 0)
            return frameClass;
    }
    return nullptr;
}

TFrameLogin *TFrameLoginClass::Create(QWidget *owner, const QString &name) const
{
    // Holds the frame until it is ready: an exception from Init deletes it.
    std::unique_ptr<TFrameLogin> frame(NewInstance(owner));
    // The name must be set before Init, which builds the registry key from it. TFrameSDIBLogin
    // created without a name becomes "FrameSDIBLogin".
    frame->setObjectName(name.isEmpty() ? ClassName().mid(ClassName().startsWith(QLatin1Char('T')) ? 1 : 0) : name);
    // Init calls virtual methods of the kind; from the base constructor they would not reach the
    // derived class.
    frame->Init();
    return frame.release();
}

// --- recent-values field ---

TMRUEdit::TMRUEdit(QWidget *parent, bool withButton) : QWidget(parent), m_combo(new QComboBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_combo->setEditable(true);
    // Pressing Enter does not add the typed text to the list; recent values come in through
    // AddItem and SetItems.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_combo);
    if (withButton) {
        m_button = new QToolButton(this);
        m_button->setText(QStringLiteral("..."));
        layout->addWidget(m_button);
        connect(m_button, &QToolButton::clicked, this, &TMRUEdit::buttonClicked);
    }
    // The whole path is rarely visible in the field: the hint shows it.
    connect(m_combo, &QComboBox::editTextChanged, this, [this](const QString &text) { setToolTip(text); });
}

QString TMRUEdit::Text() const
{
    return m_combo->currentText();
}

void TMRUEdit::SetText(const QString &text)
{
    m_combo->setEditText(text);
}

QStringList TMRUEdit::Items() const
{
    QStringList items;
    for (int i = 0; i < m_combo->count(); ++i)
        items << m_combo->itemText(i);
    return items;
}

void TMRUEdit::SetItems(const QStringList &items)
{
    // Refilling an editable combo box changes its edit text, so the text is kept aside and put
    // back.
    const QString text = Text();
    m_combo->clear();
    m_combo->addItems(items);
    m_combo->setEditText(text);
}

void TMRUEdit::AddItem(const QString &text)
{
    if (text.isEmpty())
        return;
    // With A, B, C in the list, adding B gives B, A, C. The comparison is case-sensitive.
    QStringList items = Items();
    items.removeAll(text);
    items.prepend(text);
    const QString current = Text();
    SetItems(items);
    SetText(current);
}

// --- frame ---

TFrameLogin::TFrameLogin(QWidget *owner)
    : QFrame(owner), m_regData(new TrsRegData(this)), m_storage(new TrsStorage(this)), m_saver(new TrsPropSaver(this))
{
}

TFrameLogin::~TFrameLogin()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    // The derived part is gone by now, but saving needs none of its virtual methods: Init gave the
    // property list to the saver. Child widgets are deleted later, by the base destructor. The
    // save runs in Guarded because an exception leaving a destructor would end the program.
    Guarded([this] { SaveSettings(); });
}

void TFrameLogin::Init()
{
    const QString ownerClass = parentWidget() ? QString::fromLatin1(parentWidget()->metaObject()->className())
                                              : QString();
    m_regData->SetRootKey(rkCurrentUser);
    m_regData->SetRootPath(QStringLiteral("Software\\Tellarn\\Корвел 3\\ROOT\\") + ownerClass + QLatin1Char('_')
                           + objectName());

    m_storage->SetStorageData(m_regData);
    m_storage->SetRootSection(QString());
    m_storage->SetOptions(soSaveOnClose);
    m_storage->SetEncryptId(SecretEncryptId);
    QStringList keys;
    // The storage addresses a value with a leading backslash: "edPassword.Text" becomes
    // "\edPassword.Text".
    for (const QString &path : ProtectedProperties())
        keys << QLatin1Char('\\') + path;
    m_storage->SetEncryptKeys(keys);
    m_storage->OnEncryptKey = [](TrsStorage *storage, const QString &key) {
        if (storage->ValueExists(key))
            storage->WriteString(key, ProtectSecret(storage->ReadString(key, QString())));
    };
    // Leaves plain text in the storage for the saver to load. A protected value that cannot be
    // read becomes empty.
    m_storage->OnDecryptKey = [this](TrsStorage *storage, const QString &key) {
        if (!storage->ValueExists(key))
            return;
        const QString stored = storage->ReadString(key, QString());
        bool wasProtected = false;
        const QString plain = UnprotectSecret(stored, &wasProtected);
        // An empty value has nothing to protect, so it does not cause a rewrite.
        if (!wasProtected && !plain.isEmpty())
            m_plainSecretFound = true;
        storage->WriteString(key, plain);
    };

    m_saver->SetStorage(m_storage);
    m_saver->SetOptions({});
    m_saver->SetRootSection(QString());
    // Loading is started by hand below, so that it falls between Open and AfterLoad.
    m_saver->SetWhenLoad(wlManual);
    m_saver->SetProperties(SavedProperties());
    m_saver->SetActive(true);

    m_storage->Open();
    m_saver->LoadProperties();
    // Runs before the conversion save, so that save also writes what the kind changed here.
    AfterLoad();
    // A password found in the old plain form is put into the protected one at once.
    if (m_plainSecretFound) {
        SaveSettings();
        m_plainSecretFound = false;
    }

    // The window is looked up once: a frame moved to another window later goes on watching this
    // one. A frame that is its own window is not watched and saves in its destructor.
    m_watchedWindow = window() != this ? window() : nullptr;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

bool TFrameLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        Guarded([this] { SaveSettings(); });
    // The event is only observed; the window still gets it and closes as usual.
    return QFrame::eventFilter(watched, event);
}

void TFrameLogin::MakeFields(QWidget *parent, bool serverButton)
{
    edServerName = new TMRUEdit(parent, serverButton);
    edServerName->setObjectName(QStringLiteral("edServerName"));
    edUserName = new QLineEdit(parent);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword = new QLineEdit(parent);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
}

QString TFrameLogin::ServerName() const
{
    return edServerName->Text().trimmed();
}

void TFrameLogin::SetServerName(const QString &value)
{
    edServerName->SetText(value);
}

QString TFrameLogin::UserName() const
{
    return edUserName->text();
}

void TFrameLogin::SetUserName(const QString &value)
{
    edUserName->setText(value);
}

QString TFrameLogin::Password() const
{
    return edPassword->text();
}

void TFrameLogin::SetPassword(const QString &value)
{
    edPassword->setText(value);
}

void TFrameLogin::SaveSettings()
{
    // The order matters: the saver first puts the field values into the storage, then the storage
    // writes them out. Reversed, the previous values would be written.
    m_saver->SaveProperties();
    m_storage->Save();
}

TDMSession *TFrameLogin::Connect()
{
    TFWPtr<TDMSession> session(GetObjectFactory()->CreateSession());
    // A session of a database kind answers with that kind's dialect.
    if (session->Dialect().GetKind() == TSQLDialect::Generic)
        throw Exception(QStringLiteral("Вход выполняется только в сессию базы данных"));
    ConnectSession(session.get());
    return session.release();
}

// --- settings beside the program ---

QString ProgramIniFileName()
{
    if (!programIniOverride().isEmpty())
        return programIniOverride();
    // Only the last suffix is cut: "app.v2.exe" gives "app.v2.ini".
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return ProgramFolder() + QLatin1Char('/') + program + QStringLiteral(".ini");
}

void SetProgramIniFileName(const QString &fileName)
{
    programIniOverride() = fileName;
}

QString SettingsIniFileName()
{
    return ProgramFolder() + QStringLiteral("/Settings.ini");
}

int SettingsLocale()
{
    bool ok = false;
    // A missing entry and one that is not a number both fail the conversion and give 1049, while a
    // written 0 is returned as 0.
    const int locale = ReadIniString(SettingsIniFileName(), QStringLiteral("Main"), QStringLiteral("Locale")).toInt(&ok);
    return ok ? locale : 1049;
}

bool LoginTextsEnglish()
{
    const int locale = SettingsLocale();
    return locale != 0 && locale != 1049;
}

// --- protected secrets ---

QString ProtectSecret(const QString &plain)
{
    // No mark is added to an empty text, so an empty stored value reads back as empty and not as a
    // damaged secret.
    if (plain.isEmpty())
        return QString();
    TrsStorage storage;
    storage.SetEncryptId(SecretEncryptId);
    storage.WriteString(SecretPath, plain);
    storage.EncryptValue(SecretPath);
    return SecretMark + storage.ReadString(SecretPath, QString());
}

QString UnprotectSecret(const QString &stored, bool *wasProtected)
{
    const bool marked = stored.startsWith(SecretMark);
    if (wasProtected)
        *wasProtected = marked;
    if (!marked)
        return stored;
    TrsStorage storage;
    storage.SetEncryptId(SecretEncryptId);
    // The mark is not part of the scrambled text: of "{rs}abc" only "abc" is decrypted.
    storage.WriteString(SecretPath, stored.mid(SecretMark.size()));
    storage.DecryptValue(SecretPath);
    // A value protected for another user (or damaged) gives no password.
    const TrsValue *value = storage.ReadValue(SecretPath);
    // Text that decryption left unchanged counts as a failure too, so the scrambled form is not
    // handed out as a password.
    return value && value->type == rvString && value->text != stored.mid(SecretMark.size()) ? value->text : QString();
}
