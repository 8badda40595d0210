#pragma once

// "Параметры фискального регистратора" (node 12020): the register's status
// table beside the database's totals, the server program's control, the
// serial port the server uses, X and Z reports, the register's clock, the
// register's fiscal operations, and in the developer mode the two set-up
// steps of a register.

#include "list/form_base_cx_grid.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
class TFormBaseSalesRegister;

class TFormBaseSalesRegisterParams : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseSalesRegisterParams, TFormBaseCxGrid)

public:
    explicit TFormBaseSalesRegisterParams(QWidget *owner = nullptr);
    ~TFormBaseSalesRegisterParams() override;
    static int GetTreeID() { return 12020; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.10$"); }

    // The key of the current user's settings the server program reads its
    // serial port ("Port") from.
    static QString ServerSettingsKey();
    // The stored port, 1 when none.
    static int StoredPort();

    // --- handlers ---
    void bCheckFRParamsClick();
    void bSaveClick();
    void qrbButton1Click();
    void btFrRestartClick();
    void ReportClick(int kind);
    void DateTimeClick();
    void OperationsListClick();
    // "Корректировка": the status read anew, then a new correction record
    // beside the register's and the database's counters.
    void CorrectionClick();
    void btScsModeClick();
    void btDBModeClick();
    // Reads the register anew; the rows stay when the ping or the status fails.
    void RefreshStatus();

    // --- parts ---
    QTabWidget *Pages() const { return m_pages; }
    QWidget *SideBar() const { return m_sideBar; }
    QTreeWidget *StatusList() const { return m_status; }
    QLineEdit *RegisterNumberEdit() const { return m_registerNumber; }
    QComboBox *PortCombo() const { return m_com; }
    QGroupBox *ConnectionGroup() const { return m_connection; }
    QLineEdit *ServerPathEdit() const { return m_serverPath; }
    QPushButton *ScsButton() const { return m_scsMode; }
    QPushButton *DBButton() const { return m_dbMode; }
    QPushButton *FrButton() const { return m_frMode; }
    QPushButton *TestFiscalButton() const { return m_testFiscal; }
    QToolButton *SideItem(const QString &caption) const;

    // The register of the last status read and its four totals.
    QString RegisterNum;
    double IncAmount1 = 0;
    double IncAmount2 = 0;
    double DbIncAmount1 = 0;
    double DbIncAmount2 = 0;

    // Opens the date and time dialog modally; tests answer it themselves.
    std::function<bool(class TFormbaseSalesRegisterDateTimeDlg &dialog)> RunDateTimeDialog;

protected:
    void FormShow() override;

private:
    std::unique_ptr<TFormBaseSalesRegister> NewClient() const;
    void BuildControls();
    void AddStatusRow(const QString &name, const QString &value);
    void ShowModes(TFormBaseSalesRegister &client);
    void StorePort();
    // The current row is a correction record (record type 1).
    bool CurrentIsCorrection() const;
    // The correction dialog in the mode (add, edit, view) with the values
    // passed; committed when it saves, rolled back otherwise.
    void OpenCorrection(int mode, const QVariant &passed);
    // Runs a set-up step after the ping; the notice and refresh on success.
    void RunModeStep(const std::function<void(TFormBaseSalesRegister &)> &step);

    QTabWidget *m_pages = nullptr;
    QWidget *m_operationsPage = nullptr;
    QWidget *m_sideBar = nullptr;
    QTreeWidget *m_status = nullptr;
    QLineEdit *m_registerNumber = nullptr;
    QComboBox *m_com = nullptr;
    QGroupBox *m_connection = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_serverPath = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_scsMode = nullptr;
    QPushButton *m_dbMode = nullptr;
    QPushButton *m_frMode = nullptr;
    QPushButton *m_testFiscal = nullptr;
    bool m_built = false;
};

// "Установка даты/времени ФР": the computer's or the register's date and time.
class TFormbaseSalesRegisterDateTimeDlg : public QDialog
{
    Q_OBJECT

public:
    TFormbaseSalesRegisterDateTimeDlg(std::function<std::unique_ptr<TFormBaseSalesRegister>()> client,
                                      QWidget *owner = nullptr);

    // "Время ПЭВМ" or "Время КСА" chosen.
    void UseComputerTime();
    void UseRegisterTime();
    // Sets the register's clock from the two fields; false when the server
    // gave no answer (the notice is shown).
    bool SetRegisterTime();

    QDateTime Chosen() const;
    class QDateEdit *DateEdit() const { return m_date; }
    class QTimeEdit *TimeEdit() const { return m_time; }
    class QRadioButton *ComputerButton() const { return m_computer; }
    class QRadioButton *RegisterButton() const { return m_register; }

private:
    std::function<std::unique_ptr<TFormBaseSalesRegister>()> m_client;
    QDateEdit *m_date;
    QTimeEdit *m_time;
    QRadioButton *m_computer;
    QRadioButton *m_register;
};

// The form in the form registry; safe to call again.
void RegisterSalesRegisterForms();
