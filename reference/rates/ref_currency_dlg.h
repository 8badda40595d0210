/*
 * Declares the dialog for one currency and the grid of currencies, which names that dialog as its
 * editor.
 */
#pragma once

// The currency dialog and the currency list.

#include "nsi/ref_nsi_dlg.h"
#include "form_ref_grid.h"

class TFormCurrencyDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCurrencyDlg, TFormNsiDlg)

public:
    explicit TFormCurrencyDlg(QWidget *owner = nullptr);
    // The same number as TFormCurrency::GetTreeID, which the dialog's link field uses to open the
    // list; change the two together.
    static int GetTreeID() { return 6009; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Another currency with the same code keeps the dialog open.
    bool ValidateInput() override;
    // Sets the two flag boxes from the record, without marking them as user input, before the base
    // class continues.
    void AfterOpenEditing() override;
};

class TFormCurrency : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormCurrency, TFormBaseCxGridNSI)

public:
    explicit TFormCurrency(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 6009; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // Defined in the .cpp, so a change to it does not touch users of this header.
    class TBehaviour;
};

void RegisterCurrencyForms();
