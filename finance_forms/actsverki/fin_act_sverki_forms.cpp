/*
 * Builds the screens in which a reconciliation act is listed, filled, edited and viewed. A shared
 * card base holds the act's head, the turnover frame and the tabs of lines, and its subclasses
 * differ in how they fill, clear, add and delete lines. The act object owns the line lists; the
 * frames are handed those lists, so after a bulk change the card drops the act's lists, refreshes
 * the lines, reopens the frames and shows the head, in that order. A posted or deleted account
 * line leads to recalculated turnovers. Opening editing gives each line frame its act before the
 * lists are attached, because new rows are checked and filled from it.
 */
#include "actsverki/fin_act_sverki_forms.h"

#include "actsverki/fin_act_sverki.h"
#include "actsverki/fin_act_sverki_report.h"
#include "dataset/fw_mem_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list_settings.h"
#include "list/list_services.h"
#include "moneycards/fin_money_card_parts.h"
#include "moneydoc/fin_money_columns.h"
#include "process/proc_operations.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "settings/fin_settings.h"
#include "shell_states.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Tree numbers by which the reference books are opened, either through a button editor's
// SelectTreeNum or through SelectFromReferenceBook and ResolveReferenceID.
constexpr int BookOrg = 6001;
constexpr int BookOrgTree = 6004;
constexpr int BookCurrency = 6009;
constexpr int BookEmployes = 6039;
constexpr int BookDebts = 12032;
// The debts table's list of debts for an act.
constexpr int DebtsListForAct = 4;

// These captions double as the identity of the tabs: ActiveTab returns the caption and ClearTab,
// TabOf and ViewRowDocument compare it with these constants. A tab whose text is set from anything
// else would no longer be recognized.
const QString TabOperations = QStringLiteral("Операции");
const QString TabPayments = QStringLiteral("Платежи");
const QString TabGroup = QStringLiteral("Список группы");
const QString TabManual = QStringLiteral("Корректировка");
const QString TabWires = QStringLiteral("Бух. справка");

// Turns an identifier into the number that scripts and picker filters take. A null identifier
// becomes 0, so a filter element keeps its position even when, say, the act has no contract.
double IdNumber(TObjectID id)
{
    return id.isNull() ? 0.0 : id.toDouble();
}

// Describes one column for the frames and the detail view. Columns are editable text unless the
// caller passes another kind or sets readOnly.
TGridColumn Column(const QString &caption, const QString &field, TGridColumnKind kind = TGridColumnKind::Text,
                   bool readOnly = false)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Kind = kind;
    column.ReadOnly = readOnly;
    column.Tag = 1;
    return column;
}

// Runs a named script of the act's lines with bound values.
void RunLineScript(TDMSession *session, const QString &name, const QVariantMap &vars)
{
    // Names and values are parallel lists, filled in one pass over the map so that position i of
    // one belongs to position i of the other. The map iterates in key order: for DeleteByDoc that
    // gives AktID first and ContractIsNull second. The same pairs also go into params by name.
    QVariantList names;
    QVariantList values;
    TSQLParams params;
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
        params.SetValue(it.key(), it.value());
    }
    OpenClassSQLFile(session, &TpdActSverkiLine::Class(), nullptr, values, names, name, &params);
}

// Holds the one view hook of the program. It is returned by reference so that
// SetActDocumentViewHook can replace it, and as a local static it exists from the first call on,
// whatever the order in which other static objects are built.
TActDocumentViewHook &ViewHook()
{
    static TActDocumentViewHook hook;
    return hook;
}

// Opens a document for viewing; both the document and its process are needed, and with either one
// null nothing happens. Callers rely on this and pass null identifiers when a line has no
// document. An installed hook takes the place of the built-in view operation.
void OpenInView(TDMSession *session, TObjectID docId, TObjectID processId)
{
    if (docId.isNull() || processId.isNull())
        return;
    if (ViewHook()) {
        ViewHook()(docId, processId);
        return;
    }
    TProcOperationsDoc operation(TListGeneration::CxGrid());
    operation.Session = session;
    operation.Kind = pkView;
    operation.ByIdentifier = true;
    operation.DocumentID = docId;
    operation.ProcessInID = processId;
    operation.Run();
}

// The document of the current row of a list definition's rows, by its
// DOC_ID and FLOW_PROCESS_IN_ID; nothing on no rows.
void OpenRowInView(TDMSession *session, TDataSet *rows)
{
    if (!rows || !rows->Active() || rows->IsEmpty())
        return;
    OpenInView(session, IDFromValue(rows->FieldByName(QStringLiteral("DOC_ID"))->AsVariant()),
               IDFromValue(rows->FieldByName(QStringLiteral("FLOW_PROCESS_IN_ID"))->AsVariant()));
}

// Binds the editor to two head fields at once: the shown field supplies the text and idField names
// the identifier that a selection sets. For the organization these are Org.Name and OrgID.
TqrbDBButtonEdit *NewBookEdit(QWidget *panel, TDataSet *head, const QString &name, const QString &shown,
                              const QString &idField, int book)
{
    auto *editor = new TqrbcxDBButtonEdit(panel);
    editor->setObjectName(name);
    editor->SelectTreeNum = book;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(head);
    editor->SetDataField(shown);
    return editor;
}

// What is made here is a date editor, handed back as its base type. Both bounds of the act's
// period use it.
TqrbDBEdit *NewTextEdit(QWidget *panel, TDataSet *head, const QString &name, const QString &field)
{
    auto *editor = new TqrbcxDBDateEdit(panel);
    editor->setObjectName(name);
    editor->SetDataSource(head);
    editor->SetDataField(field);
    return editor;
}

// A frame's new row: the act is checked before it, the row filled after.
void HookNewRows(TDataSet *rows, const std::function<TpdActSverkiDoc *()> &act, const std::function<void()> &fill)
{
    // The earlier handler is copied into the lambda before the event is overwritten, so the
    // dataset's own reaction still runs first. The act is asked for through a function, not
    // captured as a pointer, because the frames hook these events in their constructors and
    // receive their act later, in OpenEditing.
    rows->BeforeInsert = [act, previous = rows->BeforeInsert](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdActSverkiDoc *doc = act())
            doc->CheckFilledAndPeriod();
    };
    rows->OnNewRecord = [fill, previous = rows->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        fill();
    };
}

} // namespace

// --- frames ---

TFrameFinActSverkiLine::TFrameFinActSverkiLine(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // Two pairs of columns share the captions for amount and currency: the first pair is in the
    // payment currency, the second in the contract currency. Tell them apart by field name, as the
    // button handler below does.
    TGridView *grid = Grid();
    grid->AddColumn(Column(QStringLiteral("Сумма"), QStringLiteral("PsumOplCurr"), TGridColumnKind::Currency));
    TGridColumn currencyOpl =
        Column(QStringLiteral("Вал."), QStringLiteral("CurrencyOpl.Kod"), TGridColumnKind::Button);
    grid->AddColumn(currencyOpl);
    grid->AddColumn(Column(QStringLiteral("Дата"), QStringLiteral("DatLine"), TGridColumnKind::Date));
    grid->AddColumn(Column(QStringLiteral("Сумма"), QStringLiteral("PsumOplCurrDog"), TGridColumnKind::Currency));
    grid->AddColumn(Column(QStringLiteral("Вал."), QStringLiteral("CurrencyDog.Kod"), TGridColumnKind::Button));
    grid->AddColumn(Column(QStringLiteral("Курс"), QStringLiteral("CourseOplDog"), TGridColumnKind::Number));
    grid->AddColumn(Column(QStringLiteral("Описание"), QStringLiteral("Info")));
    grid->AddColumn(Column(QStringLiteral("Организация"), QStringLiteral("Org.Name"), TGridColumnKind::Text, true));
    grid->AddColumn(Column(QStringLiteral("По дебету"), QStringLiteral("OplDt"), TGridColumnKind::Currency, true));
    grid->AddColumn(Column(QStringLiteral("По кредиту"), QStringLiteral("OplKt"), TGridColumnKind::Currency, true));
    AddMenuCommand(QStringLiteral("miView"), QStringLiteral("Просмотр"), [this] { ViewDocument(); });
    connect(grid, &TGridView::rowDoubleClicked, this, [this] { ViewDocument(); });
    connect(grid, &TGridView::columnButtonClicked, this, [this, grid](int column, int) {
        auto *line = dynamic_cast<TpdActSverkiLine *>(CurrentObject());
        if (!line || IsReadOnly())
            return;
        // Of the columns built here two have a button, so whatever is not the payment currency is
        // treated as the contract currency. Another button column would need its own branch.
        const bool opl = grid->Column(column).FieldName == QLatin1String("CurrencyOpl.Kod");
        TSelectParams params;
        params.Session = Session();
        // KeyValue works both ways: it carries the line's present currency into the picker and the
        // chosen one back out.
        params.KeyValue = IdNumber(opl ? line->CurrencyOplId() : line->CurrencyDogId());
        if (!SelectFromReferenceBook(BookCurrency, params))
            return;
        const TObjectID picked = IDFromValue(params.KeyValue);
        // A row that is only being browsed is put into edit state before the setter changes the
        // line. A row already being inserted or edited is left in its state.
        if (Dataset()->State() == TDataSetState::Browse)
            Dataset()->Edit();
        if (opl)
            line->SetCurrencyOplId(picked);
        else
            line->SetCurrencyDogId(picked);
    });
    HookNewRows(
        Dataset(), [this] { return Act; }, [this] { InitNewLine(); });
    // Off its list definition the frame shows a list of the act: read again.
    SetHandler(QStringLiteral("aRefresh"), [this] {
        if (OnListDefinition())
            RefreshExecute();
        else if (Dataset()->PDList())
            ReopenAtCurrent();
    });
}

const TPDClass *TFrameFinActSverkiLine::GetPDObjectClass() const
{
    return &TpdActSverkiLine::Class();
}

// Ties a new row to the act and starts it with the act's counterparty. It runs from the
// OnNewRecord hook, when the new line is already the current object of the frame.
void TFrameFinActSverkiLine::InitNewLine()
{
    auto *line = dynamic_cast<TpdActSverkiLine *>(CurrentObject());
    if (!line || !Act)
        return;
    line->SetDocId(Act->GetID());
    line->SetOrgId(Act->OrgId());
}

// Tells which of two sources the frame shows: the rows of a list definition or a list of line
// objects. SqlMode alone is not enough; until the settings are loaded and FirstLoad is off the
// frame counts as showing objects. Refreshing, viewing a document and the card's ReopenLines all
// branch on this answer.
bool TFrameFinActSverkiLine::OnListDefinition() const
{
    return SqlMode && SettingsLoaded() && !FirstLoad;
}

void TFrameFinActSverkiLine::ShowActRows(const QString &folder, TObjectID actId)
{
    LoadSettings(folder);
    const QString layout = folder + QLatin1Char('/') + ClassName() + QStringLiteral(".grid");
    // The stored layout is looked for on the first call and not again, since m_layoutLoaded is set
    // below whether or not a file was found. Later reloads therefore leave the grid's columns as
    // they are at that moment.
    if (!m_layoutLoaded && !folder.isEmpty() && QFileInfo::exists(layout))
        Grid()->LoadLayoutFile(layout);
    m_layoutLoaded = true;
    Reload(IDToStr(actId));
}

// Finds the document behind the current row by one of three ways. Rows of a list definition carry
// the document and process themselves; a line object is followed through its wire or, failing
// that, through its money document. A line with neither ends in OpenInView with null identifiers,
// which does nothing.
void TFrameFinActSverkiLine::ViewDocument()
{
    if (OnListDefinition()) {
        OpenRowInView(Session(), DataSet());
        return;
    }
    auto *line = dynamic_cast<TpdActSverkiLine *>(CurrentObject());
    if (!line)
        return;
    TDMSession *session = Session();
    TObjectID docId;
    TObjectID processId;
    // The wire is tried first, so a line that has both a wire and a money document opens the
    // certificate made for the wire. The script's first row is read by position: column 0 is the
    // document, column 1 the process. An empty result does not fall back to the money document.
    if (!line->WireID().isNull()) {
        const std::unique_ptr<TSQLQuery> certificate = session->CreateQuery();
        TSQLParams params;
        params.SetValue(QStringLiteral("WireID"), IdNumber(line->WireID()));
        OpenClassSQLFile(session, &TpdActSverkiLine::Class(), certificate.get(), QVariantList{IdNumber(line->WireID())},
                         QVariantList{QStringLiteral("WireID")}, QStringLiteral("CreateSpravkaByWireId"), &params);
        if (!certificate->IsEmpty()) {
            certificate->First();
            docId = IDFromValue(certificate->RawValue(0));
            processId = IDFromValue(certificate->RawValue(1));
        }
    } else if (!line->MoneyDocId().isNull()) {
        docId = line->MoneyDocId();
        processId = line->MoneyDoc()->FlowProcessInID();
    }
    OpenInView(session, docId, processId);
}

TFrameFinActSverkiOborot::TFrameFinActSverkiOborot(QWidget *owner) : TFrameBasecxGrid(owner)
{
    TGridView *grid = Grid();
    grid->AddColumn(Column(QStringLiteral("Сальдо вход."), QStringLiteral("BalanceIn"), TGridColumnKind::Currency));
    grid->AddColumn(Column(QStringLiteral("Обороты Дт"), QStringLiteral("OborotDt"), TGridColumnKind::Currency));
    grid->AddColumn(Column(QStringLiteral("Обороты Кт"), QStringLiteral("OborotKt"), TGridColumnKind::Currency));
    grid->AddColumn(Column(QStringLiteral("Сальдо исход."), QStringLiteral("BalanceOut"), TGridColumnKind::Currency));
    grid->AddColumn(Column(QStringLiteral("Вал."), QStringLiteral("Currency.Kod"), TGridColumnKind::Text, true));
    grid->AddColumn(Column(QStringLiteral("Владелец"), QStringLiteral("Owner"), TGridColumnKind::Text, true));
    grid->AddColumn(Column(QStringLiteral("Изменен"), QStringLiteral("ChangeTime"), TGridColumnKind::Text, true));
    // A new turnover row needs nothing but its link to the act. The act is read when the row is
    // created, so it may be assigned long after this constructor.
    HookNewRows(
        Dataset(), [this] { return Act; },
        [this] {
            if (auto *row = dynamic_cast<TpdFinActSverkiDocOborot *>(CurrentObject()); row && Act)
                row->SetActSverkiDocId(Act->GetID());
        });
}

const TPDClass *TFrameFinActSverkiOborot::GetPDObjectClass() const
{
    return &TpdFinActSverkiDocOborot::Class();
}

TFrameFinActSverkiGroup::TFrameFinActSverkiGroup(QWidget *owner) : TFrameBasecxGrid(owner)
{
    Grid()->AddColumn(Column(QStringLiteral("Организация"), QStringLiteral("Name"), TGridColumnKind::Text, true));
    Grid()->AddColumn(Column(QStringLiteral("Код"), QStringLiteral("Kod"), TGridColumnKind::Text, true));
    SetReadOnly(true);
}

const TPDClass *TFrameFinActSverkiGroup::GetPDObjectClass() const
{
    return &TpdOrg::Class();
}

// --- the journal ---

class TFormFinActSverki::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // List 1 offers the acts that may precede the act of the picker's
    // filter value (its identifier and its counterparty).
    TPDList *CreateNumberedList() override
    {
        // Other list numbers go to the base journal; PickParent of the newer card is the caller
        // that asks for list 1.
        if (List().ListNumber != 1)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        TParamsCxGrid *params = Owner().GridParams();
        const QVariantList filter = params ? params->FilterValue.toList() : QVariantList();
        // Reads one filter element as a number and gives 0 when the element is missing, null or
        // cannot be read as an identifier. PickParent passes [act, counterparty], so number(0)
        // feeds DocID and number(1) feeds OrgId; an absent filter gives 0 for both.
        const auto number = [&filter](int index) {
            try {
                return IdNumber(IDFromValue(filter.value(index)));
            } catch (const Exception &) {
                return 0.0;
            }
        };
        return ListBySQLFile<TpdActSverkiDocList>(
            List().Session(), TpdActSverkiDoc::Class(), QStringLiteral("CreateToParent"),
            {{QStringLiteral("DocID"), number(0)}, {QStringLiteral("OrgId"), number(1)}}, true);
    }
};

TFormFinActSverki::TFormFinActSverki(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Акт сверки"));
    ListController().SetObjectClass(&TpdActSverkiDoc::Class());
    ListController().SetListClass(&TpdActSverkiDocList::Class());
    // The captions are UTF-8 literals and need fromUtf8, while the field names are plain ASCII and
    // must match the properties of the act.
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"Организация", "Org.Name"},
                                         {"С", "DatBeg"},
                                         {"По", "DatEnd"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

std::unique_ptr<TListBehaviour> TFormFinActSverki::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the cards' base ---

class TFormActSverkiCard::TBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    explicit TBehaviour(TFormActSverkiCard *card) : TFormFlowCxDocNumDatDlg::TBehaviour(card), m_card(card) {}

    // The act is checked before the base inserts anything, because the new line takes its
    // counterparty from the act. The line can be filled only after the base call, when it has
    // become the dataset's current object.
    void InsertRecord(bool copy) override
    {
        if (TpdActSverkiDoc *act = m_card->Act())
            act->CheckFilledAndPeriod();
        TFormFlowCxDocNumDatDlg::TBehaviour::InsertRecord(copy);
        auto *line = dynamic_cast<TpdActSverkiLine *>(m_card->ListController().Dataset()->GetCurrentObject());
        if (line && m_card->Act())
            line->SetOrgId(m_card->Act()->OrgId());
    }

private:
    TFormActSverkiCard *m_card;
};

TFormActSverkiCard::TFormActSverkiCard(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Акт сверки"));
    ListController().SetObjectClass(&TpdActSverkiLine::Class());
    ListController().SetListClass(&TpdActSverkiLineList::Class());
    // BuildPages comes before the handlers below: it moves the grid into the first tab and creates
    // the detail dataset that the scroll handler refills.
    BuildHead();
    BuildLineColumns();
    BuildPages();
    TPDListDataset *lines = ListController().Dataset();
    // An account line must point to a debt before it is posted; the exception thrown here stops
    // the post. The cast to TPDListDataset holds because the handler is installed on that very
    // dataset. The line frames have datasets of their own and are not bound by this rule.
    lines->BeforePost = [previous = lines->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        auto *line = dynamic_cast<TpdActSverkiLine *>(static_cast<TPDListDataset *>(data)->GetCurrentObject());
        if (line && line->MoneyControlId().isNull())
            throw Exception(QStringLiteral("Не заполнена ссылка на таблицу баланса."));
    };
    // The loop goes over pointers to the two events, so each gets its own wrapper with its own
    // earlier handler. Posting and deleting both change the totals, hence the same follow-up for
    // both.
    for (TDataSet::TDataSetNotify *event : {&lines->AfterPost, &lines->AfterDelete})
        *event = [this, previous = *event](TDataSet *data) {
            if (previous)
                previous(data);
            Guarded([this] { AccountLinesChanged(); });
        };
    // The detail level depends on the current account line, so it is filtered again at each move
    // of the cursor.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        ShowDetails();
    });
    // The button of the document number column starts the debt picker. The designed column uses
    // the field name NumDoc, and the spelling NUM_DOC is accepted as well.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        if (field == QLatin1String("NumDoc") || field == QLatin1String("NUM_DOC"))
            Guarded([this] { PickDebt(); });
    });
}

void TFormActSverkiCard::BuildHead()
{
    TDataSet *head = DatasetHead();
    auto *period = new QGroupBox(QStringLiteral("Период"), PanelHead());
    auto *periodRow = new QHBoxLayout(period);
    periodRow->addWidget(new QLabel(QStringLiteral("C"), period));
    periodRow->addWidget(NewTextEdit(period, head, QStringLiteral("edDatBeg"), QStringLiteral("DatBeg")));
    periodRow->addWidget(new QLabel(QStringLiteral("По"), period));
    periodRow->addWidget(NewTextEdit(period, head, QStringLiteral("edDatEnd"), QStringLiteral("DatEnd")));
    AddHeadRow(QString(), period);

    auto *client = new QGroupBox(QStringLiteral("Клиент"), PanelHead());
    auto *clientRow = new QHBoxLayout(client);
    m_org = NewBookEdit(client, head, QStringLiteral("edOrg"), QStringLiteral("Org.Name"), QStringLiteral("OrgID"),
                        BookOrg);
    m_org->setToolTip(QStringLiteral("Введите шаблон для поиска"));
    QAction *card = m_org->AddButton(QStringLiteral("Карточка организации"));
    connect(card, &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdActSverkiDoc *act = Act();
            if (act && !act->OrgId().isNull())
                ReferenceFormServices().ExecuteEditDialog(*FindDocDialogForm(QStringLiteral("TFormOrgDlg"), false),
                                                          act->Org(), emView, QVariant());
        });
    });
    // The typed text is a name to look up, never a new name of the record.
    m_org->OnExit() = [this](QObject *) { Guarded([this] { OrgLeft(); }); };
    clientRow->addWidget(m_org);
    m_orgTree = NewBookEdit(client, head, QStringLiteral("edOrgTree"), QStringLiteral("OrgTree.Name"),
                            QStringLiteral("OrgTreeId"), BookOrgTree);
    // The group tab lists the organizations of the chosen tree node, so it is rebuilt when this
    // editor is left.
    ChainEditorExit(m_orgTree, [this] { Guarded([this] { ReloadGroup(); }); });
    clientRow->addWidget(m_orgTree);
    AddHeadRow(QString(), client);

    auto *contract = new QGroupBox(QStringLiteral("Договор"), PanelHead());
    auto *contractRow = new QHBoxLayout(contract);
    // The contract is a lookup and not a book button: what it offers depends on the counterparty.
    // FilterContracts sets its rows each time the act is opened or the organization editor is
    // left.
    m_contract = new TqrbDBLookupEdit(contract);
    m_contract->setObjectName(QStringLiteral("edContract"));
    m_contract->SetDataSource(head);
    m_contract->SetDataFieldID(QStringLiteral("ContractId"));
    m_contract->DataFieldName = QStringLiteral("Contract.ContractInfo");
    contractRow->addWidget(m_contract);
    AddHeadRow(QString(), contract);

    auto *info = new TqrbcxDBMemo(PanelHead());
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(head);
    info->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), info);

    m_employes = NewBookEdit(ButtonPanel(), head, QStringLiteral("edEmployes"), QStringLiteral("Employes.Name"),
                             QStringLiteral("EmployesID"), BookEmployes);
    // Both widgets are inserted at index 0, so the one inserted last stands first: the label is
    // added second and ends up in front of the editor.
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout())) {
        buttons->insertWidget(0, m_employes);
        buttons->insertWidget(0, new QLabel(QStringLiteral("Составил"), ButtonPanel()));
    }
}

void TFormActSverkiCard::BuildLineColumns()
{
    // The designed column is created first, then its description is copied, given its kind and
    // editability, and written back. Changing the copy without UpdateColumn would have no effect
    // on the grid.
    const auto column = [this](const QString &caption, const QString &field, TGridColumnKind kind, bool readOnly) {
        const int index = AddDesignedColumn(caption, field);
        TGridColumn value = Grid()->Column(index);
        value.Kind = kind;
        value.ReadOnly = readOnly;
        Grid()->UpdateColumn(index, value);
    };
    using K = TGridColumnKind;
    column(QStringLiteral("№ Док-та"), QStringLiteral("NumDoc"), K::Button, false);
    column(QStringLiteral("Дата"), QStringLiteral("DatLine"), K::Date, false);
    column(QStringLiteral("Описание"), QStringLiteral("Info"), K::Text, false);
    column(QStringLiteral("Сумма"), QStringLiteral("PsumAccount"), K::Currency, false);
    column(QStringLiteral("Сумма Дт"), QStringLiteral("AccountDt"), K::Currency, true);
    column(QStringLiteral("Сумма Кт"), QStringLiteral("AccountKt"), K::Currency, true);
    column(QStringLiteral("Вал."), QStringLiteral("CurrencyDog.Kod"), K::Text, true);
    column(QStringLiteral("Организация"), QStringLiteral("Org.Name"), K::Text, true);
}

// Rearranges the inherited layout: the place of the grid is taken by the turnover frame and the
// tabs, and the grid itself moves into the first tab. The parent widget and its layout are fetched
// at the start, since after the move the grid has another parent.
void TFormActSverkiCard::BuildPages()
{
    QWidget *grid = GridPanel();
    auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout());
    QWidget *body = grid->parentWidget();
    m_oborot = TFrameBasecxGrid::Create<TFrameFinActSverkiOborot>(body);
    m_oborot->setObjectName(QStringLiteral("FrameOborot"));
    m_pages = new QTabWidget(body);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->setToolTip(QStringLiteral("Двойнойк клик для просмотра документа"));
    // The grid's index is taken while it is still in this layout. Both widgets then go in at that
    // same index, the second pushing the first along: with the grid at 1, the tabs go to 1 and
    // then the turnovers take 1, leaving the tabs at 2. If the grid is not found, each is appended
    // at the end.
    const int at = layout ? layout->indexOf(grid) : -1;
    if (layout) {
        layout->insertWidget(at < 0 ? layout->count() : at, m_pages, 1);
        layout->insertWidget(at < 0 ? layout->count() : at, m_oborot);
    }
    // "Операции": the account lines over their "Подробно" level.
    auto *operations = new QWidget(m_pages);
    auto *operationsLayout = new QVBoxLayout(operations);
    operationsLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the grid here takes it out of its former layout and parent. With stretch factors 3
    // and 1 the lines get about three quarters of the spare height and the detail level the rest.
    operationsLayout->addWidget(grid, 3);
    auto *level = new QGroupBox(QStringLiteral("Подробно"), operations);
    level->setObjectName(QStringLiteral("LevelDetails"));
    auto *levelLayout = new QVBoxLayout(level);
    // The detail rows live in memory and are supplied by ShowDetails. The field order is a
    // contract with the CreateDetails script: ID, LINEID, three info texts and the amount are the
    // six values that ReloadDetails copies by position. A change to one side needs the same change
    // to the other.
    m_details = std::make_unique<TMemDataset>();
    for (const char *name : {"ID", "LINEID"})
        m_details->AddFieldDef(QString::fromLatin1(name), TFieldType::Float);
    for (const char *name : {"LineInfo1", "LineInfo2", "LineInfo3"})
        m_details->AddFieldDef(QString::fromLatin1(name), TFieldType::String, 250);
    m_details->AddFieldDef(QStringLiteral("LinePsum"), TFieldType::Currency);
    m_details->SetReadOnly(true);
    m_details->Open();
    m_detailView = new TGridView(level);
    m_detailView->setObjectName(QStringLiteral("DetailView"));
    m_detailView->SetReadOnly(true);
    m_detailView->AddColumn(Column(QStringLiteral("Инфо 1"), QStringLiteral("LineInfo1"), TGridColumnKind::Text, true));
    m_detailView->AddColumn(Column(QStringLiteral("Инфо 2"), QStringLiteral("LineInfo2"), TGridColumnKind::Text, true));
    m_detailView->AddColumn(Column(QStringLiteral("Инфо 3"), QStringLiteral("LineInfo3"), TGridColumnKind::Text, true));
    m_detailView->AddColumn(
        Column(QStringLiteral("Сумма"), QStringLiteral("LinePsum"), TGridColumnKind::Currency, true));
    m_detailView->SetDataSet(m_details.get());
    levelLayout->addWidget(m_detailView);
    operationsLayout->addWidget(level, 1);
    m_pages->addTab(operations, TabOperations);
    m_payments = TFrameBasecxGrid::Create<TFrameFinActSverkiLine>(m_pages);
    m_payments->setObjectName(QStringLiteral("FramePayments"));
    m_pages->addTab(m_payments, TabPayments);
    m_group = TFrameBasecxGrid::Create<TFrameFinActSverkiGroup>(m_pages);
    m_group->setObjectName(QStringLiteral("FrameGroup"));
    m_pages->addTab(m_group, TabGroup);
    m_manual = TFrameBasecxGrid::Create<TFrameFinActSverkiLine>(m_pages);
    m_manual->setObjectName(QStringLiteral("FrameManual"));
    m_pages->addTab(m_manual, TabManual);
    m_wires = TFrameBasecxGrid::Create<TFrameFinActSverkiLine>(m_pages);
    m_wires->setObjectName(QStringLiteral("FrameWires"));
    m_pages->addTab(m_wires, TabWires);
    // The payments come from the money documents: they are looked at, not typed.
    for (const char *name : {"aInsert", "aEdit", "aDelete"})
        m_payments->SetHandler(QString::fromLatin1(name), {});
    m_payments->SetReadOnly(true);
    m_wires->SetReadOnly(true);
    m_clear = AddButton(QStringLiteral("btClearTab"), QStringLiteral("Очистить вкладку"), 0, ButtonPanel());
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { ClearTab(); }); });
}

// Makes a button and places it by panel: the head panel gets a new row, another panel gets the
// button at the front of its box layout, so a button added later stands before the earlier ones.
// The tag is kept as a property for the click handlers that pass it to LoadLines.
QPushButton *TFormActSverkiCard::AddButton(const QString &name, const QString &caption, int tag, QWidget *where)
{
    auto *button = new QPushButton(caption, where);
    button->setObjectName(name);
    // In a dialog an auto-default button can be pressed by Enter. Switching that off keeps Enter
    // in a head field from filling or clearing the act.
    button->setAutoDefault(false);
    button->setProperty("Tag", tag);
    if (where == PanelHead())
        AddHeadRow(QString(), button);
    else if (auto *buttons = qobject_cast<QBoxLayout *>(where->layout()))
        buttons->insertWidget(0, button);
    return button;
}

std::unique_ptr<TListBehaviour> TFormActSverkiCard::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Gives null while there is no document or when it is not an act, so callers test the result.
TpdActSverkiDoc *TFormActSverkiCard::Act() const
{
    return dynamic_cast<TpdActSverkiDoc *>(GetDocument());
}

// The gate for commands that change the act: in view mode it returns null and loading, clearing
// and recalculating stop there, even if their button or key was reached.
TpdActSverkiDoc *TFormActSverkiCard::EditableAct() const
{
    return GetEditMode() == emView ? nullptr : Act();
}

QString TFormActSverkiCard::ActiveTab() const
{
    return m_pages->tabText(m_pages->currentIndex());
}

int TFormActSverkiCard::TabOf(const QString &caption) const
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            return i;
    return -1;
}

// Builds the condition for the contract lookup. Without a counterparty the condition is false for
// every row, so nothing is offered. With identifier 15 it keeps contracts that have no parent and
// name 15 as either org_id or org_kontr_id. The parentheses around the OR matter, because AND
// binds tighter and the parent condition would otherwise apply to one side only.
QString TFormActSverkiCard::ContractFilter(TObjectID orgId)
{
    if (orgId.isNull())
        return QStringLiteral(" 0<>0 ");
    const QString id = IDToStr(orgId);
    return QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =") + id +
           QStringLiteral(" or  org_kontr_id =") + id + QStringLiteral(")");
}

// Narrows the contract lookup to the act's present counterparty and notes which one it was. The
// filter is assigned before Prepare, so that the lookup is prepared with it.
void TFormActSverkiCard::FilterContracts()
{
    TpdActSverkiDoc *act = Act();
    const TObjectID orgId = act ? act->OrgId() : TObjectID();
    m_filteredOrg = orgId;
    SetupContractLookup(m_contract, IdNumber(orgId));
    m_contract->SelectFilter = ContractFilter(orgId);
    m_contract->Prepare();
}

// What depends on m_groupCard is decided here and not in the constructor, because the group card
// sets the flag after the base constructors have finished. A group card shows the tree editor and
// the group tab, an ordinary card the organization editor.
void TFormActSverkiCard::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    m_orgTree->setVisible(m_groupCard);
    m_org->setVisible(!m_groupCard);
    m_pages->setTabVisible(TabOf(TabGroup), m_groupCard);
    m_group->SetReadOnly(true);
    m_wires->SetReadOnly(true);
    TpdActSverkiDoc *act = Act();
    if (act && !act->FlowProcessInID().isNull()) {
        const QString task = act->FlowProcessIn()->TaskShortName();
        if (!task.isEmpty())
            setWindowTitle(windowTitle() + QLatin1Char(' ') + task);
    }
}

void TFormActSverkiCard::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdActSverkiDoc *act = Act();
    if (!act)
        return;
    // The frames receive the act before ReopenLines gives them their lists. Their new-row hooks
    // read this pointer, and without it a row would be neither checked nor tied to the act.
    for (TFrameFinActSverkiLine *frame : {m_payments, m_manual, m_wires})
        frame->Act = act;
    m_oborot->Act = act;
    const bool view = GetEditMode() == emView;
    // A new act starts with the current user's employee record as the one who drew it up.
    if (GetEditMode() == emAdd)
        act->SetEmployesID(GetMolId());
    IListServices &services = ListServices();
    // While a new act is being added, the employee can be changed only by an administrator of the
    // tree node. When an existing act is edited the field is open, and in view mode it is locked.
    m_employes->SetReadOnly(view || (GetEditMode() == emAdd && !services.IsTreeNodeAdmin(ListNode())));
    m_manual->SetReadOnly(view);
    m_oborot->SetReadOnly(view);
    ReopenLines();
    FilterContracts();
    ShowHead();
}

// Hands each frame the act's present list and rebuilds the group and detail data. Call it after
// anything that replaces the act's lists, otherwise the frames go on showing what they were given
// before.
void TFormActSverkiCard::ReopenLines()
{
    TpdActSverkiDoc *act = Act();
    if (!act)
        return;
    // Payments shown from their list definition are reloaded by the card that uses it.
    if (!m_payments->OnListDefinition())
        m_payments->SetList(act->LinesVyp());
    m_manual->SetList(act->LinesManual());
    m_wires->SetList(act->LinesWire());
    m_oborot->SetList(act->LinesOborot());
    ReloadGroup();
    ReloadDetails();
}

// Leaving the organization editor first settles which organization was meant. The contract filter
// and the lines follow, since both are read from the result.
void TFormActSverkiCard::OrgLeft()
{
    TypeOrgName(m_org->text());
    FilterContracts();
    ReopenLines();
}

// Treats typed text as a search, not as a value. With no act, in view mode, on blank text or on
// the name already set, it just shows the head again; the text is trimmed, so a trailing space
// starts no search. The act is marked modified only if a different organization was found, and the
// closing ShowHead replaces the typed text by the act's own data in any case.
void TFormActSverkiCard::TypeOrgName(const QString &text)
{
    TpdActSverkiDoc *act = Act();
    const QString typed = text.trimmed();
    if (!act || GetEditMode() == emView || typed.isEmpty() || (!act->OrgId().isNull() && act->Org()->Name() == typed)) {
        ShowHead();
        return;
    }
    const TObjectID found = ResolveReferenceID(GetSession(), BookOrg, 0, typed, act->OrgId(), QVariant(), false);
    if (!found.isNull() && found != act->OrgId()) {
        act->SetOrgId(found);
        MarkModified();
    }
    ShowHead();
}

// Deletes lines in the database by script, without touching the line objects held by the act, so
// callers refresh the act afterwards. In the newer card true goes with the operations and false
// with the payments. An act that was never saved has no identifier to delete by and is skipped.
void TFormActSverkiCard::DeleteByDoc(bool contractIsNull)
{
    TpdActSverkiDoc *act = Act();
    if (!act || !act->HasID())
        return;
    RunLineScript(
        GetSession(), QStringLiteral("DeleteByDoc"),
        {{QStringLiteral("AktID"), IdNumber(act->GetID())}, {QStringLiteral("ContractIsNull"), contractIsNull}});
}

// The view is a child widget and is destroyed by the QWidget base, after the members of this
// class. The detail dataset is a member and goes first, so the view must let go of it here or it
// would be left with a dangling pointer.
TFormActSverkiCard::~TFormActSverkiCard()
{
    if (m_detailView)
        m_detailView->SetDataSet(nullptr);
}

// Reads the details of the whole act once and keeps them in m_detailSource; moving between lines
// then filters this copy and needs no query. With no act or an unsaved one the copy is empty and
// the level is cleared.
void TFormActSverkiCard::ReloadDetails()
{
    m_detailSource.clear();
    TpdActSverkiDoc *act = Act();
    if (act && act->HasID()) {
        TDMSession *session = GetSession();
        const std::unique_ptr<TSQLQuery> rows = session->CreateQuery();
        TSQLParams params;
        params.SetValue(QStringLiteral("DocID"), IdNumber(act->GetID()));
        OpenClassSQLFile(session, &TpdActSverkiLine::Class(), rows.get(), QVariantList{IdNumber(act->GetID())},
                         QVariantList{QStringLiteral("DocID")}, QStringLiteral("CreateDetails"), &params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QVariantList row;
            for (int i = 0; i < 6; ++i)
                row << rows->RawValue(i);
            m_detailSource << row;
        }
        rows->Close();
    }
    ShowDetails();
}

// Shows the detail rows whose second value, LINEID, equals the debt of the current line. If the
// kept rows have LINEID 7, 7 and 9 and the line's debt is 7, the first two are shown. Without a
// line or without a debt the level is emptied.
void TFormActSverkiCard::ShowDetails()
{
    TpdActSverkiLine *line = CurrentLine();
    QList<QVariantList> shown;
    if (line && !line->MoneyControlId().isNull()) {
        const TObjectID debt = line->MoneyControlId();
        for (const QVariantList &row : std::as_const(m_detailSource))
            if (IDFromValue(row.value(1)) == debt)
                shown << row;
    }
    m_details->SetRows(shown);
}

// The frame is detached before the reset, because reset destroys the old list while the frame
// would still point to it. With no group chosen the frame is left without a list.
void TFormActSverkiCard::ReloadGroup()
{
    TpdActSverkiDoc *act = Act();
    m_group->SetList(nullptr);
    m_groupList.reset(act && !act->OrgTreeId().isNull() ? TpdOrgList::CreateByTreeId(GetSession(), act->OrgTreeId())
                                                        : nullptr);
    m_group->SetList(m_groupList.get());
}

// Brings the totals up to date after account lines were added, changed or removed. The turnovers
// are recalculated before their frame is given the list, and the subclass hook runs last, when the
// new state is already shown.
void TFormActSverkiCard::AccountLinesChanged()
{
    TpdActSverkiDoc *act = Act();
    if (!act)
        return;
    act->RecalcOborot(false);
    m_oborot->SetList(act->LinesOborot());
    ShowHead();
    AfterAccountLinesChanged();
}

// Shows the act again after its stored lines changed behind the grid. The act's lists are dropped
// first, so that the refresh and the frames work from lists fetched anew and not from the ones
// held before the change.
void TFormActSverkiCard::ShowAct()
{
    TpdActSverkiDoc *act = Act();
    act->DropActLists();
    RefreshLines(true);
    ReopenLines();
    ShowHead();
}

// Deletes the stored lines of a list and frees the objects. It walks from the end so that an item
// leaving the list does not shift those still to come: with three items the order is 2, 1, 0. An
// item without an identifier was never stored and is only freed.
void TFormActSverkiCard::DeleteStored(TPDList *list)
{
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        TPDObject *item = list->GetItem(i);
        if (item->HasID())
            item->Delete();
        item->Free();
    }
}

// Lets the user choose the debt of the current account line. There are two endings: if the grid
// shows the line dataset itself, the change waits in the edited row and the AfterPost handler
// updates the turnovers; if it shows query rows, there is no post to wait for, so saving and
// updating happen here.
void TFormActSverkiCard::PickDebt()
{
    TpdActSverkiDoc *act = Act();
    TPDListDataset *lines = ListController().Dataset();
    TpdActSverkiLine *line = CurrentLine();
    if (!act || !line || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = DebtsListForAct;
    params.KeyValue = IdNumber(line->MoneyControlId());
    params.FilterValue = DebtFilter();
    if (!SelectFromReferenceBook(BookDebts, params))
        return;
    // The picker may return a single value or a list whose first element is the identifier; both
    // forms are reduced to one identifier here. A null result leaves the line as it was.
    const TObjectID picked = IDFromValue(
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue);
    if (picked.isNull())
        return;
    // Rows of the card's list definition are no dataset to post: the line
    // is stored at once and the act shown again.
    const bool rowsOfQuery = ListController().GridDataSet() != lines;
    if (!rowsOfQuery && lines->State() == TDataSetState::Browse)
        lines->Edit();
    line->SetMoneyControlId(picked);
    // The turnovers are kept per contract currency: the debt's.
    if (line->CurrencyDogId().isNull())
        line->SetCurrencyDogId(line->MoneyControl()->CurrencyId());
    // After the save the act's lists are dropped by ShowAct, so line must not be used beyond this
    // point. The turnovers are recalculated last, from the lists fetched again.
    if (rowsOfQuery) {
        line->Save();
        MarkModified();
        ShowAct();
        AccountLinesChanged();
    }
}

// The debts list reads these values by position, so their order is fixed: counterparty, contract,
// a constant, organization group, a flag and the act. A missing contract or group is passed as 0
// and keeps its place.
QVariantList TFormActSverkiCard::DebtFilter()
{
    TpdActSverkiDoc *act = Act();
    return {IdNumber(act->OrgId()), IdNumber(act->ContractId()), 2, IdNumber(act->OrgTreeId()), false,
            IdNumber(act->GetID())};
}

// Gives null when the dataset is closed or has no current line, so it may be called at any moment,
// for example from a scroll event.
TpdActSverkiLine *TFormActSverkiCard::CurrentLine() const
{
    TPDListDataset *lines = ListController().Dataset();
    return lines->Active() ? dynamic_cast<TpdActSverkiLine *>(lines->GetCurrentObject()) : nullptr;
}

// The document of an account line is reached through its debt, which knows both the document and
// the process; a line without a debt has nothing to open.
void TFormActSverkiCard::ViewAccountDocument()
{
    TpdActSverkiLine *line = CurrentLine();
    if (!line || line->MoneyControlId().isNull())
        return;
    TpdMoneyControl *debt = line->MoneyControl();
    OpenInView(GetSession(), debt->IdAccount(), debt->FlowProcessInId());
}

// The period and required fields are checked before saving. A number already used is a question
// and not an error: anything but Yes returns false and the card stays unsaved, Yes goes on to the
// base. In view mode both checks are skipped.
bool TFormActSverkiCard::ApplyChanges()
{
    if (TpdActSverkiDoc *act = Act(); act && GetEditMode() != emView) {
        act->CheckFilledAndPeriod();
        if (act->CheckNumExists() &&
            FormAsk(QStringLiteral("Внимание"),
                    QStringLiteral("Введенный номер по данной организации в текущем году уже существует.") +
                        QLatin1Char('\n') + QStringLiteral("Сохранить документ?"),
                    TMsgKind::Warning, mbYes | mbNo) != mrYes)
            return false;
    }
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

// --- the older act's card ---

TFormActSverkiDlg::TFormActSverkiDlg(QWidget *owner) : TFormActSverkiCard(owner)
{
    // The tags tell the two buttons apart in LoadLines: 0 fills the whole act and 1 the tab, which
    // reaches FillLines as true and false.
    m_load = AddButton(QStringLiteral("btLoadLines"), QStringLiteral("Заполнить акт"), 0, PanelHead());
    m_loadTab = AddButton(QStringLiteral("btLoadLines2"), QStringLiteral("Заполнить вкладку"), 1, ButtonPanel());
    for (QPushButton *button : {m_load, m_loadTab})
        connect(button, &QPushButton::clicked, this,
                [this, button] { Guarded([this, button] { LoadLines(button->property("Tag").toInt()); }); });
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { ViewAccountDocument(); }); });
}

void TFormActSverkiDlg::OpenEditing()
{
    TFormActSverkiCard::OpenEditing();
    const bool view = GetEditMode() == emView;
    for (QPushButton *button : {m_load, m_loadTab, ClearButton()})
        button->setEnabled(!view);
    UpdateLoadButton();
}

// Locks the full load once the act has account lines. It can only disable, so the button must be
// enabled before the call, as OpenEditing does.
void TFormActSverkiDlg::UpdateLoadButton()
{
    TpdActSverkiDoc *act = Act();
    if (act && act->AccountLines()->GetCount() > 0)
        m_load->setEnabled(false);
}

void TFormActSverkiDlg::AfterAccountLinesChanged()
{
    UpdateLoadButton();
}

// Fills the act from the database. The act is checked first because the fill depends on its
// counterparty and period. Manual corrections are not among the lists deleted here.
void TFormActSverkiDlg::LoadLines(int tag)
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->CheckFilledAndPeriod();
    Grid()->setUpdatesEnabled(false);
    // The guard turns repainting on again however the method is left, also by an exception;
    // otherwise the grid would stay frozen.
    auto restore = qScopeGuard([this] { Grid()->setUpdatesEnabled(true); });
    // The setting decides whether the old payments, wires and account lines are deleted before the
    // fill or the fill works on top of them.
    if (GetActNotUseApplyed(GetSession())) {
        DeleteStored(act->LinesVyp());
        DeleteStored(act->LinesWire());
        DeleteStored(act->AccountLines());
    }
    act->FillLines(tag != 1);
    MarkModified();
    ShowAct();
    UpdateLoadButton();
}

void TFormActSverkiDlg::ClearTab()
{
    TpdActSverkiDoc *act = EditableAct();
    const QString tab = ActiveTab();
    if (!act || tab == TabManual)
        return;
    if (act->HasID()) {
        DeleteByDoc(tab == TabOperations);
        if (tab == TabOperations)
            DeleteStored(act->AccountLines());
        else if (tab == TabWires)
            DeleteStored(act->LinesWire());
    }
    MarkModified();
    // Since UpdateLoadButton never enables the button, clearing has to release it here; apart from
    // OpenEditing this is the one place that does.
    LoadButton()->setEnabled(true);
    ShowAct();
}

TFormActSverkiGroupDlg::TFormActSverkiGroupDlg(QWidget *owner) : TFormActSverkiDlg(owner)
{
    setWindowTitle(QStringLiteral("Акт сверки на группу"));
    m_groupCard = true;
}

// --- the new act's card ---

class TFormActSverkiDlg2::TBehaviour2 : public TFormActSverkiCard::TBehaviour
{
public:
    explicit TBehaviour2(TFormActSverkiDlg2 *card) : TFormActSverkiCard::TBehaviour(card), m_card2(card) {}

    // Replaces the usual blank row: adding opens the debt picker, which may yield several lines,
    // and the copy flag has no meaning for it. Deleting goes through the card too, because the
    // grid may show query rows and not line objects.
    void InsertRecord(bool) override { m_card2->AddDebts(); }
    void DeleteRecords() override { m_card2->DeleteLine(); }

private:
    TFormActSverkiDlg2 *m_card2;
};

TFormActSverkiDlg2::TFormActSverkiDlg2(QWidget *owner) : TFormActSverkiCard(owner)
{
    m_load = AddButton(QStringLiteral("btLoadLines2"), QStringLiteral("Заполнить акт"), 1, ButtonPanel());
    connect(m_load, &QPushButton::clicked, this,
            [this] { Guarded([this] { LoadLines(m_load->property("Tag").toInt()); }); });

    auto *chain = new QGroupBox(QStringLiteral("Цепочка"), PanelHead());
    auto *chainRow = new QHBoxLayout(chain);
    m_parent = new QLineEdit(chain);
    m_parent->setObjectName(QStringLiteral("edParent"));
    m_parent->setReadOnly(true);
    // The field is read-only and ignores Delete and Backspace by itself. The event filter catches
    // these keys and turns them into removing the parent act.
    m_parent->installEventFilter(this);
    QAction *pick =
        m_parent->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("btParent"));
    connect(pick, &QAction::triggered, this, [this] { Guarded([this] { PickParent(); }); });
    chainRow->addWidget(m_parent);
    AddHeadRow(QString(), chain);

    auto *recalc = new QGroupBox(QStringLiteral("Пересчитать"), PanelHead());
    auto *recalcRow = new QHBoxLayout(recalc);
    m_turnover = new QPushButton(QStringLiteral("Обороты"), recalc);
    m_turnover->setObjectName(QStringLiteral("btOborot"));
    m_turnover->setToolTip(QStringLiteral("Расчитать обороты и конечное сальдо"));
    m_opening = new QPushButton(QStringLiteral("Начальное сальдо"), recalc);
    m_opening->setObjectName(QStringLiteral("btSaldoIn"));
    m_opening->setToolTip(QStringLiteral("расчет начального сальдо по базе данных"));
    for (QPushButton *button : {m_turnover, m_opening}) {
        button->setAutoDefault(false);
        recalcRow->addWidget(button);
    }
    connect(m_turnover, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcTurnovers(); }); });
    connect(m_opening, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcOpeningBalances(); }); });
    AddHeadRow(QString(), recalc);

    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { ViewRowDocument(); }); });
    // The base card's behaviour may already be made: this card adds and
    // deletes its own way.
    ListController().SetBehaviour(CreateBehaviour());
}

// While a base constructor runs, a virtual call reaches the base's version. A behaviour made that
// early is therefore not this one, which is why the constructor sets it again.
std::unique_ptr<TListBehaviour> TFormActSverkiDlg2::CreateBehaviour()
{
    return std::make_unique<TBehaviour2>(this);
}

void TFormActSverkiDlg2::OpenEditing()
{
    TFormActSverkiCard::OpenEditing();
    const bool view = GetEditMode() == emView;
    for (QPushButton *button : {m_load, m_turnover, m_opening, ClearButton()})
        button->setEnabled(!view);
    ShowParent();
}

// Differs from the base in calling ShowAct: the act's lists are dropped and the lines refreshed,
// not merely handed to the frames again.
void TFormActSverkiDlg2::OrgLeft()
{
    TypeOrgName(OrgEdit()->text());
    FilterContracts();
    ShowAct();
}

void TFormActSverkiDlg2::ShowParent()
{
    TpdActSverkiDoc *act = Act();
    m_parent->setText(act && !act->ParentId().isNull() ? act->ParentAct()->DocInfo() : QString());
}

// The frame is detached first, so that it takes up the list anew after a recalculation and not as
// one it already shows.
void TFormActSverkiDlg2::ShowTurnovers()
{
    OborotFrame()->SetList(nullptr);
    OborotFrame()->SetList(Act()->LinesOborot());
}

// Differs from the base filter in its fifth value, which is true, and in leaving out the act's
// identifier. AddDebts does not use it and builds its own filter with false and the act.
QVariantList TFormActSverkiDlg2::DebtFilter()
{
    TpdActSverkiDoc *act = Act();
    return {IdNumber(act->OrgId()), IdNumber(act->ContractId()), 2, IdNumber(act->OrgTreeId()), true};
}

// Here the button's tag is 1, so FillLines receives false. With the setting on, stored operations
// and payments are deleted by script, and the wires and account lines through their objects. The
// lists are then dropped so that the fill starts from fresh ones.
void TFormActSverkiDlg2::LoadLines(int tag)
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->CheckFilledAndPeriod();
    Grid()->setUpdatesEnabled(false);
    auto restore = qScopeGuard([this] { Grid()->setUpdatesEnabled(true); });
    if (GetActNotUseApplyed(GetSession())) {
        DeleteByDoc(true);
        DeleteByDoc(false);
        DeleteStored(act->LinesWire());
        // Out of the act's lists too: the fill adds the lines again.
        DeleteStored(act->AccountLines());
        act->DropActLists();
    }
    act->FillLines(tag != 1);
    MarkModified();
    ShowAct();
}

void TFormActSverkiDlg2::RecalcTurnovers()
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->CheckFilledAndPeriod();
    act->RecalcOborot(false);
    MarkModified();
    ShowTurnovers();
}

void TFormActSverkiDlg2::RecalcOpeningBalances()
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->CheckFilledAndPeriod();
    // The closing balance of a parent act is the natural start of the next one, so with a parent
    // the balances are taken from it. Without one they are calculated from the data, which is what
    // true asks of RecalcOborot.
    if (!act->ParentId().isNull())
        act->TakeBalanceFromParent();
    else
        act->RecalcOborot(true);
    MarkModified();
    ShowTurnovers();
}

// Clears the active tab's own kind of lines and no other. The manual corrections are left alone,
// and the group tab matches no branch, so there the act is merely marked and shown again.
void TFormActSverkiDlg2::ClearTab()
{
    TpdActSverkiDoc *act = EditableAct();
    const QString tab = ActiveTab();
    if (!act || tab == TabManual)
        return;
    if (tab == TabOperations) {
        DeleteByDoc(true);
        DeleteStored(act->AccountLines());
    } else if (tab == TabPayments)
        DeleteByDoc(false);
    else if (tab == TabWires)
        DeleteStored(act->LinesWire());
    MarkModified();
    ShowAct();
}

// Adds one account line per debt picked. The lines are stored at once and not kept for the card's
// own save; after that the lists are dropped, the turnovers recalculated and the act shown again.
void TFormActSverkiDlg2::AddDebts()
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->CheckFilledAndPeriod();
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = DebtsListForAct;
    params.MultiSelect = true;
    params.FilterValue =
        QVariantList{IdNumber(act->OrgId()), IdNumber(act->ContractId()), 2, IdNumber(act->OrgTreeId()), false,
                     IdNumber(act->GetID())};
    if (!SelectFromReferenceBook(BookDebts, params))
        return;
    // A single value is wrapped into a list, so that the loop below handles one debt and many
    // alike.
    const QVariantList picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    TDMSession *session = GetSession();
    // Lines picked by hand take the journal's state of such lines.
    TFWPtr<TpdCondition> manual(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;TypeCondition.ValueIndex;IsAuto"),
        QVariantList{12041, 1, 2, 0}));
    // Each line stores the identifier of the act, so a new act has to be saved before the first
    // line is made.
    if (!act->HasID())
        act->Save();
    TObjectID last;
    for (const QVariant &value : picked) {
        const TObjectID debtId = IDFromValue(value);
        if (debtId.isNull())
            continue;
        TFWPtr<TpdMoneyControl> debt(TPDObject::CreateById<TpdMoneyControl>(session, debtId));
        // The line copies amount, date, number, currency and organization from the debt. These are
        // the line's own values from then on and can be edited without changing the debt.
        auto *line = static_cast<TpdActSverkiLine *>(act->AccountLines()->Append());
        line->SetDocId(act->GetID());
        line->SetMoneyControlId(debtId);
        line->SetPsumAccount(debt->PsumAccount());
        line->SetDatLine(debt->DatInvoice());
        line->SetNumDoc(debt->NumDoc());
        line->SetCurrencyDogId(debt->CurrencyId());
        line->SetOrgId(debt->OrgID());
        // If no such condition is found the line is stored without one.
        line->SetConditionID(manual->HasID() ? manual->GetID() : TObjectID());
        line->Save();
        last = line->GetID();
    }
    act->DropActLists();
    act->RecalcOborot(false);
    ShowAct();
    // The cursor goes to the line added last: after picking three debts, to the third. If each
    // picked value was null, nothing was added and the cursor is left alone.
    if (!last.isNull())
        ListController().LocateID(IdNumber(last));
}

void TFormActSverkiDlg2::DeleteLine()
{
    const TObjectID id = IDFromValue(ListController().CurrentID());
    if (id.isNull() || GetEditMode() == emView)
        return;
    if (FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Удалить?"), TMsgKind::Confirmation, mbYes | mbNo) !=
        mrYes)
        return;
    // The stored line itself, loaded by the row's ID, and its copy in the
    // act's list of account lines.
    TFWPtr<TpdActSverkiLine> line(TPDObject::CreateById<TpdActSverkiLine>(GetSession(), id));
    // The comparison makes sure that the record was really found; an object that does not carry
    // the requested identifier is not deleted.
    if (line->GetID() == id)
        line->Delete();
    // With the dataset closed, CurrentLine gives null if the grid shows that dataset. If the grid
    // shows query rows, it still finds the line by the row's identifier in the act's list, and
    // that copy is freed before the act is shown again.
    ListController().Dataset()->Close();
    if (TpdActSverkiLine *listed = CurrentLine())
        listed->Free();
    MarkModified();
    ShowAct();
    AccountLinesChanged();
}

// The grid may show line objects or query rows. For query rows the object is looked up by
// identifier in the act's account lines, and null is returned if the row has no counterpart there.
TpdActSverkiLine *TFormActSverkiDlg2::CurrentLine() const
{
    TDataSet *rows = ListController().GridDataSet();
    if (rows == ListController().Dataset())
        return TFormActSverkiCard::CurrentLine();
    TpdActSverkiDoc *act = Act();
    const TObjectID id = IDFromValue(ListController().CurrentID());
    if (!act || id.isNull())
        return nullptr;
    TPDList *lines = act->AccountLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        if (lines->GetItem(i)->GetID() == id)
            return static_cast<TpdActSverkiLine *>(lines->GetItem(i));
    return nullptr;
}

QString TFormActSverkiDlg2::PaymentSettingsFolder()
{
    // Without the forms' folder there is no per-user folder to read.
    if (FormFolder.isEmpty())
        return QString();
    // The folder is named after the card's layout, with a subfolder for the frame. ShowActRows
    // reads the settings from it and looks there for the grid layout.
    return GetGridLayoutFileName(QString::fromLatin1(staticMetaObject.className())) +
           QStringLiteral("/TFrameFinActSverkiLine");
}

// On the first call the payments are not yet on their list definition, so the base gives them the
// act's list and ShowActRows then replaces it by the definition's rows. Once they are on the
// definition the base leaves them alone and they are reloaded here.
void TFormActSverkiDlg2::ReopenLines()
{
    TFormActSverkiCard::ReopenLines();
    // The payments come from the frame's list definition when it has one.
    TpdActSverkiDoc *act = Act();
    if (act && PaymentFrame()->SqlMode)
        PaymentFrame()->ShowActRows(PaymentSettingsFolder(), act->GetID());
}

void TFormActSverkiDlg2::PickParent()
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 1;
    params.KeyValue = IdNumber(act->ParentId());
    // The order must match what the journal's list 1 reads: the act itself first, then the
    // counterparty.
    params.FilterValue = QVariantList{IdNumber(act->GetID()), IdNumber(act->OrgId())};
    if (!SelectFromReferenceBook(TFormFinActSverki::GetTreeID(), params))
        return;
    const TObjectID picked = IDFromValue(
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue);
    act->SetParentId(picked);
    ShowParent();
    if (!act->ParentId().isNull()) {
        // A newly chosen parent passes on its balances at once, so the turnovers are shown again
        // without a separate recalculation.
        act->TakeBalanceFromParent();
        MarkModified();
        ShowTurnovers();
    }
}

// Unlinks the parent act and saves immediately. The balances taken from it stay as they are until
// the opening balance is recalculated, which then works from the data because no parent is set.
void TFormActSverkiDlg2::ClearParent()
{
    TpdActSverkiDoc *act = EditableAct();
    if (!act)
        return;
    act->SetParentId(TObjectID());
    act->Save();
    MarkModified();
    ShowHead();
    ShowParent();
}

// Chooses the way to the document by what was double-clicked: the payment frame finds its own, a
// line object goes through its debt, and a query row carries the identifiers in its columns.
void TFormActSverkiDlg2::ViewRowDocument()
{
    if (ActiveTab() == TabPayments) {
        PaymentFrame()->ViewDocument();
        return;
    }
    TDataSet *rows = ListController().GridDataSet();
    if (rows == ListController().Dataset()) {
        ViewAccountDocument();
        return;
    }
    OpenRowInView(GetSession(), rows);
}

// Returning true ends the handling of the key, also in view mode, where ClearParent itself does
// nothing. Other keys and other widgets go on to the base.
bool TFormActSverkiDlg2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            Guarded([this] { ClearParent(); });
            return true;
        }
    }
    return TFormActSverkiCard::eventFilter(watched, event);
}

// Replaces the way documents are opened for the whole program; passing an empty hook brings back
// the built-in view operation.
void SetActDocumentViewHook(TActDocumentViewHook hook)
{
    ViewHook() = std::move(hook);
}

// May be called repeatedly: one dialog already in the registry is taken as the sign that the whole
// group was registered. A form added here must therefore be registered in the same pass as the
// others.
void RegisterActSverkiForms()
{
    if (FindDocDialogForm(QStringLiteral("TFormActSverkiDlg"), true))
        return;
    RegisterFormClass(TFormFinActSverki::Class(), QStringLiteral("Акт сверки"));
    RegisterDocDialogForm(TFormActSverkiDlg::Class(), QStringLiteral("Акт сверки"));
    RegisterDocDialogForm(TFormActSverkiGroupDlg::Class(), QStringLiteral("Акт сверки на группу"));
    RegisterDocDialogForm(TFormActSverkiDlg2::Class(), QStringLiteral("Акт сверки"));
    RegisterActSverkiReport();
}
