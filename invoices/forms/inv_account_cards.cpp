#include "forms/inv_account_cards.h"

#include "forms/inv_card_parts.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "invoicestore/fin_account_store.h"
#include "orgs/fin_analytics.h"
#include "list/list_controller.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QRegularExpression>

namespace {

TqrbDBEdit *HeadEdit(QWidget *parent, TDataSet *head, const char *name, const QString &field, bool readOnly = false)
{
    auto *edit = new TqrbcxDBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(head);
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    return edit;
}

} // namespace

TFormAccountDlg::TFormAccountDlg(QWidget *owner) : TFormFlowCxDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Счет поставщика"));
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    TDataSet *data = DatasetHead();

    m_blank = new QGroupBox(QStringLiteral("Бланк"), PanelHead());
    auto *blank = new QFormLayout(m_blank);
    blank->addRow(QStringLiteral("Сер."), HeadEdit(m_blank, data, "edBlankSeries", QStringLiteral("BlankSeries")));
    blank->addRow(QStringLiteral("№"), HeadEdit(m_blank, data, "edBlankNum", QStringLiteral("BlankNum")));
    head->addRow(m_blank);

    const auto orgEdit = [&](const char *name, const char *idField, const char *nameField, bool supplier) {
        auto *edit = new TqrbcxDBButtonEdit(PanelHead());
        edit->setObjectName(QString::fromLatin1(name));
        edit->SelectTreeNum = OrgBook;
        edit->SetSelectFieldID(QString::fromLatin1(idField));
        edit->SetSelectFieldRefresh(QString::fromLatin1(nameField));
        edit->SetDataSource(data);
        edit->SetDataField(QString::fromLatin1(nameField));
        edit->OnExit() = [this, edit, supplier](QObject *) {
            Guarded([this, edit, supplier] { OrgTyped(supplier, edit->text()); });
        };
        // The second button opens the organisation's own dialog.
        QAction *card = edit->AddButton(QStringLiteral("Карточка организации"));
        connect(card, &QAction::triggered, this, [this, supplier] {
            Guarded([this, supplier] {
                TpdFinAccount *account = Account();
                const TObjectID id = !account ? TObjectID() : supplier ? account->OrgFromId() : account->OrgToId();
                if (!id.isNull())
                    EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), id);
                ShowHead();
            });
        });
        return edit;
    };
    m_supplier = orgEdit("edOrgFrom", "OrgFromID", "OrgFromName", true);
    AddHeadRow(QStringLiteral("Поставщик"), m_supplier);
    m_recipient = orgEdit("edOrgTo", "OrgToID", "OrgToName", false);
    AddHeadRow(QStringLiteral("Получатель"), m_recipient);

    m_contract = new TqrbDBLookupEdit(PanelHead());
    m_contract->setObjectName(QStringLiteral("edContract"));
    m_contract->SetDataSource(data);
    m_contract->SetDataFieldID(QStringLiteral("ContractId"));
    AddHeadRow(QStringLiteral("Договор №"), m_contract);
    AddHeadRow(QStringLiteral("Примечание"), HeadEdit(PanelHead(), data, "edRem", QStringLiteral("Rem")));

    m_wire = new QGroupBox(QStringLiteral("Проведен"), PanelHead());
    auto *wire = new QFormLayout(m_wire);
    wire->addRow(QStringLiteral("№"), HeadEdit(m_wire, data, "edNumReg", QStringLiteral("NumReg")));
    auto *datWire = new TqrbcxDBDateEdit(m_wire);
    datWire->setObjectName(QStringLiteral("edDatWire"));
    datWire->SetDataSource(data);
    datWire->SetDataField(QStringLiteral("DatWire"));
    wire->addRow(QStringLiteral("Дата"), datWire);
    head->addRow(m_wire);

    AddHeadRow(QStringLiteral("Сумма"), HeadEdit(PanelHead(), data, "edPsum", QStringLiteral("Psum"), true));
    AddHeadRow(QStringLiteral("НДС"), HeadEdit(PanelHead(), data, "edPsumNds", QStringLiteral("PsumNds"), true));
    m_total = HeadEdit(PanelHead(), data, "edPsumWithNds", QStringLiteral("PsumWithNds"), true);
    AddHeadRow(QStringLiteral("с НДС"), m_total);

    // The totals follow every posted or deleted line.
    TDataSet *lines = ListController().Dataset();
    lines->AfterPost = [this](TDataSet *) { LinesChanged(); };
    lines->AfterDelete = [this](TDataSet *) { LinesChanged(); };
    // A new line takes the financial article of the invoice's analytics.
    lines->OnNewRecord = [this](TDataSet *dataset) {
        TpdFinAccount *account = Account();
        auto *rows = dynamic_cast<TPDListDataset *>(dataset);
        auto *line = rows ? dynamic_cast<TpdFinAccountLine *>(rows->GetCurrentObject()) : nullptr;
        if (!account || !line || account->FinAnalyticsID().isNull())
            return;
        TFWPtr<TpdFinAnalytics> analytics(
            TPDObject::CreateById<TpdFinAnalytics>(GetSession(), account->FinAnalyticsID()));
        line->SetFinArticleID(analytics->FinArticleID());
    };
}

TpdFinAccount *TFormAccountDlg::Account() const
{
    return dynamic_cast<TpdFinAccount *>(GetDocument());
}

void TFormAccountDlg::OpenEditing()
{
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdFinAccount *account = Account();
    if (!account)
        return;
    const int mode = GetEditMode();
    if (mode == emAdd) {
        // The caller's context document may have set a currency already.
        if (account->CurrencyId().isNull())
            account->SetCurrencyId(GetCurrencyId());
        account->SetNum(account->GetNextNumber());
        account->SetNumReg(QString::number(account->Num(), 'g', 15));
        TPDObject *own = GetOrg(GetSession());
        const TObjectID ownId = own ? own->GetID() : TObjectID();
        if (IsClientInvoice())
            account->SetOrgFromId(ownId);
        else
            account->SetOrgToId(ownId);
    }
    m_wire->setVisible(IsAccountant());
    SetupContractLookup(m_contract, QVariant::fromValue(account->OrgFromId()));
    m_contract->SelectFilter = ContractFilter();
    BuildLineColumns();
    ShowHead();
}

void TFormAccountDlg::BuildLineColumns()
{
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Описание услуги"), QStringLiteral("В валюте документа"), QStringLiteral("Аналитика")},
        {{"Услуга", "JobName", 0, false},
         {"Кол-во", "Kol", 0, false},
         {"Цена", "PriceInCur", 1, true},
         {"Сумма", "Psum", 1, false},
         {"% НДС", "RateNds", 1, false},
         {"Сумма НДС", "PsumNds", 1, false},
         {"Сумма с НДС", "SumWithNDSInCur", 1, false},
         {"Сумма учётная НДЕ", "PSumUch", 1, false}});
    // The accounting sum is an issued invoice's.
    Grid()->SetColumnVisible(Grid()->FindColumn(QStringLiteral("PSumUch")), IsClientInvoice());
}

void TFormAccountDlg::LinesChanged()
{
    if (TpdFinAccount *account = Account()) {
        account->RecalcTotals();
        ShowHead();
    }
}

QString TFormAccountDlg::ContractFilter()
{
    TpdFinAccount *account = Account();
    return MainContractFilter(account ? account->OrgFromId() : TObjectID());
}

void TFormAccountDlg::OrgTyped(bool supplier, const QString &name)
{
    TpdFinAccount *account = Account();
    const QString typed = name.trimmed();
    if (!account || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = supplier ? account->OrgFromId() : account->OrgToId();
    if (typed == (supplier ? account->OrgFromName() : account->OrgToName()))
        return;
    const TObjectID id = ResolveReferenceID(GetSession(), OrgBook, 0, typed, current, QVariant(), false);
    if (id == current)
        return;
    if (supplier) {
        account->SetOrgFromId(id);
        m_contract->SelectFilter = ContractFilter();
        SetupContractLookup(m_contract, QVariant::fromValue(id));
    } else {
        account->SetOrgToId(id);
    }
    ShowHead();
}

void TFormAccountDlg::CheckWireDate()
{
    if (Account()->DatWire().value() <= 0)
        ShowUserMessage(QStringLiteral("Внимание"), QStringLiteral("Не введена дата проведения"), TMsgKind::Warning);
}

bool TFormAccountDlg::ValidateInput()
{
    TpdFinAccount *account = Account();
    if (!account)
        return true;
    CheckWireDate();
    const double dat = account->Dat().value();
    const double begin = GetDateWPeriodBegin().value();
    const double end = GetDateWPeriodEnd().value();
    if ((begin > 0 && dat < begin) || (end > 0 && dat > end))
        ShowTrayHint(QStringLiteral("Внимание"), QStringLiteral("Документ не попадает в рабочий период"), 2);
    if (!account->NumReg().isEmpty() && account->NumberExists(account->NumReg(), account->DatWire()))
        ShowUserMessage(QStringLiteral("Информация"), QStringLiteral("Номер документа должен быть уникален"),
                        TMsgKind::Information);
    if (account->CurrencyId().isNull())
        throw Exception(QStringLiteral("Не введена валюта"));
    if (IsClientInvoice() && account->OrgToId().isNull())
        throw Exception(QStringLiteral("Не введён получатель"));
    if (!IsClientInvoice() && account->OrgFromId().isNull())
        throw Exception(QStringLiteral("Не введён поставщик"));
    return TFormFlowCxDocCurDlg::ValidateInput();
}

bool TFormAccountDlg::ApplyChanges()
{
    if (TpdFinAccount *account = Account())
        account->RecalcTotals();
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

// --- "Счета поставщика" ---

TFormAccountDlgBy::TFormAccountDlgBy(QWidget *owner) : TFormAccountDlg(owner)
{
    setWindowTitle(QStringLiteral("Счета поставщика"));
}

void TFormAccountDlgBy::BuildLineColumns()
{
    TFormAccountDlg::BuildLineColumns();
    TGridView *grid = Grid();
    TGridColumn job = grid->Column(grid->FindColumn(QStringLiteral("JobName")));
    job.Caption = QStringLiteral("Описание");
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("JobName")), job);
}

// --- "Счет клиенту" ---

TFormAccountSaleDlg::TFormAccountSaleDlg(QWidget *owner) : TFormAccountDlg(owner)
{
    setWindowTitle(QStringLiteral("Счет клиенту"));
}

QString TFormAccountSaleDlg::GetRevision()
{
    QString text = TFormAccountDlg::GetRevision() + QStringLiteral("$Revision:1.3$");
    text.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    return text.remove(QLatin1Char('$'));
}

void TFormAccountSaleDlg::CheckWireDate()
{
    if (Account()->Dat().value() <= 0)
        throw Exception(QStringLiteral("Не введена дата проведения"));
}

void TFormAccountSaleDlg::BuildLineColumns()
{
    TFormAccountDlg::BuildLineColumns();
    TGridView *grid = Grid();
    const int sum = grid->FindColumn(QStringLiteral("Psum"));
    TGridColumn column = grid->Column(sum);
    column.ReadOnly = true;
    grid->UpdateColumn(sum, column);
}

void RegisterAccountCards()
{
    const std::pair<const TFormClass *, const char *> cards[] = {
        {&TFormAccountDlg::Class(), "Счет-фактура"},
        {&TFormAccountDlgBy::Class(), "Счет-фактура"},
        {&TFormAccountSaleDlg::Class(), "Счета - продажа. Прямой расчёт"},
    };
    for (const auto &[card, caption] : cards)
        if (!FindDocDialogForm(card->ClassName(), true))
            RegisterDocDialogForm(*card, QString::fromUtf8(caption));
}
