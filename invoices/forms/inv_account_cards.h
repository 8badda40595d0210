#pragma once

// The cards of invoices: "Счет поставщика" (a received invoice entered in
// reverse, from the sums with VAT), its variant with works, and "Счет
// клиенту" (an issued invoice). The head holds the blank, the two
// organisations, the contract, the note, the registration ("Проведен", for
// accountants) and the totals; the grid holds the lines.

#include "journal/flow_card.h"

class QGroupBox;
class TpdFinAccount;
class TqrbDBButtonEdit;
class TqrbDBDateEdit;
class TqrbDBEdit;
class TqrbDBLookupEdit;

class TFormAccountDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormAccountDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormAccountDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    // The organisations' reference book.
    static constexpr int OrgBook = 6001;

    // The registration date: a received invoice without one is warned
    // about ("Не введена дата проведения") and saved.
    virtual void CheckWireDate();
    // An issued invoice: the own organisation supplies.
    virtual bool IsClientInvoice() const { return false; }

    TpdFinAccount *Account() const;
    void OpenEditing() override;
    // In order: the registration date, the working period (a tray hint),
    // the number's uniqueness (a message), then the currency and the
    // counterparty stop the saving.
    bool ValidateInput() override;
    bool ApplyChanges() override;

    // The contracts the lookup lists: the supplier's main ones.
    QString ContractFilter();
    // A typed organisation name resolved in the organisations' book; the
    // organisation of the editor takes it.
    void OrgTyped(bool supplier, const QString &name);

    TqrbDBButtonEdit *SupplierEdit() const { return m_supplier; }
    TqrbDBButtonEdit *RecipientEdit() const { return m_recipient; }
    TqrbDBLookupEdit *ContractEdit() const { return m_contract; }
    QGroupBox *WireGroup() const { return m_wire; }
    TqrbDBEdit *TotalEdit() const { return m_total; }

protected:
    // The line columns of the card's kind.
    virtual void BuildLineColumns();
    // The lines changed: the totals follow.
    void LinesChanged();

private:
    QGroupBox *m_blank = nullptr;
    QGroupBox *m_wire = nullptr;
    TqrbDBButtonEdit *m_supplier = nullptr;
    TqrbDBButtonEdit *m_recipient = nullptr;
    TqrbDBLookupEdit *m_contract = nullptr;
    TqrbDBEdit *m_total = nullptr;
};

// "Счета поставщика": the received invoice of works.
class TFormAccountDlgBy : public TFormAccountDlg
{
    Q_OBJECT
    FORM_CLASS(TFormAccountDlgBy, TFormAccountDlg)

public:
    explicit TFormAccountDlgBy(QWidget *owner = nullptr);

protected:
    void BuildLineColumns() override;
};

// "Счет клиенту": an issued invoice; the date of the invoice is required.
class TFormAccountSaleDlg : public TFormAccountDlg
{
    Q_OBJECT
    FORM_CLASS(TFormAccountSaleDlg, TFormAccountDlg)

public:
    explicit TFormAccountSaleDlg(QWidget *owner = nullptr);
    // The parent's revision and its own with the marks and dollars taken out.
    static QString GetRevision();

    // "Не введена дата проведения" stops an invoice without a date.
    void CheckWireDate() override;
    bool IsClientInvoice() const override { return true; }

protected:
    void BuildLineColumns() override;
};

// The cards in the form registry; safe to call again.
void RegisterAccountCards();
