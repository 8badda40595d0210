#include "journal/flow_journal_db.h"

#include "dataset/pd_list_dataset.h"
#include "journal/flow_journal.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "document/flow_pd_export.h"
#include "journal/flow_print.h"
#include "form_dialogs.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/grid_builders.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

namespace {

// The journal's own captions by their names in the translation file, with
// the English text given when the file has none.
struct TNamedCaption
{
    const char *name;
    const char *english;
};

const TNamedCaption FlowDocCaptions[] = {
    {"sFlowDocColumnStatus", "St."},
    {"sFlowDocColumnProcess", "Process"},
};

const TNamedCaption FlowDoc2Captions[] = {
    {"sFlowDocModes", "More"},
    {"sFlowDocModesHint", "Show/hide the modes panel"},
    {"sFlowDocCondition", "State"},
    {"sFlowDocConditionHint", "Change the state"},
    {"sFlowDocColumnCondition", "State"},
    {"sFlowDocFinishWork", "Finish work with the document"},
    {"sFlowDocResumeWork", "Resume work with the document"},
    {"sFlowDocLog", "Log"},
    {"sFlowDocPrintLog", "Printed forms log"},
    {"sFlowDocPrintDocs", "Print document"},
};

template<size_t N>
void RegisterCaptions(const QString &product, const TNamedCaption (&captions)[N])
{
    TResourceStrings strings;
    for (const TNamedCaption &caption : captions)
        strings.append({QLatin1String(caption.name), QLatin1String(caption.english)});
    RegisterResourceStrings(product, strings);
}

QString Caption(const char *name)
{
    return GetResString(QLatin1String(name));
}

// The caption of the grid's column over field, when there is one.
void SetColumnCaption(TGridView *grid, const QString &field, const QString &caption)
{
    const int index = grid->FindColumn(field);
    if (index < 0 || caption.isEmpty())
        return;
    TGridColumn column = grid->Column(index);
    column.Caption = caption;
    grid->UpdateColumn(index, column);
}

void SetActionText(QAction *action, const QString &text, const QString &hint = QString())
{
    if (!action)
        return;
    if (!text.isEmpty())
        action->setText(text);
    if (!hint.isEmpty())
        action->setToolTip(hint);
}

// The status values of the in-work tabs, written as decimal text.
const QString InWorkText = IDToStr(FlowStatus::InWork);
const QString ImportedText = IDToStr(FlowStatus::Imported);

// The popup item of the caption, in the menu or its submenus.
QAction *FindMenuItem(QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == caption)
            return action;
        if (QMenu *sub = action->menu()) {
            if (QAction *found = FindMenuItem(sub, caption))
                return found;
        }
    }
    return nullptr;
}

} // namespace

// --- TFlowDocBookmark ---

void TFlowDocBookmark::FillTabNames(QStringList &names)
{
    names << QStringLiteral("В обработке") << QStringLiteral("Обработанные") << QStringLiteral("Все");
}

int TFlowDocBookmark::GetTabOfObject(TPDObject *object)
{
    auto *doc = dynamic_cast<TpdFlowDoc *>(object);
    return doc && TFlowJournalSteps::InWork(StatusClass(doc)) ? 0 : 1;
}

QString TFlowDocBookmark::GetTabCondition()
{
    switch (CurrentTab) {
    case 0:
        return QStringLiteral(" and (status = ") + InWorkText + QStringLiteral(" or status = ") + ImportedText +
               QStringLiteral(")");
    case 1:
        return QStringLiteral(" and (status <> ") + InWorkText + QStringLiteral(" and status <> ") + ImportedText +
               QStringLiteral(")");
    default: return QString();
    }
}

// --- TFormFlowDoc ---

TFormFlowDoc::TFormFlowDoc(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("FormFlowDoc"));
    TGridView *grid = Grid();
    grid->SetImages(TFlowJournalSteps::StatusImages());
    TGridColumn id = grid->Column(AddDesignedColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    id.Visible = false;
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("ID")), id);
    const int statusIndex = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("ProcessStatusID"));
    TGridColumn status = grid->Column(statusIndex);
    status.Kind = TGridColumnKind::Image;
    status.Alignment = Qt::AlignLeft;
    status.MinWidth = 16;
    TFlowJournalSteps::FillStatusItems(status, {5, 1, 2, 3, 4, 6});
    grid->UpdateColumn(statusIndex, status);
    AddDesignedColumn(QStringLiteral("Процесс"), QStringLiteral("FlowProcessName"));

    QMenu *menu = MainMenu();
    m_entryItems[0] =
        AddCommand(menu, "btMakeEntries", QStringLiteral("Сформировать проводки"), [this] { Steps().MakeEntries(); });
    m_entryItems[1] =
        AddCommand(menu, "btDeleteEntries", QStringLiteral("Удалить проводки"), [this] { Steps().DeleteEntries(); });
    m_entryItems[2] = AddCommand(
        menu, "btShowEntries", QStringLiteral("Показать проводки"), [this] { Steps().ShowEntries(); },
        QKeySequence(Qt::CTRL | Qt::Key_F12));
    for (QAction *item : m_entryItems)
        item->setVisible(false);
    menu->addSeparator();
    QAction *finish = AddCommand(
        menu, "aFinishWork", QStringLiteral("Завершить работу с документом"), [this] { FinishWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus));
    QAction *resume = AddCommand(
        menu, "aResumeWork", QStringLiteral("Возобновить работу с документом"), [this] { ResumeWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus));
    // The entries action of the designer has no work of its own.
    QAction *entries = AddCommand(nullptr, "aEntries", QStringLiteral("Проводки"), nullptr, QKeySequence(Qt::Key_F12));
    entries->setEnabled(false);
    for (QAction *action : {finish, resume, entries})
        action->setProperty("category", QStringLiteral("Таблица"));
    menu->addSeparator();
    if (auto *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"))) {
        AddCommand(admin, "btRunOpen", QStringLiteral("Запустить Open"), [this] { Steps().RunProcs(frpOpen); });
        AddCommand(admin, "btRunExport", QStringLiteral("Запустить Export "), [this] { Steps().RunProcs(frpExport); });
        AddCommand(admin, "btRunClose", QStringLiteral("Запустить Close"), [this] { Steps().RunProcs(frpClose); });
    }
}

QAction *TFormFlowDoc::AddCommand(QMenu *target, const char *name, const QString &caption,
                                  std::function<void()> handler, const QKeySequence &keys)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    if (target)
        target->addAction(action);
    m_actions.insert(action->objectName(), action);
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    return action;
}

void TFormFlowDoc::FormShow()
{
    TFormBaseEQGrid::FormShow();
    const bool accountant = IsAccountant();
    for (QAction *item : m_entryItems)
        item->setVisible(accountant);
}

void TFormFlowDoc::FinishWorkExecute()
{
    RunDirect(true);
}

void TFormFlowDoc::ResumeWorkExecute()
{
    RunDirect(false);
}

bool TFormFlowDoc::DirectOne(TpdFlowDoc *doc, int sourceRow, bool close)
{
    if (close) {
        const int status = doc ? StatusClass(doc) : 0;
        if (!doc || status == 2 || status == 3)
            return false;
    }
    if (!doc || !HasRowRight(sourceRow)) {
        FormMessage(MsgError, MsgNoRight, TMsgKind::Error);
        return false;
    }
    try {
        if (close)
            doc->Close();
        else
            doc->Open();
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &error) {
        // The run's transaction is rolled back by its guard.
        FormMessage(MsgError, error.message(), TMsgKind::Error);
        return false;
    }
    return true;
}

void TFormFlowDoc::RunDirect(bool close)
{
    TFWPtr<TpdFlowDoc> current(Steps().LoadCurrentDocument());
    if (!current || StatusClass(current.get()) == (close ? 2 : 1))
        return;
    if (!CheckListLockResult(current->Lock()))
        return;
    const TObjectID remembered = current->GetID();
    bool failed = false;
    {
        TTransactionGuard transaction(GetSession());
        const QList<int> rows =
            Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>{Grid()->CurrentSourceRow()};
        for (int row : rows) {
            TFWPtr<TpdFlowDoc> doc;
            try {
                doc.reset(row == Grid()->CurrentSourceRow() ? current.release() : Steps().LoadRowDocument(row));
            } catch (const EAbort &) {
            } catch (const Exception &) {
                // A row whose document is gone fails the run.
            }
            if (!DirectOne(doc.get(), row, close)) {
                failed = true;
                break;
            }
        }
        if (failed)
            FormMessage(MsgError, close ? MsgCloseDocumentFailed : MsgReopenDocumentFailed, TMsgKind::Error);
        else
            transaction.Commit();
    }
    RunAction(TListAction::Refresh, this);
    LocateID(QVariant::fromValue(remembered.toInt()));
}

void TFormFlowDoc::Localize()
{
    TFormBaseEQGrid::Localize();
    static const bool registered = [] {
        RegisterCaptions(QStringLiteral("TFormFlowDoc"), FlowDocCaptions);
        return true;
    }();
    Q_UNUSED(registered);
    SetColumnCaption(Grid(), QStringLiteral("ProcessStatusID"), Caption("sFlowDocColumnStatus"));
    SetColumnCaption(Grid(), QStringLiteral("FlowProcessName"), Caption("sFlowDocColumnProcess"));
}

void TFormFlowDoc::DeleteExecute()
{
    if (ListIsEmpty())
        return;
    const TField *field = GridDataSet()->FindField(QStringLiteral("ProcessStatusID"));
    if (field &&
        TFlowJournalSteps::IdOf(GridDataSet()->ValueAt(Grid()->CurrentSourceRow(), field)) != FlowStatus::InWork) {
        FormMessage(MsgError, MsgClosedDocumentNotDeleted, TMsgKind::Error);
        return;
    }
    TFormBaseEQGrid::DeleteExecute();
}

// --- TFormFlowDoc2 ---

TFormFlowDoc2::TFormFlowDoc2(QWidget *owner) : TFormFlowDoc(owner)
{
    setWindowTitle(QStringLiteral("Документ"));
    TGridView *grid = Grid();
    TFlowJournalSteps(this).KeepColumns({QStringLiteral("ProcessStatusID"), QStringLiteral("FlowProcessName")});
    // The state shows as its name here; its column needs no items.
    const int state = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionName"), true);
    TGridColumn stateColumn = grid->Column(state);
    stateColumn.Kind = TGridColumnKind::Text;
    grid->UpdateColumn(state, stateColumn);

    // The record commands go through the operations controller.
    TFlowJournalSteps(this).RouteRecordCommands([this](int kind) { RunOperation(kind, false); },
                                                [this] { OpenSelectedDocuments(); });

    auto rebind = [this](QAction *action, std::function<void()> handler) {
        TFlowJournalSteps(this).Rebind(action, std::move(handler));
    };
    QAction *status = Action(QStringLiteral("qrbSave"));
    status->setText(QStringLiteral("Статус"));
    status->setToolTip(QStringLiteral("Изменить статус документа"));
    rebind(status, [this] { Steps().Status([this] { FinishWorkExecute(); }, [this] { ResumeWorkExecute(); }); });
    QAction *print = Action(QStringLiteral("aPrint"));
    print->setToolTip(QStringLiteral("Печать документа"));
    print->setShortcuts({});
    rebind(print, [this] { PrintDocuments(false, 0, false); });
    QAction *modes = AddCommand(nullptr, "qrbModes", QStringLiteral("Подробнее"), [this] { ModesExecute(); });
    modes->setToolTip(QStringLiteral("Вкл./Выкл. панель режимов"));
    QAction *condition =
        AddCommand(nullptr, "qrbCondition", QStringLiteral("Состояние"), [this] { Steps().Condition(); });
    condition->setToolTip(QStringLiteral("Изменить состояние"));
    QAction *pdf = Action(QStringLiteral("aExportPdf"));
    rebind(pdf, [this] { PrintDocuments(true, 1, false); });
    for (QAction *button : {modes, condition, pdf})
        ToolButtonsPanel()->addAction(button);

    // The list menu's print item stands for an action that does nothing.
    if (auto *list = MainMenu()->findChild<QMenu *>(QStringLiteral("pmGridList"))) {
        QAction *idle = AddCommand(nullptr, "aPrintList", QStringLiteral("Печать списка"), nullptr);
        idle->setProperty("category", QStringLiteral("Таблица"));
        idle->setVisible(false);
        list->insertAction(print, idle);
        list->removeAction(print);
    }
    QMenu *menu = MainMenu();
    AddCommand(
        menu, "btPrintList", QStringLiteral("Печать списка"), [this] { PrintExecute(); }, QKeySequence(Qt::Key_F9));
    if (auto *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin")))
        AddCommand(admin, "btChangeProcess", QStringLiteral("Изменить Б/П"), [this] { ChangeProcessExecute(); });
    if (auto *treeAdmin = menu->findChild<QMenu *>(QStringLiteral("btTreeAdmin")))
        AddCommand(treeAdmin, "btClearLog", QStringLiteral("Очистить лог"), [this] { ClearLogExecute(); });
    menu->addSeparator();
    AddCommand(
        menu, "btLog", QStringLiteral("Лог"), [this] { Steps().Log(); }, QKeySequence(Qt::SHIFT | Qt::Key_L));
    AddCommand(menu, "btPrintLog", QStringLiteral("Лог печатных форм"), [this] { Steps().PrintLog(); });
    menu->addSeparator();
    AddCommand(
        menu, "btPrintDocs", QStringLiteral("Печать документа"), [this] { PrintDocuments(false, 0, false); },
        QKeySequence(Qt::CTRL | Qt::Key_F9));
    AddCommand(
        nullptr, "aProcessList", QStringLiteral("Процессы"), [this] { Steps().ProcessList(); },
        QKeySequence(Qt::SHIFT | Qt::Key_F4));

    grid->Table()->viewport()->installEventFilter(this);
}

TPDObject *TFormFlowDoc2::GetCurrentObject()
{
    if (SQLMode || ListIsEmpty())
        return nullptr;
    return CurrentObject();
}

std::unique_ptr<TProcOperationsDoc> TFormFlowDoc2::GetOperationsClass()
{
    return std::make_unique<TProcOperationsDoc>(TProcGeneration::DBGrid);
}

QString TFormFlowDoc2::GetWhereCondition()
{
    return TFormFlowDoc::GetWhereCondition() + Steps().TreeCondition(FilterByTreeProcesses());
}

void TFormFlowDoc2::RunOperation(int kind, bool noConfirm)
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
    op->CopyKeepsProcess = GetCopyKeepsProcess();
    if (!Steps().FillOperation(*op, list, kind))
        return;
    if (Bookmarks())
        op->SetBookmark(Bookmarks());
    op->Run();
}

TpdFlowDoc *TFormFlowDoc2::GetDocumentOfRowDB()
{
    if (SQLMode)
        throw Exception(QStringLiteral("Данная операция не поддерживается на быстром списке"));
    return Steps().LoadCurrentDocument();
}

void TFormFlowDoc2::PrintDocuments(bool withExtra, int extra, bool singleOnly)
{
    SetMultiSelect(PrintSelectedTogether() && GetMultiSelect());
    if (ListIsEmpty())
        return;
    TDataSet::TDataSetNotify handler = SetAfterScroll(nullptr);
    auto restore = qScopeGuard([&] { SetAfterScroll(handler); });
    TFWPtr<TpdFlowDoc> doc(Steps().LoadCurrentDocument());
    const QList<int> selected = Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>();
    const QVariant docID = QVariant::fromValue(doc->GetID().toInt());
    QString messages;
    doc->RunChecks(2, messages);
    doc->RunUpdateDocProcs(2, docID);
    if (!GetMultiSelect() || selected.isEmpty() || singleOnly) {
        PrintFlowDoc(doc.get(), true, withExtra, QString(), TObjectID(), extra);
        return;
    }
    QVariantList ids;
    for (int row : selected)
        ids << RowID(row);
    PrintFlowDocWithParams(doc.get(), ids, false, withExtra, extra);
}

void TFormFlowDoc2::ChangeProcessExecute()
{
    if (ListIsEmpty())
        return;
    QString pdsClass;
    if (SQLMode) {
        pdsClass = GetPDObjectClass() ? GetPDObjectClass()->ClassName() : QString();
    } else {
        TFWPtr<TpdFlowDoc> current(Steps().LoadCurrentDocument());
        pdsClass = current->FlowProcessInID().isNull() ? QString() : current->FlowProcessIn()->PDSClass();
    }
    Steps().ChangeProcess(pdsClass);
}

void TFormFlowDoc2::Localize()
{
    TFormFlowDoc::Localize();
    static const bool registered = [] {
        RegisterCaptions(QStringLiteral("TFormFlowDoc2"), FlowDoc2Captions);
        return true;
    }();
    Q_UNUSED(registered);
    SetColumnCaption(Grid(), QStringLiteral("ConditionName"), Caption("sFlowDocColumnCondition"));
    SetActionText(Action(QStringLiteral("qrbModes")), Caption("sFlowDocModes"), Caption("sFlowDocModesHint"));
    SetActionText(Action(QStringLiteral("qrbCondition")), Caption("sFlowDocCondition"),
                  Caption("sFlowDocConditionHint"));
    SetActionText(Action(QStringLiteral("aFinishWork")), Caption("sFlowDocFinishWork"));
    SetActionText(Action(QStringLiteral("aResumeWork")), Caption("sFlowDocResumeWork"));
    SetActionText(Action(QStringLiteral("btLog")), Caption("sFlowDocLog"));
    SetActionText(Action(QStringLiteral("btPrintLog")), Caption("sFlowDocPrintLog"));
    SetActionText(Action(QStringLiteral("btPrintDocs")), Caption("sFlowDocPrintDocs"));
}

void TFormFlowDoc2::ClearLogExecute()
{
    if (ListIsEmpty())
        return;
    TFWPtr<TpdFlowDoc> doc(Steps().LoadCurrentDocument());
    if (doc->FlowProcessInID().isNull() || doc->FlowProcessIn()->IsLoged() == 0)
        throw Exception(MsgNoProcessLog);
    const QVariantList names{QStringLiteral("DocID"), QStringLiteral("TableName")};
    const QVariantList values{QVariant(qlonglong(doc->GetID().toInt())), doc->GetDMObject()->TableName().toUpper()};
    SQLFileParams.Clear();
    SQLFileParams.SetValue(QStringLiteral("DocID"), values.at(0));
    SQLFileParams.SetValue(QStringLiteral("TableName"), values.at(1));
    const auto clear = qScopeGuard([] { SQLFileParams.Clear(); });
    TTransactionGuard transaction(GetSession());
    // The log's own table holds the query: the document bases name none.
    OpenClassSQLFileParams(GetSession(), &TpdFlowDocLog::Class(), nullptr, values, names, QStringLiteral("ClearLog"));
    transaction.Commit();
}

void TFormFlowDoc2::ModesExecute()
{
    if (QAction *item = FindMenuItem(MainMenu(), QStringLiteral("Окно режимов")))
        item->trigger();
}

void TFormFlowDoc2::OpenSelectedDocuments()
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
        TFWPtr<TpdFlowDoc> doc(Steps().LoadCurrentDocument());
        const int status = StatusClass(doc.get());
        if (status == 5) {
            // An imported document is taken into work without a lock check.
            doc->SetProcessStatusID(FlowStatus::InWork);
            doc->Save();
        }
        doc.reset();
        RunOperation(status == 1 || status == 5 ? pkEdit : pkView, false);
    }
}

void TFormFlowDoc2::FormShow()
{
    Steps().HideLogForUsers();
    TFormFlowDoc::FormShow();
    Action(QStringLiteral("aExportPdf"))->setVisible(true);
}

bool TFormFlowDoc2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressPos = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseMove &&
               Steps().DragRow(static_cast<QMouseEvent *>(event), m_pressPos, true)) {
        return true;
    }
    return TFormFlowDoc::eventFilter(watched, event);
}

// --- TFormFlowDocNumDat ---

TFormFlowDocNumDat::TFormFlowDocNumDat(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(QStringLiteral("Документы"));
    AddDesignedColumn(QStringLiteral("Документ №"), QStringLiteral("Num"));
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Изменён"), QStringLiteral("ChangeTime")},
                                         std::pair{QStringLiteral("Владелец"), QStringLiteral("Owner")}}) {
        const int index = AddDesignedColumn(caption, field);
        TGridColumn column = Grid()->Column(index);
        column.Visible = false;
        Grid()->UpdateColumn(index, column);
    }
}

QString TFormFlowDocNumDat::GetRevision()
{
    QString text = TFormFlowDoc2::GetRevision() + QStringLiteral("$Revision:1.0$");
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

TPDList *TFormFlowDocNumDat::CreateNumberedList()
{
    const TPDClass *docClass = GetPDObjectClass();
    if (!docClass)
        return TFormFlowDoc2::CreateDefaultList();
    return TpdFlowDocDatNumList::CreateByWhere(GetSession(), GetWhereCondition(), *docClass);
}

// --- TFormFlowDocCur ---

TFormFlowDocCur::TFormFlowDocCur(QWidget *owner) : TFormFlowDocNumDat(owner)
{
    AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"));
    AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Course"));
}
