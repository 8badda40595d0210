#pragma once

// Plain details dialogs: pages of controls above OK, Cancel and Apply, where
// OK and Apply save through the descendant and the program's session is
// committed or rolled back; and the data dialog under the name its
// descendants share.

#include "form_base_db.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;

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
    // A successful save commits the program's session.
    bool CommitOnSave = false;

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
