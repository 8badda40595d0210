/*
 * Runs a configured report: it finds the catalogue entry, derives the script paths from it, opens
 * one query per script and keeps the values that printing and archiving need. AddDatasets comes
 * first and creates the queries; OpenDatasets then fills them, main ones before detail ones, each
 * by running its script to get the SQL text and executing that text. The catalogue, the print
 * lookups and the archive use m_session, while the datasets use what QuerySession gives. A host,
 * when set, takes over the filling of script and print variables. ScriptParams and PrintVariables
 * are shared state, rebuilt by the standard methods on each script run or refresh.
 */
#include "report/report_run.h"

#include "report/flow_report_functions.h"
#include "report/report_sources.h"

#include "db/db_monitor.h"
#include "document/flow_pd_export.h"
#include "form_services.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "list/list_services.h"
#include "org/ref_org.h"
#include "print/print_prepared.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "shell_session.h"
#include "shell_users.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

namespace {

// A report of the server's session kind in a program that opened no report
// session (its settings were missing or unreadable at start).
const QString NoReportSessionText =
    QStringLiteral("Сеанс сервера отчётов не открыт: при запуске программы не прочитаны настройки mssql.bin");

// Keeps the text of a failed statement that the session turns into its
// error dialog and the silent abort, so that the SQL monitor gets it too.
class TCapturingErrorUI : public IDBErrorUI
{
public:
    explicit TCapturingErrorUI(IDBErrorUI *next) : m_next(next) {}
    void ShowDatabaseError(TSDSession *session, const Exception &error) override
    {
        // Stored before the call is passed on, because the next handler may leave by an exception
        // and the text would be lost.
        Message = error.message();
        m_next->ShowDatabaseError(session, error);
    }
    void FatalDatabaseError(const QString &message) override { m_next->FatalDatabaseError(message); }
    QString Message;

private:
    IDBErrorUI *m_next;
};

// Turns a key of unknown type into id text. Numbers, and text that reads as a number, are scaled
// to the raw integer form and rounded, since a product of doubles can fall just short: with a
// scale of 100, 0.29 gives 28.999..., which truncation would make 28. Other text is returned
// unchanged, and an invalid value gives an empty string.
QString IdText(const QVariant &value)
{
    if (value.canConvert<TObjectID>() && value.userType() == qMetaTypeId<TObjectID>())
        return IDToStr(value.value<TObjectID>());
    bool number = false;
    const double id = value.toDouble(&number);
    if (number)
        return IDToStr(TObjectID::fromRaw(qint64(std::llround(id * double(TObjectID::Scale)))));
    return value.toString();
}

// The type decides, not the length: a list with a single id still counts as a multiple key.
bool IsKeyArray(const QVariant &key)
{
    return key.typeId() == QMetaType::QVariantList || key.typeId() == QMetaType::QStringList;
}

QString ShortDate(TDateTime date)
{
    return date.isEmpty() ? QString() : date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// One value for all runs. It holds the name of a print variable, not an address, and
// PreparePrintReportXml sets it when it finds a recipient.
QString TReportRun::RecipientVariable;

TReportRun::TReportRun(TDMSession *session, TDMSession *querySession) : m_session(session), m_querySession(querySession)
{}

TReportRun::~TReportRun()
{
    // The datasets go before the session they were made by.
    MainDatasets.clear();
    DetailDatasets.clear();
}

// --- catalogue ---

TpdReportInfoList *TReportRun::GetReportInfoList()
{
    // Read from the file on first use and then kept by this run, so later changes to the file are
    // not seen here.
    if (!m_infoList)
        m_infoList.reset(TpdReportInfoList::CreateFromFile(m_session, GetReportsListFileName(m_session)));
    return m_infoList.get();
}

TpdReportInfo *TReportRun::GetReportInfo()
{
    // A failed search is remembered too: the flag is set before the search, so the hint appears
    // once and later calls return null without it.
    if (m_infoSearched)
        return m_info;
    m_infoSearched = true;
    TpdReportInfoList *list = GetReportInfoList();
    QString notice;
    // A tree node takes precedence over ReportCode, which is looked up only when the run has no
    // node.
    if (TFormTreeNode *node = TreeNode()) {
        m_info = list->FindByTreeNum(node->Num());
        notice = node->Name() + QStringLiteral("(") + node->Form() + QStringLiteral(")");
    } else {
        m_info = list->FindByCode(ReportCode);
        notice = ReportCode;
    }
    // A report missing from the catalogue is refused rather than run with
    // another entry's scripts under this report's name.
    if (!m_info)
        ShowTrayHint(QStringLiteral("Ошибка"), QStringLiteral("Oтчет ") + notice + QStringLiteral(" не настроен"), 3);
    return m_info;
}

// For steps that cannot go on without an entry, such as building paths: the null of GetReportInfo
// becomes an exception, so the returned reference is valid. Code that can do without an entry
// calls GetReportInfo and tests it.
TpdReportInfo &TReportRun::RequireReportInfo()
{
    if (TpdReportInfo *info = GetReportInfo())
        return *info;
    const QString name =
        TreeNode() ? TreeNode()->Name() + QStringLiteral("(") + TreeNode()->Form() + QStringLiteral(")") : ReportCode;
    throw Exception(QStringLiteral("Oтчет ") + name + QStringLiteral(" не настроен"));
}

int TReportRun::GetReportFlags()
{
    // Zero means not worked out yet, so flags set beforehand are kept and the catalogue is not
    // asked. Only the value 1 switches a page on: an entry with IsGrid and IsWeb at 1 gives
    // PageGrid | PageWeb. A report without pages is worked out again on each call.
    if (PageFlags == 0) {
        if (TpdReportInfo *info = GetReportInfo()) {
            if (info->IsGrid() == 1)
                PageFlags |= PageGrid;
            if (info->IsReport() == 1)
                PageFlags |= PageReport;
            if (info->IsChart() == 1)
                PageFlags |= PageChart;
            if (info->IsWeb() == 1)
                PageFlags |= PageWeb;
            if (info->IsPivotGrid() == 1)
                PageFlags |= PagePivot;
            if (info->IsDbf() == 1)
                PageFlags |= PageExcel;
        }
    }
    return PageFlags;
}

void TReportRun::UseReportSession()
{
    m_querySession = ::ReportSession();
    // Set before the null test, so the choice of the report session stands even when the exception
    // below is thrown.
    m_reportSessionOnly = true;
    if (!m_querySession)
        throw Exception(NoReportSessionText);
    if (!m_querySession->Connected())
        m_querySession->Connect();
}

// --- files ---

QString TReportRun::DialectEnding(const TDMSession *session)
{
    // The ending is appended to ".sql", so one report can carry a script per server kind: "ms"
    // makes ".sqlms". No session, or one of another class, gives the plain ".sql".
    const QString kind = session ? session->ClassName() : QString();
    if (kind == QLatin1String("TSDIBSession"))
        return QStringLiteral("ib");
    if (kind == QLatin1String("TSDOraSession"))
        return QStringLiteral("ora");
    if (kind == QLatin1String("TSDMSSession"))
        return QStringLiteral("ms");
    return QString();
}

// With ReportsFolder "C:\rep", folder "sales" and form "turnover" the result is
// "C:\rep\sales\turnover\"; in packed mode the root is left out and it is "sales\turnover\". The
// closing backslash is part of the result, and callers append file names directly.
QString TReportRun::ReportFolder()
{
    TpdReportInfo &info = RequireReportInfo();
    QString root;
    if (!PackedMode) {
        root = ReportsFolder;
        if (!root.endsWith(QLatin1Char('\\')) && !root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('\\');
    }
    if (!info.FolderName().isEmpty())
        root += info.FolderName() + QLatin1Char('\\');
    return root + info.FormName() + QLatin1Char('\\');
}

QString TReportRun::ScriptPath(bool detail, int n)
{
    QString path = ReportFolder() + RequireReportInfo().FormName() +
                   (detail ? QStringLiteral("_detail.sql") : QStringLiteral(".sql")) + DialectEnding(QuerySession());
    // Script 0 carries no number. For form "turnover" on a "TSDMSSession", detail script 2 is
    // "turnover_detail.sqlms2".
    if (n > 0)
        path += QString::number(n);
    return path;
}

// --- datasets ---

bool TReportRun::AddDataset(int n)
{
    const QString path = ScriptPath(false, n);
    // Script 0 is taken without looking for its file, so a missing main script shows up when it is
    // read. For higher numbers a missing file is the normal end of the series.
    if (n > 0 && !FileOrPackExists(path))
        return false;
    ScriptFiles << path;
    TDMSession *session = QuerySession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Сессия отчета не умеет открывать запросы"));
    MainDatasets.push_back(session->CreateQuery());
    ReportDatasetNames << (n == 0 ? QStringLiteral("SQLDataset") : QStringLiteral("SQLDataset") + QString::number(n));
    return true;
}

bool TReportRun::AddDetailDataset(int n)
{
    // Here even script 0 is optional, since a report need not have a detail level. Finding it is
    // what makes that level visible.
    const QString path = ScriptPath(true, n);
    if (!FileOrPackExists(path))
        return false;
    ScriptFiles << path;
    TDMSession *session = QuerySession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Сессия отчета не умеет открывать запросы"));
    DetailDatasets.push_back(session->CreateQuery());
    ReportDatasetNames << (n == 0 ? QStringLiteral("SQLDatasetDetail")
                                  : QStringLiteral("SQLDatasetDetail") + QString::number(n));
    if (n == 0)
        DetailLevelVisible = true;
    return true;
}

// Gives a path without an ending, to which callers add theirs, such as ".column". FormSettings
// replaces the form name when filled, but the folder stays the report's own.
QString TReportRun::GetSettingsBase()
{
    TpdReportInfo &info = RequireReportInfo();
    return ReportFolder() + (info.FormSettings().isEmpty() ? info.FormName() : info.FormSettings());
}

void TReportRun::AddDatasets()
{
    AddDataset(0);
    AddDetailDataset(0);
    // Each series stops at its first gap: with scripts 1 and 3 present, only 1 is added. Nothing
    // is cleared beforehand, so a second call would append the queries again.
    for (int n = 1; AddDataset(n); ++n) {}
    for (int n = 1; AddDetailDataset(n); ++n) {}
    // The first entry is main script 0, because AddDataset(0) runs before the others; its text is
    // what the query editor starts with.
    if (!ScriptFiles.isEmpty() && FileOrPackExists(ScriptFiles.first()))
        EditorText = ReadSharedText(ScriptFiles.first());
}

TpdReportColumnList *TReportRun::GetColumnList()
{
    // The flag also remembers that there is no ".column" file. The result is null then, and
    // callers must test it.
    if (!m_columnsRead) {
        m_columnsRead = true;
        const QString file = GetSettingsBase() + QStringLiteral(".column");
        if (FileOrPackExists(file)) {
            m_columns.reset(TpdReportColumnList::CreateFromFile(m_session, LocalFilePath(file)));
            m_columns->Sort(QStringLiteral("Num"));
        }
    }
    return m_columns.get();
}

// Runs a script and returns its result text, which for a dataset script is the SQL. The variables
// have to be added before Compile, because the script may name them. With the standard variables
// this also refills ScriptParams, so a caller passing parameters must read them after this call.
QString TReportRun::CompileAndRun(TScript &script, const QString &path, bool withPrintVariables)
{
    AddScriptVariables(script);
    AddWebVariables(script);
    if (withPrintVariables)
        SetPrintVariables();
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral("\r\n") + QStringLiteral("File: ") + path +
                        QStringLiteral(" Position: ") + script.ErrorPos());
    script.Execute();
    return script.ResultText();
}

bool TReportRun::OpenScriptDataset(bool detail, int n, bool fromEditor)
{
    if (!QuerySession())
        throw Exception(NoReportSessionText);
    const QString path = ScriptPath(detail, n);
    // A detail script that is gone is no error: the detail level is hidden and false returned.
    // Text from the editor needs no file, and path then only names the script in messages.
    if (detail && !fromEditor && !FileOrPackExists(path)) {
        DetailLevelVisible = false;
        return false;
    }
    if (detail)
        DetailLevelVisible = true;
    TScript script;
    script.SetText(fromEditor ? EditorText : ReadSharedText(path));
    // The flag is true for a detail script, so the print variables are rebuilt before it runs; for
    // main dataset 0 this happens below, after the query is open.
    const QString sql = CompileAndRun(script, path, detail);
    TDMSession *session = QuerySession();
    TSQLQuery *dataset = (detail ? DetailDatasets : MainDatasets).at(std::size_t(n)).get();
    session->EnsureTransaction();
    const TSQLMonitorParams monitorParams = ScriptParams.MonitorParams();
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, sql, path, detail ? nullptr : &monitorParams);
    // The capturing handler is a local object, so the installed one must come back on every way
    // out, exceptions included. The guard is declared after it and is therefore destroyed first,
    // before the pointer could dangle.
    IDBErrorUI *installed = DBErrorUI();
    TCapturingErrorUI capture(installed);
    SetDBErrorUI(&capture);
    const auto restore = qScopeGuard([installed] { SetDBErrorUI(installed); });
    try {
        // The same query object serves every refresh, so its earlier result is closed before the
        // new SQL runs. Only main queries get ScriptParams; detail queries run on their text
        // alone.
        dataset->Close();
        session->ExecuteSQL(dataset, sql, detail ? nullptr : &ScriptParams, nullptr);
    } catch (const EAbort &) {
        // This abort follows an error that may already have been shown, so the monitor gets the
        // captured text, or a general one when nothing was captured, and the abort goes on to the
        // caller.
        if (SQLMonitorAssigned())
            SQLMonitorReport(session,
                             capture.Message.isEmpty() ? QStringLiteral("Ошибка выполнения запроса") : capture.Message,
                             path);
        throw;
    } catch (const Exception &error) {
        if (SQLMonitorAssigned())
            SQLMonitorReport(session, error.message(), path);
        Abort();
    }
    // The print variables may take the client from a field of main dataset 0, so they can be
    // completed only once that query is open.
    if (!detail && n == 0)
        SetPrintVariables();
    return true;
}

bool TReportRun::OpenDataset(int n, bool fromEditor)
{
    return OpenScriptDataset(false, n, fromEditor);
}

bool TReportRun::OpenDetailDataset(int n, bool fromEditor)
{
    return OpenScriptDataset(true, n, fromEditor);
}

// Returns the text the script produced without executing it; running it as SQL is left to the
// caller.
QString TReportRun::RunScript(const QString &fileName)
{
    TScript script;
    script.SetText(ReadSharedText(fileName));
    return CompileAndRun(script, fileName, true);
}

void TReportRun::OpenDatasets()
{
    // Counted before the session is tested, so a refresh that fails counts as well.
    ++RefreshCount;
    TDMSession *session = QuerySession();
    if (!session)
        throw Exception(NoReportSessionText);
    bool cancel = false;
    const int mainCount = int(MainDatasets.size());
    for (int n = 0; n < mainCount; ++n) {
        // The percentage is that of the queries already done: three of them report 0, 33 and 66.
        // The count cannot be zero here, as the loop would not be entered.
        session->DoProgress(QStringLiteral("Выполнение SQL запроса"), n, quint16(n * 100 / mainCount), cancel);
        OpenDataset(n, false);
    }
    const int detailCount = int(DetailDatasets.size());
    for (int n = 0; n < detailCount; ++n) {
        session->DoProgress(QStringLiteral("Выполнение SQL запроса"), n, quint16(n * 100 / detailCount), cancel);
        OpenDetailDataset(n, false);
    }
    session->DoProgress(QString(), -1, 100, cancel);
}

// --- variables ---

QString TReportRun::GetDocIdText() const
{
    // Without a report code the key is not used, and the empty text says that there is no
    // document.
    if (ReportCode.isEmpty())
        return QString();
    if (IsKeyArray(ReportKey)) {
        QStringList ids;
        // Ids 15 and 16 give "15, 16". The check in PreparePrintReportXml expects exactly this
        // comma and space, so both must change together.
        for (const QVariant &item : ReportKey.toList())
            ids << IdText(item);
        return ids.join(QStringLiteral(", "));
    }
    return IdText(ReportKey);
}

// Offers most values twice: as a variable the script can build its text from, and as a typed
// parameter in ScriptParams for the SQL. A single document 15 becomes the string "15" and the
// number 15. The parameters are cleared first, so values of an earlier run do not linger.
void TReportRun::AddStandardScriptVariables(TScript &script)
{
    ScriptParams.Clear();
    auto param = [this](TFieldType type, const QString &name, const QVariant &value) {
        ScriptParams.Ensure(type, name)->Value = value;
    };
    if (!ReportCode.isEmpty()) {
        const QString docId = GetDocIdText();
        const bool multi = IsKeyArray(ReportKey);
        script.AddVariable(QStringLiteral("MultiSelect"), QStringLiteral("boolean"), multi);
        script.AddVariable(QStringLiteral("DocID"), QStringLiteral("string"), docId);
        // Several ids cannot be one number, so a list goes in as the text "15, 16" and the type of
        // DocID depends on the key. MultiSelect tells the script which case it has.
        if (multi)
            param(TFieldType::String, QStringLiteral("DocID"), docId);
        else
            param(TFieldType::Float, QStringLiteral("DocID"), docId.toDouble());
        param(TFieldType::Boolean, QStringLiteral("MultiSelect"), multi);
    }
    if (TFormTreeNode *node = TreeNode()) {
        script.AddVariable(QStringLiteral("TreeFilter"), QStringLiteral("string"), node->FilterName());
        param(TFieldType::String, QStringLiteral("TreeFilter"), node->FilterName());
    }
    TpdUserGroup *user = SessionUser();
    const bool isAdmin = IsAdministrator();
    const bool isTreeAdmin = TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode());
    const TObjectID userId = user ? user->GetID() : TObjectID();
    const TObjectID molId = GetMolId();
    const TDateTime dateWork = GetDateWork();
    const TObjectID orgId = GetOrgId();
    const TObjectID currencyId = GetCurrencyId();
    script.AddVariable(QStringLiteral("IsAdmin"), QStringLiteral("boolean"), isAdmin);
    param(TFieldType::Boolean, QStringLiteral("IsAdmin"), isAdmin);
    script.AddVariable(QStringLiteral("IsTreeAdmin"), QStringLiteral("boolean"), isTreeAdmin);
    param(TFieldType::Boolean, QStringLiteral("IsTreeAdmin"), isTreeAdmin);
    // UserGroupID carries the id of the session user, or a default id without one, while UserID
    // carries the one from GetMolId; they are different objects.
    script.AddVariable(QStringLiteral("UserGroupID"), QStringLiteral("string"), IDToStr(userId));
    param(TFieldType::Float, QStringLiteral("UserGroupID"), userId.toDouble());
    script.AddVariable(QStringLiteral("UserID"), QStringLiteral("string"), IDToStr(molId));
    param(TFieldType::Float, QStringLiteral("UserID"), molId.toDouble());
    script.AddVariable(QStringLiteral("DateWork"), QStringLiteral("string"), m_session->DateToStrSession(dateWork));
    param(TFieldType::DateTime, QStringLiteral("DateWork"), dateWork.toQDateTime());
    script.AddVariable(QStringLiteral("FilterName"), QStringLiteral("string"), FilterName);
    param(TFieldType::String, QStringLiteral("FilterName"), FilterName);
    script.AddVariable(QStringLiteral("CurrentOrgID"), QStringLiteral("string"), IDToStr(orgId));
    param(TFieldType::Float, QStringLiteral("CurrentOrgID"), orgId.toDouble());
    script.AddVariable(QStringLiteral("CurrencyID"), QStringLiteral("string"), IDToStr(currencyId));
    param(TFieldType::Float, QStringLiteral("CurrencyID"), currencyId.toDouble());
}

// A host replaces the standard set instead of adding to it. One that wants the standard values,
// and the clearing of ScriptParams that comes with them, has to ask for them itself.
void TReportRun::AddScriptVariables(TScript &script)
{
    if (m_host)
        m_host->AddScriptVariables(script);
    else
        AddStandardScriptVariables(script);
}

void TReportRun::AddWebVariables(TScript &script)
{
    if (m_host)
        m_host->AddWebVariables(script);
}

void TReportRun::AddFlightVariables(TScript &script, const QString &address, int timeoutMs)
{
    // In these cases no flight variables exist at all, not even empty ones.
    if (!(GetReportFlags() & PageWeb) || address.isEmpty())
        return;
    const auto flights = ReadFlights(ReportHttpGet(address, timeoutMs));
    // Numbering starts at 1: the child "date" of the first flight becomes "date1". The names are
    // those found in the answer.
    for (int k = 0; k < flights.size(); ++k)
        for (const auto &[name, value] : flights.at(k))
            script.AddVariable(name + QString::number(k + 1), QStringLiteral("string"), value);
    // Fills up to 30, so that a script naming "date17" still finds it when only two flights came.
    // With more than 30 flights the loop does not run and the extra ones stay available.
    for (int k = int(flights.size()) + 1; k <= 30; ++k) {
        script.AddVariable(QStringLiteral("date") + QString::number(k), QStringLiteral("string"), QString());
        script.AddVariable(QStringLiteral("number") + QString::number(k), QStringLiteral("string"), QString());
    }
}

QVariantMap TReportRun::PrintValues() const
{
    QVariantMap values;
    // Names with a leading blank are group headings, not values. Where a name occurs twice, the
    // later value stays in the map.
    for (const auto &[name, value] : PrintVariables)
        if (!name.startsWith(QLatin1Char(' ')))
            values.insert(name, value);
    return values;
}

// Takes the first entry whose name matches exactly, case included. When there is none, value is
// left untouched.
bool TReportRun::PrintValue(const QString &name, QVariant &value) const
{
    for (const auto &[variable, text] : PrintVariables)
        if (variable == name) {
            value = text;
            return true;
        }
    return false;
}

void TReportRun::SetPrintVariables()
{
    if (m_host)
        m_host->SetPrintVariables();
    else
        SetStandardPrintVariables();
}

void TReportRun::AddPrintVariable(const QString &name, const QString &value)
{
    PrintVariables.append({name, value});
}

void TReportRun::SetStandardPrintVariables()
{
    // The list is rebuilt from scratch, which lets this run on every refresh without piling up
    // duplicates.
    PrintVariables.clear();
    TDMSession *session = m_session;
    // A missing object gives empty text, so its variable still exists and a printed form naming it
    // gets a blank.
    auto text = [](TFWObject *object, const char *path) {
        return object ? GetPropValueByPath(object, QString::fromLatin1(path)).toString() : QString();
    };
    // The constants' objects are cached by the shell, not ours to free.
    TPDObject *boss = GetBoss(session);
    TPDObject *keeper = GetBookKeeper(session);
    TpdUserGroup *user = SessionUser();
    // The leading blank marks a heading, which PrintValues leaves out; the following headings are
    // made the same way.
    AddPrintVariable(QStringLiteral(" Параметры для печати"), QString());
    AddPrintVariable(QStringLiteral("BossName"), text(boss, "Name"));
    AddPrintVariable(QStringLiteral("BossNameTo"), text(boss, "People.NameTo"));
    AddPrintVariable(QStringLiteral("BossPost"), text(boss, "Post.Name"));
    AddPrintVariable(QStringLiteral("BookKeeperName"), text(keeper, "Name"));
    AddPrintVariable(QStringLiteral("BookKeeperNameTo"), text(keeper, "People.NameTo"));
    AddPrintVariable(QStringLiteral("BookKeeperPostName"), text(keeper, "Post.Name"));
    AddPrintVariable(QStringLiteral("BookKeeperPostNameFull"), text(keeper, "Post.NameFull"));
    AddPrintVariable(QStringLiteral("CurrentUser"), user ? user->Name() : QString());
    AddPrintVariable(QStringLiteral("CurrentUserInfo"), text(user, "Description"));
    AddPrintVariable(QStringLiteral("DateWork"), ShortDate(GetDateWork()));
    AddPrintVariable(QStringLiteral("DatFrom"), ShortDate(m_host ? m_host->GetDateFrom() : TDateTime()));
    AddPrintVariable(QStringLiteral("DatTo"), ShortDate(m_host ? m_host->GetDateTo() : TDateTime()));
    AddPrintVariable(QStringLiteral("ReportsFolder"), GetReportsFolder());
    AddPrintVariable(QStringLiteral("ApplicationPath"), QCoreApplication::applicationDirPath() + QLatin1Char('\\'));
    if (TreeNode())
        AddPrintVariable(QStringLiteral("TreeFilter"), TreeNode()->FilterName());
    AddPrintVariable(QStringLiteral("FilterName"), FilterName);
    AddPrintVariable(QStringLiteral("BaseCurrencyID"), IDToStr(GetBaseCurrencyId()));
    AddPrintVariable(QStringLiteral("CurrencyID"), IDToStr(GetCurrencyId()));

    TPDObject *mol = GetMol(session);
    AddPrintVariable(QStringLiteral(" Параметры сотрудника"), QString());
    const std::pair<const char *, const char *> molVariables[] = {
        {"Mol", "Name"},
        {"MolNameTo", "People.NameTo"},
        {"MolRem", "People.Rem"},
        {"MolEmail", "People.Email"},
        {"MolSurname", "People.Surname"},
        {"MolFirstName", "People.FirstName"},
        {"MolSecondName", "People.SecondName"},
        {"MolPostName", "Post.Name"},
        {"MolPostNameFull", "Post.NameFull"},
        {"MolPdrName", "Pdr.Name"},
        {"MolPdrNameFull", "Pdr.NameFull"},
        {"MolPdrAddress", "Pdr.Address"},
        {"MolTelephone", "People.Telephone"},
    };
    for (const auto &[name, path] : molVariables)
        AddPrintVariable(QString::fromLatin1(name), text(mol, path));

    AddPrintVariable(QStringLiteral(" Параметры организации"), QString());
    TPDObject *ownOrg = GetOrg(session);
    // The organisation's own parameters add variables named by their codes, so this part of the
    // list depends on the data. An object of another class adds none.
    if (auto *org = dynamic_cast<TpdOrg *>(ownOrg)) {
        TpdOrgParamsList *params = org->GetParamsList();
        for (int i = 0; i < params->GetCount(); ++i)
            AddPrintVariable(params->Item(i)->Kod(), org->GetParamValue(params->Item(i)->Kod()));
    }
    AddPrintVariable(QStringLiteral("CityName"), text(ownOrg, "City.Name"));
    AddPrintVariable(QStringLiteral("CityNameLat"), text(ownOrg, "City.NameLat"));
    AddPrintVariable(QStringLiteral("CountryName"), text(ownOrg, "Country.Name"));
    AddPrintVariable(QStringLiteral("CountryNameFull"), text(ownOrg, "Country.NameFull"));
    AddPrintVariable(QStringLiteral("CountryNameLat"), text(ownOrg, "Country.NameLat"));
    // Comes last because it appends to the list just rebuilt, and it may return early at many
    // points.
    PreparePrintReportXml();
}

namespace {

// The texts of the child elements of the first /root/<node>.
QMap<QString, QString> ReadRootNode(const QByteArray &xml, const QString &node)
{
    QMap<QString, QString> result;
    // When the node is missing the map stays empty, and a lookup in it gives the empty text that
    // callers test for. Of children with the same name, the last one counts.
    const auto nodes = ReadChildLists(xml, QStringLiteral("root"), node);
    if (!nodes.isEmpty())
        for (const auto &[name, value] : nodes.first())
            result.insert(name, value);
    return result;
}

} // namespace

// Looks for the recipient of the report in two ways. If the "org" node names a field of main
// dataset 0 that holds an id, that organisation is the client and its parameters become variables.
// Otherwise the "sql" node names a table and a field, and the addresses are read for the document
// key. The settings file is optional, and without it nothing is added.
void TReportRun::PreparePrintReportXml()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info || MainDatasets.empty())
        return;
    QFile file(LocalFilePath(GetPrintReportFileName(info)));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray xml = file.readAll();
    const QMap<QString, QString> orgNode = ReadRootNode(xml, QStringLiteral("org"));
    TObjectID clientId;
    try {
        TSQLQuery *main = MainDatasets.front().get();
        const QString fieldName = orgNode.value(QStringLiteral("Sql"));
        // Before the query's first opening there is no row to read, so the client stays null and
        // the second way is tried.
        if (!fieldName.isEmpty() && main->Active())
            if (TField *field = main->FindField(fieldName))
                clientId = StrToID(field->AsString());
    } catch (const Exception &) {
        // A client field that cannot be read means no client.
        clientId = TObjectID();
    }
    TDMSession *session = m_session;
    if (!clientId.isNull()) {
        // Loaded for this call and owned here, unlike the cached objects behind the constants.
        auto client = MakeOwned(TPDObject::CreateById<TpdOrg>(session, clientId));
        AddPrintVariable(QStringLiteral(" Параметры клиента"), QString());
        TpdOrgParamsList *params = client->GetParamsList();
        for (int i = 0; i < params->GetCount(); ++i)
            AddPrintVariable(QStringLiteral("Client") + params->Item(i)->Kod(),
                             client->GetParamValue(params->Item(i)->Kod()));
        auto text = [&](const char *path) {
            return GetPropValueByPath(client.get(), QString::fromLatin1(path)).toString();
        };
        AddPrintVariable(QStringLiteral("ClientCityName"), text("City.Name"));
        AddPrintVariable(QStringLiteral("ClientCityNameLat"), text("City.NameLat"));
        AddPrintVariable(QStringLiteral("ClientCountryName"), text("Country.Name"));
        AddPrintVariable(QStringLiteral("ClientCountryNameLat"), text("Country.NameLat"));
        // Joined with the same prefix as the parameters above: if the "Email" element says "Mail",
        // the recipient is the variable "ClientMail".
        RecipientVariable = QStringLiteral("Client") + orgNode.value(QStringLiteral("Email"));
        return;
    }
    const QMap<QString, QString> sqlNode = ReadRootNode(xml, QStringLiteral("sql"));
    const QString table = sqlNode.value(QStringLiteral("table_name")).trimmed().toUpper();
    if (table.isEmpty())
        return;
    const QString field = sqlNode.value(QStringLiteral("field_name")).trimmed();
    // The names come from a report's file and stand in the SQL as names:
    // only plain identifiers are taken.
    for (const QString &name : {table, field})
        if (!IsPlainIdentifier(name))
            throw Exception(QStringLiteral("Недопустимое имя в PrintReport.xml: ") + name);
    const QString className = QStringLiteral("TpdFlowMailExport");
    const QString mailTable = QStringLiteral("flow_mail_export");
    const QStringList keys = TableQueryFirstFields(session, className, mailTable, QStringLiteral("GetPrimaryKeyColumn"),
                                                   {{QStringLiteral("TableName"), table}});
    // Without a known key column the document's row cannot be addressed, so no recipient is set.
    if (keys.isEmpty())
        return;
    const QString primary = keys.first().trimmed();
    if (!IsPlainIdentifier(primary))
        throw Exception(QStringLiteral("Недопустимое имя в PrintReport.xml: ") + primary);
    // DocID is spliced as a list: it is rebuilt from the key's numbers only.
    const QString docId = GetDocIdText();
    // Accepts "15" and "-3.5, 16"; refuses an empty text, letters and "15,16" without the blank. A
    // refused key ends the search quietly, as not every report is about a document.
    static const QRegularExpression numbers(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(, -?[0-9]+(\\.[0-9]+)?)*$"));
    if (!numbers.match(docId).hasMatch())
        return;
    const QStringList addresses =
        TableQueryFirstFields(session, className, mailTable, QStringLiteral("GetEmailAddress"),
                              {{QStringLiteral("TableName"), table},
                               {QStringLiteral("FieldName"), field},
                               {QStringLiteral("PrimaryColumn"), primary},
                               {QStringLiteral("DocID"), docId}});
    if (addresses.isEmpty())
        return;
    // Several addresses become one value parted by commas.
    AddPrintVariable(QStringLiteral("SentEmail"), addresses.join(QLatin1Char(',')));
    RecipientVariable = QStringLiteral("SentEmail");
}
// --- archive ---

TpdReports *TReportRun::NewArchiveRecord(const QString &operation)
{
    TpdReportInfo &info = RequireReportInfo();
    // The record is owned here until release, so an exception while it is being filled, from the
    // host for example, does not leak it.
    auto record = MakeOwned(TFWObject::Create<TpdReports>(m_session));
    const QString stem = info.FormName() + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    // Two reports of one second would share a file and the first record
    // would show the second's pages: a later one gets a number.
    QString fileName = stem + TPreparedFile::Extension;
    // The second report of a second gets "_2" before the ending, the third "_3". The test looks at
    // files on disk, so a name counts as taken once its file has been written.
    for (int n = 2; QFileInfo::exists(LocalFilePath(ReportsFolderSave + QLatin1Char('\\') + fileName)); ++n)
        fileName = stem + QLatin1Char('_') + QString::number(n) + TPreparedFile::Extension;
    record->SetFileName(fileName);
    record->SetReportDir(ReportsFolderSave);
    record->SetName(info.Name());
    record->SetOper(operation);
    if (!ReportCode.isEmpty()) {
        bool number = false;
        // The text "15, 16" does not convert to a number, and DocID is then left unset.
        const double id = GetDocIdText().toDouble(&number);
        // A key of several documents names none of them.
        if (number)
            record->SetDocID(TObjectID::fromRaw(qint64(std::llround(id * double(TObjectID::Scale)))));
    }
    // The host comes last and can therefore override what was filled in above.
    if (m_host)
        m_host->FillSavedReport(record.get());
    // Ownership passes to the caller, which has to take the raw pointer over at once, as
    // SaveArchiveRecord does.
    return record.release();
}

QString TReportRun::PreparedPath(const TpdReports &record)
{
    return LocalFilePath(record.ReportDir() + QLatin1Char('\\') + record.FileName());
}

TObjectID TReportRun::SaveArchiveRecord(const QString &operation, const std::function<void(const QString &path)> &write)
{
    // An empty folder switches archiving off: write is not called, and the default id tells the
    // caller that nothing was stored.
    if (ReportsFolderSave.isEmpty())
        return TObjectID();
    TTransactionGuard transaction(m_session);
    TFWPtr<TpdReports> record = MakeOwned(NewArchiveRecord(operation));
    // The record is saved first and committed last, with the file written in between. If write
    // throws, Commit is not reached, so no record is committed whose file failed to be written.
    record->Save();
    write(PreparedPath(*record));
    transaction.Commit();
    return record->GetID();
}
