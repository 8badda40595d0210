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
class TpdBankMoneyLine;
class TqrbDBButtonEdit;
class TqrbDBEdit;

class TFormBankMoneyDocDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankMoneyDocDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormBankMoneyDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.7$"); }
    static constexpr int BankAccBook = 6046;

    TpdBankMoneyDoc *Statement() const;
    // A new statement takes the own organisation's only account.
    void OpenEditing() override;
    // The balances recomputed and the date checked against the account's
    // other statements, then saved.
    bool ApplyChanges() override;
    // "Пересчитать".
    void RecalcExecute();
    // The balance article's code typed in the head: false (the focus stays)
    // when a code matches no article.
    bool ArticleTyped(const QString &text);

    // The head is locked once the statement has lines.
    bool LockHeadWhenLinesExist() override { return true; }
    // A statement that is not in work keeps its accounting fields editable,
    // and the account while it has none.
    bool KeepControlEditable(const QString &controlName) const override;

    TqrbDBButtonEdit *AccountEdit() const { return m_account; }
    QPushButton *RecalcButton() const { return m_recalc; }
    QPushButton *CourseDiffButton(bool debit) const { return debit ? m_courseDiffDt : m_courseDiffKt; }
    // The line the grid's cursor is on (null without lines).
    TpdBankMoneyLine *CurrentLine() const;

    // --- the card's commands (bank_statement_card_lines.cpp) ---
    // "Загрузить платежки": the free lines chosen from book No. 6148 loaded,
    // their payment orders to status 6; a line that fails is skipped. The
    // session is committed and the card refreshed also in view mode.
    void InsertExportedExecute();
    // "Отменить загрузку": the lines of payment documents taken out again.
    void DeleteExportedExecute();
    // "Загрузить все линии" (administrators).
    void AddAllLinesExecute();
    // "Удалить незагруженные" (administrators): free lines whose payment
    // document is gone are deleted.
    void DeleteUnknownLinesExecute();
    // "Загрузить из файла": lines read by the import setting of the line
    // class from a spreadsheet or DBF file; those of the statement's
    // currency dated up to the statement are kept, with their counterparty
    // found by name or made, and attached.
    void LoadFromFileExecute();
    static QString NoImportSettingMessage() { return QStringLiteral("Не заполнен справочник загрузки из Excel 6061"); }
    // "Положить в картотеку": what the balance cannot cover of the current
    // outgoing line stays free as a new line for a later statement.
    void KartotekaExecute();
    // "Разбить линию": the current line split in two at the amount given.
    void SplitLineExecute();
    // "Экспортировать" / "Отменить экспорт" for the selected lines, a commit
    // after each.
    void ExportLinesExecute(bool undo);
    // "Добавить в настройку счетов": the current line's counterparty, account,
    // currency and balance account as a bank-service setting.
    void AddBankServExecute();
    // "Переоценка Дт." / "Переоценка Кт.": a revaluation line on 91.111 or 91.411.
    void CourseDiffExecute(bool debit);

    // --- typed look-ups ---
    // The counterparty account typed in the current line.
    void LineAccountTyped(const QString &text);
    // The counterparty typed in the current line.
    void LineOrgTyped(const QString &text);
    // The balance account's code typed in the current line ("," read as ".").
    void BalanceCodeTyped(const QString &text);
    // The statement's account typed in the head: one of the own organisation.
    void HeadAccountTyped(const QString &text);
    // The button of a line column (by its field): the bank code from book
    // No. 6021, the counterparty account from No. 6046 (the line's bank code
    // and counterparty), the counterparty from No. 6001, the balance account
    // from No. 12002, the article from No. 12015, analytic N from No. 1249 of
    // the balance account's kind N.
    void ColumnButtonClick(const QString &field);
    // The organisation card (F3 in the lines): the line's counterparty, or a
    // new organisation that becomes it; in view mode for the node's
    // administrators only.
    void OrgCardExecute();
    // The grid hint and which analytics of the current line may be entered.
    void UpdateLineControls();

    // The balance-account codes of the revaluation lines.
    static QString CourseDiffDebitKod() { return QStringLiteral("91.111"); }
    static QString CourseDiffCreditKod() { return QStringLiteral("91.411"); }

    // Up / Down in a date field: the statement's date (or the period's
    // start) a day later or earlier.
    void StepDate(bool from, int days);

protected:
    TFormBankMoneyDocDlg(QWidget *owner, bool imported);
    // The card's edit action works also on a statement opened read-only,
    // where the kept columns are corrected.
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The menu, the buttons and the grid's look of the line commands.
    void BuildLineCommands();
    // The buttons of the line columns that pick their values.
    void BuildColumnPickers();
    // The statement's lines shown again after a command changed them.
    void RefreshCard();
    // After each load of the lines: the typed texts of a line's account,
    // counterparty and balance code go to their look-ups, and exported
    // lines are painted silver.
    void InstallLineLookups();
    // The current line after an amount dialog: head balances recomputed.
    void AfterAmountDialog();
    bool RowExported(int sourceRow) const;

    TqrbDBButtonEdit *m_account = nullptr;
    TqrbDBButtonEdit *m_article = nullptr;
    QPushButton *m_recalc = nullptr;
    QPushButton *m_courseDiffDt = nullptr;
    QPushButton *m_courseDiffKt = nullptr;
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
    static QString GetRevision() { return TFormBankMoneyDocDlg::GetRevision() + QStringLiteral("$Revision:1.2$"); }
};

// "Проведено": the amount of a statement line that the card-file and split
// commands keep on the line (its credit amount, the debit one for an
// incoming line).
class TFormBankSummaKartoteka : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBankSummaKartoteka, TFormBaseDB)

public:
    explicit TFormBankSummaKartoteka(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    void OpenEditing() override;
    // OK accepts the amount also when it is left as proposed.
    bool IsModified() const override { return m_confirmed || TFormBaseDB::IsModified(); }
    TqrbDBEdit *AmountEdit() const { return m_amount; }

protected:
    void FormShow() override;

private:
    TqrbDBEdit *m_amount = nullptr;
    bool m_confirmed = false;
};

// Both cards in the document-dialog registry; safe to call again.
void RegisterBankStatementCards();
