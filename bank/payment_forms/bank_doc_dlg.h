#pragma once

// The cards of payment documents: the national payment order and, built on
// it, the currency order with its conversion, additional codes and
// transaction-passport lines, the payment request with its acceptance rule,
// and the employee's request for cash. A new or copied document gets its
// number and date and is saved at once; the payer's and the recipient's
// accounts follow the parties picked or typed.

#include "form_details.h"
#include "frames/frame_base_grid.h"
#include "fw_types.h"

#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTableWidget;
class TDMSession;
class TpdBankPdDoc;
class TpdBankPdDocCur;
class TpdBankPdDocCurDetails;
class TpdBankDocAndFinContract;
class TpdBankDocAndFinContractList;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TqrbDBMemo;
class TqrbDBNsiEdit;
class TqrbDBPickEdit;

// The transaction-passport lines of a currency order.
class TFrameDocCurDetails : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameDocCurDetails(QWidget *owner = nullptr);

    // The lines of the order, shown and edited in place.
    void ShowOrder(TpdBankPdDocCur *order);
    // "Номер": a number of the generic book, kind BANK_DETAILS, into the current line.
    void PickPassportNumber();

private:
    TpdBankPdDocCur *m_order = nullptr;
};

// The contracts a payment document pays: one row per link with the part of
// the sum and its VAT. A new row belongs to the shown document; a row keeps
// no contract until one is picked for it.
class TFrameBankDocContracts : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameBankDocContracts(QWidget *owner = nullptr);
    ~TFrameBankDocContracts() override;

    // The links of doc, shown and edited in place (null: none).
    void ShowLinks(TpdBankPdDoc *doc, TpdBankDocAndFinContractList *links);
    // The link of the current row (null when there is none).
    TpdBankDocAndFinContract *CurrentLink() const;
    // "Договор": a contract of the recipient (book 12003, list 2) into the current row.
    void PickContract();

private:
    TpdBankPdDoc *m_doc = nullptr;
};

class TFormBankDocDlg : public TdlgBaseDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormBankDocDlg, TdlgBaseDetailsDB)

public:
    explicit TFormBankDocDlg(QWidget *owner = nullptr);
    ~TFormBankDocDlg() override;

    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TdlgBaseDetailsDB::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    static QString Caption() { return QStringLiteral("Платежное поручение"); }

    // The edited document (the working copy).
    TpdBankPdDoc *Document() const;

    // --- own virtual operations ---
    // The list of book 6046 the recipient's account is picked from.
    virtual int RecipientAccountList() const { return 6; }
    // The contracts' VAT total: every value passes.
    virtual bool CheckContractsNds(double total)
    {
        Q_UNUSED(total);
        return true;
    }

    void OpenEditing() override;
    bool ValidateInput() override;
    bool ApplyChanges() override;

    // --- handlers ---
    void PayerPicked();
    void PayerAccountPicked();
    void PayerAccountTyped(const QString &text);
    // The account's currency and balance article, or the payer's first
    // account in the document's currency when none is chosen.
    void SyncPayerAccount();
    // The recipient and, when it has exactly one in the document's currency, its account.
    void SetRecipient(TObjectID orgId);
    void RecipientPicked();
    void RecipientTyped(const QString &text);
    void RecipientAccountPicked();
    void RecipientAccountTyped(const QString &text);
    void CommissionAccountPicked();
    void FoundationPicked();
    // "Банк" of the payer and of the recipient: the bank's card.
    void PayerBankExecute();
    void RecipientBankExecute();
    // "Удалить" of the contract links: asks "Удалить договор?" and deletes
    // the selected link.
    void DeleteContractExecute();
    // "Отмена": an edited link row only drops its edit; otherwise the card closes.
    void CancelExecute();
    // Ctrl+S: saved and committed without closing.
    void SaveExecute();
    // "Печать", F9.
    void PrintExecute();
    // The parameter pages read again.
    void RefreshParams();

    TqrbDBMemo *DescriptionEdit() const { return m_description; }
    TqrbDBMemo *DescriptionAddEdit() const { return m_descriptionAdd; }
    QTabWidget *Pages() const { return m_pages; }
    QTabWidget *PurposePages() const { return m_purposePages; }
    QTableWidget *PayerParams() const { return m_payerParams; }
    QTableWidget *RecipientParams() const { return m_recipientParams; }
    QGroupBox *RecipientGroup() const { return m_recipientGroup; }
    QGroupBox *NdsGroup() const { return m_ndsGroup; }
    QWidget *ExpressEdit() const { return m_express; }
    TqrbDBPickEdit *PerevodEdit() const { return m_perevod; }
    TpdBankDocAndFinContractList *Contracts() const { return m_contracts; }
    TFrameBankDocContracts *ContractsFrame() const { return m_contractsFrame; }
    // The maximum lengths of the purpose and comment memos.
    int DescriptionLength() const { return m_descriptionLength; }

protected:
    // The setting names of the memo lengths and the purpose hint's start.
    virtual QString DescriptionLengthSetting() const { return QStringLiteral("DescriptionLenght"); }
    virtual QString DescriptionAddLengthSetting() const { return QStringLiteral("DescriptionAddLenght"); }
    virtual QString PurposeHintStart() const { return QStringLiteral("Назначение платежа (макс. размер "); }
    // The filter value the recipient's picker gets: the number the setting holds.
    virtual QVariant RecipientPickerFilter() const;
    // A contract link or passport line stored, added or deleted marks the
    // document changed.
    void LinesChanged();
    // A currency from its book, given to set.
    void PickCurrency(TObjectID current, const std::function<void(TObjectID)> &set);
    // The card of the bank, then the head shown again.
    void OpenBankCard(TObjectID bankId);
    // Runs before the base opening of the document.
    virtual void BeforeOpenDocument() {}
    void FormShow() override;
    // A labelled editor on a form layout of the page.
    TqrbDBEdit *AddEdit(QWidget *page, const QString &name, const QString &caption, const QString &field,
                        bool readOnly = false);
    TqrbDBButtonEdit *AddButtonEdit(QWidget *page, const QString &name, const QString &caption, const QString &field);
    // The editors show the working copy's values again.
    void ShowHead();
    TDMSession *Session() const { return GetSession(); }
    QWidget *PayerPage() const { return m_payerPage; }
    QWidget *PurposePage() const { return m_purposePage; }
    QWidget *ExtraPage() const { return m_extraPage; }
    QWidget *RecipientParamsPage() const { return m_recipientParamsPage; }

private:
    void BuildControls();
    void ApplyLengthLimits();
    void FillParams(QTableWidget *table, TObjectID orgId, bool editable);
    void RecipientParamEdited(int row, int column);
    // A new or copied document closed without saving gives its number back.
    void GiveNumberBack(int result);

    QTabWidget *m_pages = nullptr;
    QTabWidget *m_purposePages = nullptr;
    QWidget *m_payerPage = nullptr;
    QWidget *m_purposePage = nullptr;
    QWidget *m_extraPage = nullptr;
    QWidget *m_recipientParamsPage = nullptr;
    QGroupBox *m_recipientGroup = nullptr;
    QGroupBox *m_ndsGroup = nullptr;
    QWidget *m_express = nullptr;
    TqrbDBMemo *m_description = nullptr;
    TqrbDBMemo *m_descriptionAdd = nullptr;
    TqrbDBPickEdit *m_perevod = nullptr;
    QTableWidget *m_payerParams = nullptr;
    QTableWidget *m_recipientParams = nullptr;
    TpdBankDocAndFinContractList *m_contracts = nullptr;
    TFrameBankDocContracts *m_contractsFrame = nullptr;
    int m_descriptionLength = 2000;
    bool m_fillingParams = false;
    // Ctrl+S committed the document.
    bool m_committed = false;
};

class TFormBankDocCurrDlg : public TFormBankDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankDocCurrDlg, TFormBankDocDlg)

public:
    explicit TFormBankDocCurrDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBankDocDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString Caption() { return QStringLiteral("Платежное поручение в валюте"); }

    TpdBankPdDocCur *Order() const;
    void OpenEditing() override;
    // The correspondent account of the recipient's bank, picked or typed.
    void CorrAccountPicked();
    void CorrAccountTyped(const QString &text);

    QComboBox *DispatchEdit() const { return m_dispatch; }
    TFrameDocCurDetails *DetailsFrame() const { return m_details; }
    TqrbDBNsiEdit *PaymentCodeEdit() const { return m_paymentCode; }
    TqrbDBNsiEdit *RgCodeEdit() const { return m_rgCode; }
    TqrbDBPickEdit *LanguageEdit() const { return m_language; }
    TqrbDBPickEdit *DocTypeEdit() const { return m_docType; }

protected:
    QString DescriptionLengthSetting() const override { return QStringLiteral("DescriptionLenghtCur"); }
    QString DescriptionAddLengthSetting() const override { return QStringLiteral("DescriptionAddLenghtCur"); }
    // The text the setting of the currency card holds.
    QVariant RecipientPickerFilter() const override;
    void FormShow() override;

private:
    QComboBox *m_dispatch = nullptr;
    TFrameDocCurDetails *m_details = nullptr;
    TqrbDBNsiEdit *m_paymentCode = nullptr;
    TqrbDBNsiEdit *m_rgCode = nullptr;
    TqrbDBPickEdit *m_language = nullptr;
    TqrbDBPickEdit *m_docType = nullptr;
};

class TFormBankDocDlgTr : public TFormBankDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankDocDlgTr, TFormBankDocDlg)

public:
    explicit TFormBankDocDlgTr(QWidget *owner = nullptr);
    static QString Caption() { return QStringLiteral("Платежное требование"); }

    void OpenEditing() override;
    // The chosen item (0, 1 or 2) becomes the acceptance code.
    void AcceptChanged(int index);
    QComboBox *AcceptEdit() const { return m_accept; }

private:
    QComboBox *m_accept = nullptr;
};

class TFormBankDocRequestDlg : public TFormBankDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankDocRequestDlg, TFormBankDocDlg)

public:
    explicit TFormBankDocRequestDlg(QWidget *owner = nullptr);
    static QString Caption() { return QStringLiteral("Заявление"); }

    QGroupBox *EmployeeGroup() const { return m_employee; }
    // "Фамилия сотрудника": an employee into MolCurId.
    void EmployeePicked();

protected:
    QString DescriptionLengthSetting() const override { return QStringLiteral("DescriptionLenghtRequest"); }
    QString PurposeHintStart() const override { return QStringLiteral("Назначение операции (макс. размер "); }

private:
    QGroupBox *m_employee = nullptr;
};

// The identifiers chosen from book bookNum (several when multi), empty when
// the picker was cancelled; the picker works in session.
QList<TObjectID> BankPickIds(TDMSession *session, int bookNum, int listNum, const QVariant &filter,
                             const QVariant &current = QVariant(), bool multi = false);
// "Печать" (F9) in the button panel of a card, running print guarded.
QPushButton *AddBankPrintButton(QWidget *panel, const std::function<void()> &print);

// The display of a generic book's code with its name in angle brackets,
// in the text operator of the session's database kind.
QString BankNsiCodeNameExpression(TDMSession *session);

// The four cards in the document-dialog registry; safe to call again.
void RegisterBankDocDialogs();
