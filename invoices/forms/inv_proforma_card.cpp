/*
 * Builds the proforma card on top of the base document form, ties its head editors to one dataset
 * and checks the document before it is saved. The constructor creates the editors once;
 * OpenEditing then sets up what depends on the working date and on the opened document. A typed
 * organisation or payer goes through OrgTyped, which changes the document and shows the head
 * again. ValidateInput and ApplyChanges refuse bad input by throwing before the base versions run.
 * The document is fetched through Proforma at each use and may be null.
 */
#include "forms/inv_proforma_card.h"

#include "forms/inv_card_parts.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_dialect.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "select_builders.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "proformas/inv_proforma.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "staff/ref_employes_lookup.h"

#include <QAction>
#include <QFormLayout>

// Runs before a document is opened, so filters that need its values wait for OpenEditing. The five
// editors kept as members are those reached again later; the others are known afterwards only by
// their object names.
TFormFinProformaDlg::TFormFinProformaDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Проформа"));
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();

    m_currency = new TqrbDBLookupEdit(panel);
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    m_currency->SetDataSource(data);
    m_currency->SetDataFieldID(QStringLiteral("CurrencyId"));
    m_currency->DataFieldName = QStringLiteral("Currency.Kod");
    AddHeadRow(QStringLiteral("Валюта"), m_currency);

    auto *datEnd = new TqrbcxDBDateEdit(panel);
    datEnd->setObjectName(QStringLiteral("edDatEnd"));
    datEnd->SetDataSource(data);
    datEnd->SetDataField(QStringLiteral("DatEnd"));
    AddHeadRow(QStringLiteral("Оплатить до"), datEnd);

    m_org = CardPickEdit(panel, data, "edOrg", OrgBook, QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    m_org->setPlaceholderText(QStringLiteral("Введите шаблон для поиска"));
    m_org->SetSelectFieldRefresh(QStringLiteral("1"));
    AddHeadRow(QStringLiteral("Организация"), m_org);
    m_payer =
        CardPickEdit(panel, data, "edOrgPlat", OrgBook, QStringLiteral("OrgPlatId"), QStringLiteral("OrgPlat.Name"));
    m_payer->SetSelectFieldRefresh(QStringLiteral("OrgPlat.Name;BankAccOut.BankAcc"));
    AddHeadRow(QStringLiteral("Плательщик"), m_payer);
    // The organisation and the payer get the same two handlers; the flag in each pair tells which
    // of the document's two references the handler works on.
    for (const auto &[edit, payer] : {std::pair{m_org, false}, std::pair{m_payer, true}}) {
        // Plain copies are taken because C++17 does not let a lambda capture structured bindings.
        TqrbDBButtonEdit *typed = edit;
        const bool isPayer = payer;
        // The text is read when the field is left, not when the handler is installed, so OrgTyped
        // gets what the user has just entered.
        typed->OnExit() = [this, typed, isPayer](QObject *) {
            Guarded([this, typed, isPayer] { OrgTyped(isPayer, typed->text()); });
        };
        QAction *card = typed->AddButton(QStringLiteral("Карточка организации"));
        connect(card, &QAction::triggered, this, [this, isPayer] {
            Guarded([this, isPayer] {
                TpdFinProforma *proforma = Proforma();
                // With no document, or with the reference still empty, the id stays null and no
                // card is opened. The head is shown again either way, which also picks up a name
                // edited in the organisation's card.
                const TObjectID id = !proforma ? TObjectID() : isPayer ? proforma->OrgPlatId() : proforma->OrgId();
                if (!id.isNull())
                    EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), id);
                ShowHead();
            });
        });
    }
    AddHeadRow(QStringLiteral("Клиент"),
               CardPickEdit(panel, data, "edPeopleClient", PeopleBook, QStringLiteral("PeopleClientID"),
                            QStringLiteral("PeopleClient.Name")));

    m_contract = new TqrbDBLookupEdit(panel);
    m_contract->setObjectName(QStringLiteral("edContract"));
    m_contract->SetDataSource(data);
    m_contract->SetDataFieldID(QStringLiteral("ContractId"));
    m_contract->DataFieldName = QStringLiteral("Contract.NumContract");
    AddHeadRow(QStringLiteral("Договор"), m_contract);

    AddHeadRow(QStringLiteral("Собственный р/с"),
               CardPickEdit(panel, data, "edBankAccIn", BankAccBook, QStringLiteral("BankAccInID"),
                            QStringLiteral("BankAccIn.BankAcc")));
    auto *payerAccount = CardPickEdit(panel, data, "edBankAccOut", BankAccBook, QStringLiteral("BankAccOutID"),
                                      QStringLiteral("BankAccOutBankAcc"));
    AddHeadRow(QStringLiteral("Р/с плательщика"), payerAccount);
    // 12033 is the book of price types, the same one the service rates list picks from.
    AddHeadRow(QStringLiteral("Тип цены"), CardPickEdit(panel, data, "edTypeCost", 12033, QStringLiteral("TypeCostId"),
                                                        QStringLiteral("TypeCost.Name")));
    // The employees of the book still employed at the working date.
    m_employee = new TEmployesLookupEdit(panel);
    m_employee->setObjectName(QStringLiteral("edEmployee"));
    m_employee->SetDataSource(data);
    m_employee->SetDataFieldID(QStringLiteral("EmployeeId"));
    m_employee->DataFieldName = QStringLiteral("Employee.Name");
    AddHeadRow(QStringLiteral("Сотрудник"), m_employee);
    auto *info = new TqrbcxDBEdit(panel);
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(data);
    info->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), info);

    // A new line needs the currency its price is in; it starts with one unit.
    TDataSet *lines = ListController().Dataset();
    // Throwing before the insert keeps the line from being created at all; with no document the
    // check is passed over.
    lines->BeforeInsert = [this](TDataSet *) {
        TpdFinProforma *proforma = Proforma();
        if (proforma && proforma->CurrencyId().isNull())
            throw Exception(QStringLiteral("Не выбрана валюта!"));
    };
    // The quantity is set only when the dataset is an object list and its current object is a
    // proforma line; otherwise either cast gives null and the record is left as it is.
    lines->OnNewRecord = [](TDataSet *dataset) {
        auto *rows = dynamic_cast<TPDListDataset *>(dataset);
        if (auto *line = rows ? dynamic_cast<TpdFinProformaLine *>(rows->GetCurrentObject()) : nullptr)
            line->GetSumNde()->SetKol(1);
    };
}

TpdFinProforma *TFormFinProformaDlg::Proforma() const
{
    // Gives null when there is no document or it is of another class, so callers test the result
    // before using it.
    return dynamic_cast<TpdFinProforma *>(GetDocument());
}

QString TFormFinProformaDlg::EmployeeFilter()
{
    // The outer parentheses keep the OR together when the text is joined to other conditions. An
    // employee with no dat_out passes, one whose dat_out equals the working date passes, and one
    // who left the day before does not. The query must know the employees' table as "a".
    return QStringLiteral(" (a.dat_out is null or a.dat_out>='") +
           GetSession()->Dialect().DateToStrSession(GetDateWork()) + QStringLiteral("')");
}

QString TFormFinProformaDlg::ContractFilter()
{
    // Reads the organisation from the document at the moment of the call, so a new organisation
    // has to be set before this is called. Without a document an empty id is passed on.
    TpdFinProforma *proforma = Proforma();
    return MainContractFilter(proforma ? proforma->OrgId() : TObjectID());
}

void TFormFinProformaDlg::OpenEditing()
{
    // This filter needs only the session and the working date, so it is ready before the base
    // opens the document. It is rebuilt on each opening, so a changed working date takes effect
    // then.
    m_employee->SelectFilter = EmployeeFilter();
    m_employee->Prepare();
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdFinProforma *proforma = Proforma();
    if (!proforma)
        return;
    SetupCurrencyLookup(m_currency);
    if (QAction *add = m_currency->Button(2))
        add->setVisible(false);
    // The contract list depends on the document's organisation, hence its place after the base
    // call and the null check.
    m_contract->SelectFilter = ContractFilter();
    SetupContractLookup(m_contract, QVariant::fromValue(proforma->OrgId()));
    const int mode = GetEditMode();
    // A copy also gets the employee of the current session instead of the one in its source
    // document; if GetMol finds nobody the reference is cleared. Documents opened in other modes
    // keep their employee.
    if (mode == emAdd || mode == emCopy) {
        TPDObject *mol = GetMol(GetSession());
        proforma->SetEmployeeId(mol ? mol->GetID() : TObjectID());
    }
    BuildLineColumns();
    // Comes last so that the head shows the employee set above.
    ShowHead();
}

void TFormFinProformaDlg::BuildLineColumns()
{
    // Column creation is handed over as a lambda, so the shared layout routine can add columns
    // through this form's own AddDesignedColumn.
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Услуга"), QStringLiteral("Стоимость")},
        {{"Услуга", "Uslugi.Name", 0, false},
         {"Описание", "UslugaInfo", 0, false},
         {"Ед. изм.", "EdIz.NameShort", 0, false},
         {"Цена", "Sum.PCost", 0, false},
         {"Кол-во", "Sum.Kol", 0, false},
         {"Без НДС", "PSum", 1, true},
         {"% НДС", "Nds", 1, true},
         {"НДС", "PSumNds", 1, true},
         {"С НДС", "PSumWithNds", 1, true}});
}

void TFormFinProformaDlg::OrgTyped(bool payer, const QString &name)
{
    TpdFinProforma *proforma = Proforma();
    const QString typed = name.trimmed();
    // Leaving the field empty does not clear the reference: blank text, like view mode, changes
    // nothing.
    if (!proforma || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = payer ? proforma->OrgPlatId() : proforma->OrgId();
    // The null test comes first because the name is read through the referenced object. An
    // unchanged name, even with spaces around it, ends here without a search in the book.
    if (!current.isNull() && typed == (payer ? proforma->OrgPlat() : proforma->Org())->Name())
        return;
    const TObjectID id = ResolveReferenceID(GetSession(), OrgBook, OrgNameList, typed, current, QVariant(), false);
    // Getting the current id back means no change, so the document is not marked as modified.
    if (id == current)
        return;
    if (payer) {
        proforma->SetOrgPlatId(id);
    } else {
        // The id must be stored before the filter is rebuilt, since ContractFilter reads it back
        // from the document. A change of payer leaves the contract list alone.
        proforma->SetOrgId(id);
        m_contract->SelectFilter = ContractFilter();
        SetupContractLookup(m_contract, QVariant::fromValue(id));
    }
    proforma->SetModified(true);
    ShowHead();
}

bool TFormFinProformaDlg::ValidateInput()
{
    TpdFinProforma *proforma = Proforma();
    if (!proforma)
        return true;
    // The first empty reference ends the check, so the user sees one message at a time, and the
    // base check runs only when all four are filled.
    if (proforma->CurrencyId().isNull())
        throw Exception(QStringLiteral("Не заполнена валюта документа"));
    if (proforma->BankAccInId().isNull())
        throw Exception(QStringLiteral("Не заполнен собственный р/с"));
    if (proforma->OrgId().isNull())
        throw Exception(QStringLiteral("Не заполнена организация"));
    if (proforma->OrgPlatId().isNull())
        throw Exception(QStringLiteral("Не заполнена организация-плательщик"));
    return TFormFlowCxDocNumDatDlg::ValidateInput();
}

bool TFormFinProformaDlg::ApplyChanges()
{
    TpdFinProforma *proforma = Proforma();
    if (proforma) {
        // A zero date means that no pay-by date is given and is accepted. With a document date of
        // 45000, a pay-by date of 44999 is refused and 45000 passes.
        if (proforma->DatEnd().value() > 0 && proforma->DatEnd().value() < proforma->Dat().value())
            throw Exception(QStringLiteral("Дата оплаты не может быть меньше даты выписки!"));
        TpdFlowLineDatNumList *lines = proforma->GetLines();
        // The first bad line stops the save with an exception; a proforma without lines passes
        // this loop.
        for (int i = 0; i < lines->GetCount(); ++i) {
            // The cast is unchecked, so the list must hold nothing but proforma lines.
            auto *line = static_cast<TpdFinProformaLine *>(lines->Item(i));
            if (line->Kol() == 0)
                throw Exception(QStringLiteral("В линии док-та не указано кол-во"));
            if (line->UslugiId().isNull())
                throw Exception(QStringLiteral("В линии док-та не указан тип услуги"));
            if (line->PSumWithNds() == 0)
                throw Exception(QStringLiteral("В линии док-та сумма равна 0"));
        }
        // Done after the line checks and before the base call, so what is saved carries totals
        // that match the lines.
        proforma->RecalcTotals();
    }
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

void RegisterProformaCard()
{
    // The lookup by class name makes a repeated call harmless.
    if (!FindDocDialogForm(TFormFinProformaDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinProformaDlg::Class(), QString());
}
