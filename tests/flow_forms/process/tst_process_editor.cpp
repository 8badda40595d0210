// The process editor: the list "Бизнес процессы" with its numbered lists,
// text-file export and import and "Удалить все", the dialog's pickers and
// checks, the entry frames' kinds, the process choice of the journals and the
// two entry lists, on an embedded database.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_query.h"
#include "editors/qrb_edits.h"
#include "process/flow_choose_process.h"
#include "model/flow_pd_update.h"
#include "process/flow_process_entries.h"
#include "process/flow_process_forms.h"
#include "process/flow_process_frames.h"
#include "model/flow_ui.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Answers the file dialogs from the test without showing a window. The one answer serves both open
// and save, so a test can export to a path and import from the same path after setting it once.
class ScriptedFiles : public IProcessFileDialogs
{
public:
    QString OpenFile(QWidget *, const QString &folder, const QString &filter) override
    {
        // Each request is kept as one text of verb, folder and filter, for example "open <folder>
        // *.sql|...". The folder is written as it was passed, so a trailing slash shows up in the
        // comparison.
        asked << QStringLiteral("open ") + folder + QStringLiteral(" ") + filter;
        return answer;
    }
    QString SaveFile(QWidget *, const QString &folder, const QString &filter) override
    {
        asked << QStringLiteral("save ") + folder + QStringLiteral(" ") + filter;
        return answer;
    }
    QString answer;
    QStringList asked;
};

// Gives an empty array when the file cannot be opened as well as when it is empty. A test that
// compares with a non-empty text therefore fails in both cases.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates the file, so writing a shorter text over an exported one leaves no tail of
// the old bytes. ASSERT_TRUE returns from this helper alone, and the calling test goes on after a
// failed open.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Base of the tests below. It sends the reference pickers and the file dialogs to its own members,
// so a test sets the answers beforehand and reads afterwards what was asked. One form at a time is
// open, and the list member owns it.
class ProcessEditorTest : public FlowDocTest
{
protected:
    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The services in force are remembered first because TearDown has to put them back. The
        // members installed next live only as long as this test object, and a pointer left in
        // place would outlast them.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
        SetProcessFileDialogs(&files);
        // A failed assertion here ends SetUp and GoogleTest skips the test body, but TearDown
        // still runs. The previous pickers are already saved by now, so they can be restored.
        ASSERT_TRUE(dir.isValid());
        // Form classes stay registered from one test to the next in the same run, so the class is
        // added only when it is not there yet.
        if (!FindFormClass(TFormPickBook::Class().ClassName()))
            RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
        // The node's journal shows the test documents.
        RegisterDataForm(node->Form(), QStringLiteral("TpdOpDoc"));
    }

    void TearDown() override
    {
        // The form goes first, while the file dialogs, the pickers and the fixture's session it
        // was created on are still in place. The base class is torn down last.
        list.reset();
        SetProcessFileDialogs(nullptr);
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    // Opens the process list under a list number, with the filter value that number expects, and
    // returns the shown form. The pointer is good until the next OpenList() or TearDown, because
    // either one destroys the form.
    TFormProcessIn *OpenList(int listNumber = 0, const QVariant &filter = QVariant())
    {
        list.reset();
        auto *params = new TParamsCxGridMDI;
        params->TreeNode = FormServices()->FindTreeNodeByNum(TFormProcessIn::GetTreeID());
        EXPECT_NE(params->TreeNode, nullptr);
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        TFormBaseDB *form =
            TFormBaseDB::CreateWithParams(TFormProcessIn::Class(), params, QStringLiteral("DEF"), session);
        // The list member owns the form. With delete-on-close left on, closing the form in a test
        // would free it once there and again in reset().
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        static_cast<TFormProcessIn *>(form)->ListController().ListNumber = listNumber;
        form->show();
        list.reset(form);
        return static_cast<TFormProcessIn *>(form);
    }

    // A committed process on the test node with entries of each text kind.
    TObjectID ProcessWithEntries(const QString &kod, const QString &name)
    {
        const TObjectID id = NewProcess(kod, name);
        // The kind sets the entry's type, and the process code ends the procedure name. For B1
        // this gives OpenB1, CloseB1, ExportB1 and -RB1, the last with the path c:\r\B1. Names
        // thus differ between processes, and an entry read back can be told from its neighbours.
        auto entry = [&](int kind, const QString &proc, const QString &info, const QString &path = QString()) {
            auto out = MakeOwned(New<TpdProcessOut>());
            out->SetProcessInID(id);
            out->TypeObject()->SetValueIndex(kind);
            out->SetProcExport(proc);
            out->SetName(info);
            out->SetFilePath(path);
            // 1 makes the entry an internal one. The export dialog's test further down shows that
            // an export entry posted without an address is refused until this field is 1.
            out->SetInExt(1);
            out->Save();
        };
        entry(fekOpen, QStringLiteral("Open") + kod, QStringLiteral("открытие"));
        entry(fekClose, QStringLiteral("Close") + kod, QStringLiteral("закрытие"));
        entry(fekExport, QStringLiteral("Export") + kod, QStringLiteral("экспорт"));
        entry(fekPrint, QStringLiteral("-R") + kod, QStringLiteral("печать"), QStringLiteral("c:\\r\\") + kod);
        // Entries() and Strings() read on a connection of their own, so without this commit they
        // would not see the process or its entries.
        session->Commit();
        return id;
    }

    // Gives one text per entry, "type:procedure:name", in a fixed order, so the entries before and
    // after an operation compare as plain lists. The join drops entries whose process is gone, and
    // the file path is not part of the text; tests that care about either check it separately.
    QStringList Entries(const QString &kod)
    {
        return Strings(QStringLiteral("select o.type_object || ':' || o.proc_export || ':' || o.name from "
                                      "flow_process_out o join flow_process_in p on p.id = o.process_in_id "
                                      "where p.kod = '%1' order by o.type_object, o.proc_export")
                           .arg(kod));
    }

    // Returns the first column of each row as text, so a count comes back as "2" and not as a
    // number. Changes still open in the test's session do not show here, which is why the tests
    // commit first.
    QStringList Strings(const QString &sql)
    {
        // On a connection of its own: what was committed.
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(sql);
        query.Open();
        QStringList values;
        for (; !query.Eof(); query.Next())
            values << query.Value(0).toString();
        return values;
    }

    // Reads the objects the list has loaded, not the database, so it shows what the user would
    // see. The codes are sorted, hence expected lists must be in sorted order too; a list with
    // nothing loaded gives no codes.
    QStringList Codes(TFormProcessIn *form)
    {
        QStringList codes;
        TPDList *loaded = form->ListController().LoadedList();
        for (int i = 0; loaded && i < loaded->GetCount(); ++i)
            codes << static_cast<TpdProcessIn *>(loaded->GetItem(i))->Kod();
        codes.sort();
        return codes;
    }

    // Holds the scripted answers by number and the requests in the order they came. A request text
    // begins with the same number, as in "6102 key Name;Info list 2 filter 3,TpdOpDoc".
    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    ScriptedFiles files;
    QTemporaryDir dir;
    std::unique_ptr<TFormBaseDB> list;
};

TEST_F(ProcessEditorTest, ListShowsItsBandsAndGivesTheDialogItsValue)
{
    TFormProcessIn *form = OpenList();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Бизнес процессы"));
    TGridView *grid = form->Grid();
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Бизнес процессы"));
    // A hidden band is written with a trailing minus, so "Задача-" in the list means that the band
    // exists and is not visible. A band that is missing or visible fails the check.
    QStringList bands;
    for (int i = 0; i < grid->BandCount(); ++i)
        bands << grid->Band(i).Caption + (grid->Band(i).Visible ? QString() : QStringLiteral("-"));
    EXPECT_TRUE(bands.contains(QStringLiteral("Настройка-"))) << bands.join(',').toStdString();
    EXPECT_TRUE(bands.contains(QStringLiteral("Задача-"))) << bands.join(',').toStdString();
    EXPECT_TRUE(bands.contains(QStringLiteral("Описание-"))) << bands.join(',').toStdString();
    auto column = [&](const char *field) { return grid->Column(grid->FindColumn(QString::fromLatin1(field))); };
    EXPECT_EQ(column("PDSClass").Caption, QStringLiteral("PD класс"));
    EXPECT_EQ(column("TaskShortName").Caption, QStringLiteral("Краткое наим."));
    EXPECT_EQ(column("Tree.Num").Caption, QStringLiteral("Номер по ссылке"));
    for (const char *hidden : {"ProcCreate", "ProcImport", "Tree.Num"})
        EXPECT_FALSE(column(hidden).Visible) << hidden;
    EXPECT_EQ(column("Name").Width, 250);
    // The commands are looked up by object name. The group test below triggers pmDelAll through
    // the same name, so renaming an action breaks more than this check.
    for (const char *name : {"pmDelAll", "pmExportToFile", "btLoadFromFile"})
        EXPECT_NE(form->findChild<QAction *>(QString::fromLatin1(name)), nullptr) << name;

    EXPECT_EQ(&form->GetDialogClass(), &TFormFlowProcessInDlg::Class());
    EXPECT_EQ(form->OperationsValue(), QVariant(QVariantList{0, QString()}));
    // The first form is destroyed inside this call, so the grid pointer and the column lambda
    // above must not be used from here on.
    form = OpenList(16, QVariantList{node->ID().toDouble()});
    // List 16 hands the node's ID from the filter on to the dialog unchanged, while the list
    // opened without a filter gives a fixed pair that starts with 0.
    EXPECT_EQ(form->OperationsValue(), QVariant(QVariantList{node->ID().toDouble()}));
    EXPECT_EQ(Codes(form), QStringList{QStringLiteral("OP")});
}

TEST_F(ProcessEditorTest, NumberedListsLoadThroughTheFinders)
{
    // The second process shares the node and the PD class with OP and differs in its form. That
    // difference is what lets lists 14 and 15 return one process each while 13, 17, 18 and 19
    // return both.
    NewProcess(QStringLiteral("SECOND"), QStringLiteral("Вторая"), QStringLiteral("TFormOther"));
    const QString id = IDToStr(processID);
    // The shape of the filter depends on the list number. Some take a single value, others a list
    // whose order matters: 14 wants number, class and form, 17 wants the class before the number.
    const struct
    {
        int list;
        QVariant filter;
        QStringList codes;
    } cases[] = {
        {13, 6021, {QStringLiteral("OP"), QStringLiteral("SECOND")}},
        {14, QVariantList{6021, QStringLiteral("TpdOpDoc"), QStringLiteral("TFormOpDocDlg")}, {QStringLiteral("OP")}},
        {15, QVariantList{QStringLiteral("TpdOpDoc"), QStringLiteral("TFormOther")}, {QStringLiteral("SECOND")}},
        {17, QVariantList{QStringLiteral("TpdOpDoc"), 6021}, {QStringLiteral("OP"), QStringLiteral("SECOND")}},
        {18, QStringLiteral("TpdOpDoc"), {QStringLiteral("OP"), QStringLiteral("SECOND")}},
        {19, QStringLiteral("TpdOpDoc"), {QStringLiteral("OP"), QStringLiteral("SECOND")}},
        {20, id, {QStringLiteral("OP")}},
    };
    for (const auto &c : cases) {
        TFormProcessIn *form = OpenList(c.list, c.filter);
        EXPECT_EQ(Codes(form), c.codes) << c.list;
    }
    // The identifier list is written into the condition: nothing else passes.
    errors.clear();
    OpenList(20, id + QStringLiteral(") or (1=1"));
    // The refusal is reported into errors; it does not come out of OpenList() as an exception.
    EXPECT_FALSE(errors.isEmpty());
}

TEST_F(ProcessEditorTest, ExportWritesTheTextFormAndImportBringsEveryProcessBack)
{
    ProcessWithEntries(QStringLiteral("B1"), QStringLiteral("Приход"));
    // A1 is created after B1 on purpose. The file is expected by code, so an export in order of
    // creation would put B1 first and fail the comparison.
    ProcessWithEntries(QStringLiteral("A1"), QStringLiteral("Расход"));
    TFormProcessIn *form = OpenList(13, 6021);
    const QString path = dir.filePath(QStringLiteral("processes.txt"));
    files.answer = path;
    form->ExportToFileClick();

    // The file is the text form of the processes by code, in Windows-1251.
    QString expected;
    // SaveToText() appends to the same string, so the three blocks line up as A1, B1 and OP, just
    // as the file should hold them.
    for (const QString &kod : {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("OP")}) {
        auto process = MakeOwned(TpdProcessIn::CreateByKod(session, kod));
        process->SaveToText(true, expected);
    }
    const QByteArray bytes = ReadBytes(path);
    // Comparing bytes and not decoded text covers the encoding and the line ends as well.
    EXPECT_EQ(bytes, ToCp1251(expected));
    const QStringList a1 = Entries(QStringLiteral("A1"));
    // The list is taken before the deletion and must hold the four entries. Otherwise the
    // comparison after the import could pass with two empty lists.
    ASSERT_EQ(a1.size(), 4);

    // Deleted, then read back: the file's last block ends without an empty line.
    dialogs.answers = {mrYes};
    form->DeleteAllClick();
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Удалить все бизнес-процессы?"));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_process_in")), 0);
    QByteArray trimmed = bytes;
    // Removes every line end at the tail, so a file ending in "...\r\n\r\n" stops right after its
    // last character. The reader has to finish the OP block at the end of the data, with no empty
    // line to close it.
    while (trimmed.endsWith("\r\n"))
        trimmed.chop(2);
    WriteBytes(path, trimmed);
    form->ImportFromFileClick();
    EXPECT_EQ(Strings(QStringLiteral("select kod || ':' || name from flow_process_in order by kod")),
              (QStringList{QStringLiteral("A1:Расход"), QStringLiteral("B1:Приход"), QStringLiteral("OP:Операция")}));
    EXPECT_EQ(Entries(QStringLiteral("A1")), a1);
    EXPECT_EQ(Codes(form), (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("OP")}));
    auto back = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("B1")));
    EXPECT_EQ(back->TreeID(), node->ID());
    // Entries() leaves the path out, so it is checked here. B1 has a single print entry, which is
    // why item 0 is the right one.
    EXPECT_EQ(back->ProcessPrintList()->Item(0)->FilePath(), QStringLiteral("c:\\r\\B1"));
}

TEST_F(ProcessEditorTest, DeleteAllAsksAndNoKeepsEveryProcess)
{
    // The fixture brings one process, OP, so a count of 1 after the answer No means that nothing
    // was deleted.
    TFormProcessIn *form = OpenList(13, 6021);
    dialogs.answers = {mrNo};
    form->DeleteAllClick();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_process_in")), 1);
    // No must be the default button, so that pressing Enter without reading the question deletes
    // nothing.
    EXPECT_EQ(dialogs.defaults.value(0), int(mbNo));
}

TEST_F(ProcessEditorTest, AProcessWithEntriesOfAnotherGroupIsDeletedOnlyByTheGroupsMembers)
{
    ProcessWithEntries(QStringLiteral("G1"), QStringLiteral("Групповой"));
    LogInAs(QStringLiteral("IVAN"));
    // The print entry belongs to the accountants (group 50: BUH, not IVAN).
    Direct(QStringLiteral("update flow_process_out set user_group_id = 50 where proc_export = '-RG1'"));
    session->Commit();
    const QString refused =
        QStringLiteral("Бизнес-процесс G1 не может быть удален: у него есть процедуры другой группы пользователей.");
    // Entries() uses plain SQL and so counts the print entry of the other group too. Its presence
    // is what makes the deletion fail for IVAN, and the assertion makes sure it is really there.
    const QStringList entries = Entries(QStringLiteral("G1"));
    ASSERT_EQ(entries.size(), 4);
    // True when both the process row and its entries are unchanged in the committed data. Checking
    // the row alone would miss a deletion that stopped after removing some entries.
    auto kept = [&] {
        return Strings(QStringLiteral("select name from flow_process_in where kod = 'G1'")) ==
                   QStringList{QStringLiteral("Групповой")} &&
               Entries(QStringLiteral("G1")) == entries;
    };

    // One row, and "Удалить все": told why, and nothing goes (the commands
    // run as the menu runs them).
    TFormProcessIn *form = OpenList(13, 6021);
    // Delete works on the current row, so the test must stand on G1 first. An assertion is used
    // because going on from another row would delete the wrong process.
    ASSERT_TRUE(form->ListController().LocateID(
        QVariant::fromValue(QueryInt(QStringLiteral("select id from flow_process_in where kod = 'G1'")))));
    // The question is answered with Yes, so what stops the deletion is the group check and not the
    // user.
    dialogs.answers = {mrYes};
    form->ListAction(TFormBaseCxGrid::TListAction::Delete)->trigger();
    EXPECT_TRUE(errors.contains(refused)) << errors.join('|').toStdString();
    EXPECT_TRUE(kept());
    EXPECT_TRUE(Codes(form).contains(QStringLiteral("G1")));

    errors.clear();
    dialogs.answers = {mrYes};
    form->findChild<QAction *>(QStringLiteral("pmDelAll"))->trigger();
    EXPECT_TRUE(errors.contains(refused)) << errors.join('|').toStdString();
    EXPECT_TRUE(kept());
    // OP has no entry of another group and could have gone, yet it stays as well: the command
    // deletes everything or nothing. The two left are G1 and OP.
    EXPECT_EQ(Strings(QStringLiteral("select count(*) from flow_process_in")), QStringList{QStringLiteral("2")});

    // A member of the group sees every entry: the process goes with all of them.
    errors.clear();
    LogInAs(QStringLiteral("BUH"));
    // The list is opened again after the login so that it is loaded for BUH; the form IVAN used is
    // destroyed here.
    form = OpenList(13, 6021);
    ASSERT_TRUE(form->ListController().LocateID(
        QVariant::fromValue(QueryInt(QStringLiteral("select id from flow_process_in where kod = 'G1'")))));
    dialogs.answers = {mrYes};
    form->ListAction(TFormBaseCxGrid::TListAction::Delete)->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_TRUE(Strings(QStringLiteral("select kod from flow_process_in where kod = 'G1'")).isEmpty());
    EXPECT_TRUE(Entries(QStringLiteral("G1")).isEmpty());
    // Entries() joins through the process and would not show an entry left behind without one.
    // This query looks at the entries directly, so an orphan of group 50 would be found.
    EXPECT_TRUE(Strings(QStringLiteral("select id from flow_process_out where user_group_id = 50")).isEmpty());
}

TEST_F(ProcessEditorTest, ExportRefusesATextCodePage1251CannotCarry)
{
    // The Chinese character has no code in Windows-1251, so the name cannot be written to the file
    // without loss.
    NewProcess(QStringLiteral("ZH"), QStringLiteral("Процесс 中"));
    TFormProcessIn *form = OpenList(13, 6021);
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    try {
        // Called directly and not through the click handler, so that the exception reaches the
        // test. Its message has to name both the process and the field, or the user could not find
        // the text to correct.
        form->ExportToFile(path);
        FAIL() << "the export went through";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ZH"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("Name"))) << error.message().toStdString();
    }
    // The refusal must come before the file is created, otherwise a partial or empty file would be
    // left at the chosen path.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ProcessEditorTest, ImportStopsAtABadBlockAndKeepsTheOnesBefore)
{
    TFormProcessIn *form = OpenList(13, 6021);
    QString good;
    auto process = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("OP")));
    // The new code is set on the object in memory and never saved. SaveToText() writes the current
    // values, so the block describes a process NEW1 while OP stays as it is in the database.
    process->SetKod(QStringLiteral("NEW1"));
    process->SaveToText(true, good);
    QString bad = good;
    bad.replace(QStringLiteral("NEW1"), QStringLiteral("NEW2"));
    // The last two characters are the line end that closes the block. Inserting before them puts
    // the unknown line inside the NEW2 block; appended after them, it would stand outside it.
    bad.insert(bad.size() - 2, QStringLiteral("Garbage=1\r\n"));
    const QString path = dir.filePath(QStringLiteral("import.txt"));
    WriteBytes(path, ToCp1251(good + bad));
    try {
        form->ImportFromFile(path);
        FAIL() << "the bad block was read";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Некорректный файл для импорта.")))
            << error.message().toStdString();
    }
    // Drops whatever the import left uncommitted. NEW1 is still found afterwards, which shows that
    // a good block is committed before the next one is read; NEW2 leaves no trace.
    session->Rollback();
    EXPECT_EQ(Strings(QStringLiteral("select kod from flow_process_in order by kod")),
              (QStringList{QStringLiteral("NEW1"), QStringLiteral("OP")}));
}

// --- the dialog ---

class ProcessDialogTest : public ProcessEditorTest
{
protected:
    // Runs the edit dialog on the process and calls act while it is open, then returns the
    // dialog's result. The callbacks below close the dialog themselves, with done() or with OK,
    // because the modal call returns only after that.
    int RunDialog(TpdProcessIn *process, int mode, const std::function<void(TFormFlowProcessInDlg *)> &act,
                  const QVariant &value = QVariant())
    {
        TParamsEdit params;
        params.EditObject = process;
        params.EditMode = mode;
        params.ParamValue = value;
        params.Session = session;
        // An error inside the dialog fails the test instead of crossing Qt's event loop.
        auto guarded = [&](TFormFlowProcessInDlg *d) {
            try {
                act(d);
            } catch (const Exception &error) {
                // ADD_FAILURE records the error without leaving the function, so the next line
                // still closes the dialog. A fatal assertion would return first and leave it open.
                ADD_FAILURE() << error.message().toStdString();
                d->done(erCancelled);
            }
        };
        return RunWithModal<TFormFlowProcessInDlg, int>(
            guarded, [&] { return ExecuteEditDialog(TFormFlowProcessInDlg::Class(), &params); });
    }

    // Gives the message of the error that run throws, or an empty text if it throws none.
    // Comparing with the expected message therefore also fails when a check that should have
    // refused lets the call through.
    static QString ErrorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }
};

TEST_F(ProcessDialogTest, OpensOnTheArrayNodeWithItsPagesAndFrames)
{
    auto process = MakeOwned(New<TpdProcessIn>());
    process->Save();
    RunDialog(
        process.get(), emAdd,
        [&](TFormFlowProcessInDlg *d) {
            EXPECT_EQ(d->windowTitle().contains(QStringLiteral("Бизнес операция")), true);
            EXPECT_EQ(d->GroupCommon()->title(), QStringLiteral("Общее"));
            // Neither the node nor the class was set on the new process. The node comes from the
            // value passed to the dialog at the end of this call, and the class is filled in with
            // it.
            EXPECT_EQ(d->Process()->TreeID(), node->ID());
            EXPECT_EQ(d->Process()->PDSClass(), QStringLiteral("TpdOpDoc"));
            QStringList captions;
            for (int i = 0; i < d->Pages()->count(); ++i)
                captions << d->Pages()->tabText(i);
            EXPECT_EQ(captions, (QStringList{QStringLiteral("Процедуры открытия"), QStringLiteral("Закрытия"),
                                             QStringLiteral("Экспорта"), QStringLiteral("Проверки"),
                                             QStringLiteral("Печатные формы"), QStringLiteral("Процедуры таймера"),
                                             QStringLiteral("Поцедуры изменения")}));
            EXPECT_EQ(d->Pages()->currentIndex(), 0);
            EXPECT_EQ(d->FrameOpen()->Kind(), int(fekOpen));
            EXPECT_EQ(d->FrameClose()->Kind(), int(fekClose));
            EXPECT_EQ(d->FrameExport()->Kind(), int(fekExport));
            EXPECT_EQ(d->FrameCheck()->Kind(), int(fekCheck));
            EXPECT_EQ(d->FrameUpdate()->Kind(), int(fekUpdateDoc));
            EXPECT_EQ(d->FrameReport()->FileFilter, QStringLiteral("*.frf|*.frf|*.fr3|*.fr3"));
            // The timer frame must hold the dialog's own process object, not a second copy, since
            // picking a job there has to mark this very object as modified.
            EXPECT_EQ(d->FrameTimer()->ProcessIn, d->Process());
            TGridView *check = d->FrameCheck()->Grid();
            QStringList types;
            for (const TGridLookupItem &item : check->Column(check->FindColumn(QStringLiteral("TypeCheck.Name"))).Items)
                types << item.Text;
            EXPECT_EQ(types.size(), 8);
            EXPECT_EQ(types.value(0), QStringLiteral("Закрытие"));
            EXPECT_EQ(types.value(7), QStringLiteral("Открытие"));
            EXPECT_TRUE(d->HelpAddress().endsWith(QStringLiteral("OpenProc.html")));
            // The help page follows the current tab: the first tab gave OpenProc.html, and index 6
            // has to give UpdateProc.html.
            d->Pages()->setCurrentIndex(6);
            EXPECT_TRUE(d->HelpAddress().endsWith(QStringLiteral("UpdateProc.html")));
            d->done(erCancelled);
        },
        QVariantList{QVariant::fromValue(node->ID())});
}

TEST_F(ProcessDialogTest, FramesSaveNewRowsAndTheirPickersStoreTheFramesKind)
{
    auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, processID));
    RunDialog(process.get(), emEdit, [&](TFormFlowProcessInDlg *d) {
        for (TFrameFlowProc *frame : std::initializer_list<TFrameFlowProc *>{d->FrameOpen(), d->FrameCheck()}) {
            frame->InsertExecute(false);
            TpdProcessOut *entry = frame->CurrentEntry();
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->HasID()) << "a new row is saved at once";
            // The export kind is wrong for both frames in this loop. It is set on purpose, so that
            // the last check proves the picker puts the frame's own kind back.
            entry->TypeObject()->SetValueIndex(fekExport);
            pickers.answers[6102] = QVariantList{QStringLiteral("DoIt"), QStringLiteral("Делает")};
            frame->ColumnButton(QStringLiteral("ProcExport"));
            entry = frame->CurrentEntry();
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->ProcExport(), QStringLiteral("DoIt"));
            EXPECT_EQ(entry->Name(), QStringLiteral("Делает"));
            EXPECT_EQ(entry->Kind(), frame->Kind());
        }
        // The filter begins with a number that depends on the frame, 3 for opening and 9 for
        // checks, followed by the PD class of the process. A frame with the wrong number would
        // offer procedures of another kind.
        EXPECT_EQ(pickers.asked.value(0), QStringLiteral("6102 key Name;Info list 2 filter 3,TpdOpDoc"));
        EXPECT_EQ(pickers.asked.value(1), QStringLiteral("6102 key Name;Info list 2 filter 9,TpdOpDoc"));

        // The export frame picks the check entry of the process from the entry list.
        pickers.asked.clear();
        d->FrameExport()->InsertExecute(false);
        d->FrameExport()->ColumnButton(QStringLiteral("CheckProc.Name"));
        // The filter is the process ID and then 9, the same number the check frame sent above.
        // OpenEntries() below passes its process and kind to list 1 in this order.
        EXPECT_EQ(pickers.asked.value(0), QStringLiteral("6110 key ID list 1 filter %1,9").arg(IDToStr(processID)));

        // The print frame stores "-" and the report's code, or its form name.
        d->FrameReport()->InsertExecute(false);
        pickers.answers[6114] =
            QVariantList{QStringLiteral("Form1"), QStringLiteral("Накладная"), QStringLiteral("N1")};
        d->FrameReport()->PickReport();
        EXPECT_EQ(d->FrameReport()->CurrentEntry()->ProcExport(), QStringLiteral("-N1"));
        EXPECT_EQ(d->FrameReport()->CurrentEntry()->Kind(), int(fekPrint));
        pickers.answers[6114] = QVariantList{QStringLiteral("Form1"), QStringLiteral("Накладная"), QString()};
        d->FrameReport()->PickReport();
        EXPECT_EQ(d->FrameReport()->CurrentEntry()->ProcExport(), QStringLiteral("-Form1"));
        d->done(erCancelled);
    });
    session->Commit();
    // One row each from the opening, check, export and print frames. The dialog was cancelled, yet
    // the rows remain, because a new row is saved as soon as it is inserted and the test then
    // commits the session.
    EXPECT_EQ(Entries(QStringLiteral("OP")).size(), 4);
}

TEST_F(ProcessDialogTest, PickersCheckTheirPreconditions)
{
    // The process starts without a node and without a class, so each picker meets its missing
    // precondition: the class needs a node, and the form needs a class.
    auto process = MakeOwned(New<TpdProcessIn>());
    process->SetKod(QStringLiteral("NEWP"));
    process->Save();
    RunDialog(process.get(), emEdit, [&](TFormFlowProcessInDlg *d) {
        EXPECT_EQ(ErrorOf([&] { d->PickPDClass(); }), QStringLiteral("Не заполнен узел дерева."));
        EXPECT_EQ(ErrorOf([&] { d->PickForm(); }), QStringLiteral("Не заполнен PD - класс."));
        d->DatasetHead()->FieldByName(QStringLiteral("TreeID"))->SetAsVariant(QVariant::fromValue(node->ID()));
        pickers.answers[6101] = QStringLiteral("TpdOpDoc");
        d->PickPDClass();
        // This is the first request recorded, so the two refused calls above stopped before any
        // picker was opened.
        EXPECT_EQ(pickers.asked.value(0), QStringLiteral("6101 key Name list 2 filter TpdOpDoc"));
        EXPECT_EQ(d->Process()->PDSClass(), QStringLiteral("TpdOpDoc"));
        pickers.answers[6103] = QStringLiteral("TFormOpDocDlg");
        d->PickForm();
        EXPECT_EQ(d->Process()->Form(), QStringLiteral("TFormOpDocDlg"));
        pickers.answers[6102] = QStringLiteral("CreateOp");
        d->PickProcCreate();
        EXPECT_EQ(pickers.asked.last(), QStringLiteral("6102 key Name list 2 filter 7,TpdOpDoc"));
        EXPECT_EQ(d->Process()->ProcCreate(), QStringLiteral("CreateOp"));

        // The same code in other letters is refused and keeps the dialog open.
        d->Editor(QStringLiteral("edKod"))->setText(QStringLiteral("op"));
        // QLineEdit sends editingFinished on Enter or on loss of focus and not from setText(), so
        // the test sends it by hand. The field is then set directly as well, so the clash does not
        // depend on the editor's handling.
        emit d->Editor(QStringLiteral("edKod"))->editingFinished();
        d->DatasetHead()->FieldByName(QStringLiteral("Kod"))->SetAsVariant(QStringLiteral("op"));
        d->btnOkClick();
        EXPECT_TRUE(d->isVisible());
        // The refusal may arrive as a reported error or as a message box, and either one counts.
        EXPECT_TRUE(errors.contains(QStringLiteral("Такой код уже существует.")) ||
                    dialogs.messages.contains(QStringLiteral("Ошибка: Такой код уже существует.")))
            << errors.join('|').toStdString() << dialogs.messages.join('|').toStdString();
        d->DatasetHead()->FieldByName(QStringLiteral("Kod"))->SetAsVariant(QStringLiteral("NEWP"));
        // With its own code back, the process passes the check and this second OK closes the
        // dialog. Without it the modal call would not return.
        d->btnOkClick();
    });
    session->Commit();
    auto saved = MakeOwned(TpdProcessIn::CreateByKod(session, QStringLiteral("NEWP")));
    EXPECT_EQ(saved->Form(), QStringLiteral("TFormOpDocDlg"));
}

TEST_F(ProcessDialogTest, FileFoldersOfTheFrames)
{
    // The folder does not exist yet. Picking a file on the export frame has to create it together
    // with DocReports, while the check frame only proposes its SQL folder and creates nothing.
    const QString reports = dir.filePath(QStringLiteral("reports"));
    SetReportsFolder(reports);
    auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, processID));
    RunDialog(process.get(), emEdit, [&](TFormFlowProcessInDlg *d) {
        d->FrameExport()->InsertExecute(false);
        files.answer = dir.filePath(QStringLiteral("x.sql"));
        d->FrameExport()->ColumnButton(QStringLiteral("FilePath"));
        EXPECT_TRUE(QDir(reports + QStringLiteral("/DocReports")).exists());
        // The export folder is passed with a trailing slash and the check frame's folder without
        // one, so the two expected texts differ in more than the name.
        EXPECT_EQ(files.asked.value(0), QStringLiteral("open ") + reports + QStringLiteral("/DocReports/ ") +
                                            QStringLiteral("*.sql|*.sql;*.sqlib;*.sqlora"));
        EXPECT_EQ(d->FrameExport()->CurrentEntry()->FilePath(), files.answer);
        d->FrameCheck()->InsertExecute(false);
        d->FrameCheck()->ColumnButton(QStringLiteral("FileName"));
        EXPECT_TRUE(files.asked.value(1).startsWith(QStringLiteral("open ") + reports + QStringLiteral("/SQL ")));
        EXPECT_FALSE(QDir(reports + QStringLiteral("/SQL")).exists());
        d->done(erCancelled);
    });
    // The reports folder is a setting outside this test object. It is cleared because the
    // temporary directory it points into is removed with the test.
    SetReportsFolder(QString());
}

TEST_F(ProcessDialogTest, ExportPrintAndTimerPickersAndTheNodesClearGesture)
{
    auto job = MakeOwned(New<TpdKorvelUpdate>());
    job->SetName(QStringLiteral("Job"));
    job->SetNameRus(QStringLiteral("Обмен"));
    job->SetInfo(QStringLiteral("Обмен с банком"));
    job->Save();
    session->Commit();
    auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, processID));
    RunDialog(process.get(), emEdit, [&](TFormFlowProcessInDlg *d) {
        TFrameFlowProcOut *out = d->FrameExport();
        out->InsertExecute(false);
        pickers.answers[6032] = QStringLiteral("NEXT");
        out->ColumnButton(QStringLiteral("KodNextProcess"));
        pickers.answers[1013] = QStringLiteral("ORG1");
        out->ColumnButton(QStringLiteral("OrgKod"));
        // No answer is scripted for the address and the condition. The test looks only at the
        // requests they send, which appear below as 1005 and 1030.
        out->ColumnButton(QStringLiteral("Address"));
        out->ColumnButton(QStringLiteral("Condition.Name"));
        EXPECT_EQ(out->CurrentEntry()->KodNextProcess(), QStringLiteral("NEXT"));
        EXPECT_EQ(out->CurrentEntry()->OrgKod(), QStringLiteral("ORG1"));
        EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("6032 key Kod list 0 filter "),
                                              QStringLiteral("1013 key OrgKod list 0 filter "),
                                              QStringLiteral("1005 key ID list 0 filter "),
                                              QStringLiteral("1030 key ID list 0 filter ")}));

        // The registered print form and the group of a print entry.
        pickers.asked.clear();
        TFrameFlowReport *print = d->FrameReport();
        print->InsertExecute(false);
        pickers.answers[6111] = QVariantList{QStringLiteral("PrintX"), QStringLiteral("Печать X")};
        print->PickPrintForm();
        // A registered print form is stored under its plain name, unlike a report, whose code or
        // form name gets a leading minus.
        EXPECT_EQ(print->CurrentEntry()->ProcExport(), QStringLiteral("PrintX"));
        EXPECT_EQ(print->CurrentEntry()->Name(), QStringLiteral("Печать X"));
        EXPECT_EQ(print->CurrentEntry()->Kind(), int(fekPrint));
        print->ColumnButton(QStringLiteral("UserGroup.Name"));
        EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("6111 key Name;Info list 2 filter TpdOpDoc"),
                                              QStringLiteral("6060 key ID list 0 filter ")}));

        // A job picked on the timer page marks the process modified.
        TFrameFlowUpdate *timer = d->FrameTimer();
        timer->InsertExecute(false);
        // Inserting the row may already have marked the process. The mark is cleared right before
        // the pick, so the check below speaks for PickJob() alone.
        d->Process()->SetModified(false);
        pickers.answers[6112] = QVariant::fromValue(job->GetID());
        timer->PickJob();
        // The current object comes back as a base type. The cast gives null for a row of another
        // class, and the assertion stops before the link is used.
        auto *link = dynamic_cast<TpdFlowProcessUpdate *>(timer->CurrentObject());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->KorvelUpdateId(), job->GetID());
        EXPECT_EQ(link->FlowProcessInId(), processID);
        EXPECT_TRUE(d->Process()->Modified());

        // Delete on the wholly selected node clears it.
        TqrbDBEdit *tree = d->Editor(QStringLiteral("edpTree"));
        ASSERT_NE(tree, nullptr);
        ASSERT_FALSE(d->Process()->TreeID().isNull());
        tree->selectAll();
        // The key press goes straight to the editor and is handled before sendEvent() returns, so
        // the test needs neither keyboard focus nor a running event loop of its own. The node was
        // asserted to be set, so finding it null afterwards proves the clearing.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &del);
        EXPECT_TRUE(d->Process()->TreeID().isNull());
        d->done(erCancelled);
    });
}

// --- the choice of a process ---

TEST_F(ProcessEditorTest, ChooseProcessInNoneOneOrSeveral)
{
    TObjectID chosen;
    // One process: taken without a dialog.
    EXPECT_TRUE(ChooseProcessIn(chosen, QVariant(), 0, session, node, QStringLiteral("id = ") + IDToStr(processID)));
    EXPECT_EQ(chosen, processID);
    EXPECT_TRUE(pickers.asked.isEmpty());

    // None: the information box with one button.
    dialogs.answers = {mrYes};
    EXPECT_FALSE(ChooseProcessIn(chosen, QVariant(), 0, session, node, QStringLiteral("1=0")));
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Информация: Для пользователя ADMINISTRATOR процессы на "
                                                         "данный узел дерева не зарегистрированы."));

    // Several: the list's modal selection, read-only, keyed by "id", with the extra condition.
    const TObjectID second = NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"));
    // The answer is the second process, not the one already held in chosen, so the check below can
    // pass only if the picker's answer was used. The condition matches both OP and OP2, which is
    // what makes the selection open.
    pickers.answers[0] = QVariant::fromValue(second);
    EXPECT_TRUE(SelectProcessIn(chosen, QStringLiteral("kod like 'OP%'"), session, node));
    EXPECT_EQ(chosen, second);
    ASSERT_EQ(pickers.asked.size(), 1);
    EXPECT_TRUE(pickers.asked.first().contains(QStringLiteral("key id list 0 filter  commit read-only")))
        << pickers.asked.first().toStdString();
}

// --- the entry lists ---

class ProcessEntryListTest : public ProcessEditorTest
{
protected:
    // Opens the entry list for the fixture's process and one kind of entry. As with OpenList(),
    // the form returned by an earlier call is gone after the next one.
    TFormFlowProcessOut *OpenEntries(int kind)
    {
        // The old form is destroyed before the next line replaces the parameters it was created
        // with. In the other order it would for a moment outlive them.
        list.reset();
        params = std::make_unique<TParamsCxGrid>();
        params->TreeNode = FormServices()->FindTreeNodeByNum(6110);
        params->ListNumber = 1;
        params->FilterValue = QVariantList{processID.toDouble(), kind};
        TFormBaseDB *form =
            TFormBaseDB::CreateWithParams(TFormFlowProcessOut::Class(), params.get(), QStringLiteral("DEF"), session);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        static_cast<TFormFlowProcessOut *>(form)->ListController().ListNumber = 1;
        form->show();
        list.reset(form);
        return static_cast<TFormFlowProcessOut *>(form);
    }

    // Adds one committed entry to the fixture's process. A disable of 1 means the entry is
    // switched off, and internal entries are used so that the export kind needs no address.
    void Entry(const QString &name, int disable, int kind = fekPrint)
    {
        auto out = MakeOwned(New<TpdProcessOut>());
        out->SetProcessInID(processID);
        out->TypeObject()->SetValueIndex(kind);
        out->SetName(name);
        out->SetDisable(disable);
        out->SetInExt(1);
        out->Save();
        session->Commit();
    }

    // Walks the grid's data to the end and leaves it there, so a caller that goes on to edit or
    // delete must move to a row again. The names are sorted, and expected lists must be too.
    QStringList Names(TFormBaseCxGrid *form)
    {
        QStringList names;
        TDataSet *data = form->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            names << data->FieldByName(QStringLiteral("Name"))->AsString();
        names.sort();
        return names;
    }

    // Hides the inherited params inside this class. Strings() is a member of the base class and
    // still opens its connection with the inherited one.
    std::unique_ptr<TParamsCxGrid> params;
};

TEST_F(ProcessEntryListTest, AdministratorsSwitchEntriesOffOthersOnlyLook)
{
    Entry(QStringLiteral("Накладная"), 0);
    Entry(QStringLiteral("Счет"), 1);
    Entry(QStringLiteral("Открытие"), 0, fekOpen);
    TFormFlowProcessOut *form = OpenEntries(fekPrint);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Процедуры"));
    // The opening entry is filtered out by kind, while the entry that is switched off still shows
    // for an administrator.
    EXPECT_EQ(Names(form), (QStringList{QStringLiteral("Накладная"), QStringLiteral("Счет")}));
    EXPECT_GE(form->Grid()->FindColumn(QStringLiteral("Disable")), 0);

    form->ListController().LocateID(
        QVariant::fromValue(QueryInt(QStringLiteral("select id from flow_process_out where name = "
                                                    "'Накладная'"))));
    dialogs.answers = {mrNo};
    // Delete in this list removes nothing: it asks and then sets disable to 1. The count of 3
    // further down confirms that the row stays.
    form->DeleteExecute();
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Выключить процедуру?"));
    EXPECT_EQ(QueryInt(QStringLiteral("select disable from flow_process_out where name = 'Накладная'")), 0);
    dialogs.answers = {mrYes};
    form->DeleteExecute();
    EXPECT_EQ(QueryInt(QStringLiteral("select disable from flow_process_out where name = 'Накладная'")), 1);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_process_out")), 3);

    LogInAs(QStringLiteral("IVAN"));
    Entry(QStringLiteral("Акт"), 0);
    form = OpenEntries(fekPrint);
    // By now both earlier print entries are switched off, one from the start and one by the
    // administrator above. IVAN sees just the enabled one, in a read-only list without the Disable
    // column.
    EXPECT_EQ(Names(form), QStringList{QStringLiteral("Акт")});
    EXPECT_TRUE(form->ListController().ViewOnly);
    EXPECT_LT(form->Grid()->FindColumn(QStringLiteral("Disable")), 0);
}

TEST_F(ProcessEntryListTest, AFilterKeptInTheLayoutHidesNoEntry)
{
    Entry(QStringLiteral("Накладная"), 0);
    Entry(QStringLiteral("Счет"), 0);
    TFormFlowProcessOut *form = OpenEntries(fekPrint);
    TGridModel *model = form->Grid()->Model();
    model->SetColumnFilter(form->Grid()->FindColumn(QStringLiteral("Name")), QStringLiteral("Счет"));
    ASSERT_EQ(model->DataRowCount(), 1);
    // Stores the layout with the filter still active, under the name the list itself uses for its
    // settings, so that the next opening meets the kept filter.
    form->SaveListSettings(form->GetListSetName());

    // The list has no filter row: opened again it offers every entry.
    form = OpenEntries(fekPrint);
    // The model must be fetched again, because the earlier one belonged to the form that
    // OpenEntries() has just destroyed.
    model = form->Grid()->Model();
    EXPECT_FALSE(model->FilterActive());
    EXPECT_EQ(model->DataRowCount(), 2);
    EXPECT_FALSE(form->Action(QStringLiteral("aFilter"))->isChecked());
}

TEST_F(ProcessEntryListTest, ExportDialogListsEveryExportEntryAndChecksAddresses)
{
    Entry(QStringLiteral("Внутренний"), 0, fekExport);
    Entry(QStringLiteral("Выключенный"), 1, fekExport);
    auto form = std::make_unique<TFormFlowProcessInOutDlg>();
    TParamsCxGrid selection;
    selection.ListNumber = 1;
    // This dialog takes the process ID alone and no kind, since it deals with export entries only.
    selection.FilterValue = QVariant::fromValue(processID);
    selection.MultiSelect = true;
    selection.KeyField = QStringLiteral("ID");
    list.reset(
        TFormBaseDB::CreateWithParams(TFormFlowProcessInOutDlg::Class(), &selection, QStringLiteral("DEF"), session));
    auto *dlg = static_cast<TFormFlowProcessInOutDlg *>(list.get());
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->ListController().ListNumber = 1;
    dlg->show();
    // An entry that is switched off is offered here too, so it can still be exported by hand.
    EXPECT_EQ(Names(dlg), (QStringList{QStringLiteral("Внутренний"), QStringLiteral("Выключенный")}));
    EXPECT_TRUE(dlg->ExportAllButton()->isVisible());
    EXPECT_EQ(dlg->OkButton()->text(), QStringLiteral("Экспорт"));
    EXPECT_FALSE(TFormFlowProcessInOutDlg::GetRevision().contains(QLatin1Char('$')));

    // An external entry needs an address; an internal one does not.
    dlg->ListController().Dataset()->Append();
    EXPECT_EQ(static_cast<TpdProcessOut *>(dlg->ListController().Dataset()->GetCurrentObject())->ProcessInID(),
              processID);
    dlg->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("Внешний"));
    try {
        dlg->ListController().Dataset()->Post();
        FAIL() << "posted without an address";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    }
    // A refused Post leaves the row in edit state, so the user can correct it and post again. The
    // test does so by making the entry internal.
    EXPECT_TRUE(dlg->ListController().Dataset()->IsEditing());
    dlg->ListController().Dataset()->FieldByName(QStringLiteral("InExt"))->SetAsVariant(1);
    dlg->ListController().Dataset()->Post();

    // Without node 1003 the procedure picker says so.
    dialogs.answers = {mrYes};
    dlg->PickProcedure();
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Ошибка: Не могу найти справочник Процедуры и классы - 1003"));
}

TEST_F(ProcessEntryListTest, TheEngineAsksForManualExportsThroughTheExportDialog)
{
    const TObjectID first = TObjectID::fromInt(QueryInt(QStringLiteral("select max(id) from flow_process_out")) + 1);
    Q_UNUSED(first);
    pickers.answers[0] = QVariantList{7, 8};
    QList<TObjectID> picked;
    ASSERT_NE(FlowUI(), nullptr);
    // The dialog opens in the closed document's session.
    auto doc = MakeOwned(TFWObject::Create<TpdOpDoc>(session));
    EXPECT_TRUE(FlowUI()->PickManualExports(doc.get(), processID, picked));
    // The IDs 7 and 8 are just what the picker was told to answer. They must come back as object
    // IDs in the same order.
    EXPECT_EQ(picked, (QList<TObjectID>{TObjectID::fromInt(7), TObjectID::fromInt(8)}));
    EXPECT_EQ(pickers.asked.value(0), QStringLiteral("0 key ID list 1 filter %1").arg(IDToStr(processID)));
}

TEST_F(ProcessEntryListTest, ExportDialogOnAProcessSavesItsEntriesWithIt)
{
    Entry(QStringLiteral("Внутренний"), 0, fekExport);
    Entry(QStringLiteral("Печать"), 0, fekPrint);
    auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, processID));
    TParamsEdit edit;
    edit.EditObject = process.get();
    edit.EditMode = emEdit;
    edit.Session = session;
    const int result = RunWithModal<TFormFlowProcessInOutDlg, int>(
        [&](TFormFlowProcessInOutDlg *d) {
            // RunWithModal() is called directly here and not through RunDialog(), so the callback
            // needs its own guard to keep an error out of Qt's event loop and to close the dialog.
            try {
                EXPECT_EQ(Names(d), QStringList{QStringLiteral("Внутренний")});
                // Exporting everything makes sense when entries are being chosen for an export.
                // When the dialog edits a process, the button is hidden.
                EXPECT_FALSE(d->ExportAllButton()->isVisible());
                // Names() has left the data at its end, so the row to rename has to be made
                // current again.
                d->ListController().Dataset()->First();
                d->ListController().Dataset()->Edit();
                d->ListController()
                    .Dataset()
                    ->FieldByName(QStringLiteral("Name"))
                    ->SetAsVariant(QStringLiteral("Переименован"));
                d->ListController().Dataset()->Post();
                d->OkButton()->click();
            } catch (const Exception &error) {
                ADD_FAILURE() << error.message().toStdString();
                d->done(erCancelled);
            }
        },
        [&] { return ExecuteEditDialog(TFormFlowProcessInOutDlg::Class(), &edit); });
    EXPECT_EQ(result, erSaved);
    session->Commit();
    // The export entry is stored with type 0, so the print entry does not appear in the result.
    // The new name is found on a second connection, which shows that OK saved it in the session
    // committed above.
    EXPECT_EQ(Strings(QStringLiteral("select name from flow_process_out where type_object = 0")),
              QStringList{QStringLiteral("Переименован")});
}
