// "Параметры фискального регистратора" on the offscreen platform against the
// fake register: the status beside the database's totals, the rights, the
// set-up steps in the developer mode, the port kept for the server program,
// the clock, the reports, and the stand-in server program started, found
// and restarted.

#include "cd_register_fixture.h"
#include "fin_forms_fixture.h"

#include "cashdesk_module.h"
#include "fiscal/fin_fiscal.h"
#include "forms/cd_fiscal_operation_dlg.h"
#include "forms/cd_register_params.h"
#include "login/login_frame.h"
#include "register/cd_server_control.h"
#include "session/shell_state.h"
#include "txt/fw_pd_txt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>

namespace {

class RegisterWindow : public FinFormsTest, public RegisterWire
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        ASSERT_TRUE(programDir.isValid());
        SetProgramFolder(programDir.path());
        WriteSettings(QString());
        server.ScriptWorkingRegister();
        previousServer = FiscalServer;
        FiscalServer.host = QStringLiteral("127.0.0.1");
        FiscalServer.port = server.port;
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            notices << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
    }

    void TearDown() override
    {
        DeveloperMode = false;
        SetTrayHintHandler(nullptr);
        FiscalServer = previousServer;
        FinFormsTest::TearDown();
        SetProgramFolder(QString());
    }

    void WriteSettings(const QString &serverPath)
    {
        QFile file(programDir.filePath(QStringLiteral("Settings.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[Fr]\nFrServ=%1\nReadTimeout=2000\nConnectTimeout=2000\nCashierPassword=%2\n"
                                  "AdministratorPassword=%3\nProgrammerPassword=%4\n")
                       .arg(serverPath, ProtectSecret(QStringLiteral("1111")), ProtectSecret(QStringLiteral("2222")),
                            ProtectSecret(QStringLiteral("3333")))
                       .toUtf8());
    }

    void JoinGroup(const QString &group)
    {
        static int id = 950;
        ++id;
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (%1, '%2', '8')")
                   .arg(id)
                   .arg(group));
        Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) "
                              "select %1, %1, group_id from user_groups where name = 'ADMINISTRATOR'")
                   .arg(id));
        LogIn(QStringLiteral("ADMINISTRATOR"));
    }

    TFormBaseSalesRegisterParams *OpenWindow() { return Journal<TFormBaseSalesRegisterParams>(); }

    QStringList StatusRows(QTreeWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
        return rows;
    }

    // The five rests of the fake's register, USD with 100 in it, and one
    // printed operation so that a payment slot is offered.
    void SetUpRests()
    {
        int section = 0;
        for (const char *code : {"BYR", "USD", "EUR", "RUB", "GBP"}) {
            TFWPtr<TpdFiscalRest> rest(New<TpdFiscalRest>());
            rest->SetRegisterNum(QStringLiteral("FAKE-0001"));
            rest->SetCurrencyKod(QString::fromLatin1(code));
            rest->SetSection(++section);
            if (section == 2) {
                rest->SetPSumm(100);
                rest->SetPSummNde(300);
            }
            rest->Save();
            if (section == 2) {
                TFWPtr<TpdFiscalOperations> printed(New<TpdFiscalOperations>());
                printed->SetRegisterNum(QStringLiteral("FAKE-0001"));
                printed->SetCurrencyKod(QStringLiteral("USD"));
                printed->SetTypeOpl(1);
                printed->SetFiscalRestID(rest->GetID());
                printed->Save();
            }
        }
        session->Commit();
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                              "(9001, '2020-01-01', -840, 3.0, 1, 2)"));
    }

    double Rest(const char *code, const char *column = "psumm")
    {
        return Scalar(QStringLiteral("select %1 from fiscal_rest where register_num = 'FAKE-0001' and "
                                     "currency_kod = '%2'")
                          .arg(QString::fromLatin1(column), QString::fromLatin1(code)))
            .toDouble();
    }

    // Runs the correction dialog that open opens; act fills it and closes it.
    void InDialog(const std::function<void(TFormFiscalOperationsDlg *)> &act, const std::function<void()> &open)
    {
        RunWithModal<TFormFiscalOperationsDlg, int>(
            [&](TFormFiscalOperationsDlg *dialog) {
                act(dialog);
                // Left open: closed without keeping the changes.
                if (dialog->isVisible()) {
                    dialogs.answers << mrNo;
                    dialog->CancelButton()->click();
                }
            },
            [&] {
                open();
                return 0;
            });
    }

    bool HasNotice(const QString &text) const
    {
        for (const QString &notice : notices)
            if (notice.contains(text))
                return true;
        return false;
    }

    QTemporaryDir programDir;
    TFiscalServerSettings previousServer;
    QStringList notices;
};

} // namespace

// The status table, the register's version, clock and counters and the
// database's totals, in the window's order; the main window hears of the
// connection.
TEST_F(RegisterWindow, ShowsTheRegistersStatus)
{
    auto *form = OpenWindow();
    const QStringList rows = StatusRows(form->StatusList());
    ASSERT_EQ(rows.size(), 21) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows.at(0), QStringLiteral("Регистратор №=FAKE-0001"));
    EXPECT_EQ(rows.at(4), QStringLiteral("Тип зарегистрированного пользователя=Кассир"));
    EXPECT_EQ(rows.at(5), QStringLiteral("Смена=ОТКРЫТА"));
    EXPECT_EQ(rows.at(8), QStringLiteral("Регистрационный номер=R-FAKE"));
    EXPECT_EQ(rows.at(15), QStringLiteral("Версия ПО ФР=FAKE 1.0"));
    EXPECT_TRUE(rows.at(16).startsWith(QStringLiteral("Дата/время ФР=")));
    EXPECT_EQ(rows.at(19), QStringLiteral("Нарастающий итог по счетчику 1 (по данным СКС)=0"));
    EXPECT_EQ(form->RegisterNumberEdit()->text(), QStringLiteral("FAKE-0001"));
    EXPECT_TRUE(HasNotice(QStringLiteral("Подключен фискальный регистратор № FAKE-0001|1")));
    // Without the developer mode the modes are shown, never switched.
    EXPECT_EQ(form->ScsButton()->text(), QStringLiteral("Неинициализирован"));
    EXPECT_EQ(form->FrButton()->text(), QStringLiteral("Фискальный режим"));
    for (QPushButton *mode : {form->ScsButton(), form->DBButton(), form->FrButton()})
        EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(form->TestFiscalButton()->isHidden());

    // A lost server leaves the rows and asks to restart it.
    server.Script(25, Reply{QByteArray(), false, true});
    notices.clear();
    form->RefreshStatus();
    EXPECT_EQ(StatusRows(form->StatusList()), rows);
    EXPECT_TRUE(HasNotice(QStringLiteral("Внимание!|Ошибка соединения. Перезапустите сервер\r\n")))
        << notices.join(QLatin1Char('\n')).toStdString();
}

// The operator passwords are read only in their protected form; one in the
// clear counts as none.
TEST_F(RegisterWindow, PasswordsAreReadOnlyProtected)
{
    TSalesRegisterSettings settings = ReadSalesRegisterSettings();
    EXPECT_EQ(settings.Password(TFrRole::Cashier), QStringLiteral("1111"));
    EXPECT_EQ(settings.Password(TFrRole::Programmer), QStringLiteral("3333"));
    QFile file(programDir.filePath(QStringLiteral("Settings.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("2222"));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Fr]\nCashierPassword=1111\nReadTimeout=50\n");
    file.close();
    settings = ReadSalesRegisterSettings();
    EXPECT_TRUE(settings.Password(TFrRole::Cashier).isEmpty());
    EXPECT_EQ(settings.timeouts.readMs, 50);
    EXPECT_EQ(settings.timeouts.connectMs, 5000);
}

// Outside both register groups there is no side bar and no operations page;
// only the register's administrators see the connection's parameters.
TEST_F(RegisterWindow, RightsShapeTheWindow)
{
    auto *plain = OpenWindow();
    EXPECT_TRUE(plain->SideBar()->isHidden());
    EXPECT_FALSE(plain->Pages()->isTabVisible(1));
    EXPECT_TRUE(plain->ConnectionGroup()->isHidden());

    JoinGroup(QStringLiteral("FRPOWERUSERS"));
    auto *power = OpenWindow();
    EXPECT_FALSE(power->SideBar()->isHidden());
    EXPECT_TRUE(power->Pages()->isTabVisible(1));
    EXPECT_TRUE(power->ConnectionGroup()->isHidden());

    JoinGroup(QStringLiteral("FRADMINISTRATORS"));
    auto *admin = OpenWindow();
    EXPECT_FALSE(admin->ConnectionGroup()->isHidden());
    QStringList shown;
    for (const QLineEdit *edit : admin->ConnectionGroup()->findChildren<QLineEdit *>())
        shown << edit->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("127.0.0.1"), QString::number(server.port)}));
}

// In the developer mode the register is set up (five rests) and the database
// switched to the fiscal mode; each step says so and commits.
TEST_F(RegisterWindow, DeveloperSetsTheRegisterUp)
{
    DeveloperMode = true;
    auto *form = OpenWindow();
    EXPECT_FALSE(form->TestFiscalButton()->isHidden());
    ASSERT_TRUE(form->ScsButton()->isEnabled());
    EXPECT_FALSE(form->DBButton()->isEnabled());
    form->ScsButton()->click();
    EXPECT_TRUE(HasNotice(QStringLiteral("Фискальный регистратор № FAKE-0001 инициализирован|1")));
    EXPECT_EQ(form->ScsButton()->text(), QStringLiteral("Инициализирован"));
    EXPECT_FALSE(form->ScsButton()->isEnabled());
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"), QStringLiteral("register_num = 'FAKE-0001'")), 5);
    ASSERT_TRUE(form->DBButton()->isEnabled());
    form->DBButton()->click();
    EXPECT_EQ(form->DBButton()->text(), QStringLiteral("Фискальный режим"));
    EXPECT_FALSE(form->DBButton()->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // A silent register after the ping: the step's own notice, nothing kept.
    server.Script(19, Reply{QByteArray(), false, true});
    notices.clear();
    form->btScsModeClick();
    EXPECT_TRUE(HasNotice(QStringLiteral("Внимание!|Ошибка инициализации. Перезапустите сервер\r\n")));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest")), 5);
}

// "Проверить" keeps the chosen port for the server program and reads the
// register anew.
TEST_F(RegisterWindow, CheckKeepsThePortForTheServer)
{
    auto *form = OpenWindow();
    EXPECT_EQ(form->PortCombo()->currentText(), QStringLiteral("1"));
    form->PortCombo()->setCurrentIndex(2);
    server.Clear();
    form->bCheckFRParamsClick();
    EXPECT_EQ(TFormBaseSalesRegisterParams::StoredPort(), 3);
    EXPECT_EQ(server.Commands().value(0), 25);
    auto *again = OpenWindow();
    EXPECT_EQ(again->PortCombo()->currentText(), QStringLiteral("3"));
}

// The clock from the register's time, the notice after it; the X report by
// the administrator.
TEST_F(RegisterWindow, ClockAndReportsFromTheSideBar)
{
    JoinGroup(QStringLiteral("FRADMINISTRATORS"));
    auto *form = OpenWindow();
    form->RunDateTimeDialog = [](TFormbaseSalesRegisterDateTimeDlg &dialog) {
        dialog.RegisterButton()->setChecked(true);
        dialog.TimeEdit()->setTime(QTime(11, 22, 33));
        return true;
    };
    server.Clear();
    form->SideItem(QStringLiteral("Дата/время"))->click();
    EXPECT_TRUE(server.Commands().contains(28));
    EXPECT_TRUE(server.Received().contains(I(28) + I(QDate::currentDate().day())));
    EXPECT_TRUE(server.Received().contains(I(11) + I(22) + I(33)));
    EXPECT_TRUE(HasNotice(QStringLiteral("Время ФР успешно установлено!|1")));

    server.Clear();
    form->SideItem(QStringLiteral("X-отчет"))->click();
    const QList<qint32> commands = server.Commands();
    EXPECT_EQ(commands.mid(0, 6), (QList<qint32>{19, 27, 1, 7, 6, 17}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "Запустить" starts the configured program, finds it running the next time,
// "Перезапуск" ends it and starts it anew; a missing file is reported.
TEST_F(RegisterWindow, StartsFindsAndRestartsTheServerProgram)
{
    const QString program = QStringLiteral(FAKE_FR_PROGRAM);
    ASSERT_TRUE(QFileInfo::exists(program));
    // The stand-in listens on a port of its own, away from the test's fake.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 freePort = probe.serverPort();
    probe.close();
    qputenv("KORVEL_FAKE_FR_PORT", QByteArray::number(freePort));

    WriteSettings(programDir.filePath(QStringLiteral("missing")));
    auto *form = OpenWindow();
    form->qrbButton1Click();
    EXPECT_TRUE(HasNotice(QStringLiteral("Ошибка запуска сервера\r\nФайл ") +
                          programDir.filePath(QStringLiteral("missing")) + QStringLiteral(" не найден|3")));
    // Nothing of ours runs it: the restart does nothing and says nothing.
    notices.clear();
    WriteSettings(program);
    auto *configured = OpenWindow();
    notices.clear();
    configured->btFrRestartClick();
    EXPECT_TRUE(notices.isEmpty());

    configured->qrbButton1Click();
    EXPECT_TRUE(HasNotice(QStringLiteral("Сервер фискального регистратора запущен|1")));
    // The server starts and ends in its own time on a loaded machine.
    const auto waitFor = [&program](const std::function<bool(qint64)> &done) {
        qint64 pid = 0;
        QTest::qWaitFor([&] { return done(pid = FindServerProcess(program)); }, 60000);
        return pid;
    };
    const qint64 first = waitFor([](qint64 pid) { return pid != 0; });
    ASSERT_NE(first, 0);
    const auto killAtEnd = qScopeGuard([&] {
        if (const qint64 pid = FindServerProcess(program))
            ::kill(pid_t(pid), SIGKILL);
    });
    configured->qrbButton1Click();
    EXPECT_TRUE(HasNotice(QStringLiteral("Сервер фискального регистратора уже запущен|1")));
    configured->btFrRestartClick();
    EXPECT_TRUE(HasNotice(QStringLiteral("Сервер фискального регистратора перезапущен|1")));
    const qint64 second = waitFor([first](qint64 pid) { return pid != 0 && pid != first; });
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
}

// Only a correction record (record type 1) is deleted from the operations;
// printed operations and checks booked without printing stay.
TEST_F(RegisterWindow, OnlyCorrectionRecordsAreDeleted)
{
    TObjectID ids[3];
    for (int type : {0, 1, 2}) {
        TFWPtr<TpdFiscalOperations> operation(New<TpdFiscalOperations>());
        operation->SetRegisterNum(QStringLiteral("FAKE-0001"));
        operation->SetTypeRec(type);
        operation->SetPSumm(10 + type);
        operation->Save();
        ids[type] = operation->GetID();
    }
    JoinGroup(QStringLiteral("FRADMINISTRATORS"));
    auto *form = OpenWindow();
    form->ListController().ConfirmDelete = false;
    form->OperationsListClick();
    for (int type : {0, 2, 1}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(form->ListController().LocateID(IDToStr(ids[type])));
        form->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
        session->Commit();
        EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                       QStringLiteral("fiscal_operations_id = %1").arg(IDToStr(ids[type]))),
                  type == 1 ? 0 : 1);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "Корректировка" reads the register anew and opens a correction beside its
// counters; the record is typed 1 with the chosen slot and operation, its
// rate and national value come from the database, and its amount goes into
// the register's rest in its currency, committed. An edit moves the amount,
// a deletion takes it back out.
TEST_F(RegisterWindow, CorrectionsBookIntoTheRests)
{
    SetUpRests();
    JoinGroup(QStringLiteral("FRADMINISTRATORS"));
    auto *form = OpenWindow();
    QStringList shown;
    InDialog(
        [&](TFormFiscalOperationsDlg *dialog) {
            EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("Фискальная операция")));
            EXPECT_EQ(dialog->RegisterCombo()->currentText(), QStringLiteral("FAKE-0001"));
            EXPECT_EQ(dialog->TypeOperCombo()->count(), 13);
            EXPECT_TRUE(dialog->TypeOperCombo()->itemText(0).isEmpty());
            for (int i = 0; i < 4; ++i)
                shown << dialog->CounterEdit(i)->text();
            dialog->CurrencyCombo()->setCurrentText(QStringLiteral("USD"));
            dialog->TypeOperCombo()->setCurrentIndex(5);
            dialog->SummEdit()->setText(QStringLiteral("12,5"));
            emit dialog->SummEdit()->editingFinished();
            EXPECT_EQ(dialog->CourseEdit()->text(), QStringLiteral("3"));
            EXPECT_EQ(dialog->SummNdeEdit()->text(), WithDecimalSeparator(QStringLiteral("37,5")));
            dialog->OkButton()->click();
            EXPECT_FALSE(dialog->isVisible());
        },
        [&] { form->SideItem(QStringLiteral("Корректировка"))->click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The fake's counters and the database's (the printed operation's 0).
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.at(0), FloatToStrSep(form->IncAmount1, QLatin1Char(',')));
    EXPECT_EQ(shown.at(2), QStringLiteral("0"));
    const QString correction = QStringLiteral("ftype = 1 and type_opl = 1 and type_oper = 5 and psumm = 12.5 and "
                                              "psumm_nde = 37.5 and course = 3 and currency_kod = 'USD' and "
                                              "register_num = 'FAKE-0001'");
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), correction), 1);
    EXPECT_DOUBLE_EQ(Rest("USD"), 112.5);
    EXPECT_DOUBLE_EQ(Rest("USD", "psumm_nde"), 337.5);

    // A printed operation is not edited by hand: no dialog opens.
    form->OperationsListClick();
    const QString printed =
        Scalar(QStringLiteral("select fiscal_operations_id from fiscal_operations where ftype = 0")).toString();
    ASSERT_TRUE(form->ListController().LocateID(printed));
    bool dialogShown = false;
    QTimer::singleShot(0, [&dialogShown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->hide();
        }
    });
    form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);

    // The edit counts the new amount once.
    const QString id =
        Scalar(QStringLiteral("select fiscal_operations_id from fiscal_operations where ftype = 1")).toString();
    ASSERT_TRUE(form->ListController().LocateID(id));
    InDialog(
        [](TFormFiscalOperationsDlg *dialog) {
            EXPECT_EQ(dialog->TypeOperCombo()->currentIndex(), 5);
            dialog->SummEdit()->setText(QStringLiteral("-20"));
            emit dialog->SummEdit()->textEdited(dialog->SummEdit()->text());
            emit dialog->SummEdit()->editingFinished();
            dialog->OkButton()->click();
        },
        [&] { form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_DOUBLE_EQ(Rest("USD"), 80);
    EXPECT_DOUBLE_EQ(Rest("USD", "psumm_nde"), 240);

    // The view shows it and changes nothing.
    ASSERT_TRUE(form->ListController().LocateID(id));
    InDialog(
        [](TFormFiscalOperationsDlg *dialog) {
            EXPECT_EQ(dialog->SummEdit()->text(), QStringLiteral("-20"));
            EXPECT_TRUE(dialog->SummEdit()->isReadOnly());
            EXPECT_FALSE(dialog->CurrencyCombo()->isEnabled());
            dialog->OkButton()->click();
        },
        [&] { form->RunAction(TFormBaseCxGrid::TListAction::Form, nullptr); });
    EXPECT_DOUBLE_EQ(Rest("USD"), 80);

    // The deletion gives the rest back what the correction took.
    form->ListController().ConfirmDelete = false;
    ASSERT_TRUE(form->ListController().LocateID(id));
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("ftype = 1")), 0);
    EXPECT_DOUBLE_EQ(Rest("USD"), 100);
    EXPECT_DOUBLE_EQ(Rest("USD", "psumm_nde"), 300);
}

// Without an operation type the record is refused and the dialog stays;
// cancelled, it leaves the database as it was. A currency the register has
// no rest for stops before anything is stored.
TEST_F(RegisterWindow, CorrectionRefusals)
{
    SetUpRests();
    Direct(QStringLiteral("insert into fiscal_rest (fiscal_rest_id, register_num, currency_kod, section, psumm) "
                          "values (-77, 'OTHER', 'CHF', 1, 0)"));
    JoinGroup(QStringLiteral("FRADMINISTRATORS"));
    auto *form = OpenWindow();
    InDialog(
        [&](TFormFiscalOperationsDlg *dialog) {
            dialog->CurrencyCombo()->setCurrentText(QStringLiteral("USD"));
            dialog->SummEdit()->setText(QStringLiteral("5"));
            emit dialog->SummEdit()->textEdited(dialog->SummEdit()->text());
            dialog->OkButton()->click();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(errors.contains(QStringLiteral("Не указан тип операции"))) << errors.join('\n').toStdString();
            // A currency of another register's rest only.
            errors.clear();
            dialog->TypeOperCombo()->setCurrentIndex(1);
            dialog->CurrencyCombo()->setCurrentText(QStringLiteral("CHF"));
            dialog->OkButton()->click();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(errors.join('\n').contains(
                QStringLiteral("База данных СКС не настроена на работу фискального регистратора № FAKE-0001")))
                << errors.join('\n').toStdString();
        },
        [&] { form->CorrectionClick(); });
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("ftype = 1")), 0);
    EXPECT_DOUBLE_EQ(Rest("USD"), 100);
}
