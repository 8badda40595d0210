/*
 * Shows the lines of the journal's current order in a docked grid and lets the employee be picked
 * there. The frame builds the columns and handles the button; the adapter supplies the lines
 * through GetDetailList and holds the order they belong to. That order must outlive the frame's
 * use of its lines, which settles the order of the teardown.
 */
#include "workorders/inv_work_order_lines_frame.h"

#include "dataset/pd_list_dataset.h"
#include "form_ref_grid.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "reference_pickers.h"
#include "workorders/inv_work_order.h"

TFrameFinEntAccountsLine::TFrameFinEntAccountsLine(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameFinEntAccountsLine"));
    DeclareListFields(Dataset(), &TpdFinEntAccountsLine::staticMetaObject,
                      {QStringLiteral("FinEntRaboty.ShortName"), QStringLiteral("FinEntRaboty.Ediz.NameShort"),
                       QStringLiteral("Employes.Name")});
    TGridView *grid = Grid();
    // A band is added only when the grid came without one, so there is no second band.
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    struct TLineColumn
    {
        const char *caption;
        const char *field;
        bool editable;
    };
    const TLineColumn columns[] = {{"Название работы", "FinEntRaboty.ShortName", false},
                                   {"Ед.", "FinEntRaboty.Ediz.NameShort", false},
                                   {"К-во", "Kol", true},
                                   {"Цена", "Cost", true},
                                   {"Сумма", "Psum", false},
                                   {"Примечание", "Info", true},
                                   {"Сделал", "Employes.Name", true},
                                   {"Дата", "RegDat", true},
                                   {"Владелец", "Owner", false},
                                   {"Изменен", "ChangeTime", false}};
    // Found by field name while the columns are added, so the table can be reordered freely. In a
    // grid that starts without columns it ends up as 6, the seventh entry.
    int employee = -1;
    for (const TLineColumn &spec : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(spec.caption);
        column.FieldName = QString::fromLatin1(spec.field);
        column.ReadOnly = !spec.editable;
        const int index = grid->AddColumn(column);
        if (column.FieldName == QLatin1String("Employes.Name"))
            employee = index;
    }
    SetGridColumnKind(grid, employee, TGridColumnKind::Button);
    // The signal comes for any button column, so the index is compared; it is captured by value
    // because the local is gone when the click arrives.
    connect(grid, &TGridView::columnButtonClicked, this, [this, employee](int clicked, int) {
        if (clicked == employee)
            Guarded([this] { PickEmployee(); });
    });
}

void TFrameFinEntAccountsLine::PickEmployee()
{
    // Nothing is picked in a read-only frame or without a current line to receive the employee.
    if (IsReadOnly() || !CurrentObject())
        return;
    // The name follows the identifier by itself.
    PickReferenceValue(FrameSession(), Dataset(), EmployesBook, QStringLiteral("EmployesId"), QString(), 0, QString(),
                       QString(), false);
}

TFormFrameFinEntAccountsLine::TFormFrameFinEntAccountsLine(TFormBaseCxGrid *listForm)
    : TFormFrameAdapter(listForm, false, FrameOf<TFrameFinEntAccountsLine>())
{}

TFormFrameFinEntAccountsLine::~TFormFrameFinEntAccountsLine()
{
    // The frame lets go of the lines before the order goes.
    Detach();
}

TFrameFinEntAccountsLine *TFormFrameFinEntAccountsLine::LinesFrame() const
{
    // The cast relies on the constructor, which asks the adapter for exactly this frame type.
    return static_cast<TFrameFinEntAccountsLine *>(Detail());
}

TPDList *TFormFrameFinEntAccountsLine::GetDetailList()
{
    // The list belongs to the order, so m_shown has to keep that order while the frame uses the
    // result. Without a current order there is no list, and null is returned.
    TpdFinEntOrder *shown = ReadCurrentDocument(m_shown);
    return shown ? shown->GetAccountsLines() : nullptr;
}
