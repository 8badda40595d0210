// The older document journal and card on documents of a test class in an
// embedded database: the status tabs and their conditions, the direct close
// and re-open over a selection (all or nothing), the refused delete and the
// log clearing, the commands through the controller, the numbered list, and
// the card's numbering, printing and process choice.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "journal/flow_card_db.h"
#include "journal/flow_journal_db.h"
#include "document/flow_pd_export.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/form_base_db_grid.h"
#include "list/list_params.h"
#include "reference_pickers.h"
#include "settings/ref_sequences.h"
#include "source_folder.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

// A journal directly on the first class: it closes and re-opens by itself.
class TFormOpOldDoc : public TFormFlowDoc
{
    Q_OBJECT
    FORM_CLASS(TFormOpOldDoc, TFormFlowDoc)

public:
    explicit TFormOpOldDoc(QWidget *owner = nullptr) : TFormFlowDoc(owner)
    {
        // The document class is set in the constructor, so it is in place before Open shows the
        // form and its list is read.
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    static int GetTreeID() { return 6021; }
};

// Journal with the numbered list, opened by most of the tests here. Its overrides are constant
// except KeepsProcess, which a test may switch while the form is already open.
class TFormOpOldJournal : public TFormFlowDocNumDat
{
    Q_OBJECT
    FORM_CLASS(TFormOpOldJournal, TFormFlowDocNumDat)

public:
    explicit TFormOpOldJournal(QWidget *owner = nullptr) : TFormFlowDocNumDat(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    static int GetTreeID() { return 6021; }
    // The flag is read at each call, so setting it after the journal is open still decides the
    // next copy.
    bool GetCopyKeepsProcess() override { return KeepsProcess; }
    bool GetNoCloseAfterEdit() override { return true; }
    // With this on, PrintDocuments makes one "together" call for the whole selection, which is
    // what the print recorder is checked for.
    bool PrintSelectedTogether() override { return true; }
    // Static because Open creates the form through its class and a test has no say in the
    // constructor. The value would carry over into the next test, so SetUp puts it back to false.
    static inline bool KeepsProcess = false;
};

// The cx grid's journal on the same documents, beside the older ones.
class TFormOpCxJournal : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormOpCxJournal, TFormFlowcxDoc2)

public:
    explicit TFormOpCxJournal(QWidget *owner = nullptr) : TFormFlowcxDoc2(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    static int GetTreeID() { return 6021; }
};

// The card that SetUp names in the process rows' form column, so adding or opening a document in a
// journal brings it up. The name in that SQL text must match this class name.
class TFormOpOldCard : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOpOldCard, TFormFlowDocNumDatDlg)

public:
    explicit TFormOpOldCard(QWidget *owner = nullptr) : TFormFlowDocNumDatDlg(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    // With this on, the head turns read-only as soon as a line is inserted and is free again once
    // that line is cancelled.
    bool LockHeadWhenLinesExist() override { return true; }
    // The fixed value comes back as params 'P' in the recorded print call, which shows that the
    // card's own parameters reach the print service.
    QVariant GetPrintParams() override { return QStringLiteral("P"); }
    // Lets a test make the card unsaveable at will: with Valid false the print button has to ask
    // before it prints.
    bool ValidateInput() override { return Valid; }
    static inline bool Valid = true;
};

// Adds to the document fixture what the older journal and card need: recording picker and print
// services, a number sequence with the card assigned to the processes, and one open journal at a
// time. Global settings changed on the way are put back in TearDown.
class FlowOldJournalTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The initialiser of a static local runs once in the process, however often
        // RegisterModules is called, so the forms are not registered again for each test.
        static const bool registered = [] {
            // The pick form may already have been registered elsewhere in the same test program,
            // so it is looked up first.
            if (!FindFormClass(QStringLiteral("TFormPickBook")))
                RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            RegisterDocDialogForm(TFormOpOldCard::Class(), QStringLiteral("Старая карточка"));
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The current services must be remembered before the next line replaces them, because
        // TearDown has nothing else to restore them from.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
        print.Install();
        // Static flags outlive a test, so both are reset here and no test depends on which one ran
        // before it.
        TFormOpOldJournal::KeepsProcess = false;
        TFormOpOldCard::Valid = true;
        SetEditRights(&rights);
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("СТАРЫЙ"));
        // The sequence stands at 20, so the first number a card takes from it is 21, the value
        // expected wherever a document is added.
        sequence->SetVal(20);
        sequence->Save();
        // There is no where clause: every process stored so far gets the sequence and the card. A
        // process created later inside a test has to be given its form there, as OP2 is.
        Direct(QStringLiteral("update flow_process_in set sequences_id = %1, form = 'TFormOpOldCard'")
                   .arg(IDToStr(sequence->GetID())));
        session->Commit();
        // The update went to the table past the objects, so the caches are dropped and the
        // processes are read again with their new sequence and card.
        session->ClearCaches();
    }

    void TearDown() override
    {
        // The form is destroyed first, while the session and the services it was opened with still
        // exist.
        journal.reset();
        // The replaced services are a member of this fixture. Leaving them installed would keep a
        // global pointer to a destroyed object after the test.
        SetReferenceFormServices(previousPickers);
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        FlowDocTest::TearDown();
    }

    // Creates the journal F on the fixture's node and session and shows it. The fixture keeps
    // ownership: the returned pointer is valid until the next Open or TearDown, so a test must not
    // use an earlier form after opening another.
    template<class F>
    F *Open()
    {
        // The previous form goes before its parameters are replaced below, because it was created
        // with a pointer to them.
        journal.reset();
        params = std::make_unique<TParamsDBGrid>();
        params->TreeNode = node;
        params->AutoCommit = true;
        journal.reset(TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session));
        // The cast is unchecked and relies on F::Class() creating an F, which FORM_CLASS has to
        // declare for each journal.
        auto *form = static_cast<F *>(journal.get());
        // The unique_ptr owns the form. If closing deleted it as well, a test that calls close()
        // and then resets the journal would destroy it twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return form;
    }

    // Selects the rows of the identifiers (in that order); the first one becomes current.
    static void Select(TFormBaseCxGrid *form, const QList<int> &ids)
    {
        form->SetMultiSelect(true);
        TGridView *grid = form->Grid();
        // Whatever an earlier call selected is dropped, so the selection ends up holding just the
        // given identifiers. An empty list leaves nothing selected and does not move the current
        // row.
        grid->ClearSelection();
        if (!ids.isEmpty())
            form->ListController().LocateID(ids.first());
        // The outer loop runs over the identifiers, not the rows, so rows are added in the
        // caller's order: {2, 1} selects document 2 first even if it stands below 1. An identifier
        // that is not in the list is passed over silently.
        for (int id : ids) {
            for (int row = 0; row < form->ListController().GridDataSet()->RecordCount(); ++row) {
                // RowID counts rows of the dataset, while the selection needs rows of the view's
                // model, which may order them differently. mapFromSource translates between the
                // two, and the Select flag adds the row to those already selected.
                if (form->ListController().RowID(row).toInt() == id)
                    grid->Table()->selectionModel()->select(
                        grid->Model()->index(
                            grid->Model()->mapFromSource(grid->Model()->sourceModel()->index(row, 0)).row(), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    static QList<int> Ids(TFormBaseCxGrid *form)
    {
        QList<int> ids;
        for (int row = 0; row < form->ListController().GridDataSet()->RecordCount(); ++row)
            ids << form->ListController().RowID(row).toInt();
        // Sorting makes the expectations independent of the order in which the list shows its
        // documents.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Gives one status per identifier in the caller's order, so {1, 2, 1} for {1, 2, 3} means that
    // only document 2 is closed.
    QList<int> Statuses(const QList<int> &ids)
    {
        QList<int> statuses;
        for (int id : ids)
            statuses << Status(id);
        return statuses;
    }

    // Returns the message of the Exception that run throws, or an empty string when it finishes
    // normally. Exceptions of other types pass through and fail the test.
    static QString ErrorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    // The journal's list definitions in a reports folder of the test.
    void UseDiskFolder()
    {
        // Both settings are global to the program. TearDown restores them from the copies taken
        // when the fixture was constructed, so this may be called at any point of a test, but
        // before the journal that needs it is opened.
        PackedMode = false;
        ReportsFolder = folder.path();
        // The reports folder is now an empty temporary one, so the SQL definitions of the source
        // tree are copied into it.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), folder.filePath(QStringLiteral("SQL")));
    }
    // Stores one definition under FormSettings and the form's name, in code page 1251, replacing a
    // file of the same name. A failed ASSERT leaves only this function, not the calling test.
    void WriteDefinition(const QString &settingsName, const QString &name, const QString &text)
    {
        const QString dir = folder.filePath(QStringLiteral("FormSettings/") + settingsName);
        QDir().mkpath(dir);
        QFile file(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }

    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    PrintRecorder print;
    // Declared before the journal on purpose: members are destroyed in reverse order, so the
    // parameters outlive the form that points to them.
    std::unique_ptr<TParamsDBGrid> params;
    std::unique_ptr<TFormBaseDB> journal;
    QTemporaryDir folder;
    // The initialiser runs when the fixture is constructed, ahead of SetUp and the test body, so
    // it catches the value before UseDiskFolder changes it.
    bool savedPacked = PackedMode;
    QString savedFolder = ReportsFolder;
};

TEST_F(FlowOldJournalTest, StatusTabsListTheirDocumentsByTheirConditions)
{
    TFlowDocBookmark bookmark;
    QStringList names;
    bookmark.FillTabNames(names);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("В обработке"), QStringLiteral("Обработанные"), QStringLiteral("Все")}));
    struct Case
    {
        int tab;
        const char *condition;
    };
    // Statuses 1 and 5 belong to the first tab and all others to the second, so the two conditions
    // never overlap. Index 7 has no tab and must give an empty condition like the all-tab, not
    // fail.
    for (const Case &c : {Case{0, " and (status = 1 or status = 5)"}, Case{1, " and (status <> 1 and status <> 5)"},
                          Case{2, ""}, Case{7, ""}}) {
        bookmark.CurrentTab = c.tab;
        EXPECT_EQ(bookmark.GetTabCondition(), QString::fromUtf8(c.condition)) << c.tab;
    }
    EXPECT_EQ(bookmark.GetAllTabIndex(), 2);
    bookmark.Scripted = true;
    EXPECT_EQ(bookmark.GetAllTabIndex(), -1) << "tabs of a bookmark script have no all-tab";
    for (const auto &[status, tab] : {std::pair{1, 0}, std::pair{5, 0}, std::pair{2, 1}, std::pair{6, 1}}) {
        // The identifier carries the status: status 5 is stored as document 15. The lists checked
        // further down can therefore be read as statuses.
        StoredDoc(10 + status, status);
        TFWPtr<TpdOpDoc> doc(TPDObject::CreateById<TpdOpDoc>(session, TObjectID::fromInt(10 + status)));
        EXPECT_EQ(bookmark.GetTabOfObject(doc.get()), tab) << status;
    }

    // A journal with a bookmark file lists the node's documents under the three tabs.
    UseDiskFolder();
    // The file has one tab name per line. It must be written before Open, since the journal takes
    // its tabs from it while being created.
    WriteDefinition(QStringLiteral("TFormOpOldJournal"), QStringLiteral("TFormOpOldJournal.bookmark"),
                    QStringLiteral("В обработке\nОбработанные\nВсе\n"));
    auto *form = Open<TFormOpOldJournal>();
    ASSERT_NE(form->Bookmarks(), nullptr);
    EXPECT_EQ(form->Bookmarks()->TabNames, (QStringList{QStringLiteral("1. В обработке"),
                                                        QStringLiteral("2. Обработанные"), QStringLiteral("3. Все")}));
    // No tab has been chosen yet, so this also shows that the journal opens on the first one.
    EXPECT_EQ(Ids(form), (QList<int>{11, 15}));
    form->Bookmarks()->SelectTab(1);
    EXPECT_EQ(Ids(form), (QList<int>{12, 16}));
    form->Bookmarks()->SelectTab(2);
    EXPECT_EQ(Ids(form), (QList<int>{11, 12, 15, 16}));
}

// The journals are one class: each name must still come out with its own
// generation, class name (the stored layouts' folder), commands and tabs.
TEST_F(FlowOldJournalTest, EveryJournalNameKeepsItsGenerationClassNameAndCommands)
{
    // One row per journal name: "older" marks the DB grid's generation, "routed" the journals with
    // conditions and process commands. The checks below derive their expectations from these two
    // flags, so a new journal needs only a new row.
    struct Case
    {
        const TFormClass *formClass;
        const char *name;
        bool older;
        bool routed;
        const char *title;
    };
    const Case cases[] = {
        {&TFormFlowcxDoc::Class(), "TFormFlowcxDoc", false, false, "Документ"},
        {&TFormFlowcxDoc2::Class(), "TFormFlowcxDoc2", false, true, "Документы"},
        {&TFormFlowDoc::Class(), "TFormFlowDoc", true, false, "FormFlowDoc"},
        {&TFormFlowDoc2::Class(), "TFormFlowDoc2", true, true, "Документ"},
        {&TFormFlowDocCur::Class(), "TFormFlowDocCur", true, true, "Документы"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TFormBase> bare(c.formClass->CreateBare(nullptr));
        // All five names must lead to a form derived from the cx journal, including the older
        // ones. The older generation is told apart further down by a cast to TFormFlowDoc.
        auto *form = qobject_cast<TFormFlowcxDoc *>(bare.get());
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->metaObject()->className(), c.name);
        EXPECT_EQ(form->ListController().Generation().DBGridControl, c.older);
        EXPECT_EQ(TDBGridKind::Of(form) != nullptr, c.older);
        EXPECT_EQ(qobject_cast<TFormFlowDoc *>(form) != nullptr, c.older);
        EXPECT_EQ(FormClassInherits(*c.formClass, QStringLiteral("TFormFlowDoc")), c.older)
            << "the shell lists the DB-grid journals by this name";
        EXPECT_EQ(form->GetOperationsClass()->IsCx(), !c.older);
        // True for only two rows, TFormFlowDoc2 and TFormFlowDocCur, which are both older and
        // routed.
        EXPECT_EQ(&form->GetBookmarkFormClass() == &TFlowDocBookmark::Class(), c.older && c.routed);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.title));

        TGridView *grid = form->Grid();
        const TGridColumn &status = grid->Column(grid->FindColumn(QStringLiteral("ProcessStatusID")));
        ASSERT_FALSE(status.Items.isEmpty());
        EXPECT_EQ(status.Items.first().Text, c.older ? QStringLiteral("Импортирован") : QStringLiteral("В работе"));
        // Routed journals show the condition in a different column per generation: ConditionID in
        // the cx grid, ConditionName in the DB grid. The two journals that are not routed must
        // have neither.
        EXPECT_EQ(grid->FindColumn(QStringLiteral("ConditionID")) >= 0, c.routed && !c.older);
        EXPECT_EQ(grid->FindColumn(QStringLiteral("ConditionName")) >= 0, c.routed && c.older);

        // Action gives null for a command the form lacks, so each check below covers both presence
        // and absence.
        const auto has = [&](const char *name) { return form->Action(QString::fromLatin1(name)) != nullptr; };
        EXPECT_EQ(has("aEntries"), c.older);
        EXPECT_EQ(has("btChangeStatus"), !c.older);
        EXPECT_EQ(has("qrbModes"), c.older && c.routed);
        EXPECT_EQ(has("btClearLog"), c.older && c.routed);
        EXPECT_EQ(has("btLog"), c.routed);
        if (c.routed) {
            auto *admin = form->MainMenu()->findChild<QMenu *>(QStringLiteral("btAdmin"));
            ASSERT_NE(admin, nullptr);
            EXPECT_EQ(admin->actions().contains(form->Action(QStringLiteral("btChangeProcess"))), c.older)
                << "the older journal changes processes from the administrator's menu";
        }
    }
}

// Each journal keeps its per-user files under its own class name, and only
// the DB grid's one adds that grid's property store.
TEST_F(FlowOldJournalTest, EachGenerationKeepsItsFilesUnderItsOwnClassName)
{
    QTemporaryDir forms;
    const QString savedForms = FormFolder;
    FormFolder = forms.path();
    // The guard restores the folder even when an ASSERT leaves the test early. Being declared
    // after the temporary directory, it runs before that directory is removed.
    const auto restore = qScopeGuard([&] { FormFolder = savedForms; });
    StoredDoc(1);
    for (bool older : {true, false}) {
        SCOPED_TRACE(older ? "DB grid" : "cx grid");
        TFormBaseCxGrid *form = older ? static_cast<TFormBaseCxGrid *>(Open<TFormOpOldJournal>())
                                      : static_cast<TFormBaseCxGrid *>(Open<TFormOpCxJournal>());
        const QString className = QString::fromLatin1(form->metaObject()->className());
        // The form is closed and destroyed before the search, so files written at either point are
        // already on disk.
        form->close();
        journal.reset();
        QStringList folders;
        QDirIterator it(forms.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == className)
                folders << it.filePath();
        }
        // Exactly one folder may carry the class name: none would mean nothing was stored under
        // it, two that the files were split. The size is checked before first() is used.
        ASSERT_EQ(folders.size(), 1) << className.toStdString();
        EXPECT_EQ(QFileInfo::exists(folders.first() + QStringLiteral("/cxPropStore.grid")), older);
    }
}

TEST_F(FlowOldJournalTest, DirectCloseAndReopenGoAllOrNothing)
{
    StoredDoc(1);
    // Document 2 is stored closed (status 2) between two open ones, so the close of the selection
    // meets a document it must refuse.
    StoredDoc(2, 2);
    StoredDoc(3);
    auto *form = Open<TFormOpOldDoc>();
    const QString closeFailed = QStringLiteral("Ошибка: Ошибка при попытке завершить работу с документом");

    // An already closed document in the selection undoes the others' closes.
    Select(form, {1, 2, 3});
    form->FinishWorkExecute();
    EXPECT_EQ(dialogs.messages, QStringList{closeFailed});
    // Documents 1 and 3 could have been closed alone. Both are still at status 1, so a close made
    // before the failure was taken back.
    EXPECT_EQ(Statuses({1, 2, 3}), (QList<int>{1, 2, 1}));

    dialogs.messages.clear();
    // Document 3 is given first and so becomes current, which lets the check below tell a restored
    // position from a list that simply jumped to its first row.
    Select(form, {3, 1});
    form->FinishWorkExecute();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(Statuses({1, 3}), (QList<int>{2, 2}));
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 3) << "the remembered document is current again";

    Select(form, {1, 3});
    form->ResumeWorkExecute();
    EXPECT_EQ(Statuses({1, 3}), (QList<int>{1, 1}));

    // Without the record right: the right's message, then the failure; nothing changed.
    Direct(QStringLiteral("update test_op_doc set owner = 'ANNA' where id = 3"));
    session->Commit();
    // The owner was changed by SQL behind the list's back, so the journal is refreshed to work
    // with the new value.
    form->RefreshExecute(true);
    rights.edits = false;
    Select(form, {1, 3});
    form->FinishWorkExecute();
    EXPECT_EQ(dialogs.messages, (QStringList{QStringLiteral("Ошибка: Нет прав на операцию"), closeFailed}));
    EXPECT_EQ(Statuses({1, 3}), (QList<int>{1, 1}));
    // The right is given back so that the next refusal can come only from the lock.
    rights.edits = true;

    // A document another user holds: the lock's message only.
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> held(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(1)));
    // The result says that the other session now holds the document. Without this check a failed
    // lock would make the following refusal meaningless.
    ASSERT_EQ(held->Lock(), int(lrLocked));
    dialogs.messages.clear();
    Select(form, {1});
    form->FinishWorkExecute();
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The word looked for is part of the general close failure, so its absence shows that the
    // lock's message was not followed by that one.
    EXPECT_FALSE(dialogs.messages.join('\n').contains(QStringLiteral("завершить")));
    EXPECT_EQ(Status(1), 1);
    other->Rollback();
}

TEST_F(FlowOldJournalTest, ClosedDocumentsAreNotDeletedAndTheLogIsCleared)
{
    StoredDoc(1);
    StoredDoc(2, 2);
    auto *form = Open<TFormOpOldDoc>();
    form->ListController().LocateID(2);
    form->DeleteExecute();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Документ закрыт. Удаление документа невозможно.")});
    EXPECT_EQ(Count(), 2);

    // "Очистить лог" removes the log of the current document in its table only.
    const QString insert = QStringLiteral("insert into flow_doc_log (flow_doc_log_id, doc_id, table_name, info) "
                                          "values (%1, %2, '%3', 'x')");
    // The three rows differ in one respect each: 901 is the current document's own log, 902
    // belongs to another document, and 903 has the same document number in another table. Only 901
    // may go.
    Direct(insert.arg(901).arg(1).arg(QStringLiteral("TEST_OP_DOC")));
    Direct(insert.arg(902).arg(2).arg(QStringLiteral("TEST_OP_DOC")));
    Direct(insert.arg(903).arg(1).arg(QStringLiteral("OTHER_DOC")));
    session->Commit();
    auto *journal2 = Open<TFormOpOldJournal>();
    journal2->ListController().LocateID(1);
    // SetUp leaves the process without logging, so clearing is refused first. The flag is then
    // switched on and the caches dropped, and the same open journal has to accept the command.
    EXPECT_EQ(ErrorOf([&] { journal2->ClearLogExecute(); }), QStringLiteral("По данной б/о лог не ведется"));
    Direct(QStringLiteral("update flow_process_in set is_loged = 1"));
    session->Commit();
    session->ClearCaches();
    journal2->ClearLogExecute();
    // Rolling back before counting shows that the command commits its own delete: an uncommitted
    // one would be undone here and leave three rows.
    session->Rollback();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_doc_log where flow_doc_log_id in (901, 902, 903)")),
              2);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_doc_log where flow_doc_log_id = 901")), 0);
}

TEST_F(FlowOldJournalTest, WithATranslationTheJournalSpeaksItsLanguage)
{
    // A translation file with no entries: every named text gives its English default.
    const QString lang = folder.filePath(QStringLiteral("LangResource.ini"));
    QFile file(lang);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetLangResourceFileName(lang);
    SetInterfaceLanguage(1033);
    // The language is global, so the guard returns to Russian (1049) even if an ASSERT ends the
    // test early. Other tests compare Russian texts.
    const auto russian = qScopeGuard([] {
        SetLangResourceFileName(QString());
        SetInterfaceLanguage(1049);
    });
    StoredDoc(1, 2);
    auto *form = Open<TFormOpOldJournal>();
    TGridView *grid = form->Grid();
    // A missing column gives an empty caption, so the comparison fails with a readable message and
    // no column is read at index -1.
    const auto caption = [grid](const char *field) {
        const int index = grid->FindColumn(QLatin1String(field));
        return index < 0 ? QString() : grid->Column(index).Caption;
    };
    EXPECT_EQ(caption("ProcessStatusID"), QStringLiteral("St."));
    EXPECT_EQ(caption("FlowProcessName"), QStringLiteral("Process"));
    EXPECT_EQ(caption("ConditionName"), QStringLiteral("State"));
    EXPECT_EQ(form->Action(QStringLiteral("btPrintLog"))->text(), QStringLiteral("Printed forms log"));
    EXPECT_EQ(form->Action(QStringLiteral("qrbModes"))->toolTip(), QStringLiteral("Show/hide the modes panel"));
    EXPECT_EQ(ErrorOf([&] { form->ClearLogExecute(); }), QStringLiteral("No log is kept for this process"));

    auto *old = Open<TFormOpOldDoc>();
    old->ListController().LocateID(1);
    old->DeleteExecute();
    // value(0) gives an empty string when no message was shown, so the check fails without reading
    // past the end of the list.
    EXPECT_EQ(dialogs.messages.value(0), QStringLiteral("Error: An error occurred deleting closed document"));
}

TEST_F(FlowOldJournalTest, TheJournalRunsItsCommandsThroughTheController)
{
    const QDate today = QDate::currentDate();
    StoredDoc(1);
    StoredDoc(2, 2);
    auto *form = Open<TFormOpOldJournal>();
    EXPECT_EQ(Ids(form), (QList<int>{1, 2})) << "the numbered list of the journal's condition";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Документы"));
    EXPECT_EQ(form->Action(QStringLiteral("qrbSave"))->text(), QStringLiteral("Статус"));
    EXPECT_EQ(form->Action(QStringLiteral("aPrint"))->toolTip(), QStringLiteral("Печать документа"));
    EXPECT_FALSE(form->Action(QStringLiteral("aPrintList"))->isVisible());
    EXPECT_TRUE(form->Action(QStringLiteral("aExportPdf"))->isVisible());
    EXPECT_FALSE(form->Action(QStringLiteral("aEntries"))->isEnabled());
    const QString revision = TFormFlowDocNumDat::GetRevision();
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.0")) && !revision.contains(QLatin1Char('$')) &&
                !revision.contains(QStringLiteral("Revision")))
        << revision.toStdString();
    EXPECT_EQ(TFormFlowDocCur::GetRevision(), TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"));
    TGridView *grid = form->Grid();
    const TGridColumn &status = grid->Column(grid->FindColumn(QStringLiteral("ProcessStatusID")));
    ASSERT_EQ(status.Items.size(), 6);
    EXPECT_EQ(status.Items.first().Text, QStringLiteral("Импортирован"));
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("Owner"))).Visible);

    // "Подробнее" clicks the modes item when the menu has one.
    int modes = 0;
    // The first click comes before the menu has the item and must do nothing. Only the second one,
    // after the item is added, may reach it, hence the count of 1.
    form->Action(QStringLiteral("qrbModes"))->trigger();
    QAction *item = form->MainMenu()->addAction(QStringLiteral("Окно режимов"));
    QObject::connect(item, &QAction::triggered, [&] { ++modes; });
    form->Action(QStringLiteral("qrbModes"))->trigger();
    EXPECT_EQ(modes, 1);

    // Add opens the process's card, which numbers and dates the new document.
    RunWithModal<TFormOpOldCard, bool>(
        [&](TFormOpOldCard *card) {
            // The sequence was set to 20 in SetUp, and the new document takes the next value.
            EXPECT_EQ(card->NumberEdit()->text(), QStringLiteral("21"));
            EXPECT_EQ(card->GetDocument()->Dat().date(), GetDateWork().date());
            // The text goes into the working copy, and the OK click is what stores it. The count
            // by info and number after the dialog proves that both were saved.
            static_cast<TpdOpDoc *>(card->WorkingCopy())->SetInfo(QStringLiteral("из карточки"));
            card->btnOkClick();
        },
        [&] {
            form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
            return true;
        });
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки' and num = 21")), 1);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
    Q_UNUSED(today);

    // A copy keeps its source's process without asking, though the node has two.
    const TObjectID second =
        NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"), QStringLiteral("TFormOpOldCard"));
    TFormOpOldJournal::KeepsProcess = true;
    form->ListController().LocateID(1);
    dialogs.questions.clear();
    RunWithModal<TFormOpOldCard, bool>(
        [&](TFormOpOldCard *card) {
            static_cast<TpdOpDoc *>(card->WorkingCopy())->SetInfo(QStringLiteral("копия"));
            // The text was set on the object and not typed into an edit, so the card is told
            // explicitly that it has changed.
            card->MarkModified();
            card->btnOkClick();
        },
        [&] {
            form->RunAction(TFormBaseCxGrid::TListAction::Copy, form);
            return true;
        });
    // The second process has no documents, so the copy stayed with its source's process. The total
    // of 4 is the two stored documents, the added one and this copy.
    EXPECT_EQ(Count(QStringLiteral("flow_process_in_id = ") + IDToStr(second)), 0);
    EXPECT_EQ(Count(), 4);

    // "Изменить Б/П" offers the processes of the current document's class.
    form->ListController().LocateID(1);
    // The answer is filed under the number of the reference that will be asked for, and must be
    // there before the command runs.
    pickers.answers[6032] = QVariant(IDToStr(second));
    form->ChangeProcessExecute();
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("6032 key ID list 19 filter TpdOpDoc commit read-only")});
    EXPECT_EQ(Count(QStringLiteral("flow_process_in_id = ") + IDToStr(second)), 1);

    // Printing together passes the current document to the changes and the selection to the print.
    Select(form, {2, 1});
    form->PrintDocuments(false, 0, false);
    // Select made document 2 current because it was given first, and the selection keeps the order
    // 2, 1.
    EXPECT_EQ(print.calls, QStringList{QStringLiteral("together 2 [2,1] child 0 extra 0/0")});
}

TEST_F(FlowOldJournalTest, TheOpenRuleEditsViewsOrTakesOverAnImportedDocument)
{
    StoredDoc(1);
    StoredDoc(2, 2);
    StoredDoc(3, 5);
    auto *form = Open<TFormOpOldJournal>();
    // Pairs each document with the mode its card must open in: status 1 for editing, closed status
    // 2 for viewing only, and status 5 for editing as well.
    for (const auto &[id, mode] : {std::pair{1, int(emEdit)}, std::pair{2, int(emView)}, std::pair{3, int(emEdit)}}) {
        SCOPED_TRACE(id);
        form->ListController().LocateID(id);
        // With the selection cleared, the command has only the current row to go by, so a document
        // left selected in the previous round cannot be opened by mistake.
        form->Grid()->ClearSelection();
        // Starts at a value that is not the expected mode, so a card that never opens fails the
        // check instead of passing with the last result.
        int shown = -1;
        RunWithModal<TFormOpOldCard, bool>(
            [&](TFormOpOldCard *card) {
                shown = card->GetEditMode();
                card->CancelButton()->click();
            },
            [&] {
                form->OpenSelectedDocuments();
                return true;
            });
        EXPECT_EQ(shown, mode);
    }
}

TEST_F(FlowOldJournalTest, TheCardNumbersOnlyAddedDocumentsPrintsAndChoosesProcesses)
{
    const TDateTime march = TDateTime::fromDate(QDate(2026, 3, 1));
    // Stores and commits a document in work with the given date and number and hands it to the
    // caller, who takes ownership in a TFWPtr. The card thus starts from a saved document in every
    // mode.
    auto docOf = [&](TDateTime dat, double num) {
        auto *doc = New<TpdOpDoc>();
        doc->SetFlowProcessInID(processID);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(dat);
        doc->SetNum(num);
        doc->Save();
        session->Commit();
        return doc;
    };
    // Opens the card on the document in the given mode and runs act while it is shown. The dialog
    // is modal, so the local parameters live until it returns; act must close the card, or the
    // call does not end.
    auto run = [&](TpdOpDoc *doc, int mode, const std::function<void(TFormOpOldCard *)> &act) {
        TParamsFlowEdit edit;
        edit.EditObject = doc;
        edit.EditMode = mode;
        edit.Session = session;
        edit.TreeNode = node;
        return RunWithModal<TFormOpOldCard, int>(act,
                                                 [&] { return ExecuteEditDialog(TFormOpOldCard::Class(), &edit); });
    };

    // An added document dated 1 March takes the working date and the next number.
    TFWPtr<TpdOpDoc> added(docOf(march, 0));
    run(added.get(), emAdd, [&](TFormOpOldCard *card) {
        EXPECT_EQ(card->GetDocument()->Dat().date(), GetDateWork().date());
        // The document came with number 0 and a March date. Add mode replaces both, whereas the
        // copy below keeps its number 7 and its date.
        EXPECT_DOUBLE_EQ(card->GetDocument()->Num(), 21);
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral(" - В работе"))) << card->windowTitle().toStdString();
        EXPECT_EQ(card->TypeEdit()->property("tag").toInt(), 1);
        card->CancelButton()->click();
    });
    // A copy keeps what the controller gave it.
    TFWPtr<TpdOpDoc> copy(docOf(march, 7));
    run(copy.get(), emCopy, [&](TFormOpOldCard *card) {
        EXPECT_EQ(card->GetDocument()->Dat().date(), march.date());
        EXPECT_DOUBLE_EQ(card->GetDocument()->Num(), 7);
        // The answer is queued before the click, because a question raised by cancelling has to be
        // answered within that click.
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });

    // Lines lock the head; the lines are read on opening.
    TFWPtr<TpdOpDoc> withLines(docOf(march, 8));
    run(withLines.get(), emEdit, [&](TFormOpOldCard *card) {
        EXPECT_FALSE(card->HeadReadOnly());
        card->InsertExecute(false);
        EXPECT_TRUE(card->HeadReadOnly());
        auto *line = static_cast<TpdOpLine *>(card->ListController().Dataset()->GetCurrentObject());
        // The new line has not been saved yet but already carries the identifier of the document
        // whose card it was added in.
        EXPECT_EQ(line->GetDocId(), withLines->GetID());
        // Cancelling drops the only line, so the lock on the head must be lifted again.
        card->ListController().Dataset()->Cancel();
        EXPECT_FALSE(card->HeadReadOnly());

        // The process choice offers the processes of the class and card.
        card->ProcessEdit()->Buttons().first()->trigger();
        EXPECT_EQ(pickers.asked.value(0), QStringLiteral("6032 key ID list 15 filter TpdOpDoc,TFormOpOldCard"));

        // A card that cannot be saved asks before printing.
        TFormOpOldCard::Valid = false;
        // The same unsaveable card is tried with both answers: No must leave the print recorder
        // empty, Yes must print all the same. The answer is renewed before the second click.
        dialogs.answers = {mrNo};
        card->PrintButton()->click();
        EXPECT_TRUE(print.calls.isEmpty());
        dialogs.answers = {mrYes};
        card->PrintButton()->click();
        // Only the last two questions are compared, one for each click, so anything asked earlier
        // in the test does not matter.
        EXPECT_EQ(dialogs.questions.mid(dialogs.questions.size() - 2),
                  QStringList(2, QStringLiteral("Подтверждение: Документ не может быть сохранен. Печатать?")));
        EXPECT_EQ(print.calls,
                  QStringList{
                      QStringLiteral("one %1 child 0 extra 0/0 params 'P' entry 0").arg(IDToStr(withLines->GetID()))});
        card->CancelButton()->click();
    });
}

#include "tst_flow_journal_db.moc"
