#pragma once

// The card "Проформа": the head (currency, pay-by date, the organisation and
// its payer, the client person, the contract, both accounts, the price type,
// the employee and the remark) and the lines of services priced from the
// rates of the price type.

#include "journal/flow_card.h"

class TpdFinProforma;
class TqrbDBButtonEdit;
class TqrbDBLookupEdit;

class TFormFinProformaDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinProformaDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinProformaDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    static constexpr int OrgBook = 6001;
    // The organisations' list that finds them by the start of their names.
    static constexpr int OrgNameList = 9;
    static constexpr int PeopleBook = 6038;
    static constexpr int BankAccBook = 6046;

    TpdFinProforma *Proforma() const;
    void OpenEditing() override;
    // The head: currency, own account, organisation, payer, in this order.
    bool ValidateInput() override;
    // The pay-by date and every line checked, the totals recomputed, then saved.
    bool ApplyChanges() override;

    // The contracts the lookup lists: the organisation's main ones.
    QString ContractFilter();
    // The employees still employed at the working date.
    QString EmployeeFilter();
    // A typed name of the organisation or the payer resolved in the book.
    void OrgTyped(bool payer, const QString &name);

    TqrbDBLookupEdit *CurrencyEdit() const { return m_currency; }
    TqrbDBLookupEdit *ContractEdit() const { return m_contract; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    TqrbDBButtonEdit *PayerEdit() const { return m_payer; }
    TqrbDBLookupEdit *EmployeeEdit() const { return m_employee; }

private:
    void BuildLineColumns();

    TqrbDBLookupEdit *m_currency = nullptr;
    TqrbDBLookupEdit *m_contract = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBButtonEdit *m_payer = nullptr;
    TqrbDBLookupEdit *m_employee = nullptr;
};

void RegisterProformaCard();
