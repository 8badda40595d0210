/*
 * Builds the grid of accrual lines and the adapter that feeds it. The grid groups its rows by
 * article and sums the accrued column; the adapter reads the journal's current accrual into
 * m_shown and hands out the lines of that document. The lines are therefore usable only while
 * m_shown holds it.
 */
#include "salary/inv_salary_frame.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "salary/inv_salary.h"

TFrameSalaryLine::TFrameSalaryLine(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameSalaryLine"));
    DeclareListFields(
        Dataset(), &TpdFinSalaryLine::staticMetaObject,
        {QStringLiteral("FlowProcessIn.Name"), QStringLiteral("FinArticle.Name"), QStringLiteral("CurrencyLine.Kod")});
    TGridView *grid = Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    struct TLineColumn
    {
        const char *caption;
        const char *field;
        bool visible;
        bool editable;
    };
    const TLineColumn columns[] = {{"Дата", "Dat", true, false},
                                   {"Процесс", "FlowProcessIn.Name", true, false},
                                   {"Статья ", "FinArticle.Name", true, false},
                                   {"Сумма", "PsumCurr", true, true},
                                   {"Начислено", "Psum", true, true},
                                   {"Валюта", "CurrencyLine.Kod", false, false},
                                   {"Курс", "CourseLine", false, false}};
    // The indexes are taken from AddColumn by field name, so reordering the table below does not
    // upset the grouping or the footer.
    int article = -1;
    int accrued = -1;
    for (const TLineColumn &spec : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(spec.caption);
        column.FieldName = QString::fromLatin1(spec.field);
        column.Visible = spec.visible;
        column.ReadOnly = !spec.editable;
        const int index = grid->AddColumn(column);
        if (column.FieldName == QLatin1String("FinArticle.Name"))
            article = index;
        else if (column.FieldName == QLatin1String("Psum"))
            accrued = index;
    }
    // Sorting and grouping use the same column, which keeps the groups in article order.
    grid->SortBy(article, Qt::AscendingOrder);
    grid->GroupBy(article);
    TGridGroupSummary groupSum;
    groupSum.LinkedField = QStringLiteral("Psum");
    grid->AddGroupSummary(groupSum);
    grid->SetShowFooter(true);
    grid->SetFooterSummary(accrued, TGridSummaryKind::Sum);
}

TFormFrameSalaryLine::TFormFrameSalaryLine(TFormBaseCxGrid *listForm)
    : TFormFrameAdapter(listForm, false, FrameOf<TFrameSalaryLine>())
{}

// m_shown is destroyed before the base destructor starts, so detaching cannot be left to the base.
TFormFrameSalaryLine::~TFormFrameSalaryLine()
{
    // The frame lets go of the lines before the document goes.
    Detach();
}

// The cast holds because the constructor asks for a frame of exactly this type.
TFrameSalaryLine *TFormFrameSalaryLine::LinesFrame() const
{
    return static_cast<TFrameSalaryLine *>(Detail());
}

// Each call may replace the document in m_shown, so a list from an earlier call must not be kept.
// Without a current document the result is null.
TPDList *TFormFrameSalaryLine::GetDetailList()
{
    TpdFinSalary *shown = ReadCurrentDocument(m_shown);
    return shown ? shown->GetLines() : nullptr;
}
