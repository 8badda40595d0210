/*
 * Carries out the cash desk's fiscal operations by joining three things: the check, the register's
 * cash report and a register window that talks to the fiscal server. Each public operation runs
 * its body through Guarded, which gives it one transaction and one error wording. The body first
 * reads the register's number, because the reports, the currency settings and the check number
 * depend on it. It then opens a document or books directly, and where a check is printed for the
 * first time or booked, FinishCheck links it to the report and logs it. The copy and the shift
 * opening leave out that last step.
 */
#include "receipts/cd_print_check.h"

#include "document/flow_pd_export.h"
#include "finpay/fin_pay.h"
#include "fiscal/fin_fiscal.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fwobject.h"
#include "rates/ref_currency.h"
#include "receipts/cd_check_window.h"
#include "receipts/fin_check.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"
#include "staff/ref_employes.h"

#include <functional>

namespace {

const QString CheckPrefix = QStringLiteral("Операция печати чека прекращена.");
const QString RecordPrefix = QStringLiteral("Операция записи в фискальную таблицу отменена.");
const QString ShiftPrefix = QStringLiteral("Операция открытия смены прекращена.");
const QString LostServerText = QStringLiteral("Ошибка соединения. Перезапустите сервер");
const QString LineEnd = QStringLiteral("\r\n");

// The document log's change kinds of a printed and of a booked check.
constexpr int LogPrinted = 12;
constexpr int LogBooked = 11;
// The tree of the cash reports' conditions and the one given to reports the
// printing opens.
constexpr int ReportConditionTree = 12017;
constexpr int AutoConditionIcon = 44;
const QString AutoConditionCode = QStringLiteral("FR_ADD");

// Runs an operation in the session's transaction: any failure rolls it back
// and comes out as the operation's own text; a lost server asks for a
// restart unless every failure takes the prefix.
void Guarded(TDMSession *session, const QString &prefix, bool lostToo, const std::function<void()> &body)
{
    // The commit is reached only when the body returns normally; on each path through the catch
    // blocks the guard goes out of scope uncommitted.
    TTransactionGuard transaction(session);
    try {
        body();
        transaction.Commit();
    } catch (const EAbort &) {
        // An abort passes on with its type and text unchanged. This clause has to stand before the
        // one for Exception, since handlers are tried in order.
        throw;
    } catch (const Exception &error) {
        // With lostToo false a closed connection or a timeout is replaced by the restart request,
        // without the prefix. RecordWithoutCheck passes true, so there the same failure keeps its
        // own text after the prefix.
        if (!lostToo && IsServerLost(error))
            throw Exception(LostServerText);
        // A cancelled check window, for example, comes out as "Операция печати чека прекращена.",
        // a line break and "Отмена".
        throw Exception(prefix + LineEnd + error.message());
    } catch (const std::exception &error) {
        if (!lostToo && IsServerLost(error))
            throw Exception(LostServerText);
        throw Exception(prefix + LineEnd + QString::fromUtf8(error.what()));
    }
}

TpdEmployes *Mol(TDMSession *session)
{
    // Gives null when the session's person is of another class, so callers test the result before
    // using it.
    return dynamic_cast<TpdEmployes *>(GetMol(session));
}

QString OperatorName(TDMSession *session)
{
    TpdEmployes *mol = Mol(session);
    return mol ? mol->Name() : QString();
}

// Document type and sign: a check whose process has the flow type of
// outgoing checks is a refund.
std::pair<qint32, int> DocTypeAndSign(TpdFinCheck *check)
{
    // The flow type's code is compared with this setting. A check with no process, or a process
    // with no flow type, stays a sale.
    const double outType = CashDeskNumber(QStringLiteral("KodOutType"));
    bool refund = false;
    if (!check->FlowProcessInID().isNull()) {
        TpdProcessIn *process = check->FlowProcessIn();
        // The null test comes first so that FlowType() is not asked for a process that has none.
        refund = !process->FlowTypeId().isNull() && process->FlowType()->Kod() == outType;
    }
    // The sign is for sums booked directly: a refund of 50 is passed on as -50, which
    // PrintCashInOut treats as a withdrawal.
    return refund ? std::pair{TFormBaseSalesRegister::DocSaleRefund, -1}
                  : std::pair{TFormBaseSalesRegister::DocSale, 1};
}

QString CurrencyCode(TpdFinCheck *check)
{
    // An empty code is not an error here; OpenDocument refuses it later with its own message.
    return check->CurrencyId().isNull() ? QString() : check->Currency()->Kod();
}

TObjectID ReportProcessId()
{
    // The same setting filters the report queries and is written into new reports, so both sides
    // have to go on using this function.
    return StrToID(GetUserOrConstStr(QStringLiteral("FIN_CHECK_REPORT")).trimmed());
}

TpdFinCheckReportList *Reports(TDMSession *session, const QString &query, const QVariantMap &vars)
{
    // The caller owns the returned list and holds it in a TFWPtr.
    return ListBySQLFile<TpdFinCheckReportList>(session, TpdFinCheckReport::Class(), query, vars, true);
}

TpdFinCheckReportList *ReportsOfDay(TDMSession *session, TpdFinCheck *check, const QString &registerNum)
{
    // The day is the check's own date, not today's, so a check of an earlier day looks for the
    // report of that day.
    return Reports(session, QStringLiteral("CreateByDatFrNumProc"),
                   {{QStringLiteral("Dat"), check->Dat().toQDateTime()},
                    {QStringLiteral("FrNum"), registerNum},
                    {QStringLiteral("ProcID"), QVariant::fromValue(ReportProcessId())}});
}

TObjectID AutoConditionId(TDMSession *session)
{
    return CashReportConditionId(session, AutoConditionCode, QStringLiteral("Авто"), AutoConditionIcon);
}

// A cash report for the register, opened now.
TpdFinCheckReport *NewReport(TDMSession *session, TFormFinCheckRegister *window)
{
    // This query is given no day, unlike ReportsOfDay. A report it returns from any date therefore
    // blocks a new one until its shift is closed.
    TFWPtr<TpdFinCheckReportList> open(Reports(session, QStringLiteral("CreateByFrNumProc"),
                                               {{QStringLiteral("FrNum"), window->RegisterNum},
                                                {QStringLiteral("ProcID"), QVariant::fromValue(ReportProcessId())}}));
    if (open->GetCount() > 0)
        throw Exception(QStringLiteral("Добавление отчета невозможно.\r\n Закройте смену в предыдущем отчете."));
    const TObjectID condition = AutoConditionId(session);
    TFWPtr<TpdFinCheckReport> report(TFWObject::Create<TpdFinCheckReport>(session));
    // Without an employee the report is still made, just with no person and no department.
    if (TpdEmployes *mol = Mol(session)) {
        report->SetMolId(mol->GetID());
        report->SetPdrId(mol->PdrID());
    }
    // The report's date comes from the register's clock, so ReadRegisterNumber must have run on
    // this window. The opening time below comes from the workstation's clock.
    report->SetDat(TDateTime::fromQDateTime(window->FrDat));
    report->SetFlowProcessInID(ReportProcessId());
    report->SetProcessStatusID(FlowStatus::InWork);
    report->SetNum(report->GetNextNumber());
    report->SetFrNum(window->RegisterNum);
    report->SetFrOpenDat(TDateTime::Now());
    report->SetConditionID(condition);
    // Ownership passes to the caller, and so does the saving: nothing has stored the report yet.
    return report.release();
}

// The check closed through its process, in work again and logged.
void FinishCheck(TpdFinCheck *check, TObjectID reportId, int logKind)
{
    // The report link goes in before the flow is closed. The status is set after Close, so InWork
    // is what Save stores whatever status Close leaves behind.
    check->SetFinCheckReportId(reportId);
    check->Close();
    check->SetProcessStatusID(FlowStatus::InWork);
    TpdFlowDocLog::AddForDoc(check, logKind, QString());
    check->Save();
}

bool HasFiscalOperation(TDMSession *session, TObjectID checkId)
{
    // RecordFiscalOperation writes the check's id into each operation it stores, so a check that
    // was booked without printing counts here too and is not printed later.
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(session));
    return operation->LoadByFilterValues(QStringLiteral("FinCheckId"), {QVariant::fromValue(checkId)});
}

} // namespace

const QString TPrintCheck::Template = QStringLiteral("Shablon.txt");
const QString TPrintCheck::Template2 = QStringLiteral("Shablon1.txt");

std::unique_ptr<TFormFinCheckRegister> TPrintCheck::NewWindow(TDMSession *session)
{
    // Host and port must be in place before the first command, since the window connects anew for
    // each one.
    auto window = std::make_unique<TFormFinCheckRegister>(session);
    window->Host = FiscalServer.host;
    window->Port = FiscalServer.port;
    return window;
}

int TPrintCheck::ShowWindow(TFormFinCheckRegister *window)
{
    return window->exec();
}

void TPrintCheck::PrintCheck(TDMSession *session, TObjectID checkId, bool silent, const QString &)
{
    DoPrint(session, checkId, silent, false, QString());
}

void TPrintCheck::PrintReceiptLine(TDMSession *session, TObjectID checkId, bool silent, const QString &remark)
{
    DoPrint(session, checkId, silent, true, remark);
}

void TPrintCheck::DoPrint(TDMSession *session, TObjectID checkId, bool silent, bool receipt, const QString &remark)
{
    if (!FiscalMode)
        return;
    Guarded(session, CheckPrefix, false, [&] { DoPrintBody(session, checkId, silent, receipt, remark); });
}

void TPrintCheck::DoPrintBody(TDMSession *session, TObjectID checkId, bool silent, bool receipt, const QString &remark)
{
    // A check is printed once.
    if (HasFiscalOperation(session, checkId))
        return;
    TFWPtr<TpdFinCheck> check(TPDObject::CreateById<TpdFinCheck>(session, checkId));
    const std::unique_ptr<TFormFinCheckRegister> window = NewWindow(session);
    // Fills RegisterNum, NextCheckNum and FrDat, which the report search, a new report and the
    // booking below all rely on.
    window->ReadRegisterNumber();
    const auto [docType, sign] = DocTypeAndSign(check.get());

    // These two own the objects while report merely points into one of them: an item of the found
    // list, or the single report in own. Both must outlive the last use of report.
    TFWPtr<TpdFinCheckReportList> found;
    TFWPtr<TpdFinCheckReport> own;
    TpdFinCheckReport *report = nullptr;
    // The report is chosen in three steps: the one the check is already linked to, then the first
    // of the check's day for this register, then a new one.
    if (!check->FinCheckReportId().isNull()) {
        own.reset(TPDObject::CreateById<TpdFinCheckReport>(session, check->FinCheckReportId()));
        report = own.get();
    } else {
        found.reset(ReportsOfDay(session, check.get(), window->RegisterNum));
        if (found->GetCount() > 0)
            report = found->Item(0);
    }
    if (!report) {
        own.reset(NewReport(session, window.get()));
        report = own.get();
    }

    // Must precede the opening of a document, which looks up the register's rest by this currency.
    window->CurrencyKod = CurrencyCode(check.get());
    const QString operatorName = OperatorName(session);
    if (receipt) {
        window->TypeOpl = 1;
        // The sum goes in with its sign, so 50 on a refund becomes a withdrawal of 50. The
        // operation is booked with no report id; the check itself gets the report in FinishCheck.
        window->PrintCashInOut(operatorName, Template, Template2, check->Psum() * sign, check->CoursePay(), remark,
                               TObjectID(), checkId);
    } else {
        window->OpenDocument(operatorName, Template, Template2, docType);
        window->PrintCheck(check.get());
        // The lines have already been sent when the cashier sees the window. Refusing it raises,
        // so no sale is marked paid and the operation is not booked.
        if (!silent && ShowWindow(window.get()) != QDialog::Accepted)
            throw Exception(QStringLiteral("Отмена"));
        // Taken from the register before this document was opened: it is the number this check
        // receives.
        const QString number = QString::number(window->NextCheckNum);
        for (int i = 0; i < check->LineCount(); ++i) {
            TpdFinCheckLine *line = check->Line(i);
            if (!line->SaleID().isNull())
                MarkSalePaid(session, line, check.get(), number);
        }
        // A report that has no opening time yet gets it with its first full check.
        if (report->FrOpenDat() == TDateTime())
            report->SetFrOpenDat(TDateTime::Now());
        double received = window->Received();
        // With no window there is no typed amount: a check with 200 accepted closes with 200, and
        // one with 0 accepted and a sum of 120 closes with 120.
        if (silent)
            received = check->Accepted() != 0 ? check->Accepted() : check->Psum();
        // Books the operation under the report as well as finishing the paper document, so the
        // amounts must be final here.
        window->CloseCheck(false, received, report->GetID(), checkId);
    }
    report->Save();
    FinishCheck(check.get(), report->GetID(), LogPrinted);
}

void TPrintCheck::MarkSalePaid(TDMSession *session, TpdFinCheckLine *line, TpdFinCheck *check,
                               const QString &checkNumber)
{
    // Other sale tables are left alone; a derived class may override this method to handle them.
    if (line->SaleTable() != SaleTableFinPay)
        return;
    TFWPtr<TpdFinPay> pay(TPDObject::CreateById<TpdFinPay>(session, line->SaleID()));
    if (!pay->HasID())
        return;
    pay->SetAddNum(checkNumber);
    pay->SetAddDat(check->Dat());
    pay->SetCurrencyId(check->CurrencyPayId());
    pay->SetCrossCourse(check->CrossCourse());
    pay->SetPsumCurrOpl(line->PsumPay());
    TpdFlowDocLog::AddForDoc(pay.get(), LogPrinted, QString());
    pay->Save();
}

void TPrintCheck::RecordWithoutCheck(TDMSession *session, TpdFinCheck *check, const QString &)
{
    if (!FiscalMode)
        return;
    Guarded(session, RecordPrefix, true, [&] {
        if (check->CurrencyId().isNull())
            throw Exception(QStringLiteral("Не заполнена валюта"));
        // A negative sum is let through; only zero is refused.
        if (check->Psum() == 0)
            throw Exception(QStringLiteral("Не заполнена сумма"));
        const int sign = DocTypeAndSign(check).second;
        const std::unique_ptr<TFormFinCheckRegister> window = NewWindow(session);
        window->ReadRegisterNumber();
        // Unlike printing, booking does not open a report: one must exist for this register on the
        // check's date.
        TFWPtr<TpdFinCheckReportList> reports(ReportsOfDay(session, check, window->RegisterNum));
        if (reports->GetCount() == 0)
            throw Exception(QStringLiteral("Данная операция доступна только в кассовом отчете ФР№") +
                            window->RegisterNum);
        window->TypeOpl = 1;
        window->CurrencyKod = CurrencyCode(check);
        // Sends nothing to the register. The operation is stored with the negated check number,
        // which tells it from a printed one.
        window->RecordCheckOperation(check->Psum() * sign, check->CoursePay(), TObjectID(), check->GetID());
        TpdFinCheckReport *report = reports->Item(0);
        report->Save();
        FinishCheck(check, report->GetID(), LogBooked);
    });
}

void TPrintCheck::PrintCheckCopy(TDMSession *session, TObjectID checkId)
{
    if (!FiscalMode)
        return;
    Guarded(session, CheckPrefix, false, [&] {
        TFWPtr<TpdFinCheck> check(TPDObject::CreateById<TpdFinCheck>(session, checkId));
        const std::unique_ptr<TFormFinCheckRegister> window = NewWindow(session);
        window->ReadRegisterNumber();
        const qint32 docType = DocTypeAndSign(check.get()).first;
        window->CurrencyKod = CurrencyCode(check.get());
        TFWPtr<TpdFiscalOperationsList> operations(ListBySQLFile<TpdFiscalOperationsList>(
            session, TpdFiscalOperations::Class(), QStringLiteral("CreateByFinCheckID"),
            {{QStringLiteral("FinCheckID"), QVariant::fromValue(checkId)}}, true));
        const QString operatorName = OperatorName(session);
        // One copy is printed for each stored operation of the check; without operations the call
        // ends quietly.
        for (int i = 0; i < operations->GetCount(); ++i) {
            window->NextCheckNum = operations->Item(i)->NumCheck();
            window->OpenDocumentWithHeader(operatorName, Template, Template2, window->NextCheckNum, docType);
            window->PrintCheck(check.get());
            // The copy flag makes CloseCheck print the copy mark with the original date, found
            // through checkId, and skip the booking, so balances do not change.
            window->CloseCheck(true, check->Psum(), TObjectID(), checkId);
        }
    });
}

TObjectID CashReportConditionId(TDMSession *session, const QString &code, const QString &name, int icon)
{
    // The search uses the tree and the code alone, so a condition that exists keeps its own name
    // and icon whatever the arguments say.
    TFWPtr<TpdCondition> condition(TFWObject::Create<TpdCondition>(session));
    if (condition->LoadByFilterValues(QStringLiteral("TreeNum;Code"), {ReportConditionTree, code}))
        return condition->GetID();
    condition.reset(TFWObject::Create<TpdCondition>(session));
    condition->SetName(name);
    condition->SetTreeNum(ReportConditionTree);
    condition->SetCode(code);
    condition->SetIconIndex(icon);
    condition->SetIsAuto(1);
    condition->SetIsBlocked(1);
    condition->SetIsCanDel(1);
    condition->Save();
    return condition->GetID();
}

void TPrintCheck::OpenShift(TDMSession *session, TpdFinCheckReport *report)
{
    if (!FiscalMode)
        return;
    Guarded(session, ShiftPrefix, false, [&] {
        const std::unique_ptr<TFormFinCheckRegister> window = NewWindow(session);
        window->ReadRegisterNumber();
        // The shift document has no check to take a currency from, so the national one is used.
        TFWPtr<TpdCurrency> national(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()));
        window->CurrencyKod = national->Kod();
        // The shift is opened inside a sale document without items. Closing it with 0 books an
        // operation of zero under the report and no check.
        window->OpenDocument(OperatorName(session), Template, Template2, TFormBaseSalesRegister::DocSale);
        window->OpenShift();
        window->CloseCheck(false, 0, report->GetID(), TObjectID());
        report->Save();
    });
}
