/*
 * Shows technology cards in a list and edits a card with its materials in a dialog. The list form
 * has a page with the cards and a page with their materials, and it opens the dialog for adding,
 * editing and viewing. The dialog binds its head fields to the head dataset and its grid to the
 * lines of the card's working copy. Changes to the lines raise a flag that counts as a
 * modification and, on applying, marks the card itself. Pickers write the chosen reference ids
 * into these datasets.
 */
#include "forms/tmc_card_forms.h"

#include "books/tmc_books.h"
#include "dataset/fw_mem_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

#include <optional>

namespace {

// Book numbers passed to the reference pickers. MaterialBook serves both the product of a card and
// the materials of its lines, since both are stored as a TmcId.
const int MaterialBook = 6045;
const int PackingBook = 7012;
const int WorksBook = 18001;

// The filtered picker is given its filter value as a number, so a null id becomes 0.
double IdNumber(TObjectID id)
{
    return id.isNull() ? 0.0 : id.toDouble();
}

} // namespace

// --- read-only frames ---

TFrameTmcReadOnlyGrid::TFrameTmcReadOnlyGrid(QWidget *parent, const QList<QPair<QString, QString>> &captionsAndFields)
    : QWidget(parent), m_rows(std::make_unique<TMemDataset>())
{
    // The type is chosen by field name: Kol and Fvalues become floats of size 0, anything else a
    // string of 250. A new numeric field has to be added to both tests here and to the one that
    // sets the column kind below.
    for (const auto &[caption, field] : captionsAndFields)
        m_rows->AddFieldDef(field,
                            field == QStringLiteral("Kol") || field == QStringLiteral("Fvalues") ? TFieldType::Float
                                                                                                 : TFieldType::String,
                            field == QStringLiteral("Kol") || field == QStringLiteral("Fvalues") ? 0 : 250);
    // The dataset is closed to editing but still filled by the program: the Load methods of the
    // derived frames replace its rows through SetRows.
    m_rows->SetReadOnly(true);
    m_rows->Open();
    m_grid = new TGridView(this);
    m_grid->SetReadOnly(true);
    for (const auto &[caption, field] : captionsAndFields) {
        TGridColumn column;
        column.Caption = caption;
        column.FieldName = field;
        column.ReadOnly = true;
        column.Kind = field == QStringLiteral("Kol") || field == QStringLiteral("Fvalues") ? TGridColumnKind::Number
                                                                                           : TGridColumnKind::Text;
        m_grid->AddColumn(column);
    }
    m_grid->SetDataSet(m_rows.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TFrameTmcReadOnlyGrid::~TFrameTmcReadOnlyGrid()
{
    // The grid is a child widget, destroyed by the QWidget base after the m_rows member is already
    // gone. Detaching it here keeps it from holding a pointer to a deleted dataset.
    m_grid->SetDataSet(nullptr);
}

TFrameTmcTechKartLine::TFrameTmcTechKartLine(QWidget *parent)
    : TFrameTmcReadOnlyGrid(parent, {{QStringLiteral("Продукция"), QStringLiteral("Product")},
                                     {QStringLiteral("Материал"), QStringLiteral("Material")},
                                     {QStringLiteral("Наименование"), QStringLiteral("MaterialName")},
                                     {QStringLiteral("Кол."), QStringLiteral("Kol")},
                                     {QStringLiteral("Не списывать"), QStringLiteral("NotWriteOff")}})
{
    setObjectName(QStringLiteral("FrameTmcTechKartLine"));
}

void TFrameTmcTechKartLine::Load(TDMSession *session)
{
    // A null id stands in place of a card id because this page covers the lines of all cards.
    TFWPtr<TpdTmcTechKartLineList> lines(TpdTmcTechKartLineList::CreateByCard(session, TObjectID()));
    QList<QVariantList> rows;
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdTmcTechKartLine *line = lines->Item(i);
        // A line may have no card, a card no product and a line no material. The matching cells
        // then stay empty, but the row is still shown.
        TpdTmcTechKartDoc *card = line->TmcTechKartDocId().isNull() ? nullptr : line->TmcTechKartDoc();
        const bool product = card && !card->TmcId().isNull();
        const bool material = !line->TmcId().isNull();
        // The values follow the order of the columns given to the constructor. A line with
        // quantity 2 and NotWriteOff set, on a card without a product, gives an empty cell, the
        // material's short name and name, 2 and "Да". The cells hold plain values, so the grid
        // does not need the line objects afterwards.
        rows << QVariantList{product ? card->Tmc()->ShortName() : QString(),
                             material ? line->Tmc()->ShortName() : QString(),
                             material ? line->Tmc()->Name() : QString(), line->Kol(),
                             line->NotWriteOff() ? QStringLiteral("Да") : QString()};
    }
    Rows()->SetRows(rows);
}

TFrameTmcKoefDopParam::TFrameTmcKoefDopParam(QWidget *parent)
    : TFrameTmcReadOnlyGrid(parent, {{QStringLiteral("Код"), QStringLiteral("Kod")},
                                     {QStringLiteral("Наименование"), QStringLiteral("Name")},
                                     {QStringLiteral("Значение"), QStringLiteral("Fvalues")}})
{
    setObjectName(QStringLiteral("FrameTmcKoefDopParam"));
}

void TFrameTmcKoefDopParam::Load(TDMSession *session)
{
    TFWPtr<TpdTmcKoefDopParamsList> all(
        TPDList::CreateAll<TpdTmcKoefDopParamsList>(session, &TpdTmcKoefDopParams::Class()));
    QList<QVariantList> rows;
    for (int i = 0; i < all->GetCount(); ++i)
        rows << QVariantList{all->Item(i)->Kod(), all->Item(i)->Name(), all->Item(i)->Fvalues()};
    Rows()->SetRows(rows);
}

// --- the list ---

// List 1 offers the cards of a produced item; adding and editing go through
// the card's dialog.
class TFormTmcTechKartDoc::TBehaviour : public TFormBehaviour<TFormTmcTechKartDoc, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        // Any other list number takes the default list.
        if (List().ListNumber == 1)
            return TpdTmcTechKartDocList::CreateForPosting(List().Session());
        return CreateDefaultList();
    }

    void InsertRecord(bool copy) override
    {
        // A request to copy is handled like a plain addition: the dialog starts from a newly
        // created card.
        Q_UNUSED(copy);
        if (!CheckInsertRight())
            return;
        TDMSession *session = List().Session();
        // A transaction is opened here only when the list commits by itself; otherwise this method
        // neither begins nor commits one. Leaving the dialog with any result but erSaved returns
        // before the commit.
        std::optional<TTransactionGuard> transaction;
        if (List().AutoCommit())
            transaction.emplace(session);
        TFWPtr<TpdTmcTechKartDoc> card(TFWObject::Create<TpdTmcTechKartDoc>(session));
        if (ShowEditDialog(TFormTmcTechKartDocDlg::Class(), card.get(), emAdd, QVariant(), Owner().ListNode()) !=
            erSaved)
            return;
        if (transaction)
            transaction->Commit();
        // The list is read again after the commit, and the new card is then found by its id, as
        // its position in the list is not known.
        Reopen();
        List().LocateID(QVariant::fromValue(card->GetID().toInt()));
    }

    void EditRecord() override
    {
        auto *card = dynamic_cast<TpdTmcTechKartDoc *>(List().CurrentObject());
        // The cast gives null when there is no current row or it is not a card, and nothing is
        // opened then.
        if (!card || !EditInCard(card, TFormTmcTechKartDocDlg::Class()))
            return;
        // The id is copied before the list is reopened, because the card belongs to the list being
        // refilled and should not be read afterwards.
        const TObjectID id = card->GetID();
        Reopen();
        List().LocateID(QVariant::fromValue(id.toInt()));
    }
};

TFormTmcTechKartDoc::TFormTmcTechKartDoc(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdTmcTechKartDoc::Class());
    ListController().SetListClass(&TpdTmcTechKartDocList::Class());
    setWindowTitle(QStringLiteral("Технологическая карта"));
    TGridView *grid = Grid();
    QList<TGridBand> bands;
    for (const char *caption : {"Технологическая карта по ", "Прочее"}) {
        TGridBand band;
        band.Caption = QString::fromUtf8(caption);
        bands << band;
    }
    bands[1].Visible = false;
    grid->SetBands(bands);
    grid->SetShowBands(true);
    // Column is read into a local copy, so the changed band and kind take effect only once
    // UpdateColumn writes them back.
    const auto inBand = [grid](int column, int band, TGridColumnKind kind = TGridColumnKind::Text) {
        TGridColumn c = grid->Column(column);
        c.Band = band;
        c.Kind = kind;
        grid->UpdateColumn(column, c);
    };
    inBand(AddDesignedColumn(QStringLiteral("Продукция"), QStringLiteral("TmcShortName")), 0);
    inBand(AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info")), 0);
    inBand(AddDesignedColumn(QStringLiteral("Работа"), QStringLiteral("RabotyKod")), 0);
    inBand(AddDesignedColumn(QStringLiteral("Кол-во"), QStringLiteral("Kol")), 0, TGridColumnKind::Number);
    inBand(AddDesignedColumn(QStringLiteral("Ед. изм."), QStringLiteral("TmcEdizName")), 0);
    const int disabled = AddDesignedColumn(QStringLiteral("Откл."), QStringLiteral("IsDisable"));
    inBand(disabled, 0, TGridColumnKind::Check);
    // The column is read again after inBand, so this copy already carries its band and Check kind.
    // A copy taken earlier would overwrite both with the old settings.
    TGridColumn check = grid->Column(disabled);
    check.CheckedValue = 1;
    check.UncheckedValue = 0;
    grid->UpdateColumn(disabled, check);
    // These service columns go into the second band, which is hidden, and are also hidden one by
    // one. Showing them takes both switches.
    for (const auto &[caption, field] :
         {std::pair{"ID", "ID"}, std::pair{"Пользователь", "Owner"}, std::pair{"Время изменения", "ChangeTime"}}) {
        const int column = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        inBand(column, 1);
        grid->SetColumnVisible(column, false);
    }
    grid->SetReadOnly(true);

    // "Кратко" holds the cards' grid, "Подробно" every card's materials,
    // read the first time the page is entered.
    m_pages = new QTabWidget(grid->parentWidget());
    m_pages->setObjectName(QStringLiteral("Pages"));
    // The grid's place must be found before addTab, which gives the grid a new parent and so takes
    // it out of this layout. With the grid at index 2 the pages go in at 2; if it was not found,
    // they go to the end.
    auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout());
    const int at = layout ? layout->indexOf(grid) : -1;
    m_pages->addTab(grid, QStringLiteral("Кратко"));
    m_lines = new TFrameTmcTechKartLine(m_pages);
    m_pages->addTab(m_lines, QStringLiteral("Подробно"));
    if (layout)
        layout->insertWidget(at < 0 ? layout->count() : at, m_pages, 1);
    // The flag is raised before loading starts, so the lines are requested once in the life of the
    // form. Page 0, the cards' grid, needs no loading here.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1 || m_linesLoaded)
            return;
        m_linesLoaded = true;
        Guarded([this] { m_lines->Load(GetSession()); });
    });
}

std::unique_ptr<TListBehaviour> TFormTmcTechKartDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormTmcTechKartDoc::FormCreate()
{
    TFormBaseEQGrid::FormCreate();
    // The handler is set after the base has finished its own FormCreate. The card opens in view
    // mode, so the dialog's result is ignored and neither a commit nor a reopening follows.
    SetActionHandler(TListAction::Form, [this](QObject *) {
        auto *card = dynamic_cast<TpdTmcTechKartDoc *>(ListController().CurrentObject());
        if (!card)
            return;
        std::optional<TTransactionGuard> transaction;
        if (ListController().AutoCommit())
            transaction.emplace(GetSession());
        ShowEditDialog(TFormTmcTechKartDocDlg::Class(), card, emView, QVariant(), ListNode());
    });
}

// --- the card ---

class TFormTmcTechKartDocDlg::TBehaviour : public TFormBehaviour<TFormTmcTechKartDocDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The controller's object class is the card, while the grid's rows are its lines, so the row
    // class has to be named separately.
    const TPDClass *RowClass() const override { return &TpdTmcTechKartLine::Class(); }
    // The grid shows the materials of the card being edited.
    void LoadList() override
    {
        // Rows come from the working copy's own list rather than from a query, so edits in the
        // grid land in the card being edited. The dataset is closed while its list is exchanged.
        // Without a card the grid is left as it was.
        TpdTmcTechKartDoc *card = Owner().Card();
        if (!card)
            return;
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        rows->SetPDList(card->Lines());
        rows->Open();
    }
};

TFormTmcTechKartDocDlg::TFormTmcTechKartDocDlg(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    ListController().SetObjectClass(&TpdTmcTechKartDoc::Class());
    setWindowTitle(QStringLiteral("Технологическая карта"));
    QWidget *panel = PanelHead();
    auto *head = new QFormLayout(panel);
    // Creates an editor on a head field and stores it in the given member. The names of the work,
    // product and packing are read-only because they follow ids, which are changed through the
    // "..." buttons.
    const auto bind = [&](QPointer<TqrbDBEdit> &edit, const char *name, const char *field, const char *caption,
                          bool readOnly) {
        edit = new TqrbDBEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(QString::fromLatin1(field));
        edit->SetReadOnly(readOnly);
        head->addRow(QString::fromUtf8(caption), edit);
    };
    bind(m_work, "edWork", "RabotyName", "Расход МЦ", true);
    auto *workButton = new QPushButton(QStringLiteral("..."), panel);
    workButton->setObjectName(QStringLiteral("btWork"));
    head->addRow(QString(), workButton);
    connect(workButton, &QPushButton::clicked, this, [this] { Guarded([this] { PickWork(); }); });
    bind(m_product, "edProduct", "TmcShortName", "Продукция", true);
    auto *productButton = new QPushButton(QStringLiteral("..."), panel);
    productButton->setObjectName(QStringLiteral("btProduct"));
    head->addRow(QString(), productButton);
    connect(productButton, &QPushButton::clicked, this, [this] { Guarded([this] { PickProduct(); }); });
    bind(m_info, "edInfo", "Info", "Примечание", false);
    bind(m_kol, "edKol", "Kol", "Кол-во", false);
    m_kol->setProperty("floatField", true);
    auto *disabled = new TqrbDBCheckEdit(panel);
    disabled->setObjectName(QStringLiteral("cbIsDisable"));
    disabled->setText(QStringLiteral("Не использовать"));
    disabled->SetDataSource(DatasetHead());
    disabled->SetDataField(QStringLiteral("IsDisable"));
    m_disabled = disabled;
    head->addRow(QString(), disabled);
    bind(m_unit, "edUnit", "TmcEdizName", "Ед. изм.", true);
    bind(m_packing, "edPacking", "PackingName", "Упаковка", true);
    auto *packingButton = new QPushButton(QStringLiteral("..."), panel);
    packingButton->setObjectName(QStringLiteral("btPacking"));
    head->addRow(QString(), packingButton);
    connect(packingButton, &QPushButton::clicked, this, [this] { Guarded([this] { PickPacking(); }); });
    bind(m_perPack, "edPerPack", "PackingNom", "Кол-во в упаковке", true);

    TGridView *grid = Grid();
    // The index is kept in a member so that the click handler below can tell this column's button
    // from others.
    m_materialColumn = AddDesignedColumn(QStringLiteral("Материал"), QStringLiteral("TmcShortName"));
    TGridColumn material = grid->Column(m_materialColumn);
    material.Kind = TGridColumnKind::Button;
    grid->UpdateColumn(m_materialColumn, material);
    const int name = AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("TmcName"));
    grid->SetColumnReadOnly(name, true, true);
    TGridColumn kol = grid->Column(AddDesignedColumn(QStringLiteral("Кол."), QStringLiteral("Kol")));
    kol.Kind = TGridColumnKind::Number;
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("Kol")), kol);
    const int notWriteOff = AddDesignedColumn(QStringLiteral("Не списывать"), QStringLiteral("NotWriteOff"));
    TGridColumn check = grid->Column(notWriteOff);
    check.Kind = TGridColumnKind::Check;
    check.CheckedValue = 1;
    check.UncheckedValue = 0;
    grid->UpdateColumn(notWriteOff, check);
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_materialColumn)
            Guarded([this] { PickMaterial(); });
    });

    // The coefficients stand beside the materials.
    m_coefficients = new TFrameTmcKoefDopParam(grid->parentWidget());
    // The index is taken before the grid moves into the side layout, which then fills the grid's
    // old place. Stretches of 3 and 1 give the materials about three quarters of the width:
    // roughly 600 of 800 pixels.
    if (auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout())) {
        const int at = layout->indexOf(grid);
        auto *side = new QHBoxLayout;
        layout->insertLayout(at < 0 ? layout->count() : at, side, 1);
        side->addWidget(grid, 3);
        side->addWidget(m_coefficients, 1);
    }

    TPDListDataset *rows = ListController().Dataset();
    const auto changed = [this] {
        m_changed = true;
        MarkModified();
    };
    // The capture stores the handler already set before the new one replaces it, so existing work
    // on the event still runs, and runs first. The same holds for AfterDelete, which makes
    // removing a line count as a change too.
    rows->AfterPost = [changed, previous = rows->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
    rows->AfterDelete = [changed, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
}

std::unique_ptr<TListBehaviour> TFormTmcTechKartDocDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdTmcTechKartDoc *TFormTmcTechKartDocDlg::Card() const
{
    // The result is null when there is no working copy or it is of another class, so callers test
    // it before use.
    return dynamic_cast<TpdTmcTechKartDoc *>(WorkingCopy());
}

void TFormTmcTechKartDocDlg::OpenEditing()
{
    // The base runs first because the code below relies on the working copy and the head dataset.
    TFormBaseDBGridDlg::OpenEditing();
    if (GetEditMode() == emAdd && Card()) {
        // A new card starts with a quantity of 1. It is written through the head dataset, not
        // straight into the card, so the bound editor shows it; the dataset must be in edit mode
        // for that.
        TDataSet *headRows = DatasetHead();
        if (!headRows->IsEditing())
            headRows->Edit();
        headRows->FieldByName(QStringLiteral("Kol"))->SetAsFloat(1);
    }
    // The flag tracks line changes of the current editing session, so it is cleared before the
    // card's lines are put into the grid.
    m_changed = false;
    ListController().LoadList();
    m_coefficients->Load(GetSession());
}

bool TFormTmcTechKartDocDlg::IsModified() const
{
    // Changes to lines do not pass through the head dataset, so they are added to the base's
    // answer by the flag.
    return m_changed || TFormBaseDBGridDlg::IsModified();
}

bool TFormTmcTechKartDocDlg::ApplyChanges()
{
    // A row still being typed is posted first. If the user enters 5 as a quantity and saves at
    // once, Post puts it into the card's line and AfterPost raises m_changed, which the test
    // further down needs in order to mark the card.
    TDataSet *rows = ListController().Dataset();
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    TDataSet *headRows = DatasetHead();
    TpdTmcTechKartDoc *card = Card();
    if (card) {
        card->CheckFilled();
        // Looks for other cards of the same work, leaving this one out by its id. The message only
        // informs: applying goes on after it. A card without a work skips the search.
        if (!card->FinEntRabotyId().isNull()) {
            TFWPtr<TpdTmcTechKartDocList> others(
                TpdTmcTechKartDocList::CreateByRabotyIDDocID(GetSession(), card->FinEntRabotyId(), card->GetID()));
            if (others->GetCount() > 0)
                ShowUserMessage(QStringLiteral("Информация"),
                                QStringLiteral("На данную работу существуют действующие тех. карты"),
                                TMsgKind::Information);
        }
        // Lines edited without a head change still go with the card.
        if (m_changed && !(headRows->Active() && headRows->IsEditing()))
            card->SetModified(true);
    }
    // The base applies the changes last, when the pending row is posted and the card carries its
    // modified mark.
    return TFormBaseDBGridDlg::ApplyChanges();
}

void TFormTmcTechKartDocDlg::PickMaterial()
{
    TDataSet *rows = ListController().Dataset();
    if (IsReadOnly() || !rows->Active())
        return;
    // In an empty grid there is no record to take the chosen material, so one is appended. A row
    // already being entered is used as it is.
    if (rows->IsEmpty() && !rows->IsEditing())
        rows->Append();
    // The names shown follow the item by themselves: nothing to refresh.
    PickReferenceValue(GetSession(), rows, MaterialBook, QStringLiteral("TmcId"), QString(), 0, QString(), QString(),
                       false);
}

void TFormTmcTechKartDocDlg::PickProduct()
{
    if (IsReadOnly())
        return;
    // The product is picked from the same book as the materials, but the id goes into the head
    // dataset.
    PickReferenceValue(GetSession(), DatasetHead(), MaterialBook, QStringLiteral("TmcId"), QString(), 0, QString(),
                       QString(), false);
}

void TFormTmcTechKartDocDlg::PickWork()
{
    if (IsReadOnly())
        return;
    PickReferenceValue(GetSession(), DatasetHead(), WorksBook, QStringLiteral("FinEntRabotyId"), QString(), 0,
                       QString(), QString(), false);
}

void TFormTmcTechKartDocDlg::PickPacking()
{
    TpdTmcTechKartDoc *card = Card();
    if (IsReadOnly() || !card)
        return;
    // The packings are filtered by the unit of the card's product, so the choice depends on the
    // product picked before. Without a product the unit stays null and 0 is passed as the filter;
    // the test also keeps Tmc() from being dereferenced with no item behind it.
    const TObjectID unit = card->TmcId().isNull() ? TObjectID() : card->Tmc()->EdizId();
    PickReferenceValueFiltered(GetSession(), DatasetHead(), PackingBook, QStringLiteral("EdIzRecalcId"), QString(), 0,
                               IdNumber(unit), QString(), false);
}

void RegisterTmcCardForms()
{
    // Later calls return at once, so the list form and the dialog are entered in their registries
    // a single time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormTmcTechKartDoc::Class(), QStringLiteral("Технологическая карта"));
    RegisterDialogForm(TFormTmcTechKartDocDlg::Class(), QStringLiteral("Технологическая карта"));
}
