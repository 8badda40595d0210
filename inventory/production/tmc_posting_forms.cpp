/*
 * Builds two editing dialogs: one for a posting whose produced lines expand into materials, and
 * one derived from it for production by work order. The produced lines fill the main grid and the
 * material lines a read-only grid beside it, both showing lists owned by the edited document.
 * DetachLines must therefore run before anything rebuilds those lists, and RebindLines afterwards;
 * BindLines does both. Writing off, picking an invoice and deleting a line go through this pair.
 * The order dialog adds a page of work lines and makes the produced lines from the order when the
 * user leaves that page.
 */
#include "production/tmc_posting_forms.h"

#include "dataset/pd_list_dataset.h"
#include "dialogs/tmc_doc_dialogs.h"
#include "doc/tmc_doc.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "production/tmc_card_posting.h"
#include "production/tmc_production_order.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// The numbers by which the reference pickers are told which book to open.
constexpr int BookPdr = 6002;
constexpr int BookMol = 6039;
constexpr int BookCards = 13017;
constexpr int BookWorkInvoices = 18008;
constexpr int BookWorkOrders = 12054;
// The lime of the current produced line's materials.
const QColor Lime = QColor::fromRgb(0x00FF00);

// Columns are read-only text unless the caller says otherwise.
TGridColumn Column(const QString &caption, const QString &field, TGridColumnKind kind = TGridColumnKind::Text,
                   bool readOnly = true)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Kind = kind;
    column.ReadOnly = readOnly;
    return column;
}

void AddColumns(TGridView *grid, const QList<TGridColumn> &columns)
{
    // Gives a grid that has no band yet its first one before the columns go in.
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    for (const TGridColumn &column : columns)
        grid->AddColumn(column);
}

} // namespace

// --- frames ---

TFramePosting::TFramePosting(QWidget *parent) : TFrameBaseGrid(parent)
{
    setObjectName(QStringLiteral("FramePosting"));
    AddColumns(Grid(), {Column(QStringLiteral("Материал"), QStringLiteral("Tmc.Name")),
                        Column(QStringLiteral("Кол-во"), QStringLiteral("Kol"), TGridColumnKind::Number),
                        Column(QStringLiteral("Сумма"), QStringLiteral("Psum"), TGridColumnKind::Number)});
    // The three commands get empty handlers and the grid is read-only, because material lines come
    // from the write-off and not from typing.
    for (const char *action : {"aInsert", "aEdit", "aDelete"})
        SetHandler(QString::fromLatin1(action), {});
    SetReadOnly(true);
    // The colour is worked out at painting time, so a new current line needs only a repaint and no
    // reload of the rows.
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> { return {RowBackground(row), QColor()}; });
}

// An invalid colour means no highlight. It is returned when no produced line is current, when no
// list is attached and for a row outside the list.
QColor TFramePosting::RowBackground(int row) const
{
    TPDList *lines = Dataset()->PDList();
    // The null test matters: without it, material lines that have no link would equal a null
    // current line and all turn lime.
    if (m_current.isNull() || !lines || row < 0 || row >= lines->GetCount())
        return QColor();
    auto *line = dynamic_cast<TpdTmcDocDetail *>(lines->GetItem(row));
    return line && line->TmcDocDetailID() == m_current ? Lime : QColor();
}

// The work lines of an order: every column can be edited except the name of the work.
TFrameTmcOrderWorkLines::TFrameTmcOrderWorkLines(QWidget *parent) : TFrameBaseGrid(parent)
{
    setObjectName(QStringLiteral("FrameFinEntAccountsLine"));
    AddColumns(Grid(), {Column(QStringLiteral("Работа"), QStringLiteral("RabotyName")),
                        Column(QStringLiteral("Кол-во"), QStringLiteral("Kol"), TGridColumnKind::Number, false),
                        Column(QStringLiteral("Цена"), QStringLiteral("Cost"), TGridColumnKind::Number, false),
                        Column(QStringLiteral("Сумма"), QStringLiteral("Psum"), TGridColumnKind::Number, false),
                        Column(QStringLiteral("Дата"), QStringLiteral("RegDat"), TGridColumnKind::Date, false),
                        Column(QStringLiteral("Примечание"), QStringLiteral("Info"), TGridColumnKind::Text, false)});
    // Work lines come from the work order; none is added here.
    SetHandler(QStringLiteral("aInsert"), [] {});
}

// --- the posting dialog ---

class TFormTmcDocDlgPosting::TBehaviour : public TFormBehaviour<TFormTmcDocDlgPosting, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    const TPDClass *RowClass() const override { return &TpdTmcDocOutPostingDetail::Class(); }
    // The grid shows the produced lines of the document being edited.
    void LoadList() override
    {
        // There may be no working copy yet; the grid is then left as it is.
        TpdTmcDocOutPosting *doc = Owner().PostingDoc();
        if (!doc)
            return;
        TPDListDataset *rows = List().Dataset();
        // The dataset is closed while its list is exchanged and opened again on the new one.
        rows->Close();
        rows->SetPDList(doc->ListDetailIn());
        rows->Open();
    }
};

// Builds the head, the two grids and the handlers that tie them together. No document is needed
// here, so each handler that uses one asks PostingDoc when it runs.
TFormTmcDocDlgPosting::TFormTmcDocDlgPosting(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    ListController().SetObjectClass(&TpdTmcDocOutPosting::Class());
    setWindowTitle(QStringLiteral("ТМЦ"));

    m_headPanel = PanelHead();
    auto *head = new QVBoxLayout(m_headPanel);
    auto *holders = new QHBoxLayout;
    head->addLayout(holders);
    // A holder's group: its department and its person, the names ending in
    // the side ("Src" or "Tgt").
    const auto addHolder = [this, holders](const QString &side, const QString &caption) {
        QGroupBox *group = AddGroup(QStringLiteral("gb") + side, caption);
        holders->addWidget(group);
        // Names are built from the side: "Src" gives edPdrSrc, PdrSrc.Name and PdrSrcId. The order
        // dialog looks the editors up by these names, so a change here must be made there too.
        AddBookRow(group, QStringLiteral("edPdr") + side, QStringLiteral("Подразделение"),
                   QStringLiteral("Pdr%1.Name").arg(side), QStringLiteral("Pdr%1Id").arg(side), BookPdr);
        AddBookRow(group, QStringLiteral("edMol") + side, QStringLiteral("МОЛ"), QStringLiteral("Mol%1.Name").arg(side),
                   QStringLiteral("Mol%1Id").arg(side), BookMol);
        return group;
    };
    m_source = addHolder(QStringLiteral("Src"), QStringLiteral("Сдатчик"));
    m_target = addHolder(QStringLiteral("Tgt"), QStringLiteral("Получатель "));
    // The "Подотчет" marks, after both holders as the tab order goes.
    const auto addMark = [this](QGroupBox *group, const QString &name, const QString &field) {
        return AddTmcHeadCheck(group, name, QStringLiteral("Подотчет"), [this, field](bool on) {
            Guarded([this, field, on] {
                if (TpdTmcDocOutPosting *doc = PostingDoc()) {
                    // The mark is kept as the text "T" or "F". It is written straight to the
                    // document, not through the head's dataset, hence the explicit MarkModified.
                    SetPropValueByPath(doc, field, on ? QStringLiteral("T") : QStringLiteral("F"));
                    MarkModified();
                }
            });
        });
    };
    m_subRepSrc = addMark(m_source, QStringLiteral("cbSubRepSrc"), QStringLiteral("SubRepSrc"));
    m_subRepTgt = addMark(m_target, QStringLiteral("cbSubRepTgt"), QStringLiteral("SubRepTgt"));

    // The group has no caption, but its object name is used by the order dialog to find it and add
    // rows.
    auto *main = AddGroup(QStringLiteral("gbDoc"), QString());
    head->addWidget(main);
    AddTextRow(main, QStringLiteral("edNumReg"), QStringLiteral("№"), QStringLiteral("NumReg"));
    AddTextRow(main, QStringLiteral("edDatReg"), QStringLiteral("Дата"), QStringLiteral("DatReg"));
    AddTextRow(main, QStringLiteral("edRem"), QStringLiteral("Примечание"), QStringLiteral("Rem"));
    // The edit and its button share one widget, so that the row can be hidden as a whole.
    m_invoiceRow = new QWidget(main);
    auto *invoiceLayout = new QHBoxLayout(m_invoiceRow);
    invoiceLayout->setContentsMargins(0, 0, 0, 0);
    m_invoice = new QLineEdit(m_invoiceRow);
    m_invoice->setObjectName(QStringLiteral("edFinEntAccountsDoc"));
    m_invoice->setReadOnly(true);
    m_invoiceButton = new QPushButton(QStringLiteral("..."), m_invoiceRow);
    m_invoiceButton->setObjectName(QStringLiteral("btFinEntAccountsDoc"));
    invoiceLayout->addWidget(m_invoice);
    invoiceLayout->addWidget(m_invoiceButton);
    static_cast<QFormLayout *>(main->layout())->addRow(QStringLiteral("Счет"), m_invoiceRow);
    connect(m_invoiceButton, &QPushButton::clicked, this, [this] { Guarded([this] { PickInvoice(); }); });
    m_x = AddTmcHeadCheck(main, QStringLiteral("cbX"), QStringLiteral("X"), [this](bool on) {
        Guarded([this, on] {
            if (TpdTmcDocOutPosting *doc = PostingDoc()) {
                doc->SetX(on ? 1 : 0);
                MarkModified();
            }
        });
    });
    // Hidden at first; ToggleXExecute shows it and hides it again.
    m_x->setVisible(false);
    m_create = new QPushButton(QStringLiteral("Сформировать списание МЦ"), m_headPanel);
    m_create->setObjectName(QStringLiteral("btCreate"));
    head->addWidget(m_create);
    connect(m_create, &QPushButton::clicked, this, [this] { Guarded([this] { CreateWriteOffExecute(); }); });

    // The produced lines.
    TGridView *grid = Grid();
    // The index is kept, because the button handler below must tell this column from the others.
    m_cardColumn = AddDesignedColumn(QStringLiteral("ТМЦ"), QStringLiteral("Tmc.Name"));
    // The column is changed as a copy and handed back through UpdateColumn; changing the copy
    // alone would do nothing.
    TGridColumn card = grid->Column(m_cardColumn);
    card.Kind = TGridColumnKind::Button;
    grid->UpdateColumn(m_cardColumn, card);
    for (const auto &[caption, field] : {std::pair{"Кол-во", "Kol"}, std::pair{"Сумма", "Psum"},
                                         std::pair{"Цена", "Cost"}, std::pair{"Оплачено", "Opl"}}) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        // The price is the one column of these four the user cannot type into.
        if (QLatin1String(field) == QLatin1String("Cost"))
            grid->SetColumnReadOnly(index, true, true);
    }
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_cardColumn)
            Guarded([this] { PickCard(); });
    });

    // The materials stand beside the produced lines.
    m_materials = new TFramePosting(grid->parentWidget());
    m_linesPanel = new QWidget(grid->parentWidget());
    m_linesPanel->setObjectName(QStringLiteral("pnLines"));
    if (auto *layout = qobject_cast<QBoxLayout *>(grid->parentWidget()->layout())) {
        // The grid's place is read while it is still in this layout. The panel goes in at that
        // spot, and the grid then moves into the panel; if the grid is not found, the panel goes
        // to the end.
        const int at = layout->indexOf(grid);
        layout->insertWidget(at < 0 ? layout->count() : at, m_linesPanel, 1);
    }
    auto *side = new QHBoxLayout(m_linesPanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(grid, 1);
    side->addWidget(m_materials, 1);
    // Moving to another produced line changes only the highlight, so a repaint is enough.
    connect(grid, &TGridView::currentSourceRowChanged, this, [this](int) { PaintMaterials(); });

    AddTmcMarkedAction(this, [this] { Guarded([this] { ToggleXExecute(); }); });

    TPDListDataset *rows = ListController().Dataset();
    // Runs CheckLinePost before a row is stored; an exception from it keeps the row from being
    // posted.
    CheckTmcLineBeforePost(rows, [this] { CheckLinePost(); });
    // The handler already set is captured and called first; replacing it outright would lose what
    // the list controller does after a post.
    rows->AfterPost = [this, previous = rows->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        m_changed = true;
        MarkModified();
    };
    // The line's deletion gives its lot back; the lists follow.
    rows->AfterDelete = [this, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        m_changed = true;
        MarkModified();
        // The deletion can change the material lines too, so both lists are read again and the
        // invoice button is set anew.
        Guarded([this] { BindLines(); });
    };
}

std::unique_ptr<TListBehaviour> TFormTmcDocDlgPosting::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QGroupBox *TFormTmcDocDlgPosting::AddGroup(const QString &name, const QString &caption)
{
    return AddTmcHeadGroup(PanelHead(), name, caption);
}

TqrbDBButtonEdit *TFormTmcDocDlgPosting::AddBookRow(QWidget *group, const QString &name, const QString &caption,
                                                    const QString &shown, const QString &idField, int bookNum)
{
    return AddTmcHeadBookRow(DatasetHead(), group, name, caption, shown, idField, bookNum);
}

TqrbDBEdit *TFormTmcDocDlgPosting::AddTextRow(QWidget *group, const QString &name, const QString &caption,
                                              const QString &field)
{
    return AddTmcHeadTextRow(DatasetHead(), group, name, caption, field);
}

// Null when nothing is being edited or the working copy is of another class; callers test for it.
TpdTmcDocOutPosting *TFormTmcDocDlgPosting::PostingDoc() const
{
    return dynamic_cast<TpdTmcDocOutPosting *>(WorkingCopy());
}

// Null when the grid has no current row.
TpdTmcDocDetail *TFormTmcDocDlgPosting::CurrentLine() const
{
    return dynamic_cast<TpdTmcDocDetail *>(ListController().Dataset()->GetCurrentObject());
}

// An invoice's own date takes precedence over the registration date; with no document the date is
// empty. The order dialog replaces this rule.
TDateTime TFormTmcDocDlgPosting::GetPostingDate()
{
    TpdTmcDocOutPosting *doc = PostingDoc();
    if (!doc)
        return TDateTime();
    // Without an invoice the lots are those at the registration date.
    return doc->FinEntAccountsDocID().isNull() ? doc->DatReg() : doc->FinEntAccountsDoc()->Dat();
}

void TFormTmcDocDlgPosting::OpenEditing()
{
    TFormBaseDBGridDlg::OpenEditing();
    TpdTmcDocOutPosting *doc = PostingDoc();
    if (!doc)
        return;
    if (GetEditMode() == emAdd) {
        // The head is put into editing before the defaults are set on the document behind it.
        TDataSet *headRows = DatasetHead();
        if (headRows->Active() && !headRows->IsEditing())
            headRows->Edit();
        // These defaults are set only for a new document; an existing one keeps its number, date
        // and marks.
        doc->SetNum(doc->GetNextNumber());
        doc->SetDat(GetDateWork());
        doc->SetSubRepTgt(QStringLiteral("F"));
        doc->SetSubRepSrc(QStringLiteral("F"));
        // The head's editors show the new values.
        for (TqrbDBEdit *edit : PanelHead()->findChildren<TqrbDBEdit *>())
            if (edit->Core().DataSource())
                edit->Core().Reload();
    }
    // The check boxes are not bound to the dataset, so they are set by hand from the document.
    m_subRepSrc->setChecked(doc->SubRepSrc() == QLatin1String("T"));
    m_subRepTgt->setChecked(doc->SubRepTgt() == QLatin1String("T"));
    m_x->setChecked(doc->X() == 1);
    // Opening is not a change of the lines, so the flag starts clear for each document.
    m_changed = false;
    BindLines();
    RefreshHead();
}

// m_changed covers what happens to the lines: a posted or deleted row, a write-off, a new invoice.
// The base class answers for the rest.
bool TFormTmcDocDlgPosting::IsModified() const
{
    return m_changed || TFormBaseDBGridDlg::IsModified();
}

bool TFormTmcDocDlgPosting::ApplyChanges()
{
    TPDListDataset *rows = ListController().Dataset();
    // A row still being typed is posted first, so that it is checked and its values reach the
    // document before saving.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    return TFormBaseDBGridDlg::ApplyChanges();
}

void TFormTmcDocDlgPosting::RefreshHead()
{
    TpdTmcDocOutPosting *doc = PostingDoc();
    if (!doc)
        return;
    TpdFinEntAccountsDoc *invoice = doc->FinEntAccountsDocID().isNull() ? nullptr : doc->FinEntAccountsDoc();
    // Fifteen digits keep long numbers readable: 1234567 shows in full, where the default of six
    // digits would give 1.23457e+06.
    m_invoice->setText(invoice ? QString::number(invoice->Num(), 'g', 15) : QString());
    // The invoice made the material lines: it stays while they exist.
    const bool locked = IsReadOnly() || doc->ListDetailOut()->GetCount() > 0;
    // The button follows the same condition that PickInvoice tests again for itself.
    m_invoiceButton->setEnabled(!locked);
}

// Lets both grids go of the document's lists and returns the current line's identifier, so that
// RebindLines can find the row again.
TObjectID TFormTmcDocDlgPosting::DetachLines()
{
    TPDListDataset *rows = ListController().Dataset();
    // Done before anything is let go: if the check refuses the row, the exception leaves both
    // grids attached.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    // Read before the close, while the dataset still has a current object. The identifier is kept
    // rather than the pointer, since a reload may replace the line objects.
    const TObjectID current = CurrentLine() ? CurrentLine()->GetID() : TObjectID();
    rows->Close();
    rows->SetPDList(nullptr);
    m_materials->Dataset()->SetPDList(nullptr);
    return current;
}

void TFormTmcDocDlgPosting::BindLines()
{
    RebindLines(DetachLines());
}

// Expects the grids to be detached, because ReloadLines renews the lists they would otherwise
// still be showing.
void TFormTmcDocDlgPosting::RebindLines(TObjectID current)
{
    TpdTmcDocOutPosting *doc = PostingDoc();
    if (!doc)
        return;
    doc->ReloadLines();
    ListController().LoadList();
    // Goes back to the row that was current; with a null identifier, as from an empty grid, the
    // position is left alone.
    if (!current.isNull())
        ListController().LocateID(IDToStr(current));
    // The list is fetched after the reload, so the grid gets the renewed one.
    m_materials->Dataset()->SetPDList(doc->ListDetailOut());
    if (!m_materials->Dataset()->Active())
        m_materials->Dataset()->Open();
    // Last, because the highlight needs the restored row and the invoice lock needs the new count
    // of material lines.
    PaintMaterials();
    RefreshHead();
}

void TFormTmcDocDlgPosting::PaintMaterials()
{
    TpdTmcDocDetail *line = CurrentLine();
    // With no current line a null identifier is passed, which clears the highlight.
    m_materials->SetCurrentProduced(line ? line->GetID() : TObjectID());
    // Asks for the repaint explicitly: the rows have not changed, only the colour they should
    // have.
    m_materials->Grid()->Table()->viewport()->update();
}

void TFormTmcDocDlgPosting::CheckLinePost()
{
    TpdTmcDocDetail *line = CurrentLine();
    if (!line)
        return;
    // Throws for a quantity that is zero or does not fit the card, and the line is then not tied
    // to the document either.
    CheckProducedLine(line);
    // A line just added has no owner yet; it gets this document's identifier before it is stored.
    if (line->GetDocId().isNull() && PostingDoc())
        line->SetDocId(PostingDoc()->GetID());
}

void TFormTmcDocDlgPosting::CreateWriteOffExecute()
{
    TpdTmcDocOutPosting *doc = PostingDoc();
    if (!doc || IsReadOnly())
        return;
    // Taken before the grids let go and the document is reloaded, so that the whole write-off uses
    // one date.
    const TDateTime postingDate = GetPostingDate();
    // The command reloads the document's lines: the grids let go of them
    // first and, whatever the outcome, show them as they now are.
    const TObjectID current = DetachLines();
    // Runs on success and on failure alike, so the grids are never left empty. Guarded is needed
    // inside it, because an exception leaving the guard's destructor would end the program.
    auto rebind = qScopeGuard([this, current] { Guarded([this, current] { RebindLines(current); }); });
    CreateMaterialWriteOff(doc, postingDate);
    // Reached only when the write-off succeeded; a failed one restores the document and leaves the
    // flag as it was.
    m_changed = true;
    MarkModified();
}

void TFormTmcDocDlgPosting::PickCard()
{
    TPDListDataset *rows = ListController().Dataset();
    if (IsReadOnly() || !rows->Active())
        return;
    // The chosen card needs a row to land in, so an empty grid gets one first.
    if (rows->IsEmpty() && !rows->IsEditing())
        rows->Append();
    PickReferenceValue(GetSession(), rows, BookCards, QStringLiteral("TmcTechKartDocID"), QStringLiteral("Tmc.Name"), 0,
                       QString(), QString(), false);
}

void TFormTmcDocDlgPosting::PickInvoice()
{
    TpdTmcDocOutPosting *doc = PostingDoc();
    // The button is already disabled in these cases; the test is repeated because the material
    // lines depend on the invoice.
    if (!doc || IsReadOnly() || doc->ListDetailOut()->GetCount() > 0)
        return;
    // A new invoice rebuilds the produced lines as it is written: the grids
    // let go of them first and show them again whatever the pick did.
    const TObjectID before = doc->FinEntAccountsDocID();
    const TObjectID current = DetachLines();
    // As in the write-off, the lists come back even when the pick is cancelled or throws.
    auto rebind = qScopeGuard([this, current] { Guarded([this, current] { RebindLines(current); }); });
    PickReferenceValue(GetSession(), DatasetHead(), BookWorkInvoices, QStringLiteral("FinEntAccountsDocID"),
                       QStringLiteral("1"), 0, QString(), QString(), false);
    // A cancelled pick, or the same invoice chosen again, leaves the identifier equal and does not
    // count as a change.
    if (doc->FinEntAccountsDocID() != before)
        m_changed = true;
}

void TFormTmcDocDlgPosting::ToggleXExecute()
{
    m_x->setVisible(!m_x->isVisible());
}

// --- the production order's dialog ---

TFormTmcDocDlgPostingOrder::TFormTmcDocDlgPostingOrder(QWidget *owner) : TFormTmcDocDlgPosting(owner)
{
    // Replaces the class set by the base constructor, which has already run and built the widgets
    // relabelled and moved below.
    ListController().SetObjectClass(&TpdTmcDocOutPostingOrder::Class());
    setWindowTitle(QStringLiteral("Производство"));
    SourceGroup()->setTitle(QStringLiteral("Материал списан"));
    TargetGroup()->setTitle(QStringLiteral("Заказ выполнил"));
    for (QGroupBox *group : {SourceGroup(), TargetGroup()}) {
        auto *form = static_cast<QFormLayout *>(group->layout());
        // The label is reached through its editor, found by the object name the base dialog gave
        // it; with no such label the text is left alone.
        if (QWidget *label = form->labelForField(group->findChild<TqrbDBButtonEdit *>(
                group == SourceGroup() ? QStringLiteral("edPdrSrc") : QStringLiteral("edPdrTgt"))))
            static_cast<QLabel *>(label)->setText(QStringLiteral("Пдр"));
    }
    auto *main = findChild<QGroupBox *>(QStringLiteral("gbDoc"));
    auto *form = static_cast<QFormLayout *>(main->layout());
    if (QWidget *label = form->labelForField(findChild<TqrbDBEdit *>(QStringLiteral("edDatReg"))))
        static_cast<QLabel *>(label)->setText(QStringLiteral("Выполнено"));
    AddTextRow(main, QStringLiteral("edDat"), QStringLiteral("Дата"), QStringLiteral("Dat"));
    // The work order takes the invoice's place.
    InvoiceRow()->setVisible(false);
    // The label is a separate widget of the form layout and would stay visible beside the hidden
    // row.
    if (QWidget *label = form->labelForField(InvoiceRow()))
        label->setVisible(false);
    auto *orderRow = new QWidget(main);
    auto *orderLayout = new QHBoxLayout(orderRow);
    orderLayout->setContentsMargins(0, 0, 0, 0);
    m_order = new QLineEdit(orderRow);
    m_order->setObjectName(QStringLiteral("edFinEntOrder"));
    m_order->setReadOnly(true);
    auto *orderButton = new QPushButton(QStringLiteral("..."), orderRow);
    orderButton->setObjectName(QStringLiteral("btFinEntOrder"));
    orderLayout->addWidget(m_order);
    orderLayout->addWidget(orderButton);
    form->addRow(QStringLiteral("Заказ"), orderRow);
    connect(orderButton, &QPushButton::clicked, this, [this] { Guarded([this] { PickOrder(); }); });
    // Leaving the registration date loads the order's work lines afresh and refreshes the head.
    if (auto *datReg = findChild<TqrbDBEdit *>(QStringLiteral("edDatReg")))
        datReg->OnExit() = [this](QObject *) {
            Guarded([this] {
                LoadWorkLines();
                RefreshHead();
            });
        };

    // The order's work lines on the first tab, the produced and material
    // lines on the second.
    QWidget *lines = LinesPanel();
    auto *layout = qobject_cast<QBoxLayout *>(lines->parentWidget()->layout());
    m_pages = new QTabWidget(lines->parentWidget());
    m_pages->setObjectName(QStringLiteral("pcOrder"));
    if (layout) {
        // The panel's place is read before addTab takes the panel out of this layout; the pages
        // then stand where it stood.
        const int at = layout->indexOf(lines);
        layout->insertWidget(at < 0 ? layout->count() : at, m_pages, 1);
    }
    m_workLines = new TFrameTmcOrderWorkLines(m_pages);
    m_pages->addTab(m_workLines, QStringLiteral("Заказ"));
    m_pages->addTab(lines, QStringLiteral("ТМЦ"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 0 is the order page, so any other index means the user has left it.
        if (index != 0)
            Guarded([this] { LeaveOrderPage(); });
    });

    TPDListDataset *work = m_workLines->Dataset();
    // True for a work line that already has a document identifier, that is, one that stands on an
    // invoice.
    const auto onInvoice = [](TDataSet *data) {
        auto *line = dynamic_cast<TpdFinEntAccountsLine *>(static_cast<TPDListDataset *>(data)->GetCurrentObject());
        return line && !line->GetDocId().isNull();
    };
    // A work line on an invoice belongs to the invoice.
    work->BeforeEdit = [onInvoice](TDataSet *data) {
        // Abort stops the operation before the dataset has changed anything.
        if (onInvoice(data))
            Abort();
    };
    // Deleting is refused on the same condition as editing.
    work->BeforeDelete = work->BeforeEdit;
    // Refuses every insert, whichever way it is started; the empty aInsert handler covers only
    // that command.
    work->BeforeInsert = [](TDataSet *) { Abort(); };
    work->AfterPost = [this](TDataSet *) { Guarded([this] { WorkLineChanged(); }); };
    // A deleted work line changes the order's total just as an edited one does.
    work->AfterDelete = work->AfterPost;
}

TFormTmcDocDlgPostingOrder::~TFormTmcDocDlgPostingOrder()
{
    // m_workOrder is destroyed with this class's members, while the frame, a child widget, lives
    // on until the base destructor. The dataset must drop the order's list first or it would point
    // to freed lines.
    m_workLines->Dataset()->SetPDList(nullptr);
}

TpdTmcDocOutPostingOrder *TFormTmcDocDlgPostingOrder::OrderDoc() const
{
    return dynamic_cast<TpdTmcDocOutPostingOrder *>(WorkingCopy());
}

// The lots are taken at the registration date whether or not the document has an invoice, unlike
// in the base dialog.
TDateTime TFormTmcDocDlgPostingOrder::GetPostingDate()
{
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    return doc ? doc->DatReg() : TDateTime();
}

void TFormTmcDocDlgPostingOrder::OpenEditing()
{
    TFormTmcDocDlgPosting::OpenEditing();
    // Follows the base, which prepares the document; both calls below it cope with there being
    // none.
    LoadWorkLines();
    ApplySourceLock();
}

bool TFormTmcDocDlgPostingOrder::KeepControlEditable(const QString &controlName) const
{
    // The remark stays editable where the base dialog would lock it.
    return controlName == QLatin1String("edRem") || TFormTmcDocDlgPosting::KeepControlEditable(controlName);
}

void TFormTmcDocDlgPostingOrder::RefreshHead()
{
    TFormTmcDocDlgPosting::RefreshHead();
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    TpdFinEntOrder *order = doc ? doc->FinEntOrder() : nullptr;
    // An empty text when the document has no order, so that the previous order's number does not
    // stay on show.
    m_order->setText(order ? QString::number(order->Num(), 'g', 15) : QString());
}

// The source holder can be changed only once there are produced lines. It must be called again
// after their number changes, as LeaveOrderPage does.
void TFormTmcDocDlgPostingOrder::ApplySourceLock()
{
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    const bool locked = IsReadOnly() || !doc || doc->ListDetailIn()->GetCount() == 0;
    for (auto *edit : SourceGroup()->findChildren<TqrbDBButtonEdit *>())
        edit->SetReadOnly(locked);
}

void TFormTmcDocDlgPostingOrder::PickOrder()
{
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    if (!doc || IsReadOnly())
        return;
    PickReferenceValue(GetSession(), DatasetHead(), BookWorkOrders, QStringLiteral("FinEntOrderId"),
                       QStringLiteral("1"), 0, QString(), QString(), false);
    // Runs after a cancelled pick too, which simply loads the same order again.
    LoadWorkLines();
    RefreshHead();
}

void TFormTmcDocDlgPostingOrder::LoadWorkLines()
{
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    TPDListDataset *work = m_workLines->Dataset();
    // The list belongs to the loaded order, so the dataset lets go of it before the reset destroys
    // that order.
    work->SetPDList(nullptr);
    m_workOrder.reset();
    if (!doc || doc->FinEntOrderId().isNull())
        return;
    // The dialog holds an order object of its own, and WorkLineChanged saves that one.
    m_workOrder.reset(TPDObject::CreateById<TpdFinEntOrder>(GetSession(), doc->FinEntOrderId()));
    work->SetPDList(m_workOrder->GetAccountsLines());
    if (!work->Active())
        work->Open();
}

void TFormTmcDocDlgPostingOrder::LeaveOrderPage()
{
    TpdTmcDocOutPostingOrder *doc = OrderDoc();
    // Produced lines are made only while there are none: coming back to this page and leaving it
    // again neither doubles them nor overwrites the user's changes.
    if (!doc || IsReadOnly() || doc->ListDetailIn()->GetCount() > 0)
        return;
    CreateLinesFromOrder(doc);
    MarkModified();
    // The new lines exist in the document but not yet in the grids; once they are bound, the
    // source holder can be unlocked.
    BindLines();
    ApplySourceLock();
}

void TFormTmcDocDlgPostingOrder::WorkLineChanged()
{
    if (!m_workOrder)
        return;
    MarkModified();
    // The total is recalculated from the changed lines before the save. The order is stored at
    // once, not together with the dialog's own changes.
    m_workOrder->RecalcPSumPrice();
    m_workOrder->Save();
}

void RegisterTmcPostingForms()
{
    // Both forms are registered together, so finding the first is enough to know that neither is
    // needed again.
    if (FindDocDialogForm(QStringLiteral("TFormTmcDocDlgPosting"), true))
        return;
    RegisterDocDialogForm(TFormTmcDocDlgPosting::Class(), QStringLiteral("ТМЦ"));
    RegisterDocDialogForm(TFormTmcDocDlgPostingOrder::Class(), QStringLiteral("ТМЦ"));
}
