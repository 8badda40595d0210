/*
 * Shows work invoices to the user: two journals, a plain dialog, a fuller dialog for price-list
 * invoices, and two printed forms. Each step builds on its base: the client journal adds money
 * columns to the plain one, and the price-list dialog hides the blank fields it inherits and adds
 * client, contract, balance and line columns. Opening a dialog runs the base step first, then
 * fills a new document, then sets visibility, and redraws the head last so that values set in code
 * appear. The printed forms share one routine that feeds six named datasets from the chosen
 * invoice, and a subclass changes just the lines it prints. The marker X links the parts: the
 * journals filter and colour by it, and the price-list dialog edits it through a check box.
 */
#include "workinvoices/inv_work_invoice_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "entcontracts/fin_ent_contract.h"
#include "form_registry.h"
#include "forms/inv_card_parts.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "nsi/ref_nsi.h"
#include "prices/inv_prices.h"
#include "print/print_engine.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "workinvoices/inv_work_invoice.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>

#include <algorithm>
#include <functional>

namespace {

// The form is the action's parent and also the context of the connection, so both end with the
// form and the handler may capture the form's this pointer. Each call creates a new action, so it
// belongs in a constructor and not in code that runs on every opening.
QAction *HiddenShortcut(QWidget *form, const char *name, const QKeySequence &keys, std::function<void()> handler)
{
    auto *action = new QAction(QString::fromLatin1(name), form);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setVisible(false);
    form->addAction(action);
    QObject::connect(action, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
    return action;
}

} // namespace

// --- the journals ---

class TFormFinEntAccountsDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    explicit TBehaviour(TFormFinEntAccountsDoc *journal) : TFormFlowcxDoc::TBehaviour(journal), m_journal(journal) {}

    // The marker's fragment starts with " and ", so it has to stand after the base condition.
    QString WhereCondition() override
    {
        return TFormFlowcxDoc::TBehaviour::WhereCondition() + m_journal->MarkedCondition();
    }

    // List 2: "CreateByTmc" under the condition; list 3: the open invoices
    // of the client the picker passes.
    TPDList *CreateNumberedList() override
    {
        // The item class comes from the list controller and is not fixed here. The client journal
        // sets its own class there, so this same code then builds lists of non-cash invoices.
        const TPDClass *itemClass = m_journal->ListController().ObjectClass();
        if (List().ListNumber == 2)
            return TpdFinEntAccountsDocList::CreateByTmc(List().Session(), *itemClass, WhereCondition());
        // This list is chosen by the client alone: the journal's condition, with its filter on the
        // marker, is not passed to it.
        if (List().ListNumber == 3)
            return TpdFinEntAccountsDocList::CreateOpenedByOrg(List().Session(), *itemClass, PickerFilterID(m_journal));
        return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
    }

private:
    TFormFinEntAccountsDoc *m_journal;
};

TFormFinEntAccountsDoc::TFormFinEntAccountsDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Счета за работу"));
    ListController().SetObjectClass(&TpdFinEntAccountsDoc::Class());
    ListController().SetListClass(&TpdFinEntAccountsDocList::Class());
    AddJournalColumns();
    HiddenShortcut(this, "aX", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y), [this] { ToggleMarkedExecute(); });
    // The callback reads the marker whenever the grid asks for a row's colours. The empty pair
    // holds two invalid QColor values, which means no colour of its own for the row.
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> {
        if (RowMarked(row))
            return {QColor(230, 230, 230), QColor(Qt::darkGray)};
        return {};
    });
}

void TFormFinEntAccountsDoc::AddJournalColumns()
{
    // Only the first entry names std::pair, which gives the initializer list its type; the others
    // are converted to it, so the first must stay spelled out. Captions are Cyrillic and need
    // fromUtf8, while field names are plain property paths: "Org.Name" goes through the document's
    // Org to its Name.
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"Организация", "Org.Name"},
                                         {"Скидка(%)", "Discount"},
                                         {"Оплачен", "PayDat"},
                                         {"Примечание", "Info"},
                                         {"Договор", "Contract.ContractInfo"},
                                         {"Дата рег.", "DatReg"},
                                         {"Бизнес-процесс", "FlowProcessName"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

std::unique_ptr<TListBehaviour> TFormFinEntAccountsDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// A null x counts as unmarked. With the view off, rows with x null or 0 stay and a row with x = 1
// drops out; with the view on nothing is added, so marked and unmarked rows appear together.
QString TFormFinEntAccountsDoc::MarkedCondition() const
{
    return m_showMarked ? QString() : QStringLiteral(" and (x is null or x = 0) ");
}

void TFormFinEntAccountsDoc::ToggleMarkedExecute()
{
    // The flag has to change before the refresh, because WhereCondition reads it while the list is
    // being built.
    m_showMarked = !m_showMarked;
    RefreshExecute(true);
}

// The row number indexes the list behind the dataset directly, so it must be a source row and not
// a position after sorting in the grid. No list, a row out of range or an object of another class
// gives false, and the row keeps its usual colours.
bool TFormFinEntAccountsDoc::RowMarked(int sourceRow) const
{
    auto *dataset = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    TPDList *rows = dataset ? dataset->PDList() : nullptr;
    if (!rows || sourceRow < 0 || sourceRow >= rows->GetCount())
        return false;
    auto *doc = dynamic_cast<TpdFinEntAccountsDoc *>(rows->GetItem(sourceRow));
    return doc && doc->X() == 1;
}

TFormFinEntAccountsDocBN::TFormFinEntAccountsDocBN(QWidget *owner) : TFormFinEntAccountsDoc(owner)
{
    setWindowTitle(QStringLiteral("Счета клиентам"));
    // The base constructor has already set the plain classes, so these two calls replace them.
    // They must stay in this body, which runs after the base one.
    ListController().SetObjectClass(&TpdFinEntAccountsDocBn::Class());
    ListController().SetListClass(&TpdFinEntAccountsDocBnList::Class());
    for (const auto &[caption, field] : {std::pair{"Сумма", "Psum"},
                                         {"Сумма НДС", "PsumNds"},
                                         {"Сумма с НДС", "PsumSNds"},
                                         {"Бланк серия", "BlankSerie"},
                                         {"Бланк №", "BlankNum"}}) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        // A negative index means there is no column to format. The blank's series and number are
        // text, so they are left without the number format.
        if (index < 0 || QString::fromLatin1(field).startsWith(QLatin1String("Blank")))
            continue;
        // This is a copy of the column's settings, so a change reaches the grid only through
        // UpdateColumn.
        TGridColumn column = Grid()->Column(index);
        column.Format = QStringLiteral(",##0");
        Grid()->UpdateColumn(index, column);
    }
}

// --- "Списание" ---

TFormFinEntAccountsDocDlg::TFormFinEntAccountsDocDlg(QWidget *owner) : TFormFlowDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Списание"));
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();
    // Both blank edits are kept in members because the price-list dialog hides them after this
    // constructor has run.
    m_blankSerie = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edBlankSerie", "BlankSerie");
    AddHeadRow(QStringLiteral("Бланк серия"), m_blankSerie);
    m_blankNum = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edBlankNum", "BlankNum");
    AddHeadRow(QStringLiteral("№"), m_blankNum);
    m_info = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edInfo", "Info");
    AddHeadRow(QStringLiteral("Примечание"), m_info);
}

// Gives null when there is no document or it is of another class, so callers test the result
// before use.
TpdFinEntAccountsDoc *TFormFinEntAccountsDocDlg::AccountsDoc() const
{
    return dynamic_cast<TpdFinEntAccountsDoc *>(GetDocument());
}

// Takes the series of the previous document and its number plus one. A previous "0041" gives "42",
// since the text goes through an integer and leading zeros are not kept. An empty number or one
// with letters counts as 0, so the new one is "1".
void TFormFinEntAccountsDocDlg::GiveNextBlank()
{
    TpdFinEntAccountsDoc *doc = AccountsDoc();
    if (!doc)
        return;
    TFinEntAccountsDocParam param;
    // The document's own ID is left out of the search, so that it cannot be found as its own
    // predecessor.
    param.ID = doc->GetID();
    // When nothing is found this is an empty document and not null, so its fields can be read
    // without a test. The pointer releases it at the end of the function.
    TFWPtr<TpdFinEntAccountsDoc> previous(TpdFinEntAccountsDoc::CreateByParam(GetSession(), param));
    doc->SetBlankSerie(previous->BlankSerie());
    bool number = false;
    const qlonglong last = previous->BlankNum().trimmed().toLongLong(&number);
    doc->SetBlankNum(QString::number((number ? last : 0) + 1));
}

void TFormFinEntAccountsDocDlg::OpenEditing()
{
    TFormFlowDocNumDatDlg::OpenEditing();
    TpdFinEntAccountsDoc *doc = AccountsDoc();
    // The date and the blank are given to a new document only; opening an existing one leaves its
    // values alone. The base call comes first, and ShowHead follows because the setters change the
    // document and not the edits on screen.
    if (doc && GetEditMode() == emAdd) {
        doc->SetDat(GetDateWork());
        GiveNextBlank();
        ShowHead();
    }
}

bool TFormFinEntAccountsDocDlg::ApplyChanges()
{
    // The totals are recomputed before the base applies the changes, so that the sums applied
    // match the lines. The call is virtual: the plain document does nothing here, while the
    // non-cash one sums its lines and drops its cached debt.
    if (TpdFinEntAccountsDoc *doc = AccountsDoc())
        doc->RecalcTotals();
    return TFormFlowDocNumDatDlg::ApplyChanges();
}

// --- "Счета по прейскуранту" ---

class TFormFinEntAccountsDocDlgBn::TBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    using TFormFlowCxDocNumDatDlg::TBehaviour::TBehaviour;
    bool CheckRightsAlways() const override { return true; }
};

TFormFinEntAccountsDocDlgBn::TFormFinEntAccountsDocDlgBn(QWidget *owner) : TFormFinEntAccountsDocDlg(owner)
{
    setWindowTitle(QStringLiteral("Счета по прейскуранту"));
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();
    // The blank stays filled for a new document, but is not shown here.
    for (QWidget *blank : {static_cast<QWidget *>(m_blankSerie), static_cast<QWidget *>(m_blankNum)})
        blank->setVisible(false);

    TqrbDBButtonEdit *org =
        CardPickEdit(panel, data, "edOrg", OrgBook, QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    // Choosing a client also changes the discount, which SetOrgId takes from the client's
    // organisation discounts, and the balance, which is computed for the client. These fields are
    // therefore shown again together with the name.
    org->SetSelectFieldRefresh(QStringLiteral("Org.Name;Discount;Dolg"));
    QAction *card = org->AddButton(QStringLiteral("Карточка организации"));
    connect(card, &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdFinEntAccountsDocBn *invoice = Invoice();
            // Without a client there is no card to open. The head is redrawn either way, so a name
            // edited in the card shows at once.
            if (invoice && !invoice->OrgId().isNull())
                EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), invoice->OrgId());
            ShowHead();
        });
    });
    AddHeadRow(QStringLiteral("Клиент"), org);
    AddHeadRow(QStringLiteral("№ счета"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edNum", "Num"));
    // The client's contracts in effect on the invoice's date.
    TqrbDBButtonEdit *contract = CardPickEdit(panel, data, "edContract", ContractBook, QStringLiteral("ContractId"),
                                              QStringLiteral("Contract.ContractInfo"));
    // The value string holds field names, not values: the list is narrowed by the client and the
    // date that stand in the document, so changing either one changes which contracts are offered.
    contract->SelectPDListNum = ContractList;
    contract->SelectPDListValue = QStringLiteral("OrgId;Dat");
    AddHeadRow(QStringLiteral("Договор"), contract);
    auto *discount = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edDiscount", "Discount");
    discount->SetReadOnly(true);
    AddHeadRow(QStringLiteral("Скидка "), discount);
    auto *dolg = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edDolg", "Dolg");
    // Dolg has no setter, so the edit can only display it. The member is kept for OpenEditing,
    // which shows or hides the balance by the user's rights.
    dolg->SetReadOnly(true);
    m_dolg = dolg;
    AddHeadRow(QStringLiteral("Сальдо"), dolg);
    m_x = new QCheckBox(QStringLiteral("X"), panel);
    m_x->setObjectName(QStringLiteral("cbX"));
    m_x->setVisible(false);
    // The box is not bound to the dataset, so this handler writes X and OpenEditing reads it back.
    // The signal is clicked and not toggled because setChecked in code does not emit clicked, so
    // restoring the box cannot call the handler again.
    connect(m_x, &QCheckBox::clicked, this, [this](bool checked) {
        TpdFinEntAccountsDocBn *invoice = Invoice();
        if (!invoice)
            return;
        // If setting X fails, the box returns to the value the document still holds.
        if (!Guarded([&] { invoice->SetX(checked ? 1 : 0); }))
            m_x->setChecked(invoice->X() == 1);
    });
    AddHeadRow(QString(), m_x);
    AddHeadRow(QStringLiteral("Дата рег."), CardFieldEdit<TqrbcxDBDateEdit>(panel, data, "edDatReg", "DatReg"));
    AddHeadRow(QStringLiteral("Оплачен"), CardFieldEdit<TqrbcxDBDateEdit>(panel, data, "edPayDat", "PayDat"));
    auto *pdr = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edPdr", "Pdr.Name");
    // The department is not typed in: OpenEditing takes it from the workstation when the invoice
    // is new.
    pdr->SetReadOnly(true);
    m_pdr = pdr;
    AddHeadRow(QStringLiteral("Подразделение"), pdr);
    AddHeadRow(QStringLiteral("Выдано"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edWarrantyFio", "WarrantyFio"));
    AddHeadRow(QStringLiteral("переданы док-ты"),
               CardFieldEdit<TqrbcxDBEdit>(panel, data, "edWarrantyDoc", "WarrantyDoc"));
    auto *purpose = new TqrbDBLookupEdit(panel);
    purpose->setObjectName(QStringLiteral("edPurpose"));
    purpose->SetDataSource(data);
    purpose->SetDataFieldID(QStringLiteral("BaseNsiPurposeID"));
    purpose->DataFieldName = QStringLiteral("BaseNsiPurpose.Name");
    purpose->SelectPDClass = QStringLiteral("TpdBaseNsi");
    // The reference class is narrowed to the rows whose table_name is PURPOSE; Upper makes the
    // match independent of the letter case stored.
    purpose->SelectFilter = QStringLiteral("Upper(a.table_name)='PURPOSE'");
    AddHeadRow(QStringLiteral("Цель приобретения"), purpose);

    // The same keys as in the journal, with another effect: here they show or hide the X box of
    // one invoice.
    HiddenShortcut(this, "aX", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y), [this] { ToggleXExecute(); });

    // A new line: the working date and the user's materially responsible person.
    ListController().Dataset()->OnNewRecord = [this](TDataSet *dataset) {
        auto *rows = dynamic_cast<TPDListDataset *>(dataset);
        auto *line = rows ? dynamic_cast<TpdFinEntAccountsLine *>(rows->GetCurrentObject()) : nullptr;
        if (!line)
            return;
        line->SetRegDat(GetDateWork());
        TPDObject *mol = GetMol(GetSession());
        // With no responsible person the employee is set to a null ID. UpdateLineColumns lets only
        // administrators into the employee column, so for other users this default matters.
        line->SetEmployesId(mol ? mol->GetID() : TObjectID());
    };
}

std::unique_ptr<TListBehaviour> TFormFinEntAccountsDocDlgBn::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdFinEntAccountsDocBn *TFormFinEntAccountsDocDlgBn::Invoice() const
{
    return dynamic_cast<TpdFinEntAccountsDocBn *>(GetDocument());
}

// Either right is enough: administrator of the program or of the tree node the list was opened
// from.
bool TFormFinEntAccountsDocDlgBn::CanSeeBalance()
{
    return ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
}

void TFormFinEntAccountsDocDlgBn::OpenEditing()
{
    TFormFinEntAccountsDocDlg::OpenEditing();
    TpdFinEntAccountsDocBn *invoice = Invoice();
    if (!invoice)
        return;
    const int mode = GetEditMode();
    if (mode == emAdd) {
        // Number and department are given to a new invoice only, after the base step has set its
        // date and blank.
        invoice->SetNum(invoice->GetNextNumber());
        // The workstation's department, when it is one of the book.
        const TObjectID pdr = GetWorkstationPdrId();
        if (!pdr.isNull()) {
            // The workstation's ID is checked by loading the department: if the load leaves the
            // object without an ID, the invoice gets a null department and not a reference to a
            // missing one.
            TFWPtr<TpdPdr> department(TFWObject::Create<TpdPdr>(GetSession()));
            department->Load(pdr);
            invoice->SetPdrId(department->HasID() ? department->GetID() : TObjectID());
        }
    }
    // From here on the steps run in each edit mode, since rights, the marker and the columns
    // concern existing invoices too.
    m_dolg->setVisible(CanSeeBalance());
    m_x->setChecked(invoice->X() == 1);
    m_x->setVisible(m_xShown);
    BuildLineColumns();
    ShowHead();
}

// Names the controls that stay open once the invoice has left status 1. In status 1 the answer is
// false for any name, as no exception is needed there. The names are those given to the controls
// when they were built ("edInfo" in the base dialog), so renaming a control there means renaming
// it here.
bool TFormFinEntAccountsDocDlgBn::KeepControlEditable(const QString &controlName) const
{
    TpdFinEntAccountsDocBn *invoice = Invoice();
    if (!invoice || invoice->ProcessStatusID() == TObjectID::fromInt(1))
        return false;
    static const QStringList kept = {QStringLiteral("edDatReg"), QStringLiteral("edPayDat"), QStringLiteral("edNum"),
                                     QStringLiteral("edInfo"), QStringLiteral("cbX")};
    return kept.contains(controlName);
}

void TFormFinEntAccountsDocDlgBn::ToggleXExecute()
{
    // Only the box's visibility changes; the invoice's X keeps its value. The flag lives in the
    // form, so OpenEditing applies the same choice to the next document.
    m_xShown = !m_xShown;
    m_x->setVisible(m_xShown);
}

void TFormFinEntAccountsDocDlgBn::BuildLineColumns()
{
    // The number in each entry picks one of the three captions above it: 0 for the service, 1 for
    // its cost, 2 for the rest.
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Описание услуги"), QStringLiteral("Стоимость"), QStringLiteral("Прочее")},
        {{"Наименование работ ", "FinEntRaboty.Name", 0, false},
         {"Ед.изм.", "FinEntRaboty.Ediz.NameShort", 0, true},
         {"Зарегистрировал", "Employes.Name", 0, false},
         {"Дата", "RegDat", 0, false},
         {"К-во", "Kol", 0, false},
         {"Цена", "Cost", 0, false},
         {"Примечаниe", "Info", 0, false},
         {"Сумма", "Psum", 1, true},
         {"% НДС", "PercentNds", 1, false},
         {"Сумма НДС", "PsumNds", 1, true},
         {"Сумма с НДС", "PsumSNds", 1, true},
         {"Владелец", "Owner", 2, true},
         {"Изменен", "ChangeTime", 2, true}});
    // The three money columns get a sum in the footer. They are looked up by field name after the
    // columns are laid, and one that is not found is skipped.
    for (const char *field : {"Psum", "PsumNds", "PsumSNds"}) {
        const int index = Grid()->FindColumn(QString::fromLatin1(field));
        if (index < 0)
            continue;
        TGridColumn column = Grid()->Column(index);
        column.Format = QStringLiteral(",##0");
        column.FooterSummary = TGridSummaryKind::Sum;
        column.FooterFormat = QStringLiteral(",##0");
        Grid()->UpdateColumn(index, column);
    }
    UpdateLineColumns();
    // The columns are laid at each opening, but the pickers are attached once per form; without
    // the flag each further opening would attach them again.
    if (m_linePickers)
        return;
    m_linePickers = true;
    // The work from the works' book, who registered it from the employees.
    const int work = Grid()->FindColumn(QStringLiteral("FinEntRaboty.Name"));
    if (work >= 0)
        PickOnGridButton(this, work, WorksBook, QStringLiteral("FinEntRabotyId"), QStringLiteral("FinEntRaboty.Name"));
    const int employee = Grid()->FindColumn(QStringLiteral("Employes.Name"));
    if (employee >= 0)
        PickOnGridButton(this, employee, EmployeeBook, QStringLiteral("EmployesId"), QStringLiteral("Employes.Name"));
}

// The employee column can be entered by administrators only, so for others the name stays as
// OnNewRecord or the saved line gave it.
void TFormFinEntAccountsDocDlgBn::UpdateLineColumns()
{
    const int index = Grid()->FindColumn(QStringLiteral("Employes.Name"));
    if (index < 0)
        return;
    TGridColumn column = Grid()->Column(index);
    column.Focusable = ListServices().IsAdministrator();
    Grid()->UpdateColumn(index, column);
}

// --- the printed forms ---

TFormFinEntAccountsDocRepBase::TFormFinEntAccountsDocRepBase(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    // These names must match the ones ShowDetails fills, letter for letter.
    DeclareDetails(
        {"LinesDataset", "OrgDataset", "OwnOrgDataset", "ContractDataset", "FinEntContractDataset", "PriceDocDataset"});
}

const TPDClass *TFormFinEntAccountsDocRepBase::GetPDObjectClass() const
{
    return &TpdFinEntAccountsDocBn::Class();
}

const TPDListClass *TFormFinEntAccountsDocRepBase::GetPDListClass() const
{
    return &TpdFinEntAccountsDocBnList::Class();
}

// The base form prints the invoice's own list, which stays the invoice's. An override may return a
// list of its own making, and ShowDetails tells the two apart by comparing pointers.
TPDList *TFormFinEntAccountsDocRepBase::PrintedLines(TpdFinEntAccountsDocBn *doc)
{
    return doc->GetLines();
}

// Each of the six datasets is set on every call, with a null list or a null ID where there is
// nothing to show, so no data of the previously shown invoice remains.
void TFormFinEntAccountsDocRepBase::ShowDetails(TPDObject *object)
{
    auto *doc = dynamic_cast<TpdFinEntAccountsDocBn *>(object);
    TPDList *printed = doc ? PrintedLines(doc) : nullptr;
    // The last argument is true for a list built just for printing, which has no other owner, and
    // false for the invoice's own lines, which must outlive the printing.
    ShowList(QStringLiteral("LinesDataset"), printed, printed && doc && printed != doc->GetLines());
    ShowRecord(QStringLiteral("OrgDataset"), TpdOrg::Class(), doc ? doc->OrgId() : TObjectID());
    TPDObject *own = GetOrg(GetSession());
    ShowRecord(QStringLiteral("OwnOrgDataset"), TpdOrg::Class(), own ? own->GetID() : TObjectID());
    ShowRecord(QStringLiteral("ContractDataset"), TpdContract::Class(), doc ? doc->ContractId() : TObjectID());
    TpdFinEntContract *service = doc ? doc->FinEntContract() : nullptr;
    ShowRecord(QStringLiteral("FinEntContractDataset"), TpdFinEntContract::Class(),
               service ? service->GetID() : TObjectID());
    // The act names the first price list in effect.
    TpdFinEntPriceDocList *prices = doc ? doc->FinEntPriceDoc() : nullptr;
    ShowRecord(QStringLiteral("PriceDocDataset"), TpdFinEntPriceDoc::Class(),
               prices && prices->GetCount() > 0 ? prices->Item(0)->GetID() : TObjectID());
}

// Without a current invoice or an own organisation a null ID is passed for that side; the client
// goes first, the own organisation second.
bool TFormFinEntAccountsDocRepBase::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *doc = dynamic_cast<TpdFinEntAccountsDocBn *>(CurrentDocument());
    TPDObject *own = GetOrg(GetSession());
    return OrgParamVariable(GetSession(), name, doc ? doc->OrgId() : TObjectID(), own ? own->GetID() : TObjectID(),
                            value);
}

bool TFormFinEntAccountsDocRepBase::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    // The name is matched without regard to case, and other functions are left to the base form.
    if (call.name.compare(QLatin1String("ToText"), Qt::CaseInsensitive) != 0)
        return TFormInvoicePrintBase::ReportUserFunction(call, value);
    // A fresh currency object is filled only when a currency is set for the session; otherwise the
    // words come from an empty one.
    TFWPtr<TpdCurrency> national(TFWObject::Create<TpdCurrency>(GetSession()));
    if (!GetCurrencyId().isNull())
        national->Load(GetCurrencyId());
    value = national->SumInWords(call.Evaluate(0).toDouble(), false, false, QStringLiteral(" "), true);
    return true;
}

TFormFinEntAccountsDocRepAct::TFormFinEntAccountsDocRepAct(QWidget *owner) : TFormFinEntAccountsDocRepBase(owner)
{
    setWindowTitle(QStringLiteral("Акт выполненных работ"));
}

// Orders the act's lines by work name, then price, then VAT rate, so that lines of the same work
// at the same terms stand together. Lines A at 100, B at 50 and A at 80 print as A 80, A 100, B
// 50. The sort is stable, so lines equal in the three keep the invoice's order. The caller
// receives a new list and owns it.
TPDList *TFormFinEntAccountsDocRepAct::PrintedLines(TpdFinEntAccountsDocBn *doc)
{
    TpdFlowLineDatNumList *lines = doc->GetLines();
    std::vector<TpdFinEntAccountsLine *> sorted;
    for (int i = 0; i < lines->GetCount(); ++i)
        sorted.push_back(static_cast<TpdFinEntAccountsLine *>(lines->Item(i)));
    const auto key = [](TpdFinEntAccountsLine *line) {
        return std::make_tuple(line->RabotyName(), line->Cost(), line->PercentNds());
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](TpdFinEntAccountsLine *a, TpdFinEntAccountsLine *b) { return key(a) < key(b); });
    // Copies in that order: the document keeps its own lines.
    TFWPtr<TPDList> printed(TPDList::Class().Create(GetSession(), &TpdFinEntAccountsLine::Class()));
    for (TpdFinEntAccountsLine *line : sorted) {
        TFWPtr<TpdFinEntAccountsLine> copy(TFWObject::Create<TpdFinEntAccountsLine>(GetSession()));
        copy->Assign(line);
        // release hands the copy over to the list; the smart pointer would otherwise delete it at
        // the end of the pass.
        printed->AppendObject(copy.release());
    }
    return printed.release();
}

TFormFinEntAccountsDocRepNds::TFormFinEntAccountsDocRepNds(QWidget *owner) : TFormFinEntAccountsDocRepBase(owner)
{
    setWindowTitle(QStringLiteral("Счет фактура по НДС"));
}

// Each class is looked up before it is registered, so a repeated call adds nothing twice and an
// earlier registration under the same name is kept.
void RegisterWorkInvoiceForms()
{
    // The plain journal opens the write-offs' node.
    if (!FindFormClass(TFormFinEntAccountsDoc::Class().ClassName()))
        RegisterFormClass(TFormFinEntAccountsDoc::Class(), QStringLiteral("Счета за работу"));
    if (!FindFormClass(TFormFinEntAccountsDocBN::Class().ClassName()))
        RegisterFormClass(TFormFinEntAccountsDocBN::Class(), QStringLiteral("Счета клиентам"));
    if (!FindDocDialogForm(TFormFinEntAccountsDocDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntAccountsDocDlg::Class(), QStringLiteral("Списание"));
    if (!FindDocDialogForm(TFormFinEntAccountsDocDlgBn::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntAccountsDocDlgBn::Class(), QStringLiteral("Счет за услуги б/н"));
    const std::pair<const TReportFormClass *, QString> reports[] = {
        {&TFormFinEntAccountsDocRepAct::Class(), QStringLiteral("Печатная форма акта выполненных работ")},
        {&TFormFinEntAccountsDocRepNds::Class(), QStringLiteral("Печатная форма счет-фактуры по НДС")},
    };
    // A printed form is entered in two registries, as a report and as an ordinary form. Each is
    // tested separately, so one already present does not hold back the other.
    for (const auto &[form, caption] : reports) {
        if (!FindReportForm(form->ClassName()))
            RegisterFlowReportForm(*form, caption);
        if (!FindFormClass(form->ClassName()))
            RegisterFormClass(*form, caption);
    }
}
