/*
 * Drives a journal window of bank statements: a list on top and, under it, tabs with the current
 * statement's lines, its import log and its wires. Moving through the list or refreshing it leads
 * to LoadDetails, which fills those tabs from the current row. The import command picks a file,
 * hands it to the reader for its bank format and lets that reader reach the window through one
 * shared callback object. The unload, recalculation and web sending commands work on stored
 * statements and, like the import, finish by refreshing the list. The lines tab has its own export
 * and undo commands, which reload only its own grid.
 */
#include "statement_forms/bank_statement_journal.h"
#include "statement_forms/bank_line_list.h"
#include "statement_forms/bank_statement_card.h"
#include "statement_forms/bank_statement_print.h"

#include "import/bank_statement_import.h"
#include "sending/bank_web_sending.h"
#include "statements/bank_statement.h"

#include "exchange/flow_web_common.h"
#include "form_registry.h"
#include "forms/wire_spravka_frame.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list_settings.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "process/flow_choose_process.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_tree.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Named, not anonymous: the library is built in unity batches.
namespace BankStatementJournal {

const QString RecalcTitle = QStringLiteral("Пересчет сальдо");
constexpr int InfoIcon = 1;
constexpr int ImportLogLength = 2000;

// A function-local static exists from the first call on, so the hook can be set at any moment. It
// is returned by reference because SetOpenFileHook assigns through it; while it is empty the real
// file dialog is used.
TFormBankMoneyDoc::TOpenFileHook &OpenFileHook()
{
    static TFormBankMoneyDoc::TOpenFileHook hook;
    return hook;
}

// The window side of the statement readers: the process picked among the
// node's processes of the class, the progress on the session's hook, the
// notices in the tray.
class TStatementImportWindowUI : public IStatementImportUI
{
public:
    TObjectID PickProcess(const QString &className) override
    {
        // Without a journal there is no session or tree node to choose from, so the reader gets
        // the same null ID as when the choice is not made.
        if (!m_journal)
            return TObjectID();
        TObjectID id;
        // The class name is the reader's own, never the user's text.
        const QString condition = QStringLiteral(" pd_class = '") + className + QStringLiteral("' and is_auto<>1");
        // For className "X" the condition reads " pd_class = 'X' and is_auto<>1", so processes
        // with is_auto equal to 1 are not offered.
        if (!ChooseProcessIn(id, QString(), 0, m_journal->GetSession(), m_journal->ListNode(), condition))
            return TObjectID();
        return id;
    }
    void Progress(const QString &text, int percent) override
    {
        // Both the journal and the session's hook may be absent; progress is then dropped silently
        // and the import goes on.
        TDMSession *session = m_journal ? m_journal->GetSession() : nullptr;
        if (!session || !session->OnProgress)
            return;
        bool cancel = false;
        session->OnProgress(session, text, percent, 100, cancel);
    }
    void Notice(const QString &title, const QString &text, int icon) override { ShowTrayHint(title, text, icon); }

    // Not owned. ImportExecute sets it before a reader runs and the journal's destructor clears
    // it, so it must not outlive the window it points to.
    TFormBankMoneyDoc *m_journal = nullptr;
};

// One object serves all journal windows, so its m_journal is the window that started an import
// last.
TStatementImportWindowUI &WindowUI()
{
    static TStatementImportWindowUI ui;
    return ui;
}

// One row describes one import format: the action's object name, the text used both as menu
// caption and as dialog title, the dialog's filter, and the user constant that decides whether the
// file is deleted after a successful import.
struct TImportCommand
{
    const char *name;
    const char *caption;
    const char *filter;
    const char *deleteConstant;
};

const TImportCommand &ImportCommand(TFormBankMoneyDoc::TImportKind kind)
{
    // The rows must stand in the order of TImportKind's values, because the kind itself is the
    // index. A new kind needs a row here, a case in RunReader and a place in the constructor's
    // menu loop.
    static const TImportCommand commands[] = {
        {"XML1", "БПС банк (xml)", "XML (*.xml);;Все файлы (*)", "BANK_IMP_BPS_DEL_FILE"},
        {"pmPrior", "Приорбанк/Белинвест/МТБанк (txt)", "Текст (*.txt);;Все файлы (*)", "BANK_IMP_PRIOR_DEL_FILE"},
        {"pmImortMtBank", "МТБанк (txt) Формат №2", "Текст (*.txt);;Все файлы (*)", "BANK_IMP_MTBANK_DEL_FILE"},
        {"pmImportIdea", "Идея Банк (период)", "Текст (*.txt);;Все файлы (*)", "BANK_IMP_IDEABANK_DEL_FILE"},
    };
    return commands[kind];
}

TStatementImportResult RunReader(TFormBankMoneyDoc::TImportKind kind, TDMSession *session, const QString &file,
                                 TpdBankMoneyDoc *templ)
{
    switch (kind) {
    case TFormBankMoneyDoc::ikBps: return ImportBpsStatement(session, file, templ);
    case TFormBankMoneyDoc::ikPrior: return ImportPriorStatement(session, file, templ);
    case TFormBankMoneyDoc::ikMtb: return ImportMtbStatement(session, file, templ);
    case TFormBankMoneyDoc::ikIdea: return ImportIdeaStatement(session, file, templ);
    }
    // Reached only for a value outside the four kinds; the caller then gets a default result.
    return {};
}

// Runs the export entries named proc of the statement's process.
void RunExportEntries(TpdProcessOutList *entries, const QString &proc, TpdBankMoneyDoc *statement)
{
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        // An entry runs only when its procedure name matches exactly and it is not disabled; the
        // others are passed over and the loop goes on in list order.
        if (entry->ProcExport() != proc || entry->Disable() == 1)
            continue;
        TFlowExportFactory::Instance()->RunExportProc(proc, statement->GetSession(), entry->Info(), statement,
                                                      statement->GetID(), entry->ProcessInID(), entry);
    }
}

} // namespace BankStatementJournal

// --- the lines frame ---

TFrameBankMoneyLine::TFrameBankMoneyLine(QWidget *owner) : TFrameBasecxGrid(owner)
{
    setObjectName(QStringLiteral("FrameBankMoneyLine"));
    // Lines come with their statement: none is typed, copied or removed here.
    for (const char *name : {"aInsert", "aCopy", "aDelete"}) {
        // The handler is emptied as well as the menu item hidden, because hiding the item alone
        // would leave the command's handler in place.
        SetHandler(QString::fromLatin1(name), {});
        if (QAction *item = MenuItemOf(QString::fromLatin1(name)))
            item->setVisible(false);
    }
    AddMenuCommand(QStringLiteral("miExport"), QStringLiteral("Экспортировать"), [this] { ExportExecute(false); });
    AddMenuCommand(QStringLiteral("miExportAll"), QStringLiteral("Экспортировать все"),
                   [this] { ExportExecute(true); });
    AddMenuCommand(QStringLiteral("miUndoExport"), QStringLiteral("Отменить экспорт"),
                   [this] { UndoExportExecute(false); });
    AddMenuCommand(QStringLiteral("miUndoAll"), QStringLiteral("Откатить все"), [this] { UndoExportExecute(true); });
}

// Shared loop of the line commands: it loads the statement that the grid is filtered by, runs proc
// on all its lines or on the selected ones, commits once, then reloads the grid. A null filter ID
// means no statement is shown, and nothing happens.
void TFrameBankMoneyLine::ForLines(bool all, const std::function<void(TpdBankMoneyLine *line)> &proc)
{
    const TObjectID id = IDFromValue(FilterValue);
    if (id.isNull())
        return;
    // Only IDs are kept from the selection, since proc must work on the line objects of the
    // statement loaded below, not on those the grid hands out.
    QList<TObjectID> chosen;
    if (!all)
        ForEachSelected(QVariant(), false, false,
                        [&chosen](TPDObject *object, const QVariant &) { chosen << object->GetID(); });
    TDMSession *session = Session();
    TFWPtr<TpdBankMoneyDoc> statement(TPDObject::CreateById<TpdBankMoneyDoc>(session, id));
    {
        // All the lines share one transaction: an exception from proc leaves the block before
        // Commit. The block also ends the guard before the grid is read again.
        TTransactionGuard work(session);
        TpdBankMoneyLineList *lines = statement->BankLines();
        // Lines are visited in the statement's order, not in the order of selection. With lines A,
        // B, C and C, A selected, proc gets A and then C.
        for (int i = 0; i < lines->GetCount(); ++i)
            if (all || chosen.contains(lines->Item(i)->GetID()))
                proc(lines->Item(i));
        work.Commit();
    }
    // The current row is remembered before the refresh, which rereads the grid, and is looked up
    // again afterwards so that the user keeps their place.
    const QVariant current = CurrentRowID();
    RefreshExecute();
    LocateRowID(current);
}

void TFrameBankMoneyLine::ExportExecute(bool all)
{
    ForLines(all, [](TpdBankMoneyLine *line) {
        // A line with an empty export code has no procedure to run, so it is just flagged as
        // exported. It is saved only when the flag really changes, which spares a write for lines
        // already marked.
        if (line->KodExp().isEmpty()) {
            if (line->IsExported() != 1) {
                line->SetIsExported(1);
                line->Save();
            }
            return;
        }
        line->RunExports();
    });
}

void TFrameBankMoneyLine::UndoExportExecute(bool all)
{
    ForLines(all, [](TpdBankMoneyLine *line) {
        // Lines that were not exported are skipped, so undoing everything on a partly exported
        // statement touches only the exported part.
        if (line->IsExported() == 1)
            line->UndoExport();
    });
}

const TPDClass *TFrameBankMoneyLine::GetPDObjectClass() const
{
    return &TpdBankMoneyLine::Class();
}

// --- the journal ---

class TFormBankMoneyDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    explicit TBehaviour(TFormBankMoneyDoc *journal) : TFormFlowcxDoc::TBehaviour(journal), m_journal(journal) {}

    QString WhereCondition() override
    {
        QString condition = TFormFlowcxDoc::TBehaviour::WhereCondition();
        TFormTreeNode *node = m_journal->ListNode();
        // Without a tree node there is nothing to narrow by, and the base condition stands alone.
        if (!node)
            return condition;
        TFWPtr<TpdTree> tree(TPDObject::CreateById<TpdTree>(m_journal->GetSession(), node->ID()));
        // A clone node gets no tree filter either: its list is limited by the base condition only.
        if (tree->IsClone() == 1)
            return condition;
        // The node's identifier comes from the tree, never from user text.
        const QString file = QStringLiteral("SQL\\fin_money_bank_doc\\FilterByTree.sql");
        // Packed mode passes the script's relative name; otherwise the reports folder is put in
        // front. The resulting text is appended as it is, with no joining word added here, so the
        // script has to supply its own.
        return condition + RunSQLScriptFile(PackedMode ? file : GetReportsFolder() + QStringLiteral("\\") + file,
                                            QStringLiteral("TreeId"), IDToStr(node->ID()));
    }

private:
    // Not owned; the journal creates this behaviour in CreateBehaviour, and the pointer spares
    // casting the base class's form.
    TFormBankMoneyDoc *m_journal;
};

TFormBankMoneyDoc::TFormBankMoneyDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    using namespace BankStatementJournal;
    setWindowTitle(Caption());
    ListController().SetObjectClass(&TpdBankMoneyDoc::Class());
    ListController().SetListClass(&TpdBankMoneyDocList::Class());

    struct TColumn
    {
        const char *caption, *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    // A field with dots is a path through linked objects: "BankAcc.Bank.Name" goes from the
    // statement to its account, then to the bank, then to the name.
    const TColumn columns[] = {
        {"Номер", "NumStr", K::Text},
        {"Счет", "BankAcc.Name", K::Text},
        {"Номер счета", "BankAcc.BankAcc", K::Text},
        {"Банк", "BankAcc.Bank.Name", K::Text},
        {"Статья", "BalArt.Kod", K::Text},
        {"Вх. остаток", "PsumOstIn", K::Number},
        {"Вх. остаток НДЕ", "PsumOstInNde", K::Number},
        {"Дебет", "PsumObDt", K::Number},
        {"Дебет НДЕ", "PsumObDtNde", K::Number},
        {"Кредит", "PsumObKt", K::Number},
        {"Кредит НДЕ", "PsumObKtNde", K::Number},
        {"Исх. остаток", "PsumOstOut", K::Number},
        {"Исх. остаток НДЕ", "PsumOstOutNde", K::Number},
        {"Выгружена", "IsExported", K::Number},
        {"Лог импорта", "ImpLog", K::Text},
        {"Процесс", "FlowProcessInID", K::Text},
    };
    TGridView *grid = Grid();
    for (const TColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // This is a copy of the column's settings; changes to it reach the grid only through
        // UpdateColumn below.
        TGridColumn column = grid->Column(index);
        column.Kind = c.kind;
        column.ReadOnly = true;
        // The prefix picks out the sums. IsExported is also of the Number kind but is a flag, so
        // it keeps the default format.
        if (c.kind == K::Number && QByteArray(c.field).startsWith("Psum"))
            column.Format = QStringLiteral(",0.##");
        grid->UpdateColumn(index, column);
    }

    // The pages under the list.
    QTabWidget *pages = DetailTabs();
    m_lines = TFrameBasecxGrid::Create<TFrameBankMoneyLine>(pages);
    m_lines->SetReadOnly(true);
    pages->addTab(m_lines, QStringLiteral("Линии выписки"));
    m_log = new QPlainTextEdit(pages);
    m_log->setObjectName(QStringLiteral("MemoImpLog"));
    m_log->setReadOnly(true);
    pages->addTab(m_log, QStringLiteral("Лог импорта"));
    // The wires frame is wrapped in a page of its own, and the page is kept in a member so that
    // FormShow can find its tab and show or hide it by role.
    m_wiresPage = new QWidget(pages);
    m_wiresPage->setObjectName(QStringLiteral("TabWires"));
    auto *wiresLayout = new QVBoxLayout(m_wiresPage);
    wiresLayout->setContentsMargins(0, 0, 0, 0);
    m_wires = TFrameBasecxGrid::Create<TFrameWireSpravkaLine>(m_wiresPage);
    m_wires->SetReadOnly(true);
    wiresLayout->addWidget(m_wires);
    pages->addTab(m_wiresPage, QStringLiteral("Проводки"));
    pages->show();

    // The list's refresh reads no details while it runs; they follow after.
    SetActionHandler(TListAction::Refresh, [this, previous = ActionHandler(TListAction::Refresh)](QObject *sender) {
        // Rereading the list can move its cursor, and each move would load the details through the
        // scroll handler below. The flag holds that back, so the details are loaded once, for the
        // row where the refresh ends.
        m_detailsOnScroll = false;
        // Covers the case when the refresh throws: without it the flag would stay false and
        // scrolling would no longer update the tabs.
        const auto restore = qScopeGuard([this] { m_detailsOnScroll = true; });
        if (previous)
            previous(sender);
        else
            RefreshExecute(true);
        // Set here as well, since the guard acts only on leaving the handler and LoadDetails
        // should already run with scrolling back to normal.
        m_detailsOnScroll = true;
        LoadDetails();
    });
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        // Before the first show the frames have no session yet; FormShow gives them one and loads
        // the details itself.
        if (m_detailsOnScroll && FirstShowDone)
            Guarded([this] { LoadDetails(); });
    });

    QMenu *import = MainMenu()->addMenu(QStringLiteral("Импорт выписки"));
    import->setObjectName(QStringLiteral("miImport"));
    for (const TImportKind kind : {ikBps, ikPrior, ikMtb, ikIdea}) {
        const TImportCommand &command = ImportCommand(kind);
        // The kind is captured by value, as the loop variable is gone by the time the command is
        // triggered.
        AddJournalCommand(import, command.name, QString::fromUtf8(command.caption),
                          [this, kind] { ImportExecute(kind); });
    }
    AddJournalCommand(MainMenu(), "pmUnload", QStringLiteral("Выгрузить выписку"), [this] { UnloadExecute(); });
    QMenu *admin = MainMenu()->addMenu(QStringLiteral("Администратор"));
    admin->setObjectName(QStringLiteral("miBankAdmin"));
    // The role is checked once, when the window is built; the menu's visibility does not follow a
    // later change.
    admin->menuAction()->setVisible(IsAdministrator());
    AddJournalCommand(admin, "pmReclc", QStringLiteral("Пересчитать остатки"), [this] { RecalcExecute(); });
    // With no menu given the action is only attached to the window, and the next line puts it on
    // the tool panel.
    QAction *session = AddJournalCommand(nullptr, "qrbServerSession", QStringLiteral("Сеанс связи"),
                                         [this] { ServerSessionExecute(); });
    ToolButtonsPanel()->addAction(session);
}

TFormBankMoneyDoc::~TFormBankMoneyDoc()
{
    // Only the journal that the shared object points to may clear it. If window A imported first
    // and window B later, closing A must leave B's registration alone.
    if (BankStatementJournal::WindowUI().m_journal == this) {
        BankStatementJournal::WindowUI().m_journal = nullptr;
        SetStatementImportUI(nullptr);
    }
}

QString AskStatementOpenFile(QWidget *owner, const QString &caption, const QString &filter)
{
    // A set hook replaces the dialog completely. An empty answer, from the hook or from a
    // cancelled dialog, means that no file was chosen.
    if (BankStatementJournal::OpenFileHook())
        return BankStatementJournal::OpenFileHook()(caption, filter);
    return QFileDialog::getOpenFileName(owner, caption, QString(), filter);
}

void TFormBankMoneyDoc::SetOpenFileHook(TOpenFileHook hook)
{
    // Passing an empty hook brings the real dialog back.
    BankStatementJournal::OpenFileHook() = std::move(hook);
}

std::unique_ptr<TListBehaviour> TFormBankMoneyDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Builds a named command whose handler runs inside Guarded. The window is the action's parent, so
// the action is destroyed with it and the caller must not delete the returned pointer.
QAction *TFormBankMoneyDoc::AddJournalCommand(QMenu *menu, const char *name, const QString &caption,
                                              std::function<void()> handler)
{
    auto *item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [handler] { Guarded(handler); });
    addAction(item);
    if (menu)
        menu->addAction(item);
    return item;
}

void TFormBankMoneyDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The frame needs its session before its settings are loaded and before LoadDetails at the end
    // fills it.
    m_lines->SetSession(GetSession());
    // The saved layout of the lines grid is found by this name, so changing the suffix would make
    // existing layouts go unnoticed.
    const QString layout = GetGridLayoutFileName(Class().ClassName()) + QStringLiteral("/TFrameCxTourPay");
    m_lines->LoadSettings(layout);
    m_wires->SetSession(GetSession());
    m_wires->SetReadOnly(true);
    const int wires = DetailTabs()->indexOf(m_wiresPage);
    // The tab is hidden from users who are not accountants; LoadDetails makes the same check and
    // does not query the wires for them.
    DetailTabs()->setTabVisible(wires, IsAccountant());
    LoadDetails();
}

TObjectID TFormBankMoneyDoc::CurrentRowID() const
{
    if (ListIsEmpty())
        return TObjectID();
    const QVariant id = ListController().CurrentID();
    // An invalid, null or blank value counts as no row, so callers need to test only for a null
    // ID.
    if (!id.isValid() || id.isNull() || id.toString().trimmed().isEmpty())
        return TObjectID();
    return IDFromValue(id);
}

void TFormBankMoneyDoc::LoadDetails()
{
    const TObjectID id = CurrentRowID();
    if (id.isNull()) {
        m_log->clear();
        return;
    }
    m_lines->Reload(IDToStr(id));
    TFWPtr<TpdBankMoneyDoc> statement(TPDObject::CreateById<TpdBankMoneyDoc>(GetSession(), id));
    // Only the beginning of a long log is shown: of 5000 characters the first 2000 appear. The
    // stored log is not changed.
    m_log->setPlainText(statement->ImpLog().left(BankStatementJournal::ImportLogLength));
    // The wires frame selects by process and document together, so both are set before it is
    // refreshed.
    m_wires->FlowProcID = statement->FlowProcessInID();
    m_wires->DocInId = id;
    if (IsAccountant())
        m_wires->aRefreshExecute();
}

void TFormBankMoneyDoc::ImportExecute(TImportKind kind)
{
    using namespace BankStatementJournal;
    const TImportCommand &command = ImportCommand(kind);
    const QString file =
        AskStatementOpenFile(this, QString::fromUtf8(command.caption), QString::fromUtf8(command.filter));
    if (file.isEmpty())
        return;
    // The cast on the next line relies on both classes being statements: the Idea format takes the
    // automatic kind, the other three the ordinary one.
    const TPDClass &templClass = kind == ikIdea ? TpdBankMoneyDocAuto::Class() : TpdBankMoneyDoc::Class();
    TFWPtr<TpdBankMoneyDoc> templ(static_cast<TpdBankMoneyDoc *>(templClass.Create(GetSession())));
    const TObjectID current = CurrentRowID();
    // The current statement serves as the template for the reader. With an empty list the template
    // stays as newly created.
    if (!current.isNull())
        templ->Load(current);
    // The journal must be in place before the reader starts, since PickProcess and Progress find
    // the window, its session and its node through it.
    WindowUI().m_journal = this;
    SetStatementImportUI(&WindowUI());
    const TStatementImportResult result = RunReader(kind, GetSession(), file, templ.get());
    // The file is removed only after an import that reports success and only if the user's
    // constant for this format allows it; a failed import leaves the file for another try.
    if (result.imported && GetUserConstBool(QString::fromLatin1(command.deleteConstant)))
        WebService::RemoveFile(file);
    // The refresh comes before the search, because a newly imported statement is not in the list
    // until it is reread.
    RunAction(TListAction::Refresh, this);
    if (!result.lastId.isNull())
        ListController().LocateID(IDToStr(result.lastId));
}

void TFormBankMoneyDoc::RunUnload(TpdBankMoneyDoc *statement)
{
    // Both the export and the close entries belong to the statement's process, so without one
    // there is nothing to run.
    if (statement->FlowProcessInID().isNull())
        return;
    TFWPtr<TpdProcessOutList> entries(
        TpdProcessOutList::CreateByKind(GetSession(), fekExport, statement->FlowProcessInID(), false));
    // The incoming entries run before the outgoing ones, each group in the order of the process's
    // list.
    BankStatementJournal::RunExportEntries(entries.get(), QStringLiteral("ExportBankToMoneyDoc2In"), statement);
    BankStatementJournal::RunExportEntries(entries.get(), QStringLiteral("ExportBankToMoneyDoc2Out"), statement);
    // The export procedures mark the lines, and so the statement, exported.
    if (statement->IsExported() != 1)
        return;
    // Closing is reached only once the statement counts as exported, so a statement that is still
    // not fully unloaded gets no wires from here.
    TFWPtr<TpdProcessOutList> closes(
        TpdProcessOutList::CreateByKind(GetSession(), fekClose, statement->FlowProcessInID(), false));
    for (int i = 0; i < closes->GetCount(); ++i) {
        TpdProcessOut *entry = closes->Item(i);
        if (entry->ProcExport() != QLatin1String("CloseToWire"))
            continue;
        bool abort = false;
        TFlowCloseFactory::Instance()->RunCloseProc(entry->ProcExport(), statement, abort,
                                                    statement->FlowProcessInID());
    }
}

void TFormBankMoneyDoc::UnloadExecute()
{
    if (ListIsEmpty())
        return;
    // All selected statements share one transaction with a single Commit after the loop, so an
    // exception in one of them leaves the earlier ones uncommitted too.
    TTransactionGuard work(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : SelectedDocuments())
        if (auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc.get()))
            RunUnload(statement);
    work.Commit();
    RunAction(TListAction::Refresh, this);
}

void TFormBankMoneyDoc::RecalcExecute()
{
    if (ListIsEmpty())
        return;
    TTransactionGuard work(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : SelectedDocuments()) {
        auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc.get());
        // Documents of another class and statements without a date or an account are skipped, and
        // the rest of the selection is still processed.
        if (!statement || statement->Dat().isEmpty() || statement->BankAccId().isNull())
            continue;
        // The opening balance is renewed before the totals, so that totals resting on it use the
        // new figure. Save comes last and stores the results of all three steps.
        statement->RecalcOstIn();
        statement->FillDatPrev();
        statement->RecalcTotals();
        statement->Save();
        ShowTrayHint(BankStatementJournal::RecalcTitle,
                     QStringLiteral("Док-т №") + statement->NumStr() + QStringLiteral(" от ") +
                         DateToStr(statement->Dat()),
                     BankStatementJournal::InfoIcon);
    }
    work.Commit();
    RunAction(TListAction::Refresh, this);
}

void TFormBankMoneyDoc::ServerSessionExecute()
{
    const QString folder = GetUserOrConstStr(QStringLiteral("XML_ARHIV"));
    // A missing constant stops the command with a message before the progress hook is touched or
    // the wait window shown, so there is nothing to restore.
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Не установлена константа \"Архив XML\""));
    WebService::CheckFolder(folder);
    const QString url = GetUserOrConstStr(QStringLiteral("BANK_WEBSERVICE_URL"));
    if (url.isEmpty())
        throw Exception(QStringLiteral("Не установлена константа \"BANK_WEBSERVICE_URL\""));
    TDMSession *session = GetSession();
    {
        // The run reports its progress itself; the session's hook is given
        // back and the wait window closed whatever happens.
        const TDMSession::TProgressEvent progress = session->OnProgress;
        session->OnProgress = nullptr;
        FlowShowWaitWindow();
        // The guard is set up before anything is sent, so a failed sending also gives the hook
        // back and closes the wait window.
        const auto restore = qScopeGuard([session, progress] {
            session->OnProgress = progress;
            FlowHideWaitWindow();
        });
        if (progress) {
            bool cancel = false;
            progress(session, QStringLiteral("Отправка выписки банка"), 100, 1, cancel);
        }
        bool cancel = false;
        // The saved hook is passed on explicitly, because the session's own one is empty during
        // the run.
        SendBankStatementsToWeb(session, url, folder, cancel, progress);
    }
    // Runs after the block has ended, so the list is reread with the session's hook restored and
    // the wait window gone.
    RunAction(TListAction::Refresh, this);
}

void RegisterBankStatementForms()
{
    // The check keeps a second call from registering the journal's form class twice. The three
    // registrations below are called every time.
    if (!FindFormClass(TFormBankMoneyDoc::Class().ClassName()))
        RegisterFormClass(TFormBankMoneyDoc::Class(), TFormBankMoneyDoc::Caption());
    RegisterBankStatementCards();
    RegisterBankLineList();
    RegisterBankStatementPrint();
}
