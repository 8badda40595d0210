#include "statement_forms/bank_statement_card.h"

#include "statements/bank_statement.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

// Named, not anonymous: the library is built in unity batches.
namespace BankStatementCard {

TqrbcxDBEdit *AmountEdit(QWidget *panel, TDataSet *head, const char *name, const QString &field, bool readOnly)
{
    auto *edit = new TqrbcxDBEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(head);
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    return edit;
}

} // namespace BankStatementCard

TFormBankMoneyDocDlg::TFormBankMoneyDocDlg(QWidget *owner) : TFormBankMoneyDocDlg(owner, false) {}

TFormBankMoneyDocDlg::TFormBankMoneyDocDlg(QWidget *owner, bool imported) : TFormFlowCxDocCurDlg(owner)
{
    using BankStatementCard::AmountEdit;
    setWindowTitle(imported ? TpdBankMoneyDocAuto::GetClassCaption() : TpdBankMoneyDoc::GetClassCaption());
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();

    if (imported) {
        // The statement's date closes the period the bank reported.
        if (auto *form = qobject_cast<QFormLayout *>(panel->layout()))
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(DateEdit())))
                label->setText(QStringLiteral("По"));
        auto *from = new TqrbcxDBDateEdit(panel);
        from->setObjectName(QStringLiteral("edDatFrom"));
        from->SetDataSource(head);
        from->SetDataField(QStringLiteral("DatFrom"));
        AddHeadRow(QStringLiteral("С"), from);
    }
    m_account = new TqrbcxDBButtonEdit(panel);
    m_account->setObjectName(QStringLiteral("edBankAcc"));
    m_account->SelectTreeNum = BankAccBook;
    m_account->SetSelectFieldID(QStringLiteral("BankAccId"));
    m_account->SetSelectFieldRefresh(QStringLiteral("BankAcc.BankAcc"));
    m_account->SetDataSource(head);
    m_account->SetDataField(QStringLiteral("BankAcc.BankAcc"));
    AddHeadRow(QStringLiteral("Счет"), m_account);
    AddHeadRow(QStringLiteral("Вх. остаток"),
               AmountEdit(panel, head, "edPsumOstIn", QStringLiteral("PsumOstIn"), false));
    AddHeadRow(QStringLiteral("Дебет"), AmountEdit(panel, head, "edPsumObDt", QStringLiteral("PsumObDt"), true));
    AddHeadRow(QStringLiteral("Кредит"), AmountEdit(panel, head, "edPsumObKt", QStringLiteral("PsumObKt"), true));
    AddHeadRow(QStringLiteral("Исх. остаток"),
               AmountEdit(panel, head, "edPsumOstOut", QStringLiteral("PsumOstOut"), true));
    if (imported)
        AddHeadRow(QStringLiteral("Исх. остаток банка"),
                   AmountEdit(panel, head, "edPsumRestOut", QStringLiteral("PsumRestOut"), true));
    m_recalc = new QPushButton(QStringLiteral("Пересчитать"), panel);
    m_recalc->setObjectName(QStringLiteral("btRecalc"));
    connect(m_recalc, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcExecute(); }); });
    AddHeadRow(QString(), m_recalc);

    struct TColumn
    {
        const char *caption, *field;
    };
    const TColumn columns[] = {
        {"Номер", "Num"},       {"Организация", "Org.Name"},   {"Счет", "BankAccOrg.BankAcc"}, {"Дебет", "PsumObDt"},
        {"Кредит", "PsumObKt"}, {"Назначение платежа", "Rem"}, {"Код exp", "KodExp"},
    };
    for (const TColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = Grid()->Column(index);
        if (QByteArray(c.field).startsWith("Psum")) {
            column.Kind = TGridColumnKind::Number;
            column.Format = QStringLiteral(",0.00");
        }
        Grid()->UpdateColumn(index, column);
    }
}

TpdBankMoneyDoc *TFormBankMoneyDocDlg::Statement() const
{
    return dynamic_cast<TpdBankMoneyDoc *>(GetDocument());
}

void TFormBankMoneyDocDlg::OpenEditing()
{
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdBankMoneyDoc *statement = Statement();
    if (!statement)
        return;
    if (GetEditMode() == emAdd && statement->BankAccId().isNull())
        statement->FillDefaultBankAcc();
    m_recalc->setEnabled(GetEditMode() != emView);
    ShowHead();
}

void TFormBankMoneyDocDlg::RecalcExecute()
{
    TpdBankMoneyDoc *statement = Statement();
    if (!statement || GetEditMode() == emView)
        return;
    statement->RecalcOstIn();
    statement->FillDatPrev();
    ShowHead();
}

bool TFormBankMoneyDocDlg::ApplyChanges()
{
    if (TpdBankMoneyDoc *statement = Statement()) {
        statement->CheckDateUnique();
        statement->RecalcTotals();
    }
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

TFormBankMoneyDocAutoDlg::TFormBankMoneyDocAutoDlg(QWidget *owner) : TFormBankMoneyDocDlg(owner, true) {}

void RegisterBankStatementCards()
{
    for (const TFormClass *card : {&TFormBankMoneyDocDlg::Class(), &TFormBankMoneyDocAutoDlg::Class()})
        if (!FindDocDialogForm(card->ClassName(), true))
            RegisterDocDialogForm(*card, QString());
}
