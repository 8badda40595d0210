/*
 * Shows the checks as a grid of read-only columns and adds two commands to the inherited document
 * ones. Loading hands the work to LoadFinCheckXmlFolder and passes it a refresh callback;
 * including in a report first asks for an open report through PickOpenReport, then saves the
 * current check in a transaction. The list is also re-read when the window becomes active. The
 * picking can be replaced by a hook that is shared by all windows of the class.
 */
#include "receipts/cd_check_journal.h"

#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "receipts/cd_check_xml.h"
#include "receipts/fin_check.h"
#include "reference_pickers.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolBar>

namespace {

const QString CheckJournalCaption = QStringLiteral("Чеки");
const QString CheckListCaption = QStringLiteral("Список чеков");

// A function-local static is created on first use, so the hook can be set at any moment, even
// during start-up of other static objects.
TFormFinCheck::TReportPick &ReportPickHook()
{
    static TFormFinCheck::TReportPick hook;
    return hook;
}

// The reference book of cash reports, its open ones only.
bool PickOpenReport(TDMSession *session, TObjectID &id)
{
    // With a hook set, its answer is returned as it is; the null check at the end applies only to
    // a choice from the reference book.
    if (ReportPickHook())
        return ReportPickHook()(session, id);
    TSelectParams params;
    params.Session = session;
    params.Caption = QStringLiteral("Кассовые отчеты");
    params.Condition = TFormFinCheck::OpenReportCondition();
    if (!SelectFromReferenceBook(TFormFinCheck::ReportBook, params))
        return false;
    // The identifier is written only after a confirmed selection, and a null key counts as nothing
    // chosen.
    id = params.KeyValue.value<TObjectID>();
    return !id.isNull();
}

} // namespace

void TFormFinCheck::SetReportPickHook(TReportPick hook)
{
    ReportPickHook() = std::move(hook);
}

TFormFinCheck::TFormFinCheck(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(CheckJournalCaption);
    ListController().SetObjectClass(&TpdFinCheck::Class());
    ListController().SetListClass(&TpdFinCheckList::Class());
    struct TCheckColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TCheckColumn columns[] = {
        {"Номер", "Num", K::Number},
        {"Дата", "Dat", K::Date},
        {"Валюта", "Currency.Kod", K::Text},
        {"Сумма", "Psum", K::Number},
        {"Тип оплаты", "TypePay.ShortName", K::Text},
        {"Файл", "CheckXmlName", K::Text},
    };
    TGridView *grid = Grid();
    for (const TCheckColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // This is a copy of the grid's column, so the changes take effect only through
        // UpdateColumn below.
        TGridColumn column = grid->Column(index);
        column.Kind = c.kind;
        column.ReadOnly = true;
        grid->UpdateColumn(index, column);
    }

    auto *load = new QAction(QStringLiteral("Загрузить"), this);
    load->setObjectName(QStringLiteral("btLoad"));
    load->setToolTip(QStringLiteral("Загрузка квитанции в формате XML"));
    connect(load, &QAction::triggered, this, [this] { Guarded([this] { LoadExecute(); }); });
    ToolButtonsPanel()->addAction(load);
    addAction(load);
    auto *include = new QAction(QStringLiteral("Включить в отчет"), this);
    include->setObjectName(QStringLiteral("btIncludeInReport"));
    connect(include, &QAction::triggered, this, [this] { Guarded([this] { IncludeInReportExecute(); }); });
    addAction(include);
    // The tree administrators' menu, shown to them only.
    if (auto *treeAdmin = MainMenu()->findChild<QMenu *>(QStringLiteral("btTreeAdmin")))
        treeAdmin->addAction(include);
}

void TFormFinCheck::LoadExecute()
{
    // The callback runs after each loaded file, so the list grows while the rest of the folder is
    // still being worked through.
    LoadFinCheckXmlFolder(GetSession(), [this] { RefreshExecute(true); });
}

void TFormFinCheck::IncludeInReportExecute()
{
    // The cast gives null both when there is no current object and when it is of another class;
    // either way the command does nothing.
    auto *check = dynamic_cast<TpdFinCheck *>(GetCurrentObject());
    if (!check)
        return;
    TObjectID report;
    // The report is picked before the transaction starts, so none is held open while the user is
    // choosing.
    if (!PickOpenReport(GetSession(), report))
        return;
    TTransactionGuard transaction(GetSession());
    check->SetFinCheckReportId(report);
    check->Save();
    transaction.Commit();
    RefreshExecute(true);
}

void TFormFinCheck::WindowActivated()
{
    if (RefreshOnActivate)
        RefreshExecute(true);
}

void TFormFinCheck::changeEvent(QEvent *event)
{
    TFormFlowcxDoc2::changeEvent(event);
    // Qt sends ActivationChange on losing activation as well as on gaining it, so isActiveWindow
    // picks out the gain. FirstShowDone holds the refresh back until the first showing is over.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstShowDone)
        Guarded([this] { WindowActivated(); });
}

void RegisterFinCheckJournal()
{
    if (!FindFormClass(TFormFinCheck::Class().ClassName()))
        RegisterFormClass(TFormFinCheck::Class(), CheckListCaption);
}
