// The administrator's windows over the registries and the database session:
// the class and form trees, the grid browsers, the class description, the
// SQL monitor on Firebird, the number dictionary and the about box.

#include "shell_fixture.h"
#include "users_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list_form_columns.h"
#include "rs_reg_data.h"
#include "main_window/shell_browsers.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "main_window/shell_monitor.h"
#include "main_window/shell_registry_items.h"
#include "shell_tree.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// Gives each test a database session, a temporary folder for the registry and form files, list
// services and an exception handler that collects messages in `errors`. These are process-wide
// settings, so SetUp installs them and TearDown takes them back. OpenList creates list forms under
// that setup and keeps them in `forms`; the tests then read the grid texts, column visibility and
// collected messages. Windows that a test creates with new are added to `forms` by hand.
class AdminBrowsers : public ShellDBTest
{
protected:
    AdminBrowsers()
        : ShellDBTest(
              {QStringLiteral("shell.users"), QStringLiteral("shell.tree"), QStringLiteral("shell.forms.browsers")})
    {}

    // The base SetUp runs first, because `session` is handed on as the main session at the end.
    void SetUp() override
    {
        ShellDBTest::SetUp();
        // A fatal failure here leaves SetUp before any global is replaced, and the test body is
        // then skipped.
        ASSERT_TRUE(files.isValid());
        rsSetRegistryFolder(files.path());
        SetListServices(&services);
        // The handler captures the fixture, so it must be cleared before the fixture is destroyed;
        // TearDown does that.
        SetExceptionHandler([this](const QString &message) { errors << message; });
        savedFormFolder = FormFolder;
        FormFolder = files.path();
        SetMainSession(session);
    }

    // Forms go first, while the services, session and handler they were opened with are still
    // installed. The base class is torn down last.
    void TearDown() override
    {
        // The list owns its windows, so a window in it must not delete itself on close, or it
        // would be deleted twice.
        qDeleteAll(forms);
        // Clears the hook even when a test stops early with the monitor still open.
        SQLMonitorProc = nullptr;
        SetMainSession(nullptr);
        FormFolder = savedFormFolder;
        SetExceptionHandler(nullptr);
        SetListServices(nullptr);
        ShellDBTest::TearDown();
    }

    // A shown list form of the class with the list number and filter value.
    template<class F>
    F *OpenList(int listNumber, const QVariant &filter = QVariant())
    {
        auto *params = new TParamsDBGridMDI;
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        // The form is created from the run-time class of F and comes back as the base type. The
        // casts to F below are unchecked and hold only because F::Class() names the same type.
        TFormBaseDB *form = TFormBaseDB::CreateWithParams(F::Class(), params, QStringLiteral("DEF"), session);
        // A closed form must stay alive: tests may still read it, and TearDown deletes it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        static_cast<F *>(form)->ListController().ListNumber = listNumber;
        // Registered before show(), so that TearDown frees the form whatever happens while it
        // opens.
        forms << form;
        form->show();
        return static_cast<F *>(form);
    }

    static QStringList Column(TFormBaseCxGrid *list, const QString &field) { return GridFieldTexts(list, field); }

    // False means either that the column is hidden or that the grid has no such field. A misspelt
    // field name therefore also satisfies an EXPECT_FALSE.
    static bool ColumnShown(TFormBaseCxGrid *list, const QString &field)
    {
        const int column = list->Grid()->FindColumn(field);
        return column >= 0 && list->Grid()->Column(column).Visible;
    }

    // Removed from disk when the fixture is destroyed, which is after TearDown has pointed
    // FormFolder elsewhere.
    QTemporaryDir files;
    ShellListServices services;
    // Messages pile up over a whole test, so a test clears the list before a step whose errors it
    // wants to judge alone.
    QStringList errors;
    QString savedFormFolder;
    QList<QWidget *> forms;
};

// Searches the first column at every depth and returns the first match, or null when there is
// none.
QTreeWidgetItem *FindItem(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Texts of the first column from the item up to its top-level ancestor, both included. For a
// TpdTree item directly under TPDObject the result is {TpdTree, TPDObject}; a null item gives an
// empty list.
QStringList Chain(QTreeWidgetItem *item)
{
    QStringList chain;
    for (; item; item = item->parent())
        chain << item->text(0);
    return chain;
}

} // namespace

TEST_F(AdminBrowsers, NodesOfANewDatabase)
{
    for (int num : {6100, 6101, 6102, 6103, 6104, 6106, 6107, 6109, 6111, 6113, 1002}) {
        // The same expectation runs for each number, so the trace tells which node failed.
        SCOPED_TRACE(num);
        EXPECT_EQ(Scalar(QStringLiteral("select parent_id from tree where num = %1").arg(num)).toLongLong(),
                  AdministrationFolderID);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = 6113")).toString(),
              QStringLiteral("TFormKorvelPdInfo"));
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormKorvelMdi")), QStringLiteral("Корвел3 - MDI формы"));
    // This base class cannot be found as a form class, although the form tree in the next test
    // still shows it as an ancestor of TFormKorvelObject.
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormKorvelObjectBase")), nullptr);
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormMonitor"))->GetPackageName(), QStringLiteral("korvel_.bpl"));
}

TEST_F(AdminBrowsers, ClassAndFormTrees)
{
    auto *classes = new TFormClassBrowser;
    forms << classes;
    classes->show();
    EXPECT_EQ(classes->windowTitle(), QStringLiteral("Class Browser"));
    QTreeWidgetItem *tree = FindItem(classes->Tree(), QStringLiteral("TpdTree"));
    ASSERT_TRUE(tree);
    EXPECT_EQ(Chain(tree), (QStringList{QStringLiteral("TpdTree"), QStringLiteral("TPDObject")}));
    // FindItem would hide a duplicate by returning the first match, so the number of matches is
    // checked separately.
    EXPECT_EQ(classes->Tree()->findItems(QStringLiteral("TpdTree"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    EXPECT_EQ(FindItem(classes->Tree(), QStringLiteral("TpdKorvelInfo"))->text(1),
              QStringLiteral("Корвел3-описание пд-объектов"));
    EXPECT_EQ(FindItem(classes->Tree(), QStringLiteral("TpdKorvelInfo"))->text(3), QStringLiteral("1.111.0"));
    // The selection has to survive a refresh. It is compared by name through a fresh
    // currentItem(), so the check does not depend on the old item pointer staying valid.
    classes->Tree()->setCurrentItem(tree);
    classes->RefreshTree();
    ASSERT_TRUE(classes->Tree()->currentItem());
    EXPECT_EQ(classes->Tree()->currentItem()->text(0), QStringLiteral("TpdTree"));

    auto *formTree = new TFormFormBrowser;
    forms << formTree;
    formTree->show();
    QTreeWidgetItem *object = FindItem(formTree->Tree(), QStringLiteral("TFormKorvelObject"));
    ASSERT_TRUE(object);
    // Only the three nearest levels are fixed. What lies between them and the root TForm is left
    // open, so a change in the middle of the hierarchy does not break the test.
    EXPECT_EQ(Chain(object).mid(0, 3),
              (QStringList{QStringLiteral("TFormKorvelObject"), QStringLiteral("TFormKorvelMdi"),
                           QStringLiteral("TFormKorvelObjectBase")}));
    EXPECT_EQ(Chain(object).last(), QStringLiteral("TForm"));
    // The second column holds the form's number, which is one of the node numbers checked in
    // NodesOfANewDatabase.
    EXPECT_EQ(object->text(1), QStringLiteral("6104"));
}

TEST_F(AdminBrowsers, GridBrowsersListAndView)
{
    auto *mdi = OpenList<TFormKorvelMdi>(1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(Column(mdi, QStringLiteral("Name")).contains(QStringLiteral("TFormKorvelPdInfo")));
    EXPECT_TRUE(ColumnShown(mdi, QStringLiteral("TreeNum")));
    EXPECT_FALSE(ColumnShown(mdi, QStringLiteral("TypeObject.Name")));
    EXPECT_FALSE(mdi->ListAction(TFormBaseCxGrid::TListAction::Insert)->isVisible());
    EXPECT_FALSE(mdi->ListAction(TFormBaseCxGrid::TListAction::Delete)->isVisible());

    // A form whose number no node has cannot be viewed from the tree.
    ASSERT_TRUE(mdi->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("TFormKorvelPdInfo")));
    EXPECT_EQ(RaisedMessage([&] { mdi->ViewExecute(); }), QStringLiteral("Данной формы нет в дереве."));

    // Nodes open every browser form of a new database.
    mdi->SetNotInUse(true);
    // The class name is stored in the form field of node 6113, so the form counts as used even
    // though ViewExecute has just refused it.
    EXPECT_FALSE(Column(mdi, QStringLiteral("Name")).contains(QStringLiteral("TFormKorvelPdInfo")));

    auto *objects = OpenList<TFormKorvelObject>(1);
    EXPECT_TRUE(ColumnShown(objects, QStringLiteral("TypeObject.Name")));
    EXPECT_TRUE(Column(objects, QStringLiteral("TypeObject.Name")).contains(QStringLiteral("PD класс")));
    // A row is flagged when the first argument is empty or is the root class TPDObject, or when
    // the second is empty. Only a specific class with a non-empty second argument stays unflagged.
    EXPECT_TRUE(TFormKorvelObject::IsFlaggedRow(QString(), QStringLiteral("x")));
    EXPECT_TRUE(TFormKorvelObject::IsFlaggedRow(QStringLiteral("TPDObject"), QStringLiteral("x")));
    EXPECT_TRUE(TFormKorvelObject::IsFlaggedRow(QStringLiteral("TpdTree"), QString()));
    EXPECT_FALSE(TFormKorvelObject::IsFlaggedRow(QStringLiteral("TpdTree"), QStringLiteral("x")));

    // A class named by the filter value must exist.
    errors.clear();
    OpenList<TFormKorvelFormDlg>(2, QStringLiteral("TpdNowhere"));
    EXPECT_TRUE(errors.contains(QStringLiteral("ПД объект TpdNowhere не найден."))) << errors.join('\n').toStdString();
    // Without this the message of the previous form would fail the check that the next one reports
    // nothing.
    errors.clear();
    // The same unknown class is no error here: this list opens and still contains existing classes
    // such as TpdTree.
    auto *pds = OpenList<TFormKorvelPDs>(2, QStringLiteral("TpdNowhere"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(Column(pds, QStringLiteral("Name")).contains(QStringLiteral("TpdTree")));
    EXPECT_FALSE(ColumnShown(pds, QStringLiteral("PDClass")));
    EXPECT_EQ(pds->NotInUseAction()->text(), QStringLiteral("Только неиспользуемые документы"));
}

TEST_F(AdminBrowsers, ClassDescriptionWindow)
{
    errors.clear();
    // List 2 without a filter value has no class to describe, so the form reports that none is
    // chosen.
    OpenList<TFormKorvelPdInfo>(2);
    EXPECT_TRUE(errors.contains(QStringLiteral("Пд класс не выбран.")));

    // The information window of a list: the list's grid is described.
    auto *numbered = OpenList<TFormDictionaryNum>(1);
    errors.clear();
    // Declared outside the block because the window is examined after the scope has ended.
    TFormKorvelPdInfo *info = nullptr;
    {
        // The grid is offered for description only while this object lives, so the information
        // window must be opened inside the block. The checks after it show that the window keeps
        // what it took from the grid.
        TDescribedGridScope scope(numbered->Grid());
        // The three values are the class, the form and the form's number, and all of them return
        // in the window title: "TpdTree (tree) Форма: TFormDictionaryNum 1002".
        info = OpenList<TFormKorvelPdInfo>(
            1, QVariantList{QStringLiteral("TpdTree"), QStringLiteral("TFormDictionaryNum"), 1002});
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(info->windowTitle(),
              QStringLiteral("Корвел3 - описание пд-объекта: TpdTree (tree) Форма: TFormDictionaryNum 1002"));
    const QStringList names = Column(info, QStringLiteral("Name"));
    EXPECT_TRUE(names.contains(QStringLiteral("Num")));
    // Column returns one text per row, so this index picks the same row in the other columns. If
    // Num were missing, the index would be -1 and value() would return an empty string, which
    // fails the checks below instead of crashing.
    const int num = int(names.indexOf(QStringLiteral("Num")));
    EXPECT_EQ(Column(info, QStringLiteral("GridColumn")).value(num), QStringLiteral("Номер"));
    EXPECT_FALSE(Column(info, QStringLiteral("PropValue")).value(num).isEmpty());
    for (const char *field : {"DBName", "GridColumn", "PropValue"})
        EXPECT_TRUE(ColumnShown(info, QString::fromLatin1(field))) << field;

    // A single value names the class; without a grid the optional columns
    // of values stay hidden.
    auto *bare = OpenList<TFormKorvelPdInfo>(1, QStringLiteral("TpdTree"));
    EXPECT_EQ(bare->windowTitle(), QStringLiteral("Корвел3 - описание пд-объекта: TpdTree (tree)"));
    EXPECT_FALSE(ColumnShown(bare, QStringLiteral("PropValue")));
    EXPECT_FALSE(ColumnShown(bare, QStringLiteral("GridColumn")));
    EXPECT_TRUE(ColumnShown(bare, QStringLiteral("DBName")));
}

TEST_F(AdminBrowsers, NumberDictionary)
{
    auto *all = OpenList<TFormDictionaryNum>(1);
    EXPECT_EQ(all->windowTitle(), QStringLiteral("Номера справочников"));
    EXPECT_TRUE(Column(all, QStringLiteral("Num")).contains(QStringLiteral("1002")));
    EXPECT_FALSE(Column(all, QStringLiteral("Num")).contains(QStringLiteral("0")));
    // List 2 takes a number as its filter, so the whole column is compared: exactly one row may
    // remain.
    auto *one = OpenList<TFormDictionaryNum>(2, 6107);
    EXPECT_EQ(Column(one, QStringLiteral("Name")), QStringList{QStringLiteral("Монитор запросов к базе")});
    EXPECT_FALSE(ColumnShown(one, QStringLiteral("Owner")));
    // Version control keywords have to be stripped: a text such as "$Revision: 1.0 $" must lose
    // the dollar signs and the word, in whatever letter case, and end in the bare number.
    const QString revision = TFormDictionaryNum::GetRevision();
    EXPECT_FALSE(revision.contains(QLatin1Char('$')));
    EXPECT_FALSE(revision.contains(QStringLiteral("Revision"), Qt::CaseInsensitive));
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.0")));
}

TEST_F(AdminBrowsers, MonitorLogsStatementsWhileShown)
{
    auto *monitor = new TFormMonitor;
    forms << monitor;
    monitor->show();
    ASSERT_TRUE(SQLMonitorAssigned());
    EXPECT_TRUE(monitor->ToggleAction()->isChecked());

    // Saving and committing a new node gives the log at least two lines, an INSERT and the final
    // COMMIT.
    TFWPtr<TpdTree> node(TFWObject::Create<TpdTree>(session));
    node->SetName(QStringLiteral("Узел монитора"));
    node->SetParentID(TObjectID::fromInt(AdministrationFolderID));
    node->Save();
    session->Commit();
    const int lines = monitor->Log()->topLevelItemCount();
    ASSERT_GE(lines, 2);
    QTreeWidgetItem *last = monitor->Log()->topLevelItem(lines - 1);
    EXPECT_EQ(last->text(0), QStringLiteral("COMMIT"));
    EXPECT_EQ(last->text(1), session->ClassName() + QStringLiteral(" 1"));
    // The log moves its current item to the newest line.
    EXPECT_EQ(monitor->Log()->currentItem(), last);
    // A COMMIT carries no parameters, so it has no details.
    EXPECT_TRUE(monitor->Details(lines - 1).isEmpty());
    // There is no break, so the last INSERT wins; -1 means that none was logged.
    int insert = -1;
    for (int i = 0; i < lines; ++i) {
        if (monitor->Log()->topLevelItem(i)->text(0).startsWith(QStringLiteral("INSERT"), Qt::CaseInsensitive))
            insert = i;
    }
    ASSERT_GE(insert, 0);
    const QStringList details = monitor->Details(insert);
    // The first detail is the object's identifier, written without a space after the equals sign,
    // unlike the parameters that follow.
    EXPECT_EQ(details.value(0), QStringLiteral("ID =") + IDToStr(node->GetID()));
    EXPECT_TRUE(details.filter(QStringLiteral(" = Узел монитора")).size() == 1) << details.join('|').toStdString();

    // The memo shows the selected line and the caret.
    monitor->Log()->setCurrentItem(monitor->Log()->topLevelItem(insert));
    EXPECT_TRUE(monitor->Memo()->toPlainText().startsWith(monitor->Log()->topLevelItem(insert)->text(0)));
    EXPECT_EQ(monitor->CaretLabel()->text(), QStringLiteral("Line: 0,  Col: 0"));
    // Focus events are sent straight to the memo, so the result does not depend on real window
    // activation. With focus the caret is counted from 1; zeros mean that the memo has no focus.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(monitor->Memo(), &focusIn);
    EXPECT_EQ(monitor->CaretLabel()->text(), QStringLiteral("Line: 1,  Col: 1"));
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(monitor->Memo(), &focusOut);
    EXPECT_EQ(monitor->CaretLabel()->text(), QStringLiteral("Line: 0,  Col: 0"));

    // With the toggle up nothing is logged, and statements still run.
    monitor->ToggleAction()->setChecked(false);
    // The list has to query the database. Its positive count proves that the statement ran, and
    // the unchanged line count proves that it was not logged.
    TFWPtr<TpdTreeList> numbered(TpdTreeList::CreateNumbered(session));
    EXPECT_GT(numbered->GetCount(), 0);
    EXPECT_EQ(monitor->Log()->topLevelItemCount(), lines);
    monitor->ToggleAction()->setChecked(true);

    monitor->ClearLog();
    EXPECT_EQ(monitor->Log()->topLevelItemCount(), 0);

    // Closed, it logs nothing more and leaves no hook.
    monitor->close();
    EXPECT_FALSE(SQLMonitorAssigned());
    EXPECT_EQ(TFormMonitor::Current(), nullptr);
    numbered.reset(TpdTreeList::CreateNumbered(session));
    EXPECT_GT(numbered->GetCount(), 0);
    EXPECT_EQ(monitor->Log()->topLevelItemCount(), 0);
    EXPECT_EQ(TFormMonitor::SessionText(node.get()), QStringLiteral("TpdTree 0"));
}

TEST_F(AdminBrowsers, MonitorMasksSecrets)
{
    // The first two values are masked because of their names alone. "fvalue" depends on the object
    // passed along, and the byte array is left out, so five parameters give four lines.
    const TSQLMonitorParams params{{QStringLiteral("Fpassword"), QStringLiteral("hash")},
                                   {QStringLiteral("server_pass"), QStringLiteral("web")},
                                   {QStringLiteral("fvalue"), QStringLiteral("plain")},
                                   {QStringLiteral("name"), QStringLiteral("Анна")},
                                   {QStringLiteral("photo"), QByteArray("xx")}};
    EXPECT_EQ(MonitorDetails(QString(), &params, nullptr),
              (QStringList{QStringLiteral("Fpassword = *"), QStringLiteral("server_pass = *"),
                           QStringLiteral("fvalue = plain"), QStringLiteral("name = Анна")}));
    TFWPtr<TpdConstants> constant(TFWObject::Create<TpdConstants>(session));
    // The flag in memory is enough, the constant is never saved. With it set, the value that was
    // printed as "plain" above becomes an asterisk.
    constant->SetIsEncoded(1);
    const QStringList encoded = MonitorDetails(QStringLiteral("a.sql"), &params, constant.get());
    EXPECT_TRUE(encoded.contains(QStringLiteral("fvalue = *")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("FileName =a.sql")));
    EXPECT_TRUE(MonitorDetails(QString(), nullptr, nullptr).isEmpty());
}

TEST_F(AdminBrowsers, AboutBox)
{
    TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("SupportMail"), QStringLiteral("help@example.org"));
    // The address must be in the file before the about box is constructed, because the label is
    // checked before the window is shown.
    ini.UpdateFile();
    // Lives on the stack, so it must not be added to `forms`, whose windows TearDown deletes.
    TFormAbout about;
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(about.SupportLabel()->text().contains(QStringLiteral("mailto:help@example.org")));
    about.show();
    // Sent directly to the dialog, so no keyboard focus is needed. A key press accepts and closes
    // the box.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&about, &key);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
