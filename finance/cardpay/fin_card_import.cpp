/*
 * Loads card payment statements of three kinds from a folder into money documents. A run walks the
 * matching files in name order; each file is parsed, turned into documents and lines, archived and
 * committed as a unit, and the first failure stops the run. The base class holds that sequence and
 * the caches of open documents and currencies, while the derived classes supply the settings and
 * map a parsed record to a line. For each imported line the order is fixed: find or create the
 * document, append or match the line, then finish it, which updates the totals and saves the line.
 */
#include "cardpay/fin_card_import.h"

#include "cardpay/fin_card_statements.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "exchange/flow_web_common.h"
#include "fw_context.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "nsi/ref_nsi.h"
#include "rates/ref_currency.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// First half of the two-part key under which a BPS terminal is looked up; the second half is the
// terminal's id from the statement.
const QString TerminalTable = QStringLiteral("FIN_MONEY_DOC_CONTRACT_INFO");

TObjectID SettingId(const QString &key)
{
    return ConstTextToId(GetUserOrConstStr(key));
}

// Percentages are kept as text with "."; anything else counts as 0.
double SettingPercent(const QString &key)
{
    bool ok = false;
    const double value = GetUserOrConstStr(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Called from ReadProcesses, ahead of the archive folder and the wait window, so a missing
// constant stops the run before it has touched anything.
void RequireProcess(TObjectID id, const QString &caption)
{
    if (id.isNull())
        throw Exception(QStringLiteral("Не установлена константа \"") + caption + QLatin1Char('"'));
}

// The texts of one statement kind.
struct TImportTexts
{
    // File name mask the folder is listed with.
    QString pattern;
    // Start of the progress text; the number of records is appended to it.
    QString progress;
    // First line of both the success and the failure mail.
    QString mailTitle;
    // Title of the tray hint after a loaded file and of the message sent to the user group after a
    // failed one.
    QString noticeTitle;
    QString noticeText;
};

// The balance articles of one statement kind by currency: the key prefix
// before "<CUR>_DB_ID" and "<CUR>_CR_ID".
struct TBalancePair
{
    // Goes to the new document's FinBalanceID, the credit side to its FinBalanceMolID. Both stay
    // null for a currency that has no keys.
    TObjectID debit;
    TObjectID credit;
};

// What a new document of a group gets.
struct TNewDoc
{
    // Process, dat and currency identify the document. The other fields are used just when it has
    // to be created, so an existing document keeps its own values.
    TObjectID process;
    TObjectID org;
    QDate dat;
    QDate datWire;
    TObjectID currency;
    double bankCom = 0;
    bool distribF = false;
    TBalancePair balance;
};

// One document of the file being read, with what the run keeps about it.
struct TOpenDoc
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> doc;
    // The commission has been applied to every line at the document's
    // BankCom in this run; later lines get theirs one by one.
    bool commissionApplied = false;
    // Set once keys holds the lines the document already had. The ERIP import fills the set on its
    // first use of a document and then extends it with each line it adds.
    bool keysLoaded = false;
    QSet<QString> keys;
};

QString AmountKey(double value)
{
    return QString::number(value, 'f', 4);
}

// Drops the time of day, so a stored line and a statement record of the same day give the same
// key.
QString DateKey(TDateTime value)
{
    return value.date().toString(Qt::ISODate);
}

// The file's text: UTF-8 when it is, otherwise Windows-1251.
QString FileText(const QByteArray &data)
{
    // The decoder remembers an invalid sequence. For instance the Windows-1251 bytes CF F0 ("Пр")
    // are not valid UTF-8, because F0 cannot follow CF, so the data is decoded again as
    // Windows-1251. The result serves the incoming-file record; the parsers get the raw bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    return decoder.hasError() ? FromCp1251(data) : text;
}

// The common course of an import, with the differences between the kinds left to virtual methods.
// The object lives for one call of Run; settings, log and currencies last for the whole run, while
// the open documents are dropped after each file.
class TCardImportRun
{
public:
    TCardImportRun(const TSessionContext &context, const QString &path, TObjectID userGroupID, TObjectID mailExportID,
                   int onlyError, TImportTexts texts)
        : m_context(context), m_path(path), m_userGroupID(userGroupID), m_mailExportID(mailExportID),
          m_onlyError(onlyError != 0), m_texts(std::move(texts))
    {}
    virtual ~TCardImportRun() = default;

    // True when there was at least one file and all of them were loaded. An empty folder and a
    // failed file both give false; a bad folder or a missing process raises.
    bool Run();

protected:
    // Step 2: the processes the kind needs; raises before anything changes.
    virtual void ReadProcesses() = 0;
    // Called after the own organisation, employee and national currency are known, and before the
    // folder is listed.
    virtual void ReadSettings() = 0;
    // Reads and imports one file in the open transaction.
    virtual void ImportFile(const QByteArray &data) = 0;
    // Whether the kind keeps an incoming-file record, and its date.
    virtual bool KeepsFileRecord() const { return true; }
    // Asked for after ImportFile has returned, so a kind may answer with a date it took from the
    // file itself.
    virtual TDateTime FileRecordDate() const { return m_started; }
    // Extra text for the end of the failure mail.
    virtual QString FailureExtra() const { return QString(); }

    TDMSession *Work() const { return m_job; }
    void Log(const QString &line) { m_log << line; }
    void Progress(int index, int count);

    // Returns null for an unknown or empty code. The object belongs to the run's cache, so callers
    // must not delete it or keep it past the run.
    TpdCurrency *CurrencyByKod(const QString &kod);
    TpdCurrency *CurrencyById(TObjectID id);
    bool IsNational(TObjectID currency) const { return currency == m_national; }
    // The pair of the kind's keys for the currency: the national one reads
    // the "BYR" keys, USD and EUR their own, any other none.
    TBalancePair BalanceFor(const QString &prefix, TObjectID currency);

    // The reference points into m_docs and holds until the documents are cleared at the end of the
    // file.
    TOpenDoc &Document(const TNewDoc &fields);
    TpdFinMoneyLine2Org *AppendLine(TOpenDoc &open);
    // The common ending of a transaction that got a line.
    void Finish(TOpenDoc &open, TpdFinMoneyLine2Org *line, double psumDelta, double percent, bool applyCommission);
    void RefusePosted(TpdFinMoneyDoc2CrCheck *doc, const QString &record);

    TObjectID m_ownOrg;
    TObjectID m_employee;
    TObjectID m_condition;
    TObjectID m_national;
    TDateTime m_started = TDateTime::Now();

private:
    void CheckFolder();
    bool ProcessFile(const QString &fileName);
    void ArchiveFile(const QString &fullName, const QString &name, QString &archived);
    void Failure(const QString &message, const QString &fullName);
    void MailSuccess();
    void ApplyCommission(TOpenDoc &open, TpdFinMoneyLine2Org *line, double percent);

    // Kept by reference, so the caller's context has to outlive the run.
    const TSessionContext &m_context;
    QString m_path;
    TObjectID m_userGroupID;
    TObjectID m_mailExportID;
    bool m_onlyError;
    TImportTexts m_texts;
    // Null until Run has passed ReadProcesses; an override of that method must not use Work().
    TDMSession *m_job = nullptr;
    // The session's handler, kept here while the session's own slot is empty, and put back when
    // Run ends.
    TDMSession::TProgressEvent m_progress;
    TDMSession *m_progressSession = nullptr;
    // Collects the lines of all files of the run; they are sent together in the success mail.
    QStringList m_log;
    // A std::map keeps its elements in place when others are added, so a TOpenDoc reference stays
    // usable while further documents are opened.
    std::map<QString, TOpenDoc> m_docs;
    // Upper-cased code to id. A code that was not found is kept with a null id, so it is not
    // searched for again.
    QHash<QString, TObjectID> m_currencyIds;
    std::map<TObjectID, TFWPtr<TpdCurrency>> m_currencies;
    QString m_currentFile;
};

void TCardImportRun::CheckFolder()
{
    if (m_path.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указана директория."));
    if (!QDir(m_path).exists())
        throw Exception(QStringLiteral("Директория ") + m_path + QStringLiteral(" не существует"));
}

// The checks come first, then the session's progress handler is taken over, then the settings are
// read and the files are processed one after another. Files committed before a failure stay
// loaded, and those after it are left in the folder for a later run.
bool TCardImportRun::Run()
{
    CheckFolder();
    ReadProcesses();
    m_job = m_context.Job();
    const QDir folder(m_path);
    if (!folder.exists(QStringLiteral("Archive")) && !folder.mkpath(QStringLiteral("Archive")))
        throw Exception(QStringLiteral("Не удалось создать директорию ") + folder.filePath(QStringLiteral("Archive")));

    // The wait window and the progress go through the session's own handler,
    // which is switched off meanwhile so that nothing else reports into it.
    FlowShowWaitWindow();
    // The handler is taken from the working session if there is one, otherwise from the job
    // session; the database work goes through the job session in either case.
    m_progressSession = m_context.Work() ? m_context.Work() : m_job;
    m_progress = m_progressSession->OnProgress;
    m_progressSession->OnProgress = nullptr;
    // Runs on every way out from here, exceptions and early returns included. The handler is given
    // back first and then called with an empty text and zeros to reset the display before the wait
    // window closes.
    const auto restore = qScopeGuard([this] {
        m_docs.clear();
        m_currencies.clear();
        m_progressSession->OnProgress = m_progress;
        if (m_progress) {
            bool cancel = false;
            m_progress(m_progressSession, QString(), 0, 0, cancel);
        }
        FlowHideWaitWindow();
    });

    m_ownOrg = GetOrgId();
    m_employee = GetMolId();
    m_condition = SettingId(QStringLiteral("FIN_MONEY_DOC_IMP_COND_ID"));
    m_national = GetCurrencyId();
    ReadSettings();

    // The list is taken once, so a file that arrives during the run waits for the next one. Files
    // alone are listed, hidden ones included, and the name order ignores case.
    const QStringList files =
        folder.entryList(QStringList{m_texts.pattern}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return false;
    for (const QString &name : files)
        if (!ProcessFile(name))
            return false;
    MailSuccess();
    return true;
}

// Imports one file in one transaction. The documents, their lines and the file record are stored
// together; an error is turned into text here, reported through Failure and answered with false
// instead of being raised further.
bool TCardImportRun::ProcessFile(const QString &name)
{
    const QString fullName = QDir(m_path).filePath(name);
    m_currentFile = name;
    QString error;
    try {
        QByteArray data;
        {
            // The inner scope closes the file before it is renamed, since Windows refuses to
            // rename a file that is held open this way.
            QFile file(fullName);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Не удалось прочитать файл ") + fullName + QStringLiteral(": ") +
                                file.errorString());
            data = file.readAll();
        }
        TTransactionGuard guard(m_job);
        ImportFile(data);
        // Documents were saved when created, but their totals and commission have changed with
        // each line since then, so they are saved again once the whole file is read.
        for (auto &entry : m_docs)
            entry.second.doc->Save();
        if (KeepsFileRecord()) {
            TFWPtr<TpdFlowDocIn> record(TFWObject::Create<TpdFlowDocIn>(m_job));
            record->SetDat(FileRecordDate());
            record->SetFileIn(FileText(data));
            record->SetFileName(name);
            record->Save();
        }
        ShowTrayHint(m_texts.noticeTitle, m_texts.noticeText, WebService::InfoIcon);
        // The file leaves the folder before the commit, so that a file whose
        // lines are stored is never read again; it comes back when the
        // commit fails.
        QString archived;
        ArchiveFile(fullName, name, archived);
        try {
            guard.Commit();
        } catch (...) {
            // Puts the file back under its old name because Failure, which runs next, attaches it
            // to the mail and renames it from there.
            QFile::rename(archived, fullName);
            throw;
        }
        // The next file loads its documents afresh from the database.
        m_docs.clear();
        return true;
    } catch (const Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // These objects hold values from the abandoned transaction, so they go before anything else is
    // done. Failure is called outside the try block, where the import's transaction guard no
    // longer exists.
    m_docs.clear();
    Failure(error, fullName);
    return false;
}

// The chosen name is written to archived before the move, as the caller needs it to undo the move.
void TCardImportRun::ArchiveFile(const QString &fullName, const QString &name, QString &archived)
{
    archived = FreeArchiveName(QDir(m_path).filePath(QStringLiteral("Archive")), name);
    if (!QFile::rename(fullName, archived))
        throw Exception(QStringLiteral("Не удалось переместить файл ") + fullName + QStringLiteral(" в ") + archived);
}

// Reports a failed file in three steps: a mail with the file attached, a rename to .bad, and a
// message to the user group. The mail must precede the rename because it attaches the file under
// its original name. A null export id or group id skips the step concerned.
void TCardImportRun::Failure(const QString &message, const QString &fullName)
{
    if (!m_mailExportID.isNull()) {
        const QString body = m_texts.mailTitle + QStringLiteral("\r\nПроизошла ошибка:\r\n") + message + CRLF +
                             QStringLiteral("Время: ") + DateTimeToStr(TDateTime::Now()) + FailureExtra();
        try {
            WebService::MailThrough(m_context, m_mailExportID, body, fullName, {});
        } catch (const Exception &) {
            // The message below still tells the failure.
        }
    }
    const QFileInfo info(fullName);
    // The new extension takes the file out of the import masks, so the next run does not pick it
    // up again. For day.xml the names tried are day.bad, day.2.bad, day.3.bad and so on until one
    // is free.
    QString bad = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bad"));
    for (int n = 2; QFile::exists(bad); ++n)
        bad = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + QString::number(n) +
                                  QStringLiteral(".bad"));
    QFile::rename(fullName, bad);
    if (!m_userGroupID.isNull()) {
        // The message needs a transaction of its own, since the import's transaction has ended
        // without a commit.
        TTransactionGuard notice(m_job);
        SendKorvelMessage(m_texts.noticeTitle, QStringLiteral("Ошибка загрузки ") + message, 1, 0, TDateTime::Now(),
                          m_userGroupID);
        notice.Commit();
    }
}

// One mail covers the whole run and is sent after the last file. It is left out when the caller
// asked for errors only or gave no export id.
void TCardImportRun::MailSuccess()
{
    if (m_onlyError || m_mailExportID.isNull())
        return;
    QString body = m_texts.mailTitle + QStringLiteral("\r\nУспешно загружена:\r\nВремя: ") +
                   DateTimeToStr(TDateTime::Now()) + CRLF;
    for (const QString &line : std::as_const(m_log))
        body += line + CRLF;
    WebService::MailThrough(m_context, m_mailExportID, body, QString(), {});
}

void TCardImportRun::Progress(int index, int count)
{
    if (!m_progress)
        return;
    bool cancel = false;
    // Rounded to the nearest whole percent: 2 of 3 gives 67. A count of 0 gives 0 and avoids the
    // division.
    const quint16 percent = count == 0 ? 0 : quint16(std::lround(index * 100.0 / count));
    m_progress(m_progressSession, m_texts.progress + QString::number(count), index, percent, cancel);
}

// Loads a currency on first use and answers from the cache afterwards, so its properties are read
// from the database once per id and run.
TpdCurrency *TCardImportRun::CurrencyById(TObjectID id)
{
    auto found = m_currencies.find(id);
    if (found == m_currencies.end())
        found = m_currencies.emplace(id, TFWPtr<TpdCurrency>(TPDObject::CreateById<TpdCurrency>(m_job, id))).first;
    return found->second.get();
}

TpdCurrency *TCardImportRun::CurrencyByKod(const QString &kod)
{
    // The cache ignores case, so "usd" and "USD" share one entry. The search itself uses the code
    // as it was first written.
    auto id = m_currencyIds.constFind(kod.toUpper());
    if (id == m_currencyIds.constEnd()) {
        TFWPtr<TpdCurrency> currency(TFWObject::Create<TpdCurrency>(m_job));
        TObjectID found;
        // Both a successful load and an id are required; otherwise the null id is stored and the
        // caller gets null.
        if (!kod.isEmpty() && currency->LoadByKeyValue(kod) && currency->HasID())
            found = currency->GetID();
        id = m_currencyIds.insert(kod.toUpper(), found);
    }
    return id->isNull() ? nullptr : CurrencyById(*id);
}

// Builds the setting names from prefix and currency: "FIN_MONEY_DOC_BPS_" with USD reads
// FIN_MONEY_DOC_BPS_USD_DB_ID and FIN_MONEY_DOC_BPS_USD_CR_ID. The national currency is tested
// first and uses "BYR" whatever its own code is.
TBalancePair TCardImportRun::BalanceFor(const QString &prefix, TObjectID currency)
{
    QString code;
    if (IsNational(currency))
        code = QStringLiteral("BYR");
    else if (TpdCurrency *cur = CurrencyById(currency);
             cur->Kod() == QLatin1String("USD") || cur->Kod() == QLatin1String("EUR"))
        code = cur->Kod();
    if (code.isEmpty())
        return {};
    return {SettingId(prefix + code + QStringLiteral("_DB_ID")), SettingId(prefix + code + QStringLiteral("_CR_ID"))};
}

// Finds the document in three steps: among those already open for this file, then in the database,
// and last by creating it. Records with the same process, date and currency therefore share one
// document, even when they come from different terminals or orders.
TOpenDoc &TCardImportRun::Document(const TNewDoc &fields)
{
    // For process 15, 1 March 2024 and currency 3 the key is "15|2024-03-01|3". The separator
    // keeps neighbouring ids and dates from running together.
    const QString key = IDToStr(fields.process) + QLatin1Char('|') + fields.dat.toString(Qt::ISODate) +
                        QLatin1Char('|') + IDToStr(fields.currency);
    auto found = m_docs.find(key);
    if (found != m_docs.end())
        return found->second;
    TOpenDoc open;
    {
        TFWPtr<TPDList> list(
            ListBySQLFile<TPDList>(m_job, TpdFinMoneyDoc2CrCheck::Class(), QStringLiteral("CreateByDateCur"),
                                   {{QStringLiteral("FlowProcID"), IDToStr(fields.process).toLongLong()},
                                    {QStringLiteral("Dat"), fields.dat},
                                    {QStringLiteral("CurID"), IDToStr(fields.currency).toLongLong()}},
                                   true));
        // When the query returns several documents, the first one is taken. It is loaded again by
        // id as a separate object, because the list is released at the end of this block.
        if (list->GetCount() > 0)
            open.doc.reset(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(m_job, list->GetItem(0)->GetID()));
    }
    if (!open.doc) {
        open.doc.reset(TFWObject::Create<TpdFinMoneyDoc2CrCheck>(m_job));
        TpdFinMoneyDoc2CrCheck *doc = open.doc.get();
        doc->InitNew();
        doc->SetConditionID(m_condition);
        doc->SetFlowProcessInID(fields.process);
        doc->SetOrgId(fields.org);
        doc->SetFinBalanceID(fields.balance.debit);
        doc->SetFinBalanceMolID(fields.balance.credit);
        doc->SetCurrencyId(fields.currency);
        doc->SetDat(TDateTime::fromDate(fields.dat));
        doc->SetDatWire(TDateTime::fromDate(fields.datWire));
        doc->SetOrgSobstvID(m_ownOrg);
        doc->SetMolTgtId(m_employee);
        doc->SetTypeOpl(1);
        doc->SetBankCom(fields.bankCom);
        if (fields.distribF)
            doc->SetDistrib(QStringLiteral("F"));
        doc->SetProcessStatusID(FlowStatus::Imported);
        doc->SetNum(doc->GetNextNumber());
        // Saved at once so that the document has an id; Finish writes that id into each line
        // before saving the line.
        doc->Save();
    }
    return m_docs.emplace(key, std::move(open)).first->second;
}

// The caller fills the new line and passes it to Finish, which links and saves it.
TpdFinMoneyLine2Org *TCardImportRun::AppendLine(TOpenDoc &open)
{
    return static_cast<TpdFinMoneyLine2Org *>(open.doc->GetLines()->Append());
}

// A posted document must not change. The exception leaves ImportFile, so the whole file fails and
// not just this record; the text names the document and the record for the failure mail.
void TCardImportRun::RefusePosted(TpdFinMoneyDoc2CrCheck *doc, const QString &record)
{
    if (doc->ProcessStatusID() != FlowStatus::Posted)
        return;
    const QString message = QStringLiteral("Документ № ") + QString::number(doc->Num()) + QStringLiteral(" от ") +
                            DateToStr(doc->Dat()) + QStringLiteral(" уже проведен! Загрузка записи ") + record +
                            QStringLiteral(" прервана");
    Log(message);
    throw Exception(message);
}

// Setting the percentage to 0 and back recomputes every line; the first
// time a document is touched in a run that is done so, afterwards each new
// line gets its own share, which gives the same values without walking the
// lines again.
void TCardImportRun::ApplyCommission(TOpenDoc &open, TpdFinMoneyLine2Org *line, double percent)
{
    TpdFinMoneyDoc2CrCheck *doc = open.doc.get();
    // A percentage other than the document's current one also takes this branch, so the lines are
    // then recomputed at the new value. The new line is already in the document and is covered by
    // the same recomputation.
    if (!open.commissionApplied || doc->BankCom() != percent) {
        doc->SetBankCom(0);
        doc->SetBankCom(percent);
        open.commissionApplied = true;
        return;
    }
    if (percent == 0)
        return;
    // A stored line's share is already in the total.
    const double old = line->HasID() ? line->PsumBankPercent() : 0;
    // With 200 at 1.5 percent the share is 3. A new line raises a commission total of 10 to 13; a
    // stored line whose share was 2.5 brings it to 10 - 2.5 + 3 = 10.5.
    double share = line->PsumIn() * percent / 100;
    // Rounded by the rules of the document's currency before it is added, so the total is a sum of
    // the rounded shares.
    if (!doc->CurrencyId().isNull())
        share = doc->Currency()->RoundSum(share);
    line->SetPsumBankPercent(share);
    doc->SetPSumBankCom(doc->PSumBankCom() - old + share);
}

// Closes the work on one line. The document's sum and commission are changed first, then
// UpdatePsumDoc is called with both in place, and finally the line is linked and saved. The
// document itself is saved later, in ProcessFile.
void TCardImportRun::Finish(TOpenDoc &open, TpdFinMoneyLine2Org *line, double psumDelta, double percent,
                            bool applyCommission)
{
    TpdFinMoneyDoc2CrCheck *doc = open.doc.get();
    // The delta is 0 when WebPay found the line already in the document; its amount is in the sum
    // and must not be added twice.
    if (psumDelta != 0)
        doc->SetPsum(doc->Psum() + psumDelta);
    if (applyCommission)
        ApplyCommission(open, line, percent);
    doc->UpdatePsumDoc();
    line->SetDocId(doc->GetID());
    line->Save();
}

// --- BPS ---

class TBpsImport : public TCardImportRun
{
public:
    using TCardImportRun::TCardImportRun;

protected:
    // Both processes are required up front, even if the files turn out to hold terminals of one
    // kind.
    void ReadProcesses() override
    {
        m_processCk = SettingId(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_ID"));
        RequireProcess(m_processCk, QStringLiteral("Бизнес-процесс выписки БПС по интернет-продаже"));
        m_processCc = SettingId(QStringLiteral("FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID"));
        RequireProcess(m_processCc, QStringLiteral("Бизнес-процесс выписки БПС по СС-продаже"));
    }
    void ReadSettings() override
    {
        m_orgCk = SettingId(QStringLiteral("ORG_ACCOUNT_INET"));
        m_orgCc = SettingId(QStringLiteral("ORG_ACCOUNT"));
    }
    // Valid because ImportFile sets the date before the record is written.
    TDateTime FileRecordDate() const override { return TDateTime::fromDate(m_date); }
    QString FailureExtra() const override
    {
        // Dates are read with a fixed format; the lines tell what the
        // workstation would have shown.
        return CRLF + QStringLiteral("Текущий формат даты dd.MM.yyyy") + CRLF + QStringLiteral("Разделитель даты .");
    }

    // Walks the statement by currency block, terminal and transaction. The terminal's directory
    // entry decides the process, counterparty and balance keys; each transaction then becomes one
    // new line.
    void ImportFile(const QByteArray &data) override
    {
        const CardStatements::BpsStatement statement = CardStatements::ReadBpsXml(data);
        m_date = statement.date;
        for (const CardStatements::BpsBlock &block : statement.blocks) {
            Log(QStringLiteral("Валюта: ") + block.currency + QStringLiteral(" Сумма ") + block.sum);
            for (const CardStatements::BpsTerminal &terminal : block.terminals) {
                Log(QStringLiteral("Терминал: ") + terminal.id + QStringLiteral(" Сумма ") + terminal.sum);
                TFWPtr<TpdFormBaseNsi> record(TFWObject::Create<TpdFormBaseNsi>(Work()));
                if (!record->LoadByKeyValue(QVariantList{TerminalTable, terminal.id}) || !record->HasID())
                    throw Exception(QStringLiteral("Терминал с кодом ") + terminal.id +
                                    QStringLiteral(" не найден в справочнике"));
                // The entry's first filter field marks the kind of sale: CK selects the internet
                // process and organisation, CC the other pair. Blanks and case are ignored, and
                // any other text fails the file.
                const QString mark = record->NsiFilter1().trimmed().toUpper();
                if (mark != QLatin1String("CK") && mark != QLatin1String("CC"))
                    throw Exception(QStringLiteral("Терминал с кодом ") + terminal.id +
                                    QStringLiteral(" не правильно указано Инфо1 (CC либо CK)"));
                const bool internet = mark == QLatin1String("CK");
                TpdCurrency *currency = CurrencyByKod(block.currency);
                if (!currency)
                    throw Exception(QStringLiteral("Валюта с кодом ") + block.currency + QStringLiteral(" не найден"));
                TNewDoc fields;
                fields.process = internet ? m_processCk : m_processCc;
                fields.org = internet ? m_orgCk : m_orgCc;
                fields.dat = statement.date;
                fields.datWire = statement.date;
                fields.currency = currency->GetID();
                // The percentage comes from the statement, per terminal, and not from a setting as
                // in the other two imports.
                fields.bankCom = terminal.percent;
                fields.balance = BalanceFor(internet ? QStringLiteral("FIN_MONEY_DOC_BPS_")
                                                     : QStringLiteral("FIN_MONEY_DOC_BPS_CC_"),
                                            fields.currency);
                const int count = int(terminal.transactions.size());
                for (int i = 0; i < count; ++i) {
                    const CardStatements::BpsTransaction &transaction = terminal.transactions.at(i);
                    Progress(i, count);
                    // Asked for inside the loop, so a terminal without transactions creates no
                    // document. From the second transaction on this is a lookup in m_docs.
                    TOpenDoc &open = Document(fields);
                    RefusePosted(open.doc.get(), transaction.card);
                    TpdFinMoneyLine2Org *line = AppendLine(open);
                    line->SetCurrencyId(fields.currency);
                    line->SetDat(TDateTime::fromDate(transaction.date));
                    line->SetPsumIn(transaction.amount);
                    line->SetInfo(transaction.card);
                    line->SetAddInfo(transaction.authCode);
                    line->SetBaseNsiInfoId(record->GetID());
                    // The line is new, so its full amount is added to the document's sum.
                    Finish(open, line, transaction.amount, terminal.percent, true);
                }
            }
        }
    }

private:
    TObjectID m_processCk;
    TObjectID m_processCc;
    TObjectID m_orgCk;
    TObjectID m_orgCc;
    QDate m_date;
};

// --- ERIP ---

// The kinds of one business process, one counterparty and one percentage.
class TSingleProcessImport : public TCardImportRun
{
public:
    // Names of the settings one kind reads, plus the caption for the error about a missing
    // process. The pointers are stored as they are, so they must refer to text that outlives the
    // run, such as string literals.
    struct TKeys
    {
        const char *process;
        const char *caption;
        const char *org;
        const char *percent;
    };
    TSingleProcessImport(const TSessionContext &context, const QString &path, TObjectID userGroupID,
                         TObjectID mailExportID, int onlyError, TImportTexts texts, TKeys keys)
        : TCardImportRun(context, path, userGroupID, mailExportID, onlyError, std::move(texts)), m_keys(keys)
    {}

protected:
    void ReadProcesses() override
    {
        m_process = SettingId(QString::fromUtf8(m_keys.process));
        RequireProcess(m_process, QString::fromUtf8(m_keys.caption));
    }
    void ReadSettings() override
    {
        m_org = SettingId(QString::fromUtf8(m_keys.org));
        // A missing or unreadable percentage becomes 0 and does not stop the run.
        m_percent = SettingPercent(QString::fromUtf8(m_keys.percent));
    }

    TObjectID m_process;
    TObjectID m_org;
    double m_percent = 0;

private:
    TKeys m_keys;
};

// Imports ERIP registers. A record that matches a line already in its document is logged and
// skipped, so loading the same data again adds nothing.
class TEripImport : public TSingleProcessImport
{
public:
    TEripImport(const TSessionContext &context, const QString &path, TObjectID userGroupID, TObjectID mailExportID,
                int onlyError, TImportTexts texts)
        : TSingleProcessImport(context, path, userGroupID, mailExportID, onlyError, std::move(texts),
                               {"FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", "Бизнес-процесс выписки Ерип", "ORG_ACCOUNT_INET2",
                                "FIN_MONEY_DOC_ERIP_PERCENT"})
    {}

protected:
    bool KeepsFileRecord() const override { return false; }

    // Joins the five values that identify a line. The control character 0x1f between them keeps
    // "12" with "3" apart from "1" with "23". Stored lines and file records must pass their values
    // in the same order.
    static QString LineKey(const QString &info, const QString &addInfo, TDateTime dat, double in, double credited)
    {
        return info + QChar(0x1f) + addInfo + QChar(0x1f) + DateKey(dat) + QChar(0x1f) + AmountKey(in) + QChar(0x1f) +
               AmountKey(credited);
    }

    // A register has one currency and one date of its own, while each record has its payment date.
    // Documents are chosen by the record's date, so a single file may fill several of them.
    void ImportFile(const QByteArray &data) override
    {
        const CardStatements::EripRegister reg = CardStatements::ReadEripRegister(data);
        TObjectID currencyId;
        {
            // The register names its currency by digital code, which CurrencyByKod does not
            // handle, hence a query of its own. The currency is then taken from the shared cache
            // by id.
            TFWPtr<TPDList> list(ListBySQLFile<TPDList>(Work(), TpdCurrency::Class(),
                                                        QStringLiteral("CreateByDigitalKod"),
                                                        {{QStringLiteral("DIGKOD"), reg.currencyDigitalCode}}, true));
            if (list->GetCount() == 0)
                throw Exception(QStringLiteral("Валюта с цифровым кодом ") + reg.currencyDigitalCode +
                                QStringLiteral(" не найдена!"));
            currencyId = list->GetItem(0)->GetID();
        }
        TpdCurrency *currency = CurrencyById(currencyId);
        const QString headerDate = reg.date.toString(QStringLiteral("dd.MM.yyyy"));
        Log(QStringLiteral("Валюта: ") + currency->Kod() + QStringLiteral(" Дата проведения: ") + headerDate);
        // Lines carry the register's date, not the record's; the comparison key below uses the
        // same date.
        const TDateTime lineDate = TDateTime::fromDate(reg.date);
        // Balance articles are read for the national currency alone; with any other currency a new
        // document gets null ones.
        const TBalancePair balance =
            IsNational(currencyId) ? BalanceFor(QStringLiteral("FIN_MONEY_DOC_ERIP_"), currencyId) : TBalancePair{};
        // The count is that of the file's lines, the header included.
        const int count = int(reg.records.size()) + 1;
        for (int i = 0; i < reg.records.size(); ++i) {
            const CardStatements::EripRecord &record = reg.records.at(i);
            Progress(i + 1, count);
            TNewDoc fields;
            fields.process = m_process;
            fields.org = m_org;
            fields.dat = record.date;
            fields.datWire = reg.date;
            fields.currency = currencyId;
            fields.bankCom = m_percent;
            fields.balance = balance;
            TOpenDoc &open = Document(fields);
            // The document's existing lines are turned into keys once, on the first record that
            // reaches it, instead of being compared again for each record.
            if (!open.keysLoaded) {
                for (TpdFinMoneyLine2Org *line : open.doc->MoneyLines())
                    open.keys.insert(
                        LineKey(line->Info(), line->AddInfo(), line->Dat(), line->PsumIn(), line->PSumOst()));
                open.keysLoaded = true;
            }
            const QString tail = QStringLiteral(" Дата ") + record.date.toString(QStringLiteral("dd.MM.yyyy")) +
                                 QStringLiteral(" Сумма ") + record.amountText + QLatin1Char(' ') + record.text;
            const QString key = LineKey(record.number, record.text, lineDate, record.amount, record.credited);
            if (open.keys.contains(key)) {
                Log(QStringLiteral("Пропущена Транзакция №: ") + record.number + tail +
                    QStringLiteral(" - в документе уже есть линия этими данными"));
                continue;
            }
            TpdFinMoneyLine2Org *line = AppendLine(open);
            line->SetDat(lineDate);
            line->SetCurrencyId(currencyId);
            line->SetInfo(record.number);
            line->SetAddInfo(record.text);
            line->SetPsumIn(record.amount);
            line->SetPSumOst(record.credited);
            // The bank's share as the register shows it: 100 paid and 98.5 credited give 1.5.
            line->SetPsumBankPercent(record.amount - record.credited);
            Finish(open, line, record.amount, m_percent, true);
            // Added at once, so a record repeated within the same file is skipped as well.
            open.keys.insert(key);
            Log(QStringLiteral("Транзакция №: ") + record.number + tail);
        }
    }
};

// --- WebPay ---

class TWebPayImport : public TSingleProcessImport
{
public:
    TWebPayImport(const TSessionContext &context, const QString &path, TObjectID userGroupID, TObjectID mailExportID,
                  int onlyError, TImportTexts texts)
        : TSingleProcessImport(context, path, userGroupID, mailExportID, onlyError, std::move(texts),
                               {"FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", "Бизнес-процесс выписки БПС по web pay",
                                "ORG_ACCOUNT_INET3", "FIN_MONEY_DOC_WEBPAY_PERCENT"})
    {}

protected:
    // The date of the last transaction read, or the start of the run when the report had none.
    TDateTime FileRecordDate() const override { return m_lastPayment.isEmpty() ? m_started : m_lastPayment; }

    // The sale a refund returns: the first money line of any document with
    // the order identifier.
    void SaleTexts(const QString &invoice, QString &info, QString &addInfo)
    {
        // Looks for lines whose Info equals the order identifier. A line with a non-zero incoming
        // sum counts as the sale, since refunds are written to the outgoing sum. If there is none,
        // info and addInfo keep what the caller put in them.
        TFWPtr<TPDList> lines(TPDList::CreateByFilterValues(Work(), QVariantList{invoice}, QStringLiteral("Info"),
                                                            &TpdFinMoneyLine2Org::Class()));
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
            if (line->PsumIn() != 0) {
                info = line->Info();
                addInfo = line->AddInfo();
                return;
            }
        }
    }

    // Sales and refunds go through the same steps, but a refund takes its texts from the original
    // sale and is written to the outgoing sum. A line already present is updated in place instead
    // of being added again.
    void ImportFile(const QByteArray &data) override
    {
        const QList<CardStatements::WebPayTransaction> list = CardStatements::ReadWebPayReport(data);
        // Reset for each file, because one object imports several and the date must not carry over
        // from the previous one.
        m_lastPayment = TDateTime();
        const int count = int(list.size());
        for (int i = 0; i < count; ++i) {
            const CardStatements::WebPayTransaction &t = list.at(i);
            const bool refund = t.IsRefund();
            const QString cardText = t.panTail + QLatin1Char(' ') + t.paymentMethod + QLatin1Char('/') + t.cardType;
            Log(QStringLiteral("Валюта: ") + t.currency +
                (refund ? QStringLiteral(" Сумма -") : QStringLiteral(" Сумма ")) + t.amountText +
                QStringLiteral(" Инфо: ") + cardText + QStringLiteral(" Статус: ") + t.status);
            TpdCurrency *currency = CurrencyByKod(t.currency);
            if (!currency)
                throw Exception(QStringLiteral("Валюта с кодом ") + t.currency + QStringLiteral(" не найден"));
            Progress(i, count);
            const bool national = IsNational(currency->GetID());
            TNewDoc fields;
            fields.process = m_process;
            fields.org = m_org;
            // A sale is filed under its order date, a refund under its payment date; a sale
            // without a valid order date also uses the payment date. An order of the 30th paid on
            // the 2nd goes to the document of the 30th with the 2nd as its wire date.
            fields.dat = refund || !t.orderDate.isValid() ? t.paymentDate : t.orderDate;
            fields.datWire = t.paymentDate;
            fields.currency = currency->GetID();
            // The percentage applies to the national currency alone. Here it sets the new
            // document's value, and the last argument of Finish makes the same choice for the
            // lines.
            fields.bankCom = national ? m_percent : 0;
            fields.distribF = true;
            fields.balance = BalanceFor(QStringLiteral("FIN_MONEY_DOC_WEBPAY_"), fields.currency);
            TOpenDoc &open = Document(fields);
            RefusePosted(open.doc.get(), t.invoiceName);

            QString info = t.invoiceName;
            QString addInfo = cardText;
            if (refund) {
                // Emptied first, so that two empty texts afterwards mean no sale was found. That
                // is logged, and the refund is still imported with empty texts.
                info.clear();
                addInfo.clear();
                SaleTexts(t.invoiceName, info, addInfo);
                if (info.isEmpty() && addInfo.isEmpty())
                    Log(QStringLiteral("Валюта: ") + t.currency + QStringLiteral(" Сумма ") + t.amountText +
                        QStringLiteral(" Не найдена продажа для транзакции ") + t.invoiceName);
            }
            // A refund is matched as a refund, so that it never takes the
            // place of the sale of the same order and amount.
            const TDateTime payment = TDateTime::fromDate(t.paymentDate);
            TpdFinMoneyLine2Org *line = nullptr;
            // A match needs the same payment date, currency, info and amount, with sums compared
            // to four decimals. The search stops at the first such line.
            for (TpdFinMoneyLine2Org *existing : open.doc->MoneyLines()) {
                if (existing->Dat().date() == t.paymentDate && existing->CurrencyId() == fields.currency &&
                    existing->Info() == info &&
                    (refund ? AmountKey(existing->PsumOut()) == AmountKey(-t.amount)
                            : AmountKey(existing->PsumIn()) == AmountKey(t.amount))) {
                    line = existing;
                    break;
                }
            }
            double delta = 0;
            if (!line) {
                line = AppendLine(open);
                // Set for a new line only. With t.amount 25 a sale adds 25 to the document's sum,
                // and a refund adds -25 and stores PsumOut as -25.
                delta = refund ? -t.amount : t.amount;
            }
            line->SetDat(payment);
            line->SetCurrencyId(fields.currency);
            line->SetInfo(info);
            line->SetAddInfo(addInfo);
            if (refund)
                line->SetPsumOut(-t.amount);
            else
                line->SetPsumIn(t.amount);
            Finish(open, line, delta, m_percent, national);
            // The last one in file order, which need not be the latest date.
            m_lastPayment = payment;
        }
    }

private:
    TDateTime m_lastPayment;
};

TImportTexts Texts(const char *pattern, const char *progress, const char *mail, const char *title, const char *text)
{
    return TImportTexts{QString::fromUtf8(pattern), QString::fromUtf8(progress), QString::fromUtf8(mail),
                        QString::fromUtf8(title), QString::fromUtf8(text)};
}

} // namespace

QString FreeArchiveName(const QString &archiveFolder, const QString &fileName)
{
    const QDir dir(archiveFolder);
    QString name = fileName + QStringLiteral(".loaded");
    for (int n = 2; dir.exists(name); ++n)
        name = fileName + QStringLiteral(".loaded.") + QString::number(n);
    return dir.filePath(name);
}

// The unnamed parameters are not used; they keep the signature the registry expects of an import
// procedure.
bool ImportMoneyDocFromBPS(const TSessionContext &context, const QString &, const QString &path, const QString &,
                           TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    // Takes every *.xml in the folder, as the Web Pay import does, so the folder given decides
    // which parser a file meets.
    TBpsImport run(context, path, userGroupID, mailExportID, onlyError,
                   Texts("*.xml", "Импорт выписки БПС. Всего ", "Импорт выписки БПС", "Загрузка выписки БПС",
                         "Выписка БПС успешно загружена"));
    return run.Run();
}

bool ImportMoneyDocFromErip(const TSessionContext &context, const QString &, const QString &path, const QString &,
                            TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    TEripImport run(context, path, userGroupID, mailExportID, onlyError,
                    Texts("*.210", "Импорт выписки Ерип. Всего ", "Импорт выписки ЕРИП", "Загрузка выписки ЕРИП",
                          "Выписка ЕРИП успешно загружена"));
    return run.Run();
}

bool ImportMoneyDocFromWebPay(const TSessionContext &context, const QString &, const QString &path, const QString &,
                              TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    TWebPayImport run(context, path, userGroupID, mailExportID, onlyError,
                      Texts("*.xml", "Импорт выписки Web Pay. Всего ", "Импорт выписки Web Pay",
                            "Загрузка выписки Web Pay", "Выписка Web Pay успешно загружена"));
    return run.Run();
}

// Makes the three imports known to the registry by name, so that they can be found by that text.
void RegisterCardStatementImports()
{
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.14$");
    const auto add = [&](const char *name, TFlowUpdateFactory::TProc proc, const char *caption) {
        // A name already present is left as it is, which makes a second call harmless.
        if (registry->IndexOf(QString::fromUtf8(name)) < 0)
            registry->RegisterProc(QString::fromUtf8(name), proc, QString::fromUtf8(caption), &TPDObject::Class(),
                                   revision);
    };
    add("ImportMoneyDocFromBPS", &ImportMoneyDocFromBPS, "Импорт выписки БПС");
    add("ImportMoneyDocFromErip", &ImportMoneyDocFromErip, "Импорт выписки Ерип");
    add("ImportMoneyDocFromWebPay", &ImportMoneyDocFromWebPay, "Импорт выписки Web Pay");
}
