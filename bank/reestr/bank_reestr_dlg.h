#pragma once

// The card of a register of payment requests: its number, date and account
// above the requests it gathers. A new register is saved at once so that
// requests can point to it; requests are added from the payment-request
// journal as a picker and removed without being deleted.

#include "form_head_db_grid.h"

class TpdBankReestr;
class TqrbDBButtonEdit;

class TFormBankReestrDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormBankReestrDlg, TFormBaseGridDetailsDB)

public:
    explicit TFormBankReestrDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    // The revision without its marks.
    static QString GetRevision();
    static QString Caption() { return QStringLiteral("Реестр платёжных требований"); }

    TpdBankReestr *Reestr() const;

    void OpenEditing() override;
    bool ValidateInput() override;

    // Requests of the register's account picked from the journal of node 46004.
    void InsertExecute();
    // The current request out of the register after "Удалить запись?".
    void DeleteExecute();
    // "Печать", F9.
    void PrintExecute();
    // The account button: an own account from book 6046.
    void AccountPicked();
    // A typed part of an account number completed from the own accounts.
    void AccountTyped(const QString &text);

    TqrbDBButtonEdit *AccountEdit() const { return m_account; }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // The requests read again and shown.
    void ShowLines();
    // The own account picked with the text as filter; false when nothing was chosen.
    bool PickAccount(const QString &filterText);
    void ShowHeadValues();

    TqrbDBButtonEdit *m_account = nullptr;
};

// The register's card in the document-dialog registry; safe to call again.
void RegisterBankReestrDlg();
