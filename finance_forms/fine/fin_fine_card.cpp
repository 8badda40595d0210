/*
 * Runs the card of one penalty document: head editors, a contract lookup that depends on the
 * organisation, the penalty lines and the buttons that compute them. OpenEditing fills the state
 * box, sets the contract filter and arranges the grid columns for the loaded document. Typing
 * another organisation changes the document first and then the filter derived from it. Both
 * computations work on the document and afterwards refresh the lines and the head. Row colours and
 * the opening of a debt's document share LineAt, which turns a grid row into a penalty line.
 */
#include "fine/fin_fine_card.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "fine/fin_fine_doc.h"
#include "fine/fin_fine_fee.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "dataset/pd_list_dataset.h"
#include "sql/sql_file_list.h"
#include "shell_session.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString FineCardCaption = QStringLiteral("Начисление пени");

// The lines' columns by band: "Инвойс", "Расчет", "Пени".
struct TFineLineColumn
{
    const char *caption;
    const char *field;
    // Position in the list OpenEditing passes to SetBands: 0 is "Инвойс", 1 "Расчет", 2 "Пени".
    // Reordering the bands there means renumbering the columns.
    int band;
    TGridColumnKind kind;
};

} // namespace

TFormFinMoneyFineDlg::TFormFinMoneyFineDlg(QWidget *owner) : TFormFlowCxDocCurDlg(owner)
{
    setWindowTitle(FineCardCaption);
    // The cast is unchecked: the head panel's layout has to be a form layout, both for finding the
    // date's label and for adding the organisation box below.
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    if (auto *label = qobject_cast<QLabel *>(head->labelForField(DateEdit())))
        label->setText(QStringLiteral("Дата начисления"));
    if (CurrencyEdit() && CurrencyEdit()->Button(2))
        CurrencyEdit()->Button(2)->setVisible(false);

    // Creates an editor bound to one field of the head's data set and gives it a row. The head
    // panel is its parent and so deletes it.
    auto addEdit = [&](const char *name, const QString &caption, const QString &field) {
        auto *edit = new TqrbcxDBEdit(PanelHead());
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        AddHeadRow(caption, edit);
        return edit;
    };
    addEdit("edPsumFine", QStringLiteral("Сумма"), QStringLiteral("PsumFine"));

    m_state = new QComboBox(PanelHead());
    m_state->setObjectName(QStringLiteral("cbPrDoc"));
    AddHeadRow(QStringLiteral("Состояние"), m_state);
    connect(m_state, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            // The item's position is itself the stored choice, so the box must keep the order of
            // PrDocNames.
            if (TpdFinMoneyFineDoc *doc = FineDoc())
                doc->SetPrDocIndex(index);
        });
    });

    auto *orgBox = new QGroupBox(QStringLiteral("Организация"), PanelHead());
    auto *orgRows = new QFormLayout(orgBox);
    m_org = new TqrbcxDBButtonEdit(orgBox);
    m_org->setObjectName(QStringLiteral("edOrg"));
    m_org->SelectTreeNum = OrgBook;
    m_org->SetSelectFieldID(QStringLiteral("OrgID"));
    m_org->SetSelectFieldRefresh(QStringLiteral("1"));
    m_org->SetDataSource(DatasetHead());
    m_org->SetDataField(QStringLiteral("Org.Name"));
    // Leaving the field resolves a name typed by hand; the id belonging to it is set in OrgTyped.
    m_org->OnExit() = [this](QObject *) { Guarded([this] { OrgTyped(m_org->text()); }); };
    // The second button opens the organisation's card.
    QAction *orgCard = m_org->AddButton(QStringLiteral("Карточка организации"));
    connect(orgCard, &QAction::triggered, this, [this] { Guarded([this] { OpenOrgCard(); }); });
    orgRows->addRow(QString(), m_org);
    m_contract = new TqrbDBLookupEdit(orgBox);
    m_contract->setObjectName(QStringLiteral("edContract"));
    m_contract->SetDataSource(DatasetHead());
    m_contract->SetDataFieldID(QStringLiteral("ContractId"));
    m_contract->DataFieldName = QStringLiteral("Contract.NumContract");
    orgRows->addRow(QStringLiteral("Договор №"), m_contract);
    head->addRow(orgBox);

    addEdit("edFine", QStringLiteral("% за 1 день"), QStringLiteral("Fine"));
    addEdit("edFineMax", QStringLiteral("Ограничение в %"), QStringLiteral("FineMax"));
    addEdit("edInfo", QStringLiteral("Примечание"), QStringLiteral("Info"));

    m_calc = new QPushButton(QStringLiteral("Рассчитать пени"), PanelHead());
    m_calc->setObjectName(QStringLiteral("btCalc"));
    m_calc->setVisible(DeveloperMode);
    connect(m_calc, &QPushButton::clicked, this, [this] { Guarded([this] { CalcPenalties(); }); });
    AddHeadRow(QString(), m_calc);
    m_recalc = new QPushButton(QStringLiteral("Пересчитать пени"), PanelHead());
    m_recalc->setObjectName(QStringLiteral("btRecalc"));
    connect(m_recalc, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcPenalties(); }); });
    AddHeadRow(QString(), m_recalc);

    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { OpenLineDocument(); }); });
    // The grid takes the list's colours whenever its data set changes: the
    // error rows are painted again after it.
    auto previous = ListController().OnGridDataSetChanged;
    ListController().OnGridDataSetChanged = [this, previous](TDataSet *data) {
        if (previous)
            previous(data);
        ShowLines();
    };
}

TpdFinMoneyFineDoc *TFormFinMoneyFineDlg::FineDoc() const
{
    // Null without a document or with one of another class, which is why the handlers test it
    // before doing anything.
    return dynamic_cast<TpdFinMoneyFineDoc *>(GetDocument());
}

void TFormFinMoneyFineDlg::OpenEditing()
{
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdFinMoneyFineDoc *doc = FineDoc();
    if (!doc)
        return;
    {
        // The box is emptied and filled on each opening with its signals blocked, so that showing
        // the stored state is not reported as a change.
        const QSignalBlocker block(m_state);
        m_state->clear();
        m_state->addItems(TpdFinMoneyFineDoc::PrDocNames());
        m_state->setCurrentIndex(doc->PrDocIndex());
    }
    SetupContractLookup(m_contract, QVariant::fromValue(doc->OrgId()));
    // The filter is a text built from the current organisation and does not follow it by itself;
    // OrgTyped builds it again after a change.
    m_contract->SelectFilter = ContractFilter();

    TGridView *grid = Grid();
    grid->SetBands(
        {TGridBand{QStringLiteral("Инвойс")}, TGridBand{QStringLiteral("Расчет")}, TGridBand{QStringLiteral("Пени")}});
    using K = TGridColumnKind;
    // Fields starting with "MoneyControl." are read through the line's debt, the others from the
    // line itself. Two columns are captioned "Сумма": the invoice's in band 0 and the penalty's in
    // band 2.
    const TFineLineColumn columns[] = {
        {"Дата", "MoneyControl.DatInvoice", 0, K::Date},
        {"Номер", "MoneyControl.NumDoc", 0, K::Text},
        {"Сумма", "MoneyControl.PsumAccount", 0, K::Number},
        {"Описание", "MoneyControl.Info", 0, K::Text},
        {"Оплачено", "PsumOpl", 0, K::Number},
        {"Текущее сальдо", "MoneyControl.PsumOst", 0, K::Number},
        {"Дней", "FineDay", 1, K::Number},
        {"С суммы", "PsumRest", 1, K::Number},
        {"С даты", "DatFineBeg", 1, K::Date},
        {"%", "Fine", 2, K::Number},
        {"Сумма", "PsumFine", 2, K::Number},
    };
    for (const TFineLineColumn &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // A column that already exists is reused, so opening the card again does not add it twice.
        // Caption, band and kind are written in both cases.
        int index = grid->FindColumn(field);
        if (index < 0)
            index = AddDesignedColumn(QString::fromUtf8(c.caption), field);
        TGridColumn column = grid->Column(index);
        column.Caption = QString::fromUtf8(c.caption);
        column.Band = c.band;
        column.Kind = c.kind;
        grid->UpdateColumn(index, column);
    }
    ShowLines();
}

void TFormFinMoneyFineDlg::ShowLines()
{
    // The line is looked up each time a row's colours are asked for, so a recomputed line is
    // judged by its present state. Rows without a moved rest return a pair of unset colours.
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> {
        TpdFinMoneyFineLine *line = LineAt(row);
        if (line && line->RestChanged())
            return {QColor(255, 200, 200), QColor(Qt::red)};
        return {};
    });
}

TpdFinMoneyFineLine *TFormFinMoneyFineDlg::LineAt(int sourceRow) const
{
    // The row counts within the list behind the data set. With three lines, rows 0 to 2 give a
    // line; -1, 3, a missing list or an object of another class give null.
    auto *dataset = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    TPDList *lines = dataset ? dataset->PDList() : nullptr;
    if (!lines || sourceRow < 0 || sourceRow >= lines->GetCount())
        return nullptr;
    return dynamic_cast<TpdFinMoneyFineLine *>(lines->GetItem(sourceRow));
}

QString TFormFinMoneyFineDlg::ContractFilter()
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    // Without an organisation the condition is always false, so the lookup offers no contracts
    // instead of everybody's.
    if (!doc || doc->OrgId().isNull())
        return QStringLiteral(" 0<>0 ");
    // For organisation 15 the text ends in "org_kontr_id =15"; the parentheses keep the "or" on
    // parent_id from widening the match to other organisations.
    return QStringLiteral("  (parent_id = 0 or parent_id is null)   and org_kontr_id =") + IDToStr(doc->OrgId());
}

bool TFormFinMoneyFineDlg::OrgTyped(const QString &name)
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    const QString typed = name.trimmed();
    // True here means there is nothing to resolve: no document, view mode or blank text. Blank
    // text therefore does not clear the organisation.
    if (!doc || GetEditMode() == emView || typed.isEmpty())
        return true;
    // The unchanged name is left alone, so merely passing through the field cannot swap the
    // organisation for another of the same name.
    if (!doc->OrgId().isNull() && doc->Org()->Name() == typed)
        return true;
    // The book's own look-up: the name is bound, never written into the
    // statement.
    auto org = MakeOwned(TFWObject::Create<TpdOrg>(GetSession()));
    // An unknown name returns before anything is changed: the document keeps its organisation and
    // the lookup its filter.
    if (!org->LoadByName(typed) || !org->HasID())
        return false;
    // The organisation is set first because ContractFilter reads it from the document.
    doc->SetOrgId(org->GetID());
    m_contract->SelectFilter = ContractFilter();
    ShowHead();
    return true;
}

void TFormFinMoneyFineDlg::OpenOrgCard()
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    if (!doc || doc->OrgId().isNull())
        return;
    EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), doc->OrgId());
    // The name shown in the head may have been edited in the organisation's card.
    ShowHead();
}

void TFormFinMoneyFineDlg::CalcPenalties()
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    if (!doc)
        return;
    // The query gets the document's own date, contract, currency and organisation, so these have
    // to be filled in before the lines are computed.
    TFWPtr<TpdMoneyControlList> records(
        ListBySQLFile<TpdMoneyControlList>(GetSession(), TpdMoneyControl::Class(), QStringLiteral("PenaltyFee"),
                                           {{QStringLiteral("Dat"), QVariant::fromValue(doc->Dat())},
                                            {QStringLiteral("ContractID"), doc->ContractId().toDouble()},
                                            {QStringLiteral("CurrencyID"), doc->CurrencyId().toDouble()},
                                            {QStringLiteral("OrgID"), doc->OrgId().toDouble()},
                                            {QStringLiteral("FlowProcessInID"), 0.0}},
                                           true));
    // The lines already present are not removed here; each debt found is handed over to have its
    // lines added.
    for (int i = 0; i < records->GetCount(); ++i)
        FillPenaltyFeeLines(GetSession(), doc, records->Item(i));
    // Totals are computed once, after the last debt, and before the head that shows the sum is
    // drawn again.
    doc->RecalcTotals();
    RefreshLines(true);
    ShowHead();
}

void TFormFinMoneyFineDlg::RecalcPenalties()
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    if (!doc)
        return;
    // Unlike CalcPenalties, this runs no query for debts of its own and starts from the document
    // alone.
    RecalcPenaltyFeeLines(doc);
    RefreshLines(true);
    ShowHead();
}

void TFormFinMoneyFineDlg::OpenLineDocument()
{
    TpdFinMoneyFineLine *line = LineAt(Grid()->CurrentSourceRow());
    // A double click does nothing when there is no line, the line has no debt, or the debt names
    // no document or no process.
    if (!line || line->MoneyControlId().isNull())
        return;
    TpdMoneyControl *record = line->MoneyControl();
    if (record->IdAccount().isNull() || record->FlowProcessInId().isNull())
        return;
    IListServices &services = ListServices();
    TProcOperationsDoc operation(TListGeneration::CxGrid());
    operation.Session = GetSession();
    // The "or" binds tighter than the conditional, so either kind of administrator gets editing.
    operation.Kind = services.IsAdministrator() || services.IsTreeNodeAdmin(ListNode()) ? pkEdit : pkView;
    operation.ByIdentifier = true;
    operation.DocumentID = record->IdAccount();
    operation.ProcessInID = record->FlowProcessInId();
    operation.AutoCommit = true;
    // A replacement receives the operation fully filled in, and Run is then not called.
    if (RunDocumentOperation)
        RunDocumentOperation(operation);
    else
        operation.Run();
}

bool TFormFinMoneyFineDlg::ValidateInput()
{
    TpdFinMoneyFineDoc *doc = FineDoc();
    // A missing organisation is reported by an exception, not by returning false, and the
    // inherited checks are not reached.
    if (doc && doc->OrgId().isNull())
        throw Exception(QStringLiteral("Документ не заполнен."));
    return TFormFlowCxDocCurDlg::ValidateInput();
}

void RegisterFineCard()
{
    // The check by class name makes a repeated call harmless.
    if (!FindDocDialogForm(TFormFinMoneyFineDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinMoneyFineDlg::Class(), FineCardCaption);
}
