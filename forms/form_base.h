#pragma once

#include "form_class.h"
#include "form_services.h"
#include "rs_prop_saver.h"
#include "rs_reg_data.h"
#include "rs_storage.h"

#include <QColor>
#include <QDialog>

// The look of the editors a colour scheme chooses.
struct TEditStyleController
{
    QString Name;
    QRgb BorderColor;
    bool HotTrack;
    bool Flat;
};

extern const TEditStyleController scStandart, scFlat, scGradient, scReal, scWeb;

// Program-wide values of the root form.
// While set, every form throws its saved state away when shown.
extern bool UseDefaultSettings;
// Background colour of the current colour scheme, written by every form on show.
extern QColor SchemeColor;
// "Software\Tellarn\Корвел 3\" followed by the user's name, set at log-in.
extern QString UserRegistryRoot;

// The settings key of a form created only to read its caption: it gets no storage.
extern const QString TempForCaptionKey;

// A colour given as a Windows 0x00BBGGRR number.
QColor ColorFromBGR(quint32 bgr);

// The session of the form a widget sits in: what a frame, a filter or a
// dialog opened by a form works in. Null outside a form, or in a form that
// was handed none.
TDMSession *FormSessionOf(const QWidget *widget);
// The session itself; "Нет сессии базы данных" for none, so that a form made
// without one says so instead of failing somewhere deeper.
TDMSession *RequireSession(TDMSession *session);

// Root of every form: per-user state kept under the class name and a key and
// thrown away when the class's revision changes, a colour scheme, Enter as
// Tab, help on F1, scaling, and the class-level operations of its TFormClass.
class TFormBase : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft STORED false)
    Q_PROPERTY(int Top READ Top WRITE SetTop STORED false)
    Q_PROPERTY(int Width READ Width WRITE SetWidth STORED false)
    Q_PROPERTY(int Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle STORED false)

public:
    static const TFormClass &Class();
    // The class object of the form's own class.
    virtual const TFormClass &FormClass() const;

    explicit TFormBase(QWidget *owner = nullptr);
    ~TFormBase() override;

    // Class-level operations (the class object reads them).
    static int GetTreeID() { return 0; }
    static QString GetPackageName() { return QString(); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.6$ "); }

    virtual void SaveListSettings(const QString &listSetName) { Q_UNUSED(listSetName); }
    virtual void LoadListSettings(const QString &listSetName) { Q_UNUSED(listSetName); }
    virtual QString GetListSetName() const { return QString(); }
    // True keeps Enter for the form's own use instead of moving the focus.
    virtual bool KeepsEnterKey() const { return false; }
    // What a form does with a key of its focused control before the control
    // sees it (separators of number fields, Ctrl+Enter); true when used.
    // Runs before FormKey.
    virtual bool ControlKey(QKeyEvent *event)
    {
        Q_UNUSED(event);
        return false;
    }
    // A key the form itself takes before its controls see it; true when used.
    virtual bool FormKey(QKeyEvent *event)
    {
        Q_UNUSED(event);
        return false;
    }
    virtual QString GetHelpURL() const;
    // The session the form works in: the one its opener handed it when it
    // was made; data forms answer with the one their parameters name first.
    // Null for a form handed none.
    virtual TDMSession *FormSession() const { return m_session; }
    void SetFormSession(TDMSession *session) { m_session = session; }
    // The main window calls it each time it opens or re-activates the form from the tree.
    virtual void ActivateFromTree() {}
    // Puts translated texts on the controls.
    virtual void Localize() {}

    // The trimmed revision numbers of the class, as stored in "\Config\Version".
    QString RevisionNumber() const;
    QString SettingsKey() const { return m_settingsKey; }
    bool SettingsReset() const { return m_settingsReset; }
    bool IsMdiChild() const { return m_mdiChild; }
    TFormTreeNode *TreeNode() const { return m_treeNode; }
    void SetTreeNode(TFormTreeNode *node) { m_treeNode = node; }
    const TEditStyleController *StyleController() const { return m_styleController; }
    void SetEditStyleController(const TEditStyleController *controller) { m_styleController = controller; }
    double ScaleFactor() const { return m_scale; }

    void FocusNextControl();
    void FocusPrevControl();

    // Saves the listed properties into the storage as the form closes (the
    // saver's own hook sees only closes through a close event).
    void done(int result) override;

    int Left() const { return PlacementWidget()->x(); }
    void SetLeft(int value) { PlacementWidget()->move(value, Top()); }
    int Top() const { return PlacementWidget()->y(); }
    void SetTop(int value) { PlacementWidget()->move(Left(), value); }
    int Width() const { return PlacementWidget()->width(); }
    void SetWidth(int value) { PlacementWidget()->resize(value, Height()); }
    int Height() const { return PlacementWidget()->height(); }
    void SetHeight(int value) { PlacementWidget()->resize(Width(), value); }

    // The key handling applied before the focused control sees a key: true
    // when the key was used.
    bool PreviewKey(QKeyEvent *event);
    // Showing the form no longer runs its show handler.
    void DetachShowHandler() { m_handlersDetached = true; }

    TrsStorage *rsStorage;
    TrsRegData *rsRegData;
    TrsPropSaver *rsPropSaver;

protected:
    friend class TFormClass;

    // Binds the per-user state: done once, right after construction, by the class object.
    void InitKeyed(const QString &settingsKey);
    void SetMdiChild(bool value) { m_mdiChild = value; }

    // Handlers of the form's life; descendants call the inherited ones.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void rsPropSaverAfterLoad() {}
    virtual void rsPropSaverBeforeSave();
    virtual void HelpRequested();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *PlacementWidget() const;
    void ApplyColorScheme();
    void SaveOnClose();

    QString m_settingsKey;
    bool m_settingsReset = false;
    bool m_mdiChild = false;
    bool m_closingSaved = false;
    // FormShow ran for the current opening: restoring a child window's state
    // shows it again from inside FormShow, and that must not restart it.
    bool m_formShown = false;
    bool m_handlersDetached = false;
    TFormTreeNode *m_treeNode = nullptr;
    TDMSession *m_session = nullptr;
    const TEditStyleController *m_styleController;
    double m_scale = 1.0;
};

// Child windows opened from the task tree.
class TFormBaseMDI : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseMDI, TFormBase)

public:
    using TFormBase::TFormBase;
};

// A further child-window base (constants forms and some module windows).
class TFormBaseFMdi : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormBaseFMdi, TFormBaseMDI)

public:
    using TFormBaseMDI::TFormBaseMDI;
};
