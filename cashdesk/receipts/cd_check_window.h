#pragma once

// The check window: the register client a check is printed through, shown
// to the cashier for the amount received. A fixed dialog without border
// icons that stays on top; OK confirms the payment, Cancel annuls it.

#include "register/cd_sales_register.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TpdFinCheck;

class TFormFinCheckRegister : public QDialog, public TFormBaseSalesRegister
{
    Q_OBJECT

public:
    static QString GetRevision() { return QStringLiteral("$Revision:1.5$ "); }

    explicit TFormFinCheckRegister(TDMSession *session, QWidget *parent = nullptr);
    TFormFinCheckRegister(TDMSession *session, TSalesRegisterSettings settings, QWidget *parent = nullptr);

    // Sends the check's currency, its lines as items and their texts to the
    // document already open on the register, and fills the window.
    void PrintCheck(TpdFinCheck *check);
    // The texts of the shift-opening document.
    void OpenShift();

    // The amount the cashier received.
    double Received() const;
    void SetReceived(double value);
    QString AmountCaption() const;
    QString TotalText() const;
    QString CurrencyText() const;
    QString TypeText() const;
    bool ReceivedReadOnly() const;
    bool ChangeShown() const;

public slots:
    void btnOkClick();

private:
    void Build();

    QLabel *m_total = nullptr;
    QLabel *m_currency = nullptr;
    QLabel *m_type = nullptr;
    QLabel *m_amountLabel = nullptr;
    QDoubleSpinBox *m_received = nullptr;
    QLabel *m_changeLabel = nullptr;
    QLabel *m_change = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
