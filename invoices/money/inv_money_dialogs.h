#pragma once

// The small money dialogs of the invoices module: a debt correction
// ("Корректировка задолженности") and a money document of one line
// ("Денежный документ").

#include "form_base_db.h"

class QFormLayout;
class TpdFinMoneyDoc2;
class TpdMoneyControl;
class TqrbDBButtonEdit;
class TqrbDBEdit;

// The rows of a head bound to a dialog's record.
class TFormMoneyRowsDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormMoneyRowsDlg, TFormBaseDB)

public:
    explicit TFormMoneyRowsDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

protected:
    TqrbDBEdit *AddEdit(const QString &caption, const QString &field, bool readOnly = false);
    TqrbDBButtonEdit *AddPick(const QString &caption, const QString &shown, const QString &idField, int bookNum);
    // The editors show the record's values again.
    void ShowRows();

private:
    QFormLayout *m_rows;
};

class TFormFinMoneyControlDlg : public TFormMoneyRowsDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyControlDlg, TFormMoneyRowsDlg)

public:
    explicit TFormFinMoneyControlDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdMoneyControl *Record() const;
    // A new correction is for the session's own organisation.
    void OpenEditing() override;
};

class TFormFinMoneyDocDlg : public TFormMoneyRowsDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDocDlg, TFormMoneyRowsDlg)

public:
    explicit TFormFinMoneyDocDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinMoneyDoc2 *Document() const;
    // A new document is for the own organisation on the working date.
    void OpenEditing() override;
    // A cash rest below zero asks first (Yes: back to editing, nothing
    // written); then the only line is rebuilt from the head and saved.
    bool ApplyChanges() override;
};

void RegisterMoneyDialogs();
