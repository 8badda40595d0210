/*
 * Ends an editing dialog by way of the session behind it. A click on OK or Apply reaches Save,
 * which has the descendant's SaveDetails write the controls back and commits when CommitOnSave is
 * set; Cancel rolls the same session back. The modified flag steers this: SetModified keeps the
 * buttons in step with it, Apply does nothing without it, and OK without it rolls back instead of
 * saving. An application-wide event filter also turns Alt+Down in a button edit into a press of
 * its button.
 */
#include "form_details.h"

#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "fw_unit_of_work.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

TdlgBaseDetails::TdlgBaseDetails(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Base Details"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    // The dialog takes its size from the layout, so pages a descendant adds enlarge it and the
    // user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcMain"));
    m_tabMain = new QWidget(m_pages);
    m_tabMain->setObjectName(QStringLiteral("tabMain"));
    m_pages->addTab(m_tabMain, QStringLiteral("Главное"));
    auto *page = new QHBoxLayout(m_tabMain);
    m_image = new QLabel(m_tabMain);
    m_image->setObjectName(QStringLiteral("imgMain"));
    m_label = new QLabel(QStringLiteral("Главное"), m_tabMain);
    m_label->setObjectName(QStringLiteral("lblMain"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    page->addWidget(m_image);
    page->addWidget(m_label, 1);
    layout->addWidget(m_pages);

    m_buttons = new QFrame(this);
    m_buttons->setObjectName(QStringLiteral("PanelForBtn"));
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("&OK"), m_buttons);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), m_buttons);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_apply = new QPushButton(QStringLiteral("&Применить"), m_buttons);
    m_apply->setObjectName(QStringLiteral("btnApply"));
    for (QPushButton *button : {m_ok, m_cancel, m_apply})
        buttons->addWidget(button);
    layout->addWidget(m_buttons);

    connect(m_ok, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });
    connect(m_apply, &QPushButton::clicked, this, [this] { Guarded([this] { btnApplyClick(); }); });
    // The dialog sees the keys of its controls first.
    qApp->installEventFilter(this);
}

void TdlgBaseDetails::SetModified(bool modified)
{
    // Compares with the tri-state copy, not with m_modified, which already reads false before the
    // first call.
    if (m_modifiedState == int(modified))
        return;
    m_modifiedState = int(modified);
    m_modified = modified;
    m_apply->setEnabled(modified);
    m_ok->setText(modified ? QStringLiteral("&OK") : QStringLiteral("Закрыть"));
}

TDMSession *TdlgBaseDetails::Session() const
{
    // An object that has no session yet counts like no object: the opening form's session is used.
    if (TPDObject *object = Object(); object && object->SessionOrNull())
        return object->SessionOrNull();
    return FormSessionOf(this);
}

bool TdlgBaseDetails::Save()
{
    // A save that fails half-way undoes what it wrote; what the dialog did
    // before stays in its transaction, for another try or for Cancel.
    TDMSession *session = Session();
    bool saved = false;
    RunSave(session, false, [&] { saved = SaveDetails(); });
    // A refusal returns before the flag is cleared, so the controls still count as modified and OK
    // leaves the dialog open.
    if (!saved)
        return false;
    SetModified(false);
    if (CommitOnSave && session) {
        TTransactionGuard transaction(session);
        transaction.Commit();
    }
    return true;
}

void TdlgBaseDetails::btnApplyClick()
{
    if (m_modified)
        Save();
}

void TdlgBaseDetails::btnOKClick()
{
    // Enter in another control presses the default button: it moves on
    // first, so that the control's own input is finished.
    if (QApplication::focusWidget() != m_ok) {
        focusNextChild();
        return;
    }
    if (m_modified) {
        if (!Save())
            return;
    } else if (TDMSession *session = Session()) {
        session->Rollback();
    }
    accept();
}

void TdlgBaseDetails::btnCancelClick()
{
    if (TDMSession *session = Session())
        session->Rollback();
    reject();
}

bool TdlgBaseDetails::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees a key on its way through several objects, such
    // as the window and the focused control's parents; taking just the focused control handles one
    // press once.
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return false;
    auto *edit = qobject_cast<TqrbDBButtonEdit *>(watched);
    // A read-only edit hides its buttons: there is nothing to press.
    if (!edit || !isAncestorOf(edit) || edit->Buttons().isEmpty() || edit->ReadOnly())
        return false;
    // The button edits' click key.
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out because some platforms set it for arrow keys. Alt+Down passes
    // with or without it, while Ctrl+Alt+Down leaves two modifiers and is refused.
    if (key->key() != Qt::Key_Down || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    Guarded([edit] { edit->ButtonClick(); });
    // The key is consumed, so the edit itself doesn't act on it too.
    return true;
}

TdlgBaseDetailsDB::TdlgBaseDetailsDB(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("dlgBaseDetailsDB"));
}
