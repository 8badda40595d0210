#pragma once

// The cards of card-payment money documents: the multi-currency card with
// the bank's commission ("%", its sum, "Пересч." and the credited sum), the
// sale, refund, commission and terminal columns of the lines, defaults by
// the statement process the document belongs to (ERIP, BPS, WebPay), and
// "Загрузить выписку", which loads one BPS fixed-width file or one ERIP
// register into the open document and shows what it loaded. The last
// counterparty saved is kept under "\Config\OrgID" of the form's storage.
// Variants: sum-VAT (the lines' VAT column) and commission-VAT (the
// document's VAT and commission in the head, one line made of them).

#include "moneycards/fin_money_card.h"

class QAction;
class TpdFinMoneyDoc2CrCheck;

class TFormFinMoneyDoc3OrgDlgCrCheck : public TFormFinMoneyDoc3OrgDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc3OrgDlgCrCheck, TFormFinMoneyDoc3OrgDlg)

public:
    explicit TFormFinMoneyDoc3OrgDlgCrCheck(QWidget *owner = nullptr);
    ~TFormFinMoneyDoc3OrgDlgCrCheck() override;
    static QString GetRevision() { return TFormFinMoneyDoc3OrgDlg::GetRevision() + QStringLiteral("$Revision:1.6$"); }

    static const QString KeyOrgID;
    static const QString BpsFilter;
    static const QString EripFilter;

    bool ShowsCashRest() override { return false; }
    int GetDkTypeCode() override { return 0; }
    // The current line's date, so that the picker offers that day's debts.
    QString GetDebtFilterText() override;
    void AfterDebtPicked(TpdFinMoneyLine2Org *line) override;
    void ApplyBalanceMode() override;
    void EnterLines() override;
    void OpenEditing() override;
    bool ApplyChanges() override;

    TpdFinMoneyDoc2CrCheck *CardDoc() const;
    // A new line from the grid's insert: incoming documents only.
    virtual void InsertLine();
    // "Пересч.": every line's commission at the document's percentage again.
    void RecalcCommissionExecute();
    // "Загрузить выписку".
    void LoadStatementExecute();

    QAction *LoadStatementAction() const { return m_loadStatement; }
    QPushButton *RecalcButton() const { return m_recalc; }

protected:
    class TCardBehaviour;
    class THeadWatch;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // Showing: the lines mode, the refund column, the load command.
    void AfterDocOpened() override;
    // A field of the head written through its editor.
    virtual void HeadFieldChanged(const QString &fieldName);
    // The commission's percentage set to another value and back, which
    // makes the document compute every line's commission anew.
    void ReapplyCommission();
    void SavePostedLines();

private:
    void BuildCommissionGroup();
    void ShowLoadReport(const QStringList &lines);

    QAction *m_loadStatement = nullptr;
    QPushButton *m_recalc = nullptr;
    std::unique_ptr<THeadWatch> m_headWatch;
    bool m_inHeadChange = false;
};

class TFormFinMoneyDoc3OrgDlgCrCheckNds : public TFormFinMoneyDoc3OrgDlgCrCheck
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc3OrgDlgCrCheckNds, TFormFinMoneyDoc3OrgDlgCrCheck)

public:
    explicit TFormFinMoneyDoc3OrgDlgCrCheckNds(QWidget *owner = nullptr);

protected:
    void AfterDocOpened() override;
    // The VAT and commission editors of the head: the rest again when left.
    void RecalcRestWhenLeft(class TqrbDBEdit *editor);
};

class TFormFinMoneyDoc3OrgDlgCrCheckKom : public TFormFinMoneyDoc3OrgDlgCrCheckNds
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc3OrgDlgCrCheckKom, TFormFinMoneyDoc3OrgDlgCrCheckNds)

public:
    explicit TFormFinMoneyDoc3OrgDlgCrCheckKom(QWidget *owner = nullptr);

    void OpenEditing() override;
    void ApplyBalanceMode() override {}
    // The one line of the document made of its sum, VAT and commission.
    void InsertLine() override;

protected:
    void AfterDocOpened() override;
};

// The three cards as document dialogs; safe to call again.
void RegisterCardPaymentCards();
