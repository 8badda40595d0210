/*
 * Tests the forms that edit the program's constants, from the definitions in a catalogue file to
 * the rows of the constants table. The fixture writes the catalogue into a temporary reports
 * folder and sets a session user; a test then stores rows, opens an editor for a fake tree node,
 * types through the grid's model, confirms or closes the form and reads the table again. Scripted
 * dialogs give the user's answers and record the questions. The main session, the reports folder,
 * the packed mode and the hooks are program-wide, so the fixture resets them after each test. The
 * last test uses a form that loads and saves one constant itself.
 */
#include "constants_fixture.h"

#include "../../common/scripted_dialogs.h"
#include "../../forms/forms_fixture.h"
#include "filter/filter_grid.h"
#include "form_console.h"
#include "form_constants.h"
#include "form_registry.h"
#include "fw_services.h"
#include "txt/fw_codepage.h"
#include "script/shared_data.h"
#include "session/shell_constants.h"
#include "form_glue/shell_form_constants.h"
#include "shell_users.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The constants catalogue the editors read: id, kind, code, caption, hint,
// setting, required, condition, global, group, encoded, weight, main form, imported.
const char *const Catalogue =
    "1\t0\tREPORTS_FOLDER\tПапка отчетов\tГде лежат отчеты\t\t0\t\t1\tОБЩИЕ\t0\t1\t0\t0\r\n"
    "2\t0\tSCALE_TO\tМасштаб\t\t\t0\t\t0\tОБЩИЕ\t0\t3\t0\t0\r\n"
    "3\t0\tMAIL_PASSWORD\tПароль почты\t\t\t0\t\t1\tПОЧТА\t1\t2\t0\t0\r\n"
    "4\t2\tBOSS_USER\tРуководитель\t\t6060,TpdUserGroup,Name\t0\t\t1\tЛЮДИ\t0\t4\t0\t0\r\n";

// Each test starts with the four definitions of Catalogue and IVAN as the session's user. SCALE_TO
// is the one definition not marked global, so its value is stored as IVAN's own; the other three
// are common to all users.
class ConstantsEditors : public ConstantsDBTest
{
protected:
    ConstantsEditors()
        : ConstantsDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants"),
                           QStringLiteral("shell.tree"), QStringLiteral("shell.forms.constants"),
                           QStringLiteral("shell.forms.nsi"), QStringLiteral("shell.forms.reports")})
    {
    }

    void SetUp() override
    {
        // The base goes first, because the steps below work on its session.
        ConstantsDBTest::SetUp();
        RegisterShellFormConstants();
        SetMainSession(session);
        ivan = AddUser("IVAN");
        ObjectCacheClear();
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(ivan)));
        LoadSessionConstants(session);
        // Both globals are saved after the session's constants are loaded and before they are
        // overwritten, so TearDown gives back the values in force at this point.
        savedReports = ReportsFolder;
        savedPacked = PackedMode;
        // This must be the folder WriteCatalogue writes to, or the editors would not find the
        // definitions the tests count on.
        ReportsFolder = reports.path();
        PackedMode = false;
        WriteCatalogue(QString::fromUtf8(Catalogue));
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        // The dialogs and the file name hook are taken out first: one is a member of this fixture,
        // the other may hold references to a test's local variables, and neither may be called
        // after those are gone.
        SetUserDialogs(nullptr);
        SetFileNameHook(nullptr);
        ReportsFolder = savedReports;
        PackedMode = savedPacked;
        // Cleared before the base's TearDown, so the global does not outlast the session it points
        // to.
        SetMainSession(nullptr);
        ConstantsDBTest::TearDown();
    }

    // The catalogue is a Windows-1251 file of the reports folder.
    void WriteCatalogue(const QString &text)
    {
        QFile file(reports.filePath(QStringLiteral("Const.list")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }


    // An editor of the class, shown for a node whose FilterName lists groups.
    template<class F>
    F *Open(const QString &groups = QString())
    {
        // All forms of a test share this one node, so a second Open changes the groups under the
        // first form too. Check the first form before opening another.
        node.filterName = groups;
        // The form has no owner: the caller must delete it or keep it in a unique_ptr.
        auto *form = static_cast<F *>(F::Class().CreateKeyed(nullptr, QStringLiteral("test")));
        form->SetTreeNode(&node);
        form->show();
        return form;
    }

    // Param index of a code in the form's rows.
    static int Param(TFormBaseConstantsGrid *form, const QString &code)
    {
        // The result is -1 when the node's groups leave the code out.
        return form->Grid()->Model()->IndexOf(code);
    }
    static QString Text(TFormBaseConstantsGrid *form, const QString &code)
    {
        return form->Grid()->Model()->Text(Param(form, code));
    }
    // Types a value into a row as the cell editor does.
    static void Type(TFormBaseConstantsGrid *form, const QString &code, const QString &text)
    {
        TFilterGridModel *model = form->Grid()->Model();
        // setData takes a model index, not a param index, hence the conversion. ASSERT_TRUE works
        // only in a function returning void and leaves just this helper, not the calling test.
        ASSERT_TRUE(model->setData(model->IndexOfParam(Param(form, code)), text, Qt::EditRole));
    }

    QStringList Captions(TFormBaseConstantsGrid *form)
    {
        QStringList result;
        TFilterGridModel *model = form->Grid()->Model();
        for (int i = 0; i < model->Count(); ++i)
            result << model->RowCaption(i);
        return result;
    }

    qint64 ivan = 0;
    QTemporaryDir reports;
    QString savedReports;
    bool savedPacked = true;
    ScriptedDialogs dialogs;
    // 6122 is also the number under which the first test finds TFormBaseConstants3 in the task
    // tree.
    FakeTreeNode node{6122, 6122, nullptr};
};

TEST_F(ConstantsEditors, NodeGroupsChooseTheDefinitionsAndValuesShowDecoded)
{
    Stored("REPORTS_FOLDER", "/srv/reports");
    Stored("SCALE_TO", "90");                // a common value is not the user's own
    Stored("SCALE_TO", "125", ivan);
    // The third argument 0 stores a common value, and the 1 after it marks the value as encoded.
    Stored("MAIL_PASSWORD", EncodeConstValue("секрет"), 0, 1);

    EXPECT_EQ(Scalar("select form from tree where num = 6122").toString(), QStringLiteral("TFormBaseConstants3"))
        << "a new database reaches the editor from its task tree";
    EXPECT_EQ(Scalar("select count(*) from tree where form = 'TFormBaseNSI2' and num = 1000").toInt(), 2);
    EXPECT_EQ(Scalar("select form from tree where num = 6999").toString(), QStringLiteral("TFormBaseNsiInfo"));
    for (const auto &[num, form] :
         {std::pair{6114, "TFormBaseReportInfo"}, std::pair{6115, "TFormBaseReportColumn"},
          std::pair{6121, "TFormBaseReportInfoConst"}, std::pair{6123, "TFormBaseReportVColumn"}}) {
        EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = %1").arg(num)).toString(),
                  QString::fromLatin1(form));
        // The tree holds only a class name, so a node can open its form only if that name is
        // registered as well.
        EXPECT_NE(FindFormClass(QString::fromLatin1(form)), nullptr) << form;
    }
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBaseConstants3")), &TFormBaseConstants3::Class());

    std::unique_ptr<TFormBaseConstants3> all(Open<TFormBaseConstants3>());
    // An empty group list means no filter: all four definitions appear, and the heading stays
    // hidden.
    EXPECT_EQ(all->Grid()->Model()->Count(), 4);
    EXPECT_FALSE(all->Heading()->isVisible());

    std::unique_ptr<TFormBaseConstants3> form(Open<TFormBaseConstants3>(QStringLiteral("ОБЩИЕ,\r\nПОЧТА")));
    // ОБЩИЕ brings REPORTS_FOLDER and SCALE_TO, ПОЧТА brings MAIL_PASSWORD, which makes three. The
    // line break after the comma must not become part of the second group's name.
    EXPECT_EQ(form->Grid()->Model()->Count(), 3);
    EXPECT_EQ(Param(form.get(), QStringLiteral("BOSS_USER")), -1);
    EXPECT_TRUE(form->Heading()->isVisible());
    EXPECT_EQ(Text(form.get(), QStringLiteral("REPORTS_FOLDER")), QStringLiteral("/srv/reports"));
    // Both 90 (common) and 125 (IVAN's) are stored; a constant that is not global shows the user's
    // row.
    EXPECT_EQ(Text(form.get(), QStringLiteral("SCALE_TO")), QStringLiteral("125"));
    EXPECT_EQ(Text(form.get(), QStringLiteral("MAIL_PASSWORD")), QStringLiteral("секрет"));
    EXPECT_EQ(form->Grid()->Model()->Param(Param(form.get(), QStringLiteral("REPORTS_FOLDER")))->Info(),
              QStringLiteral("Где лежат отчеты (REPORTS_FOLDER)"));
    // Filling the rows and decoding the password must not count as a change, or closing would ask
    // to save.
    EXPECT_FALSE(form->Modified());
}

TEST_F(ConstantsEditors, OKStoresCommonOwnAndEncodedValuesAndTheProgramReadsThemAfresh)
{
    Stored("SCALE_TO", "125", ivan);
    Stored("REPORTS_FOLDER", "/old");
    // SetUp loaded the session's copy before these rows were stored, so it has to be loaded again
    // for the next check to see 125.
    LoadSessionConstants(session);
    EXPECT_EQ(GetUserConstStr("SCALE_TO"), QStringLiteral("125"));

    auto *form = Open<TFormBaseConstants3>();
    Type(form, QStringLiteral("SCALE_TO"), QStringLiteral("150"));
    Type(form, QStringLiteral("MAIL_PASSWORD"), QStringLiteral("пароль"));
    Type(form, QStringLiteral("REPORTS_FOLDER"), QString()); // an empty value deletes the constant
    EXPECT_TRUE(form->Modified());
    form->OKExecute();
    EXPECT_EQ(form->result(), int(mrOk));
    // OK is itself the decision to save, so the question asked on closing must not appear.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    delete form;

    EXPECT_EQ(StoredValue("SCALE_TO", 1).toString(), QStringLiteral("150"));
    EXPECT_EQ(StoredValue("SCALE_TO", 0), QVariant()) << "a user's own constant stays his own";
    EXPECT_EQ(StoredValue("MAIL_PASSWORD", 0, "is_encoded").toInt(), 1);
    EXPECT_EQ(StoredValue("MAIL_PASSWORD").toString(), EncodeConstValue(QStringLiteral("пароль")));
    // Without this check the line above would also pass if encoding returned its input unchanged.
    EXPECT_NE(StoredValue("MAIL_PASSWORD").toString(), QStringLiteral("пароль"));
    EXPECT_EQ(Rows("REPORTS_FOLDER"), 0);
    EXPECT_EQ(GetUserConstStr("SCALE_TO"), QStringLiteral("150")) << "the start-up copy is read afresh";
}

TEST_F(ConstantsEditors, OKPostsTheValueStillInTheOpenCellEditor)
{
    std::unique_ptr<TFormBaseConstants3> form(Open<TFormBaseConstants3>(QStringLiteral("ОБЩИЕ")));
    // focusWidget() below gives the cell editor only while its window is the active one.
    QApplication::setActiveWindow(form.get());
    TFilterGridModel *model = form->Grid()->Model();
    const QModelIndex cell = model->IndexOfParam(Param(form.get(), QStringLiteral("REPORTS_FOLDER")));
    form->Grid()->setFocus();
    form->Grid()->setCurrentIndex(cell);
    form->Grid()->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The text is now in the line editor alone, not in the model. OKExecute has to post it before
    // saving, or the old value would be stored.
    editor->setText(QStringLiteral("/typed"));
    form->OKExecute();
    EXPECT_EQ(StoredValue("REPORTS_FOLDER").toString(), QStringLiteral("/typed"));
}

TEST_F(ConstantsEditors, OlderEditorMarksCaptionsAndKeepsEncodedConstantsEncoded)
{
    Stored("MAIL_PASSWORD", EncodeConstValue("old"), 0, 1);
    auto *form = Open<TFormBaseConstants2>(QStringLiteral("ОБЩИЕ,ПОЧТА"));
    // This editor puts the kind of constant before the caption: "1. Личные" for SCALE_TO, which is
    // not global, and "3. Общие" for the global MAIL_PASSWORD.
    EXPECT_EQ(form->Grid()->Model()->RowCaption(Param(form, QStringLiteral("SCALE_TO"))),
              QStringLiteral("1. Личные: Масштаб"));
    EXPECT_EQ(form->Grid()->Model()->RowCaption(Param(form, QStringLiteral("MAIL_PASSWORD"))),
              QStringLiteral("3. Общие:   Пароль почты"));
    EXPECT_EQ(Text(form, QStringLiteral("MAIL_PASSWORD")), QStringLiteral("old"));
    Type(form, QStringLiteral("MAIL_PASSWORD"), QStringLiteral("new"));
    form->OKExecute();
    delete form;
    EXPECT_EQ(StoredValue("MAIL_PASSWORD", 0, "is_encoded").toInt(), 1);
    EXPECT_EQ(StoredValue("MAIL_PASSWORD").toString(), EncodeConstValue(QStringLiteral("new")));
}

TEST_F(ConstantsEditors, ReferenceConstantsShowTheRecordAndStoreItsIdentifier)
{
    Stored("BOSS_USER", QString::number(ivan));
    auto *form = Open<TFormBaseConstants3>(QStringLiteral("ЛЮДИ"));
    const int boss = Param(form, QStringLiteral("BOSS_USER"));
    // The setting "6060,TpdUserGroup,Name" makes the row show the user's name, while the row's
    // identifier keeps the number that is stored.
    EXPECT_EQ(form->Grid()->Model()->Text(boss), QStringLiteral("IVAN"));
    EXPECT_EQ(form->Grid()->Model()->RowID(boss), QString::number(ivan));
    form->OKExecute(); // nothing changed: nothing written
    delete form;
    EXPECT_EQ(StoredValue("BOSS_USER").toString(), QString::number(ivan));

    // Written straight to the table, past the form, to get a reference that points to no record.
    Direct(QStringLiteral("update constants set fvalue = '0' where kod = 'BOSS_USER'"));
    form = Open<TFormBaseConstants3>();
    EXPECT_EQ(Text(form, QStringLiteral("BOSS_USER")), QString()) << "identifier 0 shows an empty row";
    // A change in another row is needed so that OK has something to save. BOSS_USER is not
    // touched, yet its empty text is saved along with the rest and removes its row.
    Type(form, QStringLiteral("SCALE_TO"), QStringLiteral("100"));
    form->OKExecute();
    delete form;
    EXPECT_EQ(Rows("BOSS_USER"), 0) << "the empty text deletes the constant";
}

TEST_F(ConstantsEditors, ClosingAsksOnlyAfterChangesAndCancelKeepsTheForm)
{
    auto *form = Open<TFormBaseConstants3>();
    form->close();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no changes, no question";
    delete form;

    form = Open<TFormBaseConstants3>();
    Type(form, QStringLiteral("SCALE_TO"), QStringLiteral("110"));
    // Answers are used up in order: Cancel for the first close, No for the second.
    dialogs.answers = {mrCancel, mrNo};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Сохранить изменения?")});
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows("SCALE_TO"), 0) << "No closes without saving";
    delete form;

    form = Open<TFormBaseConstants3>();
    Type(form, QStringLiteral("SCALE_TO"), QStringLiteral("110"));
    dialogs.answers = {mrYes};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StoredValue("SCALE_TO", 1).toString(), QStringLiteral("110"));
    delete form;
}

TEST_F(ConstantsEditors, CtrlEnterPressesOK)
{
    auto *form = Open<TFormBaseConstants3>();
    Type(form, QStringLiteral("SCALE_TO"), QStringLiteral("140"));
    QApplication::setActiveWindow(form);
    form->Grid()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // The key goes to the grid, which has the focus in normal use, and must still reach the form's
    // OK.
    QApplication::sendEvent(form->Grid(), &press);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), int(mrOk));
    EXPECT_EQ(StoredValue("SCALE_TO", 1).toString(), QStringLiteral("140"));
    delete form;
}

TEST_F(ConstantsEditors, ExportWritesTheRowsAndACancelledQuestionNothing)
{
    Stored("REPORTS_FOLDER", "/srv/<reports>");
    QString answer;
    // The hook holds answer by reference, so later assignments change what the next question
    // returns. While it is empty, the question counts as cancelled.
    SetFileNameHook([&](TFileDialogKind, const QString &, const QString &) { return answer; });
    std::unique_ptr<TFormBaseConstants3> form(Open<TFormBaseConstants3>(QStringLiteral("ОБЩИЕ")));
    form->ExportExecute(TFormBaseConstants3::TExportKind::Xml);
    EXPECT_EQ(QDir(reports.path()).entryList({QStringLiteral("*.xml")}, QDir::Files).size(), 0);

    for (const auto &[kind, name] : {std::pair{TFormBaseConstants3::TExportKind::Xml, "out"},
                                     std::pair{TFormBaseConstants3::TExportKind::Excel, "out"},
                                     std::pair{TFormBaseConstants3::TExportKind::Html, "out"}}) {
        // The name has no suffix; each export adds its own, so one name gives out.xml, out.xls and
        // out.html.
        answer = reports.filePath(QString::fromLatin1(name));
        form->ExportExecute(kind);
    }
    for (const char *suffix : {"xml", "xls", "html"}) {
        QFile file(reports.filePath(QStringLiteral("out.") + QString::fromLatin1(suffix)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << suffix;
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Папка отчетов"))) << suffix;
        // The stored "/srv/<reports>" has to be escaped in all three formats, the xls file
        // included, since it is read here as markup text too.
        EXPECT_TRUE(text.contains(QStringLiteral("/srv/&lt;reports&gt;"))) << suffix;
    }
}

// A module's own constants form: one line editor for one constant.
class TFormTestConstants : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormTestConstants, TFormBaseConstants)

public:
    explicit TFormTestConstants(QWidget *owner = nullptr) : TFormBaseConstants(owner)
    {
        edit = new QLineEdit(ClientArea());
        // textEdited is sent for the user's typing but not for setText(), so filling the field in
        // LoadConstants does not mark the form as changed.
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    }
    void LoadConstants(TDMSession *) override { edit->setText(GetConstStr(QStringLiteral("REPORTS_FOLDER"))); }
    void SaveConstants(TDMSession *) override
    {
        // Lets a test make a save fail; it throws before anything is set.
        if (edit->text() == QLatin1String("fail"))
            throw Exception(QStringLiteral("отказ"));
        SetConstStr(QStringLiteral("REPORTS_FOLDER"), edit->text());
    }
    QLineEdit *edit;
};

// Overrides neither loading nor saving, to show what the base does with such a form.
class TFormBareConstants : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormBareConstants, TFormBaseConstants)

public:
    using TFormBaseConstants::TFormBaseConstants;
};

TEST_F(ConstantsEditors, ModuleFormSavesInATransactionAndAsksOnClose)
{
    Stored("REPORTS_FOLDER", "/a");
    // LoadConstants reads the session's copy through GetConstStr, not the table, so the row just
    // stored must be loaded first.
    LoadSessionConstants(session);
    auto *form = static_cast<TFormTestConstants *>(TFormTestConstants::Class().CreateKeyed(nullptr, "t"));
    form->show();
    EXPECT_EQ(form->edit->text(), QStringLiteral("/a"));
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    form->edit->setText(QStringLiteral("/b"));
    // setText() does not send this signal, so the test sends it to act as a typing user.
    emit form->edit->textEdited(QStringLiteral("/b"));
    EXPECT_TRUE(form->BtnSave()->isEnabled());
    form->BtnSave()->click();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(StoredValue("REPORTS_FOLDER").toString(), QStringLiteral("/b"));

    // Set by hand, because the setText() below leaves the form unmarked and close() would then ask
    // nothing.
    form->SetModified(true);
    form->edit->setText(QStringLiteral("fail"));
    QStringList errors;
    // The error of the failed save arrives at this handler and does not leave close() as an
    // exception, so the test can go on to check the form.
    SetExceptionHandler([&](const QString &text) { errors << text; });
    dialogs.answers = {mrYes};
    form->close();
    SetExceptionHandler(nullptr);
    EXPECT_EQ(errors, QStringList{QStringLiteral("отказ")});
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Сообщение: Сохранить изменения?")});
    EXPECT_TRUE(form->isVisible()) << "a failed save keeps the form open";
    EXPECT_EQ(StoredValue("REPORTS_FOLDER").toString(), QStringLiteral("/b"));
    // The form still counts as changed after the failed save, so closing asks again; No gives up
    // the edit.
    dialogs.answers = {mrNo};
    form->close();
    EXPECT_FALSE(form->isVisible());
    delete form;

    try {
        // The form is never shown, so the error proves that CreateKeyed itself loads the
        // constants. A form's controls must therefore exist by the end of its constructor, as edit
        // does above.
        delete TFormBareConstants::Class().CreateKeyed(nullptr, "t");
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Procedure LoadConstants is not defined!"));
    }
}

} // namespace

#include "tst_form_constants.moc"
