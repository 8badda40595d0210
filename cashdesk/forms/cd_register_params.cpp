/*
 * Shows and controls the fiscal register through its print server, and lists the operations booked
 * for it. Steps that reach the server ask NewClient for a fresh client; RefreshStatus uses one to
 * rebuild the status table and to keep the register number and counters in form fields. The
 * operations filter and a new correction take their values from those fields, so they depend on a
 * successful refresh. Initialising, making fiscal and corrections run inside a transaction that is
 * committed at the end. A small second dialog sets the register's clock through the same client
 * factory.
 */
#include "forms/cd_register_params.h"

#include "forms/cd_fiscal_operation_dlg.h"
#include "fiscal/fin_fiscal.h"
#include "form_progress.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "list/list_services.h"
#include "register/cd_register_settings.h"
#include "register/cd_sales_register.h"
#include "register/cd_server_control.h"
#include "rs_reg_data.h"
#include "rs_storage.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Caption = QStringLiteral("Параметры фискального регистратора");
const QString Attention = QStringLiteral("Внимание!");
const QString NoticeBreak = QStringLiteral("\r\n");
constexpr int InfoIcon = 1;
constexpr int ErrorIcon = 3;
const QString Red = QStringLiteral("color: red;");

QString UserTypeText(qint32 type)
{
    // An unknown type gives an empty value in the table instead of an error.
    switch (type) {
    case 0: return QStringLiteral("Нет зарегистрированного пользователя");
    case 1: return QStringLiteral("Налоговый инпектор");
    case 2: return QStringLiteral("Кассир");
    case 3: return QStringLiteral("Администратор (Z, X отчеты)");
    case 4: return QStringLiteral("Режим программирования");
    default: return QString();
    }
}

QString TotalText(double value)
{
    // Fifteen significant digits keep large totals readable: 1234567890.12 stays as it is, where
    // the default of six would give 1.23457e+09.
    return QString::number(value, 'g', 15);
}

// The failure of a step that talks to the server, in the window's words.
void ShowServerFailure(const QString &what, const Exception &error)
{
    // A lost server adds the advice to restart it; for other errors just a space follows. The
    // error's own text goes on the second line in both cases.
    ShowTrayHint(Attention,
                 what + (IsServerLost(error) ? QStringLiteral(" Перезапустите сервер") : QStringLiteral(" ")) +
                     NoticeBreak + error.message(),
                 ErrorIcon);
}

const QString NoAnswer = QStringLiteral("Нет ответа от сервера печати!");

// Pings the server; no answer shows the failure text and gives false.
bool Answers(TFormBaseSalesRegister &client, const QString &failure)
{
    try {
        // EAbort has its own handler ahead of the general one, so an abort is passed on to the
        // caller and not reported as a missing answer.
        client.Ping();
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        ShowTrayHint(Attention, failure, ErrorIcon);
        return false;
    }
}

void SetMode(QPushButton *button, bool on, const QString &onText, const QString &offText, bool enabledWhenOff)
{
    // A mode that is on cannot be clicked again. One that is off turns red and is clickable if the
    // caller allows it: with on false and enabledWhenOff true, the button shows offText in red and
    // is enabled.
    button->setText(on ? onText : offText);
    button->setStyleSheet(on ? QString() : Red);
    button->setEnabled(!on && enabledWhenOff);
}

} // namespace

// --- TFormBaseSalesRegisterParams ---

TFormBaseSalesRegisterParams::TFormBaseSalesRegisterParams(QWidget *owner) : TFormBaseCxGrid(owner)
{
    // The grid's records are of this class; the casts of CurrentObject elsewhere in the form
    // depend on it.
    ListController().SetObjectClass(&TpdFiscalOperations::Class());
    ListController().SetListClass(&TpdFiscalOperationsList::Class());
    setWindowTitle(Caption);
    // Records are entered and viewed through the correction dialog; only
    // correction records are changed or removed by hand.
    SetActionHandler(TListAction::Insert, [this](QObject *) { OpenCorrection(emAdd, QVariant()); });
    SetActionHandler(TListAction::Edit, [this](QObject *) {
        if (CurrentIsCorrection())
            OpenCorrection(emEdit, QVariant());
    });
    SetActionHandler(TListAction::Form, [this](QObject *) { OpenCorrection(emView, QVariant()); });
    // The handler already in place is fetched before the next statement replaces it, because it
    // still does the actual deletion.
    const TListActionHandler remove = ActionHandler(TListAction::Delete);
    SetActionHandler(TListAction::Delete, [this, remove](QObject *sender) {
        if (!remove || !CurrentIsCorrection())
            return;
        // A removed correction leaves the rest it was booked in, in the
        // deletion's own transaction.
        const auto *current = dynamic_cast<TpdFiscalOperations *>(ListController().CurrentObject());
        // Loaded as a separate object before the deletion, since UnbookFromRest needs the values
        // of a record that can no longer be read from the database by then.
        TFWPtr<TpdFiscalOperations> removed(TPDObject::CreateById<TpdFiscalOperations>(GetSession(), current->GetID()));
        remove(sender);
        // The handler reports no outcome, so the record is looked up again. A failed load or a
        // different identifier means it is gone, and its amount leaves the rest; if it is still
        // found, nothing was deleted and the rest stays as it was.
        TFWPtr<TpdFiscalOperations> left(TFWObject::Create<TpdFiscalOperations>(GetSession()));
        try {
            left->Load(removed->GetID());
        } catch (const Exception &) {
            left->Clear();
        }
        if (left->GetID() != removed->GetID())
            TFormBaseSalesRegister(GetSession()).UnbookFromRest(*removed);
    });
    BuildControls();
}

TFormBaseSalesRegisterParams::~TFormBaseSalesRegisterParams() = default;

QString TFormBaseSalesRegisterParams::ServerSettingsKey()
{
    return QStringLiteral("Software\\Korvel\\FiscalServer");
}

namespace {

// The server program's settings of the current user.
std::unique_ptr<TrsStorage> ServerStorage(QObject *owner)
{
    // Root key and path are set before Load, which reads from that place. Both callers open the
    // storage anew and keep nothing between calls.
    auto storage = std::make_unique<TrsStorage>(owner);
    auto *data = new TrsRegData(storage.get());
    data->SetRootKey(rkCurrentUser);
    data->SetRootPath(TFormBaseSalesRegisterParams::ServerSettingsKey());
    storage->SetStorageData(data);
    storage->Load();
    return storage;
}

} // namespace

int TFormBaseSalesRegisterParams::StoredPort()
{
    const auto storage = ServerStorage(nullptr);
    const int port = storage->ReadInteger(QStringLiteral("Port"), 1);
    // The five combo entries bound the range: a stored 3 is returned as it is, a stored 0 or 9
    // becomes 1, so FormShow can turn the result into a combo index without a check.
    return port >= 1 && port <= 5 ? port : 1;
}

void TFormBaseSalesRegisterParams::StorePort()
{
    const auto storage = ServerStorage(nullptr);
    // Combo index 0 stands for port 1, the reverse of the conversion in FormShow.
    storage->WriteInteger(QStringLiteral("Port"), m_com->currentIndex() + 1);
    storage->Save();
}

QToolButton *TFormBaseSalesRegisterParams::SideItem(const QString &caption) const
{
    // Items are found by their visible caption, so a changed caption breaks the lookup; the result
    // is null when no item has that text.
    for (QToolButton *item : m_sideBar->findChildren<QToolButton *>())
        if (item->text() == caption)
            return item;
    return nullptr;
}

void TFormBaseSalesRegisterParams::BuildControls()
{
    // Above the pages: the three modes.
    auto *modes = new QWidget(this);
    auto *modesLayout = new QHBoxLayout(modes);
    // Builds a labelled button that starts disabled and without text; ShowModes supplies its text
    // and state once the register has been read.
    const auto addMode = [this, modes, modesLayout](const QString &label, const QString &name) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(label, modes));
        auto *button = new QPushButton(modes);
        button->setObjectName(name);
        button->setEnabled(false);
        box->addWidget(button);
        modesLayout->addLayout(box);
        return button;
    };
    m_scsMode = addMode(QStringLiteral("СКС"), QStringLiteral("btScsMode"));
    m_dbMode = addMode(QStringLiteral("База"), QStringLiteral("btDBMode"));
    m_frMode = addMode(QStringLiteral("ФР"), QStringLiteral("btFrMode"));
    connect(m_scsMode, &QPushButton::clicked, this, [this] { Guarded([this] { btScsModeClick(); }); });
    connect(m_dbMode, &QPushButton::clicked, this, [this] { Guarded([this] { btDBModeClick(); }); });

    m_pages = new QTabWidget(this);
    auto *params = new QWidget(m_pages);
    auto *paramsLayout = new QVBoxLayout(params);
    auto *top = new QHBoxLayout;
    m_status = new QTreeWidget(params);
    m_status->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    m_status->setRootIsDecorated(false);
    m_status->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(m_status, 1);

    m_sideBar = new QWidget(params);
    m_sideBar->setObjectName(QStringLiteral("dxSideBar1"));
    auto *side = new QVBoxLayout(m_sideBar);
    // Each item is a caption, a hint and an action. The click handler captures the action by
    // value, as the list passed in is gone once the group is built.
    const auto addGroup = [this, side](const QString &caption,
                                       const QList<std::tuple<QString, QString, std::function<void()>>> &items) {
        auto *group = new QGroupBox(caption, m_sideBar);
        auto *layout = new QVBoxLayout(group);
        for (const auto &[text, hint, run] : items) {
            auto *item = new QToolButton(group);
            item->setText(text);
            item->setToolTip(hint);
            item->setToolButtonStyle(Qt::ToolButtonTextOnly);
            connect(item, &QToolButton::clicked, this, [run] { Guarded(run); });
            layout->addWidget(item);
        }
        side->addWidget(group);
    };
    addGroup(QStringLiteral("Смена"),
             {{QStringLiteral("X-отчет"), QStringLiteral("Печать X-отчета"), [this] { ReportClick(0); }},
              {QStringLiteral("Z-отчет"), QStringLiteral("Закрыть смену"), [this] { ReportClick(1); }}});
    addGroup(QStringLiteral("Настройки"),
             {{QStringLiteral("Дата/время"), QStringLiteral("Дата и время ФР"), [this] { DateTimeClick(); }}});
    addGroup(QStringLiteral("Документы"),
             {{QStringLiteral("Список операций"), QStringLiteral("Просмотр списка фискальных операций"),
               [this] { OperationsListClick(); }},
              {QStringLiteral("Корректировка"), QStringLiteral("Добавление записи корректировки"),
               [this] { CorrectionClick(); }}});
    side->addStretch(1);
    top->addWidget(m_sideBar);
    paramsLayout->addLayout(top, 1);

    auto *bottom = new QHBoxLayout;
    auto *numberForm = new QFormLayout;
    m_registerNumber = new QLineEdit(params);
    m_registerNumber->setReadOnly(true);
    numberForm->addRow(QStringLiteral("Подключен ФР №"), m_registerNumber);
    m_com = new QComboBox(params);
    m_com->setObjectName(QStringLiteral("Com"));
    m_com->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    numberForm->addRow(QStringLiteral("Порт ФР"), m_com);
    bottom->addLayout(numberForm);
    const auto addButton = [this, params, bottom](const QString &text, const QString &name,
                                                  const std::function<void()> &run) {
        auto *button = new QPushButton(text, params);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [run] { Guarded(run); });
        bottom->addWidget(button);
        return button;
    };
    m_check =
        addButton(QStringLiteral("Проверить"), QStringLiteral("bCheckFRParams"), [this] { bCheckFRParamsClick(); });
    m_restart = addButton(QStringLiteral("Перезапуск"), QStringLiteral("btFrRestart"), [this] { btFrRestartClick(); });
    m_start = addButton(QStringLiteral("Запустить"), QStringLiteral("qrbButton1"), [this] { qrbButton1Click(); });
    m_apply = addButton(QStringLiteral("Применить"), QStringLiteral("bSave"), [this] { bSaveClick(); });
    // Runs the same step as the database mode button. It stays hidden until FormShow applies the
    // developer mode flag.
    m_testFiscal = addButton(QStringLiteral("Тест фиск."), QStringLiteral("btTestFiscal"), [this] { btDBModeClick(); });
    m_testFiscal->hide();
    m_connection = new QGroupBox(QStringLiteral("Параметры подключения"), params);
    auto *connectionForm = new QFormLayout(m_connection);
    m_host = new QLineEdit(m_connection);
    m_host->setReadOnly(true);
    m_port = new QLineEdit(m_connection);
    m_port->setReadOnly(true);
    connectionForm->addRow(QStringLiteral("Host"), m_host);
    connectionForm->addRow(QStringLiteral("Port"), m_port);
    bottom->addWidget(m_connection);
    // The field is hidden, yet the start and restart handlers read the server path from it;
    // FormShow fills it.
    m_serverPath = new QLineEdit(params);
    m_serverPath->setToolTip(QStringLiteral("Путь к серверу фискального регистратора"));
    m_serverPath->hide();
    bottom->addWidget(m_serverPath);
    paramsLayout->addLayout(bottom);
    m_pages->addTab(params, QStringLiteral("Параметры"));
    m_operationsPage = new QWidget(m_pages);
    m_pages->addTab(m_operationsPage, QStringLiteral("Операции"));

    // The cast is unchecked: the base form's client area must have a vertical box layout.
    // Inserting at 0 and 1 puts the modes and the pages above whatever the layout already holds.
    auto *client = static_cast<QVBoxLayout *>(ClientArea()->layout());
    client->insertWidget(0, modes);
    client->insertWidget(1, m_pages, 1);
}

void TFormBaseSalesRegisterParams::FormShow()
{
    TFormBaseCxGrid::FormShow();
    m_com->setCurrentIndex(StoredPort() - 1);
    m_check->setToolTip(QStringLiteral("Проверка соединения с ФР"));
    m_restart->setToolTip(QStringLiteral("Перезапуск фискального сервера"));
    m_start->setToolTip(QStringLiteral("Запуск фискального сервера"));
    m_apply->setToolTip(QStringLiteral("Применить com порт"));
    // Done on the first show only: the page gets its layout here, and a Qt widget accepts no
    // second one. Adding the grid panel to the layout also takes it away from its former parent.
    if (!m_built) {
        m_built = true;
        // The grid moves onto the page "Операции".
        auto *page = new QVBoxLayout(m_operationsPage);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(GridPanel(), 1);
        page->addWidget(ListSet());
    }
    // Set before the refresh, so that the first load finds the list enabled.
    ListController().ListEnabled = true;
    RunAction(TListAction::Refresh, nullptr);

    // Administrators and power users get the side bar and the operations page, while the
    // connection group below is for administrators alone.
    const bool frUser = IsFrAdministrator() || IsFrPowerUser();
    m_sideBar->setVisible(frUser);
    m_pages->setTabVisible(m_pages->indexOf(m_operationsPage), frUser);
    m_serverPath->setText(FiscalServerProgramPath());
    m_connection->setVisible(IsFrAdministrator());
    m_host->setText(FiscalServer.host);
    m_port->setText(QString::number(FiscalServer.port));
    RefreshStatus();
    m_testFiscal->setVisible(DeveloperMode);
    if (FilterFrame() && FilterFrame()->Widget())
        FilterFrame()->Widget()->setVisible(DeveloperMode);
    // RefreshStatus can end before ShowModes has run, so outside developer mode the buttons are
    // switched off here whatever came of it.
    if (!DeveloperMode)
        for (QPushButton *mode : {m_scsMode, m_dbMode, m_frMode})
            mode->setEnabled(false);
}

std::unique_ptr<TFormBaseSalesRegister> TFormBaseSalesRegisterParams::NewClient() const
{
    // The caller owns the client. Host and port are taken at the time of the call, and nothing
    // read by an earlier client carries over, so a step that needs the register number or the
    // status has to read it again.
    auto client = std::make_unique<TFormBaseSalesRegister>(GetSession());
    client->Host = FiscalServer.host;
    client->Port = FiscalServer.port;
    return client;
}

void TFormBaseSalesRegisterParams::AddStatusRow(const QString &name, const QString &value)
{
    // The constructor inserts the row into the tree, which then owns and deletes it.
    new QTreeWidgetItem(m_status, {name, value});
}

void TFormBaseSalesRegisterParams::RefreshStatus()
{
    // Works in two stages. If the ping fails, a hint is shown and the table stays as it was. If
    // the server answers but a later read fails, the connection is also reported as down. EAbort
    // leaves either stage for the caller; an ordinary Exception ends here, so callers go on after
    // a failed refresh.
    const auto client = NewClient();
    try {
        client->Ping();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        ShowServerFailure(QStringLiteral("Ошибка соединения."), error);
        return;
    }
    try {
        client->ReadStatus();
        // Kept in the form because the operations filter and a new correction use it after this
        // client is gone.
        RegisterNum = client->RegisterNum;
        m_registerNumber->setText(RegisterNum);
        const TFrStatus &s = client->Status;
        // Cleared after ReadStatus has succeeded, so a failure there keeps the old rows. A failure
        // further down leaves the rows added so far.
        m_status->clear();
        AddStatusRow(QStringLiteral("Регистратор №"), client->RegisterNum);
        AddStatusRow(QStringLiteral("Номер следующего чека"), QString::number(client->NextCheckNum));
        AddStatusRow(QStringLiteral("Признак заблокированности ФР"), QString::number(int(s.blocked)));
        AddStatusRow(QStringLiteral("Режим включения ФР"), QString::number(s.powerOnMode));
        AddStatusRow(QStringLiteral("Тип зарегистрированного пользователя"), UserTypeText(s.userType));
        AddStatusRow(QStringLiteral("Смена"), s.shiftOpen ? QStringLiteral("ОТКРЫТА") : QStringLiteral("ЗАКРЫТА"));
        AddStatusRow(QStringLiteral("Дата открытия смены"),
                     s.shiftOpened.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        AddStatusRow(QStringLiteral("Количество записей о регистрациях в фискальной памяти"),
                     QString::number(s.regCount));
        AddStatusRow(QStringLiteral("Регистрационный номер"), s.registrationNumber);
        AddStatusRow(QStringLiteral("УНН"), s.taxpayerNumber);
        AddStatusRow(QStringLiteral("Кол-во закрытых смен"), QString::number(s.closedShifts));
        AddStatusRow(QStringLiteral("Номер чека"), QString::number(s.checkNumber));
        AddStatusRow(QStringLiteral("Тип активного документа"), QString::number(s.activeDocumentType));
        AddStatusRow(QStringLiteral("Количество записей в чековой ленте"), QString::number(s.checkTapeRecords));
        AddStatusRow(QStringLiteral("Признак того, что документ двухфазный"), QString::number(int(s.twoPhase)));
        client->ReadVersion();
        AddStatusRow(QStringLiteral("Версия ПО ФР"), client->Version);
        client->ReadDateTime();
        AddStatusRow(QStringLiteral("Дата/время ФР"), client->FrDat.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        client->ReadGrandTotals();
        AddStatusRow(QStringLiteral("Нарастающий итог по счетчику 1"), TotalText(client->IncAmount1));
        AddStatusRow(QStringLiteral("Нарастающий итог по счетчику 2"), TotalText(client->IncAmount2));
        client->LoadDbGrandTotals();
        // Shown without its sign, while the form field below keeps it: a database total of -150.5
        // appears as 150.5 but is passed to the correction dialog as -150.5.
        AddStatusRow(QStringLiteral("Нарастающий итог по счетчику 1 (по данным СКС)"),
                     TotalText(std::fabs(client->DbIncAmount1)));
        AddStatusRow(QStringLiteral("Нарастающий итог по счетчику 2 (по данным СКС)"),
                     TotalText(std::fabs(client->DbIncAmount2)));
        // Copied together after the last read, so the four counters come from one pass; a failed
        // read leaves the earlier four in place.
        IncAmount1 = client->IncAmount1;
        IncAmount2 = client->IncAmount2;
        DbIncAmount1 = client->DbIncAmount1;
        DbIncAmount2 = client->DbIncAmount2;
        ShowModes(*client);
        ShowTrayHint(Caption, QStringLiteral("Подключен фискальный регистратор № ") + RegisterNum, InfoIcon);
        ShowFrConnectionState(true, RegisterNum);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        ShowServerFailure(QStringLiteral("Ошибка соединения."), error);
        ShowFrConnectionState(false, error.message());
    }
}

void TFormBaseSalesRegisterParams::ShowModes(TFormBaseSalesRegister &client)
{
    // This button goes first, because the condition for the database button reads the state it has
    // just been given. In developer mode with a register not yet initialised, this one is enabled
    // and the database button is not. Once initialised, this one is disabled and the database
    // button becomes available if its mode is still off.
    SetMode(m_scsMode, client.CheckFrSettings(), QStringLiteral("Инициализирован"), QStringLiteral("Неинициализирован"),
            DeveloperMode);
    SetMode(m_dbMode, client.CheckDBMode(), QStringLiteral("Фискальный режим"), QStringLiteral("Нефискальный режим"),
            DeveloperMode && !m_scsMode->isEnabled());
    // A registration number in the status is taken as the sign of fiscal mode, so the client
    // passed in must have run ReadStatus before.
    SetMode(m_frMode, !client.Status.registrationNumber.isEmpty(), QStringLiteral("Фискальный режим"),
            QStringLiteral("Нефискальный режим"), DeveloperMode);
}

void TFormBaseSalesRegisterParams::bCheckFRParamsClick()
{
    // The port is stored even if the check then fails, so the selected value is there when the
    // window is next opened.
    StorePort();
    RefreshStatus();
}

void TFormBaseSalesRegisterParams::bSaveClick()
{
    // Stored first, so that the new port is already in the server program's settings when it is
    // restarted.
    StorePort();
    btFrRestartClick();
}

void TFormBaseSalesRegisterParams::qrbButton1Click()
{
    // The notice carries both text and icon, so the outcome of the start is shown without being
    // interpreted here.
    const TServerNotice notice = StartFiscalServer(m_serverPath->text());
    ShowTrayHint(Caption, notice.text, notice.icon);
}

void TFormBaseSalesRegisterParams::btFrRestartClick()
{
    // An empty result means there is nothing to report, and no hint appears.
    if (const std::optional<TServerNotice> notice = RestartFiscalServer(m_serverPath->text()))
        ShowTrayHint(Caption, notice->text, notice->icon);
}

void TFormBaseSalesRegisterParams::ReportClick(int kind)
{
    ShowWaitForm();
    // Hides the wait form on every way out, including an exception from the reads or the printing.
    const auto hide = qScopeGuard([] { HideWaitForm(); });
    WaitFormProgress(kind == 0 ? QStringLiteral("Печать X-отчета") : QStringLiteral("Печать Z-отчета"), 0, 0);
    const auto client = NewClient();
    // The client is new and has not read its register yet, so the number is fetched before the
    // report is printed.
    client->ReadRegisterNumber();
    const QString mol = GetPropValueByPath(GetMol(GetSession()), QStringLiteral("Name")).toString();
    client->PrintReport(mol, kind, TObjectID());
    // A Z-report closes the shift, which changes the status rows; after an X-report the table is
    // left as it is.
    if (kind != 0)
        RefreshStatus();
}

void TFormBaseSalesRegisterParams::DateTimeClick()
{
    // The dialog gets a factory and not a client, so reading the register's clock and setting it
    // later use a client of their own.
    TFormbaseSalesRegisterDateTimeDlg dialog([this] { return NewClient(); }, this);
    // RunDateTimeDialog, when set, takes the place of the modal exec and decides whether the
    // choice was confirmed.
    const bool confirmed = RunDateTimeDialog ? RunDateTimeDialog(dialog) : dialog.exec() == QDialog::Accepted;
    // The register is written here, after the dialog has closed. A cancelled dialog skips the
    // second call; if the server does not answer, SetRegisterTime has shown the failure itself and
    // no success is reported.
    if (!confirmed || !dialog.SetRegisterTime())
        return;
    RefreshStatus();
    ShowTrayHint(Caption, QStringLiteral("Время ФР успешно установлено!"), InfoIcon);
}

void TFormBaseSalesRegisterParams::OperationsListClick()
{
    m_pages->setCurrentWidget(m_operationsPage);
    // Without a known register number the condition is dropped and the list is not narrowed by
    // register. Otherwise the number goes in as a named parameter and not as part of the condition
    // text.
    if (RegisterNum.isEmpty())
        ListController().OnGetCondition = nullptr;
    else
        ListController().SetLikeFilter(QStringLiteral(" register_num = :FR_REGISTER_NUM "),
                                       {{QStringLiteral("FR_REGISTER_NUM"), RegisterNum}});
    RunAction(TListAction::Refresh, this);
}

void TFormBaseSalesRegisterParams::CorrectionClick()
{
    RefreshStatus();
    // The order is fixed by OpenEditing of the correction dialog: register number, register
    // counters 1 and 2, database counters 1 and 2.
    OpenCorrection(emAdd, QVariantList{RegisterNum, IncAmount1, IncAmount2, DbIncAmount1, DbIncAmount2});
}

void TFormBaseSalesRegisterParams::OpenCorrection(int mode, const QVariant &passed)
{
    TDMSession *session = GetSession();
    TFWPtr<TpdFiscalOperations> created;
    TpdFiscalOperations *operation = nullptr;
    if (mode == emAdd) {
        // A new record is owned here and freed on return; for editing and viewing the list's
        // current object is used and created stays empty.
        created.reset(TFWObject::Create<TpdFiscalOperations>(session));
        operation = created.get();
    } else {
        operation = dynamic_cast<TpdFiscalOperations *>(ListController().CurrentObject());
    }
    if (!operation)
        return;
    // The dialog saves in the open transaction: kept on OK, undone otherwise.
    TTransactionGuard transaction(session);
    const int result = ShowEditDialogInSession(TFormFiscalOperationsDlg::Class(), operation, mode, session, passed);
    if (result != erSaved)
        return;
    transaction.Commit();
    // Follows the commit, so the list is reloaded with what was kept; a dialog closed without
    // saving leaves it as it is.
    RunAction(TListAction::Refresh, this);
}

bool TFormBaseSalesRegisterParams::CurrentIsCorrection() const
{
    const auto *operation = dynamic_cast<TpdFiscalOperations *>(ListController().CurrentObject());
    // False without a current record or for one of another class, so after a true result the
    // object can be used without a null test, as the delete handler does.
    return operation && operation->TypeRec() == 1;
}

// Runs a mode step on a client that has answered and read its register number. The ping comes
// before the transaction, so a silent server never opens one. If the step throws, the failure is
// shown and the return without Commit undoes its database work.
void TFormBaseSalesRegisterParams::RunModeStep(const std::function<void(TFormBaseSalesRegister &)> &step)
{
    const auto client = NewClient();
    if (!Answers(*client, NoAnswer + NoticeBreak + QStringLiteral("Хост ") + client->Host + QStringLiteral(" Порт ") +
                              QString::number(client->Port)))
        return;
    TTransactionGuard transaction(GetSession());
    try {
        client->ReadRegisterNumber();
        step(*client);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        ShowServerFailure(QStringLiteral("Ошибка инициализации."), error);
        return;
    }
    ShowTrayHint(Caption,
                 QStringLiteral("Фискальный регистратор № ") + client->RegisterNum + QStringLiteral(" инициализирован"),
                 InfoIcon);
    // The table is rebuilt while the transaction is still open, so it reads the step's changes
    // through the same session. Ordinary failures are handled within RefreshStatus and the commit
    // still follows; an EAbort would skip it.
    RefreshStatus();
    transaction.Commit();
}

void TFormBaseSalesRegisterParams::btScsModeClick()
{
    RunModeStep([](TFormBaseSalesRegister &client) { client.InitRegisterRests(); });
}

void TFormBaseSalesRegisterParams::btDBModeClick()
{
    RunModeStep([](TFormBaseSalesRegister &client) {
        // RunModeStep has read just the register number on this new client, so status and grand
        // totals are fetched before MakeFiscal runs.
        client.ReadStatus();
        client.ReadGrandTotals();
        client.MakeFiscal();
    });
}

// --- TFormbaseSalesRegisterDateTimeDlg ---

TFormbaseSalesRegisterDateTimeDlg::TFormbaseSalesRegisterDateTimeDlg(
    std::function<std::unique_ptr<TFormBaseSalesRegister>()> client, QWidget *owner)
    : QDialog(owner), m_client(std::move(client))
{
    setWindowTitle(QStringLiteral("Установка даты/времени ФР"));
    auto *layout = new QFormLayout(this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    layout->addRow(QStringLiteral("Дата"), m_date);
    layout->addRow(QStringLiteral("Время"), m_time);
    m_computer = new QRadioButton(QStringLiteral("Время ПЭВМ"), this);
    m_register = new QRadioButton(QStringLiteral("Время КСА"), this);
    // Set before the handlers are connected, so nothing fires yet; the last line of the
    // constructor fills the editors instead.
    m_computer->setChecked(true);
    layout->addRow(m_computer);
    layout->addRow(m_register);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    // OK merely closes the dialog; the caller then uses SetRegisterTime to write the time.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Switching between the two buttons emits toggled for both, one off and one on; the test lets
    // just the newly selected one act.
    connect(m_computer, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guarded([this] { UseComputerTime(); });
    });
    connect(m_register, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Guarded([this] { UseRegisterTime(); });
    });
    UseComputerTime();
}

void TFormbaseSalesRegisterDateTimeDlg::UseComputerTime()
{
    // One reading serves both editors. Two separate ones around midnight could pair the old day's
    // date with 00:00:00 of the next day.
    const QDateTime now = QDateTime::currentDateTime();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
}

void TFormbaseSalesRegisterDateTimeDlg::UseRegisterTime()
{
    const auto client = m_client();
    // Without an answer the editors keep the values they had.
    if (!Answers(*client, NoAnswer))
        return;
    client->ReadDateTime();
    m_date->setDate(client->FrDat.date());
    m_time->setTime(client->FrDat.time());
}

QDateTime TFormbaseSalesRegisterDateTimeDlg::Chosen() const
{
    // The two parts are joined as local time, which is what QDateTime assumes when no time zone is
    // given.
    return QDateTime(m_date->date(), m_time->time());
}

bool TFormbaseSalesRegisterDateTimeDlg::SetRegisterTime()
{
    // False means that the server gave no answer, which has already been shown. A failure while
    // setting the clock leaves as an exception, so true is returned after SetDateTime has
    // completed.
    const auto client = m_client();
    if (!Answers(*client, NoAnswer))
        return false;
    client->SetDateTime(Chosen());
    return true;
}

void RegisterSalesRegisterForms()
{
    // The lookup by class name makes a repeated call do nothing.
    if (!FindFormClass(TFormBaseSalesRegisterParams::Class().ClassName()))
        RegisterFormClass(TFormBaseSalesRegisterParams::Class(), Caption);
}
