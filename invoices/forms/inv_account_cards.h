#pragma once

// The cards of invoices: "Счет поставщика" (a received invoice entered in
// reverse, from the sums with VAT), its variant with works, and "Счет
// клиенту" (an issued invoice). The head holds the blank, the two
// organisations, the contract, the note, the registration ("Проведен", for
// accountants) and the totals; the grid holds the lines.

#include "journal/flow_card.h"

#include <functional>

class QGroupBox;
class TpdFinAccount;
class TpdFinAccountLine;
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
    // The organisations' list that finds them by the start of their names.
    static constexpr int OrgNameList = 9;
    // The books the head and the lines pick from.
    static constexpr int BalanceBook = 12002;
    static constexpr int AnalyticsBook = 12039;
    static constexpr int PdrBook = 6002;
    static constexpr int PersonBook = 6003;
    // The persons' list of one department.
    static constexpr int PersonsOfDepartmentList = 11;
    static constexpr int ArticleBook = 12015;
    static constexpr int WorksBook = 12063;
    static constexpr int ServicesBook = 12084;
    static constexpr int ProformaBook = 12062;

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
    // The contract lookup filtered again when the supplier changed.
    void RefreshContractFilter();

    TqrbDBButtonEdit *SupplierEdit() const { return m_supplier; }
    TqrbDBButtonEdit *RecipientEdit() const { return m_recipient; }
    TqrbDBLookupEdit *ContractEdit() const { return m_contract; }
    QGroupBox *WireGroup() const { return m_wire; }
    TqrbDBEdit *TotalEdit() const { return m_total; }
    QGroupBox *DocumentGroup() const { return m_document; }
    TqrbDBButtonEdit *PersonEdit() const { return m_person; }

    // A closed invoice keeps its registration, balance articles, analytics,
    // recipient and line articles editable.
    bool KeepControlEditable(const QString &controlName) const override;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The persons the person's picker lists: those of the invoice's
    // department when it has one.
    void FilterPersons();
    // The line columns of the card's kind.
    virtual void BuildLineColumns();
    // The quantities as ",0.##", prices and sums in the pattern given.
    void SetColumnFormats(const QString &sums);
    // A line just inserted; source is the line that was current, if any.
    virtual void NewLine(TpdFinAccountLine *line, TpdFinAccountLine *source);
    // The inserted line is shown.
    virtual void LineInserted() {}
    // The lines changed: the totals follow.
    void LinesChanged();
    // A head edit that shows a referenced field and picks its record from a
    // reference book into idField.
    TqrbDBButtonEdit *PickEdit(QWidget *parent, const char *name, int book, const char *idField, const char *field);
    // A line column that picks from a reference book into the line's field.
    void PickColumn(const char *field, int book, const char *targetField, const std::function<QVariant()> &filter = {});

private:
    void LayDocumentGroup();

    QGroupBox *m_document = nullptr;
    QGroupBox *m_blank = nullptr;
    TqrbDBButtonEdit *m_person = nullptr;
    QStringList m_columnButtons;
    // The line current when an insertion began: the sale card copies it.
    TpdFinAccountLine *m_insertSource = nullptr;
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
    void LineInserted() override;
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
    void OpenEditing() override;

    // The proformas the picker lists: the recipient's, not yet invoiced.
    TqrbDBButtonEdit *ProformaEdit() const { return m_proforma; }
    // The proforma chosen: an invoice without lines takes the proforma's.
    void ProformaLeft();

protected:
    void BuildLineColumns() override;
    // A copy of the current line without its description, or the first
    // proforma line's description.
    void NewLine(TpdFinAccountLine *line, TpdFinAccountLine *source) override;

private:
    TqrbDBButtonEdit *m_proforma = nullptr;
};

// The cards in the form registry; safe to call again.
void RegisterAccountCards();
