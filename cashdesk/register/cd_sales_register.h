#pragma once

// The client of the fiscal-register server and the bookkeeping of what the
// register prints. An object serves one user action: it is created, given
// host and port, used and freed; every operation opens its own connection
// and drops it on every path out. Amounts travel with "," as the decimal
// separator, formatted and read through FloatToStrSep / StrToFloatSep.
//
// The bookkeeping half books every amount the register prints as a fiscal
// operation against the register's rest in its currency, in the client's
// session, and commits.
//
// Failures: EFiscalDeviceError for a status the register answered,
// EFiscalConnectionClosed and EFiscalTimeout for a lost or silent server
// (callers ask to restart the server for those), EFiscalBadAnswer for an
// answer off the protocol, Exception for the rest.

#include "fw_types.h"
#include "register/cd_register_settings.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TDMSession;
class TpdFiscalOperations;
class TFiscalConnection;

// The register's status table (command 18).
struct TFrStatus
{
    bool blocked = false;
    qint32 powerOnMode = 0;
    // 0 none, 1 tax inspector, 2 cashier, 3 administrator, 4 programming.
    qint32 userType = 0;
    bool shiftOpen = false;
    QDateTime shiftOpened;
    qint32 regCount = 0;
    // Not empty when the register is fiscalised.
    QString registrationNumber;
    QString taxpayerNumber;
    qint32 closedShifts = 0;
    qint32 checkNumber = 0;
    qint32 activeDocumentType = 0;
    qint32 checkTapeRecords = 0;
    bool twoPhase = false;
};

// Whether a failure means the server is lost (it closed the connection or
// kept silent), for which the callers ask to restart it.
bool IsServerLost(const std::exception &error);

class TFormBaseSalesRegister
{
public:
    // The commands of the server.
    enum TCommand : qint32
    {
        CmdBegin = 1,
        CmdPrintText = 2,
        CmdCloseDocument = 3,
        CmdLogin = 6,
        CmdEnd = 7,
        CmdOpenDocument = 8,
        CmdItem = 9,
        CmdAttribute = 12,
        CmdCashIn = 14,
        CmdCashOut = 15,
        CmdReport = 17,
        CmdStatus = 18,
        CmdRegisterNumber = 19,
        CmdPayment = 21,
        CmdTextDone = 22,
        CmdOpenWithHeader = 24,
        CmdPing = 25,
        CmdVersion = 26,
        CmdDateTime = 27,
        CmdSetDateTime = 28,
        CmdGrandTotals = 29,
    };

    // The document types the client opens.
    static constexpr qint32 DocSale = 1;
    static constexpr qint32 DocSaleRefund = 3;
    static constexpr qint32 DocCashIn = 9;
    static constexpr qint32 DocCashOut = 10;

    // The national currency's rest is kept under this code.
    static const QString NationalRestCode;

    explicit TFormBaseSalesRegister(TDMSession *session);
    TFormBaseSalesRegister(TDMSession *session, TSalesRegisterSettings settings);
    ~TFormBaseSalesRegister();

    QString Host;
    int Port = 0;

    // State read from the register and set by callers.
    QString RegisterNum;
    qint32 NextCheckNum = 0;
    QDateTime FrDat;
    QString CurrencyKod;
    qint32 TypeOpl = 1;
    qint32 DocType = 0;
    double CheckSum = 0;
    double CheckSumNde = 0;
    double Course = 1;
    QDateTime ReportDat;
    TFrStatus Status;
    QString Version;
    double IncAmount1 = 0;
    double IncAmount2 = 0;
    double DbIncAmount1 = 0;
    double DbIncAmount2 = 0;

    // --- the device ---
    void Ping();
    void ReadRegisterNumber();
    void ReadStatus();
    void ReadVersion();
    void ReadDateTime();
    void ReadGrandTotals();
    void SetDateTime(const QDateTime &time);
    void OpenDocument(const QString &operatorName, const QString &templ, const QString &templ2, qint32 docType);
    void OpenDocumentWithHeader(const QString &operatorName, const QString &templ, const QString &templ2,
                                qint32 earlierCheck, qint32 docType);
    void AddItem(qint32 section, qint32 unit, double amount, double rate, const QString &quantity, const QString &text,
                 const QString &extra);
    void SetAttribute(const QString &name, const QString &value);
    void CloseCheck(bool copy, double tendered, TObjectID reportId, TObjectID checkId);
    void PrintCashInOut(const QString &operatorName, const QString &templ, const QString &templ2, double amount,
                        double rate, const QString &remark, TObjectID reportId, TObjectID checkId);
    void PrintTextLine(const QString &text);
    QString PrintCashReport(const QString &cashierName, TDateTime date, TObjectID reportId);
    // True when the report was taken; a failure is shown (ShowMsg) and
    // answered with command 3, and then false.
    bool PrintReport(const QString &operatorName, qint32 kind, TObjectID reportId);

    // Reads one status on an open connection; a non-zero one fails with the
    // register's text.
    static void CheckAnswer(TFiscalConnection &connection);
    // The message of a status: its text, ". Код ошибки " and the status.
    static QString DeviceErrorText(qint32 status);

    // --- the bookkeeping ---
    qint32 GetRestSection();
    void RecordFiscalOperation(int recordType, double amount, double nationalValue, TObjectID reportId,
                               TObjectID checkId);
    void RecordCheckOperation(double amount, double rate, TObjectID reportId, TObjectID checkId);
    void CheckIntegerSum(double amount);
    QString BuildCashReportText(const QString &cashierName, TDateTime date, TObjectID reportId);
    void StampRests(TObjectID reportId);
    void ResetRestsByZReport(TObjectID reportId);
    void LoadDbGrandTotals();
    bool CheckFrSettings();
    bool CheckDBMode();
    void InitRegisterRests();
    void MakeFiscal();
    // Books a correction entered by hand (record type 1) into the rest of its
    // register and currency: the amounts of a stored correction (stored set)
    // leave the rest they were booked in first, so an edited one counts once. No
    // rest for the register and currency stops before anything is stored.
    // Works in the client's session and leaves the commit to the caller.
    void BookCorrection(TpdFiscalOperations &operation, bool stored);
    // Takes a stored operation's amounts back out of the rest it was booked
    // in (a correction being removed); nothing when it names no rest.
    void UnbookFromRest(const TpdFiscalOperations &operation);

    // The code the rests keep for a currency code: the national currency's
    // rest is kept under NationalRestCode.
    QString RestCurrencyCode(const QString &currencyKod) const;

private:
    // A role without a password stops the operation before it connects.
    void RequirePassword(TFrRole role) const;
    std::unique_ptr<TFiscalConnection> Connect(int readMs = 0);
    void Login(TFiscalConnection &connection, TFrRole role, const QString &userName);
    void CheckSettingsForCurrency();
    QDateTime EarlierOperationDate(double tendered, TObjectID reportId, TObjectID checkId);
    bool UseKassa() const;
    int CountRows(const QString &queryName);

    TDMSession *m_session;
    TSalesRegisterSettings m_settings;
};
