// The reference books and settings of the document flow on a real database:
// registration and task-tree nodes, the mailing lists with their dialog,
// the record states, the finance setting, statuses, tasks and types.

#include "flow_forms_doc_fixture.h"

#include "model/flow_books.h"
#include "model/flow_pd_mail_export.h"
#include "process/flow_ref_forms.h"
#include "model/flow_registry.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "modal_run.h"
#include "scripted_dialogs.h"
#include "shell_session.h"
#include "shell_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Captions come back in column index order, which callers may rely on when they compare a slice of
// the result. With visibleOnly at its default, a column whose Visible flag is off is skipped, so
// its caption counts as absent.
QStringList ColumnCaptions(TGridView *grid, bool visibleOnly = true)
{
    QStringList captions;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (!visibleOnly || grid->Column(i).Visible)
            captions << grid->Column(i).Caption;
    return captions;
}

} // namespace

// Fixture for the reference book forms. Open and OpenSetting create a form on the fixture's
// session and hand it to Keep, which shows it and holds it in forms until TearDown. A test may
// therefore open several forms, close them, and still use the raw pointers it got back.
class FlowRefForms : public FlowTest
{
protected:
    // The order matters: the forms were created on the session, so they go before the base class
    // tears down its part. The user dialogs are reset because a test may have installed the
    // dialogs member, which dies with the fixture.
    void TearDown() override
    {
        forms.clear();
        SetUserDialogs(nullptr);
        FlowTest::TearDown();
    }

    // Creates a form of class F as a list with the given number and filter. The form receives a
    // raw pointer to the parameters, so their ownership passes on to Keep rather than ending with
    // this call.
    template<class F>
    F *Open(int listNumber = 0, const QVariant &filter = QVariant())
    {
        auto params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        auto *form =
            static_cast<F *>(TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session));
        // As the selection of a reference book gives it.
        form->ListController().ListNumber = listNumber;
        // Rows written behind the session's back are seen by its next transaction.
        session->Commit();
        return Keep(form, std::move(params));
    }

    // The setting form is created by key, without list parameters, so Keep gets a null pointer in
    // their place.
    TFormFlowConstants *OpenSetting()
    {
        return Keep(static_cast<TFormFlowConstants *>(TFormFlowConstants::Class().CreateKeyed(nullptr, "DEF", session)),
                    nullptr);
    }

    // Takes ownership of the form and its parameters, shows the form and returns it as a plain
    // pointer, valid until forms is cleared. Callers must not delete it.
    template<class F>
    F *Keep(F *form, std::unique_ptr<TParamsCxGrid> params)
    {
        // With this attribute on, Qt would delete the form on close() while the unique_ptr still
        // owned it. Off, a closed form is merely hidden, so a test can ask isVisible() after
        // closing it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Opened opened;
        opened.params = std::move(params);
        opened.form.reset(form);
        forms.push_back(std::move(opened));
        form->show();
        return form;
    }

    // Reads one field from every row the list's dataset gives, in the dataset's order. The walk
    // moves the form's own cursor and leaves it at the end, so a test that needs a current row has
    // to locate it again afterwards.
    static QStringList Column(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList values;
        TDataSet *data = list->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        return values;
    }

    // Inserts a state by plain SQL, so the form's own handling of new rows plays no part.
    // QString::arg replaces each occurrence of the lowest marker, so %1 fills both the identifier
    // and the code: id 61 gives the code 'K61'.
    void AddCondition(int id, int treeNum, const QString &name, int typeObject, int isAuto, int treeAdmin)
    {
        Direct(
            QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, code, type_object,"
                           " is_auto, is_tree_admin, owner) values (%1, %2, '%3', 'K%1', %4, %5, %6, 'ADMINISTRATOR')")
                .arg(id)
                .arg(treeNum)
                .arg(name)
                .arg(typeObject)
                .arg(isAuto)
                .arg(treeAdmin));
    }

    // A form together with the parameters it was created with. Members are destroyed in reverse
    // order of declaration, so the form goes first, while its parameters still exist; swapping the
    // two would turn that round.
    struct Opened
    {
        std::unique_ptr<TParamsCxGrid> params;
        std::unique_ptr<QWidget> form;
    };
    std::vector<Opened> forms;
    // Scripted answers to message boxes. They take effect only once a test passes them to
    // SetUserDialogs.
    ScriptedDialogs dialogs;
};

TEST_F(FlowRefForms, FormsRegisterWithTheirCaptionsNodesAndRevisions)
{
    // Expected values per form class: the caption held by the registry, the window title of a
    // created form, and the tree node. The two texts are separate, as TFlowMailExport shows:
    // "Адреса для рассылки" in the registry, "Список адресов" on the window.
    const struct
    {
        const char *className, *registered, *title;
        int node;
    } table[] = {
        {"TFormFlowAddress", "", "Адреса", 1005},
        {"TFlowMailExport", "Адреса для рассылки", "Список адресов", 1033},
        {"TFormFlowCondition", "", "Состояния", 1030},
        {"TFormFlowConstants", "", "Настройка бизнес-процессов", 1009},
        {"TFormFlowProcessStatus", "Статусы документов", "Статусы документов", 1034},
        {"TFormFlowProgram", "", "Программы (корвел2, корвел3) ", 19002},
        {"TFormTask", "", "Задачи ", 19003},
        {"TFormFlowType", "", "Тип бизнес-процесса", 1001},
    };
    for (const auto &row : table) {
        const QString name = QString::fromLatin1(row.className);
        const TFormClass *formClass = FindFormClass(name);
        ASSERT_NE(formClass, nullptr) << row.className;
        EXPECT_EQ(FormClassRegistry().Caption(name), QString::fromUtf8(row.registered)) << row.className;
        EXPECT_EQ(formClass->GetTreeID(), row.node) << row.className;
        EXPECT_EQ(formClass->GetPackageName(), QStringLiteral("flow_.bpl")) << row.className;
        // The count must be exactly 1, so a missing node fails the check and so does one entered
        // twice for the same form.
        EXPECT_EQ(
            Scalar(QStringLiteral("select count(*) from tree where num = %1 and form = '%2'").arg(row.node).arg(name))
                .toInt(),
            1)
            << row.className;
        // A bare form is enough to read the title, with no session or parameters given. The
        // unique_ptr frees it at the end of each round.
        std::unique_ptr<QWidget> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(row.title)) << row.className;
    }
    ASSERT_NE(FindDialogForm(QStringLiteral("TFlowMailExportDlg"), true), nullptr);
    EXPECT_EQ(DialogFormRegistry().Caption(QStringLiteral("TFlowMailExportDlg")),
              QStringLiteral("Адреса для рассылки"));

    // The comparison is exact, and the trailing space belongs to the expected text.
    EXPECT_EQ(TFormFlowConstants::GetRevision(), QStringLiteral("1.0 "));
    const QString address = TFormFlowAddress::GetRevision();
    EXPECT_FALSE(address.contains(QLatin1Char('$')) || address.contains(QStringLiteral("Revision:")));
    EXPECT_TRUE(address.endsWith(QStringLiteral("1.1")));
    EXPECT_TRUE(TFlowMailExportDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.6$")));
    EXPECT_TRUE(TFormTask::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
    EXPECT_EQ(TFormFlowCondition::GetRevision(), TFormBaseCxGrid::GetRevision());
}

TEST_F(FlowRefForms, ListsShowTheirColumnsAndRows)
{
    Direct("insert into flow_program (flow_program_id, kod, name, ver, short_name, owner) values (31, 'P1', "
           "'Корвел', '3', 'К3', 'ADMINISTRATOR')");
    Direct("insert into flow_type (flow_type_id, kod, name, short_name, owner) values (41, 7, 'Продажи', 'Пр', "
           "'ADMINISTRATOR')");

    auto *addresses = Open<TFormFlowAddress>();
    for (const char *caption : {"Путь", "ФИО", "Описание"})
        EXPECT_TRUE(ColumnCaptions(addresses->Grid()).contains(QString::fromUtf8(caption))) << caption;

    auto *mail = Open<TFlowMailExport>();
    const QStringList mailColumns = ColumnCaptions(mail->Grid());
    // After the row number.
    EXPECT_EQ(mailColumns.mid(1, 3), (QStringList{"Адрес", "Группа", "SmtpHost"}));
    // Looks through all columns, hidden ones too, and by field name rather than caption, so
    // renaming or hiding a password column would not satisfy the check.
    for (int i = 0; i < mail->Grid()->ColumnCount(); ++i)
        EXPECT_NE(mail->Grid()->Column(i).FieldName, QStringLiteral("Password")) << "no column shows the password";

    auto *programs = Open<TFormFlowProgram>();
    EXPECT_EQ(Column(programs, QStringLiteral("Ver")), QStringList{"3"});
    for (const char *caption : {"Наименование", "Версия", "Сокращение"})
        EXPECT_TRUE(ColumnCaptions(programs->Grid()).contains(QString::fromUtf8(caption))) << caption;

    auto *types = Open<TFormFlowType>();
    EXPECT_EQ(Column(types, QStringLiteral("ShortName")), QStringList{"Пр"});
    for (const char *caption : {"Код", "Полное наименование", "Краткое наименование"})
        EXPECT_TRUE(ColumnCaptions(types->Grid()).contains(QString::fromUtf8(caption))) << caption;

    auto *statuses = Open<TFormFlowProcessStatus>();
    TGridView *grid = statuses->Grid();
    const int status = grid->FindColumn(QStringLiteral("Status"));
    ASSERT_GE(status, 0);
    EXPECT_EQ(grid->Column(status).Caption, QStringLiteral("Ст."));
    EXPECT_EQ(grid->Column(status).Kind, TGridColumnKind::Image);
    QStringList texts;
    // Each item is written as value=text, so one comparison covers the numbers, the wording and
    // the order of the statuses.
    for (const TGridLookupItem &item : grid->Column(status).Items)
        texts << QString::number(item.Value.toInt()) + "=" + item.Text;
    EXPECT_EQ(texts, (QStringList{"1=В обработке", "2=Обработан", "3=В очереди на экспорт", "4=Экспортирован",
                                  "5=Импортирован", "6=Проведен"}));
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("NameHidden"))).Visible) << "name hidden";
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("IDHidden"))).Visible) << "identifier hidden";
    // Seven images have the indexes 0 to 6, which reaches the highest status value in the list
    // above.
    EXPECT_GE(grid->ImageCount(), 7);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, TasksOfAContactAndTheirProgramColumns)
{
    // Task 51 refers to program 31 and task 52 to none. Both must be listed, so a query that
    // dropped tasks without a program would lose "Склад".
    Direct("insert into flow_program (flow_program_id, kod, name, owner) values (31, 'P1', 'Корвел', 'ADMINISTRATOR')");
    Direct("insert into task (task_id, kod, name, pelmar_program_id, owner) values (51, 'T1', 'Учёт', 31, "
           "'ADMINISTRATOR')");
    Direct("insert into task (task_id, kod, name, owner) values (52, 'T2', 'Склад', 'ADMINISTRATOR')");
    auto *all = Open<TFormTask>();
    QStringList names = Column(all, QStringLiteral("Name"));
    // The test does not fix the order of the rows, so the names are sorted before comparing;
    // "Склад" precedes "Учёт" by character code.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Склад", "Учёт"}));
    TGridView *grid = all->Grid();
    const int program = grid->FindColumn(QStringLiteral("FlowProgram.Name"));
    ASSERT_GE(program, 0);
    EXPECT_EQ(grid->Column(program).Kind, TGridColumnKind::Button);
    EXPECT_EQ(grid->Column(program).Caption, QStringLiteral("Программа"));
    const int kod = grid->FindColumn(QStringLiteral("FlowProgram.Kod"));
    ASSERT_GE(kod, 0);
    EXPECT_TRUE(all->ListController().GridDataSet()->FieldByName(QStringLiteral("FlowProgram.Kod"))->ReadOnly());
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Info"))).Kind, TGridColumnKind::Memo);

    // List 1: the tasks of the contact the filter value names; a contact
    // without tasks of its own is offered every task.
    Direct("create table pelmar_employes_korvel (id numeric(18,0), task_id numeric(18,0), "
           "pelmar_employes_fio_contact_id numeric(18,0))");
    // Ties task 52 to contact 80. Contact 81 gets no row at all, which makes it the case where
    // every task is offered.
    Direct("insert into pelmar_employes_korvel values (1, 52, 80)");
    // Contact 80 is passed once as an identifier and once as text, and both must narrow the list
    // to "Склад". Contact 81 has no tasks, so the same list falls back to both names.
    const struct
    {
        QVariant contact;
        QStringList names;
    } contacts[] = {
        {QVariant::fromValue(TObjectID::fromInt(80)), {"Склад"}},
        {QStringLiteral("80"), {"Склад"}},
        {QStringLiteral("81"), {"Склад", "Учёт"}},
    };
    for (const auto &row : contacts) {
        QStringList shown = Column(Open<TFormTask>(1, row.contact), QStringLiteral("Name"));
        shown.sort();
        EXPECT_EQ(shown, row.names) << row.contact.toString().toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, ConditionsBandsListNumbersAndNewRows)
{
    // The first three states share node 1030 and type 1 and differ only in their flags: 61 has
    // none, 62 is automatic, 63 is for the administrator. State 64 differs in node and type, so
    // each filter below can be told apart by the names it returns.
    AddCondition(61, 1030, "Новый", 1, 0, 0);
    AddCondition(62, 1030, "Авто", 1, 1, 0);
    AddCondition(63, 1030, "Админ", 1, 0, 1);
    AddCondition(64, 2001, "Чужой", 0, 0, 0);

    auto *all = Open<TFormFlowCondition>();
    TGridView *grid = all->Grid();
    // An assertion that stops the test, since the lines below index bands 0 to 2.
    ASSERT_EQ(grid->BandCount(), 3);
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Состояния"));
    EXPECT_EQ(grid->Band(1).Caption, QStringLiteral("Настройка"));
    EXPECT_EQ(grid->Band(2).Caption, QStringLiteral("Прочее"));
    EXPECT_TRUE(grid->Band(1).Visible && grid->Band(2).Visible && grid->ShowBands());
    for (int i = 0; i < grid->ColumnCount(); ++i)
        EXPECT_FALSE(grid->Column(i).Movable) << grid->Column(i).Caption.toStdString();
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("IsBlocked"))).Kind, TGridColumnKind::Check);
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn(QStringLiteral("TreeNum"))), 1);
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn(QStringLiteral("ChangeTime"))), 2);
    QStringList kinds;
    for (const TGridLookupItem &item : grid->Column(grid->FindColumn(QStringLiteral("TypeCondition.ValueIndex"))).Items)
        kinds << item.Text;
    EXPECT_EQ(kinds,
              (QStringList{"", "Удален", "Добавление", "Копирование", "Импортирован", "Распечатан", "Экспортирован"}));
    const QList<TGridLookupItem> icons = grid->Column(grid->FindColumn(QStringLiteral("IconIndex"))).Items;
    // Stops the test on an empty list, because first() may not be called on one.
    ASSERT_FALSE(icons.isEmpty());
    EXPECT_EQ(icons.first().Value.toInt(), -1);
    const QStringList allNames = Column(all, QStringLiteral("Name"));
    for (const char *name : {"Новый", "Авто", "Админ", "Чужой"})
        EXPECT_TRUE(allNames.contains(QString::fromUtf8(name))) << name;

    // In lists 1 and 3 the second filter value selects on the automatic flag and a third value of
    // 1 lets administrator states in beside the ordinary ones. So {1030, 0, 1} gives 61 and 63,
    // {1030, 1, 1} gives 62, and {1, 0, 0} leaves just 61. Lists 2 and 4 take a bare node number.
    // The names are compared unsorted, so their order counts too.
    const struct
    {
        int list;
        QVariant filter;
        QStringList names;
    } lists[] = {
        {1, QVariantList{1030, 0, 1}, {"Новый", "Админ"}},
        {1, QVariantList{1030, 1, 1}, {"Авто"}},
        {2, 1030, {"Новый", "Авто", "Админ"}},
        {3, QVariantList{1, 0, 0}, {"Новый"}},
        {3, QVariantList{1, 0, 1}, {"Новый", "Админ"}},
        {4, 2001, {"Чужой"}},
    };
    for (const auto &row : lists) {
        auto *picker = Open<TFormFlowCondition>(row.list, row.filter);
        EXPECT_EQ(Column(picker, QStringLiteral("Name")), row.names) << "list " << row.list;
        // A picker shows the states only.
        EXPECT_FALSE(picker->Grid()->Band(1).Visible);
        EXPECT_FALSE(picker->Grid()->Band(2).Visible);
        EXPECT_FALSE(picker->Grid()->ShowBands());
        EXPECT_TRUE(picker->ListController().ViewOnly);
    }

    // A new row takes the node of the row that was current; posted without a
    // code it gets its identifier.
    ASSERT_TRUE(all->ListController().LocateID(64));
    // Reading the names left the cursor at the end, hence the locating first. Row 64 is the one
    // state on node 2001, so a new row stored with 2001 must have taken its node from the current
    // row and not from the form's own node, 1030.
    all->InsertExecute();
    TDataSet *data = all->ListController().GridDataSet();
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Добавленный"));
    all->SaveExecute();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // The identifier is generated on saving, so the row is found by its name and the expected code
    // is derived from the identifier read back.
    const QVariant id =
        Scalar(QStringLiteral("select flow_condition_id from flow_condition where name = 'Добавленный'"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Scalar(QStringLiteral("select tree_num from flow_condition where name = 'Добавленный'")).toInt(), 2001);
    EXPECT_EQ(Scalar(QStringLiteral("select code from flow_condition where name = 'Добавленный'")).toString(),
              QString::number(id.toLongLong()));
    // The open dataset must show the generated code as well, not just the stored row.
    EXPECT_EQ(data->FieldByName(QStringLiteral("Code"))->AsString(), QString::number(id.toLongLong()));
}

TEST_F(FlowRefForms, TheNodeOfAStateIsPickedFromTheNumberedNodesOrTyped)
{
    AddCondition(61, 1030, "Новый", 1, 0, 0);
    // The books open a form class the module registers (no registration of
    // the test's own lasts beyond it).
    class Books : public FlowPickers
    {
    public:
        // A node whose form is the states list.
        struct ListNode : Node
        {
            QString Form() const override { return QStringLiteral("TFormFlowCondition"); }
        };
        // The base class is still called, but its result is dropped. The node returned is the
        // shown member, renumbered to the requested number, so the pointer stays valid as long as
        // the pickers do and a later call changes what it points to.
        TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
        {
            FlowPickers::FindTreeNode(num, filterName);
            shown.num = num;
            return &shown;
        }
        ListNode shown;
    } pickers;
    IReferenceFormServices *previous = &ReferenceFormServices();
    SetReferenceFormServices(&pickers);
    // Runs on every way out, including the early return of a failed ASSERT. It is declared after
    // pickers and so runs before they are destroyed, which keeps the global services from pointing
    // at a dead local.
    const auto restore = qScopeGuard([previous] { SetReferenceFormServices(previous); });
    auto *form = Open<TFormFlowCondition>();
    TGridView *grid = form->Grid();
    const int column = grid->FindColumn(QStringLiteral("TreeNum"));
    ASSERT_GE(column, 0);
    EXPECT_EQ(grid->Column(column).Kind, TGridColumnKind::Button);
    ASSERT_TRUE(form->ListController().LocateID(61));
    // Reads the table itself, so the checks below see what was saved and not what the grid's
    // dataset holds.
    auto stored = [this] {
        return Scalar(QStringLiteral("select tree_num from flow_condition where flow_condition_id = 61")).toInt();
    };

    // Cancelled: the node stays.
    emit grid->columnButtonClicked(column, 0);
    // No answer is set for book 1002 yet, so the pick counts as cancelled. Comparing the whole
    // list also proves that the button asked exactly once.
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("1002 key Num list 0 filter  read-only")});
    form->SaveExecute();
    EXPECT_EQ(stored(), 1030);

    // Chosen: the node's number fills the field.
    pickers.answers[1002] = 6032;
    emit grid->columnButtonClicked(column, 0);
    TDataSet *data = form->ListController().GridDataSet();
    // Checked before saving, to separate the pick filling the field from the save writing it; the
    // table is read after SaveExecute.
    EXPECT_EQ(data->FieldByName(QStringLiteral("TreeNum"))->AsVariant().toInt(), 6032);
    form->SaveExecute();
    EXPECT_EQ(stored(), 6032);

    // Typed by hand it is kept as well.
    data->Edit();
    data->FieldByName(QStringLiteral("TreeNum"))->SetAsVariant(2001);
    form->SaveExecute();
    EXPECT_EQ(stored(), 2001);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, MailingListsRunTheirCommandsThroughTheDialog)
{
    Direct("insert into flow_mail_export (flow_mail_exp_id, frommail, address, owner) values (71, 'a@example.org', "
           "'to@example.org', 'ADMINISTRATOR')");
    auto *list = Open<TFlowMailExport>();
    ASSERT_EQ(Column(list, QStringLiteral("FromMail")), QStringList{"a@example.org"});

    // Edit: the dialog opens modified, so OK stores even an untouched record.
    const QVariant before = Scalar("select changetime from flow_mail_export where flow_mail_exp_id = 71");
    // The second callback starts the command that opens the dialog; the first works on the open
    // dialog and ends it with OK. A failed ASSERT in the first one leaves just that callback, not
    // the whole test.
    RunModal<TFlowMailExportDlg>(
        [&](TFlowMailExportDlg *dlg) {
            EXPECT_TRUE(dlg->windowTitle().contains(QStringLiteral("Export to e-mail")))
                << dlg->windowTitle().toStdString();
            EXPECT_TRUE(dlg->IsModified());
            ASSERT_EQ(dlg->Pages()->count(), 2);
            EXPECT_EQ(dlg->Pages()->tabText(0), QStringLiteral("E-mail details"));
            EXPECT_EQ(dlg->Pages()->tabText(1), QStringLiteral("Account properties"));
            // isHidden() tells whether the row itself was hidden. isVisible() would also be false
            // when the row merely sits on a tab page that is not current.
            EXPECT_FALSE(dlg->CopyRow()->isHidden()) << "the administrator sees the copy address";
            auto *password = dlg->findChild<QLineEdit *>(QStringLiteral("edPassword"));
            ASSERT_NE(password, nullptr);
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            dlg->btnOkClick();
        },
        [&] {
            list->EditExecute();
            return 0;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_NE(Scalar("select changetime from flow_mail_export where flow_mail_exp_id = 71"), before);

    // Add through the same dialog.
    RunModal<TFlowMailExportDlg>(
        [&](TFlowMailExportDlg *dlg) {
            dlg->DatasetHead()->FieldByName(QStringLiteral("FromMail"))->SetAsString(QStringLiteral("b@example.org"));
            dlg->btnOkClick();
        },
        [&] {
            list->InsertExecute();
            return 0;
        });
    EXPECT_EQ(Scalar("select count(*) from flow_mail_export where frommail = 'b@example.org'").toInt(), 1);
    // The list is not reopened by the test, so the added row has to reach it through the command
    // itself.
    EXPECT_EQ(Column(list, QStringLiteral("FromMail")).size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, TheMailDialogKeepsTheAttachmentTypeAndBuildsTheSignature)
{
    auto mail = MakeOwned(TFWObject::Create<TpdFlowMailExport>(session));
    mail->SetFromMail(QStringLiteral("me@example.org"));
    mail->SetTypeExport(matExcel);
    mail->Save();
    // Untouched, the list keeps the setting's type (it once fell back to PDF).
    RunModal<TFlowMailExportDlg>(
        [&](TFlowMailExportDlg *dlg) {
            EXPECT_EQ(dlg->AttachmentBox()->currentText(), QStringLiteral("Excel файл"));
            dlg->btnOkClick();
        },
        [&] { return ShowEditDialogInSession(TFlowMailExportDlg::Class(), mail.get(), emEdit, session); });
    // The dialog was given this same object, so its type is read straight from it after OK.
    EXPECT_EQ(mail->TypeExport(), matExcel);
    RunModal<TFlowMailExportDlg>(
        [&](TFlowMailExportDlg *dlg) {
            QStringList items;
            for (int i = 0; i < dlg->AttachmentBox()->count(); ++i)
                items << dlg->AttachmentBox()->itemText(i);
            EXPECT_EQ(items, (QStringList{"PDF файл", "Excel файл", "Word файл", "Jpeg файл"}));
            // The enumerator serves as a row index, so the order of the items in the box and the
            // values of the enumeration have to agree. The check after OK expects matJpeg back.
            dlg->AttachmentBox()->setCurrentIndex(matJpeg);
            // Only the address given: dashes, greeting and the mailto line.
            dlg->BuildSignature();
            const QString signature = dlg->DatasetHead()->FieldByName(QStringLiteral("Signature"))->AsString();
            EXPECT_EQ(signature.split(QStringLiteral("\r\n")),
                      (QStringList{"---------", "C уважением,", "  mailto: me@example.org"}));
            // Nine dashes take positions 0 to 8 and the line break 9 and 10, so 11 is the first
            // letter of the greeting. The Latin and Cyrillic letters look alike, so a retyped
            // literal could change it unnoticed.
            EXPECT_EQ(signature.at(11), QLatin1Char('C')) << "the Latin C";
            dlg->DatasetHead()->FieldByName(QStringLiteral("FromName"))->SetAsString(QStringLiteral("Иван"));
            dlg->DatasetHead()->FieldByName(QStringLiteral("FromCompany"))->SetAsString(QStringLiteral("ООО Ромашка"));
            // A second build replaces the first text instead of adding to it: the dashes and the
            // greeting occur once. The name goes before the mailto line and the company after it.
            dlg->BuildSignature();
            EXPECT_EQ(
                dlg->DatasetHead()->FieldByName(QStringLiteral("Signature"))->AsString().split("\r\n"),
                (QStringList{"---------", "C уважением,", "  Иван", "  mailto: me@example.org", "  ООО Ромашка"}));
            dlg->btnOkClick();
        },
        [&] { return ShowEditDialogInSession(TFlowMailExportDlg::Class(), mail.get(), emEdit, session); });
    EXPECT_EQ(mail->TypeExport(), matJpeg);
    EXPECT_TRUE(mail->Signature().contains(QStringLiteral("ООО Ромашка")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, TheFinanceSettingIsSavedAndAskedAboutOnClosing)
{
    // Needed before any form closes with a change pending, since the question asked then is
    // answered from the script.
    SetUserDialogs(&dialogs);
    auto *form = OpenSetting();
    EXPECT_FALSE(form->FinanceBox()->isChecked());
    EXPECT_TRUE(form->FinanceBox()->isEnabled()) << "the administrators' group may change it";
    EXPECT_FALSE(form->SaveButton()->isEnabled());
    EXPECT_FALSE(form->Changed());

    form->FinanceBox()->click();
    EXPECT_TRUE(form->Changed());
    EXPECT_TRUE(form->SaveButton()->isEnabled());
    // Qt ignores click() on a disabled button, which is why the enabled state is checked first.
    form->SaveButton()->click();
    EXPECT_FALSE(form->SaveButton()->isEnabled());
    EXPECT_FALSE(form->Changed());
    EXPECT_TRUE(IsFinProcessIn(session));
    EXPECT_EQ(Scalar("select count(*) from constants where kod = 'IS_FIN_PROCESS_IN' and fvalue = '1'").toInt(), 1)
        << "committed";

    // Cancel keeps the form; No gives the change up; Yes saves it.
    form->FinanceBox()->click();
    dialogs.answers = {mrCancel};
    form->close();
    EXPECT_TRUE(form->isVisible());
    // value(0) yields an empty string if no question was asked, so the check fails cleanly instead
    // of reading past the end of the list.
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Сообщение: Документ был изменён.\r\nСохранить изменения?"));
    dialogs.answers = {mrNo};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Scalar("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN'").toString(), QStringLiteral("1"));

    // A fresh form must load the stored 1, so its box starts checked. The click clears it, and Yes
    // stores "0" in the row rather than removing it.
    auto *again = OpenSetting();
    EXPECT_TRUE(again->FinanceBox()->isChecked());
    again->FinanceBox()->click();
    dialogs.answers = {mrYes};
    again->close();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(Scalar("select fvalue from constants where kod = 'IS_FIN_PROCESS_IN'").toString(), QStringLiteral("0"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FlowRefForms, AUserOutsideTheAdministratorsSeesButCannotChange)
{
    // The user has to be saved and committed before the login by name below. No group is assigned
    // to him, which leaves him outside the administrators.
    TFWPtr<TpdUserGroup> user(TFWObject::Create<TpdUserGroup>(session));
    user->SetName(QStringLiteral("IVAN"));
    user->SetGType(UserTypeUser);
    user->SetNewPassword(QStringLiteral("pw"));
    user->Save();
    session->Commit();
    LogIn(QStringLiteral("IVAN"));
    // Stops here if the login did not take effect, since the checks below mean nothing for an
    // administrator.
    ASSERT_FALSE(IsAdministrator());

    auto *form = OpenSetting();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->FinanceBox()->isEnabled());
    EXPECT_FALSE(form->SaveButton()->isEnabled());

    // Nor does the copy address of a mailing list show to him.
    auto mail = MakeOwned(TFWObject::Create<TpdFlowMailExport>(session));
    mail->Save();
    RunModal<TFlowMailExportDlg>(
        [&](TFlowMailExportDlg *dlg) {
            EXPECT_TRUE(dlg->CopyRow()->isHidden());
            // Ends the dialog as cancelled, without going through OK.
            dlg->done(erCancelled);
        },
        [&] { return ShowEditDialogInSession(TFlowMailExportDlg::Class(), mail.get(), emEdit, session); });
}
