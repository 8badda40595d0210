#pragma once

// The card of a money document that settles accounts with a counterparty:
// the head (counterparty, own organisation, sum, currency, cashier, article
// and the accountant's fields) and the lines that distribute the sum over
// the counterparty's debts or over accounts. The user's last payment way,
// accounts and article are kept per user under "\Config\" keys of the
// form's storage. "Новый" (Page Down) saves, commits and goes on with a
// fresh document without closing the card. Variants: transfer,
// multi-currency, bank statement, bank account and employees' bank account.

#include "journal/flow_card.h"

#include "fw_types.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

class TFormFinMoneyDoc2OrgDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2OrgDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinMoneyDoc2OrgDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.7$"); }

    // --- virtual operations, in their slot order ---
    virtual bool ShowsCashRest() { return true; }
    // The currency the debt picker is limited to: the current line's.
    virtual TObjectID GetDebtCurrencyId();
    // After showing and after "Новый".
    virtual void AfterDocOpened() {}
    // Entering the grid: the sum offer, the lines again, the rest; a first
    // line at once for a document that does not distribute.
    virtual void EnterLines();
    // Each line that gets a debt from the picker.
    virtual void AfterDebtPicked(TpdFinMoneyLine2Org *line) { Q_UNUSED(line); }
    virtual int GetDkTypeCode();
    // "Баланс": the distribution columns and bands, the lines mode.
    virtual void ApplyBalanceMode();
    virtual QString GetDebtFilterText() { return QString(); }

    // The edited document and the grid's current line (null without one).
    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;

    bool LockHeadWhenLinesExist() override { return true; }
    void OpenEditing() override;
    bool ValidateInput() override;
    bool ApplyChanges() override;
    // A closed document keeps its accounting controls editable.
    bool KeepControlEditable(const QString &controlName) const override;

    // --- commands ---
    // "Новый" and Page Down.
    void NewDocumentExecute();
    // The debt picker of the "№" column and of a line added with "Баланс" on.
    void PickDebts();
    // A new line: posted, given the document's currency, the default article
    // and the remembered contract; with "Баланс" on the debt picker follows.
    void AddLine();
    // "Разнести предоплату".
    void DistributePrepayExecute();
    // The counterparty typed by hand.
    void CounterpartyTyped(const QString &text);
    // The article typed by hand, resolved with the document's debit/credit code.
    void ArticleTyped(const QString &text);
    // "Основ.": a foundation name in front of the text.
    void FoundationExecute();
    // "НДЕ": the rate anew, every line's national sum, saved.
    void RecalcNdeExecute();
    // The cash rest button.
    void CashRestExecute();
    // The contract of the current line: "Основание" any contract of the
    // counterparty; "Договор" (enclosure) only on a line without a debt, the
    // book told the counterparty, process, date, currency and number.
    void PickLineContract(bool enclosure = false);
    // The line's financial article from book No. 12015.
    void PickLineArticle();
    // The line's ledger account from book No. 12002; without an account of
    // the document the line is posted at once and the list read again.
    void PickLineAccount();
    // Ctrl+Alt+P.
    void ToggleXExecute();
    // The unallocated rest and the head shown again.
    void RecalcRest();

    QCheckBox *BalanceBox() const { return m_balance; }
    QCheckBox *XBox() const { return m_x; }
    QWidget *AccountantGroup() const { return m_accountant; }
    QWidget *CashRestField() const { return m_cashRestRow; }
    QAction *PrepayAction() const { return m_prepay; }
    QPushButton *NewButton() const { return m_new; }
    // The storage key values the card reads and writes.
    static const QString KeyTypeOpl;
    static const QString KeyFinBalanceKod;
    static const QString KeyFinBalanceMolKod;
    static const QString KeyFinArticleID;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    // Focus moved into the grid from another control of the card.
    void GridEnter() override;
    // A labelled head row of a reference editor of book bookNum into idField.
    class TqrbDBButtonEdit *AddBookRow(const QString &name, const QString &caption, const QString &shownField,
                                       const QString &idField, int bookNum, int listNum = 0);
    class TqrbDBEdit *AddTextRow(const QString &name, const QString &caption, const QString &field,
                                 bool readOnly = false);
    // Shows the payment ways, the direction's sum column and "Баланс".
    void ShowDocument();
    // The column of the field (-1 without one).
    int Column(const QString &fieldName) const;
    void SetColumnVisible(const QString &fieldName, bool visible);
    void SetBandVisible(const QString &caption, bool visible);
    // The identifiers picked from the book (empty when cancelled).
    QList<TObjectID> PickIds(int bookNum, const QVariant &filter, const QVariant &current, int listNum = 0);
    // The card's registry storage, loaded.
    class TrsStorage *ConfigStorage();
    // The current line saved and the list shown again on the line.
    void ReloadLines(TObjectID locate = TObjectID());
    // An identifier of the book into the current line, saved and shown again.
    void PickIntoLine(int bookNum, TObjectID (TpdFinMoneyLine2Org::*get)() const,
                      void (TpdFinMoneyLine2Org::*set)(TObjectID));
    // Before a new line is added (the bank statement's VAT line).
    virtual void BeforeNewLine() {}

    // After the editor's own exit handler (even one that ends in an abort).
    void RunAfterExitOf(class TqrbDBEdit *editor, const std::function<void()> &after);

private:
    void BuildHead();
    void BuildLineColumns();
    // The values the card remembers, into the document of add mode.
    void GiveStoredDefaults(TpdFinMoneyDoc2 *doc);
    void StoreDefaults(TpdFinMoneyDoc2 *doc);
    // A new line of the document, saved: the document's currency, the
    // default article, the remembered contract.
    TpdFinMoneyLine2Org *NewSavedLine(TObjectID moneyControlId);

    QCheckBox *m_balance = nullptr;
    QCheckBox *m_x = nullptr;
    QWidget *m_accountant = nullptr;
    QWidget *m_cashRestRow = nullptr;
    QAction *m_prepay = nullptr;
    QPushButton *m_new = nullptr;
    class TqrbDBButtonEdit *m_org = nullptr;
    class TqrbDBButtonEdit *m_article = nullptr;
    class TqrbDBEdit *m_psum = nullptr;
    class TqrbDBEdit *m_foundation = nullptr;
    QList<QWidget *> m_accountingControls;
    // The contract of the line that was current when a new line was started.
    TObjectID m_rememberedContract;
    // The object the card was opened with: "Новый" starts from its values.
    TFWPtr<TPDObject> m_start;
    // The widget that had the focus before the latest focus change: the grid
    // is entered only from a control of this card, not when the card gets
    // the focus back from a picker or a question.
    QPointer<QWidget> m_focusBefore;
    bool m_enteringLines = false;
};

class TFormFinMoneyDoc2OrgDlg::TBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    TBehaviour(TFormFinMoneyDoc2OrgDlg *owner) : TFormFlowCxDocNumDatDlg::TBehaviour(owner), m_card(owner) {}
    bool AllowEditReadOnly() const override { return true; }
    void InsertRecord(bool copy) override;
    void DeleteRecords() override;

private:
    TFormFinMoneyDoc2OrgDlg *m_card;
};

class TFormFinMoneyDoc2DlgTransfer : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2DlgTransfer, TFormFinMoneyDoc2OrgDlg)

public:
    explicit TFormFinMoneyDoc2DlgTransfer(QWidget *owner = nullptr);
    // The hidden button of "Аннулировано": the parent from book No. 12058.
    void PickParentExecute();
};

class TFormFinMoneyDoc3OrgDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc3OrgDlg, TFormFinMoneyDoc2OrgDlg)

public:
    explicit TFormFinMoneyDoc3OrgDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFinMoneyDoc2OrgDlg::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    TObjectID GetDebtCurrencyId() override { return TObjectID(); }
    void ApplyBalanceMode() override;
    // The line currency from book No. 6009.
    void PickLineCurrency();
};

class TFormFinMoneyDoc2BankDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2BankDlg, TFormFinMoneyDoc2OrgDlg)

public:
    explicit TFormFinMoneyDoc2BankDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFinMoneyDoc2OrgDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    bool ShowsCashRest() override { return false; }
    void ApplyBalanceMode() override;
    void OpenEditing() override;
    bool ValidateInput() override;
    // Before a new line with "Баланс" off the document adds its VAT line.
    void BeforeNewLine() override;
    // "Сумма без НДС".
    double SumWithoutNds() const;
    void RefreshNetSum();

protected:
    void FormShow() override;
    // The own organisation's row reads "Плат." on an outgoing statement.
    void ShowPayerCaption();

    QLabel *m_net = nullptr;
    class TqrbDBEdit *m_rateNds = nullptr;
    class TqrbDBEdit *m_psumNds = nullptr;
};

class TFormFinMoneyDoc2OrgBankDlg : public TFormFinMoneyDoc2OrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2OrgBankDlg, TFormFinMoneyDoc2OrgDlg)

public:
    explicit TFormFinMoneyDoc2OrgBankDlg(QWidget *owner = nullptr, bool counterpartyAccount = true);
    bool ShowsCashRest() override { return false; }
};

class TFormFinMoneyDoc2OrgBankEmployesDlg : public TFormFinMoneyDoc2OrgBankDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2OrgBankEmployesDlg, TFormFinMoneyDoc2OrgBankDlg)

public:
    explicit TFormFinMoneyDoc2OrgBankEmployesDlg(QWidget *owner = nullptr);
    // The "Клиент" button: an employee of book No. 6038 into Employes and Rem.
    void PickEmployeeExecute();
};

// Head commands the cash cards share with the counterparty card. Each
// changes the document only and tells whether it did.
// The counterparty typed by hand: none found warns, one is taken, several
// go through book No. 6001; an empty text clears it.
bool TypeMoneyDocCounterparty(class TDMSession *session, TpdFinMoneyDoc2 *doc, const QString &text);
// The article typed by hand, resolved with the debit/credit code.
bool TypeMoneyDocArticle(TDMSession *session, TpdFinMoneyDoc2 *doc, const QString &text, int dkCode);
// "Основ.": a name of book No. 12014 in front of the foundation; the name's
// length, 0 when nothing was picked.
int PickMoneyDocFoundation(TDMSession *session, TpdFinMoneyDoc2 *doc);
// "Новый": the card's document cleared, filled from the object the card
// was opened with (none: left empty) without its lines, and stored as a new one.
void RestartFromStart(class TpdFlowDocDatNum *doc, TPDObject *start);

// The six cards as document dialogs; safe to call again.
void RegisterMoneyCards();
