/*
 * Runs the cash shift report: a journal of reports, and a card that carries one shift from opening
 * to the Z report. A click in the side bar starts an operation that makes a check tied to the
 * report, and then the grid is reloaded. Rests are read by SQL per report, and a register client
 * is made anew for each device action. A filled FrDat means the shift is closed; ApplyLocks and
 * several handlers test it. A transaction guard rolls back unless Commit is reached, so an early
 * return or an exception drops what was written under it.
 */
#include "cashreports/cd_cash_report.h"

#include "cashreports/cd_cash_report_print.h"

#include "checkcards/cd_check_cards.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_progress.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fiscal/fin_fiscal.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "kassabooks/fin_kassa_books.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "model/flow_books.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "rates/ref_currency.h"
#include "receipts/cd_check_window.h"
#include "receipts/cd_check_xml.h"
#include "receipts/cd_print_check.h"
#include "receipts/fin_check.h"
#include "script/script_value.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString JournalCaption = QStringLiteral("Кассовые отчеты");
const QString CardCaption = QStringLiteral("Фискальный отчет");
const QString CardRegistryCaption = QStringLiteral("Кассовый отчет");
const QString QuestionCaption = QStringLiteral("Вопрос");
const QString MessageCaption = QStringLiteral("Сообщение");
const QString RestsCaption = QStringLiteral("Остатки наличных денежных средств");
const QString CrLf = QStringLiteral("\r\n");
// The comma asks for thousands groups and the # places drop trailing zeros, so 1500.50 is shown
// with one decimal and 1500 with none.
const QString AmountFormat = QStringLiteral(",0.#######");
// Cash check types share a table with other small books. This value of TableName tells their rows
// apart in CashCheckType.
const QString CashTypeTable = QStringLiteral("FIN_CHECK_TYPE_CASH");
const QString CashPayType = QStringLiteral("CA");
// Compared with the SaleTable of a check's line to recognise a ticket when a check is cancelled.
const QString TicketTable = QStringLiteral("SCS_SALE");
const QString EmergencyCode = QStringLiteral("-801");
const QString CorrectCode = QStringLiteral("FR_CORRECT");
const QString CorrectName = QStringLiteral("Корректировка");
constexpr int CorrectIcon = 29;
// The flow type's short name of a money operation counted from the rests.
const QString ByRestsFlowType = QStringLiteral("-");
// Operation kinds of a fiscal record: a correction in or out.
constexpr int CorrectionIn = 11;
constexpr int CorrectionOut = 12;
// The document log's change kind of the card's own records.
constexpr int LogChange = 1;

QString Amount(double value)
{
    return ScriptFormatFloat(AmountFormat, value);
}

// No is the default button and only mrYes counts, so closing the question in another way is a
// refusal.
bool AskYes(const QString &text, TMsgKind kind = TMsgKind::Confirmation, const QString &caption = QuestionCaption)
{
    return FormAsk(caption, text, kind, mbYes | mbNo, mbNo) == mrYes;
}

// One row of a rest query: the currency code and its amount.
struct TRest
{
    // May also be the register's own code for the national currency, which CurrencyOfCode
    // translates.
    QString code;
    // Signed. CloseShift answers an amount of zero or more with a collection and a negative one
    // with paying cash in.
    double amount = 0;
};

// The report's identifier is given twice, as a bound parameter and as a script variable. Columns
// are read by position, so a query file must return the code first and the amount second. The rows
// are copied and the query closed before returning, so callers can run other statements while they
// walk the list. An empty list is taken by the callers as nothing left to settle.
QList<TRest> RestRows(TDMSession *session, const QString &queryName, TObjectID reportId)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("ReportID"), QVariant::fromValue(reportId));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinCheck::Class(), query.get(), QVariantList{QVariant::fromValue(reportId)},
                     QVariantList{QStringLiteral("ReportID")}, queryName, &params);
    QList<TRest> rows;
    for (query->First(); !query->Eof(); query->Next())
        rows.append({query->RawValue(0).toString(), query->RawValue(1).toDouble()});
    query->Close();
    return rows;
}

// The sign is dropped: a rest of -150 reads as 150. The lines are joined by CrLf with none after
// the last, so callers add their own before further text.
QString RestLines(const QList<TRest> &rests)
{
    QStringList lines;
    for (const TRest &rest : rests)
        lines << QStringLiteral("Валюта ") + rest.code + QStringLiteral(" сумма ") + Amount(std::fabs(rest.amount));
    return lines.join(CrLf);
}

// The currency of a rest's code: the register keeps the national one under a
// code of its own.
TObjectID CurrencyOfCode(TDMSession *session, const QString &code)
{
    // The national code is answered without a search, as the currency book may hold that currency
    // under another code. An unknown code throws instead of giving a null identifier. Both callers
    // are inside a transaction guard at that point, so what they have written is rolled back.
    if (code == TFormBaseSalesRegister::NationalRestCode)
        return GetCurrencyId();
    auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(session));
    if (currency->LoadByFilterValues(QStringLiteral("Kod"), {code}) && currency->HasID())
        return currency->GetID();
    throw Exception(QStringLiteral("Не найдена валюта с кодом ") + code);
}

// The process of an identifier; null when there is none.
TpdProcessIn *FindProcess(TDMSession *session, TObjectID id)
{
    // On success the object is released to the caller, who has to free it; the callers put it into
    // a TFWPtr. When no row is found, the owning pointer frees the object here.
    if (id.isNull())
        return nullptr;
    auto process = MakeOwned(TFWObject::Create<TpdProcessIn>(session));
    // A row that is not there leaves the object without an identifier.
    process->Load(id);
    return process->GetID().isNull() ? nullptr : process.release();
}

TObjectID ConstProcessId(const QString &code)
{
    // The system constant holds the process's identifier as text. Blanks around it are cut before
    // the conversion.
    return ConstTextToId(GetConstStr(code).trimmed());
}

// The check type of a cash operation: the row named after the process,
// made with the process's code the first time.
TObjectID CashCheckType(TDMSession *session, TObjectID processId)
{
    // The search key is the pair of table name and process name, not the process's identifier.
    // After a process is renamed, its next cash operation therefore makes a new type row, and
    // older checks keep the former one.
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processId));
    auto type = MakeOwned(TFWObject::Create<TpdFormBaseNsi>(session));
    if (type->LoadByFilterValues(QStringLiteral("TableName;Name"), {CashTypeTable, process->Name()}) && type->HasID())
        return type->GetID();
    // The object of the failed search is replaced by a fresh one, so nothing the search left in it
    // can get into the new row.
    type.reset(TFWObject::Create<TpdFormBaseNsi>(session));
    type->SetTableName(CashTypeTable);
    type->SetName(process->Name());
    type->SetKod(process->Kod());
    type->Save();
    return type->GetID();
}

// The cash payment type a cash operation is paid with.
void GiveCashPayType(TpdFinCheck *check)
{
    // When the book has no payment type with this key, the check is left as it was and no error is
    // raised.
    auto cash = MakeOwned(TFWObject::Create<TpdTypePay>(check->GetSession()));
    if (!cash->LoadByKeyValue(CashPayType) || !cash->HasID())
        return;
    check->SetTypePayId(cash->GetID());
    // The loading mark is on for this one assignment and taken off at once. The value 1 is put
    // into the check's own payment type object; this function does not save it to the book.
    check->TypePay()->SetLoading(true);
    check->TypePay()->SetTypeKassaCheck(1);
    check->TypePay()->SetLoading(false);
}

QString OperatorName(TDMSession *session)
{
    // The person working now, taken from the session. CashierName below gives the person recorded
    // in the report, and the two may differ: the register's X and Z reports get the first, the
    // cash report the second. Both give an empty text when there is nobody.
    auto *mol = dynamic_cast<TpdEmployes *>(GetMol(session));
    return mol ? mol->Name() : QString();
}

QString CashierName(TpdFinCheckReport *report)
{
    return report->MolId().isNull() ? QString() : report->Mol()->Name();
}

// Shows the wait window for the lifetime of the object.
class TWaitWindow
{
public:
    // Showing in the constructor and hiding in the destructor keeps the pair together even if
    // printing throws. Copies are forbidden because each copy would hide the window once more.
    explicit TWaitWindow(const QString &caption)
    {
        ShowWaitForm();
        WaitFormProgress(caption, 0, 0);
    }
    ~TWaitWindow() { HideWaitForm(); }
    TWaitWindow(const TWaitWindow &) = delete;
    TWaitWindow &operator=(const TWaitWindow &) = delete;
};

// The check as the report's log names it: number, type, currency, amount.
QString CheckLogText(TpdFinCheck *check)
{
    // Null references become empty texts instead of being loaded. Number 15, type Возврат, code
    // USD and amount 20 give "15 Возврат USD 20"; without a type, two blanks stand side by side.
    const QString typeName = check->FinCheckTypeId().isNull() ? QString() : check->FinCheckType()->Name();
    const QString currency = check->CurrencyPayId().isNull() ? QString() : check->CurrencyPay()->Kod();
    return QString::number(check->Num()) + QStringLiteral(" ") + typeName + QStringLiteral(" ") + currency +
           QStringLiteral(" ") + Amount(check->PsumPay());
}

// Runs a statement script of the checks: its values bound as parameters
// and given to the script as variables.
void RunCheckScript(TDMSession *session, const QString &queryName, const TSQLParams &params, const QVariantList &values,
                    const QVariantList &names)
{
    // Values and names are matched by position, so the two lists must have the same order. No
    // transaction is opened here; both callers hold one, so that the script's changes and the log
    // record are stored together.
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinCheck::Class(), query.get(), values, names, queryName, &params);
    query->Close();
}

TCashReportRegisterFactory &RegisterFactory()
{
    // A static inside a function is made on first use, so the factory can be set at any moment of
    // start-up. While it is empty, Register() makes the network client.
    static TCashReportRegisterFactory factory;
    return factory;
}

} // namespace

// Replaces the source of register clients for all cards at once. An empty factory brings back the
// network client.
void SetCashReportRegisterFactory(TCashReportRegisterFactory factory)
{
    RegisterFactory() = std::move(factory);
}

// --- the journal ---

TFormFinCheckReport::TFormFinCheckReport(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(JournalCaption);
    // The journal sits on a general document list, so the controller is told here which record and
    // list classes to load.
    ListController().SetObjectClass(&TpdFinCheckReport::Class());
    ListController().SetListClass(&TpdFinCheckReportList::Class());
    struct TReportColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TReportColumn columns[] = {
        {"Номер", "Num", K::Number},
        {"Дата", "Dat", K::Date},
        {"Регистратор №", "FrNum", K::Text},
        {"Смена открыта", "FrOpenDat", K::DateTime},
        {"Смена закрыта", "FrDat", K::DateTime},
        {"№ Z-отчета", "ZNum", K::Number},
    };
    TGridView *grid = Grid();
    for (const TReportColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = grid->Column(index);
        column.Kind = c.kind;
        // Every journal column is read-only, number and date included, so a cell cannot be typed
        // over in the list.
        column.ReadOnly = true;
        grid->UpdateColumn(index, column);
    }
}

void TFormFinCheckReport::WindowActivated()
{
    if (RefreshOnActivate)
        RefreshExecute(true);
}

void TFormFinCheckReport::changeEvent(QEvent *event)
{
    TFormFlowcxDoc2::changeEvent(event);
    // Qt sends ActivationChange when a window gains activation and also when it loses it, so
    // isActiveWindow() picks out the gain. FirstShowDone holds the refresh back until the window
    // has been shown once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstShowDone)
        Guarded([this] { WindowActivated(); });
}

// --- the controller of a report's checks ---

TProcOperCheck::TProcOperCheck(TObjectID reportId) : TProcOperationsDoc(TListGeneration::CxGrid()), m_reportId(reportId)
{}

// Supplies the process when the caller has set ProcessInID, so that adding a check from the side
// bar does not ask for one. In all other cases the base decides.
TpdProcessIn *TProcOperCheck::GetProcessIn(TpdFlowDoc *doc)
{
    if (!ProcessIn() && Kind == pkAdd && !ProcessInID.isNull()) {
        // The caller named the process: nothing is asked.
        const int kind = Kind;
        // For the length of the base call the operation poses as an edit by identifier, which
        // makes the base use ProcessInID. The real kind has to come back afterwards, because
        // PrepareParamsEdit ties a check to the report only for pkAdd.
        Kind = pkEdit;
        ByIdentifier = true;
        TpdProcessIn *process = TProcOperationsDoc::GetProcessIn(doc);
        Kind = kind;
        ByIdentifier = false;
        return process;
    }
    return TProcOperationsDoc::GetProcessIn(doc);
}

TParamsFlowEdit *TProcOperCheck::CreateParamsEdit()
{
    // With a list form present the preparing is left to it. The card starts operations without
    // one, so it is done here with a null form; otherwise a new check would miss its report.
    TParamsFlowEdit *params = TProcOperationsDoc::CreateParamsEdit();
    // A card that runs its checks is no list: the parameters are prepared here.
    if (!ListForm())
        PrepareParamsEdit(params, nullptr, Kind);
    return params;
}

void TProcOperCheck::PrepareParamsEdit(TParamsFlowEdit *params, TFormBaseCxGrid *form, int kind)
{
    TProcOperationsDoc::PrepareParamsEdit(params, form, kind);
    // Only a new check gets the report. One opened for editing or viewing keeps the link it has,
    // and an operation made without a report changes nothing.
    if (kind != pkAdd || m_reportId.isNull())
        return;
    // The edited object may be of another document class; then the cast gives null and no link is
    // set.
    if (auto *check = dynamic_cast<TpdFinCheck *>(params->EditObject))
        check->SetFinCheckReportId(m_reportId);
}

// --- the card ---

TFormFinCheckReportDlg::TFormFinCheckReportDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(CardCaption);
    // Makes a text editor bound to the head dataset. The parent widget owns it, and the object
    // name lets other code find it as a child.
    auto addEdit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *edit = new TqrbcxDBEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        return edit;
    };
    m_pdr = addEdit(PanelHead(), "edPdr", QStringLiteral("Pdr.Name"));
    m_pdr->SetReadOnly(true);
    AddHeadRow(QStringLiteral("Подразделение"), m_pdr);
    m_mol = addEdit(PanelHead(), "edMol", QStringLiteral("Mol.Name"));
    m_mol->SetReadOnly(true);
    AddHeadRow(QStringLiteral("Кассир (менеджер)"), m_mol);

    auto *fiscal = new QGroupBox(QStringLiteral("Фискальные отчеты"), PanelHead());
    fiscal->setObjectName(QStringLiteral("gbFiscal"));
    m_fiscalGroup = fiscal;
    auto *fiscalRows = new QVBoxLayout(fiscal);
    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const char *name, const QString &caption, const QString &hint) {
        auto *button = new QPushButton(caption, fiscal);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        buttons->addWidget(button);
        return button;
    };
    m_rest = addButton("btFiscalRest", QStringLiteral("Остатки"), QStringLiteral("Печать остатков"));
    m_x = addButton("btCheckPrintX", QStringLiteral("X - отчет"), QStringLiteral("Печать X - отчета"));
    m_z = addButton("btCheckPrint", QStringLiteral("Z - отчет"),
                    QStringLiteral("Закрытие смены и печать Z- отчета (Остатки денежных средств должны быть равны 0)"));
    m_closeFr = addButton("btCloseFr", QStringLiteral("Аварийное акрытие"),
                          QStringLiteral("Аварийное закрытие смены (правый клик для активации)"));
    // The button starts hidden and disabled. ApplyLocks shows it to the register's administrators
    // in fiscal mode, or in developer mode.
    m_closeFr->setVisible(false);
    m_closeFr->setEnabled(false);
    // With this policy Qt reports a right click as customContextMenuRequested, the signal that
    // arms the button. Without it btCloseFrClick would go on returning at its first test.
    m_closeFr->setContextMenuPolicy(Qt::CustomContextMenu);
    m_openShift = addButton("btOpenShift", QStringLiteral("Открыть смену"), QStringLiteral("Открыть новую смену"));
    fiscalRows->addLayout(buttons);
    auto *fields = new QFormLayout;
    m_frNum = addEdit(fiscal, "edFrNum", QStringLiteral("FrNum"));
    m_frNum->SetReadOnly(true);
    fields->addRow(QStringLiteral("Регистратор №"), m_frNum);
    m_frOpenDat = addEdit(fiscal, "edFrOpenDat", QStringLiteral("FrOpenDat"));
    m_frOpenDat->SetReadOnly(true);
    fields->addRow(QStringLiteral("Смена открыта"), m_frOpenDat);
    m_frDat = addEdit(fiscal, "edFrDat", QStringLiteral("FrDat"));
    m_frDat->SetReadOnly(true);
    fields->addRow(QStringLiteral("Смена закрыта"), m_frDat);
    m_zNum = addEdit(fiscal, "edZNum", QStringLiteral("ZNum"));
    fields->addRow(QStringLiteral("№ Z-отчета"), m_zNum);
    fiscalRows->addLayout(fields);
    // The cast is unchecked: it relies on the head panel having a form layout.
    static_cast<QFormLayout *>(PanelHead()->layout())->addRow(fiscal);

    connect(m_rest, &QPushButton::clicked, this, [this] { Guarded([this] { btFiscalRestClick(); }); });
    connect(m_x, &QPushButton::clicked, this, [this] { Guarded([this] { btCheckPrintXClick(); }); });
    connect(m_z, &QPushButton::clicked, this, [this] { Guarded([this] { btCheckPrintClick(); }); });
    connect(m_closeFr, &QPushButton::clicked, this, [this] { Guarded([this] { btCloseFrClick(); }); });
    connect(m_closeFr, &QWidget::customContextMenuRequested, this,
            [this] { Guarded([this] { btCloseFrContextPopup(); }); });
    connect(m_openShift, &QPushButton::clicked, this, [this] { Guarded([this] { btOpenShiftClick(); }); });

    // The side bar of operations, beside the grid.
    m_oper = new QToolBox(ClientArea());
    m_oper->setObjectName(QStringLiteral("edOper"));
    m_oper->setMinimumWidth(180);
    const QStringList groups{QStringLiteral("Денежные операции"), QStringLiteral("Услуги"),
                             QStringLiteral("Операции без чека"), QStringLiteral("Печатные формы"),
                             QStringLiteral("Администратор")};
    // The position of a caption is the page's index and also the group number that the gr
    // constants name, so captions and constants must keep the same order. One list in m_items is
    // added per page, and row n of a page belongs to entry n of its list.
    for (int group = 0; group < groups.size(); ++group) {
        auto *items = new QListWidget(m_oper);
        items->setObjectName(QStringLiteral("edOperGroup") + QString::number(group));
        m_oper->addItem(items, groups.at(group));
        m_items.append(QList<QPair<QString, QVariant>>());
        connect(items, &QListWidget::itemClicked, this, [this, items, group](QListWidgetItem *item) {
            Guarded([this, items, group, item] { edOperItemClick(group, items->row(item)); });
        });
    }
    // The visible row and its data are added together, which keeps a page and its list in m_items
    // in step. Adding to just one of them would shift every later click to the wrong entry.
    auto addItem = [this](int group, const QString &caption, const QVariant &data, const QString &hint) {
        auto *items = static_cast<QListWidget *>(m_oper->widget(group));
        auto *item = new QListWidgetItem(caption, items);
        item->setToolTip(hint);
        m_items[group].append({caption, data});
    };
    // The service items carry process codes, while the items read from constants carry
    // identifiers. edOperItemClick has to read the data according to the group.
    addItem(grServices, QStringLiteral("Продажа"), QStringLiteral("SS"), QStringLiteral("Продажа услуг"));
    addItem(grServices, QStringLiteral("Возврат"), QStringLiteral("RS"), QStringLiteral("Возврат услуг"));
    addItem(grAdmin, CorrectName, QVariant(), QStringLiteral("Корректировка остатков денежных средств"));
    if (QLayout *client = ClientArea()->layout()) {
        if (auto *box = qobject_cast<QBoxLayout *>(client)) {
            // The grid panel is taken out of its box and put back at the same index inside a row
            // with the side bar, so whatever stands above and below it stays in place. Stretch 1
            // gives spare width to the grid.
            auto *row = new QHBoxLayout;
            const int at = box->indexOf(GridPanel());
            if (at >= 0) {
                box->removeWidget(GridPanel());
                row->addWidget(m_oper);
                row->addWidget(GridPanel(), 1);
                box->insertLayout(at, row, 1);
            } else {
                // The grid panel is not directly in this box, so there is nothing to put beside it
                // and the side bar goes to the end.
                box->addWidget(m_oper);
            }
        }
    }

    // The menu may be null, as it comes from findChild. The action is made and added to the window
    // all the same, so the members that hold actions are set in any case and ApplyLocks can use
    // them without a test.
    auto addMenu = [this](QMenu *menu, const char *name, const QString &caption, const QString &hint,
                          void (TFormFinCheckReportDlg::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
        if (menu)
            menu->addAction(action);
        addAction(action);
        return action;
    };
    m_cancel = addMenu(MainMenu(), "pmCancel", QStringLiteral("Аннулирование"),
                       QStringLiteral("Аннулировать ошибочно пробитый чек"), &TFormFinCheckReportDlg::pmCancelClick);
    m_export1S = addMenu(MainMenu(), "btExport1S", QStringLiteral("Экспорт в 1С"), QString(),
                         &TFormFinCheckReportDlg::btExport1SClick);
    QMenu *admin = MainMenu()->findChild<QMenu *>(QStringLiteral("btAdmin"));
    m_cancelAnn = addMenu(admin, "pmCancelAnn", QStringLiteral("Отменить аннулирование"), QString(),
                          &TFormFinCheckReportDlg::pmCancelAnnClick);
    m_ost = addMenu(admin, "pmOst", QStringLiteral("Остатки"), QString(), &TFormFinCheckReportDlg::pmOstClick);
    m_zAdmin = addMenu(admin, "pmPrintZReportAdmin", QStringLiteral("Z-отчет"), QString(),
                       &TFormFinCheckReportDlg::pmPrintZReportAdminClick);
    QMenu *treeAdmin = MainMenu()->findChild<QMenu *>(QStringLiteral("btTreeAdmin"));
    m_unload = addMenu(treeAdmin, "pmUloadFromReport", QStringLiteral("Исключить из отчета"), QString(),
                       &TFormFinCheckReportDlg::pmUloadFromReportClick);

    // The list's standard commands are redirected to the card's methods. The rows are checks that
    // open through TProcOperCheck, and a printed check or a closed shift limits what may be done
    // with them.
    SetActionHandler(TListAction::Refresh, [this](QObject *) { RefreshExecute(); });
    SetActionHandler(TListAction::Edit, [this](QObject *) { EditExecute(); });
    SetActionHandler(TListAction::Delete, [this](QObject *) { DeleteExecute(); });
    SetActionHandler(TListAction::Form, [this](QObject *) { aFormExecute(); });
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { TableView1CellDblClick(); }); });
}

// Makes the card's rows checks and fills the detail levels under them from SQL files in the
// settings folder.
class TFormFinCheckReportDlg::TChecksBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    using TBehaviour::TBehaviour;
    const TPDClass *RowClass() const override { return &TpdFinCheck::Class(); }
    // The card's detail levels are its settings folder's files named by the
    // level: "1.sql", "2.sql", ...
    QString DetailSQLFileName(int level) const override
    {
        return Owner().SettingsFiles().SettingsDir() + QLatin1Char('\\') + QString::number(level) +
               QStringLiteral(".sql");
    }
    // The levels follow the checks with the same report.
    void LoadList() override
    {
        // The base loads the checks first, and the detail queries are asked for after that.
        // Without a document or without levels there is nothing more to open.
        TBehaviour::LoadList();
        TpdFlowDocDatNum *doc = Owner().GetDocument();
        const QList<TSQLQuery *> &levels = List().DetailQueries();
        if (!doc || levels.isEmpty())
            return;
        QStringList values;
        List().AddSQLParams(values);
        TSQLParams params;
        params.SetValue(QStringLiteral("DocID"), QVariant::fromValue(doc->GetID()));
        // Queries count from 0 and files from 1, so query 0 is filled from "1.sql". Every level
        // gets the same list parameters and the report's identifier as DocID.
        for (int k = 0; k < levels.size(); ++k)
            OpenSQLFileByPath(List().Session(), RowClass(), levels.at(k), &values, QVariant::fromValue(nullptr),
                              QStringLiteral("Filter"), DetailSQLFileName(k + 1), &params);
    }
};

std::unique_ptr<TListBehaviour> TFormFinCheckReportDlg::CreateBehaviour()
{
    return std::make_unique<TChecksBehaviour>(this);
}

TpdFinCheckReport *TFormFinCheckReportDlg::Report() const
{
    // Null when no document is open or it is of another class. OpenEditing and FormShow test for
    // that; the click handlers do not and need a card opened on a report.
    return dynamic_cast<TpdFinCheckReport *>(GetDocument());
}

std::unique_ptr<TFormFinCheckRegister> TFormFinCheckReportDlg::Register()
{
    // A set factory goes first. The client is new at each call, so a register number or report
    // time read by one client is not known to the next; a caller that needs them must keep its
    // client.
    if (RegisterFactory())
        return RegisterFactory()(GetSession());
    auto window = std::make_unique<TFormFinCheckRegister>(GetSession());
    window->Host = FiscalServer.host;
    window->Port = FiscalServer.port;
    return window;
}

bool TFormFinCheckReportDlg::Ask(const QString &caption, QString &value)
{
    // Ask, RunCheck and ShowMessageText share this pattern: a handler set from outside takes the
    // place of the window, so the card's logic can run without anyone at the screen.
    if (AskText)
        return AskText(caption, value);
    return InputParameter(caption, value, false, false) == mrOk;
}

bool TFormFinCheckReportDlg::RunCheck(TProcOperCheck &operation)
{
    if (RunCheckOperation)
        return RunCheckOperation(operation);
    // An operation counts as done when Run gives true and Failed is not set. A handler's answer is
    // taken as it is.
    return operation.Run() && !operation.Failed;
}

void TFormFinCheckReportDlg::ShowMessageText(const QString &caption, const QString &text)
{
    if (ShowText) {
        ShowText(caption, text);
        return;
    }
    // The window may be destroyed while it is open. QPointer then turns null and the guard deletes
    // nothing; otherwise the guard frees the window however this method ends.
    QPointer<TFormBase> window(TFormBaseMessage::Class().CreateKeyed(this, QString()));
    const auto release = qScopeGuard([&window] { delete window.data(); });
    auto *message = static_cast<TFormBaseMessage *>(window.data());
    message->setWindowTitle(caption);
    message->mText->setPlainText(text);
    // Only the text: nothing to search in a short report.
    if (QWidget *search = message->edSearch->parentWidget())
        search->hide();
    window->exec();
}

// Fills a new report from the user and the register, refuses it while another report for the same
// register is listed, and stores it before anything is shown. For an existing report only the
// display, the locks and the side bar are prepared.
void TFormFinCheckReportDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdFinCheckReport *report = Report();
    if (!report)
        return;
    m_fiscalGroup->setVisible(FiscalMode || DeveloperMode);
    if (GetEditMode() == emAdd) {
        if (auto *mol = dynamic_cast<TpdEmployes *>(GetMol(GetSession()))) {
            report->SetMolId(mol->GetID());
            report->SetPdrId(mol->PdrID());
        }
        const std::unique_ptr<TFormFinCheckRegister> client = Register();
        client->ReadRegisterNumber();
        report->SetFrNum(client->RegisterNum);
        // The report is dated by the register's clock. When the register gave no valid time, the
        // computer's clock is used.
        const QDateTime device = client->FrDat.isValid() ? client->FrDat : QDateTime::currentDateTime();
        report->SetDat(TDateTime::fromDate(device.date()));
        TFWPtr<TpdFinCheckReportList> open(ListBySQLFile<TpdFinCheckReportList>(
            GetSession(), TpdFinCheckReport::Class(), QStringLiteral("CreateByFrNumProc"),
            {{QStringLiteral("FrNum"), report->FrNum()},
             {QStringLiteral("ProcID"), QVariant::fromValue(ConstProcessId(QStringLiteral("FIN_CHECK_REPORT")))}},
            true));
        for (int i = 0; i < open->GetCount(); ++i) {
            // The report itself may be in the list and is passed over. The first other one stops
            // the adding, and the message names its number, date and cashier so that the user can
            // find it.
            TpdFinCheckReport *other = open->Item(i);
            if (other->GetID() == report->GetID())
                continue;
            throw Exception(
                QStringLiteral("Добавление отчета невозможно.\r\nЗакройте смену в предыдущем отчете.\r\n№ ") +
                QString::number(other->Num()) + QStringLiteral(" от ") + DateToStr(other->Dat()) +
                QStringLiteral(" кассир ") + CashierName(other));
        }
        // Saved after the search, so a refused report is not stored by this step. Checks made
        // later need the identifier of a stored report.
        report->SaveKeepingModified();
    }
    ShowHeadValues();
    ApplyLocks();
    FillOperBar();
}

// The handlers change the report object directly and not through the editors, so each editor with
// a data source has to be reloaded to show the new values.
void TFormFinCheckReportDlg::ShowHeadValues()
{
    ShowHead();
    if (DatasetHead()->Active())
        for (TqrbDBEdit *edit : findChildren<TqrbDBEdit *>())
            if (edit->Core().DataSource())
                edit->Core().Reload();
}

// Derives all enabling from the edit mode and two dates: FrOpenDat filled means opened, FrDat
// filled means closed. For a report being edited that is opened but not closed, the X, Z and
// cancel commands work, the opening button is off, and number and date are locked unless developer
// mode is on. It has to be called again after either date changes.
void TFormFinCheckReportDlg::ApplyLocks()
{
    TpdFinCheckReport *report = Report();
    const bool view = GetEditMode() == emView;
    const bool closed = !report->FrDat().isEmpty();
    const bool opened = !report->FrOpenDat().isEmpty();
    m_closeFr->setVisible((IsFrAdministrator() && FiscalMode) || DeveloperMode);
    m_closeFr->setEnabled(!view && !closed);
    m_x->setEnabled(!view && !closed);
    m_z->setEnabled(!view && !closed);
    m_cancel->setEnabled(!view && !closed);
    m_openShift->setEnabled(!view && !opened);
    if (QAction *remove = ListAction(TListAction::Delete))
        remove->setEnabled(!closed);
    // The grid is only switched to read-only here; there is no branch that releases it.
    if (closed)
        SetCxGridReadOnly(true);
    // Developer mode lifts the lock of an opened or closed shift, but not that of a card opened
    // for viewing.
    const bool locked = (closed || opened) && !DeveloperMode;
    DateEdit()->SetReadOnly(view || locked);
    NumberEdit()->SetReadOnly(view || locked);
    m_zNum->SetReadOnly(view || locked);
    // The comparison is exact: a constant with "true" or "1" keeps the export hidden.
    m_export1S->setVisible(GetEditMode() == emEdit &&
                           GetUserOrConstStr(QStringLiteral("AUTO_LOAD_PRINT_CHECK")) == QLatin1String("True"));
}

// Reads numbered constants until the first that is empty or zero, and returns how many items were
// added. With FIN_CHECK_OPER1, 2 and 4 filled the result is 2, and the fourth is not read, so the
// numbering must have no gaps.
int TFormFinCheckReportDlg::FillProcessItems(int group, const QString &constPrefix)
{
    auto *items = static_cast<QListWidget *>(m_oper->widget(group));
    for (int n = 1;; ++n) {
        const QString text = GetConstStr(constPrefix + QString::number(n)).trimmed();
        const TObjectID id = ConstTextToId(text);
        if (id.isNull() || id.toInt() == 0)
            return n - 1;
        TFWPtr<TpdProcessIn> process(FindProcess(GetSession(), id));
        // An identifier without a process also ends the reading, after a message, and the
        // constants that follow are left out.
        if (!process) {
            FormMessage(MessageCaption, QStringLiteral("Процесс ") + text + QStringLiteral(" не найден!"));
            return n - 1;
        }
        new QListWidgetItem(process->Name(), items);
        m_items[group].append({process->Name(), QVariant::fromValue(id)});
    }
}

void TFormFinCheckReportDlg::FillOperBar()
{
    // These three pages are filled anew at each call, so the rows and their data are cleared
    // together. The service and administrator pages are filled once in the constructor and must
    // not be cleared here.
    for (int group : {int(grMoney), int(grNoCheck), int(grPrint)}) {
        static_cast<QListWidget *>(m_oper->widget(group))->clear();
        m_items[group].clear();
    }
    FillProcessItems(grMoney, QStringLiteral("FIN_CHECK_OPER"));
    const int noCheck = FillProcessItems(grNoCheck, QStringLiteral("FIN_CHECK_OPER_NOT_CHECK"));
    m_oper->setItemEnabled(grNoCheck, noCheck > 0);
    TpdFinCheckReport *report = Report();
    if (report->FlowProcessInID().isNull())
        return;
    TpdProcessOutList *entries = report->FlowProcessIn()->ProcessPrintList();
    auto *items = static_cast<QListWidget *>(m_oper->widget(grPrint));
    for (int i = 0; entries && i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        // A disabled entry is left out of both the page and m_items, so the rows still match their
        // data.
        if (entry->Disable() != 0)
            continue;
        new QListWidgetItem(entry->Name(), items);
        m_items[grPrint].append({entry->Name(), QVariant::fromValue(entry->GetID())});
    }
}

QStringList TFormFinCheckReportDlg::OperCaptions(int group) const
{
    QStringList captions;
    for (const auto &item : m_items.value(group))
        captions << item.first;
    return captions;
}

QVariant TFormFinCheckReportDlg::OperData(int group, int index) const
{
    // QList::value gives a default for an index out of range, so a wrong group or row yields an
    // invalid QVariant and not a crash.
    return m_items.value(group).value(index).second;
}

void TFormFinCheckReportDlg::FormShow()
{
    // A shift's checks want the whole screen.
    setWindowState(windowState() | Qt::WindowMaximized);
    TFormFlowCxDocNumDatDlg::FormShow();
    // The locks are set again after the base has shown the window, so the report's state has the
    // last word on what is enabled.
    if (Report())
        ApplyLocks();
}

TObjectID TFormFinCheckReportDlg::CurrentCheckId() const
{
    // An empty grid gives a null identifier, and the commands on a check return quietly when they
    // get it.
    const QVariant id = ListController().CurrentID();
    return id.isNull() ? TObjectID() : IDFromValue(id);
}

void TFormFinCheckReportDlg::PositionOn(TObjectID id)
{
    // The reload comes first because a check made a moment ago is not yet among the loaded rows.
    RefreshExecute();
    if (!id.isNull())
        ListController().LocateID(QVariant::fromValue(id));
}

void TFormFinCheckReportDlg::RefreshExecute()
{
    RefreshLines(true);
}

bool TFormFinCheckReportDlg::ShiftClosed()
{
    return !Report()->FrDat().isEmpty();
}

void TFormFinCheckReportDlg::SaveReportKeepingMark()
{
    Report()->SaveKeepingModified();
}

// Takes effect at once after a shift is closed, without a full pass of ApplyLocks.
void TFormFinCheckReportDlg::DisableShiftButtons()
{
    m_x->setEnabled(false);
    m_z->setEnabled(false);
    m_closeFr->setEnabled(false);
    m_cancel->setEnabled(false);
}

// --- the shift ---

void TFormFinCheckReportDlg::btOpenShiftClick()
{
    // The card's input is checked and stored first, since the printer works on the report object.
    // If either step fails, the register is not touched.
    if (!ValidateInput() || !ApplyChanges())
        return;
    NewCheckPrinter()->OpenShift(GetSession(), Report());
    ShowHeadValues();
    ApplyLocks();
    RefreshExecute();
}

// Makes a check of a cash process and runs its operation. Without a currency code the check starts
// with no line; with one, it gets the currency, the cash payment type and a single line with the
// amount. The result is the check's identifier, or null when the operation was not completed.
TObjectID TFormFinCheckReportDlg::CreateCashOperationCheck(TObjectID processId, const QString &currencyCode,
                                                           double amount)
{
    TpdFinCheckReport *report = Report();
    TDMSession *session = GetSession();
    TTransactionGuard transaction(session);
    report->SaveKeepingModified();
    TProcOperCheck operation(report->GetID());
    operation.Session = session;
    // pkAdd together with ProcessInID is the case in which TProcOperCheck::GetProcessIn takes the
    // process without asking.
    operation.Kind = pkAdd;
    operation.ProcessInID = processId;
    operation.NoCloseAfterEdit = true;
    auto *check = dynamic_cast<TpdFinCheck *>(operation.GetDocument());
    if (!check)
        throw Exception(QStringLiteral("Процесс не создает чеков"));
    check->SetDat(report->Dat());
    check->SetFinCheckReportId(report->GetID());
    if (!currencyCode.isEmpty()) {
        const TObjectID currency = CurrencyOfCode(session, currencyCode);
        check->SetCurrencyId(currency);
        check->SetCurrencyPayId(currency);
        GiveCashPayType(check);
        // Saved before the line is added, so that the line has a stored check to belong to.
        check->Save();
        TpdFinCheckLine *line = check->AddLine();
        line->SetDat(report->Dat());
        // The direction lies in the process, so the amount is stored without its sign: a rest of
        // -200 becomes a payment in of 200.
        line->SetPsum(std::fabs(amount));
        line->SetPsumPay(std::fabs(amount));
        line->Save();
    }
    check->Save();
    // Leaving here destroys the guard without Commit, so the report's save and the new check are
    // both undone.
    if (!RunCheck(operation))
        return TObjectID();
    const TObjectID id = check->GetID();
    transaction.Commit();

    // The type is set in a second transaction on a freshly loaded check, because the operation had
    // its own copy and may have changed it. The report is loaded again for the same reason.
    TTransactionGuard typing(session);
    report->Load(report->GetID());
    TFWPtr<TpdFinCheck> made(TPDObject::CreateById<TpdFinCheck>(session, id));
    made->SetFinCheckTypeId(CashCheckType(session, processId));
    made->SetFinCheckReportId(report->GetID());
    made->Save();
    typing.Commit();
    MarkModified();
    // The mark is set before the save, which keeps it, so the report still counts as modified
    // afterwards.
    report->SetModified(true);
    SaveReportKeepingMark();
    ShowHeadValues();
    PositionOn(id);
    return id;
}

// Runs one side bar item; the group decides how its data is read. Cases that end in break fall
// through to the reload at the bottom, while an early return leaves the card as it was.
void TFormFinCheckReportDlg::edOperItemClick(int group, int index)
{
    TpdFinCheckReport *report = Report();
    const QString caption = m_items.value(group).value(index).first;
    const QVariant data = OperData(group, index);
    switch (group) {
    case grMoney: {
        // The bar stays clickable after closing, so the shift is tested here. The group without
        // checks makes an exception for administrators, and the corrections test the shift
        // themselves.
        if (ShiftClosed())
            return;
        const TObjectID processId = data.value<TObjectID>();
        TFWPtr<TpdProcessIn> process(FindProcess(GetSession(), processId));
        if (!process)
            throw Exception(QStringLiteral("Не найден бизнес-процесс с кодом ") + OperData(group, index).toString());
        // A flow type with the short name "-" marks a process whose amount can be proposed from
        // the rests. Other processes go straight to an empty check.
        const bool byRests = !process->FlowTypeId().isNull() && process->FlowType()->ShortName() == ByRestsFlowType;
        if (!byRests) {
            CreateCashOperationCheck(processId);
            break;
        }
        const QList<TRest> rests = RestRows(GetSession(), QStringLiteral("CheckMoneyRestByFinCheck"), report->GetID());
        if (rests.isEmpty()) {
            CreateCashOperationCheck(processId);
            break;
        }
        // Only the first rest is proposed: with USD 100 and EUR 50 the question is about USD 100.
        // Answering No still makes a check, but without currency and amount.
        const TRest &first = rests.first();
        if (AskYes(QStringLiteral("Сформировать ") + caption + QStringLiteral(" по данным СКС?") + CrLf +
                   QStringLiteral("Валюта ") + first.code + QStringLiteral(" сумма ") + Amount(first.amount)))
            CreateCashOperationCheck(processId, first.code, first.amount);
        else
            CreateCashOperationCheck(processId);
        break;
    }
    case grServices: {
        if (ShiftClosed())
            return;
        const QString code = data.toString();
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(GetSession(), code));
        if (!process->HasID())
            throw Exception(QStringLiteral("Не найден бизнес-процесс с кодом ") + code);
        TTransactionGuard transaction(GetSession());
        TProcOperCheck operation(report->GetID());
        operation.Session = GetSession();
        operation.Kind = pkAdd;
        operation.ProcessInID = process->GetID();
        operation.NoCloseAfterEdit = true;
        // The report is set on the document before the operation runs, so the check belongs to
        // this shift from the start.
        if (auto *check = dynamic_cast<TpdFinCheck *>(operation.GetDocument()))
            check->SetFinCheckReportId(report->GetID());
        if (!RunCheck(operation))
            return;
        // The identifier is taken from the operation's document, if it has one; a null one makes
        // PositionOn reload the grid without moving.
        const TObjectID id = operation.Document() ? operation.Document()->GetID() : TObjectID();
        transaction.Commit();
        PositionOn(id);
        break;
    }
    case grNoCheck:
        if (ShiftClosed() && !IsAdministrator())
            return;
        CreateCashOperationCheck(data.value<TObjectID>());
        break;
    case grPrint: {
        QString messages;
        report->RunChecks(2, messages);
        // The item's data is the identifier of the print entry, which selects the form to print.
        PrintFlowDoc(report, false, false, QVariant(), data.value<TObjectID>(), 0);
        break;
    }
    case grAdmin: CorrectRests(); break;
    default: return;
    }
    // Operations and scripts may have changed the report's row in the database, so the object is
    // loaded again before its values are shown.
    report->Load(report->GetID());
    ShowHeadValues();
    RefreshExecute();
}

// --- rests, X and Z ---

void TFormFinCheckReportDlg::ShowRests(bool admin)
{
    // The administrator's variant takes the register number stored in the report, the ordinary one
    // reads it from the device. The heading is added before the test for empty text, so the
    // administrator gets a window in any case, while the cashier gets one only when there is
    // something to show.
    TpdFinCheckReport *report = Report();
    const std::unique_ptr<TFormFinCheckRegister> client = Register();
    if (admin)
        client->RegisterNum = report->FrNum();
    else
        client->ReadRegisterNumber();
    QString text = client->BuildCashReportText(CashierName(report), report->Dat(), report->GetID());
    if (admin)
        text = QStringLiteral("Проверка остатоков для администратора") + CrLf + CrLf + text;
    if (!text.isEmpty())
        ShowMessageText(RestsCaption, text);
}

void TFormFinCheckReportDlg::btFiscalRestClick()
{
    ShowRests(false);
}

void TFormFinCheckReportDlg::pmOstClick()
{
    ShowRests(true);
}

// Kind 0 prints the X report, which changes nothing in the report record; the other kind prints
// the Z report and stamps the closing. Outside fiscal mode nothing happens.
void TFormFinCheckReportDlg::FiscalReportFrint(int kind)
{
    if (!FiscalMode)
        return;
    TpdFinCheckReport *report = Report();
    bool printed = false;
    // Declared outside the block because the report time and register number it received are
    // needed after the wait window has gone.
    std::unique_ptr<TFormFinCheckRegister> client;
    {
        TWaitWindow wait(kind == 0 ? QStringLiteral("Печать X-отчета") : QStringLiteral("Печать Z-отчета"));
        client = Register();
        client->ReadRegisterNumber();
        client->PrintCashReport(CashierName(report), report->Dat(), report->GetID());
        printed = client->PrintReport(OperatorName(GetSession()), kind, report->GetID());
    }
    // A report the register refused leaves the shift open: the register's
    // error was shown.
    if (kind == 0 || !printed)
        return;
    // Reached only after a printed Z report. FrDat is what makes ShiftClosed() true from here on,
    // so it must not be set before the register has confirmed the printing.
    TTransactionGuard transaction(GetSession());
    report->SetFrDat(TDateTime::fromQDateTime(client->ReportDat));
    report->SetFrNum(client->RegisterNum);
    report->SetNextZNum();
    SaveReportKeepingMark();
    transaction.Commit();
    ShowHeadValues();
    DisableShiftButtons();
}

void TFormFinCheckReportDlg::btCheckPrintXClick()
{
    // The rests are shown first, and the X report is printed after the user has closed that
    // window.
    btFiscalRestClick();
    FiscalReportFrint(0);
}

// Closes the shift in fixed steps: run the checks, refuse while documents lack a receipt, show the
// rests, settle them when a constant demands zero, ask, then print the Z report. The rests must be
// settled before printing, because the operations that settle them need an open shift's report.
void TFormFinCheckReportDlg::CloseShift(bool admin)
{
    if (!FiscalMode)
        return;
    TpdFinCheckReport *report = Report();
    TDMSession *session = GetSession();
    // Whatever fails on the way is rolled back as the guard goes.
    TTransactionGuard transaction(session);
    try {
        QString messages;
        report->RunChecks(2, messages);
        // One constant steers two things: it widens the search for unprinted documents through
        // UseAll, and it turns on the demand for zero rests further down.
        const bool zeroRests = GetConstBool(QStringLiteral("SCS_CHECK_MONEY_REST"));
        TFWPtr<TpdFinCheckList> unprinted(
            ListBySQLFile<TpdFinCheckList>(session, TpdFinCheck::Class(), QStringLiteral("CreateFinChecksIsPrinted"),
                                           {{QStringLiteral("ReportID"), QVariant::fromValue(report->GetID())},
                                            {QStringLiteral("UseAll"), zeroRests ? 1 : 0}},
                                           true));
        if (unprinted->GetCount() > 0) {
            QString text = QStringLiteral("Нет чека по документам \r");
            for (int i = 0; i < unprinted->GetCount(); ++i) {
                TpdFinCheck *check = unprinted->Item(i);
                text += check->InfoLine() + QStringLiteral(" № ") + QString::number(check->Num()) +
                        QStringLiteral(" ") + check->FlowProcessName();
                // The cashier's list also names the currency and the amount, in figures and words;
                // the administrator's keeps to the document.
                if (!admin) {
                    TpdCurrency *currency = check->CurrencyPayId().isNull() ? nullptr : check->CurrencyPay();
                    const double sum = check->PsumPay();
                    text +=
                        QStringLiteral(" ") + (currency ? currency->Kod() : QString()) + QStringLiteral(" ") +
                        Amount(sum) + QStringLiteral("(") +
                        (currency ? currency->SumInWords(sum, false, false, QStringLiteral(" "), true) : QString()) +
                        QStringLiteral(")");
                }
                text += QStringLiteral("\r");
            }
            FormMessage(MessageCaption, text, TMsgKind::Warning);
            // Returning without Commit ends the closing; the shift stays open until every listed
            // document has its receipt.
            return;
        }
        ShowRests(admin);
        if (zeroRests) {
            QList<TRest> rests = RestRows(session, QStringLiteral("CheckMoneyRest"), report->GetID());
            // The administrator is only told about the rests and the closing goes on. For the
            // cashier, the branch below makes the settling a condition.
            if (!rests.isEmpty() && admin) {
                FormMessage(MessageCaption, QStringLiteral("Остатки наличных денежных средств не равны 0!") + CrLf +
                                                RestLines(rests) + CrLf + QStringLiteral("Сформировать инкассацию?"));
            } else if (!rests.isEmpty()) {
                // Both constants are tested before the question, so a missing one stops the
                // closing before the first check is made.
                const TObjectID in = ConstProcessId(QStringLiteral("FIN_CHECK_IN"));
                if (in.isNull())
                    throw Exception(QStringLiteral("Не заполнена константа FIN_CHECK_IN - Внесение наличных"));
                const TObjectID collection = ConstProcessId(QStringLiteral("FIN_CHECK_INC"));
                if (collection.isNull())
                    throw Exception(QStringLiteral("Не заполнена константа FIN_CHECK_INC - Инкассация"));
                if (!AskYes(QStringLiteral("Остатки наличных денежных средств не равны 0!") + CrLf + RestLines(rests) +
                            CrLf + QStringLiteral("Сформировать инкассацию?")))
                    return;
                // The sign chooses the process. Rests of USD 300 and EUR -50 give a collection of
                // 300 and a payment in of 50, one check for each currency.
                for (const TRest &rest : rests)
                    CreateCashOperationCheck(rest.amount >= 0 ? collection : in, rest.code, rest.amount);
                // The result of each operation is not looked at above; the rests are read again
                // instead. If the user cancelled one of the operations, its currency is still
                // there and the exception stops the closing.
                rests = RestRows(session, QStringLiteral("CheckMoneyRest"), report->GetID());
                if (!rests.isEmpty())
                    throw Exception(QStringLiteral("Остатки наличных денежных средств не равны 0!") + CrLf +
                                    RestLines(rests));
            }
        }
        if (AskYes(QStringLiteral("Будет закрыта смена. Вы уверены?"))) {
            FiscalReportFrint(1);
        }
        // The commit also runs when the user answered No, so the checks that settled the rests
        // stay stored although the shift remains open.
        transaction.Commit();
        RefreshExecute();
    } catch (const EAbort &) {
        // An abort passes on unchanged and is listed first, so that the wider handlers below do
        // not give it the text of a printing error.
        throw;
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("Ошибка печати!\r\n") + error.message());
    } catch (const std::exception &error) {
        throw Exception(QStringLiteral("Ошибка печати!\r\n") + QString::fromUtf8(error.what()));
    }
}

void TFormFinCheckReportDlg::btCheckPrintClick()
{
    CloseShift(false);
}

void TFormFinCheckReportDlg::pmPrintZReportAdminClick()
{
    CloseShift(true);
}

// --- the emergency close ---

void TFormFinCheckReportDlg::btCloseFrContextPopup()
{
    // Arms the emergency button: until the user has confirmed here, an ordinary click on it does
    // nothing. The changed caption shows that the next click will count.
    if (!AskYes(QStringLiteral("Активировать кнопку аварийного закрытия смены?\rВы уверены?"), TMsgKind::Warning))
        return;
    m_closeFrArmed = true;
    m_closeFr->setText(QStringLiteral("Закрыть смену аварийно"));
}

void TFormFinCheckReportDlg::btCloseFrClick()
{
    if (!m_closeFrArmed)
        return;
    QString reason;
    // A reason is compulsory: cancelling, or a text of nothing but blanks, stops before anything
    // is written.
    if (!Ask(QStringLiteral("Укажите причину"), reason) || reason.trimmed().isEmpty())
        return;
    TpdFinCheckReport *report = Report();
    TTransactionGuard transaction(GetSession());
    const std::unique_ptr<TFormFinCheckRegister> client = Register();
    // The register number comes from the report and the device is not asked for it, unlike in the
    // usual closing.
    client->RegisterNum = report->FrNum();
    client->StampRests(TObjectID::fromInt(0));
    // The time is read from the same client after StampRests has run. Once it is stored, the shift
    // counts as closed for every later test.
    report->SetFrDat(TDateTime::fromQDateTime(client->ReportDat));
    SaveReportKeepingMark();
    // The log record is written inside the transaction, so a shift closed this way is not stored
    // without its reason.
    report->WriteDocLog(LogChange, EmergencyCode + QStringLiteral(" Аварийное закрытие смены. ") + reason, 0,
                        EmergencyCode);
    transaction.Commit();
    ShowHeadValues();
    RefreshExecute();
    DisableShiftButtons();
}

// --- checks of the grid ---

TpdFinCheck *TFormFinCheckReportDlg::LoadCheck(TObjectID id)
{
    // The caller owns the returned object; the callers here all hold it in a TFWPtr.
    return TPDObject::CreateById<TpdFinCheck>(GetSession(), id);
}

// Cancels a check with a script and logs the reason. The right is tested first, then tickets on
// the lines are announced and a reason is asked for; nothing is written until the shift has been
// found open.
void TFormFinCheckReportDlg::pmCancelClick()
{
    if (!IsFrPowerUser())
        throw Exception(QStringLiteral("Аннулирование ошибочно сформированных чеков доступно только старшему смены!"));
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    QStringList warnings;
    for (int i = 0; i < check->LineCount(); ++i) {
        TpdFinCheckLine *line = check->Line(i);
        // Only lines that point at a ticket sale cause a warning. A check without them goes on to
        // the reason with no question.
        if (!line->SaleID().isNull() && line->SaleTable() == TicketTable)
            warnings << QStringLiteral("Билет ") + line->Num() + QStringLiteral(" ") + line->Info2() +
                            QStringLiteral(" будет перемещен в напечатанные со статусом напечатан");
    }
    if (!warnings.isEmpty() && !AskYes(QStringLiteral("Предупреждение!\r\n") + warnings.join(CrLf)))
        return;
    QString reason;
    // Refusing the reason ends the command with an exception, while an empty text is accepted.
    if (!Ask(QStringLiteral("Укажите причину аннулирования"), reason))
        throw Exception(QStringLiteral("Отмена"));
    if (ShiftClosed())
        throw Exception(QStringLiteral("Аннулирование невозможно. Смена закрыта"));
    TDMSession *session = GetSession();
    TTransactionGuard transaction(session);
    // One run of the script for one check. UpdTicket is given as a script variable only; the other
    // values are bound as parameters, and CheckID and Info are passed both ways.
    const auto cancel = [&](TObjectID checkId, bool updTicket) {
        TSQLParams params;
        params.SetValue(QStringLiteral("CheckID"), QVariant::fromValue(checkId));
        params.SetValue(QStringLiteral("Info"), reason);
        params.SetValue(QStringLiteral("Owner"), CurrentUserName());
        params.SetValue(QStringLiteral("ChangeTime"), QDateTime::currentDateTime());
        RunCheckScript(session, QStringLiteral("CancelFiscalOper"), params,
                       QVariantList{QVariant::fromValue(checkId), reason, updTicket},
                       QVariantList{QStringLiteral("CheckID"), QStringLiteral("Info"), QStringLiteral("UpdTicket")});
    };
    // A child check is cancelled alone and leaves the tickets untouched. A parent takes its
    // children along, and tickets are updated once: with two children the script runs three times,
    // the first time with updTicket true and then twice with false.
    if (!check->ParentId().isNull()) {
        cancel(check->GetID(), false);
    } else {
        cancel(check->GetID(), true);
        TpdFinCheckList *children = check->Childs();
        for (int i = 0; i < children->GetCount(); ++i)
            cancel(children->Item(i)->GetID(), false);
    }
    Report()->WriteDocLog(LogChange, QStringLiteral("Аннулирование чека ") + CheckLogText(check.get()), 0, QString());
    transaction.Commit();
    RefreshExecute();
}

void TFormFinCheckReportDlg::pmCancelAnnClick()
{
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    QString reason;
    if (!Ask(QStringLiteral("Укажите причину отмены"), reason))
        throw Exception(QStringLiteral("Отмена"));
    TDMSession *session = GetSession();
    // The check is loaded before the script runs, so the log names it with the values it had until
    // then.
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    TTransactionGuard transaction(session);
    TSQLParams params;
    params.SetValue(QStringLiteral("CheckID"), QVariant::fromValue(id));
    params.SetValue(QStringLiteral("Info"), reason);
    // Runs for the selected check alone; unlike the cancelling, there is no pass over its
    // children.
    RunCheckScript(session, QStringLiteral("CancelFiscalOperAnn"), params,
                   QVariantList{QVariant::fromValue(id), reason},
                   QVariantList{QStringLiteral("CheckID"), QStringLiteral("Info")});
    Report()->WriteDocLog(LogChange, QStringLiteral("Отмена аннулирования чека ") + CheckLogText(check.get()), 0,
                          QString());
    transaction.Commit();
    RefreshExecute();
}

void TFormFinCheckReportDlg::pmUloadFromReportClick()
{
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    if (!AskYes(QStringLiteral("Предупреждение! Квитанция будет исклчена из очтета!")))
        return;
    TTransactionGuard transaction(GetSession());
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    // Clearing the link takes the check out of this report but does not delete it.
    check->SetFinCheckReportId(TObjectID());
    check->Save();
    transaction.Commit();
    RefreshExecute();
}

void TFormFinCheckReportDlg::btExport1SClick()
{
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    WriteCheckStampFile(GetSession(), check.get());
}

// --- corrections ---

void TFormFinCheckReportDlg::CorrectRests()
{
    TpdFinCheckReport *report = Report();
    // Two conditions share one message: the user must be a register administrator and the shift
    // must still be open.
    if (!IsFrAdministrator() || ShiftClosed()) {
        FormMessage(QStringLiteral("Корректировка остатков"),
                    QStringLiteral("Функция доступна только администратору фискального регистратора\r\nПри открытой "
                                   "смене (не снят Z-отчет)"),
                    TMsgKind::Error);
        return;
    }
    TDMSession *session = GetSession();
    const QList<TRest> rests = RestRows(session, QStringLiteral("CheckMoneyRest"), report->GetID());
    // Each currency has its own question, reason and transaction. Refusing one moves on to the
    // next, and corrections already committed stay.
    for (const TRest &rest : rests) {
        if (!AskYes(QStringLiteral("Произвести корректировку ") + rest.code + QStringLiteral(" сумма ") +
                    Amount(-rest.amount) + QStringLiteral("?")))
            continue;
        QString reason;
        if (!Ask(QStringLiteral("Укажите причину корректировки"), reason))
            continue;
        TTransactionGuard transaction(session);
        // Money left over is corrected by the process that takes cash out, a shortage by the one
        // that puts it in.
        const TObjectID processId =
            ConstProcessId(rest.amount >= 0 ? QStringLiteral("FIN_CHECK_OUT") : QStringLiteral("FIN_CHECK_IN"));
        const TObjectID currencyId = CurrencyOfCode(session, rest.code);
        // The check is built directly and not through TProcOperCheck, so no operation window opens
        // for it.
        auto check = MakeOwned(TFWObject::Create<TpdFinCheck>(session));
        check->SetFinCheckReportId(report->GetID());
        check->SetDat(report->Dat());
        check->SetProcessStatusID(TObjectID::fromInt(1));
        check->SetFlowProcessInID(processId);
        check->SetCurrencyId(currencyId);
        check->SetCurrencyPayId(currencyId);
        GiveCashPayType(check.get());
        check->Save();
        TpdFinCheckLine *line = check->AddLine();
        line->SetDat(report->Dat());
        line->SetName(CorrectName);
        line->SetPsum(rest.amount);
        line->Save();
        check->SetFinCheckTypeId(CashCheckType(session, processId));
        check->Save();

        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(session, currencyId));
        TFWPtr<TpdCurrency> national(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()));
        const TDateTime now = TDateTime::fromQDateTime(QDateTime::currentDateTime());
        auto operation = MakeOwned(TFWObject::Create<TpdFiscalOperations>(session));
        operation->SetCurrencyKod(rest.code);
        operation->SetFrDat(now);
        operation->SetRegisterNum(report->FrNum());
        operation->SetCourse(currency->GetCourse(2, now));
        // The operation is the opposite of the rest, so that the two cancel out: a rest of 120
        // gives -120, a rest of -30 gives 30.
        operation->SetPSumm(-rest.amount);
        // The course and the amount have to be set before this line, which reads them back. At a
        // course of 90, an amount of -120 gives -10800 in national currency before rounding.
        operation->SetPSummNde(national->RoundSum(operation->PSumm() * operation->Course()));
        operation->SetNumCheck(0);
        operation->SetTypeOpl(1);
        operation->SetTypeRec(1);
        // The kind follows the sign of the operation, not of the rest: a rest of 120 gives -120
        // and so CorrectionOut.
        operation->TypeOper()->SetValueIndex(operation->PSumm() >= 0 ? CorrectionIn : CorrectionOut);
        operation->SetFinCheckId(check->GetID());
        operation->SetInfo(QStringLiteral("Корректировка. ") + reason);
        TFWPtr<TpdFiscalRestList> restRows(ListBySQLFile<TpdFiscalRestList>(
            session, TpdFiscalRest::Class(), QStringLiteral("CreateByRegisterNumCur"),
            {{QStringLiteral("RegisterNum"), report->FrNum()}, {QStringLiteral("Cur"), rest.code}}, true));
        // The link to the register's rest row is set when there is one for this register and
        // currency; otherwise the operation is saved without it.
        if (restRows->GetCount() > 0)
            operation->SetFiscalRestID(restRows->Item(0)->GetID());
        operation->Save();

        // The report gets a condition of its own, so a corrected shift can be told from the
        // others.
        report->SetConditionID(CashReportConditionId(session, CorrectCode, CorrectName, CorrectIcon));
        report->WriteDocLog(LogChange,
                            QStringLiteral("Корректировка ") + reason + QStringLiteral(" ") + rest.code +
                                QStringLiteral(" ") + Amount(operation->PSumm()),
                            0, CorrectName);
        SaveReportKeepingMark();
        transaction.Commit();
        RefreshExecute();
    }
}

// --- grid actions ---

void TFormFinCheckReportDlg::OpenCheck(TObjectID id, int kind)
{
    // Loaded only to learn the process the check was made with, which the operation needs along
    // with the identifier. No guard is opened here; the operation commits by itself through
    // AutoCommit.
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    TProcOperCheck operation(Report()->GetID());
    operation.Session = GetSession();
    operation.Kind = kind;
    operation.ByIdentifier = true;
    operation.DocumentID = id;
    operation.ProcessInID = check->FlowProcessInID();
    operation.NoCloseAfterEdit = true;
    operation.AutoCommit = true;
    RunCheck(operation);
    RefreshExecute();
}

void TFormFinCheckReportDlg::EditExecute()
{
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    // The || binds tighter than the ?:, so either reason alone is enough: a printed check or a
    // closed shift opens for viewing only.
    OpenCheck(id, check->IsPrinted() || ShiftClosed() ? pkView : pkEdit);
}

void TFormFinCheckReportDlg::aFormExecute()
{
    const TObjectID id = CurrentCheckId();
    if (!id.isNull())
        OpenCheck(id, pkView);
}

void TFormFinCheckReportDlg::TableView1CellDblClick()
{
    EditExecute();
}

void TFormFinCheckReportDlg::DeleteExecute()
{
    const TObjectID id = CurrentCheckId();
    if (id.isNull())
        return;
    TFWPtr<TpdFinCheck> check(LoadCheck(id));
    // Tested before the question, so the user is not asked about a deletion that cannot happen.
    if (check->IsPrinted())
        throw Exception(QStringLiteral("Удаление невозможно.\r\nПо документу напечатан чек."));
    if (!AskYes(QStringLiteral("Удалить документ?")))
        return;
    TTransactionGuard transaction(GetSession());
    check->Delete();
    transaction.Commit();
    RefreshExecute();
}

// Both forms are looked up by class name first, so a repeated call does not register them twice.
// The card goes to the registry of document dialogs, under a caption that differs from its window
// title.
void RegisterCashReports()
{
    if (!FindFormClass(TFormFinCheckReport::Class().ClassName()))
        RegisterFormClass(TFormFinCheckReport::Class(), JournalCaption);
    if (!FindDocDialogForm(TFormFinCheckReportDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinCheckReportDlg::Class(), CardRegistryCaption);
    RegisterCashReportPrintAndSeed();
}
