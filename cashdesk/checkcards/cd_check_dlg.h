#pragma once

// "Оплата услуг": the full receipt card. The check's lines are paid in a
// pay currency of their own, converted with the cross rate and commission
// the check computes; the card keeps its totals, captions and the amount in
// words in step. Lines paid only in part are split off on saving into an
// additional-payment check that completes this one ("<<" / ">>" move
// between them). "Пробить Чек" stores a new check first, then prints it.

#include "journal/flow_card.h"
#include "process/proc_operations.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TpdFinCheck;
class TpdFinCheckLine;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TqrbDBLookupEdit;

class TFormFinCheckDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinCheckDlg, TFormFlowCxDocCurDlg)

public:
    explicit TFormFinCheckDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.31$"); }
    static const QString AdditionalPaymentQuestion;
    // The currencies a check is taken in, the national one first.
    static QString CurrencyFilter(TObjectID national);

    TpdFinCheck *Check() const;

    void LoadListSettings(const QString &) override {}
    bool LockHeadWhenLinesExist() override { return false; }
    // Outside view mode the check opens modified.
    bool KeepsModifiedOnOpen() const override { return true; }
    // The payer's editors stay editable in a read-only card.
    bool KeepControlEditable(const QString &controlName) const override;
    void OpenEditing() override;
    // The additional payment first, then the check saved.
    bool ApplyChanges() override;

    // Cost, total to pay, balance and the amount in words.
    void ShowTotals();
    // The price and payment columns and the balance named by their currencies.
    void UpdateCurrencyCaptions();
    // Entering the pay-currency or cross-rate editor.
    void RememberCrossCourse();
    // The lines shown again when the cross rate moved.
    void RefreshOnCrossCourseChange();
    // Leaving the editors of the rates: the display kept in step.
    void DateOrRateLeft();
    void CurrencyLeft();
    void CurrencyPayLeft();

    // Under-paid lines into a child check on the user's Yes; false when a
    // save failed.
    bool CreateAdditionalPayment();
    // Opens a check in its card through the document operations.
    void OpenCheckCard(TObjectID checkId, int kind);
    // Runs the document operation; tests replace it.
    std::function<void(TProcOperationsDoc &operation)> RunDocumentOperation;

    void btCheckClick();
    void btCheckCopyClick();
    void btAddPayClick();
    void btShowReportClick();
    // The service payment behind the current "FIN_PAY" line, for viewing.
    void ShowServicePayment();
    // A line from another document keeps what that document gave it.
    void SetLineColumnsEditable(TpdFinCheckLine *line);
    // The payer typed: an organisation by name, a client person by name.
    void OrgTyped(const QString &text);
    void ClientTyped(const QString &text);

    TpdFinCheckLine *CurrentLine() const;

    TqrbDBLookupEdit *TypePayEdit() const { return m_typePay; }
    TqrbDBLookupEdit *CurrencyPayEdit() const { return m_currencyPay; }
    TqrbDBEdit *CoursePayEdit() const { return m_coursePay; }
    TqrbDBEdit *CommissionEdit() const { return m_commission; }
    TqrbDBEdit *CrossCourseEdit() const { return m_crossCourse; }
    QLineEdit *OrgEdit() const { return m_org; }
    // Who drew the check up (EmployeeId), picked from the staff book.
    QLineEdit *EmployeeEdit() const { return m_employee; }
    void PickEmployee();
    QLineEdit *ClientEdit() const { return m_client; }
    QLabel *CostLabel() const { return m_cost; }
    QLabel *TotalLabel() const { return m_total; }
    QLabel *BalanceLabel() const { return m_balance; }
    QLabel *BalanceCaption() const { return m_balanceCaption; }
    QLabel *WordsLabel() const { return m_words; }
    QPushButton *CheckButton() const { return m_check; }
    QPushButton *CheckCopyButton() const { return m_checkCopy; }
    QPushButton *AddPayButton() const { return m_addPay; }
    QPushButton *ReportButton() const { return m_report; }
    bool LinesViewOnly() const { return m_linesViewOnly; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    void ReopenLines();
    void ShowPayer();
    // The grid's columns: captions, bands and formats.
    void ShapeLineColumns();
    TObjectID OperationTypeId();

    TqrbDBLookupEdit *m_typePay = nullptr;
    TqrbDBLookupEdit *m_currencyPay = nullptr;
    TqrbDBEdit *m_coursePay = nullptr;
    TqrbDBEdit *m_commission = nullptr;
    TqrbDBEdit *m_crossCourse = nullptr;
    QLineEdit *m_org = nullptr;
    QLineEdit *m_employee = nullptr;
    QLineEdit *m_client = nullptr;
    QLabel *m_cost = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_balanceCaption = nullptr;
    QLabel *m_words = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_checkCopy = nullptr;
    QPushButton *m_addPay = nullptr;
    QPushButton *m_report = nullptr;
    double m_rememberedCross = 0;
    bool m_linesViewOnly = false;
};

// The full card among the document dialogs; safe to call again.
void RegisterCheckCard();
