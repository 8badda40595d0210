#pragma once

// The currency dialog and the currency list.

#include "ref_nsi_dlg.h"
#include "ref_nsi_list.h"

class TFormCurrencyDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCurrencyDlg, TFormNsiDlg)

public:
    explicit TFormCurrencyDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6009; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Another currency with the same code keeps the dialog open.
    bool ValidateInput() override;
    void AfterOpenEditing() override;
};

class TFormCurrency : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormCurrency, TFormNsiList)

public:
    explicit TFormCurrency(QWidget *owner = nullptr);
    static int GetTreeID() { return 6009; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // 1: the currencies not in the filter's identifier list; 2: all.
    TPDList *CreateNumberedList() override;
};

void RegisterCurrencyForms();
