/*
 * Provides the cards for offsets, currency conversions and money moves between cashiers. In an
 * offset the first line is the debt being settled and the later lines close it; picking a debt,
 * posting a row and deleting one each update the document and refresh the head, and the card is
 * applied only when the two sides balance. The conversion and move cards hide the grid and work on
 * the head alone, showing the cash remainder, which is recomputed when a sum editor is left. They
 * can also finish one document and go straight on to the next. Derived cards mostly add head rows
 * and replace a few decisions, such as which debts are offered.
 */
#include "offset/fin_offset_cards.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "money/fin_money_control.h"
#include "moneycards/fin_money_card.h"
#include "moneycards/fin_money_card_parts.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "offset/fin_money_move.h"
#include "offset/fin_offset.h"
#include "org/ref_org_list.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "turnover/fin_money_conv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// Numbers of the reference books the pickers open. Each must match the kind of identifier its
// editor stores, since the picked key goes into the document as it is.
constexpr int OffsetBookOrg = 6001;
constexpr int OffsetBookMol = 6003;
constexpr int OffsetBookCurrency = 6009;
constexpr int OffsetBookDebts = 12032;
// The debts table's list for offsets.
constexpr int OffsetDebtsList = 5;

// Shown when the first line is to be edited or deleted while closing lines still depend on it.
const QString FirstLineBusy = QStringLiteral("Удалите сначала линии закрытия задолженности!");

// The head row holding the widget, hidden with its label.
void HideHeadRowOf(QWidget *panel, QWidget *widget)
{
    // Does nothing when the panel has no form layout or the widget is null, so it can be called
    // for an editor the base card did not create.
    auto *form = qobject_cast<QFormLayout *>(panel->layout());
    if (!form || !widget)
        return;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
        QWidget *editor = field ? field->widget() : nullptr;
        // An editor may sit inside a container that fills the row, so an ancestor of the widget
        // counts as a match too.
        if (editor && (editor == widget || editor->isAncestorOf(widget)))
            form->setRowVisible(row, false);
    }
}

// The panel becomes the editor's Qt parent and deletes it, so callers may keep or drop the plain
// pointer.
TqrbDBEdit *NewTextEditor(QWidget *panel, TDataSet *head, const QString &name, const QString &field, bool readOnly)
{
    auto *editor = new TqrbcxDBEdit(panel);
    editor->setObjectName(name);
    editor->SetDataSource(head);
    editor->SetDataField(field);
    editor->SetReadOnly(readOnly);
    return editor;
}

// Ties one editor to two fields: the user sees shownField while the choice is stored in idField,
// as with Org.Name and OrgId. Both must speak of the same record, or the name shown would not
// belong to the stored key.
TqrbDBButtonEdit *NewBookEditor(QWidget *panel, TDataSet *head, const QString &name, const QString &shownField,
                                const QString &idField, int bookNum)
{
    auto *editor = new TqrbcxDBButtonEdit(panel);
    editor->setObjectName(name);
    editor->SelectTreeNum = bookNum;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(head);
    editor->SetDataField(shownField);
    return editor;
}

// The payment-way box of a card: a choice goes into its document.
template<class Card>
QComboBox *NewTypeOplBox(Card *card, QWidget *panel)
{
    // The index in the box is the stored payment way itself, so the order of the names must match
    // the values. Index -1 (no choice) is ignored, and choosing the present value again does not
    // mark the card modified. The card is the connection's context, so the handler goes when the
    // card does.
    auto *box = new QComboBox(panel);
    box->setObjectName(QStringLiteral("cbTypeOpl"));
    QObject::connect(box, &QComboBox::currentIndexChanged, card, [card](int index) {
        if (TpdFinMoneyDoc2 *doc = card->MoneyDoc(); doc && index >= 0 && doc->TypeOpl() != index) {
            doc->SetTypeOpl(index);
            card->MarkModified();
        }
    });
    return box;
}

// The payment ways in the box: the first count of the names.
void FillTypeOpl(QComboBox *box, TpdFinMoneyDoc2 *doc, int count)
{
    // Signals are blocked because refilling moves the current index: adding names to an empty box
    // selects index 0, and the handler of NewTypeOplBox would write payment way 0 into the
    // document. A count of 2 offers the ways 0 and 1.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(TpdMoneyControl::TypeOplNames().mid(0, count));
    box->setCurrentIndex(doc ? doc->TypeOpl() : -1);
}

} // namespace

// --- the offset card ---

TFormFinMoneyDoc2VzDlg::TFormFinMoneyDoc2VzDlg(QWidget *owner) : TFormFlowDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Взаимозачет"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    HideHeadRowOf(PanelHead(), ProcessEdit());
    HideHeadRowOf(PanelHead(), TypeEdit());
    AddHeadRow(QStringLiteral("Валюта"), NewTextEditor(PanelHead(), DatasetHead(), QStringLiteral("edCurrency"),
                                                       QStringLiteral("Currency.Kod"), true));
    AddHeadRow(QStringLiteral("Сумма"),
               NewTextEditor(PanelHead(), DatasetHead(), QStringLiteral("edPsum"), QStringLiteral("Psum"), true));
    AddHeadRow(QStringLiteral("Организация"),
               NewBookEditor(PanelHead(), DatasetHead(), QStringLiteral("edOrg"), QStringLiteral("Org.Name"),
                             QStringLiteral("OrgId"), OffsetBookOrg));
    m_typeOpl = NewTypeOplBox(this, PanelHead());
    AddHeadRow(QStringLiteral("Тип"), m_typeOpl);
    m_x = new QCheckBox(QStringLiteral("X"), PanelHead());
    m_x->setObjectName(QStringLiteral("cbX"));
    AddHeadRow(QString(), m_x);
    m_x->setVisible(false);
    // clicked comes from the user's action, not from setChecked, so loading the box in FormShow
    // neither writes X back nor marks the card modified.
    connect(m_x, &QCheckBox::clicked, this, [this](bool on) {
        if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
            doc->SetX(on ? 1 : 0);
            MarkModified();
        }
    });
    auto *toggleX = new QAction(this);
    toggleX->setObjectName(QStringLiteral("aToggleX"));
    toggleX->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // The action is in no menu; adding it to the form with the window context makes the keys work
    // wherever the focus is in this window.
    toggleX->setShortcutContext(Qt::WindowShortcut);
    addAction(toggleX);
    connect(toggleX, &QAction::triggered, this, [this] { ToggleXExecute(); });
    AddHeadRow(QStringLiteral("Не разнесено"),
               NewTextEditor(PanelHead(), DatasetHead(), QStringLiteral("edPSumOst"), QStringLiteral("PSumOst"), true));
    BuildLineColumns();
    // The column is recognised by its field, so moving it keeps the button working. The name must
    // stay equal to that of the Button column in BuildLineColumns.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (Grid()->Column(column).FieldName == QLatin1String("MoneyControlInfo"))
            Guarded([this] { PickDebt(); });
    });
}

void TFormFinMoneyDoc2VzDlg::BuildLineColumns()
{
    TGridView *grid = Grid();
    const auto band = [grid](const QString &caption) {
        TGridBand value;
        value.Caption = caption;
        return grid->AddBand(value);
    };
    const auto column = [this, grid](int bandIndex, const QString &caption, const QString &field,
                                     TGridColumnKind kind) {
        // Column returns a value that is changed locally, so band and kind take effect through
        // UpdateColumn. The band index comes from the band helper, which must therefore run before
        // the columns that use it.
        const int index = AddDesignedColumn(caption, field);
        TGridColumn value = grid->Column(index);
        value.Band = bandIndex;
        value.Kind = kind;
        grid->UpdateColumn(index, value);
    };
    const int debt = band(QStringLiteral("Задолженность"));
    column(debt, QStringLiteral("Тип линии"), QStringLiteral("LineType"), TGridColumnKind::Text);
    column(debt, QStringLiteral("Тип, №, дата"), QStringLiteral("MoneyControlInfo"), TGridColumnKind::Button);
    column(debt, QStringLiteral("Сумма"), QStringLiteral("MoneyControlSum"), TGridColumnKind::Currency);
    const int contract = band(QStringLiteral("Договор"));
    column(contract, QStringLiteral("Договор"), QStringLiteral("ContractName"), TGridColumnKind::Text);
    column(contract, QStringLiteral("Приложение"), QStringLiteral("EnclosureName"), TGridColumnKind::Text);
    const int distribution = band(QStringLiteral("Разноска"));
    column(distribution, QStringLiteral("Сумма"), QStringLiteral("PsumCur"), TGridColumnKind::Currency);
    grid->SetShowBands(true);
}

TpdFinMoneyDoc2 *TFormFinMoneyDoc2VzDlg::MoneyDoc() const
{
    // Null when there is no document or it is of another class; the methods below test for that
    // before using it.
    return dynamic_cast<TpdFinMoneyDoc2 *>(GetDocument());
}

TpdFinMoneyLine2Org *TFormFinMoneyDoc2VzDlg::CurrentLine() const
{
    TPDListDataset *lines = ListController().Dataset();
    // Null on a closed dataset, on an empty list or for a row of another class. The pointer
    // belongs to the list, so it should not be kept across a reload.
    return lines && lines->Active() ? dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetCurrentObject()) : nullptr;
}

int TFormFinMoneyDoc2VzDlg::GetClosingDkType()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *first = doc ? OffsetFirstLine(doc) : nullptr;
    // The stored identifier is tested before MoneyControl is followed, so a first line without a
    // debt is never dereferenced. Closing lines need the opposite side: a first debt of type 1
    // asks for type 2, and anything else, a missing debt included, asks for 1.
    const bool debit = first && !first->StoredMoneyControlId().isNull() && first->MoneyControl()->TypeDKFull() == 1;
    return debit ? 2 : 1;
}

TObjectID TFormFinMoneyDoc2VzDlg::GetDebtOrgId()
{
    // Says whose debts are offered for the first line. Closing lines do not ask here: PickDebt
    // uses the document's OrgId for them.
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc ? doc->OrgId() : TObjectID();
}

void TFormFinMoneyDoc2VzDlg::FormShow()
{
    TFormFlowDocNumDatDlg::FormShow();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // An offset is always paid by offset, whatever it was stored with.
    if (doc && doc->TypeOpl() != 2)
        doc->SetTypeOpl(2);
    // Filled after the correction above, so that the box shows the corrected way. Three names are
    // the fewest that contain index 2.
    FillTypeOpl(m_typeOpl, doc, 3);
    m_x->setChecked(doc && doc->X() == 1);
}

void TFormFinMoneyDoc2VzDlg::ToggleXExecute()
{
    m_x->setVisible(!m_x->isVisible());
}

void TFormFinMoneyDoc2VzDlg::ShowAll()
{
    TPDListDataset *lines = ListController().Dataset();
    const TpdFinMoneyLine2Org *line = CurrentLine();
    // The identifier is taken before the reload, because the line object may not outlive it. A
    // line that has no identifier yet cannot be found again, and the position is then whatever the
    // reload leaves.
    const TObjectID current = line ? line->GetID() : TObjectID();
    ListController().LoadList();
    if (!current.isNull())
        lines->Locate(QStringLiteral("ID"), IDToStr(current));
    ShowHead();
}

void TFormFinMoneyDoc2VzDlg::PickDebt()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line || GetEditMode() == emView)
        return;
    TPDListDataset *lines = ListController().Dataset();
    // Input still open in a cell is posted first, so that it reaches the line before the debt is
    // applied and the list is reloaded.
    if (lines->IsEditing())
        lines->Post();
    // Decided once, before the pick changes the line: the same answer selects the filter and,
    // further down, the way the debt is applied.
    const bool first = IsOffsetFirstLine(doc, line);
    TpdFinMoneyLine2Org *firstLine = OffsetFirstLine(doc);
    // The first debt's amount without its fraction, cut toward zero: 1500.75 is passed as 1500.
    // Without a first debt the amount is 0.
    const double firstAmount = firstLine && !firstLine->StoredMoneyControlId().isNull()
                                   ? std::trunc(firstLine->MoneyControl()->PsumAccount())
                                   : 0;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = OffsetDebtsList;
    // Works in both directions: the line's present debt goes in, and after the selection the
    // chosen key is read from the same field.
    params.KeyValue = line->StoredMoneyControlId().toDouble();
    // Both variants have the same six positions: organisation, an unused 0, currency, debt side, X
    // and amount. For the first line currency, side and amount are 0, because the debt it takes is
    // what later determines them for the closing lines.
    params.FilterValue = first ? QVariantList{GetDebtOrgId().toDouble(), 0, 0, 0, doc->X(), 0}
                               : QVariantList{doc->OrgId().toDouble(), 0,        doc->CurrencyId().toDouble(),
                                              GetClosingDkType(),      doc->X(), firstAmount};
    if (SelectFromReferenceBook(OffsetBookDebts, params)) {
        // The book may answer with a single key or with a list of keys; the line holds one debt,
        // so the first of a list is taken.
        const TObjectID picked = IDFromValue(
            params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue);
        if (!picked.isNull())
            line->SetMoneyControlId(picked);
    }
    // The line is tested, not the picker's answer. A new line left without a debt ends here, while
    // a line that already had one goes on after a cancelled pick and has its debt applied again.
    if (line->StoredMoneyControlId().isNull())
        return;
    // Lines refer to their document by identifier, so a new document must be saved to get one
    // before SetDocId.
    if (!doc->HasID())
        doc->Save();
    line->SetDocId(doc->GetID());
    if (first)
        ApplyOffsetDebt(doc, line);
    else
        ApplyOffsetClosingDebt(doc, line);
    MarkModified();
    ShowAll();
}

void TFormFinMoneyDoc2VzDlg::LineSumChanged()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        // Reached after a row is posted or deleted. The remainder is recomputed before ShowHead,
        // so that "Не разнесено" shows the new figure.
        RecalcOffsetRest(doc);
        MarkModified();
        ShowHead();
    }
}

bool TFormFinMoneyDoc2VzDlg::CheckFirstLineFree()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // The first line is locked while other lines rest on it. With three lines it is refused and
    // the second passes; when it stands alone it may be changed or deleted.
    if (doc && IsOffsetFirstLine(doc, CurrentLine()) && doc->MoneyLines().size() > 1) {
        FormMessage(QStringLiteral("Внимание"), FirstLineBusy, TMsgKind::Warning);
        return false;
    }
    return true;
}

bool TFormFinMoneyDoc2VzDlg::ApplyChanges()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return TFormFlowDocNumDatDlg::ApplyChanges();
    TPDListDataset *lines = ListController().Dataset();
    // A row still in editing is posted, so that the balance is checked with the amount the user
    // has just typed.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    // Checked before the lines are saved below. On a mismatch the list and head are shown anew,
    // and the exception keeps the card from being applied.
    if (!BalanceOffset(doc)) {
        ShowAll();
        throw Exception(QStringLiteral("Сумма задолженности не равна сумме закрытия задолженности!"));
    }
    // Lines first, then the totals, then the base class, so the document is applied with sums that
    // already include every changed line.
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines())
        if (line->Modified())
            line->Save();
    doc->RecalcTotals();
    return TFormFlowDocNumDatDlg::ApplyChanges();
}

class TFormFinMoneyDoc2VzDlg::TBehaviour : public TFormFlowDocNumDatDlg::TBehaviour
{
public:
    explicit TBehaviour(TFormFinMoneyDoc2VzDlg *owner) : TFormFlowDocNumDatDlg::TBehaviour(owner), m_card(owner) {}
    void EditRecord() override
    {
        if (m_card->CheckFirstLineFree())
            TFormFlowDocNumDatDlg::TBehaviour::EditRecord();
    }
    void DeleteRecords() override
    {
        // Has to stand before the base call, because after the deletion the first line can no
        // longer be checked.
        if (!m_card->CheckFirstLineFree())
            return;
        // The lines are counted while the one to be deleted is still among them, so a size of 1
        // means that nothing will remain.
        TpdFinMoneyDoc2 *doc = m_card->MoneyDoc();
        // The debt line alone: the document settles nothing any more.
        if (doc && doc->MoneyLines().size() == 1)
            doc->SetPsum(0);
        TFormFlowDocNumDatDlg::TBehaviour::DeleteRecords();
        // A deletion does not pass through AfterPostRecord, so the remainder is brought up to date
        // here.
        m_card->LineSumChanged();
    }
    void AfterPostRecord() override { m_card->LineSumChanged(); }

private:
    // Not owned: the card creates this behaviour for itself, and the pointer is valid as long as
    // the card exists.
    TFormFinMoneyDoc2VzDlg *m_card;
};

std::unique_ptr<TListBehaviour> TFormFinMoneyDoc2VzDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TFormFinMoneyDoc2VzPrepayDlg::TFormFinMoneyDoc2VzPrepayDlg(QWidget *owner) : TFormFinMoneyDoc2VzDlg(owner)
{
    setWindowTitle(QStringLiteral("Разноска авансов"));
}

int TFormFinMoneyDoc2VzPrepayDlg::GetClosingDkType()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *first = doc ? OffsetFirstLine(doc) : nullptr;
    // Asks for debts of the same type as the first one, where the plain offset asks for the
    // opposite: a first debt of type 1 gives 1 here and 2 there. Without a first debt the result
    // is 0.
    return first && !first->StoredMoneyControlId().isNull() ? first->MoneyControl()->TypeDKFull() : 0;
}

TFormFinMoneyDoc2VzTransferDlg::TFormFinMoneyDoc2VzTransferDlg(QWidget *owner) : TFormFinMoneyDoc2VzPrepayDlg(owner)
{
    setWindowTitle(QStringLiteral("Переброска денег"));
    AddHeadRow(QStringLiteral("Организация"),
               NewBookEditor(PanelHead(), DatasetHead(), QStringLiteral("edOrgSobstv"),
                             QStringLiteral("OrgSobstv.Name"), QStringLiteral("OrgSobstvID"), OffsetBookOrg));
}

TObjectID TFormFinMoneyDoc2VzTransferDlg::GetDebtOrgId()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // The first debt is sought at the organisation in OrgSobstvID while closing lines still use
    // OrgId, so the two sides of a transfer may belong to different organisations.
    return doc ? doc->OrgSobstvID() : TObjectID();
}

// --- the conversion cards ---

TFormFinMoneyConvDlg::TFormFinMoneyConvDlg(QWidget *owner) : TFormFinMoneyConvDlg(owner, true) {}

// With withConversion false the cashier, sum, target and remainder rows are left out, and m_psum
// and m_to are not set. A derived card then adds its rows in its own order and must set these
// pointers before using them.
TFormFinMoneyConvDlg::TFormFinMoneyConvDlg(QWidget *owner, bool withConversion) : TFormFlowDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Конвертация"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    Grid()->setVisible(false);
    m_from = new QLabel(QStringLiteral("Из"), PanelHead());
    m_from->setObjectName(QStringLiteral("lbFrom"));
    AddHeadRow(QString(), m_from);
    if (withConversion) {
        AddBookRow(QStringLiteral("edMolSrc"), QStringLiteral("Кассир"), QStringLiteral("MolSrc.Name"),
                   QStringLiteral("MolSrcId"), OffsetBookMol);
        m_psum = AddTextRow(QStringLiteral("edPsum"), QStringLiteral("Сумма"), QStringLiteral("Psum"));
        m_to = new QLabel(QStringLiteral("В"), PanelHead());
        m_to->setObjectName(QStringLiteral("lbTo"));
        AddHeadRow(QString(), m_to);
        AddBookRow(QStringLiteral("edCurrTo"), QStringLiteral("Валюта"), QStringLiteral("CurrTo.Kod"),
                   QStringLiteral("CurrToID"), OffsetBookCurrency);
        AddTextRow(QStringLiteral("edPsumNds"), QStringLiteral("Сумма"), QStringLiteral("PsumNds"));
        AddTextRow(QStringLiteral("edCourseTo"), QStringLiteral("Курс"), QStringLiteral("CourseTo"));
        AddTextRow(QStringLiteral("edRem"), QStringLiteral("Примечание"), QStringLiteral("Rem"));
        AddCashRestRow();
    }
    auto *next = new QAction(QStringLiteral("Новый документ"), this);
    next->setObjectName(QStringLiteral("aNewDoc"));
    next->setShortcut(QKeySequence(Qt::Key_PageDown));
    next->setShortcutContext(Qt::WindowShortcut);
    addAction(next);
    connect(next, &QAction::triggered, this, [this] { Guarded([this] { NewDocumentExecute(); }); });
    auto *button = new QPushButton(QStringLiteral("Новый документ"), ButtonPanel());
    button->setObjectName(QStringLiteral("btNew"));
    // In a Qt dialog push buttons take Enter by default; turning that off keeps Enter in an editor
    // from starting a new document.
    button->setAutoDefault(false);
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        buttons->insertWidget(0, button);
    // The click triggers the action instead of calling the method, so the button and Page Down
    // share one guarded path.
    connect(button, &QPushButton::clicked, next, &QAction::trigger);
}

TqrbDBEdit *TFormFinMoneyConvDlg::AddTextRow(const QString &name, const QString &caption, const QString &field,
                                             bool readOnly)
{
    TqrbDBEdit *editor = NewTextEditor(PanelHead(), DatasetHead(), name, field, readOnly);
    AddHeadRow(caption, editor);
    return editor;
}

TqrbDBButtonEdit *TFormFinMoneyConvDlg::AddBookRow(const QString &name, const QString &caption,
                                                   const QString &shownField, const QString &idField, int bookNum)
{
    TqrbDBButtonEdit *editor = NewBookEditor(PanelHead(), DatasetHead(), name, shownField, idField, bookNum);
    AddHeadRow(caption, editor);
    return editor;
}

void TFormFinMoneyConvDlg::AddCashRestRow()
{
    // Read-only because the value is computed: RefreshCashRest writes it into the document and
    // then shows the head again.
    AddTextRow(QStringLiteral("edSumInKassa"), QStringLiteral("Остаток"), QStringLiteral("SumInKassa"), true);
}

// The setter is passed as a member pointer, so one builder serves both OrgSobstvID and OrgId. The
// shown field must belong to the same organisation the setter stores.
void TFormFinMoneyConvDlg::AddOwnOrgRow(const QString &name, const QString &caption, const QString &shownField,
                                        void (TpdFinMoneyDoc2::*set)(TObjectID))
{
    auto *row = new QWidget(PanelHead());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NewTextEditor(row, DatasetHead(), name, shownField, true));
    auto *pick = new QPushButton(QStringLiteral("..."), row);
    // The button is named after its editor with the two-letter prefix replaced: edOrgSobstv gives
    // btOrgSobstv.
    pick->setObjectName(QStringLiteral("bt") + name.mid(2));
    pick->setAutoDefault(false);
    layout->addWidget(pick);
    AddHeadRow(caption, row);
    connect(pick, &QPushButton::clicked, this, [this, set] {
        Guarded([this, set] {
            TpdFinMoneyDoc2 *doc = MoneyDoc();
            if (!doc || GetEditMode() == emView)
                return;
            TSelectParams params;
            params.Session = GetSession();
            params.KeyField = QStringLiteral("ID");
            params.TreeNode = ReferenceFormServices().FindTreeNode(OffsetBookOrg, QString());
            // Limits the organisation book to the records that OwnOrgCondition admits; the plain
            // organisation editors of the offset cards have no such limit.
            params.Condition = QString::fromLatin1(OwnOrgCondition);
            if (!SelectWithFormClass(&TFormOrg::Class(), params))
                return;
            // A cancelled selection has already returned above, and an empty key returns below, so
            // in both cases the document and its modified mark stay as they were.
            const TObjectID picked = IDFromValue(params.KeyValue);
            if (picked.isNull())
                return;
            (doc->*set)(picked);
            MarkModified();
            ShowHead();
        });
    });
}

void TFormFinMoneyConvDlg::SumLeft()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The order counts: the totals take in the new sum, the document is saved with them, and then
    // the remainder is calculated. The save happens on leaving the field, before the user confirms
    // the card.
    doc->RecalcTotals();
    doc->SaveKeepingModified();
    RefreshCashRest();
}

TpdFinMoneyDoc2 *TFormFinMoneyConvDlg::MoneyDoc() const
{
    return dynamic_cast<TpdFinMoneyDoc2 *>(GetDocument());
}

void TFormFinMoneyConvDlg::OpenEditing()
{
    TFormFlowDocCurDlg::OpenEditing();
    // The starting state is cloned once. NewDocumentExecute opens editing again for each further
    // document, and a fresh clone there would carry the previous document's data into the next
    // one.
    if (!m_start) {
        if (TParamsEdit *params = EditParams(); params && params->EditObject)
            m_start.reset(params->EditObject->Clone());
    }
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // Comes after the clone, so the default cashier is not part of the starting state; it is set
    // again for each document opened in add mode.
    if (doc && GetEditMode() == emAdd && m_psum)
        doc->SetMolSrcId(GetMolId());
}

void TFormFinMoneyConvDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    Guarded([this] {
        // Needs the base FormShow to have run, since the remainder is calculated from the document
        // the card then holds.
        RefreshCashRest();
        AfterDocOpened();
    });
}

void TFormFinMoneyConvDlg::RefreshCashRest()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->SetSumInKassa(doc->CalcCashRest());
    ShowHead();
}

bool TFormFinMoneyConvDlg::ValidateInput()
{
    // The pointer is null for a document that is not a TpdFinMoneyConv; the currency and remainder
    // checks are then skipped and the base check alone decides.
    auto *doc = dynamic_cast<TpdFinMoneyConv *>(MoneyDoc());
    if (doc && (doc->CurrencyId().isNull() || doc->CurrToID().isNull()))
        throw Exception(QStringLiteral("Валюты не заполнены."));
    if (!TFormFlowDocCurDlg::ValidateInput())
        return false;
    if (!doc || GetEditMode() == emView)
        return true;
    RefreshCashRest();
    // Rounding to five decimals drops floating-point noise: -0.000001 becomes zero and raises no
    // question, while -0.00002 is still negative and does. "Yes" returns to editing, and "No"
    // accepts the negative remainder.
    if (std::round(doc->SumInKassa() * 1e5) / 1e5 < 0 &&
        FormAsk(QStringLiteral("Внимание"),
                QStringLiteral("Остаток в кассе отрицательный!\rВернуться к редактированю?"), TMsgKind::Warning,
                mbYes | mbNo) == mrYes)
        return false;
    return true;
}

void TFormFinMoneyConvDlg::NewDocumentExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    try {
        // A document without changes goes straight on. Otherwise a refused check or apply returns
        // here, and the card stays on the same document.
        if ((IsModified() || doc->Modified()) && (!ValidateInput() || !ApplyChanges()))
            return;
        // The finished document is committed before its object is reused, so rolling back the next
        // one cannot undo it.
        GetSession()->Commit();
        RestartFromStart(doc, m_start.get());
        // Add mode must be set before OpenEditing, which fills in the defaults of a new document
        // in that mode alone.
        SetEditMode(emAdd);
        OpenEditing();
        RefreshCashRest();
        AfterDocOpened();
    } catch (const EAbort &) {
        // Caught ahead of the general handler so that an abort goes on to the caller without an
        // error message; other errors are shown here and the card stays open.
        throw;
    } catch (const Exception &e) {
        FormMessage(QStringLiteral("Ошибка"), e.message(), TMsgKind::Error);
    }
}

TFormFinMoneyConvDlgOrg::TFormFinMoneyConvDlgOrg(QWidget *owner) : TFormFinMoneyConvDlg(owner)
{
    setWindowTitle(QStringLiteral("Продажа валюты"));
    m_from->setText(QStringLiteral("Продали"));
    m_to->setText(QStringLiteral("Купили"));
    AddOwnOrgRow(QStringLiteral("edOrgSobstv"), QStringLiteral("Организация"), QStringLiteral("OrgSobstv.Name"),
                 &TpdFinMoneyDoc2::SetOrgSobstvID);
    // m_psum is set by now because the one-argument base constructor builds the conversion rows.
    ChainEditorExit(m_psum, [this] { SumLeft(); });
}

void TFormFinMoneyConvDlgOrg::OpenEditing()
{
    // The base goes first so that the starting copy is taken before the organisation is filled in;
    // like the cashier, it is set again for each new document.
    TFormFinMoneyConvDlg::OpenEditing();
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() == emAdd)
        doc->SetOrgSobstvID(GetOrgId());
}

TFormFinMoneyConvDlgOrgIn::TFormFinMoneyConvDlgOrgIn(QWidget *owner) : TFormFinMoneyConvDlgOrg(owner)
{
    setWindowTitle(QStringLiteral("Покупка валюты"));
}

// --- the cashier move cards ---

TFormFinMoneyMoveMolDlg::TFormFinMoneyMoveMolDlg(QWidget *owner) : TFormFinMoneyConvDlg(owner, false)
{
    setWindowTitle(QStringLiteral("Перемещение между кассирами"));
    // The base was built without its conversion rows, so everything from here on follows the order
    // of a move: the giving side under "От", the receiving side under "К", then the sum and its
    // details.
    m_from->setText(QStringLiteral("От"));
    AddBookRow(QStringLiteral("edMolSrc"), QStringLiteral("кассиру"), QStringLiteral("MolSrc.Name"),
               QStringLiteral("MolSrcId"), OffsetBookMol);
    AddOwnOrgRow(QStringLiteral("edOrgSobstv"), QStringLiteral("организации"), QStringLiteral("OrgSobstv.Name"),
                 &TpdFinMoneyDoc2::SetOrgSobstvID);
    m_to = new QLabel(QStringLiteral("К"), PanelHead());
    m_to->setObjectName(QStringLiteral("lbTo"));
    AddHeadRow(QString(), m_to);
    AddBookRow(QStringLiteral("edMolTgt"), QStringLiteral("кассира"), QStringLiteral("MolTgt.Name"),
               QStringLiteral("MolTgtId"), OffsetBookMol);
    // The receiving organisation is kept in OrgId and the giving one in OrgSobstvID; both are
    // picked under the same condition.
    AddOwnOrgRow(QStringLiteral("edOrg"), QStringLiteral("организации"), QStringLiteral("Org.Name"),
                 &TpdFinMoneyDoc2::SetOrgId);
    m_psum = AddTextRow(QStringLiteral("edPsum"), QStringLiteral("Сумма"), QStringLiteral("Psum"));
    ChainEditorExit(m_psum, [this] { SumLeft(); });
    m_typeOpl = NewTypeOplBox(this, PanelHead());
    AddHeadRow(QStringLiteral("Тип"), m_typeOpl);
    AddTextRow(QStringLiteral("edRem"), QStringLiteral("Примечание"), QStringLiteral("Rem"));
    AddCashRestRow();
}

void TFormFinMoneyMoveMolDlg::OpenEditing()
{
    // The move's cashiers are chosen: none is given in add mode.
    TFormFlowDocCurDlg::OpenEditing();
}

void TFormFinMoneyMoveMolDlg::FormShow()
{
    TFormFinMoneyConvDlg::FormShow();
    // Filled once the document is open, so that its payment way can be selected. Two names are
    // offered here, against three in the offset card.
    FillTypeOpl(m_typeOpl, MoneyDoc(), 2);
}

bool TFormFinMoneyMoveMolDlg::ValidateInput()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // A move needs its currency and both cashiers and organisations, and one missing value stops
    // it. The check then goes past the conversion card's version to its base, so no question about
    // a negative remainder is asked.
    if (doc && (doc->CurrencyId().isNull() || doc->MolSrcId().isNull() || doc->MolTgtId().isNull() ||
                doc->OrgSobstvID().isNull() || doc->OrgId().isNull()))
        throw Exception(QStringLiteral("Документ не заполнен."));
    return TFormFlowDocCurDlg::ValidateInput();
}

TFormFinMoneyMoveMolDlgIn::TFormFinMoneyMoveMolDlgIn(QWidget *owner) : TFormFinMoneyMoveMolDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение между кассирами - поступление"));
}

void RegisterOffsetCards()
{
    // The offset card stands for the whole group: the cards are registered together below, so
    // finding it means the work is done. A card added to the list needs no check of its own.
    if (FindDocDialogForm(QStringLiteral("TFormFinMoneyDoc2VzDlg"), true))
        return;
    RegisterDocDialogForm(TFormFinMoneyDoc2VzDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc2VzPrepayDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc2VzTransferDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyConvDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyConvDlgOrg::Class(), QStringLiteral("Продажа валюты"));
    RegisterDocDialogForm(TFormFinMoneyConvDlgOrgIn::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyMoveMolDlg::Class(), QStringLiteral("Перемещение между кассирами"));
    RegisterDocDialogForm(TFormFinMoneyMoveMolDlgIn::Class(),
                          QStringLiteral("Перемещение между кассирами - поступление"));
}
