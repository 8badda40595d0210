#pragma once

// "Оплата ЗП": the settlement sheet on a salary accrual. The sheet pays the
// accrual out of the cash desk of the accrual's own organisation, which the
// head shows read-only beside the employee; everything else is the sheet's.

#include "paysheet/cd_doc_pay_dlg.h"

class TDMSession;
class TqrbDBButtonEdit;

class TFormFinDocPayDlgSalary : public TFormFinDocPayDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinDocPayDlgSalary, TFormFinDocPayDlg)

public:
    explicit TFormFinDocPayDlgSalary(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFinDocPayDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The item's own organisation (the cash desk paying out) and its name.
    TObjectID OrgSobstvID() const;
    QString OrgSobstvName() const;
    // "Касса": read-only, its button hidden.
    TqrbDBButtonEdit *CashDeskEdit() const { return m_cashDesk; }

    void OpenEditing() override;
    // The head's switch never makes the cash desk editable.
    void SetHeadReadOnly(bool readOnly) override;
    // The cash desk is the accrual's: its button picks nothing.
    void qrbDBButtonEditLabeled2ButtonClick() {}

private:
    TPDObject *OrgSobstv() const;
    TqrbDBButtonEdit *m_cashDesk = nullptr;
};

// Pays the item in the card in edit mode with the session; true after OK.
bool ExecuteFinDocPayDlgSalary(TDMSession *session, TpdFinMoneyDocPay *item);

void RegisterFinDocPayDlgSalary();
