/*
 * Builds the screens for work prices: a table of prices, a journal of price lists, the card of one
 * price list and its printed form. The constructors bind each form to its persistent classes and
 * lay out grid columns by property path, where a dotted path goes through a reference. The card
 * lays its line columns only in OpenEditing, after the base has opened the document.
 * RegisterPriceForms makes the forms known and may be called repeatedly.
 */
#include "prices/inv_price_forms.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "forms/inv_card_parts.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "prices/inv_prices.h"
#include "report/flow_report_forms.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

// Used by the price table and by the card, so both pick works from the same book.
constexpr int WorksBook = 18001;

// The row of the head's form layout that holds the editor (itself or the
// field wrapping it); -1 for none.
int HeadRowOf(QFormLayout *layout, QWidget *editor)
{
    // The layout knows only the widgets placed in it directly, so an editor inside a wrapper is
    // found through its parents. With a wrapper in row 3, the first pass gives -1 for the editor
    // and the second gives 3 for the wrapper.
    for (QWidget *w = editor; w; w = w->parentWidget()) {
        int row = -1;
        QFormLayout::ItemRole role;
        layout->getWidgetPosition(w, &row, &role);
        if (row >= 0)
            return row;
    }
    // Reached when the parents run out without any of them being in this layout.
    return -1;
}

} // namespace

// --- the price table ---

TFormFinEntPrice::TFormFinEntPrice(QWidget *owner) : TFormBaseDBGrid(owner)
{
    setWindowTitle(QStringLiteral("Прайс - лист"));
    ListController().SetObjectClass(&TpdFinEntPrice::Class());
    ListController().SetListClass(&TpdFinEntPriceList::Class());
    const QString name = QStringLiteral("FinEntRaboty.Name");
    // Only the paths that go through a reference are declared here; the row's own properties, such
    // as CostNde, are not listed. A new dotted column in the grid needs its path added here too.
    DeclareListFields(ListController().Dataset(), &TpdFinEntPrice::staticMetaObject,
                      {QStringLiteral("FinEntRaboty.Kod"), name, QStringLiteral("FinEntRaboty.FinEntTypeRaboty.Name"),
                       QStringLiteral("Ediz.NameShort")});
    // The number in each column entry is the index of its group caption: 0 is "Работа", 1 is
    // "Цена", 2 is "Прочее". So "DatEnd" with 1 stands under "Цена". Inserting a group means
    // renumbering the entries after it. The lambda lets the shared helper add columns through this
    // form's own method.
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Работа"), QStringLiteral("Цена"), QStringLiteral("Прочее")},
        {{"Код", "FinEntRaboty.Kod", 0, true},
         {"Наименование работы", "FinEntRaboty.Name", 0, false},
         {"Тип работы", "FinEntRaboty.FinEntTypeRaboty.Name", 0, true},
         {"Ед изм", "Ediz.NameShort", 0, true},
         {"Цена без НДС", "CostNde", 1, false},
         {"% НДС", "PercentNds", 1, false},
         {"Сумма НДС", "PsumNds", 1, false},
         {"Цена с НДС", "PsumSNds", 1, true},
         {"Действует по", "DatEnd", 1, false},
         {"Владелец", "Owner", 2, true},
         {"Изменен", "ChangeTime", 2, true}});
    // Must follow the laying of the columns, because the column is looked up by its field name.
    // The picked work goes into FinEntRabotyId, not into the name shown.
    PickOnGridButton(this, Grid()->FindColumn(name), WorksBook, QStringLiteral("FinEntRabotyId"),
                     QStringLiteral("FinEntRaboty.Name;FinEntRaboty.FinEntTypeRaboty.Name;Ediz.NameShort"));
}

void TFormFinEntPrice::FormShow()
{
    // Set before the base shows the form, so the table comes up view-only each time, whatever mode
    // it was left in.
    SetViewOnly(true);
    TFormBaseDBGrid::FormShow();
}

// --- the journal ---

TFormFinEntPriceDoc::TFormFinEntPriceDoc(QWidget *owner) : TFormFlowDocNumDat(owner)
{
    setWindowTitle(QStringLiteral("Прейскурант цен"));
    ListController().SetObjectClass(&TpdFinEntPriceDoc::Class());
    ListController().SetListClass(&TpdFinEntPriceDocList::Class());
    // Two groups here, so the indexes are 0 and 1; "ChangeTime" with 1 falls under "Прочее".
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Прейскурант"), QStringLiteral("Прочее")},
        {{"Приказ №", "Num", 0, true},
         {"Дата", "Dat", 0, true},
         {"Прейскурант действует с", "DatBeg", 0, true},
         {"Подразделение", "Pdr.Name", 0, true},
         {"Изменён", "ChangeTime", 1, true},
         {"Владелец", "Owner", 1, true}});
}

// --- the card ---

TFormFinEntPriceDocDlg::TFormFinEntPriceDocDlg(QWidget *owner) : TFormFlowDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Прейскурант цен"));
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();
    // Created with the head panel as parent, so Qt's ownership disposes of it and no delete is
    // needed here.
    auto *datBeg = new TqrbcxDBDateEdit(panel);
    datBeg->setObjectName(QStringLiteral("edDatBeg"));
    datBeg->SetDataSource(data);
    datBeg->SetDataField(QStringLiteral("DatBeg"));
    AddHeadRow(QStringLiteral("Действует с"), datBeg);
    m_pdr = new TqrbcxDBButtonEdit(panel);
    m_pdr->setObjectName(QStringLiteral("edPdr"));
    m_pdr->SelectTreeNum = 6002;
    // The edit displays Pdr.Name but the selection is written to PdrId. The name is reached
    // through that reference, so it is named for refresh; otherwise the old department could stay
    // on screen after a pick.
    m_pdr->SetSelectFieldID(QStringLiteral("PdrId"));
    m_pdr->SetSelectFieldRefresh(QStringLiteral("Pdr.Name"));
    m_pdr->SetDataSource(data);
    m_pdr->SetDataField(QStringLiteral("Pdr.Name"));
    AddHeadRow(QStringLiteral("Подразделение"), m_pdr);
    // The price lists have one process: neither it nor its type is shown;
    // the number is the order's.
    auto *layout = static_cast<QFormLayout *>(panel->layout());
    // The casts give both pointers the one type the braced list needs. The rows are hidden, not
    // removed, so the editors still exist and base code that uses them keeps working. The cast of
    // the layout above is unchecked and requires the head panel to be laid out by a QFormLayout.
    for (QWidget *editor : {static_cast<QWidget *>(ProcessEdit()), static_cast<QWidget *>(TypeEdit())}) {
        // A null editor or one outside the layout gives -1 and is passed over.
        const int row = editor ? HeadRowOf(layout, editor) : -1;
        if (row >= 0)
            layout->setRowVisible(row, false);
    }
    // When the number editor has no label of its own in the layout, the lookup gives null, the
    // cast passes it on and the caption is left alone.
    if (auto *label = qobject_cast<QLabel *>(layout->labelForField(NumberEdit())))
        label->setText(QStringLiteral("Приказ №"));
}

void TFormFinEntPriceDocDlg::OpenEditing()
{
    // The base opens the document first; the columns and the picker are added to the grid
    // afterwards.
    TFormFlowDocNumDatDlg::OpenEditing();
    // One group only, so every entry has index 0. The unit is read through the work,
    // FinEntRaboty.Ediz, whereas the price table reads it from the price's own Ediz.
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Прейскурант")},
        {{"Код", "FinEntRaboty.Kod", 0, false},
         {"Работа", "FinEntRaboty.Name", 0, true},
         {"Тип работы", "FinEntRaboty.FinEntTypeRaboty.Name", 0, true},
         {"Ед изм", "FinEntRaboty.Ediz.NameShort", 0, true},
         {"Цена", "CostNde", 0, false},
         {"% НДС", "PercentNds", 0, false},
         {"Сумма НДС", "PsumNds", 0, false},
         {"Цена с НДС", "PsumSNds", 0, true}});
    const int kod = Grid()->FindColumn(QStringLiteral("FinEntRaboty.Kod"));
    // OpenEditing may run more than once on the same form. The dynamic property, false until set,
    // lets the picker be attached only once; without it each opening would attach another. If the
    // column is not found, the mark stays unset and the next opening tries again.
    if (kod >= 0 && !property("kodPicker").toBool()) {
        setProperty("kodPicker", true);
        // A pick changes the work behind the line, so all four columns that read through
        // FinEntRaboty are named.
        PickOnGridButton(this, kod, WorksBook, QStringLiteral("FinEntRabotyId"),
                         QStringLiteral("FinEntRaboty.Kod;FinEntRaboty.Name;FinEntRaboty.FinEntTypeRaboty.Name;"
                                        "FinEntRaboty.Ediz.NameShort"));
    }
    ShowHead();
}

// --- the printed price list ---

TFormFinEntPriceDocReport::TFormFinEntPriceDocReport(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Прейскурант"));
    // This name is the key to the lines: Details and ShowList below use the same string, so it
    // must be changed in all three places.
    DeclareDetails({"frDBDataSetLines"});
    // Goes further than the card's columns: the id and code of the type of work are available to
    // the printed form as well.
    DeclareListFields(Details(QStringLiteral("frDBDataSetLines")), &TpdFinEntPriceLine::staticMetaObject,
                      {QStringLiteral("FinEntRaboty.Kod"), QStringLiteral("FinEntRaboty.Name"),
                       QStringLiteral("FinEntRaboty.Ediz.NameShort"), QStringLiteral("FinEntRaboty.FinEntTypeRabotyId"),
                       QStringLiteral("FinEntRaboty.FinEntTypeRaboty.Kod"),
                       QStringLiteral("FinEntRaboty.FinEntTypeRaboty.Name")});
}

const TPDClass *TFormFinEntPriceDocReport::GetPDObjectClass() const
{
    return &TpdFinEntPriceDoc::Class();
}

const TPDListClass *TFormFinEntPriceDocReport::GetPDListClass() const
{
    return &TpdFinEntPriceDocList::Class();
}

void TFormFinEntPriceDocReport::ShowDetails(TPDObject *doc)
{
    // A null document or one of another class gives null here, and then null lines, instead of a
    // wrong cast.
    auto *priceList = dynamic_cast<TpdFinEntPriceDoc *>(doc);
    TpdFlowLineDatNumList *lines = priceList ? priceList->GetLines() : nullptr;
    // Orders by the code of the work, then by name among equal codes. This sorts the document's
    // own list, not a copy, and has to come before the list is shown.
    if (lines)
        lines->Sort(QStringLiteral("FinEntRaboty.Kod;FinEntRaboty.Name"));
    // Called even when there are no lines to hand over, with null in their place.
    ShowList(QStringLiteral("frDBDataSetLines"), lines, false);
}

void RegisterPriceForms()
{
    // Each registration first asks its own registry, so a second call adds nothing and a form
    // registered earlier under the same class name stays in force.
    if (!FindFormClass(TFormFinEntPrice::Class().ClassName()))
        RegisterFormClass(TFormFinEntPrice::Class(), QStringLiteral("Прайс - лист"));
    if (!FindFormClass(TFormFinEntPriceDoc::Class().ClassName()))
        RegisterFormClass(TFormFinEntPriceDoc::Class(), QStringLiteral("Прейскурант цен"));
    // The card goes to the registry of document dialogs, so it is looked up there and not among
    // the ordinary forms.
    if (!FindDocDialogForm(TFormFinEntPriceDocDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntPriceDocDlg::Class(), QStringLiteral("Прейскурант цен"));
    if (!FindReportForm(TFormFinEntPriceDocReport::Class().ClassName()))
        RegisterFlowReportForm(TFormFinEntPriceDocReport::Class(), QStringLiteral("Печатная форма прейскуранта"));
    // The printed form is registered twice, as a report above and as an ordinary form here. The
    // two checks are separate because being in one registry says nothing about the other.
    if (!FindFormClass(TFormFinEntPriceDocReport::Class().ClassName()))
        RegisterFormClass(TFormFinEntPriceDocReport::Class(), QStringLiteral("Печатная форма прейскуранта"));
}
