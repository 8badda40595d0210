/*
 * Runs the journal of salary cash documents and the card on which one such document is edited. The
 * journal is a read-only grid, while the card joins a head bound to the document's fields with a
 * grid of its contract lines. Opening a card goes through OpenEditing, which fills in defaults for
 * a new document and then loads the lines; saving relies on ValidateInput for the head and on
 * ApplyChanges to total and store the lines. Head, grid and pick dialogs all work on the same
 * working copy, so pending edits have to be posted before that copy is checked or stored.
 * RegisterSalaryCashForms makes the journal and the two card variants known to the form
 * registries.
 */
#include "salary/inv_salary_cash.h"

#include "contracts/fin_contract.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "model/flow_process.h"
#include "moneyold/fin_money_old.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// Reference book numbers behind the three button columns of the card's grid: employee, contract
// and financial article. The books used by the head fields are passed to AddPick as plain numbers
// instead.
constexpr int SalaryCashOrgBook = 6001;
constexpr int SalaryCashContractsBook = 12003;
constexpr int SalaryCashArticlesBook = 12015;

const QString SalaryCashWarning = QStringLiteral("Предупреждение");

} // namespace

// --- "Зарплата" ---

class TFormSalary::TBehaviour : public TFormBehaviour<TFormSalary, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The salary documents of the journal's node, as the node's owner filter allows.
    TPDList *CreateDefaultList() override
    {
        // The node's processes are the list's own condition: only the owner
        // filter and the list's conditions go over the documents.
        return TpdFinKassaList::CreateKassaListByNum(List().Session(), List().BaseWhereCondition(),
                                                     TFormSalary::GetTreeID());
    }
    // The columns read processes, cashiers, organisations, currencies and
    // subdivisions: each table is read whole once rather than row by row.
    void BeforeLoadList() override
    {
        TDMSession *session = List().Session();
        for (const TPDClass *pdClass :
             {&TpdProcessIn::Class(), &TpdMol::Class(), &TpdOrg::Class(), &TpdCurrency::Class(), &TpdPdr::Class()})
            session->GetDMObjectForClass(pdClass)->LoadAllToCache(*pdClass);
    }
};

TFormSalary::TFormSalary(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(QStringLiteral("Зарплата"));
    ListController().SetObjectClass(&TpdFinKassa::Class());
    ListController().SetListClass(&TpdFinKassaList::Class());
    const std::pair<const char *, const char *> columns[] = {{"Номер", "Num"},
                                                             {"Дата", "Dat"},
                                                             {"Подразделение", "PdrSrcName"},
                                                             {"Ф.И.О.", "MolSrcName"},
                                                             {"Валюта", "CurrencyKod"},
                                                             {"Курс", "Course"},
                                                             {"Примечание", "Rem"},
                                                             {"Сумма", "PSum"},
                                                             {"Владелец", "Owner"},
                                                             {"Время изменения", "ChangeTime"}};
    // Captions hold Cyrillic text and are decoded as UTF-8, while field names are plain ASCII, for
    // which Latin-1 is enough.
    for (const auto &[caption, field] : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        // Column hands its settings to a local copy here, so the changes take effect only through
        // UpdateColumn.
        TGridColumn column = Grid()->Column(index);
        column.ReadOnly = true;
        // Owner and ChangeTime are still added to the grid, but start hidden.
        column.Visible = column.FieldName != QLatin1String("Owner") && column.FieldName != QLatin1String("ChangeTime");
        Grid()->UpdateColumn(index, column);
    }
}

// The caller receives ownership of the behaviour, which keeps a pointer to this form and so must
// not outlive it.
std::unique_ptr<TListBehaviour> TFormSalary::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the cards ---

class TFormSalaryDlg::TBehaviour : public TFormBehaviour<TFormSalaryDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The rows are the document's contract lines.
    void LoadList() override
    {
        // The dataset is closed before its list is swapped. Without a document it stays closed,
        // and CurrentLine then returns null because it tests Active.
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        TpdFinKassa *doc = Owner().Document();
        if (!doc)
            return;
        rows->SetPDList(doc->MoneyDocContractList());
        rows->Open();
    }
};

// Builds one layout for both directions of payment. The incoming flag changes two things only:
// whether the cashier group is shown, and whether the sum column is bound to PsumIn or PsumOut.
TFormSalaryDlg::TFormSalaryDlg(QWidget *owner, bool incoming) : TFormBaseGridDetailsDB(owner)
{
    ListController().SetObjectClass(&TpdFinMoneyDocContract::Class());
    ListController().SetListClass(&TpdFinMoneyDocContractList::Class());
    auto *head = new QVBoxLayout(PanelHead());
    auto *processGroup = new QGroupBox(QStringLiteral("Бизнесс-процесс"), PanelHead());
    processGroup->setObjectName(QStringLiteral("gbProcess"));
    auto *processRows = new QFormLayout(processGroup);
    TqrbDBButtonEdit *process = AddPick(processGroup, QStringLiteral("edProcess"), QStringLiteral("FlowProcessName"),
                                        QStringLiteral("FlowProcessInID"), 6032);
    // The list value is a semicolon-separated set of three field paths that go through the
    // document's process, not fields of the document itself.
    process->SelectPDListNum = 14;
    process->SelectPDListValue = QStringLiteral("FlowProcessIn.TreeNum;FlowProcessIn.PDSClass;FlowProcessIn.Form");
    process->SelectReadOnly = true;
    processRows->addRow(QString(), process);
    head->addWidget(processGroup);

    auto *rows = new QFormLayout();
    head->addLayout(rows);
    const auto addEdit = [&](QFormLayout *layout, const QString &name, const QString &caption, const QString &field,
                             bool readOnly) {
        auto *edit = new TqrbDBEdit(PanelHead());
        edit->setObjectName(name);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        edit->SetReadOnly(readOnly);
        layout->addRow(caption, edit);
        return edit;
    };
    addEdit(rows, QStringLiteral("edNum"), QStringLiteral("Номер"), QStringLiteral("Num"), false);
    auto *date = new TqrbDBDateEdit(PanelHead());
    date->setObjectName(QStringLiteral("edDat"));
    date->SetDataSource(DatasetHead());
    date->SetDataField(QStringLiteral("Dat"));
    rows->addRow(QStringLiteral("Дата"), date);

    auto *cashier = new QGroupBox(QStringLiteral("Кассир"), PanelHead());
    cashier->setObjectName(QStringLiteral("gbCashier"));
    auto *cashierRows = new QFormLayout(cashier);
    cashierRows->addRow(
        QStringLiteral("Подразделение"),
        AddPick(cashier, QStringLiteral("edPdrSrc"), QStringLiteral("PdrSrcName"), QStringLiteral("PdrSrcId"), 6002));
    TqrbDBButtonEdit *mol =
        AddPick(cashier, QStringLiteral("edMolSrc"), QStringLiteral("MolSrcName"), QStringLiteral("MolSrcId"), 6003);
    // The list value names PdrSrcID, the subdivision that the edPdrSrc pick above sets, so the
    // choice of cashier is tied to the chosen subdivision.
    mol->SelectPDListNum = 11;
    mol->SelectPDListValue = QStringLiteral("PdrSrcID");
    cashierRows->addRow(QStringLiteral("Ф.И.О."), mol);
    head->addWidget(cashier);
    // The group is hidden rather than left out, so its edits exist and stay bound to the head on
    // an incoming card too.
    cashier->setVisible(!incoming);

    auto *money = new QFormLayout();
    head->addLayout(money);
    TqrbDBButtonEdit *currency = AddPick(PanelHead(), QStringLiteral("edCurrency"), QStringLiteral("CurrencyKod"),
                                         QStringLiteral("CurrencyId"), 6009);
    // Replaces the refresh setting given by AddPick: a new currency also has to bring its code and
    // Course, and the Course edit below is read-only.
    currency->SetSelectFieldRefresh(QStringLiteral("CurrencyID;CurrencyKod;Course"));
    // Currency codes are forced to upper case while typing. Qt emits textEdited for user input but
    // not for setText, so the handler does not call itself. setText moves the cursor to the end,
    // hence the saved position: typing "u" in front of "SD" gives "USD" with the cursor back at 1,
    // not at 3.
    connect(currency, &QLineEdit::textEdited, currency, [currency](const QString &text) {
        if (text != text.toUpper()) {
            const int at = currency->cursorPosition();
            currency->setText(text.toUpper());
            currency->setCursorPosition(at);
        }
    });
    money->addRow(QStringLiteral("Валюта"), currency);
    addEdit(money, QStringLiteral("edCourse"), QStringLiteral("Курс"), QStringLiteral("Course"), true);
    addEdit(money, QStringLiteral("edRem"), QStringLiteral("Примечание"), QStringLiteral("Rem"), false);

    TGridView *grid = Grid();
    grid->SetShowRowNumbers(true);
    // Adds a column, sets its kind through a copy that is written back, and returns the index,
    // which the article column needs for its pick handler.
    const auto column = [this, grid](const QString &caption, const QString &field, TGridColumnKind kind) {
        const int index = AddDesignedColumn(caption, field);
        TGridColumn value = grid->Column(index);
        value.Kind = kind;
        grid->UpdateColumn(index, value);
        return index;
    };
    column(QStringLiteral("Сотрудник"), QStringLiteral("OrgName"), TGridColumnKind::Button);
    column(QStringLiteral("Договор/ приложение"), QStringLiteral("ContractName"), TGridColumnKind::Button);
    const int article =
        column(QStringLiteral("Фин. статья"), QStringLiteral("FinArticleShortName"), TGridColumnKind::Button);
    // The article column gets its own button handler here, which is why the click handler below
    // deals only with OrgName and ContractName.
    PickOnGridButton(this, article, SalaryCashArticlesBook, QStringLiteral("FinArticleId"),
                     QStringLiteral("FinArticleShortName"));
    column(QStringLiteral("Сумма"), incoming ? QStringLiteral("PsumIn") : QStringLiteral("PsumOut"),
           TGridColumnKind::Currency);
    // Columns are told apart by field name, not by index, so reordering the column calls above
    // does not break the dispatch. On a read-only card the buttons do nothing.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int index, int) {
        if (IsReadOnly())
            return;
        const QString field = Grid()->Column(index).FieldName;
        if (field == QLatin1String("OrgName"))
            Guarded([this] { PickEmployee(); });
        else if (field == QLatin1String("ContractName"))
            Guarded([this] { PickContract(); });
    });
}

// Creates a head edit that displays one field and selects into another: shown is the visible text,
// idField the reference behind it, bookNum the book to choose from. The caller places the edit in
// a layout and may override the selection settings afterwards, as the process, cashier and
// currency edits do.
TqrbDBButtonEdit *TFormSalaryDlg::AddPick(QWidget *panel, const QString &name, const QString &shown,
                                          const QString &idField, int bookNum)
{
    auto *edit = new TqrbDBButtonEdit(panel);
    edit->setObjectName(name);
    edit->SelectTreeNum = bookNum;
    edit->SetSelectFieldID(idField);
    edit->SetSelectFieldRefresh(QStringLiteral("1"));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(shown);
    return edit;
}

std::unique_ptr<TListBehaviour> TFormSalaryDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Gives null when there is no working copy or it is of another class, so callers test the result
// before using it.
TpdFinKassa *TFormSalaryDlg::Document() const
{
    return dynamic_cast<TpdFinKassa *>(WorkingCopy());
}

// The row under the grid cursor, or null when the dataset is closed or the current object is not a
// contract line. The pointer is worth fetching again after a dialog that may change the row.
TpdFinMoneyDocContract *TFormSalaryDlg::CurrentLine() const
{
    TPDListDataset *rows = ListController().Dataset();
    return rows && rows->Active() ? dynamic_cast<TpdFinMoneyDocContract *>(rows->GetCurrentObject()) : nullptr;
}

// Rereads the head edits from the dataset. It is needed after values are set directly on the
// document, since that path does not go through the edits. The search also descends into the group
// boxes; edits without a data source are skipped.
void TFormSalaryDlg::ShowHeadValues()
{
    for (TqrbDBEdit *edit : PanelHead()->findChildren<TqrbDBEdit *>())
        if (edit->Core().DataSource() && DatasetHead()->Active())
            edit->Core().Reload();
}

// The base class opens the card first, and only then is the document looked at. Number and
// currency are filled in for a new document only, so an existing one keeps its stored values. The
// lines are loaded last, and not at all without a document.
void TFormSalaryDlg::OpenEditing()
{
    TFormBaseGridDetailsDB::OpenEditing();
    TpdFinKassa *doc = Document();
    if (!doc)
        return;
    if (!doc->FlowProcessInID().isNull())
        setWindowTitle(doc->FlowProcessIn()->Name());
    if (GetEditMode() == emAdd) {
        doc->SetNum(doc->GetNextNumber());
        auto *current = dynamic_cast<TpdFinMoneyDoc *>(GetContextObject());
        // A new document takes the currency of the money document it was opened from. If the
        // context is no such document, or that document has no currency, GetCurrencyId supplies
        // the default.
        doc->SetCurrencyId(current && !current->CurrencyId().isNull() ? current->CurrencyId() : GetCurrencyId());
        ShowHeadValues();
    }
    ListController().LoadList();
}

bool TFormSalaryDlg::ValidateInput()
{
    TpdFinKassa *doc = Document();
    if (!doc)
        return TFormBaseGridDetailsDB::ValidateInput();
    // Values still being edited in the head must be posted first, or the checks below would read
    // the old ones.
    if (DatasetHead()->Active() && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    QString refusal;
    // The first failing check decides the message. The empty date comes first because the other
    // two checks use the date. The base validation runs only when all three pass.
    if (doc->Dat().value() <= 0)
        refusal = QStringLiteral("Не введена дата");
    else if (!IsDateInWorkPeriod(doc->Dat()))
        refusal = QStringLiteral("Документ не попадает в рабочий период");
    else if (doc->NumberExists(doc->Num(), doc->Dat()))
        refusal = QStringLiteral("Номер документа должен быть уникален");
    if (refusal.isEmpty())
        return TFormBaseGridDetailsDB::ValidateInput();
    FormMessage(SalaryCashWarning, refusal, TMsgKind::Warning);
    return false;
}

// Stores the document and then its lines. In view mode, or without a salary document, everything
// is left to the base class.
bool TFormSalaryDlg::ApplyChanges()
{
    TpdFinKassa *doc = Document();
    if (!doc || GetEditMode() == emView)
        return TFormBaseGridDetailsDB::ApplyChanges();
    TPDListDataset *rows = ListController().Dataset();
    // The row being edited has to be posted before the total is taken: with 100 posted and 250
    // still in the editor, the sum would otherwise miss the 250.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    // The total is set before the base class stores the document, so that it is saved together
    // with the head. If that save fails, the method returns before any line is written.
    TpdFinMoneyDoc::SetPsumFromContractLines(doc);
    if (!TFormBaseGridDetailsDB::ApplyChanges())
        return false;
    // The lines refer to the stored document: they are written after it.
    TpdFinMoneyDocContractList *lines = doc->MoneyDocContractList();
    // The document's ID is put on every line, new or old, so that lines added on the card point to
    // it before SaveAll.
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetMoneyDocId(doc->GetID());
    lines->SaveAll();
    return true;
}

void TFormSalaryDlg::PickEmployee()
{
    TpdFinMoneyDocContract *line = CurrentLine();
    if (!line)
        return;
    // KeyValue works both ways: it takes the line's present organisation into the dialog and
    // brings the choice back.
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = line->OrgID().toDouble();
    if (!SelectFromReferenceBook(SalaryCashOrgBook, params))
        return;
    // The choice may come back as a single value or as a list; from a list only the first entry is
    // used, since a line holds one employee.
    const TObjectID picked = IDFromValue(
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue);
    if (picked.isNull())
        return;
    TPDListDataset *rows = ListController().Dataset();
    // Edit is called only when the row is not already being edited, so changes begun in other
    // cells of the row are kept.
    if (!rows->IsEditing())
        rows->Edit();
    rows->FieldByName(QStringLiteral("OrgID"))->SetAsVariant(IDToStr(picked));
    MarkModified();
    Grid()->Table()->viewport()->update();
}

void TFormSalaryDlg::PickContract()
{
    TpdFinKassa *doc = Document();
    TpdFinMoneyDocContract *line = CurrentLine();
    if (!doc || !line)
        return;
    // The values are passed by position: organisation, process name, date, currency and document
    // number. Their order is part of the call and must not be changed on its own.
    const QVariantList values{line->OrgID().toDouble(), doc->FlowProcessName(), QVariant::fromValue(doc->DatWire()),
                              doc->CurrencyId().toDouble(), doc->Num()};
    TPDListDataset *rows = ListController().Dataset();
    // Keeps the old contract by value, so that it can still be compared after the pick has changed
    // the line.
    const TObjectID before = line->ContractId();
    PickReferenceValueFiltered(GetSession(), rows, SalaryCashContractsBook, QStringLiteral("ContractId"),
                               QStringLiteral("ContractName"), 0, values, QString(), false);
    // The line is fetched again because the pick works on the dataset and the earlier pointer may
    // no longer be the current row.
    line = CurrentLine();
    // Choosing the same contract again changes nothing: if the line had contract 15 and 15 is
    // picked, an article set by hand survives. Picking 20 goes on to take the article of contract
    // 20.
    if (!line || line->ContractId().isNull() || line->ContractId() == before)
        return;
    // A contract without an article leaves the line's article as it was rather than clearing it.
    if (const TObjectID article = line->Contract()->FinArticleID(); !article.isNull()) {
        if (!rows->IsEditing())
            rows->Edit();
        rows->FieldByName(QStringLiteral("FinArticleId"))->SetAsVariant(IDToStr(article));
    }
    MarkModified();
    Grid()->Table()->viewport()->update();
}

// Each form is looked up before it is registered, so a repeated call adds nothing twice. The
// journal goes to the form class registry, the two cards to the document dialog registry with
// their captions.
void RegisterSalaryCashForms()
{
    if (!FindFormClass(TFormSalary::Class().ClassName()))
        RegisterFormClass(TFormSalary::Class(), QString());
    for (const auto &[form, caption] : {std::pair{&TFormSalaryDlgIn::Class(), QStringLiteral("Начисление зарплаты")},
                                        std::pair{&TFormSalaryDlgOut::Class(), QStringLiteral("Выдача зарплаты")}}) {
        if (!FindDocDialogForm(form->ClassName(), true))
            RegisterDocDialogForm(*form, caption);
    }
}
