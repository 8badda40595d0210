/*
 * Sends bank statements to a web service as zipped XML and books the answer to each.
 * SendBankStatementsToWeb checks the user and the service and opens the outer transaction; Run
 * prepares folders and settings and selects the statements; SendOne checks, packs and sends them
 * one at a time. A refusal goes to Reject and a confirmation to Accept. TSendRun carries the
 * shared settings and file names through these steps. User messages are kept apart from the
 * statement's transaction, so that a rollback does not erase the explanation of what went wrong.
 */
#include "sending/bank_web_sending.h"

#include "statements/bank_statement.h"

#include "bank/ref_banks.h"
#include "db/db_monitor.h"
#include "document/flow_pd_export.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "geo/ref_geo.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_process.h"
#include "net/fw_service_client.h"
#include "org/ref_org.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "txt/fw_pd_txt.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

// Named, not anonymous: the library is built in unity batches.
namespace BankWebSend {

using WebService::CRLF;
const QString SendTitle = QStringLiteral("Отправка выписки банка");
const QString StateTitle = QStringLiteral("Изменение состояний выписки банка");
// The task-tree node of the statements, whose conditions the answers name.
constexpr int StatementNode = 12057;
constexpr int InfoIcon = 1;
constexpr int WarningIcon = 2;

// Precise to the second only, so two statements sent within one second share a stamp;
// FreeArchiveName then keeps their archives apart.
QString TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

QString Number(double value)
{
    // The point is given explicitly, so sums in the document do not depend on the locale.
    return FloatToStrSep(value, QLatin1Char('.'));
}

QString Id(TObjectID id, const QString &dbNumber)
{
    // The database number is appended without a separator: identifier 15 with database number 7 is
    // written as 157.
    return IDToStr(id) + dbNumber;
}

void Tell(const QString &title, const QString &text, int kind)
{
    SendKorvelMessage(title, text, kind, 0, GetDateWork(), SessionUser()->GetID());
}

// A message of its own transaction of the job session: it outlives the
// rollback of the statement's work.
void TellNow(const QString &title, const QString &text, int kind)
{
    TDMSession *jobs = ServiceSession();
    // Without a job session the message is sent directly, with no transaction of its own.
    if (!jobs) {
        Tell(title, text, kind);
        return;
    }
    TTransactionGuard notice(jobs);
    Tell(title, text, kind);
    notice.Commit();
}

void AddParams(const TXmlNode &parent, TpdOrg *org)
{
    // The element is created before the organisation is tested, so it is present, though empty,
    // when there is none.
    const TXmlNode params = XmlAddElement(parent, QStringLiteral("ORGPARAMS"));
    if (!org)
        return;
    TFWPtr<TpdOrgParamsValuesList> values(TpdOrgParamsValuesList::CreateNotClosed(org->GetSession(), org->GetID()));
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdOrgParamsValues *value = values->Item(i);
        const QString kod = value->ParamKod();
        // A code that cannot name an element has no place in the document.
        if (kod.isEmpty() || !XmlIsValidName(kod))
            continue;
        // The parameter's code becomes the element's name, which is why it had to be a valid XML
        // name; the readable name goes into an attribute.
        const TXmlNode item = XmlAddElementText(params, kod, value->Fvalue());
        XmlSetAttribute(item, QStringLiteral("NAME"), value->OrgParams()->NameRus());
    }
}

// A null organisation is allowed and yields the same elements with empty text, so the document
// keeps its shape.
void AddOrg(const TXmlNode &parent, TpdOrg *org)
{
    XmlAddElementText(parent, QStringLiteral("ORG_NAME"), org ? org->Name() : QString());
    XmlAddElementText(parent, QStringLiteral("ORG_KOD"), org ? org->Kod() : QString());
    XmlAddElementText(parent, QStringLiteral("ORG_GUID"), org ? org->GUID() : QString());
    AddParams(parent, org);
}

// The bank's elements, each prefixed by "BANK_".
void AddBank(const TXmlNode &parent, TpdBanks *bank, bool kodFirst)
{
    TpdCity *city = bank && !bank->CityId().isNull() ? bank->City() : nullptr;
    TpdCountry *country = nullptr;
    // The bank's own country comes first, and the country of its city is used only when the bank
    // names none. Identifiers are tested before the linked objects are asked for.
    if (bank && !bank->CountryId().isNull())
        country = bank->Country();
    else if (city && !city->CountryID().isNull())
        country = city->Country();
    const QString name = bank ? bank->Name() : QString();
    const QString kod = bank ? bank->Kod() : QString();
    // The flag only swaps the order of code and name; the elements and their values stay the same.
    XmlAddElementText(parent, kodFirst ? QStringLiteral("BANK_KOD") : QStringLiteral("BANK_NAME"),
                      kodFirst ? kod : name);
    XmlAddElementText(parent, kodFirst ? QStringLiteral("BANK_NAME") : QStringLiteral("BANK_KOD"),
                      kodFirst ? name : kod);
    XmlAddElementText(parent, QStringLiteral("BANK_SWIFT"), bank ? bank->Swift() : QString());
    XmlAddElementText(parent, QStringLiteral("BANK_COUNTRY"), country ? country->Name() : QString());
    XmlAddElementText(parent, QStringLiteral("BANK_CITY"), city ? city->Name() : QString());
    XmlAddElementText(parent, QStringLiteral("BANK_ADDRESS"), bank ? bank->Adress() : QString());
}

TpdBanks *BankOf(TpdOrgBankAcc *account)
{
    // A missing account and an account without a bank both give null, which AddBank accepts.
    return account && !account->BankId().isNull() ? account->Bank() : nullptr;
}

// The problems "CheckBeforeSendWeb" finds with the statement, one a line.
QStringList CheckBeforeSend(TDMSession *session, TObjectID docID)
{
    const QVariantList names{QStringLiteral("DocID")};
    // The identifier is supplied both in the value list and as a bound parameter of the same name.
    const QVariantList values{IDToStr(docID).toLongLong()};
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), values.constFirst());
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdBankMoneyDoc::Class(), query.get(), values, names,
                     QStringLiteral("CheckBeforeSendWeb"), &params);
    QStringList problems;
    // The first column of each row is the text of one problem, so an empty result means the
    // statement may be sent.
    for (query->First(); !query->Eof(); query->Next())
        problems << query->Field(0)->AsString();
    query->Close();
    return problems;
}

// Changes the condition in the database through a query. The statement object in memory is not
// touched, so Accept sets the same condition on it as well.
void UpdateStatus(TDMSession *session, TObjectID docID, TObjectID conditionID)
{
    const QVariantList names{QStringLiteral("MoneyBankID"), QStringLiteral("ConditionID")};
    const QVariantList values{IDToStr(docID).toLongLong(), IDToStr(conditionID).toLongLong()};
    TSQLParams params;
    params.SetValue(QStringLiteral("MoneyBankID"), values.at(0));
    params.SetValue(QStringLiteral("ConditionID"), values.at(1));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdBankMoneyDoc::Class(), query.get(), values, names,
                     QStringLiteral("UpdateBankMoneyDocStatus"), &params);
}

// The log record of the sending, when the statement's process keeps a log.
void LogSending(TpdBankMoneyDoc *statement, const QString &conditionName)
{
    // A statement without a process, or whose process keeps no log, is sent without a record.
    if (statement->FlowProcessInID().isNull() || !statement->FlowProcessIn()->IsLoged())
        return;
    TFWPtr<TpdFlowDocLog> log(TFWObject::Create<TpdFlowDocLog>(statement->GetSession()));
    log->SetUserName(FlowCurrentUserName());
    log->SetDocId(statement->GetID());
    log->SetDat(TDateTime::Now());
    log->ChangeType()->SetValueIndex(0);
    log->SetStatus(int(statement->ProcessStatusID().toInt()));
    log->SetInfo(QStringLiteral("Док-т № ") + statement->NumStr() + QStringLiteral(" успешно отправлен"));
    log->SetCondition(conditionName);
    log->SetTableName(statement->GetDMObject()->TableName().toUpper());
    log->Save();
}

void CopyArchive(const QString &archive, const QString &target)
{
    // QFile::copy does not overwrite, so an existing target also ends in the exception; callers
    // therefore take the target from FreeArchiveName. The source is removed only after a
    // successful copy.
    if (!QFile::copy(archive, target))
        throw Exception(QStringLiteral("Не удалось записать архив ") + target);
    WebService::RemoveFile(archive);
}

// State shared by the steps of one run. SendBankStatementsToWeb fills in the session, address,
// folder and login, and Run adds the rest. The archive path is reused for every statement, while
// xmlFile names the latest document and is reported with errors even after the file has been
// removed.
struct TSendRun
{
    TDMSession *session = nullptr;
    TDMSession::TProgressEvent progress;
    QString url;
    QString folder; // with its separator
    QString archive;
    QString key;
    QString errorConditionText;
    TObjectID errorCondition;
    QString dbNumber;
    QString login;
    QString password;
    QString xmlFile;

    void Progress(const QString &caption) const
    {
        // The progress callback is optional.
        if (!progress)
            return;
        bool cancel = false;
        progress(session, caption, 100, 1, cancel);
    }
};

struct TNote
{
    QString title, text;
};

// Books the condition the service answered with; the notes are told once
// the statement's work is committed.
void Accept(TSendRun &run, TpdBankMoneyDoc *statement, const QString &answer, QList<TNote> &notes)
{
    const QString number = statement->NumStr();
    TFWPtr<TpdCondition> condition(TFWObject::Create<TpdCondition>(run.session));
    // The answer itself is the condition's code under the statements' node. An unknown code
    // creates a condition with the answer as both code and name, so a first answer "true" adds a
    // condition called "true" and a note about it.
    if (!condition->LoadByFilterValues(QStringLiteral("TreeNum;Code"), {StatementNode, answer})) {
        condition->SetName(answer);
        condition->SetCode(answer);
        condition->SetTreeNum(StatementNode);
        condition->Save();
        notes << TNote{StateTitle,
                       QStringLiteral("Добавлено новое состояние \"") + condition->Name() + QLatin1Char('"')};
    }
    UpdateStatus(run.session, statement->GetID(), condition->GetID());
    notes << TNote{StateTitle, QStringLiteral("Док-т № ") + number + QStringLiteral(". Состояние изменено на \"") +
                                   condition->Name() + QLatin1Char('"')};
    // Brings the object in line with the row just updated, so that the Save below does not write
    // the old condition back.
    statement->SetConditionID(condition->GetID());
    if (statement->ConditionID().isNull())
        throw Exception(QStringLiteral("Состояние с кодом ") + answer + QStringLiteral(" не найдено"));
    LogSending(statement, condition->Name());
    statement->SetProcessStatusID(FlowStatus::Posted);
    // Clears the text an earlier refusal may have left here through Reject.
    statement->SetInfo(QString());
    statement->Save();
    notes << TNote{SendTitle, QStringLiteral("Док-т №") + number + QStringLiteral(" успешно отправлена") + CRLF +
                                  QStringLiteral(". Состояние изменено на ") + answer};
}

void Reject(TSendRun &run, TpdBankMoneyDoc *statement, const QString &answer, const QString &stamp)
{
    const QString error = GetServiceErrorText(answer);
    if (SQLMonitorAssigned())
        SQLMonitorReport(run.session, error, run.xmlFile);
    TellNow(QStringLiteral("Отправка выписки"), QStringLiteral("Ошибка ") + error, 1);
    {
        // SendOne's transaction has already ended without a commit, so the refusal needs one of
        // its own. The statement keeps the service address and the error text in its info.
        TTransactionGuard work(run.session);
        statement->SetConditionID(run.errorCondition);
        statement->SetInfo(run.url + CRLF + error);
        statement->Save();
        work.Commit();
    }
    // The refused archive is kept in the Error folder under the same stamp as the XML file inside
    // it.
    CopyArchive(run.archive, FreeArchiveName(run.folder + QStringLiteral("Error"), QStringLiteral("SendBank_") + stamp,
                                             QStringLiteral(".zip")));
    ShowNextUserMessage();
}

void SendOne(TSendRun &run, TpdBankMoneyDoc *statement)
{
    const QString number = statement->NumStr();
    run.Progress(QStringLiteral("Проверка выписки банка ") + number);
    const QStringList problems = CheckBeforeSend(run.session, statement->GetID());
    // A statement with problems is reported and skipped. Returning instead of throwing lets the
    // run go on with the next one.
    if (!problems.isEmpty()) {
        TellNow(QStringLiteral("Ошибка отправки"),
                QStringLiteral("Документ №") + number + QStringLiteral(" от ") + DateToStr(statement->Dat()) + CRLF +
                    problems.join(CRLF),
                1);
        ShowNextUserMessage();
        return;
    }

    run.Progress(QStringLiteral("Формирование выписки") + number);
    const TXmlNode document = BankStatementDocument(statement, run.dbNumber);
    // The archive name is the same for all statements, so a file left from an earlier one must go
    // before packing.
    WebService::RemoveFile(run.archive);
    const QString stamp = TimeStamp();
    run.xmlFile = run.folder + QStringLiteral("tran_") + stamp + QStringLiteral(".xml");
    XmlSaveToFile(document, run.xmlFile);
    ZipFileList(run.archive, {run.xmlFile}, run.key);
    // The content now lives in the archive, so the plain file is not kept on disk.
    WebService::RemoveFile(run.xmlFile);

    QString answer;
    QList<TNote> notes;
    {
        // This statement's outcome is kept as soon as it is known; an error
        // answer drops whatever its sending wrote before its refusal is
        // booked, and statements taken earlier stay taken.
        TTransactionGuard work(run.session);
        // The service takes text, so the archive's bytes are sent in Base64.
        const QString data = QString::fromLatin1(Base64EncodeBytes(WebService::ReadFile(run.archive)));
        answer = CreateServiceClient(run.url)->SetData(run.login, run.password, data, QString(), QString(),
                                                       QStringLiteral("ExpBankMoney"));
        // "error" is tested before "true", so an answer containing both counts as a refusal. On
        // that path the archive stays in place for Reject to move.
        if (!answer.contains(QLatin1String("error"))) {
            CopyArchive(run.archive, FreeArchiveName(run.folder + QStringLiteral("Archive"),
                                                     QStringLiteral("SendBank_") + stamp, QStringLiteral(".zip")));
            if (answer.contains(QLatin1String("true")))
                Accept(run, statement, answer, notes);
            work.Commit();
        }
    }
    // This stands after the block on purpose: the guard has been destroyed without a commit by
    // now, so what Reject writes is not lost with the rest.
    if (answer.contains(QLatin1String("error"))) {
        Reject(run, statement, answer, stamp);
        return;
    }
    // Told only now, when the commit is done, so no message announces a change that was rolled
    // back.
    for (const TNote &note : notes)
        TellNow(note.title, note.text, 0);
    if (!notes.isEmpty())
        run.Progress(SendTitle + QLatin1Char(' ') + number);
}

void Run(TSendRun &run)
{
    WebService::CheckFolder(run.folder);
    // File and folder names are appended to this text directly, so it has to end with a separator.
    run.folder = WebService::WithSeparator(run.folder);
    for (const char *sub : {"Archive", "Error"})
        if (!QDir(run.folder).mkpath(QString::fromLatin1(sub)))
            throw Exception(QStringLiteral("Не удалось создать директорию ") + run.folder + QString::fromLatin1(sub));
    run.archive = run.folder + QStringLiteral("xml.zip");
    run.key = WebService::PacketKey(QStringLiteral("SN1"), QStringLiteral("Ключ1"));
    run.errorConditionText = GetUserOrConstStr(QStringLiteral("BANK_MONEY_DOC_ERROR"));
    run.errorCondition = ConstTextToId(run.errorConditionText);
    // Checked before anything is sent, because Reject needs this condition to mark a refused
    // statement.
    if (run.errorCondition.isNull())
        throw Exception(QStringLiteral("Не установлена константа \"Состояние для отклоненных выписок\" "
                                       "(BANK_MONEY_DOC_ERROR)"));
    run.dbNumber = GetUserOrConstStr(QStringLiteral("SYS_DB_NUM"));
    const QString send = GetUserOrConstStr(QStringLiteral("BANK_MONEY_DOC_SEND"));
    const TBankSendFilter filter = BankSendFilter(send);
    // Neither case stops the run. An empty constant leaves the filter without a list of
    // conditions, and values that are not whole numbers are named in a message and left out.
    if (send.trimmed().isEmpty())
        TellNow(SendTitle, QStringLiteral("Не заполнена константа BANK_MONEY_DOC_SEND"), 0);
    else if (!filter.rejected.isEmpty())
        TellNow(SendTitle,
                QStringLiteral("В константе BANK_MONEY_DOC_SEND пропущены значения, не являющиеся кодом состояния: ") +
                    filter.rejected.join(QStringLiteral(", ")),
                0);

    const TSQLParams none;
    TFWPtr<TpdBankMoneyDocList> statements(TPDList::CreateBySQLFile<TpdBankMoneyDocList>(
        run.session, &TpdBankMoneyDoc::Class(), QVariantList{filter.filter}, QVariantList{QStringLiteral("Filter")},
        QStringLiteral("CreateByStatus"), &none));
    // Having nothing to send is not an error: a hint is shown and the run ends normally.
    if (statements->GetCount() == 0) {
        ShowTrayHint(SendTitle, QStringLiteral("Нет документов к отправке!"), InfoIcon);
        return;
    }
    for (int i = 0; i < statements->GetCount(); ++i)
        SendOne(run, statements->Item(i));
}

} // namespace BankWebSend

// Turns a comma-separated list into an SQL condition and sets aside what is not a number. "5,
// x7,,12" gives "0 = 0 and flow_condition_id in ( '5','12')" with "x7" rejected.
TBankSendFilter BankSendFilter(const QString &conditionIds)
{
    TBankSendFilter result;
    QStringList ids;
    for (const QString &value : conditionIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = value.trimmed();
        bool whole = false;
        trimmed.toLongLong(&whole);
        // Only values that parse as whole numbers get into the SQL text, which matters because
        // they are joined into it and not bound. Blank parts are dropped without being reported.
        if (whole)
            ids << trimmed;
        else if (!trimmed.isEmpty())
            result.rejected << trimmed;
    }
    // True by itself, so the filter is a valid condition even without identifiers, and the list
    // can follow with "and".
    result.filter = QStringLiteral("0 = 0");
    if (ids.isEmpty())
        return result;
    result.filter += QStringLiteral(" and flow_condition_id in ( '") + ids.constFirst() + QLatin1Char('\'');
    for (qsizetype i = 1; i < ids.size(); ++i)
        result.filter += QStringLiteral(",'") + ids.at(i) + QLatin1Char('\'');
    result.filter += QLatin1Char(')');
    return result;
}

// Builds one transaction element holding the sender, its account and bank, the date, currency and
// rate, followed by an element for each statement line. Links that are not set produce empty
// values instead of missing elements.
TXmlNode BankStatementDocument(TpdBankMoneyDoc *statement, const QString &dbNumber)
{
    using namespace BankWebSend;
    TDMSession *session = statement->GetSession();
    const TXmlNode document = XmlNewDocument(QStringLiteral("FIN_TRANSACTIONS"));
    const TXmlNode item = XmlAddElement(document.documentElement(), QStringLiteral("FIN_TRANSACTION"));
    XmlSetAttribute(item, QStringLiteral("ID"), Id(statement->GetID(), dbNumber));
    // Without a current organisation the sender's elements are written empty.
    TpdOrg *own = GetOrgId().isNull() ? nullptr : static_cast<TpdOrg *>(GetOrg(session));
    AddOrg(item, own);
    TpdOrgBankAcc *account = statement->BankAccId().isNull() ? nullptr : statement->BankAcc();
    XmlSetAttribute(item, QStringLiteral("BANK_ACC"), account ? account->BankAcc() : QString());
    AddBank(item, BankOf(account), false);
    XmlAddElementText(item, QStringLiteral("DAT"), DateToStr(statement->Dat()));
    XmlAddElementText(item, QStringLiteral("CURRENCY"),
                      statement->CurrencyId().isNull() ? QString() : statement->Currency()->Kod());
    XmlAddElementText(item, QStringLiteral("COURSE"), Number(statement->Course()));

    const TXmlNode lines = XmlAddElement(item, QStringLiteral("TRANSACTIONS"));
    TpdBankMoneyLineList *list = statement->BankLines();
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdBankMoneyLine *line = list->Item(i);
        const TXmlNode node = XmlAddElement(lines, QStringLiteral("TRANSACTION"));
        XmlSetAttribute(node, QStringLiteral("ID"), Id(line->GetID(), dbNumber));
        TpdOrgBankAcc *other = line->BankAccOrgId().isNull() ? nullptr : line->BankAccOrg();
        XmlAddElementText(node, QStringLiteral("BANK_ACC"), other ? other->BankAcc() : QString());
        XmlAddElementText(node, QStringLiteral("BANK_ACC_NAME"), other ? other->Name() : QString());
        // The other party's bank gets an element of its own with the code first, unlike the
        // sender's bank, whose elements sit directly in the transaction with the name first.
        AddBank(XmlAddElement(node, QStringLiteral("BANK")), BankOf(other), true);
        AddOrg(node, line->OrgId().isNull() ? nullptr : line->Org());
        XmlAddElementText(node, QStringLiteral("DOC_NUM"), line->Num());
        // A non-zero debit sum decides the type and is the sum written. A line with debit 0 and
        // credit 150.5 gives "false" and 150.5; one with debit 20 gives "true" and 20.
        const bool debit = line->PsumObDt() != 0;
        XmlAddElementText(node, QStringLiteral("DOC_TYPE"), debit ? QStringLiteral("true") : QStringLiteral("false"));
        XmlAddElementText(node, QStringLiteral("PSUM"), Number(debit ? line->PsumObDt() : line->PsumObKt()));
        XmlAddElementText(node, QStringLiteral("INFO"), line->Rem());
    }
    return document;
}

// Tries the plain name first and then adds a counter: if "a.zip" and "a_1.zip" exist, the result
// is "a_2.zip". The name is only found here, not reserved, so it should be used straight away.
QString FreeArchiveName(const QString &folder, const QString &base, const QString &suffix)
{
    const QDir dir(folder);
    QString name = base + suffix;
    for (int n = 1; dir.exists(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + suffix;
    return dir.filePath(name);
}

void SendBankStatementsToWeb(TDMSession *session, const QString &url, const QString &folder, bool &cancel,
                             const TDMSession::TProgressEvent &progress)
{
    using namespace BankWebSend;
    Q_UNUSED(cancel);
    TpdUserGroup *user = SessionUser();
    // Without a user or a server login the function ends without a message.
    if (!user || user->ServerLogin().isEmpty())
        return;
    const TServiceJobGuard running;
    // Tested before the transaction is opened, so an unreachable service costs only a warning and
    // leaves the statements as they were.
    if (!IsUrlReachable(url, 15)) {
        ShowTrayHint(SendTitle,
                     QStringLiteral("Ошибка отправки выписки банка.\r\nWeb-сервис ") + url +
                         QStringLiteral(" в настоящий момент не доступен.") + CRLF +
                         QStringLiteral("Повторите попытку позже."),
                     WarningIcon);
        return;
    }
    // Numbers of the document are written with a point.
    TScriptFormatSettings &format = ScriptFormatSettings();
    // These settings are shared through a reference, so the old separator is saved and put back on
    // every way out, including an exception.
    const QChar separator = format.DecimalSeparator;
    format.DecimalSeparator = QLatin1Char('.');
    const auto restoreSeparator = qScopeGuard([&format, separator] { format.DecimalSeparator = separator; });

    TSendRun run;
    run.session = session;
    run.progress = progress;
    run.url = url;
    run.folder = folder;
    run.login = user->ServerLogin();
    run.password = user->ServerPass();
    try {
        // Whatever the run has not committed is rolled back when it fails.
        TTransactionGuard work(session);
        Run(run);
        work.Commit();
    } catch (const EAbort &) {
        // An abort passes on to the caller without a message, while other framework exceptions are
        // reported below and end here.
        throw;
    } catch (const Exception &e) {
        // Only the reason and the file: never the key nor the account.
        if (SQLMonitorAssigned())
            SQLMonitorReport(session, e.message(), run.xmlFile);
        // The guard inside the try block is already gone at this point, so the message comes after
        // the rollback.
        TellNow(SendTitle, QStringLiteral("Ошибка ") + e.message(), 1);
    }
    // Reached after a completed run and after a reported failure alike.
    ShowNextUserMessage();
}
