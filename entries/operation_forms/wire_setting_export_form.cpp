/*
 * Lets a user mark which document and line fields of one process go to its entry settings, working
 * on two in-memory lists. Loading reads the process from the filter, fetches both lists and passes
 * them to ShowRows, which keeps them in m_rows and points the form's grid at one and the frame at
 * the other. Double clicks flip marks in those same row objects, so SaveXml can write m_rows as it
 * stands. The views merely borrow the lists, so they must be detached before m_rows is replaced or
 * destroyed.
 */
#include "operation_forms/wire_setting_export_form.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_columns.h"
#include "sql/sql_object.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>

namespace {

// Both grids show the same columns; the mark is a check box of "T" and "F".
void BuildFieldColumns(TGridView *grid, TDataSet *dataset, const QString &band)
{
    BuildMoneyColumns(grid, {band},
                      {{"Выбрано", "Choosed"},
                       {"Поле ПД", "NamePd"},
                       {"Поле БД", "DocInfo"},
                       {"Тип", "FValue"},
                       {"Таблица", "TableName"},
                       {"Тип свойства", "PropType", 0, false},
                       {"ID", "ID", 0, false}});
    grid->SetShowBands(true);
    // The column is fetched as a copy, turned into a check box and written back with UpdateColumn;
    // changing the copy alone would leave the grid as it was.
    const int mark = MoneyColumnOf(grid, QStringLiteral("Choosed"));
    TGridColumn column = grid->Column(mark);
    column.Kind = TGridColumnKind::Check;
    column.CheckedValue = QStringLiteral("T");
    column.UncheckedValue = QStringLiteral("F");
    grid->UpdateColumn(mark, column);
    DeclareMoneyColumnFields(dataset, &TpdWireDocDetail::staticMetaObject, grid);
}

// Toggles the mark of the dataset's current row in memory and shows it.
void ToggleMarkOf(TPDListDataset *rows)
{
    if (!rows->Active() || rows->IsEmpty())
        return;
    auto *row = dynamic_cast<TpdWireDocDetail *>(rows->GetCurrentObject());
    if (!row)
        return;
    // The toggle changes the row object directly, without the dataset's edit and post, so the
    // dataset has to be refreshed for the grid to show the new mark.
    ToggleWireSettingMark(row);
    rows->Refresh();
}

} // namespace

// --- the line fields ---

TFrameWiredInfo::TFrameWiredInfo(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameWiredInfo1"));
    BuildFieldColumns(Grid(), Dataset(), QStringLiteral("Поля линий"));
}

void TFrameWiredInfo::ToggleCurrent()
{
    ToggleMarkOf(Dataset());
}

bool TFrameWiredInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the handling of the double click here, so neither the base frame nor the
    // watched object acts on it as well; other events go to the base filter.
    if (event->type() == QEvent::MouseButtonDblClick) {
        Guarded([this] { ToggleCurrent(); });
        return true;
    }
    return TFrameBaseGrid::eventFilter(watched, event);
}

// --- the editor ---

class TFormWireSettingExport::TBehaviour : public TFormBehaviour<TFormWireSettingExport, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void LoadList() override
    {
        // The editor works on lists in memory: nothing to commit.
        if (TParamsCxGrid *params = Owner().GridParams())
            params->AutoCommit = false;
        const TObjectID process = Owner().FilterProcess();
        TWireSettingRows rows;
        if (!process.isNull()) {
            rows = LoadWireSettingRows(List().Session(), process);
        } else {
            // Without a process there is nothing to choose from.
            rows.doc.reset(TFWObject::Create<TpdWireDocDetailList>(List().Session()));
            rows.lines.reset(TFWObject::Create<TpdWireDocDetailList>(List().Session()));
        }
        Owner().ShowRows(std::move(rows));
    }
};

TFormWireSettingExport::TFormWireSettingExport(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdWireDocDetail::Class());
    ListController().SetListClass(&TpdWireDocDetailList::Class());
    setWindowTitle(QStringLiteral("Настройка экспорта для проводок"));
    BuildFieldColumns(Grid(), ListController().Dataset(), QStringLiteral("Поля документа"));

    m_frame = new TFrameWiredInfo(this);
    // The frame goes under the document grid when the grid panel is a splitter; otherwise it just
    // stays a child of the form.
    if (auto *splitter = qobject_cast<QSplitter *>(GridPanel())) {
        splitter->setOrientation(Qt::Vertical);
        splitter->addWidget(m_frame);
    }
    bSaveXML = new QPushButton(QStringLiteral("Сохранить в XML"), ButtonPanel());
    bSaveXML->setObjectName(QStringLiteral("bSaveXML"));
    if (auto *layout = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        layout->insertWidget(0, bSaveXML);
    connect(bSaveXML, &QPushButton::clicked, this, [this] { Guarded([this] { SaveXml(); }); });

    // A double click ticks the row instead of choosing it.
    disconnect(Grid(), &TGridView::rowDoubleClicked, this, nullptr);
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { ToggleCurrent(); }); });
}

TFormWireSettingExport::~TFormWireSettingExport()
{
    // The grids let go of the rows before the rows go.
    if (m_frame)
        m_frame->SetList(nullptr);
    ListController().Dataset()->Close();
    ListController().Dataset()->SetPDList(nullptr);
}

std::unique_ptr<TListBehaviour> TFormWireSettingExport::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TObjectID TFormWireSettingExport::FilterProcess() const
{
    const TParamsCxGrid *params = GridParams();
    QVariant value = params ? params->FilterValue : QVariant();
    // The filter may hold a list of values: the first element counts, and an empty list gives an
    // invalid value that the next check turns into no process.
    if (value.typeId() == QMetaType::QVariantList)
        value = value.toList().value(0);
    if (value.isNull() || Variant::ToString(value).trimmed().isEmpty())
        return TObjectID();
    return IDFromValue(value);
}

void TFormWireSettingExport::ShowRows(TWireSettingRows rows)
{
    TPDListDataset *data = ListController().Dataset();
    // Both views are released first: the move assignment below destroys the previous lists, which
    // the grids would otherwise still point at.
    data->Close();
    m_frame->SetList(nullptr);
    m_rows = std::move(rows);
    data->SetPDList(m_rows.doc.get());
    data->Open();
    m_frame->SetList(m_rows.lines.get());
    m_frame->LoadGridLayout();
}

void TFormWireSettingExport::SaveXml()
{
    // Opened without a process the form holds two empty lists; leaving here keeps them from being
    // written as settings.
    if (FilterProcess().isNull() || !m_rows.doc || !m_rows.lines)
        return;
    SaveWireSettingRows(m_rows);
}

void TFormWireSettingExport::ToggleCurrent()
{
    ToggleMarkOf(ListController().Dataset());
}

bool TFormWireSettingExport::CanConfirm()
{
    // With no process SaveXml returns quietly and OK still goes through; if it throws, true is not
    // returned and the exception goes to the caller.
    SaveXml();
    return true;
}

void RegisterWireSettingExportForm()
{
    if (!FindFormClass(TFormWireSettingExport::Class().ClassName()))
        RegisterFormClass(TFormWireSettingExport::Class(), QStringLiteral("Настройка экспорта для проводок"));
}

void UnregisterWireSettingExportForm()
{
    UnRegisterFormClass(TFormWireSettingExport::Class());
}
