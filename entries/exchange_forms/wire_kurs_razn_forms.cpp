/*
 * Puts the exchange-difference documents on screen: a journal lists them, and a dialog picks
 * currencies, accounts and a date and then has the lines calculated. The two picking frames share
 * one base, which inserts from a reference book and leaves the list and the appended row to its
 * subclasses. Sublist rows are saved as soon as they are added, so the document is saved before
 * them. A calculation writes its lines, runs the update procedures, freezes the choices and reads
 * the lines anew; clearing the lines releases the choices. Registration adds the journal's tree
 * node and ties the document's process to the dialog by class name.
 */
#include "exchange_forms/wire_kurs_razn_forms.h"

#include "accounts/fin_balance_article.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "entries_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_print.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list_settings.h"
#include "list/list_controller.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Builds a display-only column, since rows in the frames are added and removed whole and not
// edited cell by cell.
TGridColumn ShownColumn(const QString &caption, const QString &field)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.ReadOnly = true;
    return column;
}

// The document identifier the procedures are given.
QVariant DocValue(TpdWireKursRaznDoc *doc)
{
    // The identifier goes into the variant as a plain int, not as a TObjectID.
    return QVariant::fromValue(doc->GetID().toInt());
}

const QString CalcHint = QStringLiteral("Рассчитать курсовую разницу (формирование линий документа)");

} // namespace

// --- the frames ---

TFrameWireKursRaznRows::TFrameWireKursRaznRows(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // The insert action is bound here for both frames; only AppendRow and the book differ between
    // them.
    SetHandler(QStringLiteral("aInsert"), [this] { aInsertExecute(); });
}

// For document 15 the currency frame yields " (select currency_id from fin_kurs_razn_doc_curr a
// where a.fin_kurs_razn_doc_id=15)"; with no document the id is 0. The subquery reads the
// database, so a row held only in memory would still be offered. That is why AppendRow saves each
// row at once.
QString TFrameWireKursRaznRows::ExclusionText() const
{
    return QStringLiteral(" (select %1 from %2 a where a.fin_kurs_razn_doc_id=%3)")
        .arg(ItemColumn(), SublistTable(), Doc ? IDToStr(Doc->GetID()) : QStringLiteral("0"));
}

// Also called to show the same document again after its sublist was rebuilt or its date changed;
// such callers pass the current settings folder back in.
void TFrameWireKursRaznRows::ShowDocument(TpdWireKursRaznDoc *doc, const QString &folder)
{
    // Doc has to be set before Sublist() is called, because the subclasses reach their list
    // through it.
    Doc = doc;
    SetList(Sublist());
    LoadSettings(folder);
    Reload(IDToStr(doc->GetID()));
}

void TFrameWireKursRaznRows::ShowRows()
{
    RunAction(QStringLiteral("aRefresh"));
}

// Picks from the reference book, then appends and saves one row per picked item. A cancelled or
// empty choice returns before the document is saved, so it leaves no trace.
void TFrameWireKursRaznRows::aInsertExecute()
{
    if (!Doc || IsReadOnly())
        return;
    TSelectParams params;
    params.Session = Session();
    params.KeyField = QStringLiteral("id");
    params.ListNumber = BookListNumber();
    // Keeps items already in the sublist out of the offer, so that a currency or account is not
    // picked twice.
    params.FilterValue = ExclusionText();
    params.MultiSelect = true;
    params.ReadOnly = true;
    params.AutoCommit = true;
    if (!SelectFromReferenceBook(BookNum(), params))
        return;
    // The picker may hand back a list or one bare value. A bare 7 is wrapped as {7}, so the loop
    // below handles both forms.
    const QVariantList picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    if (picked.isEmpty())
        return;
    // The new rows store the document's identifier and are saved one by one, so the document
    // itself has to be saved first.
    Doc->Save();
    for (const QVariant &id : picked)
        AppendRow(IDFromValue(id));
    // One refresh after the loop shows all the new rows together.
    ShowRows();
}

TFrameWireKursRaznCur::TFrameWireKursRaznCur(QWidget *owner) : TFrameWireKursRaznRows(owner)
{
    Grid()->AddColumn(ShownColumn(QStringLiteral("Код"), QStringLiteral("CurrencyKod")));
    Grid()->AddColumn(ShownColumn(QStringLiteral("Валюта"), QStringLiteral("CurrencyName")));
    Grid()->AddColumn(ShownColumn(QStringLiteral("Курс"), QStringLiteral("Course")));
    // The rows are the picked currencies: nothing to edit in one.
    SetHandler(QStringLiteral("aEdit"), {});
}

const TPDClass *TFrameWireKursRaznCur::GetPDObjectClass() const
{
    return &TpdFinKursRaznDocCurr::Class();
}

// Needs Doc to be set; there is no null check here.
TPDList *TFrameWireKursRaznCur::Sublist() const
{
    return Doc->GetCurrList();
}

// Adds the row to the document's own list and writes it to the database straight away. The owner's
// identifier is set by hand, as ExclusionText finds the rows by that column.
void TFrameWireKursRaznCur::AppendRow(TObjectID itemId)
{
    // The cast is unchecked: it relies on the currency list appending objects of exactly this
    // class.
    auto *row = static_cast<TpdFinKursRaznDocCurr *>(Doc->GetCurrList()->Append());
    row->SetCurrencyId(itemId);
    row->SetFinKursRaznDocId(Doc->GetID());
    row->Save();
}

TFrameWireKursRaznAccount::TFrameWireKursRaznAccount(QWidget *owner) : TFrameWireKursRaznRows(owner)
{
    Grid()->AddColumn(ShownColumn(QStringLiteral("Счет"), QStringLiteral("BalanceArticleKod")));
    Grid()->AddColumn(ShownColumn(QStringLiteral("Наименование"), QStringLiteral("BalanceArticleName")));
}

const TPDClass *TFrameWireKursRaznAccount::GetPDObjectClass() const
{
    return &TpdFinKursRaznDocAccount::Class();
}

TPDList *TFrameWireKursRaznAccount::Sublist() const
{
    return Doc->GetAccountList();
}

// The account twin of the currency frame's AppendRow, with the same immediate save and the same
// reliance on the list's row class.
void TFrameWireKursRaznAccount::AppendRow(TObjectID itemId)
{
    auto *row = static_cast<TpdFinKursRaznDocAccount *>(Doc->GetAccountList()->Append());
    row->SetBalanceArticleId(itemId);
    row->SetFinKursRaznDocId(Doc->GetID());
    row->Save();
}

// --- the journal ---

class TFormWireKursRaznDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // Only list number 1, which the form's constructor sets, is built here from the journal's
    // filter; other numbers go to the base behaviour.
    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 1)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        TDMSession *session = List().Session();
        // The list class is the one for the parent document class, so the class of the objects is
        // passed separately.
        return TPDList::CreateByFilter<TpdFinKursRaznDocList>(
            session, TpdFinKursRaznDocList::FilterCondition(session, WhereCondition()), &TpdWireKursRaznDoc::Class());
    }
};

TFormWireKursRaznDoc::TFormWireKursRaznDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Документы \"расчёт курсовой разницы\""));
    ListController().SetObjectClass(&TpdWireKursRaznDoc::Class());
    ListController().SetListClass(&TpdFinKursRaznDocList::Class());
    // Without this number CreateNumberedList would take the base path and skip the filter below
    // WhereCondition.
    ListController().ListNumber = 1;
    // Only the first element spells out std::pair: it fixes the element type, and the later braces
    // are converted to it. Captions are Cyrillic and read as UTF-8, field names are plain ASCII.
    for (const auto &[caption, field] : {std::pair{"Номер", "Num"},
                                         {"Дата", "Dat"},
                                         {"Курс разн. на", "DatAccount"},
                                         {"Владелец", "Owner"},
                                         {"Время модификации", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

// Supplies the derived behaviour, through which the journal reaches the CreateNumberedList above.
std::unique_ptr<TListBehaviour> TFormWireKursRaznDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormWireKursRaznDoc::FormShow()
{
    // The base runs first, so that the hiding below comes after its own work on the actions. An
    // action that is not found is skipped.
    TFormFlowcxDoc2::FormShow();
    for (const char *name : {"btMakeEntries", "btDeleteEntries"})
        if (QAction *item = Action(QString::fromLatin1(name)))
            item->setVisible(false);
}

// --- the calculation dialog ---

namespace {

// Builds the group with its two radio buttons over the given frame. The widgets belong to the
// group and the group to the parent; the returned structure only points to them.
TWireKursRaznChoice NewChoice(QWidget *parent, const QString &caption, TFrameWireKursRaznRows *frame)
{
    TWireKursRaznChoice choice;
    choice.Group = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(choice.Group);
    auto *radios = new QHBoxLayout;
    choice.All = new QRadioButton(QStringLiteral("Все"), choice.Group);
    choice.List = new QRadioButton(QStringLiteral("Список"), choice.Group);
    // The starting choice is the list, so nothing is filled in until the user clicks the other
    // button. Setting it in code does not emit idClicked, which Qt sends for clicks only.
    choice.List->setChecked(true);
    choice.Buttons = new QButtonGroup(choice.Group);
    choice.Buttons->addButton(choice.All, 0);
    choice.Buttons->addButton(choice.List, 1);
    radios->addWidget(choice.All);
    radios->addWidget(choice.List);
    radios->addStretch();
    layout->addLayout(radios);
    // The frame was created on the panel and moves into the group here, so it has to exist before
    // this call.
    frame->setParent(choice.Group);
    layout->addWidget(frame);
    return choice;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

TFormWireKursRaznDocDlg::TFormWireKursRaznDocDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Расчёт курсовой разницы"));
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();
    auto *datAccount = new TqrbcxDBDateEdit(panel);
    datAccount->setObjectName(QStringLiteral("edDatAccount"));
    datAccount->SetDataSource(head);
    datAccount->SetDataField(QStringLiteral("DatAccount"));
    m_datAccount = datAccount;
    AddHeadRow(QStringLiteral("На дату"), datAccount);
    auto *info = new TqrbcxDBMemo(panel);
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(head);
    info->SetDataField(QStringLiteral("Info"));
    info->setMaximumHeight(60);
    AddHeadRow(QStringLiteral("Примечание"), info);
    // Bound to the field but hidden and given no row in the head: the text is not typed in,
    // ApplyChanges composes it from the accounts.
    auto *accInfo = new TqrbcxDBEdit(panel);
    accInfo->setObjectName(QStringLiteral("edAccInfo"));
    accInfo->SetDataSource(head);
    accInfo->SetDataField(QStringLiteral("AccInfo"));
    accInfo->setVisible(false);

    m_currencies = TFrameBasecxGrid::Create<TFrameWireKursRaznCur>(panel);
    m_currencies->setObjectName(QStringLiteral("FrameWireKursRaznCur1"));
    m_accounts = TFrameBasecxGrid::Create<TFrameWireKursRaznAccount>(panel);
    m_accounts->setObjectName(QStringLiteral("FrameWireKursRaznAccount1"));
    m_currencyChoice = NewChoice(panel, QStringLiteral("Валюты"), m_currencies);
    m_accountChoice = NewChoice(panel, QStringLiteral("Бух. счета"), m_accounts);
    auto *choices = new QWidget(panel);
    auto *choiceLayout = new QHBoxLayout(choices);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->addWidget(m_currencyChoice.Group);
    choiceLayout->addWidget(m_accountChoice.Group);
    AddHeadRow(QString(), choices);
    // Replaces the frames' own delete handlers, so that removing a row also marks the document
    // modified.
    m_currencies->SetHandler(QStringLiteral("aDelete"), [this] { FrameDelete(m_currencies); });
    m_accounts->SetHandler(QStringLiteral("aDelete"), [this] { FrameDelete(m_accounts); });

    auto *buttons = new QWidget(panel);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_reCalc = NewButton(buttons, "BtnReCalc", QStringLiteral("Расчитать"), CalcHint);
    m_clear = NewButton(buttons, "BtnClear", QStringLiteral("Очистить"), QStringLiteral("Удаление линий документа"));
    m_calc = NewButton(buttons, "BtnCalc", QStringLiteral("Старый"), CalcHint);
    for (QPushButton *button : {m_reCalc, m_clear, m_calc})
        buttonLayout->addWidget(button);
    buttonLayout->addStretch();
    AddHeadRow(QString(), buttons);
    connect(m_reCalc, &QPushButton::clicked, this, [this] { Guarded([this] { BtnReCalcClick(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { BtnClearClick(); }); });
    connect(m_calc, &QPushButton::clicked, this, [this] { Guarded([this] { BtnCalcClick(); }); });

    // The lines are the calculation's: the user reads them only.
    for (const char *name : {"aInsert", "aEdit", "aDelete", "aCopy", "aSave"})
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setVisible(false);
    // A dotted name goes through a reference of the line: "An1.Name" takes the An1 property of
    // TpdWireKursRaznLine and then its Name.
    for (const auto &[caption, field] : {std::pair{"Организация", "OrgName"},
                                         {"Типы линий п/д", "TypeLinePrDoc"},
                                         {"Примечание", "Info"},
                                         {"Курс", "Kurs"},
                                         {"Сумма НДЕ старая", "PsumNdePrev"},
                                         {"Договор", "ContractName"},
                                         {"Приложение к договору", "EnclosureName"},
                                         {"Сумма НДЕ новая", "PsumNdeNew"},
                                         {"Курсовая разница", "PsumNdeKursRazn"},
                                         {"Валюта", "CurrencyKod"},
                                         {"Кт.", "BalArtObName"},
                                         {"Дт.", "BalArtSrName"},
                                         {"Сумма в валюте", "PsumCurrPrev"},
                                         {"Аналитика", "FinAnalitica.Kod"},
                                         {"МОЛ", "Mol.Name"},
                                         {"Аналитика 1", "An1.Name"},
                                         {"Аналитика 2", "An2.Name"},
                                         {"Аналитика 3", "An3.Name"},
                                         {"Аналитика 4", "An4.Name"},
                                         {"Аналитика 5", "An5.Name"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    Grid()->SetReadOnly(true);
}

// Null when there is no document or it is of another class. The handlers test for this;
// AfterCalculation and ClearLines leave the test to their callers.
TpdWireKursRaznDoc *TFormWireKursRaznDocDlg::Doc() const
{
    return dynamic_cast<TpdWireKursRaznDoc *>(GetDocument());
}

// Asks the document's list in memory. After ForgetLines the list is read again from the database,
// so the answer then includes what the scripts wrote or deleted.
bool TFormWireKursRaznDocDlg::HasLines()
{
    TpdWireKursRaznDoc *doc = Doc();
    return doc && doc->GetLines()->GetCount() > 0;
}

// Runs after the base has opened the document: binds both frames to it, sets what the edit mode
// allows, then attaches the handlers.
void TFormWireKursRaznDocDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc)
        return;
    // Each frame gets its own subfolder under the dialog's folder, so the two grids do not
    // overwrite each other's layout.
    const QString folder = GetGridLayoutFileName(QString::fromLatin1(staticMetaObject.className()));
    m_currencies->ShowDocument(doc, folder + QStringLiteral("/TFrameWireKursRaznCur"));
    m_accounts->ShowDocument(doc, folder + QStringLiteral("/TFrameWireKursRaznAccount"));
    m_calc->setVisible(DeveloperMode);
    if (GetEditMode() == emView) {
        for (QPushButton *button : {m_clear, m_calc, m_reCalc})
            button->setEnabled(false);
        m_currencies->SetReadOnly(true);
    }
    // Has to follow SetReadOnly, because FreezeChoice consults IsReadOnly: a read-only frame keeps
    // its insert and delete disabled even when the document has no lines.
    FreezeChoice(HasLines());
    m_currencies->SetMultiSelect(true);
    m_accounts->SetMultiSelect(true);
    // The handlers are attached once per dialog. Attaching them at a second opening would run each
    // click twice and wrap the date handler around itself.
    if (!m_handlersAttached) {
        m_handlersAttached = true;
        connect(m_currencyChoice.Buttons, &QButtonGroup::idClicked, this,
                [this] { Guarded([this] { CurrencyChoiceClick(); }); });
        connect(m_accountChoice.Buttons, &QButtonGroup::idClicked, this,
                [this] { Guarded([this] { AccountChoiceClick(); }); });
        if (TField *field = DatasetHead()->FindField(QStringLiteral("DatAccount")))
            field->OnChange = [this, previous = field->OnChange](TField *changed) {
                if (previous)
                    previous(changed);
                Guarded([this] { DatAccountChanged(); });
            };
    }
}

// The lines were calculated for these currencies, accounts and date, so changing one of them would
// leave lines that no longer match the head.
void TFormWireKursRaznDocDlg::FreezeChoice(bool frozen)
{
    for (const TWireKursRaznChoice *choice : {&m_currencyChoice, &m_accountChoice}) {
        choice->All->setEnabled(!frozen);
        choice->List->setEnabled(!frozen);
    }
    m_datAccount->setEnabled(!frozen);
    for (TFrameWireKursRaznRows *frame :
         {static_cast<TFrameWireKursRaznRows *>(m_currencies), static_cast<TFrameWireKursRaznRows *>(m_accounts)}) {
        // Enabled takes both conditions: not frozen and not read-only. Unfreezing alone does not
        // open a read-only frame.
        for (const char *name : {"aInsert", "aDelete"})
            if (QAction *action = frame->Action(QString::fromLatin1(name)))
                action->setEnabled(!frozen && !frame->IsReadOnly());
    }
}

// Called for a click on either button, but only "Все" acts. Going back to "Список" keeps the rows,
// so a full set can be cut down by deleting. With lines present nothing is replaced.
void TFormWireKursRaznDocDlg::CurrencyChoiceClick()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc || HasLines() || !m_currencyChoice.All->isChecked())
        return;
    // CreateAllCurrForDoc works for a saved document; ShowDocument then rebinds the frame to the
    // resulting list.
    doc->Save();
    doc->CreateAllCurrForDoc();
    m_currencies->ShowDocument(doc, m_currencies->SettingsFolder());
}

// The same steps for the accounts: nothing while lines exist, otherwise save, create the rows and
// show them.
void TFormWireKursRaznDocDlg::AccountChoiceClick()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc || HasLines() || !m_accountChoice.All->isChecked())
        return;
    doc->Save();
    doc->CreateAllAccountsForDoc();
    m_accounts->ShowDocument(doc, m_accounts->SettingsFolder());
}

void TFormWireKursRaznDocDlg::DatAccountChanged()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc)
        return;
    // A pending edit is posted first so that the new date reaches the document before it is saved.
    // Only the currency frame is shown again afterwards, as the account rows carry no rate.
    if (DatasetHead()->IsEditing())
        DatasetHead()->Post();
    doc->SetModified(true);
    doc->Save();
    // The rates shown follow the new date.
    m_currencies->ShowDocument(doc, m_currencies->SettingsFolder());
}

void TFormWireKursRaznDocDlg::FrameDelete(TFrameWireKursRaznRows *frame)
{
    // The frame's method is called directly and not through its "aDelete" action, whose handler is
    // this very method.
    frame->DeleteExecute();
    if (TpdWireKursRaznDoc *doc = Doc())
        doc->SetModified(true);
}

void TFormWireKursRaznDocDlg::ShowLines()
{
    // The lines may have been changed in the database behind the list in memory, so that list is
    // dropped before loading; otherwise the grid would show the old lines.
    if (TpdWireKursRaznDoc *doc = Doc())
        doc->ForgetLines();
    ListController().LoadList();
}

// The common end of both calculations. The caller has already checked the document and written the
// lines.
void TFormWireKursRaznDocDlg::AfterCalculation()
{
    TpdWireKursRaznDoc *doc = Doc();
    // The procedures of kind 3 run before the lines are shown, so what they change in the database
    // is visible at once.
    doc->RunUpdateDocProcs(3, DocValue(doc));
    doc->SetModified(true);
    FreezeChoice(true);
    ShowLines();
}

// Has the database script write the lines. They bypass the list in memory, which AfterCalculation
// drops through ShowLines.
void TFormWireKursRaznDocDlg::BtnReCalcClick()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc || GetEditMode() == emView)
        return;
    WireGenerateKursRaznLines(doc);
    AfterCalculation();
}

// Requires a document. Pass false for refresh when a calculation follows directly, since
// AfterCalculation loads the grid anyway.
void TFormWireKursRaznDocDlg::ClearLines(bool refresh)
{
    TpdWireKursRaznDoc *doc = Doc();
    // Let go before the deletion, so that no line objects remain in memory for rows that are gone.
    doc->ForgetLines();
    WireDeleteKursRaznLines(doc);
    doc->SetModified(true);
    // With no lines left, the currencies, accounts and date may be chosen again.
    FreezeChoice(false);
    if (refresh)
        ShowLines();
}

void TFormWireKursRaznDocDlg::BtnClearClick()
{
    if (!Doc() || GetEditMode() == emView)
        return;
    ClearLines(true);
}

// The calculation done in the program by FillLines instead of the script. It tests DeveloperMode
// itself, besides the button being hidden outside that mode.
void TFormWireKursRaznDocDlg::BtnCalcClick()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc || GetEditMode() == emView || !DeveloperMode)
        return;
    // FillLines adds lines, so the earlier ones are removed first to avoid having them twice.
    ClearLines(false);
    doc->FillLines();
    AfterCalculation();
}

bool TFormWireKursRaznDocDlg::ValidateInput()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc)
        return TFormFlowCxDocNumDatDlg::ValidateInput();
    // A taken number ends the validation before the checks and update procedures run, so a
    // rejected document does not trigger them.
    if (doc->NumberExists(doc->Num(), doc->Dat())) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Номер документа должен быть уникален"), TMsgKind::Error);
        return false;
    }
    QString messages;
    doc->RunChecks(1, messages);
    doc->RunUpdateDocProcs(1, DocValue(doc));
    // The base has the last word: its result decides even after the steps above have run.
    return TFormFlowCxDocNumDatDlg::ValidateInput();
}

// Rebuilds the text from the current accounts at each saving: codes 52 and 57 give "52,57", and no
// accounts give an empty text. It is set before the base call so that it is saved with the rest.
bool TFormWireKursRaznDocDlg::ApplyChanges()
{
    if (TpdWireKursRaznDoc *doc = Doc()) {
        QStringList codes;
        TpdFinKursRaznDocAccountList *accounts = doc->GetAccountList();
        for (int i = 0; i < accounts->GetCount(); ++i)
            codes << accounts->Item(i)->BalanceArticleKod();
        doc->SetAccInfo(codes.join(QLatin1Char(',')));
    }
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

namespace {

// The journal's node below the entries, and the documents' process naming
// the dialog and the node.
QString KursRaznTreeSQL()
{
    // The node id -12027 and number 12027 appear in both statements and have to agree with each
    // other and with the journal's GetTreeID. The node is inserted before the process points to
    // it. The form names are plain strings, so renaming either class means changing them here too.
    // The UPDATE changes nothing if the process row does not exist yet.
    return TreeNodeInsertSQL(-12027, EntriesFolderID, QStringLiteral("Расчёт курсовой разницы"),
                             QString::fromLatin1(EntriesLibrary), QStringLiteral("TFormWireKursRaznDoc"), 12027, 40) +
           QStringLiteral("UPDATE flow_process_in SET form = 'TFormWireKursRaznDocDlg', tree_id = -12027, "
                          "tree_num = 12027 WHERE id = %1;\n")
               .arg(WireKursRaznProcessID);
}

} // namespace

// The schema script and the print part are registered on each call; only the two forms depend on
// the check.
void RegisterWireKursRaznForms()
{
    RegisterSchemaScript(QStringLiteral("entries.exchange.tree"), EntriesDataOrder + 1, KursRaznTreeSQL());
    RegisterWireKursRaznPrint();
    // A dialog already registered under this class name means both forms are in place, so they are
    // not registered a second time.
    if (FindDocDialogForm(TFormWireKursRaznDocDlg::Class().ClassName(), true))
        return;
    RegisterFormClass(TFormWireKursRaznDoc::Class(), QStringLiteral("Документы \"расчёт курсовой разницы\""));
    RegisterDocDialogForm(TFormWireKursRaznDocDlg::Class(), QStringLiteral("Расчёт курсовой разницы"));
}

// Removes both forms together, so that a later registration finds no dialog and registers the pair
// again.
void UnregisterWireKursRaznForms()
{
    UnRegisterFormClass(TFormWireKursRaznDoc::Class());
    UnregisterDocDialogForm(TFormWireKursRaznDocDlg::Class());
}
