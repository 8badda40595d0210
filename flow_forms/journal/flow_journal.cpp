#include "journal/flow_journal.h"

#include "journal/flow_journal_steps.h"

#include "dataset/pd_list_dataset.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "journal/flow_print.h"
#include "procedures/flow_procedures.h"
#include "model/flow_registry.h"
#include "form_icons.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

// --- TFormFlowcxDoc ---

TFormFlowcxDoc::TFormFlowcxDoc(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Документ"));
    TGridView *grid = Grid();
    grid->SetImages(TFlowJournalSteps::StatusImages());

    TGridColumn id = grid->Column(AddDesignedColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    id.Visible = false;
    id.FooterSummary = TGridSummaryKind::Count;
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("ID")), id);

    const int statusIndex = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("ProcessStatusID"));
    TGridColumn status = grid->Column(statusIndex);
    status.Kind = TGridColumnKind::Image;
    status.MinWidth = 16;
    TFlowJournalSteps::FillStatusItems(status, {1, 2, 3, 4, 5, 6});
    grid->UpdateColumn(statusIndex, status);
    AddDesignedColumn(QStringLiteral("Процесс"), QStringLiteral("FlowProcessName"));

    QMenu *menu = MainMenu();
    auto add = [this](QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                      const QKeySequence &keys = {}) {
        QAction *action = target->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        m_actions.insert(action->objectName(), action);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        return action;
    };
    m_entryItems[0] =
        add(menu, "btMakeEntries", QStringLiteral("Сформировать проводки"), [this] { MakeEntriesExecute(); });
    m_entryItems[1] =
        add(menu, "btDeleteEntries", QStringLiteral("Удалить проводки"), [this] { DeleteEntriesExecute(); });
    m_entryItems[2] = add(
        menu, "btShowEntries", QStringLiteral("Показать проводки"), [this] { ShowEntriesExecute(); },
        QKeySequence(Qt::CTRL | Qt::Key_F12));
    for (QAction *item : m_entryItems)
        item->setVisible(false);
    menu->addSeparator();
    QAction *finish = add(
        menu, "aFinishWork", QStringLiteral("Завершить работу с документом"), [this] { FinishWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus));
    QAction *resume = add(
        menu, "aResumeWork", QStringLiteral("Возобновить работу с документом"), [this] { ResumeWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus));
    finish->setProperty("category", QStringLiteral("Таблица"));
    resume->setProperty("category", QStringLiteral("Таблица"));
    menu->addSeparator();

    if (auto *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"))) {
        QMenu *procs = admin->addMenu(QStringLiteral("Запустить про-ры"));
        procs->setObjectName(QStringLiteral("btRunProcs"));
        add(procs, "btRunOpen", QStringLiteral("Open (Открытия)"), [this] { RunProcsExecute(frpOpen); });
        add(procs, "btRunExport", QStringLiteral("Export (Экспорта)"), [this] { RunProcsExecute(frpExport); });
        add(procs, "btRunClose", QStringLiteral("Close (Закрытия)"), [this] { RunProcsExecute(frpClose); });
        add(admin, "btChangeStatus", QStringLiteral("Изменить статус"), [this] { ChangeStatusExecute(); });
    }
}

void TFormFlowcxDoc::FormShow()
{
    TFormBaseCxGrid::FormShow();
    const bool accountant = IsAccountant();
    for (QAction *item : m_entryItems)
        item->setVisible(accountant);
}

bool TFormFlowcxDoc::ListIsEmpty() const
{
    return TFlowJournalSteps::ListIsEmpty(this);
}

TpdFlowDoc *TFormFlowcxDoc::LoadRowDocument(int sourceRow)
{
    return TFlowJournalSteps(this).LoadRowDocument(sourceRow);
}

std::vector<TFWPtr<TpdFlowDoc>> TFormFlowcxDoc::SelectedDocuments()
{
    return TFlowJournalSteps(this).SelectedDocuments();
}

void TFormFlowcxDoc::RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh)
{
    TFlowJournalSteps(this).RunOnSelected(proc, refresh);
}

void TFormFlowcxDoc::MakeEntriesExecute()
{
    TFlowJournalSteps(this).MakeEntries();
}

void TFormFlowcxDoc::DeleteEntriesExecute()
{
    TFlowJournalSteps(this).DeleteEntries();
}

void TFormFlowcxDoc::ShowEntriesExecute()
{
    TFlowJournalSteps(this).ShowEntries();
}

void TFormFlowcxDoc::RunProcsExecute(int entryKind)
{
    TFlowJournalSteps(this).RunProcs(entryKind);
}

void TFormFlowcxDoc::ChangeStatusExecute()
{
    TFlowJournalSteps(this).ChangeStatus();
}

// --- TFormFlowcxDoc2 ---

TFormFlowcxDoc2::TFormFlowcxDoc2(QWidget *owner) : TFormFlowcxDoc(owner)
{
    setWindowTitle(QStringLiteral("Документы"));
    TGridView *grid = Grid();
    TFlowJournalSteps(this).KeepColumns(
        {QStringLiteral("ID"), QStringLiteral("ProcessStatusID"), QStringLiteral("FlowProcessName")});
    const int conditionIndex = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"), true);
    TGridColumn condition = grid->Column(conditionIndex);
    condition.Kind = TGridColumnKind::Image;
    condition.Alignment = Qt::AlignRight;
    grid->UpdateColumn(conditionIndex, condition);

    // The record commands go through the operations controller.
    TFlowJournalSteps(this).RouteRecordCommands([this](int kind) { RunOperation(kind, false); },
                                                [this] { OpenSelectedDocuments(); });

    auto rebind = [this](QAction *action, std::function<void()> handler) {
        TFlowJournalSteps(this).Rebind(action, std::move(handler));
    };
    auto add = [this](QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                      const QKeySequence &keys = {}) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        if (target)
            target->addAction(action);
        m_actions.insert(action->objectName(), action);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        return action;
    };

    // The save button becomes the status command; the state command stands beside it.
    QAction *status = Action(QStringLiteral("qrbSave"));
    status->setText(QStringLiteral("Статус"));
    status->setToolTip(QStringLiteral("Изменить статус документа"));
    rebind(status, [this] { StatusExecute(); });
    QAction *conditionButton =
        add(nullptr, "qrbCondition", QStringLiteral("Состояние"), [this] { ConditionExecute(); });
    conditionButton->setToolTip(QStringLiteral("Изменить состояние"));
    ToolButtonsPanel()->addAction(conditionButton);
    QAction *pdf = Action(QStringLiteral("aExportPdf"));
    rebind(pdf, [this] { PrintDocuments(true, 1, false); });
    ToolButtonsPanel()->addAction(pdf);

    // The base's print action prints documents; F9 prints the list itself.
    QAction *print = Action(QStringLiteral("aPrint"));
    rebind(print, [this] { PrintDocuments(false, 0, false); });
    print->setShortcuts({});
    print->setVisible(false);
    QMenu *menu = MainMenu();
    add(
        menu, "btPrintList", QStringLiteral("Печать списка"), [this] { PrintExecute(); }, QKeySequence(Qt::Key_F9));
    if (auto *treeAdmin = menu->findChild<QMenu *>(QStringLiteral("btTreeAdmin")))
        add(treeAdmin, "btChangeProcess", QStringLiteral("Изменить Б/П"), [this] { ChangeProcessExecute(); });
    menu->addSeparator();
    add(
        menu, "btLog", QStringLiteral("Лог"), [this] { LogExecute(); }, QKeySequence(Qt::SHIFT | Qt::Key_L));
    add(menu, "btPrintLog", QStringLiteral("Лог печатных форм"), [this] { PrintLogExecute(); });
    menu->addSeparator();
    QAction *printDocs = add(
        menu, "btPrintDocs", QStringLiteral("Печать"), [this] { PrintDocuments(false, 0, false); },
        QKeySequence(Qt::CTRL | Qt::Key_F9));
    printDocs->setToolTip(QStringLiteral("Печать таблицы"));
    add(
        nullptr, "aProcessList", QStringLiteral("Процессы"), [this] { ProcessListExecute(); },
        QKeySequence(Qt::SHIFT | Qt::Key_F4));

    grid->Table()->viewport()->installEventFilter(this);
}

TPDObject *TFormFlowcxDoc2::GetCurrentObject()
{
    if (SQLMode || ListIsEmpty())
        return nullptr;
    return CurrentObject();
}

std::unique_ptr<TProcOperationsDoc> TFormFlowcxDoc2::GetOperationsClass()
{
    return std::make_unique<TProcOperationsDoc>(TProcGeneration::Cx);
}

QString TFormFlowcxDoc2::GetWhereCondition()
{
    return TFormFlowcxDoc::GetWhereCondition() + TFlowJournalSteps(this).TreeCondition(FilterByTreeProcesses());
}

void TFormFlowcxDoc2::RunOperation(int kind, bool noConfirm)
{
    std::unique_ptr<TProcOperationsDoc> op = GetOperationsClass();
    if (noConfirm)
        op->Confirm = false;
    TGridFormOperationsList list(this);
    op->ParentKey = GetParentKey();
    op->ContextObject = GetCurrentObject();
    op->NoCloseAfterEdit = GetNoCloseAfterEdit();
    op->DialogMode = GetDialogMode();
    op->DefaultProcessInID = GetDefaultProcessInID();
    if (!TFlowJournalSteps(this).FillOperation(*op, list, kind))
        return;
    op->RunSelected();
}

TpdFlowDoc *TFormFlowcxDoc2::GetDocumentOfRow()
{
    if (SQLMode)
        throw Exception(QStringLiteral("Данная операция не поддерживается на быстром списке"));
    if (ListIsEmpty())
        return nullptr;
    return LoadRowDocument(Grid()->CurrentSourceRow());
}

TObjectID TFormFlowcxDoc2::PrintCondition()
{
    TFormTreeNode *node = ListNode();
    TFWPtr<TpdConditionList> states(
        ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByType"),
                                        {{QStringLiteral("TreeNum"), node ? node->Num() : 0},
                                         {QStringLiteral("type"), int(TpdCondition::tcPrinted)},
                                         {QStringLiteral("typeobject"), int(TpdCondition::toDocument)}},
                                        true));
    return states->GetCount() > 0 ? states->Item(0)->GetID() : TObjectID();
}

void TFormFlowcxDoc2::PrintDocuments(bool withExtra, int extra, bool singleOnly)
{
    SetMultiSelect(PrintSelectedTogether() && GetMultiSelect());
    if (ListIsEmpty())
        return;
    const TObjectID condition = PrintCondition();
    const int current = Grid()->CurrentSourceRow();
    TDataSet::TDataSetNotify handler = SetAfterScroll(nullptr);
    auto restore = qScopeGuard([&] { SetAfterScroll(handler); });
    TFWPtr<TpdFlowDoc> doc(LoadRowDocument(current));
    // The grid answers the current row when nothing is selected.
    const QList<int> selected = Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>();
    const QVariant docID = QVariant::fromValue(doc->GetID().toInt());
    QString messages;
    if (!GetMultiSelect() || selected.isEmpty() || singleOnly) {
        doc->RunChecks(2, messages);
        doc->RunUpdateDocProcs(2, docID);
        PrintFlowDoc(doc.get(), true, withExtra, QString(), TObjectID(), extra);
        doc->RunUpdateDocProcs(5, docID);
    } else {
        QVariantList ids;
        for (int row : selected)
            ids << RowID(row);
        doc->RunChecks(2, messages);
        doc->RunUpdateDocProcs(2, QVariant(ids));
        PrintFlowDocWithParams(doc.get(), ids, false, withExtra, extra);
        doc->RunUpdateDocProcs(5, GetSelectedIDs(QStringLiteral("ID")));
    }
    if (!condition.isNull()) {
        doc->SetConditionID(condition);
        doc->Save();
    }
}

void TFormFlowcxDoc2::StatusExecute()
{
    TFlowJournalSteps(this).Status([this] { FinishWorkExecute(); }, [this] { ResumeWorkExecute(); });
}

void TFormFlowcxDoc2::ConditionExecute()
{
    TFlowJournalSteps(this).Condition();
}

void TFormFlowcxDoc2::ChangeProcessExecute()
{
    if (ListIsEmpty())
        return;
    TFWPtr<TpdFlowDoc> current(LoadRowDocument(Grid()->CurrentSourceRow()));
    const QString pdsClass = current->FlowProcessInID().isNull() ? QString() : current->FlowProcessIn()->PDSClass();
    current.reset();
    TFlowJournalSteps(this).ChangeProcess(pdsClass);
}

void TFormFlowcxDoc2::LogExecute()
{
    TFlowJournalSteps(this).Log();
}

void TFormFlowcxDoc2::PrintLogExecute()
{
    TFlowJournalSteps(this).PrintLog();
}

void TFormFlowcxDoc2::ProcessListExecute()
{
    TFlowJournalSteps(this).ProcessList();
}

void TFormFlowcxDoc2::OpenSelectedDocuments()
{
    if (ListIsEmpty())
        return;
    QList<QVariant> ids;
    for (int row : SelectedRows())
        ids << RowID(row);
    Grid()->ClearSelection();
    for (const QVariant &id : ids) {
        if (!LocateID(id))
            continue;
        TFWPtr<TpdFlowDoc> doc(LoadRowDocument(Grid()->CurrentSourceRow()));
        OpenDocument(doc.get());
    }
}

void TFormFlowcxDoc2::OpenDocument(TpdFlowDoc *doc)
{
    const int status = StatusClass(doc);
    if (status == 1) {
        RunAction(TListAction::Edit, this);
    } else if (status == 5) {
        if (!CheckLockResult(doc->Lock()))
            return;
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        RunAction(TListAction::Edit, this);
    } else {
        RunAction(TListAction::Form, this);
    }
}

void TFormFlowcxDoc2::FormShow()
{
    TFlowJournalSteps(this).HideLogForUsers();
    TFormFlowcxDoc::FormShow();
    Action(QStringLiteral("aExportPdf"))->setVisible(true);
    TGridView *grid = Grid();
    const int index = grid->FindColumn(QStringLiteral("ConditionID"));
    if (index < 0)
        return;
    TGridColumn column = grid->Column(index);
    TFlowJournalSteps(this).FillStateItems(column, FormClass().GetTreeID());
    grid->UpdateColumn(index, column);
}

bool TFormFlowcxDoc2::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: m_afterDoubleClick = true; break;
    case QEvent::Leave: m_afterDoubleClick = false; break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressPos = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove:
        if (TFlowJournalSteps(this).DragRow(static_cast<QMouseEvent *>(event), m_pressPos, DragAllowed()))
            return true;
        break;
    default: break;
    }
    return TFormFlowcxDoc::eventFilter(watched, event);
}
