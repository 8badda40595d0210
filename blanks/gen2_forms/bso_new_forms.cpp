/*
 * Builds the dialogs in which BSO receipts, disposals, movements and revaluations are entered, and
 * registers them with a process for each. TFormBsoDocDlg creates the head groups, the line grid
 * and the pack tab; its descendants show or hide groups and override the holder check, the filling
 * of a new line and the source of the pack list. Edits go through the head and line datasets into
 * the working copy, after which ShowHead or RewriteFields shows the values again. A line is
 * checked before it is posted and the head before it is saved, and the presence of lines locks
 * part of the head.
 */
#include "gen2_forms/bso_new_forms.h"

#include "blanks_schema.h"
#include "cards/bso_cards.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "gen2/bso_new.h"
#include "journals/bso_process_seed.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_services.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "shell_session.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Numbers by which the pickers and the card calls find a reference book. The MOL fields use two of
// them: MolBook for the pick button and the source's card, PeopleBook for a typed name and the
// target's card.
constexpr int OrgBook = 6001;
constexpr int PdrBook = 6002;
constexpr int MolBook = 6003;
constexpr int PeopleBook = 6039;
constexpr int TypeBook = 6025;
constexpr int ReasonBook = 6043;
constexpr int ArticleBook = 12002;
constexpr int AnalyticsBook = 12039;
constexpr int CardBook = 10003;
// The books' list of a name search, of the MOL of a department, of the types
// of a supplier, and the card file's lists by MOL and by organisation.
constexpr int NameList = 9;
constexpr int MolNameList = 14;
constexpr int MolByPdrList = 11;
// A list number has a meaning only within its book: MolByPdrList goes with MolBook and
// TypeBySupplierList with TypeBook, so the equal values do not clash.
constexpr int TypeBySupplierList = 11;
constexpr int CardByMolList = 2;
constexpr int CardByOrgList = 3;

// Used for prices as well as for counts: up to seven decimals, where the footer totals show up to
// two.
const QString CountFormat = QStringLiteral(",0.#######");
const QString FooterFormat = QStringLiteral(",0.##");
// The accounting editors that stay editable on a closed document.
const QStringList EntryEditNames = {QStringLiteral("edBalanceArticleDt"), QStringLiteral("edBalanceArticleKt"),
                                    QStringLiteral("edFinAnalytics")};

// The editor's first button runs the handler instead of the book pick.
void TakeOverFirstButton(QObject *context, TqrbDBButtonEdit *edit, std::function<void()> handler)
{
    // An editor without buttons is left alone, since there is nothing to take over.
    if (edit->Buttons().isEmpty())
        return;
    QAction *button = edit->Buttons().first();
    // Drops whatever was connected to the button's signal, the built-in pick included. Without
    // this a click would run both the old pick and the new handler. A second call for the same
    // editor leaves only the later handler.
    QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
    // The context object bounds the connection: the handlers capture the dialog, and the
    // connection ends when the dialog is destroyed.
    QObject::connect(button, &QAction::triggered, context, [handler = std::move(handler)] { Guarded(handler); });
}

// The second button, a picture on the left, opening the record's card.
void AddCardButton(QObject *context, TqrbDBButtonEdit *edit, std::function<void()> handler)
{
    // This adds a button and takes nothing over, so the pick button stays first and
    // TakeOverFirstButton still finds it.
    QAction *card = edit->AddButton(QStringLiteral("Карточка"));
    QObject::connect(card, &QAction::triggered, context, [handler = std::move(handler)] { Guarded(handler); });
}

QGroupBox *NewGroup(QWidget *parent, const char *name, const QString &caption)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// A pair of editors side by side in a group (department and MOL).
void PlacePair(QGroupBox *group, QWidget *left, QWidget *right)
{
    // The layout becomes the group's own, so the group must not have one yet. The left editor
    // comes first, in the order of the words in the group's caption.
    auto *row = new QHBoxLayout(group);
    row->addWidget(left);
    row->addWidget(right);
}

TObjectID IdOf(const QVariant &value)
{
    QVariant first = value;
    if (first.typeId() == QMetaType::QVariantList)
        first = first.toList().value(0);
    return first.isValid() && !first.isNull() ? StrToID(first.toString()) : TObjectID();
}

} // namespace

// --- TFormBsoDocDlg ---

TFormBsoDocDlg::TFormBsoDocDlg(QWidget *owner) : TFormFlowCxDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Приход БСО"));
    // The head comes before the lines because BuildLines hooks dataset events that end in
    // ApplyHeadLock, and that method uses the head editors.
    BuildHead();
    BuildLines();

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    // The first page stays empty here; FormShow moves the line grid onto it and only then shows
    // the tabs, which are hidden below.
    m_pages->addTab(new QWidget, QStringLiteral("Линии"));
    m_packFrame = TFrameBasecxGrid::Create<TFrameBSOObj>(m_pages);
    m_packFrame->setObjectName(QStringLiteral("FrameBSOObj"));
    m_pages->addTab(m_packFrame, QStringLiteral("Пачки"));
    m_pages->hide();
}

TFormBsoDocDlg::~TFormBsoDocDlg()
{
    // Members are destroyed before the child widgets, so the frame has to let go of the pack list
    // while m_packs still holds it. Otherwise the frame would outlive its list.
    m_packFrame->SetList(nullptr);
}

const TPDClass *TFormBsoDocDlg::GetPDObjectClass()
{
    // The common document class: the disposal and movement classes derive from it, so the shared
    // head code can work with any of the three.
    return &TpdBSODocNew::Class();
}

TpdBSODocNew *TFormBsoDocDlg::BsoDocument() const
{
    // Gives null when there is no working copy or it is of another class, so callers test the
    // result before they use it.
    return dynamic_cast<TpdBSODocNew *>(WorkingCopy());
}

TpdBSODocLine *TFormBsoDocDlg::CurrentLine() const
{
    TPDListDataset *lines = ListController().Dataset();
    // Null stands for several cases: no dataset, a closed one, no current record, or a record of
    // another class. The line commands treat them alike and do nothing.
    return lines && lines->Active() ? dynamic_cast<TpdBSODocLine *>(lines->GetCurrentObject()) : nullptr;
}

TqrbDBButtonEdit *TFormBsoDocDlg::AddNameEdit(QWidget *parent, const char *name, const QString &field, int book,
                                              const QString &idField)
{
    // The editor shows the name field, while the identifier goes into idField. That field name is
    // also the key by which ResolveTypedName chooses the side to write, so a new head field needs
    // a branch there before typed text can be resolved. Leaving the editor starts that search even
    // when nothing was typed; the comparison with the stored name ends it.
    auto *edit = new TqrbcxDBButtonEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    edit->SelectTreeNum = book;
    edit->SetSelectFieldID(idField);
    edit->SetSelectFieldRefresh(field);
    edit->OnExit() = [this, edit](QObject *) { Guarded([this, edit] { ResolveTypedName(edit); }); };
    return edit;
}

void TFormBsoDocDlg::BuildHead()
{
    // The cast expects the inherited head panel to use a form layout; the groups below are added
    // to it as rows, in the order in which they appear.
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    // The document's own number and date give way to the internal ones; the
    // currency and rate move into "Документ".
    head->setRowVisible(NumberEdit(), false);
    head->setRowVisible(DateEdit(), false);
    QWidget *currency = CurrencyEdit();
    QWidget *course = CourseEdit();
    for (QWidget *editor : {currency, course}) {
        // takeRow detaches the row but deletes nothing. The label and both layout items are
        // deleted here, while the editor itself must survive, because it goes into the "Документ"
        // grid below.
        const QFormLayout::TakeRowResult row = head->takeRow(editor);
        if (row.labelItem) {
            delete row.labelItem->widget();
            delete row.labelItem;
        }
        delete row.fieldItem;
    }

    m_gbDoc = NewGroup(PanelHead(), "gbDoc", QStringLiteral("Документ"));
    auto *doc = new QGridLayout(m_gbDoc);
    m_numReg = new TqrbcxDBEdit(m_gbDoc);
    m_numReg->setObjectName(QStringLiteral("edNumReg"));
    m_numReg->SetDataSource(DatasetHead());
    m_numReg->SetDataField(QStringLiteral("NumReg"));
    m_datReg = new TqrbcxDBDateEdit(m_gbDoc);
    m_datReg->setObjectName(QStringLiteral("edDatReg"));
    m_datReg->SetDataSource(DatasetHead());
    m_datReg->SetDataField(QStringLiteral("DatReg"));
    doc->addWidget(new QLabel(QStringLiteral("№"), m_gbDoc), 0, 0);
    doc->addWidget(m_numReg, 0, 1);
    doc->addWidget(new QLabel(QStringLiteral("Дата"), m_gbDoc), 0, 2);
    doc->addWidget(m_datReg, 0, 3);
    doc->addWidget(new QLabel(QStringLiteral("Валюта"), m_gbDoc), 0, 4);
    doc->addWidget(currency, 0, 5);
    doc->addWidget(new QLabel(QStringLiteral("Курс"), m_gbDoc), 0, 6);
    doc->addWidget(course, 0, 7);
    m_orgSrcLabel = new QLabel(QStringLiteral("Поставщик"), m_gbDoc);
    m_orgSrc = AddNameEdit(m_gbDoc, "edOrgSrc", QStringLiteral("OrgSrc.Name"), OrgBook, QStringLiteral("OrgSrcID"));
    m_orgSrc->setToolTip(QStringLiteral("Введите шаблон для поиска"));
    doc->addWidget(m_orgSrcLabel, 1, 0);
    // Spans columns 1 to 7, so the supplier's editor ends level with the rate's editor, which sits
    // in column 7 of the row above.
    doc->addWidget(m_orgSrc, 1, 1, 1, 7);
    head->addRow(m_gbDoc);

    // One caption serves both editors; the run of spaces sets the word "МОЛ" roughly above the
    // second one.
    m_gbTgt = NewGroup(PanelHead(), "gbTgt", QStringLiteral("Получил подразделение                       МОЛ"));
    m_pdrTgt = AddNameEdit(m_gbTgt, "edPdrTgt", QStringLiteral("PdrTgt.Name"), PdrBook, QStringLiteral("PdrTgtID"));
    m_molTgt = AddNameEdit(m_gbTgt, "edMolTgt", QStringLiteral("MolTgt.Name"), MolBook, QStringLiteral("MolTgtID"));
    PlacePair(m_gbTgt, m_pdrTgt, m_molTgt);
    head->addRow(m_gbTgt);

    m_gbSrc = NewGroup(PanelHead(), "gbSrc", QStringLiteral("Сдал подразделение                             МОЛ"));
    m_pdrSrc = AddNameEdit(m_gbSrc, "edPdrSrc", QStringLiteral("PdrSrc.Name"), PdrBook, QStringLiteral("PdrSrcID"));
    m_molSrc = AddNameEdit(m_gbSrc, "edMolSrc", QStringLiteral("MolSrc.Name"), MolBook, QStringLiteral("MolSrcID"));
    PlacePair(m_gbSrc, m_pdrSrc, m_molSrc);
    // This group and the recipient and reason groups below are created for every dialog but start
    // hidden; the descendants' constructors show the ones they need.
    m_gbSrc->hide();
    head->addRow(m_gbSrc);

    m_gbOrgTgt = NewGroup(PanelHead(), "gbOrgTgt", QStringLiteral("Получил"));
    m_orgTgt = AddNameEdit(m_gbOrgTgt, "edOrgTgt", QStringLiteral("OrgTgt.Name"), OrgBook, QStringLiteral("OrgTgtID"));
    (new QHBoxLayout(m_gbOrgTgt))->addWidget(m_orgTgt);
    m_gbOrgTgt->hide();
    head->addRow(m_gbOrgTgt);

    m_gbReason = NewGroup(PanelHead(), "gbReason", QStringLiteral("Причина списания"));
    TqrbDBButtonEdit *reason = AddNameEdit(m_gbReason, "edReasonWoff", QStringLiteral("ReasonWoff.Name"), ReasonBook,
                                           QStringLiteral("ReasonWoffID"));
    (new QHBoxLayout(m_gbReason))->addWidget(reason);
    // Only the button sets the reason: ResolveTypedName has no branch for ReasonWoffID, so leaving
    // the editor with typed text looks nothing up.
    TakeOverFirstButton(this, reason, [this] {
        PickReferenceValue(GetSession(), DatasetHead(), ReasonBook, QStringLiteral("ReasonWoffID"),
                           QStringLiteral("ReasonWoff.Name"), 0, QString(), QString(), false);
        ShowHead();
        MarkModified();
    });
    m_gbReason->hide();
    head->addRow(m_gbReason);

    m_gbInfo = NewGroup(PanelHead(), "gbInfo", QStringLiteral("Примечание"));
    auto *info = new TqrbcxDBMemo(m_gbInfo);
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(DatasetHead());
    info->SetDataField(QStringLiteral("Info"));
    info->setMaximumHeight(60);
    (new QHBoxLayout(m_gbInfo))->addWidget(info);
    head->addRow(m_gbInfo);

    // The accounting fields hold the identifiers of the accounts and the
    // analytics; their books pick them.
    m_gbEntries = NewGroup(PanelHead(), "gbEntries", QStringLiteral("Проводки"));
    auto *entries = new QGridLayout(m_gbEntries);
    const struct
    {
        // These object names must match EntryEditNames, by which KeepControlEditable recognises
        // the three editors.
        const char *name;
        const char *caption;
        const char *field;
        int book;
    } entryFields[] = {{"edBalanceArticleDt", "Д-т", "BalanceArticleDtID", ArticleBook},
                       {"edBalanceArticleKt", "К-т", "BalanceArticleKtID", ArticleBook},
                       {"edFinAnalytics", "Доп. аналитика", "FinAnalyticsID", AnalyticsBook}};
    // Each pass takes two columns, a label and an editor, so the three fields fill 0 to 5 and the
    // date below gets its label in 6 and its editor in 7.
    int column = 0;
    for (const auto &e : entryFields) {
        const QString field = QString::fromLatin1(e.field);
        auto *edit = new TqrbcxDBButtonEdit(m_gbEntries);
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        // The book and the field are captured by value, because the table and the loop variables
        // are gone when the button is pressed. The field is passed twice since the editor shows
        // the identifier itself, with no separate name field to refresh.
        TakeOverFirstButton(this, edit, [this, book = e.book, field] {
            PickReferenceValue(GetSession(), DatasetHead(), book, field, field, 0, QString(), QString(), false);
            ShowHead();
            MarkModified();
        });
        entries->addWidget(new QLabel(QString::fromUtf8(e.caption), m_gbEntries), 0, column++);
        entries->addWidget(edit, 0, column++);
        m_entryEdits << edit;
    }
    auto *datWire = new TqrbcxDBDateEdit(m_gbEntries);
    datWire->setObjectName(QStringLiteral("edDatWire"));
    datWire->SetDataSource(DatasetHead());
    datWire->SetDataField(QStringLiteral("DatWire"));
    entries->addWidget(new QLabel(QStringLiteral("Дата"), m_gbEntries), 0, column++);
    entries->addWidget(datWire, 0, column);
    // Stays hidden until FormShow, which sets its visibility from the user's role.
    m_gbEntries->hide();
    head->addRow(m_gbEntries);

    // Ellipsis and picture buttons.
    TakeOverFirstButton(this, m_orgSrc, [this] { PickOrg(false); });
    TakeOverFirstButton(this, m_orgTgt, [this] { PickOrg(true); });
    AddCardButton(this, m_orgSrc, [this] { OpenOrgCard(false); });
    AddCardButton(this, m_orgTgt, [this] { OpenOrgCard(true); });
    TakeOverFirstButton(this, m_molTgt, [this] { PickMol(true); });
    TakeOverFirstButton(this, m_molSrc, [this] { PickMol(false); });
    AddCardButton(this, m_molTgt, [this] { OpenMolCard(true); });
    AddCardButton(this, m_molSrc, [this] { OpenMolCard(false); });
    // The flag is copied into the lambda under its own name, as a structured binding cannot be
    // captured directly in C++17.
    for (const auto &[edit, target] : {std::pair{m_pdrTgt, true}, std::pair{m_pdrSrc, false}}) {
        TakeOverFirstButton(this, edit, [this, target = target] {
            PickReferenceValue(
                GetSession(), DatasetHead(), PdrBook, target ? QStringLiteral("PdrTgtID") : QStringLiteral("PdrSrcID"),
                target ? QStringLiteral("PdrTgt.Name") : QStringLiteral("PdrSrc.Name"), 0, QString(), QString(), false);
            ShowHead();
            MarkModified();
        });
    }
}

void TFormBsoDocDlg::BuildLines()
{
    struct TLineColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
        // Gives the column CountFormat; the next flag, separately, gives it a sum in the footer.
        // "Сумма" has the footer without the format, "Цена" the format without the footer, and
        // "Кол-во" has both.
        bool count;
        bool footer;
    };
    using K = TGridColumnKind;
    const TLineColumn columns[] = {
        {"Серия", "Series", K::Text, false, false},
        {"№ начальный", "StartNumStr", K::Text, false, false},
        {"Кол-во", "PCount", K::Number, true, true},
        {"№ конечный", "EndNumStr", K::Text, false, false},
        {"Цена", "Cost", K::Number, true, false},
        {"Сумма", "PSum", K::Number, false, true},
        {"Тип", "DocType.CodeSim", K::Button, false, false},
        {"Инфо", "Info", K::Memo, false, false},
    };
    TGridView *grid = Grid();
    for (const TLineColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // Column hands out a copy, so the changes below take effect only through UpdateColumn at
        // the end of the pass.
        TGridColumn column = grid->Column(index);
        column.Kind = c.kind;
        if (c.count)
            column.Format = CountFormat;
        if (c.footer) {
            column.FooterSummary = TGridSummaryKind::Sum;
            column.FooterFormat = FooterFormat;
        }
        grid->UpdateColumn(index, column);
    }
    // The type's code is read through the line's type.
    DeclareListFields(ListController().Dataset(), &TpdBSODocLine::staticMetaObject,
                      {QStringLiteral("DocType.CodeSim")});
    // The signal carries a column number for whichever button column was clicked, so the field
    // name is compared before the type pick opens.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (Grid()->Column(column).FieldName == QStringLiteral("DocType.CodeSim"))
            Guarded([this] { PickLineType(); });
    });

    // The line commands: the holder check before an insert, the new line's
    // pick after it, "Пачки" again after a delete; copying is off.
    SetActionHandler(TListAction::Insert, [this](QObject *) { InsertLineExecute(); });
    // The inherited handler must be fetched before it is replaced. Fetched later, it would be the
    // new handler, which would then call itself without end.
    TListActionHandler deleteLine = ActionHandler(TListAction::Delete);
    SetActionHandler(TListAction::Delete, [this, deleteLine](QObject *sender) {
        if (deleteLine)
            deleteLine(sender);
        DeleteLineExecute();
    });
    // The command is switched off twice: the action is disabled, and its handler is emptied for a
    // call that comes by another way.
    if (QAction *copy = ListAction(TListAction::Copy))
        copy->setEnabled(false);
    SetActionHandler(TListAction::Copy, {});

    m_deleteAll = new QAction(QStringLiteral("Удалить все"), this);
    m_deleteAll->setObjectName(QStringLiteral("aDeleteAll"));
    m_deleteAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(m_deleteAll, &QAction::triggered, this, [this] { Guarded([this] { DeleteAllExecute(); }); });
    // Added to the dialog itself so that Ctrl+Delete works without opening the menu; the next line
    // puts the same action into the menu.
    addAction(m_deleteAll);
    MainMenu()->addAction(m_deleteAll);

    TPDListDataset *lines = ListController().Dataset();
    TDataSet::TDataSetNotify beforePost = lines->BeforePost;
    // The earlier handler runs first, then the line check. A failed check leaves by an exception,
    // which passes out through BeforePost to whoever asked for the post.
    lines->BeforePost = [this, beforePost](TDataSet *dataSet) {
        if (beforePost)
            beforePost(dataSet);
        CheckLineBeforePost();
    };
    for (TDataSet::TDataSetNotify TDataSet::*event :
         {&TDataSet::AfterPost, &TDataSet::AfterDelete, &TDataSet::AfterCancel, &TDataSet::AfterInsert}) {
        TDataSet *base = lines;
        TDataSet::TDataSetNotify previous = base->*event;
        // The four events get the same wrapper, each keeping its own earlier handler. Posting,
        // deleting, cancelling and inserting can all change whether there are lines, and the head
        // lock depends on exactly that.
        base->*event = [this, previous](TDataSet *dataSet) {
            if (previous)
                previous(dataSet);
            ApplyHeadLock();
        };
    }
}

int TFormBsoDocDlg::LineColumn(const QString &field) const
{
    // Negative when the grid has no such column; SetLineColumn relies on this to tell renaming
    // from adding.
    return Grid()->FindColumn(field);
}

void TFormBsoDocDlg::SetLineColumn(const QString &field, const QString &caption, bool visible)
{
    // Reuses the column if it exists and adds it if not. In the revaluation dialog "CostOld" is
    // not among the designed columns and is added, while "Cost" is there already and only gets a
    // new caption.
    int index = LineColumn(field);
    if (index < 0)
        index = AddDesignedColumn(caption, field);
    TGridColumn column = Grid()->Column(index);
    column.Caption = caption;
    column.Visible = visible;
    // The prefix catches both "Cost" and "CostOld", so an added price column looks like the
    // designed one.
    if (field.startsWith(QStringLiteral("Cost"))) {
        column.Kind = TGridColumnKind::Number;
        column.Format = CountFormat;
    }
    Grid()->UpdateColumn(index, column);
}

void TFormBsoDocDlg::ShowPacks(TpdBSOObjNewList *list)
{
    // Takes over the list it is given. The frame is switched to the new list before m_packs drops
    // the old one; the other way round, the frame would for a moment show a list already released.
    TFWPtr<TpdBSOObjNewList> packs(list);
    m_packFrame->SetList(packs.get());
    m_packs = std::move(packs);
    m_packFrame->SetReadOnly(true);
}

TpdBSOObjNewList *TFormBsoDocDlg::CreatePackList()
{
    // Receipts find their packs through the document's lines. Descendants override this with other
    // searches; OpenEditing calls it only when there is a document.
    return TpdBSOObjNewList::CreateByDocLines(GetSession(), BsoDocument());
}

void TFormBsoDocDlg::OpenEditing()
{
    // The pack list is ready before the inherited opening runs. The document is then asked for
    // again, and without one the lock and the defaults below are skipped.
    if (BsoDocument())
        ShowPacks(CreatePackList());
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdBSODocNew *doc = BsoDocument();
    if (!doc)
        return;
    ApplyHeadLock();
    if (GetEditMode() == emAdd) {
        // A new document's internal number and date start from its own ones, whose editors
        // BuildHead has hidden. ApplyChanges refuses a zero number or an empty date, so these
        // defaults spare the user from typing both.
        doc->SetNumReg(int(doc->Num()));
        doc->SetDatReg(doc->Dat());
        doc->SetCurrencyId(GetCurrencyId());
        // The currency was set on the object, past the editor, so the lookup is reloaded before
        // the head is shown.
        if (CurrencyEdit())
            ReloadLookupEditList(CurrencyEdit());
        ShowHead();
    }
}

void TFormBsoDocDlg::FormShow()
{
    TFormFlowCxDocCurDlg::FormShow();
    QWidget *linesPage = m_pages->widget(0);
    // The page has no layout until the first show, so the move happens once; later shows skip it.
    if (!linesPage->layout()) {
        // The grid moves onto "Линии"; the tabs fill the dialog below the head.
        auto *client = static_cast<QVBoxLayout *>(ClientArea()->layout());
        // The position is read before the grid panel leaves the layout, so the tabs can take its
        // exact place. If the panel is not in the layout, they go to the end.
        const int at = client->indexOf(GridPanel());
        auto *page = new QVBoxLayout(linesPage);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(GridPanel(), 1);
        client->insertWidget(at < 0 ? client->count() : at, m_pages, 1);
        m_pages->show();
    }
    // The lines' own fields beyond the designed columns stay out of sight.
    TGridView *grid = Grid();
    // A column absent from this list is hidden on each show, even if a constructor made it
    // visible. BSOObjID and CostOld are here for the descendants that add them; a new column from
    // SetLineColumn needs its field added too.
    const QStringList shown = {
        QStringLiteral("Series"),          QStringLiteral("StartNumStr"), QStringLiteral("PCount"),
        QStringLiteral("EndNumStr"),       QStringLiteral("Cost"),        QStringLiteral("PSum"),
        QStringLiteral("DocType.CodeSim"), QStringLiteral("Info"),        QStringLiteral("BSOObjID"),
        QStringLiteral("CostOld")};
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TGridColumn column = grid->Column(i);
        // The row number column is kept by its kind, whatever its field name.
        if (column.Kind == TGridColumnKind::RowNumber || shown.contains(column.FieldName))
            continue;
        if (column.Visible) {
            column.Visible = false;
            grid->UpdateColumn(i, column);
        }
    }
    IListServices &services = ListServices();
    // The pack's DocOutID is shown only to an administrator, either general or of this tree node.
    // A frame without that column is passed over.
    const int docOut = m_packFrame->Grid()->FindColumn(QStringLiteral("DocOutID"));
    if (docOut >= 0) {
        TGridColumn column = m_packFrame->Grid()->Column(docOut);
        column.Visible = services.IsAdministrator() || services.IsTreeNodeAdmin(ListNode());
        m_packFrame->Grid()->UpdateColumn(docOut, column);
    }
    m_gbEntries->setVisible(IsAccountant());
}

void TFormBsoDocDlg::closeEvent(QCloseEvent *event)
{
    // The inherited handler may refuse to close. The packs are released only after the event is
    // accepted, so a dialog that stays open keeps them, and the frame lets go of the list before
    // it is destroyed.
    TFormFlowCxDocCurDlg::closeEvent(event);
    if (event->isAccepted()) {
        m_packFrame->SetList(nullptr);
        m_packs.reset();
    }
}

bool TFormBsoDocDlg::KeepControlEditable(const QString &controlName) const
{
    TpdBSODocNew *doc = BsoDocument();
    // At any status but 1 the three accounting editors stay editable; at status 1, or for another
    // control, the inherited rule decides. The date in the same group is not in the list, so it
    // follows the inherited rule too.
    if (doc && EntryEditNames.contains(controlName) && doc->ProcessStatusID() != TObjectID::fromInt(1))
        return true;
    return TFormFlowCxDocCurDlg::KeepControlEditable(controlName);
}

void TFormBsoDocDlg::ApplyHeadLock()
{
    // Leaves first in view or read-only mode, because with no lines the loop below would otherwise
    // make the four editors writable there.
    if (GetEditMode() == emView || IsReadOnly())
        return;
    TPDListDataset *lines = ListController().Dataset();
    // A single line is enough to lock the supplier, the internal date and the receiving department
    // and MOL; removing the last line unlocks them. A missing or closed dataset counts as having
    // no lines.
    const bool locked = lines && lines->Active() && !lines->IsEmpty();
    for (TqrbDBEdit *edit : {static_cast<TqrbDBEdit *>(m_orgSrc), static_cast<TqrbDBEdit *>(m_datReg),
                             static_cast<TqrbDBEdit *>(m_pdrTgt), static_cast<TqrbDBEdit *>(m_molTgt)})
        edit->SetReadOnly(locked);
}

// --- head fields ---

void TFormBsoDocDlg::ResolveTypedName(TqrbDBButtonEdit *edit)
{
    // Turns a typed name into an identifier when the editor loses focus. A view-only dialog or a
    // locked editor is left alone, so passing through a field cannot change the document.
    TpdBSODocNew *doc = BsoDocument();
    if (!doc || GetEditMode() == emView || edit->ReadOnly())
        return;
    const QString typed = edit->text().trimmed();
    const QString idField = edit->SelectFieldID();
    struct TSide
    {
        int book;
        int list;
        std::function<TObjectID()> get;
        std::function<void(TObjectID)> set;
        std::function<QString()> name;
        // Department that narrows the search for a MOL; it stays null for organisations and
        // departments. It is copied when the side is chosen, so it is the department set at that
        // moment.
        TObjectID pdr;
        bool mol;
    };
    std::optional<TSide> side;
    if (idField == QStringLiteral("OrgSrcID"))
        side = TSide{OrgBook,
                     NameList,
                     [doc] { return doc->OrgSrcID(); },
                     [doc](TObjectID id) { doc->SetOrgSrcID(id); },
                     [doc] { return doc->OrgSrcID().isNull() ? QString() : doc->OrgSrc()->Name(); },
                     {},
                     false};
    else if (idField == QStringLiteral("OrgTgtID"))
        side = TSide{OrgBook,
                     NameList,
                     [doc] { return doc->OrgTgtID(); },
                     [doc](TObjectID id) { doc->SetOrgTgtID(id); },
                     [doc] { return doc->OrgTgtID().isNull() ? QString() : doc->OrgTgt()->Name(); },
                     {},
                     false};
    else if (idField == QStringLiteral("PdrTgtID"))
        side = TSide{PdrBook,
                     NameList,
                     [doc] { return doc->PdrTgtID(); },
                     [doc](TObjectID id) { doc->SetPdrTgtID(id); },
                     [doc] { return doc->PdrTgtID().isNull() ? QString() : doc->PdrTgt()->Name(); },
                     {},
                     false};
    else if (idField == QStringLiteral("PdrSrcID"))
        side = TSide{PdrBook,
                     NameList,
                     [doc] { return doc->PdrSrcID(); },
                     [doc](TObjectID id) { doc->SetPdrSrcID(id); },
                     [doc] { return doc->PdrSrcID().isNull() ? QString() : doc->PdrSrc()->Name(); },
                     {},
                     false};
    else if (idField == QStringLiteral("MolTgtID"))
        side = TSide{PeopleBook,
                     MolNameList,
                     [doc] { return doc->MolTgtID(); },
                     [doc](TObjectID id) { doc->SetMolTgtID(id); },
                     [doc] { return doc->MolTgtID().isNull() ? QString() : doc->MolTgt()->Name(); },
                     doc->PdrTgtID(),
                     true};
    else if (idField == QStringLiteral("MolSrcID"))
        side = TSide{PeopleBook,
                     MolNameList,
                     [doc] { return doc->MolSrcID(); },
                     [doc](TObjectID id) { doc->SetMolSrcID(id); },
                     [doc] { return doc->MolSrcID().isNull() ? QString() : doc->MolSrc()->Name(); },
                     doc->PdrSrcID(),
                     true};
    // Three quiet ways out: a field without a branch above, an empty text, and a name equal to the
    // stored one. Emptying the editor therefore does not clear the identifier. The test for a side
    // has to come first, since the last one calls through it.
    if (!side || typed.isEmpty() || typed == side->name())
        return;
    // The MOL list takes two parameters, the others one. A typed "abc" with department 5 goes as
    // the list of "abc" and 5, while for an organisation it goes as plain "abc".
    const QVariant value = side->mol ? QVariant(QVariantList{typed, IDValue(side->pdr)}) : QVariant(typed);
    const TObjectID id =
        ResolveReferenceID(GetSession(), side->book, side->list, value, side->get(), QVariant(), false);
    // No identifier means nothing was settled on: the document keeps its old value and is not
    // marked as modified.
    if (id.isNull())
        return;
    side->set(id);
    ShowHead();
    MarkModified();
}

void TFormBsoDocDlg::PickOrg(bool target)
{
    // The flag means the receiving side when true and the giving side when false, here and in
    // PickMol, OpenOrgCard and OpenMolCard.
    PickReferenceValue(
        GetSession(), DatasetHead(), OrgBook, target ? QStringLiteral("OrgTgtID") : QStringLiteral("OrgSrcID"),
        target ? QStringLiteral("OrgTgt.Name") : QStringLiteral("OrgSrc.Name"), 0, QString(), QString(), false);
    ShowHead();
    MarkModified();
}

void TFormBsoDocDlg::PickMol(bool target)
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc)
        return;
    const TObjectID pdr = target ? doc->PdrTgtID() : doc->PdrSrcID();
    const QString idField = target ? QStringLiteral("MolTgtID") : QStringLiteral("MolSrcID");
    const QString molName = target ? QStringLiteral("MolTgt.Name") : QStringLiteral("MolSrc.Name");
    // With a department known, only the MOL list of that department is offered. Without one the
    // whole book opens, and the department's name joins the fields to refresh: for the receiving
    // side that is "MolTgt.Name;PdrTgt.Name".
    if (!pdr.isNull())
        PickReferenceValueFiltered(GetSession(), DatasetHead(), MolBook, idField, molName, MolByPdrList, IDValue(pdr),
                                   QString(), false);
    else
        PickReferenceValue(GetSession(), DatasetHead(), MolBook, idField,
                           molName + QLatin1Char(';') +
                               (target ? QStringLiteral("PdrTgt.Name") : QStringLiteral("PdrSrc.Name")),
                           0, QString(), QString(), false);
    ShowHead();
    MarkModified();
}

void TFormBsoDocDlg::OpenOrgCard(bool target)
{
    TpdBSODocNew *doc = BsoDocument();
    // No document and an empty field both give a null identifier, and then no card opens. The head
    // is shown again afterwards because the name it displays may have been changed in the card.
    const TObjectID id = doc ? (target ? doc->OrgTgtID() : doc->OrgSrcID()) : TObjectID();
    if (!id.isNull())
        EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), id);
    ShowHead();
    MarkModified();
}

void TFormBsoDocDlg::OpenMolCard(bool target)
{
    TpdBSODocNew *doc = BsoDocument();
    const TObjectID id = doc ? (target ? doc->MolTgtID() : doc->MolSrcID()) : TObjectID();
    if (!id.isNull())
        EditObjectByDialogName(GetSession(), target ? PeopleBook : MolBook, QStringLiteral("TFormEmployesDlg"), id);
    ShowHead();
    MarkModified();
}

// --- lines ---

void TFormBsoDocDlg::CheckHeadHolder()
{
    // Called before a line is inserted and again before saving. The dialogs that receive on an
    // organisation override it to ask for the recipient instead of the department and MOL.
    TpdBSODocNew *doc = BsoDocument();
    if (!doc)
        return;
    if (doc->PdrTgtID().isNull())
        throw Exception(QStringLiteral("Не заполнено подразделение"));
    if (doc->MolTgtID().isNull())
        throw Exception(QStringLiteral("Не заполнен МОЛ"));
}

void TFormBsoDocDlg::InsertLineExecute()
{
    // The check throws before anything is inserted, so an incomplete head leaves no empty line
    // behind. Descendants change the filling through FillNewLine, which runs only if the insert
    // really left a current line.
    CheckHeadHolder();
    InsertExecute(false);
    if (CurrentLine())
        FillNewLine();
    ApplyHeadLock();
}

void TFormBsoDocDlg::FillNewLine()
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc)
        return;
    // The types are narrowed to those of the document's supplier, so the supplier should be chosen
    // first; once a line exists, ApplyHeadLock keeps it fixed.
    PickReferenceValueFiltered(GetSession(), ListController().Dataset(), TypeBook, QStringLiteral("DocTypeID"),
                               QStringLiteral("Series"), TypeBySupplierList, IDValue(doc->OrgSrcID()), QString(),
                               false);
    // The type's code is read through the type: shown again, not assigned.
    ListController().Dataset()->RewriteFields();
}

void TFormBsoDocDlg::PickLineType()
{
    if (!CurrentLine())
        return;
    // Unlike the pick for a new line, this one uses list 0 without a supplier filter, so the
    // button can reach types of other suppliers.
    PickReferenceValueFiltered(GetSession(), ListController().Dataset(), TypeBook, QStringLiteral("DocTypeID"),
                               QStringLiteral("Series"), 0, QVariant(), QString(), false);
    ListController().Dataset()->RewriteFields();
}

void TFormBsoDocDlg::CheckLineNumbers()
{
    TpdBSODocLine *line = CurrentLine();
    if (!line)
        return;
    // The line does the search itself and answers with a text; an empty text means no overlap, any
    // other goes into the message.
    const QString overlap = line->OverlapText();
    if (!overlap.isEmpty())
        throw Exception(QStringLiteral("Номера в пачке пересекаются с существующими в базе \r") + overlap +
                        QLatin1Char('.'));
}

void TFormBsoDocDlg::CheckLineBeforePost()
{
    TpdBSODocLine *line = CurrentLine();
    if (!line)
        return;
    // The overlap is checked before the required fields, so of two mistakes the user hears about
    // the overlap first.
    CheckLineNumbers();
    // Zero counts as not filled: a line from 1 to 100 with a count of 0 is refused, and so is one
    // starting at number 0. The price is not required.
    if (line->StartNum() == 0 || line->EndNum() == 0 || line->PCount() == 0 || line->DocTypeID().isNull() ||
        line->Series().isEmpty())
        throw Exception(QStringLiteral("Не все поля заполнены "));
    // Runs only for a line that has passed both checks, as the last step before the post goes on.
    line->BeforeSave();
}

void TFormBsoDocDlg::DeleteLineExecute()
{
    // The delete action calls this after the inherited delete, so the pack list is rebuilt and the
    // lock recalculated from the lines that remain.
    if (TpdBSODocNew *doc = BsoDocument())
        ShowPacks(TpdBSOObjNewList::CreateByDocLines(GetSession(), doc));
    ApplyHeadLock();
}

void TFormBsoDocDlg::DeleteAllExecute()
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc || FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Удалить все линии?"), TMsgKind::Confirmation,
                        mbYes | mbNo) != mrYes)
        return;
    TPDListDataset *dataset = ListController().Dataset();
    // Closed before the lines are deleted, so that the dataset does not stand on an object that is
    // being freed.
    dataset->Close();
    TPDList *lines = doc->GetLines();
    // Counting down keeps the indexes still to come valid if a deleted line drops out of the list:
    // three lines go as 2, 1, 0.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        auto *line = static_cast<TPDObject *>(lines->GetItem(i));
        line->Delete();
        line->Free();
    }
    RefreshLines(true);
    ShowHead();
    // Comes after the refresh because the lock is worked out from the dataset's present state;
    // with no lines left the head opens again.
    ApplyHeadLock();
}

// --- saving ---

bool TFormBsoDocDlg::ApplyChanges()
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc)
        return TFormFlowCxDocCurDlg::ApplyChanges();
    // The order matters: the preparation first, then the checks, and the first save only when they
    // have passed, since each failed check leaves by an exception with nothing saved here.
    RunBeforeApply();
    if (doc->NumReg() == 0)
        throw Exception(QStringLiteral("Не заполнен внутр. №"));
    if (doc->DatReg().isEmpty())
        throw Exception(QStringLiteral("Не заполнен внутр. дата"));
    CheckHeadHolder();
    // The document is stored before the class check because that check loads it by its identifier.
    doc->SaveKeepingModified();
    // The stored document must load as the class its process names.
    if (!doc->FlowProcessInID().isNull()) {
        // A process without a class name passes unchecked, while a name that is not registered
        // stops the saving.
        const QString className = doc->FlowProcessIn()->PDSClass();
        const TPDClass *pdClass = className.isEmpty() ? nullptr : FindPDClass(className);
        if (!className.isEmpty() && !pdClass)
            throw Exception(QStringLiteral("Не найден класс ") + className);
        // The loaded object is released at once; only the fact that the load succeeds matters
        // here.
        if (pdClass)
            TFWPtr<TPDObject>(pdClass->CreateById(GetSession(), doc->GetID()));
    }
    doc->BeforeSave();
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

// --- receipts to an organisation ---

TFormBsoDocOrgDlg::TFormBsoDocOrgDlg(QWidget *owner) : TFormBsoDocDlg(owner)
{
    setWindowTitle(QStringLiteral("Приход БСО на организацию"));
    // The recipient organisation takes the place of the receiving department and MOL, and
    // CheckHeadHolder below is changed to match.
    TgtGroup()->hide();
    OrgTgtGroup()->show();
}

void TFormBsoDocOrgDlg::CheckHeadHolder()
{
    if (TpdBSODocNew *doc = BsoDocument(); doc && doc->OrgTgtID().isNull())
        throw Exception(QStringLiteral("Не заполнен получатель"));
}

// --- disposals ---

TFormBsoDocOutDlg::TFormBsoDocOutDlg(QWidget *owner) : TFormBsoDocDlg(owner)
{
    setWindowTitle(QStringLiteral("Выбытие БСО"));
    // Disposals name who gives the packs up and why, so these two groups replace the receiving one
    // and the supplier.
    SrcGroup()->show();
    ReasonGroup()->show();
    TgtGroup()->hide();
    OrgSrcEdit()->hide();
    OrgSrcLabel()->hide();
    // Shows the field into which PickPackByMol puts the chosen pack. FormShow leaves this column
    // visible because its list names the field.
    SetLineColumn(QStringLiteral("BSOObjID"), QStringLiteral("BSOObjID"), true);
}

TpdBSOObjNewList *TFormBsoDocOutDlg::CreatePackList()
{
    return TpdBSOObjNewList::CreateByDocOut(GetSession(), BsoDocument());
}

void TFormBsoDocOutDlg::FillNewLine()
{
    // A disposal line starts from an existing pack, not from a type. The call goes through
    // PickPack so that a descendant can add steps after the pick without repeating this method.
    PickPack();
}

void TFormBsoDocOutDlg::PickPack()
{
    PickPackByMol();
}

void TFormBsoDocOutDlg::PickPackByMol()
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc || !CurrentLine())
        return;
    // Both values are parameters of the card file list below, so neither may be missing. The
    // exception comes after the line was inserted, because the pick belongs to the filling of a
    // new line.
    if (doc->PdrSrcID().isNull())
        throw Exception(QStringLiteral("Не заполнено подразделение"));
    if (doc->MolSrcID().isNull())
        throw Exception(QStringLiteral("Не заполнен МОЛ"));
    // The parameters go by position: MOL, department, then the internal date. Keep this order in
    // step with the card file's list number CardByMolList.
    PickReferenceValueFiltered(
        GetSession(), ListController().Dataset(), CardBook, QStringLiteral("BSOObjID"),
        QStringLiteral("Series;StartNumStr"), CardByMolList,
        QVariantList{IDValue(doc->MolSrcID()), IDValue(doc->PdrSrcID()), QVariant::fromValue(doc->DatReg())},
        QStringLiteral("Картотека БСОы"), true);
}

void TFormBsoDocOutDlg::PickPackByOrg()
{
    TpdBSODocNew *doc = BsoDocument();
    if (!doc || !CurrentLine())
        return;
    if (doc->OrgSrcID().isNull())
        throw Exception(QStringLiteral("Не заполнена организация"));
    PickReferenceValueFiltered(
        GetSession(), ListController().Dataset(), CardBook, QStringLiteral("BSOObjID"), QStringLiteral("Series"),
        CardByOrgList, QVariantList{IDValue(doc->OrgSrcID()), QVariant::fromValue(doc->DatReg())}, QString(), false);
}

// --- movements ---

TFormBsoDocMoveDlg::TFormBsoDocMoveDlg(QWidget *owner) : TFormBsoDocOutDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение"));
    // The disposal constructor has already run, so only the differences are set: the giving side
    // stays visible, the receiving side returns and the reason goes.
    TgtGroup()->show();
    ReasonGroup()->hide();
}

TpdBSOObjNewList *TFormBsoDocMoveDlg::CreatePackList()
{
    // Searches by the outgoing document or by the lines, where a disposal asks by the outgoing
    // document alone.
    return TpdBSOObjNewList::CreateByDocOutOrLines(GetSession(), BsoDocument());
}

TFormBsoDocMoveOrgDlg::TFormBsoDocMoveOrgDlg(QWidget *owner) : TFormBsoDocMoveDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение на организацию"));
    // The recipient is an organisation, so its group replaces the receiving department and MOL
    // that the movement constructor has just shown.
    TgtGroup()->hide();
    OrgTgtGroup()->show();
}

void TFormBsoDocMoveOrgDlg::CheckHeadHolder()
{
    if (TpdBSODocNew *doc = BsoDocument(); doc && doc->OrgTgtID().isNull())
        throw Exception(QStringLiteral("Не заполнен получатель"));
}

TFormBsoDocMoveOrgMolDlg::TFormBsoDocMoveOrgMolDlg(QWidget *owner) : TFormBsoDocMoveOrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение от организации"));
    // After the whole chain of constructors the head shows the giving organisation, the receiving
    // department with its MOL, and the recipient organisation; the giving department and the
    // reason are hidden.
    OrgSrcEdit()->show();
    OrgSrcLabel()->show();
    TgtGroup()->show();
    SrcGroup()->hide();
    // The inherited recipient check stays: the recipient is typed here.
    OrgTgtGroup()->show();
}

TFormBsoDocOutOrgDlg::TFormBsoDocOutOrgDlg(QWidget *owner) : TFormBsoDocOutDlg(owner)
{
    setWindowTitle(QStringLiteral("Списание с организации"));
    // The giving side is an organisation here, so the supplier's editor returns and the department
    // with its MOL goes. The reason group stays visible from the disposal constructor.
    OrgSrcEdit()->show();
    OrgSrcLabel()->show();
    SrcGroup()->hide();
}

TFormBsoDocMoveOrgOrgDlg::TFormBsoDocMoveOrgOrgDlg(QWidget *owner) : TFormBsoDocOutOrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение между организациями"));
    // The giving organisation is already visible from the parent; adding the recipient and hiding
    // the reason leaves an organisation on both sides.
    OrgTgtGroup()->show();
    ReasonGroup()->hide();
}

TFormBsoDocOutToOrgDlg::TFormBsoDocOutToOrgDlg(QWidget *owner) : TFormBsoDocOutDlg(owner)
{
    setWindowTitle(QStringLiteral("Выбытие БСО на структурное подразделение"));
    // Adds the recipient to the disposal's head; the giving department and the reason stay
    // visible.
    OrgTgtGroup()->show();
}

TFormBsoDocOutWithoutNumDlg::TFormBsoDocOutWithoutNumDlg(QWidget *owner) : TFormBsoDocOutDlg(owner)
{
    setWindowTitle(QStringLiteral("Списание по номерам"));
    SrcGroup()->hide();
    InfoGroup()->hide();
}

TFormBsoDocOvervalueDlg::TFormBsoDocOvervalueDlg(QWidget *owner) : TFormBsoDocMoveDlg(owner)
{
    setWindowTitle(QStringLiteral("Переоценка"));
    TgtGroup()->hide();
    // The old price gets its own column under the caption "Цена", and the designed price column
    // becomes the new price.
    SetLineColumn(QStringLiteral("CostOld"), QStringLiteral("Цена"), true);
    SetLineColumn(QStringLiteral("Cost"), QStringLiteral("Цена новая"), true);
}

void TFormBsoDocOvervalueDlg::PickPack()
{
    PickPackByMol();
    TpdBSODocNew *doc = BsoDocument();
    TpdBSODocLine *line = CurrentLine();
    if (!doc || !line)
        return;
    // The receiving side is hidden in this dialog, so it is filled here from the giving side: a
    // revaluation leaves the packs with the same holder.
    doc->SetPdrTgtID(doc->PdrSrcID());
    doc->SetMolTgtID(doc->MolSrcID());
    // Must be copied right after the pick, before a new price is typed. If the line then has Cost
    // 5, CostOld becomes 5 and Cost stays 5 until the user changes it.
    line->SetCostOld(line->Cost());
    // The old price was set on the line object, past the dataset, so the fields are written out
    // again to show it.
    ListController().Dataset()->RewriteFields();
    ShowHead();
}

// --- registration ---

namespace {

// The movement journal's node.
constexpr int MovementNode = 6018;

// Ties a dialog to the document class and close procedure of its process. Both are kept as text
// and must equal the names registered for gen2.
struct TBsoNewForm
{
    const TFormClass *form;
    const char *caption;
    const char *pdClass;
    const char *close;
};

// The position of an entry is part of its identity: NewFormProcesses derives the identifier and
// the code from it. Add new dialogs at the end, because an entry inserted or removed in the middle
// shifts those after it.
const QList<TBsoNewForm> &NewForms()
{
    static const QList<TBsoNewForm> forms = {
        {&TFormBsoDocDlg::Class(), "Приход БСО", "TpdBSODocNew", "CreateBsoObj"},
        {&TFormBsoDocOrgDlg::Class(), "Приход БСО на организацию", "TpdBSODocNew", "CreateBsoObj"},
        {&TFormBsoDocOutDlg::Class(), "Выбытие БСО", "TpdBSODocOutNew", "CreateBsoObjOut"},
        {&TFormBsoDocMoveDlg::Class(), "Перемещение", "TpdBSODocMoveNew", "CreateBsoObjMove"},
        {&TFormBsoDocMoveOrgDlg::Class(), "Перемещение на организацию", "TpdBSODocMoveNew", "CreateBsoObjMove"},
        {&TFormBsoDocMoveOrgMolDlg::Class(), "Перемещение от организации", "TpdBSODocMoveNew", "CreateBsoObjMove"},
        {&TFormBsoDocOutOrgDlg::Class(), "Списание с организации", "TpdBSODocOutNew", "CreateBsoObjOut"},
        {&TFormBsoDocMoveOrgOrgDlg::Class(), "Перемещение между организациями", "TpdBSODocMoveNew", "CreateBsoObjMove"},
        {&TFormBsoDocOutToOrgDlg::Class(), "Выбытие на структурное подразделение", "TpdBSODocMoveNew",
         "CreateBsoObjMove"},
        {&TFormBsoDocOutWithoutNumDlg::Class(), "Списание по номерам", "TpdBSODocOutNew", "CreateBsoObjOut"},
        {&TFormBsoDocOvervalueDlg::Class(), "Переоценка", "TpdBSODocMoveNew", "CreateBsoObjMove"},
    };
    return forms;
}

// One process per dialog on the movement journal's node, each with its
// numbering, its close procedure and the printed form of the document.
QString NewFormProcesses()
{
    QString sql;
    // Identifiers count down while codes count up: the first dialog gets -1301801 and BSO_NEW_1,
    // the second -1301802 and BSO_NEW_2, the eleventh -1301811 and BSO_NEW_11.
    qint64 id = -1301801;
    int number = 1;
    for (const TBsoNewForm &f : NewForms())
        sql += BsoProcessSeedSQL({id--, QStringLiteral("BSO_NEW_%1").arg(number++), QString::fromUtf8(f.caption),
                                  QString::fromLatin1(f.pdClass), f.form->ClassName(), MovementNode,
                                  QString::fromLatin1(f.close), QStringLiteral("Документ БСО"),
                                  QStringLiteral("TFormRepBsoNewDoc")});
    return sql;
}

} // namespace

void RegisterBsoNewForms()
{
    // The script is registered once per run, even if the dialogs are unregistered and registered
    // again.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        RegisterSchemaScript(QStringLiteral("blanks.gen2.forms"), BlanksDataOrder + 1, NewFormProcesses());
    }
    // Looks for each dialog by class name first, so a repeated call adds only those that are not
    // registered at the moment.
    for (const TBsoNewForm &f : NewForms())
        if (!FindDocDialogForm(f.form->ClassName(), true))
            RegisterDocDialogForm(*f.form, QString::fromUtf8(f.caption));
}

void UnregisterBsoNewForms()
{
    // Takes back the dialogs only; the seed script and its flag stay, and RegisterBsoNewForms can
    // register the dialogs anew.
    for (const TBsoNewForm &f : NewForms())
        UnregisterDocDialogForm(*f.form);
}
