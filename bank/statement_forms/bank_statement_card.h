#pragma once

// The statement cards: "Выписка банка" for a typed statement and "Выписка
// банка импортированная" for one read from a bank's file. The head holds the
// account, the opening balance and the turnovers with the closing balance;
// the lines below carry the payments. "Пересчитать" takes the opening
// balance from the previous statement of the account and the turnovers from
// the lines.

#include "journal/flow_card.h"

class QPushButton;
class TpdBankMoneyDoc;
class TqrbDBButtonEdit;

class TFormBankMoneyDocDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankMoneyDocDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormBankMoneyDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static constexpr int BankAccBook = 6046;

    TpdBankMoneyDoc *Statement() const;
    // A new statement takes the own organisation's only account.
    void OpenEditing() override;
    // The balances recomputed and the date checked against the account's
    // other statements, then saved.
    bool ApplyChanges() override;
    // "Пересчитать".
    void RecalcExecute();

    TqrbDBButtonEdit *AccountEdit() const { return m_account; }
    QPushButton *RecalcButton() const { return m_recalc; }

protected:
    TFormBankMoneyDocDlg(QWidget *owner, bool imported);

private:
    TqrbDBButtonEdit *m_account = nullptr;
    QPushButton *m_recalc = nullptr;
};

// The imported statement: its date is the end of the period ("По"), the
// period's start ("С") and the closing balance the bank reported beside the
// computed one.
class TFormBankMoneyDocAutoDlg : public TFormBankMoneyDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankMoneyDocAutoDlg, TFormBankMoneyDocDlg)

public:
    explicit TFormBankMoneyDocAutoDlg(QWidget *owner = nullptr);
};

// Both cards in the document-dialog registry; safe to call again.
void RegisterBankStatementCards();
