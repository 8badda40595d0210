#pragma once

// The cards of cash money documents entered at a cash desk, on the older
// grid card: internal payments without a counterparty, the pay sheet of
// settlements with employees, and external payments to or from a
// counterparty. Their "Основ." button, counterparty and article typing come
// from the counterparty card's shared head commands. Lines are added
// already stored, with the unallocated rest, the document's currency, the
// default article and the document's date; in the program's lines mode a
// line that would take the lines above the document's sum is cut to what is
// left and refused.

#include "journal/flow_card_db.h"

#include "fw_types.h"

class QCheckBox;
class QLineEdit;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

class TFormFinMoneyDoc2CashDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2CashDlg, TFormFlowDocCurDlg)

public:
    explicit TFormFinMoneyDoc2CashDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // --- virtual operations, in their slot order ---
    // Once the document has lines the head's owners and money are fixed.
    virtual void LockHeadByLines();
    // The document's VAT line, the lines read again.
    virtual void AddVatLine();

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;

    void OpenEditing() override;
    bool ApplyChanges() override;
    // Outside a document in work the accounting controls stay editable.
    bool KeepControlEditable(const QString &controlName) const override;

    // --- commands ---
    // A stored line with the rest, currency, article and date, put in edit.
    void AddLine();
    // The base copy, posted and put in edit.
    void CopyLine();
    void AfterLineCopied();
    // Entering the grid: the sum offer, the lines again, a first line.
    void EnterLines();
    // The number button; with numbering per currency the document's own.
    void NextNumberExecute();
    // "Ф.И.О." typed: an employee by name.
    void EmployeeTyped(const QString &text);
    // The "Ф.И.О." button.
    void EmployeeButtonExecute();
    // "Подр." typed: a subdivision by name; empty clears.
    void PdrTyped(const QString &text);
    void ArticleTyped(const QString &text);
    void FoundationExecute();
    // "НДЕ": the rate anew into every line.
    void RecalcNdeExecute();
    void CashRestExecute();
    // The unallocated rest and the head shown again.
    void RecalcRest();

    QCheckBox *BalanceBox() const { return m_balance; }
    QWidget *AccountantGroup() const { return m_accountant; }
    TqrbDBButtonEdit *EmployeeEdit() const { return m_employee; }
    TqrbDBButtonEdit *PdrEdit() const { return m_pdr; }
    TqrbDBButtonEdit *CashierEdit() const { return m_cashier; }
    TqrbDBButtonEdit *KassaEdit() const { return m_kassa; }
    TqrbDBEdit *PsumEdit() const { return m_psum; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void GridEnter() override;
    // Before a new line: whether the VAT line comes first.
    virtual bool AddsVatLineFirst();
    // The controls that lines fix.
    virtual QList<QWidget *> ControlsLockedByLines() const;
    // "Баланс" ticked or cleared by the user.
    virtual void BalanceToggled() {}
    // Before a line is posted (after the lines-mode check).
    virtual void BeforeLinePost(TpdFinMoneyLine2Org *line) { Q_UNUSED(line); }
    virtual void AfterLinePost() {}
    // The direction's sum column and the account column's caption.
    void ShowDocument();
    void ReloadLines(TObjectID locate = TObjectID());
    TqrbDBButtonEdit *AddBookRow(QWidget *parent, const QString &name, const QString &caption,
                                 const QString &shownField, const QString &idField, int bookNum, int listNum = 0);
    TqrbDBEdit *AddTextRow(QWidget *parent, const QString &name, const QString &caption, const QString &field,
                           bool readOnly = false);
    // The lines' sum of the document's direction.
    double LinesSum() const;
    int Direction() const;

    QList<QWidget *> m_accountingControls;
    bool m_employeeIsText = false;

private:
    void BuildHead();
    void BuildLineColumns();
    void CheckLinePost();

    QCheckBox *m_balance = nullptr;
    QCheckBox *m_x = nullptr;
    QWidget *m_accountant = nullptr;
    TqrbDBEdit *m_psum = nullptr;
    TqrbDBEdit *m_foundation = nullptr;
    TqrbDBButtonEdit *m_cashier = nullptr;
    TqrbDBButtonEdit *m_employee = nullptr;
    TqrbDBButtonEdit *m_pdr = nullptr;
    TqrbDBButtonEdit *m_kassa = nullptr;
    TqrbDBButtonEdit *m_article = nullptr;
    bool m_enteringLines = false;
};

class TFormFinMoneyDoc2CashDlg::TBehaviour : public TFormFlowDocCurDlg::TBehaviour
{
public:
    TBehaviour(TFormFinMoneyDoc2CashDlg *owner) : TFormFlowDocCurDlg::TBehaviour(owner), m_card(owner) {}
    bool AllowEditReadOnly() const override { return true; }
    void InsertRecord(bool copy) override;
    void DeleteRecords() override;

private:
    TFormFinMoneyDoc2CashDlg *m_card;
};

class TFormFinMoneyDoc2CashMolDlg : public TFormFinMoneyDoc2CashDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2CashMolDlg, TFormFinMoneyDoc2CashDlg)

public:
    explicit TFormFinMoneyDoc2CashMolDlg(QWidget *owner = nullptr);

    // --- virtual operations, in their slot order ---
    // "Баланс": the debt bands, the lines mode, "Ф.И.О." read-only.
    virtual void ApplyPaySheetMode();
    // The debt book's list and owner of the debt selection.
    virtual int GetDebtListNumber() { return 6; }
    virtual TObjectID GetDebtOwnerId();

    void OpenEditing() override;

protected:
    void FormShow() override;
    void BalanceToggled() override { ApplyPaySheetMode(); }
    void BeforeLinePost(TpdFinMoneyLine2Org *line) override;
    void AfterLinePost() override { RecalcRest(); }
};

class TFormFinMoneyDoc2CashOrgDlg : public TFormFinMoneyDoc2CashMolDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2CashOrgDlg, TFormFinMoneyDoc2CashMolDlg)

public:
    explicit TFormFinMoneyDoc2CashOrgDlg(QWidget *owner = nullptr);
    static QString GetRevision()
    {
        return TFormFinMoneyDoc2CashMolDlg::GetRevision() + QStringLiteral("$Revision:1.2$");
    }

    void ApplyPaySheetMode() override;
    int GetDebtListNumber() override { return 5; }
    TObjectID GetDebtOwnerId() override;
    bool KeepControlEditable(const QString &controlName) const override;

    void CounterpartyTyped(const QString &text);
    // "Employes" typed: a person by name, of the counterparty when there is one.
    void PersonTyped(const QString &text);
    // The "Employes" button: a name of book No. 6038 of the counterparty.
    void PersonButtonExecute();

    TqrbDBButtonEdit *CounterpartyEdit() const { return m_org; }
    TqrbDBButtonEdit *PersonEdit() const { return m_person; }

protected:
    bool AddsVatLineFirst() override;
    QList<QWidget *> ControlsLockedByLines() const override;

private:
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBButtonEdit *m_person = nullptr;
    TqrbDBEdit *m_rateNds = nullptr;
    TqrbDBEdit *m_psumNds = nullptr;
};

// The three cards as document dialogs; safe to call again.
void RegisterCashCards();
