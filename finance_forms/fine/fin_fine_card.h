#pragma once

// The card "Начисление пени" of one penalty document: the head (date of
// charging, number, currency, total, state, counterparty, contract, daily
// percentage, limit and note) and the lines by debt, each painted as an
// error once its debt's rest has moved since the penalty was computed.
// "Пересчитать пени" computes the lines again from their debts; "Рассчитать
// пени" (developer mode) appends the lines of the debts due at the date.

#include "journal/flow_card.h"
#include "process/proc_operations.h"

#include <functional>

class QComboBox;
class QPushButton;
class TpdFinMoneyFineDoc;
class TpdFinMoneyFineLine;
class TqrbDBButtonEdit;
class TqrbDBLookupEdit;

class TFormFinMoneyFineDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyFineDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormFinMoneyFineDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.7$"); }
    // The organisations' reference book.
    static constexpr int OrgBook = 6001;

    TpdFinMoneyFineDoc *FineDoc() const;
    void OpenEditing() override;
    // "Документ не заполнен." without a counterparty.
    bool ValidateInput() override;

    // The contracts the lookup lists: the counterparty's top-level ones.
    QString ContractFilter();
    // A typed counterparty name: the organisation of that name in the book;
    // false when none has it.
    bool OrgTyped(const QString &name);
    // The counterparty's card "TFormOrgDlg" (the editor's second button).
    void OpenOrgCard();
    // "Рассчитать пени" and "Пересчитать пени".
    void CalcPenalties();
    void RecalcPenalties();
    // The document behind the debt of the current line, opened for editing
    // by administrators of the program or of the node, else for viewing.
    void OpenLineDocument();
    // Runs the opening; tests replace it.
    std::function<void(TProcOperationsDoc &operation)> RunDocumentOperation;

    QComboBox *StateEdit() const { return m_state; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    TqrbDBLookupEdit *ContractEdit() const { return m_contract; }
    QPushButton *CalcButton() const { return m_calc; }
    QPushButton *RecalcButton() const { return m_recalc; }

private:
    void ShowLines();
    TpdFinMoneyFineLine *LineAt(int sourceRow) const;

    QComboBox *m_state = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBLookupEdit *m_contract = nullptr;
    QPushButton *m_calc = nullptr;
    QPushButton *m_recalc = nullptr;
};

void RegisterFineCard();
