/*
 * Speaks the fiscal server's command protocol and keeps the matching balances in the database.
 * Each command opens its own connection, writes a code and arguments, and reads the reply, so an
 * open document lives on the server while this object holds its currency, type and running sums. A
 * sale goes through OpenDocument, AddItem for each line and CloseCheck, which books it through
 * RecordFiscalOperation. That method stores an operation and moves the register's rest for the
 * currency by the same amount. RegisterNum, NextCheckNum and FrDat must be read first, because the
 * settings check and the booking use them.
 */
#include "register/cd_sales_register.h"

#include "dataset/fw_dataset.h"
#include "fiscal/fin_fiscal.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "fw_words.h"
#include "fwobject.h"
#include "net/fw_fiscal_wire.h"
#include "rates/ref_currency.h"
#include "script/script_value.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "txt/fw_pd_txt.h"

#include <QThread>

#include <cmath>

namespace {

const QChar Comma = QLatin1Char(',');
const QString ReportLineEnd = QStringLiteral("\r\n");
const QString ProgrammerName = QStringLiteral("ПРОГРАММИСТ");

QString WireAmount(double value)
{
    // The wire takes a decimal comma: 12.5 is sent as "12,5".
    return FloatToStrSep(value, Comma);
}

// An amount of the cash report: thousands grouped, up to seven decimals, the
// register's "," before them.
QString ReportAmount(double value)
{
    return ScriptFormatFloat(QStringLiteral(",0.#######"), value).replace(QLatin1Char('.'), Comma);
}

double Rounded(double value)
{
    // Sums in the national currency are kept whole: 10.55 at a rate of 2 is 21.1 and is stored as
    // 21.
    return double(fwRoundTo(value, 0));
}

QString NotSetUpText(const QString &registerNum, const QString &currency, bool doubled)
{
    // More than one rest for the register and currency gives the first text, none at all the
    // second.
    if (doubled)
        return QStringLiteral("База данных СКС настроена не верно для работы фискального регистратора №") +
               registerNum + ReportLineEnd + QStringLiteral("С валютой: ") + currency + ReportLineEnd +
               QStringLiteral("Обратитесь к поставщику!");
    return QStringLiteral("База данных СКС не настроена на работу фискального регистратора № ") + registerNum +
           ReportLineEnd + QStringLiteral("В валюте:  ") + currency + ReportLineEnd +
           QStringLiteral("Обратитесь к поставщику!");
}

TpdFiscalRestList *Rests(TDMSession *session, const QString &query, const QVariantMap &vars)
{
    return ListBySQLFile<TpdFiscalRestList>(session, TpdFiscalRest::Class(), query, vars, true);
}

} // namespace

bool IsServerLost(const std::exception &error)
{
    // Just these two types count as a lost server; a refusal reported by the device keeps its own
    // text in the callers.
    return dynamic_cast<const EFiscalConnectionClosed *>(&error) || dynamic_cast<const EFiscalTimeout *>(&error);
}

// The code the rests are stored under for the national currency, whatever code the currency itself
// has now; RestCurrencyCode does the translation.
const QString TFormBaseSalesRegister::NationalRestCode = QStringLiteral("BYR");

TFormBaseSalesRegister::TFormBaseSalesRegister(TDMSession *session)
    : TFormBaseSalesRegister(session, ReadSalesRegisterSettings())
{}

// Takes ready settings, so an object made this way reads no settings file.
TFormBaseSalesRegister::TFormBaseSalesRegister(TDMSession *session, TSalesRegisterSettings settings)
    : m_session(session), m_settings(std::move(settings))
{}

TFormBaseSalesRegister::~TFormBaseSalesRegister() = default;

// ---------------------------------------------------------------------------
// The wire

std::unique_ptr<TFiscalConnection> TFormBaseSalesRegister::Connect(int readMs)
{
    // Works on a copy, so a longer read time for one command does not stay in the settings. Zero
    // or a negative value keeps the ordinary one. The caller owns the connection, and it ends with
    // the pointer.
    TFiscalTimeouts timeouts = m_settings.timeouts;
    if (readMs > 0)
        timeouts.readMs = readMs;
    return std::make_unique<TFiscalConnection>(Host, Port, timeouts);
}

QString TFormBaseSalesRegister::DeviceErrorText(qint32 status)
{
    const QString text = FiscalStatusText(status);
    // A status without a known text still shows its number: 17 would give "Ошибка. Код ошибки 17".
    return (text.isEmpty() ? QStringLiteral("Ошибка") : text) + QStringLiteral(". Код ошибки ") +
           QString::number(status);
}

void TFormBaseSalesRegister::CheckAnswer(TFiscalConnection &connection)
{
    // The status has to be read at its exact place in the reply: read too early it would swallow a
    // data value, and left unread it would be taken for the next command's answer.
    const qint32 status = connection.ReadInteger();
    if (status != 0)
        throw EFiscalDeviceError(DeviceErrorText(status), status);
}

void TFormBaseSalesRegister::RequirePassword(TFrRole role) const
{
    // Called before connecting, so a missing password is reported with the key to fill in and not
    // as a refusal by the server.
    if (m_settings.Password(role).isEmpty())
        throw Exception(QStringLiteral("Не задан пароль ") + FrRoleName(role) +
                        QStringLiteral(" фискального регистратора (Settings.ini, раздел [Fr], ") + FrPasswordKey(role) +
                        QStringLiteral(")"));
}

void TFormBaseSalesRegister::Login(TFiscalConnection &connection, TFrRole role, const QString &userName)
{
    // Begin, end and log-in are three separate commands, and each answer is checked before the
    // next is sent. The document commands that follow a log-in use the same connection.
    connection.WriteInteger(CmdBegin);
    CheckAnswer(connection);
    connection.WriteInteger(CmdEnd);
    CheckAnswer(connection);
    connection.WriteInteger(CmdLogin);
    connection.WriteLine(m_settings.Password(role));
    // The enumerator's number itself goes on the wire, 2 for a cashier, so the values of TFrRole
    // cannot be renumbered freely.
    connection.WriteInteger(qint32(role));
    // The programmer logs in under a fixed name, so userName is ignored for that role.
    connection.WriteLine(role == TFrRole::Programmer ? ProgrammerName : userName);
    CheckAnswer(connection);
}

// ---------------------------------------------------------------------------
// Reading the register

void TFormBaseSalesRegister::Ping()
{
    // Returns normally when the server answers with status zero; everything else raises.
    const auto connection = Connect();
    connection->WriteInteger(CmdPing);
    CheckAnswer(*connection);
}

void TFormBaseSalesRegister::ReadRegisterNumber()
{
    {
        // The inner block closes this connection before ReadDateTime opens its own.
        const auto connection = Connect();
        connection->WriteInteger(CmdRegisterNumber);
        RegisterNum = connection->ReadLine();
        NextCheckNum = connection->ReadInteger();
        CheckAnswer(*connection);
    }
    // Refreshes FrDat too, which later becomes the date of a booked operation and of a new cash
    // report.
    ReadDateTime();
}

void TFormBaseSalesRegister::ReadStatus()
{
    const auto connection = Connect();
    connection->WriteInteger(CmdStatus);
    // Filled aside and assigned at the end, so a failed read leaves the earlier Status whole.
    // RegisterNum and NextCheckNum change as soon as they arrive.
    TFrStatus status;
    RegisterNum = connection->ReadLine();
    NextCheckNum = connection->ReadInteger();
    status.blocked = connection->ReadInteger() != 0;
    status.powerOnMode = connection->ReadInteger();
    status.userType = connection->ReadInteger();
    status.shiftOpen = connection->ReadInteger() != 0;
    // The reads follow the order of the reply; moving one shifts all the values after it. The date
    // parts are turned into a time only once the status is known to be good.
    qint32 parts[6];
    for (qint32 &part : parts)
        part = connection->ReadInteger();
    status.regCount = connection->ReadInteger();
    status.registrationNumber = connection->ReadLine();
    status.taxpayerNumber = connection->ReadLine();
    status.closedShifts = connection->ReadInteger();
    status.checkNumber = connection->ReadInteger();
    status.activeDocumentType = connection->ReadInteger();
    status.checkTapeRecords = connection->ReadInteger();
    status.twoPhase = connection->ReadInteger() != 0;
    CheckAnswer(*connection);
    status.shiftOpened = FiscalDateTime(parts);
    Status = status;
}

void TFormBaseSalesRegister::ReadVersion()
{
    const auto connection = Connect();
    connection->WriteInteger(CmdVersion);
    Version = connection->ReadLine();
    CheckAnswer(*connection);
}

void TFormBaseSalesRegister::ReadDateTime()
{
    const auto connection = Connect();
    connection->WriteInteger(CmdDateTime);
    qint32 parts[6];
    for (qint32 &part : parts)
        part = connection->ReadInteger();
    const QDateTime time = FiscalDateTime(parts);
    // FrDat keeps its earlier value when the status is an error.
    CheckAnswer(*connection);
    FrDat = time;
}

void TFormBaseSalesRegister::ReadGrandTotals()
{
    const auto connection = Connect();
    connection->WriteInteger(CmdGrandTotals);
    const qint32 first = connection->ReadInteger();
    const qint32 second = connection->ReadInteger();
    // This reply is read without a status. Both numbers must be in before either member changes,
    // so a broken connection cannot leave a mixed pair.
    IncAmount1 = first;
    IncAmount2 = second;
}

void TFormBaseSalesRegister::SetDateTime(const QDateTime &time)
{
    // Setting the clock is done under the programmer's role, unlike reading it, which needs no
    // log-in.
    RequirePassword(TFrRole::Programmer);
    const auto connection = Connect();
    Login(*connection, TFrRole::Programmer, ProgrammerName);
    connection->WriteInteger(CmdSetDateTime);
    const QDate date = time.date();
    const QTime clock = time.time();
    // Six integers from day to second: 5 March 2024, 14:07:09 is sent as 5, 3, 2024, 14, 7, 9.
    for (int part : {date.day(), date.month(), date.year(), clock.hour(), clock.minute(), clock.second()})
        connection->WriteInteger(part);
    CheckAnswer(*connection);
}

// ---------------------------------------------------------------------------
// Documents

void TFormBaseSalesRegister::CheckSettingsForCurrency()
{
    TFWPtr<TpdFiscalRestList> rests(
        Rests(m_session, QStringLiteral("CheckSettingsForFrNumCur"),
              {{QStringLiteral("FrNum"), RegisterNum}, {QStringLiteral("CurKod"), RestCurrencyCode(CurrencyKod)}}));
    // Exactly one rest must match. With none there is nowhere to book, and with two the choice
    // would be arbitrary.
    if (rests->GetCount() != 1)
        throw Exception(NotSetUpText(RegisterNum, CurrencyKod, rests->GetCount() > 1));
}

void TFormBaseSalesRegister::OpenDocument(const QString &operatorName, const QString &templ, const QString &templ2,
                                          qint32 docType)
{
    if (CurrencyKod.isEmpty())
        throw Exception(QStringLiteral("Не заполнена валюта"));
    // The settings are checked before anything is sent, so a register the database does not know
    // gets no document opened.
    CheckSettingsForCurrency();
    // The running sums belong to one document; a document left unfinished must not add to this
    // one.
    CheckSum = 0;
    CheckSumNde = 0;
    RequirePassword(TFrRole::Cashier);
    const auto connection = Connect();
    Login(*connection, TFrRole::Cashier, operatorName);
    connection->WriteInteger(CmdOpenDocument);
    connection->WriteInteger(docType);
    connection->WriteInteger(0);
    connection->WriteLine(templ);
    connection->WriteLine(templ2);
    CheckAnswer(*connection);
    // Set after the server has accepted the document. AddItem takes the sign from it and
    // RecordFiscalOperation the kind of operation.
    DocType = docType;
}

void TFormBaseSalesRegister::OpenDocumentWithHeader(const QString &operatorName, const QString &templ,
                                                    const QString &templ2, qint32 earlierCheck, qint32 docType)
{
    // Opens a document that carries an earlier check's number. The currency settings are not
    // checked here, and the sums start from zero as in OpenDocument.
    CheckSum = 0;
    CheckSumNde = 0;
    RequirePassword(TFrRole::Cashier);
    const auto connection = Connect();
    Login(*connection, TFrRole::Cashier, operatorName);
    connection->WriteInteger(CmdOpenWithHeader);
    // Without the flush the command could stay buffered through the pause and leave together with
    // its arguments.
    connection->Flush();
    // The server reads the command on its own before its arguments.
    QThread::msleep(1000);
    connection->WriteInteger(docType);
    connection->WriteInteger(0);
    connection->WriteInteger(earlierCheck);
    connection->WriteLine(operatorName);
    connection->WriteLine(RegisterNum);
    connection->WriteLine(templ);
    connection->WriteLine(templ2);
    CheckAnswer(*connection);
    DocType = docType;
}

void TFormBaseSalesRegister::AddItem(qint32 section, qint32 unit, double amount, double rate, const QString &quantity,
                                     const QString &text, const QString &extra)
{
    // A missing rate counts as 1, so the national sum then equals the rounded sum.
    if (rate == 0)
        rate = 1;
    // The server's amount is signed here: items of a refund lower the running sum.
    const int sign = DocType == DocSaleRefund ? -1 : 1;
    const auto connection = Connect();
    connection->WriteInteger(CmdItem);
    connection->WriteInteger(section);
    connection->WriteInteger(unit);
    connection->WriteLine(WireAmount(amount));
    connection->WriteLine(quantity);
    connection->WriteLine(text);
    connection->WriteLine(extra);
    // The sum is built from the amount the server says it booked, not from the price passed in, so
    // it follows the server's own calculation.
    const QString answer = connection->ReadLine();
    bool ok = false;
    const double booked = StrToFloatSep(answer, Comma, &ok);
    if (!ok)
        throw EFiscalBadAnswer(QStringLiteral("Сервер фискального регистратора прислал сумму не числом: \"") + answer +
                               QLatin1Char('"'));
    // The reply counts in ten-thousandths: "125000" adds 12.5 on a sale and -12.5 on a refund.
    CheckSum += booked * sign / 10000;
    // Recalculated from the whole sum and not added up line by line: two items of 1.3 at rate 1
    // give 2.6 and so 3, where rounding each would give 2.
    CheckSumNde = Rounded(CheckSum * rate);
    Course = rate;
    CheckAnswer(*connection);
}

void TFormBaseSalesRegister::SetAttribute(const QString &name, const QString &value)
{
    const auto connection = Connect();
    connection->WriteInteger(CmdAttribute);
    connection->WriteLine(name);
    connection->WriteLine(value);
    CheckAnswer(*connection);
}

QDateTime TFormBaseSalesRegister::EarlierOperationDate(double tendered, TObjectID reportId, TObjectID checkId)
{
    // Finds when the original was booked. The check's id decides if given; otherwise the report
    // together with the exact sum is tried. If nothing matches, the current time is returned.
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(m_session));
    bool found = false;
    if (!checkId.isNull())
        found = operation->LoadByFilterValues(QStringLiteral("FinCheckId"), {QVariant::fromValue(checkId)});
    else if (!reportId.isNull())
        found =
            operation->LoadByFilterValues(QStringLiteral("ReportID;PSumm"), {QVariant::fromValue(reportId), tendered});
    return found ? operation->FrDat().toQDateTime() : QDateTime::currentDateTime();
}

void TFormBaseSalesRegister::CloseCheck(bool copy, double tendered, TObjectID reportId, TObjectID checkId)
{
    // Stands before the connection, so a refused sum sends no payment.
    CheckIntegerSum(tendered);
    const auto connection = Connect();
    connection->WriteInteger(CmdPayment);
    // The tendered amount goes into the slot numbered by TypeOpl and the other gets zero: with
    // type 1 and 500 received the lines are "500" and "0".
    for (qint32 slot : {1, 2})
        connection->WriteLine(slot == TypeOpl ? WireAmount(tendered) : QStringLiteral("0"));
    for (int i = 0; i < 3; ++i)
        connection->WriteLine(QStringLiteral("0"));
    CheckAnswer(*connection);
    if (copy) {
        const QDateTime earlier = EarlierOperationDate(tendered, reportId, checkId);
        connection->WriteInteger(CmdPrintText);
        connection->WriteLine(earlier.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" КОПИЯ ЧЕКА"));
        CheckAnswer(*connection);
    } else {
        // Books the document's sum and not the money received: 200 tendered for 120 books 120. It
        // runs after the payment is accepted and before the closing command, so a booking that
        // raises leaves that command unsent.
        RecordFiscalOperation(0, CheckSum, CheckSumNde, reportId, checkId);
    }
    connection->WriteInteger(CmdCloseDocument);
    CheckAnswer(*connection);
    connection->WriteInteger(CmdEnd);
    CheckAnswer(*connection);
    // Cleared only after both closing commands have succeeded.
    CheckSum = 0;
    CheckSumNde = 0;
}

void TFormBaseSalesRegister::PrintCashInOut(const QString &operatorName, const QString &templ, const QString &templ2,
                                            double amount, double rate, const QString &remark, TObjectID reportId,
                                            TObjectID checkId)
{
    CheckIntegerSum(amount);
    // A positive amount is a deposit; zero falls to the withdrawal side along with the negatives.
    const qint32 type = amount > 0 ? DocCashIn : DocCashOut;
    // Also sets DocType, which the booking below uses as the kind of operation.
    OpenDocument(operatorName, templ, templ2, type);
    SetAttribute(QStringLiteral("SALE"), CurrencyKod);
    SetAttribute(QStringLiteral("REM"), remark);
    const auto connection = Connect();
    // The command's code is the document type plus five, so the two sets of codes must keep that
    // distance.
    connection->WriteInteger(type + 5);
    // The direction is already in the command, so the amount is sent without its sign.
    connection->WriteLine(WireAmount(std::fabs(amount)));
    CheckAnswer(*connection);
    Course = rate == 0 ? 1 : rate;
    // The database does keep the sign: -50 at a rate of 2 is booked as -50 and -100. The booking
    // comes before the closing command, as in CloseCheck.
    RecordFiscalOperation(0, amount, Rounded(amount * Course), reportId, checkId);
    connection->WriteInteger(CmdCloseDocument);
    CheckAnswer(*connection);
}

void TFormBaseSalesRegister::PrintTextLine(const QString &text)
{
    bool isNumber = false;
    // The value 1 turns free text off; an empty constant, another number or a word leaves it on.
    if (GetConstStr(QStringLiteral("PRINT_FR_OTHER_TEXT")).trimmed().toInt(&isNumber) == 1 && isNumber)
        return;
    const auto connection = Connect();
    connection->WriteInteger(CmdPrintText);
    connection->WriteLine(text);
    CheckAnswer(*connection);
    // Text is finished by a second command, and its answer is checked separately from that of the
    // line.
    connection->WriteInteger(CmdTextDone);
    connection->WriteInteger(1);
    CheckAnswer(*connection);
}

QString TFormBaseSalesRegister::PrintCashReport(const QString &cashierName, TDateTime date, TObjectID reportId)
{
    const QString text = BuildCashReportText(cashierName, date, reportId);
    QStringList lines = text.split(ReportLineEnd);
    // The text ends with a line break, which starts no line of its own.
    lines.removeLast();
    // Blank lines are sent too, as they space the report. The text is returned in full even when
    // the constant keeps PrintTextLine from printing.
    for (const QString &line : lines)
        PrintTextLine(line);
    return text;
}

bool TFormBaseSalesRegister::PrintReport(const QString &operatorName, qint32 kind, TObjectID reportId)
{
    RequirePassword(TFrRole::Administrator);
    // Report printing may take long, so these connections wait by the report's own read time. A
    // failure here or in the log-in raises; later ones are shown and give false.
    std::unique_ptr<TFiscalConnection> connection = Connect(m_settings.reportReadMs);
    Login(*connection, TFrRole::Administrator, operatorName);
    try {
        connection->WriteInteger(CmdReport);
        connection->WriteInteger(kind);
        CheckAnswer(*connection);
        // Released before ReadStatus, which connects for itself.
        connection.reset();
        ReadStatus();
        connection = Connect(m_settings.reportReadMs);
        // Kind 0 leaves the shift open. After another kind an open shift means that the closing
        // failed, and the rests must not be reset.
        if (kind != 0 && Status.shiftOpen)
            throw Exception(QStringLiteral("Ошибка закрытия смены!"));
        // Has to be set before ResetRestsByZReport, which stamps the rests with it.
        ReportDat = QDateTime::currentDateTime();
        if (kind != 0)
            ResetRestsByZReport(reportId);
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // The failure is shown and execution goes on below to close the document; the caller
        // learns of it from the false result.
        ShowMsg(error.message());
    }
    // The pointer is empty when the failure came from ReadStatus or from reconnecting after it.
    if (!connection)
        connection = Connect(m_settings.reportReadMs);
    connection->WriteInteger(CmdCloseDocument);
    CheckAnswer(*connection);
    return false;
}

// ---------------------------------------------------------------------------
// The bookkeeping

QString TFormBaseSalesRegister::RestCurrencyCode(const QString &currencyKod) const
{
    // With no currency or no session there is nothing to compare, and the code goes back as it
    // came.
    if (currencyKod.isEmpty() || !m_session)
        return currencyKod;
    const TObjectID national = GetCurrencyId();
    if (national.isNull())
        return currencyKod;
    TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(m_session, national));
    // Case is ignored. If the national currency's code were "BYN", then "byn" would give "BYR",
    // while "USD" would stay as it is.
    return currency->Kod().compare(currencyKod, Qt::CaseInsensitive) == 0 ? NationalRestCode : currencyKod;
}

bool TFormBaseSalesRegister::UseKassa() const
{
    // On for exactly "True" or a number other than zero; "true", "0" and an empty constant are
    // off. When it is on, booked operations and reset rests get no report id.
    const QString value = GetConstStr(QStringLiteral("SCS_USE_KASSA")).trimmed();
    if (value == QLatin1String("True"))
        return true;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    return isNumber && number != 0;
}

qint32 TFormBaseSalesRegister::GetRestSection()
{
    TFWPtr<TpdFiscalRestList> rests(Rests(m_session, QStringLiteral("CreateByRegisterNumCur"),
                                          {{QStringLiteral("RegisterNum"), RegisterNum},
                                           {QStringLiteral("Cur"), RestCurrencyCode(CurrencyKod)},
                                           {QStringLiteral("Dat"), true}}));
    // Falls back to section 1 when the query returns no rest.
    return rests->GetCount() == 0 ? 1 : rests->Item(0)->Section();
}

void TFormBaseSalesRegister::RecordFiscalOperation(int recordType, double amount, double nationalValue,
                                                   TObjectID reportId, TObjectID checkId)
{
    // The rest is looked up before the transaction begins. Its row is needed below, for the
    // balance as well as for the operation's link to it.
    TFWPtr<TpdFiscalRestList> rests(
        Rests(m_session, QStringLiteral("CreateByRegisterNumCur"),
              {{QStringLiteral("RegisterNum"), RegisterNum}, {QStringLiteral("Cur"), RestCurrencyCode(CurrencyKod)}}));
    // Nothing is stored for a register the database does not know.
    if (rests->GetCount() == 0)
        throw Exception(NotSetUpText(RegisterNum, CurrencyKod, false));
    TTransactionGuard transaction(m_session);
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(m_session));
    operation->SetRegisterNum(RegisterNum);
    operation->SetCurrencyKod(CurrencyKod);
    operation->SetPSumm(amount);
    operation->SetPSummNde(nationalValue);
    operation->SetCourse(Course);
    // Record type 2 is a check booked without printing. Its number is stored negated, 41 as -41,
    // and its kind follows from the amount, because no document was opened to set DocType.
    if (recordType == 2) {
        operation->SetNumCheck(-NextCheckNum);
        operation->TypeOper()->SetValueIndex(TpdFiscalOperations::TypeOperWithoutCheck(amount));
    } else {
        operation->SetNumCheck(NextCheckNum);
        operation->TypeOper()->SetValueIndex(DocType);
    }
    operation->SetTypeOpl(TypeOpl);
    // A register time that was never read is stored as the empty date, not as the current time.
    operation->SetFrDat(FrDat.isValid() ? TDateTime::fromQDateTime(FrDat) : TDateTime());
    operation->SetTypeRec(recordType);
    TpdFiscalRest *rest = rests->Item(0);
    // The amount carries its own sign, so a withdrawal of 50 turns 1000 into 950.
    rest->SetPSumm(rest->PSumm() + amount);
    rest->SetPSummNde(rest->PSummNde() + nationalValue);
    rest->Save();
    operation->SetFiscalRestID(rest->GetID());
    if (!UseKassa())
        operation->SetReportID(reportId);
    operation->SetFinCheckId(checkId);
    operation->Save();
    // The rest and the operation are committed together, so a balance does not move without the
    // operation that explains it.
    transaction.Commit();
}

void TFormBaseSalesRegister::UnbookFromRest(const TpdFiscalOperations &operation)
{
    // An operation linked to no rest has changed no balance, so there is nothing to take back.
    if (operation.FiscalRestID().isNull())
        return;
    TFWPtr<TpdFiscalRest> rest(TPDObject::CreateById<TpdFiscalRest>(m_session, operation.FiscalRestID()));
    // A rest that could not be loaded under the asked id is skipped, so no stray row is saved in
    // its place.
    if (rest->GetID() != operation.FiscalRestID())
        return;
    rest->SetPSumm(rest->PSumm() - operation.PSumm());
    rest->SetPSummNde(rest->PSummNde() - operation.PSummNde());
    rest->Save();
}

void TFormBaseSalesRegister::BookCorrection(TpdFiscalOperations &operation, bool stored)
{
    TFWPtr<TpdFiscalRestList> rests(Rests(m_session, QStringLiteral("CreateByRegisterNumCur"),
                                          {{QStringLiteral("RegisterNum"), operation.RegisterNum()},
                                           {QStringLiteral("Cur"), RestCurrencyCode(operation.CurrencyKod())}}));
    // Checked before the old amounts are taken back, so a refusal leaves the balances as they
    // were.
    if (rests->GetCount() == 0)
        throw Exception(NotSetUpText(operation.RegisterNum(), operation.CurrencyKod(), false));
    if (stored && operation.HasID()) {
        // The old amounts are read from the stored row, because operation already holds the
        // corrected ones.
        TFWPtr<TpdFiscalOperations> before(TPDObject::CreateById<TpdFiscalOperations>(m_session, operation.GetID()));
        UnbookFromRest(*before);
    }
    // Read again: the rest may be the one the stored amounts just left.
    TpdFiscalRest *rest = rests->Item(0);
    rest->Load(rest->GetID());
    // A rest of 1000 with a stored 100 corrected to 70 is 900 after the unbooking and 970 here.
    // With the values read before the unbooking it would be saved as 1070.
    rest->SetPSumm(rest->PSumm() + operation.PSumm());
    rest->SetPSummNde(rest->PSummNde() + operation.PSummNde());
    rest->Save();
    // The operation is changed but not saved, and no transaction is opened here, so both are left
    // to the caller.
    operation.SetFiscalRestID(rest->GetID());
}

void TFormBaseSalesRegister::RecordCheckOperation(double amount, double rate, TObjectID reportId, TObjectID checkId)
{
    CheckIntegerSum(amount);
    Course = rate == 0 ? 1 : rate;
    // Type 2 marks the record as made without printing; the register is not contacted.
    RecordFiscalOperation(2, amount, Rounded(amount * Course), reportId, checkId);
}

void TFormBaseSalesRegister::CheckIntegerSum(double amount)
{
    // The rule applies when the setting is exactly "True" and the payment type is 1.
    if (GetUserOrConstStr(QStringLiteral("sum_is_integer")) != QLatin1String("True") || TypeOpl != 1)
        return;
    // Cutting the fraction works for both signs: 10 and -3 pass, 10.5 and -0.5 raise.
    if (std::trunc(amount) != amount)
        throw Exception(QStringLiteral("Сумма должна быть целой"));
}

QString TFormBaseSalesRegister::BuildCashReportText(const QString &cashierName, TDateTime date, TObjectID reportId)
{
    QStringList lines{QStringLiteral("Остатки наличных денежных средств "),
                      QStringLiteral("КСА ") + RegisterNum,
                      QStringLiteral("Отчет кассира ") + cashierName,
                      QStringLiteral("на дату ") + DateToStr(date),
                      QString(),
                      QString()};
    // Follows the way operations were booked: with UseKassa on they carry no report id, so another
    // query has to find them.
    const QString operationsQuery =
        UseKassa() ? QStringLiteral("CreateInFinCheckReportByRestID") : QStringLiteral("CreateInReportByRestID");
    TFWPtr<TpdFiscalRestList> rests(
        Rests(m_session, QStringLiteral("CreateCurList"), {{QStringLiteral("RegisterNum"), RegisterNum}}));
    for (int i = 0; i < rests->GetCount(); ++i) {
        TpdFiscalRest *rest = rests->Item(i);
        lines << QString() << rest->CurrencyKod();
        TFWPtr<TpdFiscalOperationsList> operations(
            ListBySQLFile<TpdFiscalOperationsList>(m_session, TpdFiscalOperations::Class(), operationsQuery,
                                                   {{QStringLiteral("RestID"), QVariant::fromValue(rest->GetID())},
                                                    {QStringLiteral("ReportID"), QVariant::fromValue(reportId)}},
                                                   true));
        // The opening balance is a fixed zero, and the closing one is the sum of the listed
        // operations alone.
        lines << QStringLiteral("Остаток на начало 0");
        double total = 0;
        for (int j = 0; j < operations->GetCount(); ++j) {
            TpdFiscalOperations *operation = operations->Item(j);
            lines << operation->TypeOper()->GetName()
                  << QStringLiteral("Кол-во   ") + QString::number(operation->NumCheck())
                  << QStringLiteral("Сумма    ") + ReportAmount(std::fabs(operation->PSumm()));
            // Lines show amounts without a sign while the total keeps it: a sale of 100 and a
            // refund of 30 print as 100 and 30 and end with 70.
            total += operation->PSumm();
        }
        lines << QStringLiteral("Остаток на конец ") + ReportAmount(total);
    }
    lines << QString() << QString();
    // The final line break is part of the contract with PrintCashReport, which removes the empty
    // piece after it.
    return lines.join(ReportLineEnd) + ReportLineEnd;
}

void TFormBaseSalesRegister::StampRests(TObjectID reportId)
{
    ReportDat = QDateTime::currentDateTime();
    TFWPtr<TpdFiscalRestList> rests(Rests(m_session, QStringLiteral("CreateByRegisterNumCur"),
                                          {{QStringLiteral("RegisterNum"), RegisterNum},
                                           {QStringLiteral("Cur"), QString()},
                                           {QStringLiteral("Dat"), true}}));
    for (int i = 0; i < rests->GetCount(); ++i) {
        TpdFiscalRest *rest = rests->Item(i);
        // Marks the rests with the report and its time and leaves their amounts alone, in contrast
        // to ResetRestsByZReport. The report id is set whatever UseKassa says.
        rest->SetFrDat(TDateTime::fromQDateTime(ReportDat));
        rest->SetScsReportID(reportId);
        rest->Save();
    }
}

void TFormBaseSalesRegister::ResetRestsByZReport(TObjectID reportId)
{
    const bool useKassa = UseKassa();
    // All rests of the register are zeroed in one transaction, so a failure halfway does not leave
    // some currencies reset and others not.
    TTransactionGuard transaction(m_session);
    TFWPtr<TpdFiscalRestList> rests(
        Rests(m_session, QStringLiteral("CreateByZReport"), {{QStringLiteral("RegisterNum"), RegisterNum}}));
    for (int i = 0; i < rests->GetCount(); ++i) {
        TpdFiscalRest *rest = rests->Item(i);
        rest->SetFrDat(TDateTime::fromQDateTime(ReportDat));
        // The shift is over, so the balances start again from zero; the operations that made them
        // up are not touched.
        rest->SetPSumm(0);
        rest->SetPSummNde(0);
        if (!useKassa)
            rest->SetScsReportID(reportId);
        rest->Save();
    }
    transaction.Commit();
}

void TFormBaseSalesRegister::LoadDbGrandTotals()
{
    // Zeroed first, so a register without stored totals reads as 0 and not as the values of an
    // earlier call.
    DbIncAmount1 = 0;
    DbIncAmount2 = 0;
    TSQLParams params;
    params.SetValue(QStringLiteral("RegisterNum"), RegisterNum);
    const std::unique_ptr<TSQLQuery> query = m_session->CreateQuery();
    OpenClassSQLFile(m_session, &TpdFiscalOperations::Class(), query.get(), QVariantList{RegisterNum},
                     QVariantList{QStringLiteral("RegisterNum")}, QStringLiteral("CreateByRegisterNumIncAmount"),
                     &params);
    query->First();
    // The totals are in the second and third columns, so a result with fewer than three is passed
    // over.
    if (!query->Eof() && query->FieldCount() >= 3) {
        DbIncAmount1 = query->Field(1)->AsFloat();
        DbIncAmount2 = query->Field(2)->AsFloat();
    }
    query->Close();
}

bool TFormBaseSalesRegister::CheckFrSettings()
{
    // The condition is in the named query; the register's number must have been read before, as
    // for CheckDBMode.
    return FiscalRegisterQueryPasses(m_session, QStringLiteral("CheckFrSettings"), RegisterNum);
}

bool TFormBaseSalesRegister::CheckDBMode()
{
    return FiscalRegisterQueryPasses(m_session, QStringLiteral("CheckDBMode"), RegisterNum);
}

namespace {

// The currencies of a register's rests and the register's section of each.
struct TRestSection
{
    const char *currency;
    int section;
};
// The first code is the same as NationalRestCode, so the lookups through RestCurrencyCode find the
// national rest. GetRestSection returns the section stored from here.
constexpr TRestSection RestSections[] = {{"BYR", 1}, {"USD", 2}, {"EUR", 3}, {"RUB", 4}, {"GBP", 5}};

void KeepOrSetConst(const QString &code, const QString &fallback)
{
    // A constant of blanks alone counts as empty, and a value someone has entered is not
    // overwritten.
    if (GetConstStr(code).trimmed().isEmpty())
        SetConstValue(code, fallback);
}

} // namespace

void TFormBaseSalesRegister::InitRegisterRests()
{
    // An empty taxpayer number means that the status has not been read; reading it also fills
    // RegisterNum, used in the rows below.
    if (Status.taxpayerNumber.isEmpty())
        ReadStatus();
    TFWPtr<TpdFiscalRestList> rests(
        static_cast<TpdFiscalRestList *>(TpdFiscalRestList::Class().Create(m_session, &TpdFiscalRest::Class())));
    // Meant for a register that has no rests yet: rows are added without looking for earlier ones,
    // and CheckSettingsForCurrency accepts just one for each currency.
    for (const TRestSection &row : RestSections) {
        auto *rest = static_cast<TpdFiscalRest *>(rests->Append());
        rest->SetCurrencyKod(QString::fromLatin1(row.currency));
        rest->SetRegisterNum(RegisterNum);
        rest->SetSection(row.section);
        rest->Save();
    }
    SetConstValue(QStringLiteral("FR_NUM"), RegisterNum);
    SetConstValue(QStringLiteral("FR_UNP"), Status.taxpayerNumber);
    // These two keep an existing value, unlike the constants around them, which take the
    // register's data each time.
    KeepOrSetConst(QStringLiteral("FR_SKS_NUM"), RegisterNum);
    KeepOrSetConst(QStringLiteral("FR_ORG_NAME"), QStringLiteral("КСА ") + RegisterNum);
    SetConstValue(QStringLiteral("FR_INIT_DATE"), DateTimeToStr(TDateTime::Now()));
}

void TFormBaseSalesRegister::MakeFiscal()
{
    // Taken once, so the query and the constant FR_FISCAL_DATE hold the same moment.
    const QString fiscalDate = DateTimeToStr(TDateTime::Now());
    // The registration count and the grand totals come from members, so ReadStatus and
    // ReadGrandTotals must have run before.
    const QVariantMap vars{{QStringLiteral("FRNUM"), RegisterNum},
                           {QStringLiteral("FISC_DATE"), fiscalDate},
                           {QStringLiteral("REG_COUNT"), Status.regCount},
                           {QStringLiteral("INC_AMOUNT_1"), IncAmount1},
                           {QStringLiteral("INC_AMOUNT_2"), IncAmount2}};
    TSQLParams params;
    QVariantList names;
    QVariantList values;
    // Names and values are filled in the same pass, so equal positions in the two lists belong
    // together.
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        params.SetValue(it.key(), it.value());
        names << it.key();
        values << it.value();
    }
    const std::unique_ptr<TSQLQuery> query = m_session->CreateQuery();
    OpenClassSQLFile(m_session, &TpdFiscalRest::Class(), query.get(), values, names, QStringLiteral("MakeFiscal"),
                     &params);
    query->Close();
    // The constants are set after the query, so the database mode does not change when the query
    // raises.
    SetConstValue(QStringLiteral("FR_DB_MODE"), QStringLiteral("1"));
    SetConstValue(QStringLiteral("FR_NUM"), RegisterNum);
    SetConstValue(QStringLiteral("FR_FISCAL_DATE"), fiscalDate);
}
