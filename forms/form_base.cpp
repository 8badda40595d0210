/*
 * Gives forms their common life cycle: session, stored settings, scaling, colours, keys and help.
 * CreateKeyed hands a session to the constructor, then InitKeyed runs FormCreate and connects the
 * registry storage. The first show runs FormShow, which loads or resets the settings and applies
 * the colour scheme; done() saves them, and the destructor gives every saver a last chance before
 * closing the storage. Key presses reach PreviewKey through one application-wide filter before the
 * focused control gets them. Forms made by CreateBare skip InitKeyed, and those made with
 * TempForCaptionKey stop after FormCreate, so neither has storage connected there.
 */
#include "form_base.h"

#include "form_fit.h"
#include "form_icons.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "lang_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTextEdit>

#include <memory>
#include <utility>

const TEditStyleController scStandart{QStringLiteral("scStandart"), 14859373, false, false};
const TEditStyleController scFlat{QStringLiteral("scFlat"), 14859373, false, true};
const TEditStyleController scGradient{QStringLiteral("scGradient"), 14859373, true, false};
const TEditStyleController scReal{QStringLiteral("scReal"), 14925685, true, true};
const TEditStyleController scWeb{QStringLiteral("scWeb"), 14065456, true, true};

bool UseDefaultSettings = false;
QColor SchemeColor = QColor(0xF0, 0xF0, 0xF0);
QString UserRegistryRoot;
const QString TempForCaptionKey = QStringLiteral("temp_for_caption");

namespace {

// The window colour for schemes that bring none of their own.
const QColor btnFace(0xF0, 0xF0, 0xF0);
const int helpBrowserNode = 220013;

// Forms see keys before their controls do: one filter on the application
// hands each key press to the form that holds the focused control.
class KeyPreview : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt delivers a key to the native window object before the widget. Skipping objects that
        // are not widgets keeps a form from seeing the same press twice.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (focus && watched != focus)
            return false; // the key is travelling up from the focused control
        // The nearest form up the parent chain gets the key. A form embedded in another one
        // therefore answers for its own controls, and the outer form is not asked.
        for (QObject *o = watched; o; o = o->parent()) {
            if (auto *form = qobject_cast<TFormBase *>(o)) {
                // Stays false if PreviewKey does not finish, so the key then goes on to the
                // control.
                bool used = false;
                Guarded([&] { used = form->PreviewKey(static_cast<QKeyEvent *>(event)); });
                return used;
            }
        }
        return false;
    }
};

void installKeyPreview()
{
    static KeyPreview *preview = nullptr;
    // Called by every form constructor but installs a single filter; a second one would preview
    // each key twice. Without an application object nothing is recorded, so a later form tries
    // again.
    if (!preview && qApp) {
        preview = new KeyPreview;
        preview->setParent(qApp);
        qApp->installEventFilter(preview);
    }
}

// Controls that use Enter themselves.
bool keepsEnter(QWidget *focus, const TFormBase *form)
{
    // Climbs from the focused widget up to the form, which is itself not tested. A line edit
    // opened inside a table reaches the table as an ancestor and keeps Enter, while a table that
    // has the focus itself does not, unless it carries the property.
    for (QWidget *w = focus; w && w != form; w = w->parentWidget()) {
        if (w->property("keepsEnterKey").toBool())
            return true;
        if (qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return true;
        // Only the focused button counts, so that Enter can press it.
        if (w == focus && qobject_cast<QAbstractButton *>(w))
            return true;
        // an editor open in a grid cell
        if (w != focus && qobject_cast<QAbstractItemView *>(w))
            return true;
    }
    return false;
}

// The session CreateKeyed is making a form in: the form's constructor takes
// it, so that frames built there already find their session through the form.
TDMSession *&SessionOfFormBeingMade()
{
    // Returned by reference, so CreateKeyed can both read and replace it. Each thread has its own
    // value, and forms made on different threads do not mix sessions.
    static thread_local TDMSession *session = nullptr;
    return session;
}

} // namespace

QColor ColorFromBGR(quint32 bgr)
{
    // The lowest byte is red: 0xF0E8D9 gives red 217, green 232, blue 240.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TDMSession *FormSessionOf(const QWidget *widget)
{
    // The search starts with the widget itself and ends at the first form, even if that form's
    // session is null. A null widget gives null.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *form = qobject_cast<const TFormBase *>(w))
            return form->FormSession();
    }
    return nullptr;
}

TDMSession *RequireSession(TDMSession *session)
{
    if (!session)
        throw Exception(QStringLiteral("Нет сессии базы данных"));
    return session;
}

// ---------------------------------------------------------------------------
// Class objects

const TFormClass &TFormBase::Class()
{
    // One instance per class, because InheritsFrom compares addresses.
    static const TFormClassOf<TFormBase, void> instance;
    return instance;
}

const TFormClass &TFormBase::FormClass() const
{
    return Class();
}

bool TFormClass::InheritsFrom(const TFormClass &other) const
{
    // The walk starts at this class, so a class counts as inheriting from itself.
    for (const TFormClass *c = this; c; c = c->ParentClass()) {
        if (c == &other)
            return true;
    }
    return false;
}

TFormBase *TFormClass::CreateKeyed(QWidget *owner, const QString &key, TDMSession *session) const
{
    // Without an explicit session the new form shares that of the form its owner belongs to.
    TDMSession *handed = session ? session : FormSessionOf(owner);
    // The previous value is kept because a form's constructor may create another form. The guard
    // puts it back on every exit, exceptions included.
    TDMSession *outer = std::exchange(SessionOfFormBeingMade(), handed);
    const auto restore = qScopeGuard([outer] { SessionOfFormBeingMade() = outer; });
    // Deletes the half-made form if InitKeyed throws; release() passes it on only once it is
    // complete.
    std::unique_ptr<TFormBase> form(NewInstance(owner));
    // Before the creation handler, which may already read data.
    form->SetFormSession(handed);
    form->InitKeyed(key);
    return form.release();
}

TFormBase *TFormClass::CreateMDI(QWidget *owner, TFormTreeNode *node, const QString &key) const
{
    Q_UNUSED(key);
    // The key is not used: child windows share the settings key "MDI". The typed null picks the
    // session overload, which falls back to the owner's session.
    return CreateMDI(owner, node, static_cast<TDMSession *>(nullptr));
}

TFormBase *TFormClass::CreateMDI(QWidget *owner, TFormTreeNode *node, TDMSession *session) const
{
    TFormBase *form = CreateKeyed(owner, QStringLiteral("MDI"), session);
    form->SetTreeNode(node);
    form->SetMdiChild(true);
    // The owner may be the area itself or a window containing one. If neither holds, the form is
    // returned without a subwindow.
    QMdiArea *area = qobject_cast<QMdiArea *>(owner);
    if (!area && owner)
        area = owner->findChild<QMdiArea *>();
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    return form;
}

TFormBase *TFormClass::CreateBare(QWidget *owner) const
{
    // The constructor still takes the session of a form being made at that moment, if there is
    // one; otherwise the session starts as null.
    return NewInstance(owner);
}

QString TFormClass::ReadCaption() const
{
    // The title is known only after the constructor and FormCreate have run, so a whole form is
    // made and dropped. The special key keeps it away from the stored settings.
    TFormBase *form = CreateKeyed(nullptr, TempForCaptionKey);
    const QString caption = form->windowTitle();
    delete form;
    return caption;
}

// ---------------------------------------------------------------------------
// Form

TFormBase::TFormBase(QWidget *owner)
    : QDialog(owner), rsStorage(new TrsStorage(this)), rsRegData(new TrsRegData(this)),
      rsPropSaver(new TrsPropSaver(this)), m_session(SessionOfFormBeingMade()), m_styleController(&scStandart)
{
    installKeyPreview();
    setWindowTitle(QStringLiteral("FormBase"));
    setAttribute(Qt::WA_DeleteOnClose);
    rsStorage->setObjectName(QStringLiteral("rsStorage"));
    rsRegData->setObjectName(QStringLiteral("rsRegData"));
    rsRegData->SetRootKey(rkCurrentUser);
    rsPropSaver->setObjectName(QStringLiteral("rsPropSaver"));
    rsPropSaver->SetRootSection(QStringLiteral("rsPropSaver"));
    rsPropSaver->OnAfterLoad = [this](TrsPropSaver *) { rsPropSaverAfterLoad(); };
    rsPropSaver->OnBeforeSave = [this](TrsPropSaver *) { rsPropSaverBeforeSave(); };
}

TFormBase::~TFormBase()
{
    // Save while every component still exists.
    for (TrsPropSaver *saver : findChildren<TrsPropSaver *>())
        saver->OwnerDestroying();
    // Closed after the savers have run, since they write through this storage.
    Guarded([this] { rsStorage->Close(); });
}

void TFormBase::InitKeyed(const QString &settingsKey)
{
    m_settingsKey = settingsKey;
    // A name set earlier is kept. Otherwise the class name loses its leading T, so TFormBase
    // becomes FormBase; GetHelpURL builds the page name from it.
    if (objectName().isEmpty()) {
        QString name = QString::fromLatin1(metaObject()->className());
        if (name.startsWith(QLatin1Char('T')))
            name.remove(0, 1);
        setObjectName(name);
    }
    FormCreate();
    // Temporary forms end here, before any storage is connected, so they neither read nor
    // overwrite the user's settings.
    if (settingsKey == TempForCaptionKey)
        return;
    rsRegData->SetRootKey(rkCurrentUser);
    // The key follows the class name without a separator: class TFormX with key "MDI" is stored
    // under TFormXMDI. Each key thus has its own settings for the same class.
    rsRegData->SetRootPath(UserRegistryRoot + QLatin1Char('\\') + QString::fromLatin1(metaObject()->className())
                           + settingsKey);
    // Closed before its data source is swapped and opened again only when the saver is fully set
    // up.
    rsStorage->Close();
    rsStorage->SetStorageData(rsRegData);
    rsStorage->SetRootSection(QString());
    rsStorage->SetOptions(soSaveOnClose);
    rsPropSaver->SetStorage(rsStorage);
    rsPropSaver->SetRootSection(QString());
    rsPropSaver->SetWhenSave(wsOnClose);
    rsPropSaver->SetActive(true);
    rsStorage->Open();
}

QString TFormBase::RevisionNumber() const
{
    return GetRevisionNumber(FormClass().GetRevision()).trimmed();
}

void TFormBase::FormCreate()
{
    IFormServices *services = FormServices();
    if (!services)
        return;
    bool ok = false;
    const int scaleTo = services->GetUserConstStr(QStringLiteral("SCALE_TO")).trimmed().toInt(&ok);
    // Text that is not a whole number, an empty value and anything up to 100 leave the form at its
    // designed size.
    if (!ok || scaleTo <= 100)
        return;
    // For example 125 gives 1.25, so an 8 point font becomes 10 points and a width of 400 becomes
    // 500.
    m_scale = scaleTo / 100.0;
    QFont f = font();
    // Qt reports a point size of -1 for a font set in pixels, so the pixel size is scaled in that
    // case.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * m_scale);
    else
        f.setPixelSize(qRound(f.pixelSize() * m_scale));
    setFont(f);
    resize(size() * m_scale);
}

void TFormBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and are not a new opening.
    if (event->spontaneous() || m_formShown || m_handlersDetached)
        return;
    m_formShown = true;
    ApplyFormIcons(this);
    // Loads the stored properties, so PlacementRestored can be asked only afterwards.
    Guarded([this] { FormShow(); });
    // A window shown for the first time (nothing of its placement saved)
    // opens showing its content, within the place it opens in.
    if (!rsPropSaver->PlacementRestored()) {
        Guarded([this] {
            FitItemViewColumns(this);
            FitWindowToWorkArea(PlacementWidget(), this);
        });
    }
}

void TFormBase::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A dialog shown again is opened anew; a child window is hidden and shown
    // by its area whenever its state changes, and stays open meanwhile.
    if (!event->spontaneous() && !IsMdiChild())
        m_formShown = false;
}

void TFormBase::FormShow()
{
    // Lets a dialog that is shown again save its settings on the next close too.
    m_closingSaved = false;
    const QString revision = RevisionNumber();
    const QString stored = rsStorage->ReadString(QStringLiteral("\\Config\\Version"), QStringLiteral("noversion"));
    // The default "noversion" makes a first opening look like a changed revision. Stored settings
    // of another revision are erased rather than loaded, as they may not match the form.
    if (stored != revision || UseDefaultSettings) {
        rsStorage->EraseSection(QStringLiteral("\\Config"));
        m_settingsReset = true;
    } else if (rsStorage->StorageData()) {
        rsStorage->Load();
        rsPropSaver->LoadProperties();
    }
    // Written after the erase, which would otherwise remove it with its section. The next opening
    // with the same revision then loads the settings.
    rsStorage->WriteString(QStringLiteral("\\Config\\Version"), revision);
    if (LangResourceExists())
        Localize();
    ApplyColorScheme();
}

void TFormBase::ApplyColorScheme()
{
    IFormServices *services = FormServices();
    // Without services the scheme is 0, which falls to the standard style.
    const int scheme = services ? services->GetStyleController() : 0;
    QColor color = btnFace;
    switch (scheme) {
    case 1:
        m_styleController = &scFlat;
        break;
    case 2:
        m_styleController = &scGradient;
        break;
    case 3:
        m_styleController = &scReal;
        color = Qt::white;
        break;
    case 4:
        m_styleController = &scWeb;
        color = ColorFromBGR(0xF0E8D9);
        break;
    default:
        m_styleController = &scStandart;
        break;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // A child window does not fill its background by default, so inside an MDI area the palette
    // colour would not be painted without this.
    setAutoFillBackground(true);
    // Shared by the whole program: it holds the colour of the form that applied its scheme last.
    SchemeColor = color;
}

void TFormBase::rsPropSaverBeforeSave()
{
    // Reached through the saver's OnBeforeSave, so list settings go out with the other properties;
    // an empty name means there are none.
    const QString listSet = GetListSetName();
    if (!listSet.isEmpty())
        SaveListSettings(listSet);
}

void TFormBase::SaveOnClose()
{
    // Saves at most once per showing, and only if InitKeyed has set the saver to save on close.
    if (m_closingSaved || !rsPropSaver->Active() || rsPropSaver->WhenSave() != wsOnClose || !rsPropSaver->Storage())
        return;
    // Set before the save, so a failed attempt is not repeated by another call.
    m_closingSaved = true;
    Guarded([this] { rsPropSaver->SaveProperties(); });
}

void TFormBase::done(int result)
{
    // accept() and reject() both end here, so this covers a dialog's usual ways to close. Saving
    // comes first, while the form is still visible and its subclass part still exists.
    SaveOnClose();
    QDialog::done(result);
}

QWidget *TFormBase::PlacementWidget() const
{
    // In an MDI area the user moves and sizes the surrounding subwindow, so its geometry is the
    // one that counts.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<TFormBase *>(this);
}

void TFormBase::FocusNextControl()
{
    focusNextPrevChild(true);
}

void TFormBase::FocusPrevControl()
{
    focusNextPrevChild(false);
}

bool TFormBase::PreviewKey(QKeyEvent *event)
{
    // The two handlers come first and can take over any key, F1 and Enter included.
    if (ControlKey(event) || FormKey(event))
        return true;
    const int key = event->key();
    if (key == Qt::Key_F1 || key == Qt::Key_Help) {
        HelpRequested();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (KeepsEnterKey())
        return false;
    // Returning false leaves Enter to the focused control, for instance to start a new line in a
    // text editor.
    QWidget *focus = QApplication::focusWidget();
    if (focus && keepsEnter(focus, this))
        return false;
    if (event->modifiers() & Qt::ShiftModifier)
        FocusPrevControl();
    else
        FocusNextControl();
    // Consuming the key also keeps QDialog from pressing its default button on Enter.
    return true;
}

void TFormBase::keyPressEvent(QKeyEvent *event)
{
    // A form closes through its own buttons, never on a stray Escape.
    if (event->key() == Qt::Key_Escape) {
        // Goes past QDialog, whose own handler would reject the dialog on Escape.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

QString TFormBase::GetHelpURL() const
{
    IFormServices *services = FormServices();
    TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
    const QString base = root ? root->HelpURL() : QString();
    QStringList paths;
    // Climbs from the form's node and prepends each part, so the outermost comes first. With base
    // "B/", a node "a/" holding the form's node "b/" and the object name FormX, the result is
    // "B/a/b/FormX.html". The pieces are joined as they are, without added separators.
    for (TFormTreeNode *node = m_treeNode; node && node != root;) {
        TFormTreeNode *parent = node->Parent();
        if (!parent || parent->ID().isNull())
            break; // a top-level node is not taken
        const QString help = node->HelpURL();
        // A node with an empty or full web address adds nothing, but the climb goes on to its
        // parent.
        if (!help.isEmpty() && !help.contains(QLatin1String("http")))
            paths.prepend(help);
        node = parent;
    }
    return base + paths.join(QString()) + objectName() + QStringLiteral(".html");
}

void TFormBase::HelpRequested()
{
    IFormServices *services = FormServices();
    TFormTreeNode *node = services ? services->FindTreeNodeByNum(helpBrowserNode) : nullptr;
    if (!node) {
        ShowFormMessage(QStringLiteral("Не могу найти WebBrowser AutoLog Help"));
        return;
    }
    // The help address travels to the browser form in the node's filter name. The node is shared,
    // so its own value is put back by the guard below on every exit.
    const QString remembered = node->FilterName();
    node->SetFilterName(GetHelpURL());
    // The browser form deletes itself when closed. The guarded pointer then turns null, and the
    // delete in the guard does nothing instead of freeing it twice.
    QPointer<TFormBase> browser;
    const auto restore = qScopeGuard([&] {
        node->SetFilterName(remembered);
        delete browser.data();
    });
    const TFormClass *browserClass = FindFormClass(QStringLiteral("TFormBrowserAutoLogHelp"));
    if (!browserClass)
        browserClass = FindDialogForm(QStringLiteral("TFormBrowserAutoLogHelp"));
    // This key keeps the help window from loading or storing settings.
    browser = browserClass->CreateKeyed(this, TempForCaptionKey);
    browser->SetTreeNode(node);
    browser->setWindowTitle(QStringLiteral("Справка - ") + windowTitle());
    // Blocks until the help window closes, so the borrowed filter name stays in place as long as
    // the window needs it.
    browser->exec();
}
