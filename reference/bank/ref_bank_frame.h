#pragma once

// The grid frame of an organisation's bank accounts, placed on the
// organisation forms.

#include "frames/frame_base_cx_grid.h"

#include <QPointer>

#include <functional>

class TpdOrgBankAcc;

class TFrameBankParams : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameBankParams(QWidget *owner = nullptr);

    const TPDClass *GetPDObjectClass() const override;
    TpdOrgBankAcc *CurrentAccount() const;

    // The insert action (also run by the placing forms): a new account in
    // the state coded "NSI_OK".
    void aInsertExecute();
    // Typing into the bank columns of the current row.
    void BankNameTyped(const QString &text);
    void BankKodTyped(const QString &text);
    // The buttons of the bank, correspondent bank and correspondent account columns.
    void PickBank();
    void OpenBank();
    void PickKorrBank();
    void OpenKorrBank();
    void PickKorrAccount();
    // "Состояние": picks a state from book 1030 for the current account.
    void ConditionClick();
    // Gives the current account the state, unless its own state is blocked.
    void ChangeState(TObjectID state);

    // Set by the placing form: a new account (to fill its organisation) and
    // any edit, insert or delete of an account.
    std::function<void(TpdOrgBankAcc *account)> OnNewAccount;
    std::function<void()> OnChanged;

private:
    void Changed();
    void RefreshRow();
    void ColumnButton(int column);
    // Edit state on the current row, so that a change is posted with it.
    TpdOrgBankAcc *EditedAccount();
};

class QTabWidget;
class QWidget;
class TpdOrg;
class TpdOrgBankAccList;
class TpdOrgTreeRefList;

// The "Банковские счета" page of the organisation card: the organisation's
// accounts in a TFrameBankParams. The card gives the edited organisation and
// is told of every change of an account.
class TOrgBankPage
{
public:
    TOrgBankPage(QTabWidget *pages, int index, std::function<TpdOrg *()> org, std::function<void()> modified);
    ~TOrgBankPage();

    TFrameBankParams *Frame() const { return m_frame; }
    TpdOrgBankAccList *Accounts() const { return m_accounts; }
    // The accounts of the organisation anew, in the frame, editable.
    void Refresh();
    // Shown when one of the organisation's groups keeps accounts
    // (SettAccount = 1); never hidden here: the card hides it on opening.
    void ShowIfKept(TpdOrgTreeRefList *refs);
    void Hide();
    bool IsShown() const;
    // A pending edit of an account is posted with the card.
    void Post();

private:
    QPointer<QTabWidget> m_pages;
    QPointer<TFrameBankParams> m_frame;
    std::function<TpdOrg *()> m_org;
    TpdOrgBankAccList *m_accounts = nullptr;
};
