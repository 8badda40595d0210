/*
 * Adds one organisation field, always read-only, to the head of the base settlement dialog. The
 * constructor creates the field and finds a place for it, but its text is filled only in
 * OpenEditing, once the base class has done its own opening, because the name is read through the
 * dialog's current item. The two free functions at the end run the dialog on an item and enter its
 * class in the dialog registry.
 */
#include "paysheet/cd_doc_pay_dlg_salary.h"

#include "editors/qrb_reference_edits.h"
#include "form_base_db.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_pdlist.h"
#include "moneydoc/fin_money_doc.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolTip>

namespace {

const QString SalarySheetCaption = QStringLiteral("Оплата ЗП");

} // namespace

TFormFinDocPayDlgSalary::TFormFinDocPayDlgSalary(QWidget *owner) : TFormFinDocPayDlg(owner)
{
    setWindowTitle(SalarySheetCaption);
    auto *box = new QWidget(PanelHead());
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_cashDesk = new TqrbDBButtonEdit(box);
    m_cashDesk->setObjectName(QStringLiteral("qrbDBButtonEditLabeled2"));
    m_cashDesk->SetReadOnly(true);
    QPalette palette = m_cashDesk->palette();
    palette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    m_cashDesk->setPalette(palette);
    // Every earlier triggered connection is dropped before the new one is made; in the opposite
    // order the disconnect would remove the new one too.
    for (QAction *button : m_cashDesk->Buttons()) {
        button->setVisible(false);
        disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { qrbDBButtonEditLabeled2ButtonClick(); });
    }
    boxLayout->addWidget(m_cashDesk);

    // Under the people of the head, beside them when the head is laid out otherwise.
    auto *head = qobject_cast<QBoxLayout *>(PanelHead()->layout());
    // Each step tolerates null, so a head whose first item is not a form layout simply falls
    // through to the branch that appends the box without a caption.
    QLayoutItem *first = head && head->count() > 0 ? head->itemAt(0) : nullptr;
    if (auto *people = first ? qobject_cast<QFormLayout *>(first->layout()) : nullptr)
        people->addRow(QStringLiteral("Касса"), box);
    else if (head)
        head->addWidget(box);
}

TPDObject *TFormFinDocPayDlgSalary::OrgSobstv() const
{
    TpdFinMoneyDocPay *item = Item();
    // Without an item the result is null, which the two methods below turn into an empty
    // identifier and an empty name.
    return item ? item->GetOrgSobstv() : nullptr;
}

TObjectID TFormFinDocPayDlgSalary::OrgSobstvID() const
{
    TPDObject *own = OrgSobstv();
    return own ? own->GetID() : TObjectID();
}

QString TFormFinDocPayDlgSalary::OrgSobstvName() const
{
    TPDObject *own = OrgSobstv();
    return own ? GetPropValueByPath(own, QStringLiteral("Name")).toString() : QString();
}

void TFormFinDocPayDlgSalary::OpenEditing()
{
    TFormFinDocPayDlg::OpenEditing();
    m_cashDesk->setText(OrgSobstvName());
}

void TFormFinDocPayDlgSalary::SetHeadReadOnly(bool readOnly)
{
    TFormFinDocPayDlg::SetHeadReadOnly(readOnly);
    // Runs after the base call and ignores readOnly, so SetHeadReadOnly(false) still leaves this
    // field locked.
    m_cashDesk->SetReadOnly(true);
}

bool ExecuteFinDocPayDlgSalary(TDMSession *session, TpdFinMoneyDocPay *item)
{
    TParamsEdit params;
    params.EditObject = item;
    params.EditMode = emEdit;
    params.Session = session;
    return ExecuteEditDialog(TFormFinDocPayDlgSalary::Class(), &params) == erSaved;
}

void RegisterFinDocPayDlgSalary()
{
    // A class name already known is not registered a second time, so repeated calls are harmless.
    if (!FindDialogForm(TFormFinDocPayDlgSalary::Class().ClassName(), true))
        RegisterDialogForm(TFormFinDocPayDlgSalary::Class(), SalarySheetCaption);
}
