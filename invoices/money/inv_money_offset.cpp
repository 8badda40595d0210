/*
 * Builds and runs the dialog for a money document of payment kind 2 whose lines each point at a
 * debt record. The constructor reshapes the inherited head and adds the banded line columns. A
 * click on the MoneyControlInfo button leads to PickDebt, which writes the debt to the line, gives
 * the document that debt's currency, and saves first the document, then the line, before reloading
 * the list. Deleted and posted lines come back through TBehaviour to LineSumChanged, which
 * recomputes the rest and redraws the head. ApplyChanges posts a line still being edited and
 * recalculates the totals before the base saves.
 */
#include "money/inv_money_offset.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "offset/fin_offset.h"
#include "reference_pickers.h"

#include <QFormLayout>

namespace {

constexpr int OffsetOrgBook = 6001;
constexpr int OffsetDebtsBook = 12032;
// The payment kind of an offset.
constexpr int OffsetTypeOpl = 2;

// One row of the column table in BuildLineColumns. Rows of the same band must stand next to each
// other there, because a new band starts whenever the caption differs from the row before.
struct TOffsetLineColumn
{
    const char *band;
    const char *caption;
    const char *field;
    TGridColumnKind kind;
};

} // namespace

TFormFinMoneyDoc2VzDlg2::TFormFinMoneyDoc2VzDlg2(QWidget *owner) : TFormFlowDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Взаимозачет"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    // The head shows the number, the date, the currency and the organisation.
    if (auto *head = qobject_cast<QFormLayout *>(PanelHead()->layout()))
        for (int row = 0; row < head->rowCount(); ++row) {
            // A head row without a field widget gives a null editor and stays as it is. A row is
            // hidden when its field is one of the two inherited editors or a container around one;
            // the label goes with it, and the editors themselves live on.
            QLayoutItem *field = head->itemAt(row, QFormLayout::FieldRole);
            QWidget *editor = field ? field->widget() : nullptr;
            for (QWidget *inherited : {static_cast<QWidget *>(ProcessEdit()), static_cast<QWidget *>(TypeEdit())})
                if (editor && inherited && (editor == inherited || editor->isAncestorOf(inherited)))
                    head->setRowVisible(row, false);
        }
    auto *currency = new TqrbDBEdit(PanelHead());
    currency->setObjectName(QStringLiteral("edCurrency"));
    currency->SetDataSource(DatasetHead());
    currency->SetDataField(QStringLiteral("Currency.Kod"));
    currency->SetReadOnly(true);
    AddHeadRow(QStringLiteral("Валюта"), currency);
    auto *org = new TqrbDBButtonEdit(PanelHead());
    org->setObjectName(QStringLiteral("edOrg"));
    org->SelectTreeNum = OffsetOrgBook;
    org->SetSelectFieldID(QStringLiteral("OrgId"));
    org->SetSelectFieldRefresh(QStringLiteral("1"));
    org->SetDataSource(DatasetHead());
    org->SetDataField(QStringLiteral("Org.Name"));
    AddHeadRow(QStringLiteral("Организация"), org);
    BuildLineColumns();
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        // The column is recognised by its field name, so the handler does not depend on where
        // BuildLineColumns puts it.
        if (Grid()->Column(column).FieldName == QLatin1String("MoneyControlInfo"))
            Guarded([this] { PickDebt(); });
    });
}

void TFormFinMoneyDoc2VzDlg2::BuildLineColumns()
{
    static const TOffsetLineColumn columns[] = {
        {"Задолженность", "Тип линии", "LineType", TGridColumnKind::Text},
        {"Задолженность", "Тип, №, дата", "MoneyControlInfo", TGridColumnKind::Button},
        {"Задолженность", "Сумма", "MoneyControlSum", TGridColumnKind::Currency},
        {"Договор", "Договор", "ContractName", TGridColumnKind::Text},
        {"Договор", "Приложение", "EnclosureName", TGridColumnKind::Text},
        {"Разноска", "Сумма", "PsumCur", TGridColumnKind::Currency},
    };
    TGridView *grid = Grid();
    QString lastBand;
    int band = -1;
    for (const TOffsetLineColumn &spec : columns) {
        const QString bandCaption = QString::fromUtf8(spec.band);
        // The first row always opens a band. The six rows make three bands: the first three share
        // one, the next two another, and the last stands alone.
        if (bandCaption != lastBand) {
            TGridBand value;
            value.Caption = bandCaption;
            band = grid->AddBand(value);
            lastBand = bandCaption;
        }
        const int index = AddDesignedColumn(QString::fromUtf8(spec.caption), QString::fromLatin1(spec.field));
        // This is a copy of the column; the band and kind reach the grid only through
        // UpdateColumn.
        TGridColumn column = grid->Column(index);
        column.Band = band;
        column.Kind = spec.kind;
        grid->UpdateColumn(index, column);
    }
    grid->SetShowBands(true);
}

TpdFinMoneyDoc2 *TFormFinMoneyDoc2VzDlg2::MoneyDoc() const
{
    return dynamic_cast<TpdFinMoneyDoc2 *>(GetDocument());
}

TpdFinMoneyLine2Org *TFormFinMoneyDoc2VzDlg2::CurrentLine() const
{
    // Gives null when the list is closed or its current object is not a line of this class, so
    // callers must test the result.
    TPDListDataset *lines = ListController().Dataset();
    return lines && lines->Active() ? dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetCurrentObject()) : nullptr;
}

void TFormFinMoneyDoc2VzDlg2::OpenEditing()
{
    TFormFlowDocNumDatDlg::OpenEditing();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // Only an added document is set up here; one opened in another mode keeps its stored payment
    // kind and currency. The null currency stays until the first debt is picked.
    if (!doc || GetEditMode() != emAdd)
        return;
    doc->SetTypeOpl(OffsetTypeOpl);
    doc->SetCurrencyId(TObjectID());
    ShowHead();
}

void TFormFinMoneyDoc2VzDlg2::PickDebt()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line || GetEditMode() == emView)
        return;
    TPDListDataset *lines = ListController().Dataset();
    // An edit still open in the grid is posted before the picker runs, so that saving the line and
    // reloading the list further down do not cut across it.
    if (lines->IsEditing())
        lines->Post();
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = line->StoredMoneyControlId().toDouble();
    // The filter goes by position: organisation, currency and document ID stand at places 0, 2 and
    // 4, with zeros between them.
    params.FilterValue =
        QVariantList{doc->OrgId().toDouble(), 0, doc->CurrencyId().toDouble(), 0, doc->GetID().toDouble()};
    if (!SelectFromReferenceBook(OffsetDebtsBook, params))
        return;
    // The picker may hand back one key or a list of keys; of a list the first one counts, and
    // value(0) copes with an empty list.
    const TObjectID picked = IDFromValue(
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue);
    if (picked.isNull())
        return;
    line->SetMoneyControlId(picked);
    doc->SetCurrencyId(line->MoneyControl()->CurrencyId());
    ShowHead();
    // The line is tied to the document by ID, so a document not yet stored has to be saved before
    // the line.
    if (!doc->HasID())
        doc->Save();
    line->SetDocId(doc->GetID());
    line->Save();
    MarkModified();
    // The ID is noted before LoadList, since the line object may not outlive the reload; the row
    // is then found again by this ID.
    const TObjectID current = line->GetID();
    ListController().LoadList();
    lines->Locate(QStringLiteral("ID"), IDToStr(current));
}

void TFormFinMoneyDoc2VzDlg2::LineSumChanged()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        RecalcOffsetRest(doc);
        MarkModified();
        ShowHead();
    }
}

bool TFormFinMoneyDoc2VzDlg2::ApplyChanges()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() != emView) {
        TPDListDataset *lines = ListController().Dataset();
        // Posting first brings the sum being typed into the totals. In view mode nothing is posted
        // or recalculated, and only the base runs.
        if (lines->Active() && lines->IsEditing())
            lines->Post();
        doc->RecalcTotals();
    }
    return TFormFlowDocNumDatDlg::ApplyChanges();
}

// Passes list changes on to the card. The deletion is done by the base first, so the rest is
// recomputed from the lines that remain. The card pointer is borrowed and must stay valid as long
// as the behaviour is used.
class TFormFinMoneyDoc2VzDlg2::TBehaviour : public TFormFlowDocNumDatDlg::TBehaviour
{
public:
    explicit TBehaviour(TFormFinMoneyDoc2VzDlg2 *owner) : TFormFlowDocNumDatDlg::TBehaviour(owner), m_card(owner) {}
    void DeleteRecords() override
    {
        TFormFlowDocNumDatDlg::TBehaviour::DeleteRecords();
        m_card->LineSumChanged();
    }
    void AfterPostRecord() override { m_card->LineSumChanged(); }

private:
    TFormFinMoneyDoc2VzDlg2 *m_card;
};

std::unique_ptr<TListBehaviour> TFormFinMoneyDoc2VzDlg2::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterMoneyOffsetDialog()
{
    // A form already known by its class name is not registered again, so the function may be
    // called repeatedly.
    if (!FindDocDialogForm(TFormFinMoneyDoc2VzDlg2::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinMoneyDoc2VzDlg2::Class(), QString());
}
