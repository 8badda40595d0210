#pragma once

// Plain details dialogs: pages of controls above OK, Cancel and Apply, where
// OK and Apply save through the descendant and the session of the edited
// object is committed or rolled back; and the data dialog under the name its
// descendants share.

#include "form_base_db.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class TDMSession;
class TPDObject;

class TdlgBaseDetails : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgBaseDetails(QWidget *parent = nullptr);

    QTabWidget *pgcMain() const { return m_pages; }
    QWidget *tabMain() const { return m_tabMain; }
    QLabel *lblMain() const { return m_label; }
    QLabel *imgMain() const { return m_image; }
    QFrame *PanelForBtn() const { return m_buttons; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }
    QPushButton *btnApply() const { return m_apply; }

    // The controls hold changes not yet saved.
    bool Modified() const { return m_modified; }
    // Only on a change: with changes OK says "&OK" and Apply is enabled,
    // without them OK says "Закрыть" and Apply is disabled.
    void SetModified(bool modified);
    // A successful save commits the session.
    bool CommitOnSave = false;

    // The object the dialog edits; null when it edits none. A descendant
    // that keeps one answers it (its Object() of the object's own class
    // takes this one's place).
    virtual TPDObject *Object() const { return nullptr; }
    // The session the dialog commits and rolls back: its object's, else that
    // of the form that opened it. The object may live in a session of its own
    // (a list's or another dialog's), whose work no other session knows of.
    TDMSession *Session() const;

    // Fills the controls from the edited object (descendants call it).
    virtual void LoadDetails() = 0;
    // Writes the controls back; false keeps the dialog open.
    virtual bool SaveDetails() = 0;

    void btnApplyClick();
    // OK pressed while another control has the focus only moves the focus on.
    void btnOKClick();
    void btnCancelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Save();

    QTabWidget *m_pages;
    QWidget *m_tabMain;
    QLabel *m_label;
    QLabel *m_image;
    QFrame *m_buttons;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_apply;
    // Starts unknown, so that the descendant's first SetModified(false) applies.
    int m_modifiedState = -1;
    bool m_modified = false;
};

// The data dialog with the form definition its descendants share; it adds nothing.
class TdlgBaseDetailsDB : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TdlgBaseDetailsDB, TFormBaseDB)

public:
    explicit TdlgBaseDetailsDB(QWidget *owner = nullptr);
};
