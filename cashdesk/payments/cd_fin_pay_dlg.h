#pragma once

// "Форма оплаты услуги": a client's payment for a service of the price
// list. The cost follows the service, price and count, less the commission;
// a payment that settles only part of the cost is split on OK into a
// further payment "Доплата" for the rest, committed at once, and ">>"/"<<"
// moves between a payment and its parts. Once a cash report holds the
// payment the card only shows it.

#include "form_base_db.h"

#include <QMap>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TpdFinPay;
class TqrbDBEdit;
class TqrbDBLookupEdit;

class TFormFinPayDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinPayDlg, TFormBaseDB)

public:
    explicit TFormFinPayDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.12$"); }
    static const QString SplitQuestion;

    TpdFinPay *Pay() const;

    bool KeepsModifiedOnOpen() const override { return true; }
    void OpenEditing() override;
    // "Условия оплаты" into Info, then the payment saved.
    bool ApplyChanges() override;

    // OK: a settled or main payment closes as usual; any other is saved and,
    // when part of the cost is left, split on the user's Yes.
    void OkClick();
    // ">>" / "<<": the first part of a main payment, or the parent.
    void btAddPayClick();
    // "Заполнить" / "Очистить": the payment date today / none.
    void btPayClick();
    void btClearClick();
    // The service picked from book No. 11001 in the fare currency.
    void ChooseService();
    // A typed service name resolved in book No. 11001.
    void ServiceTyped(const QString &text);
    // The commission and the sum after leaving the count or percent.
    void RecalcCommission();
    // Leaving the service: its commission percent, then as the count.
    void ServiceLeft();
    // "Условия оплаты": a name of book No. 12014.
    void edInfoButtonClick();
    // The payment type chosen from the list (index into PayTypeIds).
    void PayTypeChosen(int index);
    // The payment's check, shown in its card.
    void ShowPaymentCheck();

    QLineEdit *ServiceEdit() const { return m_service; }
    QLineEdit *InfoEdit() const { return m_info; }
    QComboBox *ReasonCombo() const { return m_reason; }
    QComboBox *PayTypeCombo() const { return m_typePay; }
    QPushButton *AddPayButton() const { return m_addPay; }
    QPushButton *PayButton() const { return m_pay; }
    QPushButton *ClearButton() const { return m_clear; }
    bool ServiceButtonEnabled() const;
    // The editors by their field names.
    QWidget *Editor(const QString &field) const;
    QString CourseCaption() const;

    // A double click on the payment number shows the payment's check.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // Ctrl+Enter takes the card's own OK, with its split question.
    bool ControlKey(QKeyEvent *event) override;

public:
    // The editors read the payment again; the caption and the rate's caption.
    void ShowPay();

private:
    // Unless the register takes the payment (SCS_USE_KASSA and a type that
    // prints receipts), the payment-data editors are opened for typing.
    void ApplyPaymentDataRule();
    void ApplyReadOnlyRules();
    void LoadPayTypes();
    void LoadReasons();
    void SplitPayment(double rest);
    // Loads another payment into the card for editing.
    void SwitchTo(TObjectID id);
    void SetEditorReadOnly(const QString &field, bool readOnly);

    QLineEdit *m_service = nullptr;
    QAction *m_serviceButton = nullptr;
    QLineEdit *m_info = nullptr;
    QComboBox *m_reason = nullptr;
    QComboBox *m_typePay = nullptr;
    QComboBox *m_payer = nullptr;
    TqrbDBLookupEdit *m_curFare = nullptr;
    TqrbDBLookupEdit *m_currency = nullptr;
    QPushButton *m_addPay = nullptr;
    QPushButton *m_pay = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_courseLabel = nullptr;
    QMap<QString, QWidget *> m_editors;
    QList<TObjectID> m_payTypeIds;
    bool m_showing = false;
};

// The card among the dialogs; safe to call again.
void RegisterFinPayDlg();
