/*
 * Carries out maintenance jobs for the update scheduler and enters them, with the rate,
 * reference-book and XML procedures, in the update-job registry. The export queue and the script
 * package are worked off in the job session taken from the context, while a program start and the
 * change of the working date do not open a work transaction here. A return of false stands for an
 * idle or refused run; a failed script package leaves through Abort instead. RunScriptUpdate takes
 * the package bytes from the signature check to unpacking, sorting and RunJobSQL, and nothing is
 * unpacked before the check has accepted them.
 */
#include "procedures/flow_update_procs.h"

#include "db/db_monitor.h"
#include "exchange/flow_export_queue.h"
#include "model/flow_messages.h"
#include "procedures/flow_nsi_sync.h"
#include "procedures/flow_rate_procs.h"
#include "exchange/flow_web_xml_procs.h"
#include "document/flow_pd_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_update_key.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"
#include "fw_unit_of_work.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

namespace {

using WebService::CRLF;
const QString BatchTitle = QStringLiteral("Запуск приложений");
const QString UpdateTitle = QStringLiteral("Обновления БД");

// The reporting rule of the maintenance procedures: a tray notice without a
// user or group, else an internal message of its own transaction, dated now,
// so that it outlives whatever the run rolls back.
void Report(const TSessionContext &context, const QString &title, const QString &text, bool failure,
            TObjectID userGroupID)
{
    if (userGroupID.isNull()) {
        ShowTrayHint(title, text, failure ? WebService::ErrorIcon : WebService::InfoIcon);
        return;
    }
    TTransactionGuard notice(context.Job());
    SendKorvelMessage(title, text, failure ? 1 : 0, 0, TDateTime::Now(), userGroupID);
    notice.Commit();
}

// Suffixes that name programs and scripts of other systems: such a file that
// may not be run here is refused rather than handed to the desktop.
bool LooksLikeProgram(const QFileInfo &info)
{
    static const QStringList programs{QStringLiteral("sh"),  QStringLiteral("bat"), QStringLiteral("cmd"),
                                      QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("run")};
    // A name without a suffix counts as a program too. Only the part after the last dot is looked
    // at, in lower case, so "SETUP.EXE" is caught as "exe" while "run.sh.txt" passes as "txt".
    return info.suffix().isEmpty() || programs.contains(info.suffix().toLower());
}

// The start of a program (detached, arguments as a list, no shell) or of a
// document (the desktop's handler). The result codes follow the table of
// the start texts: above 32 for success.
int StartFile(const QString &path, const QString &params)
{
    const QFileInfo info(LocalFilePath(path));
    // An empty path and a missing file both give 2, the code whose text says that the file was not
    // found.
    if (path.trimmed().isEmpty() || !info.exists())
        return 2;
    // The executable bit decides before the suffix does: an executable file is started whatever it
    // is called, and LooksLikeProgram is asked only about files that may not be executed.
    if (info.isFile() && info.isExecutable()) {
        if (!info.isReadable())
            return 5;
        // splitCommand only splits: quotes group, nothing is interpreted, so
        // the parameter text cannot start a second command.
        return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(params)) ? 33 : 1;
    }
    if (info.isFile() && LooksLikeProgram(info))
        return 5;
    // Folders come here as well, since both tests above ask for a regular file. The parameter text
    // is not used on this way.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 33 : 1;
}

} // namespace

void RunJobSQL(TDMSession *session, const QString &sql)
{
    // The text must meet a session that can run SQL; this is checked before the blank text is let
    // through, so a missing session is told even when there is nothing to run.
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    // Blank text is no error, so an empty script does not fail the package it came in.
    if (sql.trimmed().isEmpty())
        return;
    // The former value is put back rather than false, so a caller that had already silenced the
    // session finds it silent afterwards. The scope guard does this on the throwing way out too.
    const bool silent = session->SilentErrors;
    session->SilentErrors = true;
    const auto restore = qScopeGuard([&] { session->SilentErrors = silent; });
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    // Only EAbort is translated, because it carries no message for the user; other exceptions pass
    // through unchanged.
    try {
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    } catch (const EAbort &) {
        // The session wrote the engine's message into "errors.log" and lost
        // its transaction.
        throw Exception(QStringLiteral("Ошибка выполнения оператора (подробно в errors.log):\r\n") + sql.trimmed());
    }
}

QString BatchStartErrorText(int code)
{
    // StartFile returns only 2 and 5 of the codes named here; its code 1 ends in the default text.
    switch (code) {
    case 0: return QStringLiteral("The operating system is out of memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred.");
    case 27: return QStringLiteral("The filename association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral(
            "The DDE transaction could not be completed because other DDE transactions were being processed.");
    case 31: return QStringLiteral("There is no application associated with the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown error.");
    }
}

bool RunDocExport(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    // The parameters stay although nothing here reads them, because the registry takes procedures
    // of one signature, TFlowUpdateFactory::TProc.
    Q_UNUSED(url);
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    TDMSession *jobs = context.Job();
    TFWPtr<TpdExportList> queue(TPDList::CreateAll<TpdExportList>(jobs, &TpdExport::Class()));
    // With nothing queued the run ends before the tray notice and before a transaction is opened.
    if (queue->GetCount() == 0)
        return false;
    ShowTrayHint(QStringLiteral("Экспорт"), QStringLiteral("Отправка док-тов из очереди на экспорт"),
                 WebService::InfoIcon);
    // An exception from RunExportQueue leaves the block before Commit, and the guard then rolls
    // back what is still open.
    TTransactionGuard work(jobs);
    RunExportQueue(queue.get());
    work.Commit();
    return true;
}

bool RunBatchFile(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(url);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const int code = StartFile(path, params);
    // True means that the program was started; the job does not wait for it and does not learn its
    // exit code.
    if (code > 32) {
        Report(context, BatchTitle, QStringLiteral("Файл ") + path + QStringLiteral(" успешно запущен"), false,
               userGroupID);
        return true;
    }
    Report(context, BatchTitle, QStringLiteral("Ошибка запуска ") + path + CRLF + BatchStartErrorText(code), true,
           userGroupID);
    return false;
}

bool RunScriptUpdate(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                     TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(url);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const QString file = LocalFilePath(path);
    // A missing package gives false without a notice, so the job can be scheduled while nothing
    // has been delivered.
    if (path.isEmpty() || !QFileInfo(file).isFile())
        return false;
    TDMSession *jobs = context.Job();

    // A package is code from elsewhere: it runs only with the signature of
    // the installation's update publisher; anything else is set aside, so
    // the next run does not meet it again, and runs nothing.
    QByteArray data;
    {
        // The file is read once, and the same bytes are checked and later unpacked. Reading it
        // again after the check could run content that the signature does not cover.
        QFile package(file);
        if (package.open(QIODevice::ReadOnly))
            data = package.readAll();
    }
    // The signature lies beside the package under its full name, so "update.bin" is accompanied by
    // "update.bin.sig".
    QFile signatureFile(file + QStringLiteral(".sig"));
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly) ? signatureFile.readAll() : QByteArray();
    // The object lives until the end of the function, but the ".sig" file is deleted inside the
    // step. An open handle would stop that deletion on Windows.
    signatureFile.close();
    QFile keyFile(UpdatePublicKeyFile());
    const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll() : QByteArray();
    // A file that could not be opened reaches the check as an empty array. The check answers with
    // the reason for a refusal, and an empty answer is the only one that lets the package run.
    const QString refused = CheckUpdateSignature(data, signature, key);
    if (!refused.isEmpty()) {
        const QString aside = file + QStringLiteral(".rejected");
        // QFile::rename does not overwrite, so an earlier refused package has to go first; only
        // the latest one is kept under this name.
        QFile::remove(aside);
        QFile::rename(file, aside);
        if (SQLMonitorAssigned())
            SQLMonitorReport(jobs, refused, path);
        Report(context, UpdateTitle,
               QStringLiteral("Пакет обновлений ") + path + QStringLiteral(" не запущен: ") + refused + CRLF +
                   QStringLiteral("Файл перемещён в ") + aside,
               true, userGroupID);
        return false;
    }

    const auto step = [&] {
        QList<QPair<QString, QString>> entries;
        for (const auto &record : TKorvelBin::Unpack(data, file)) {
            // The case-sensitive search for ".SQL" below works on the normalised key, not on the
            // name as it stands in the package.
            const QString key = TKorvelBin::NormalizeKey(record.first);
            // A later record of a key replaces it, as in the store.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&key](const auto &entry) { return entry.first == key; }),
                          entries.end());
            // Erasing and appending leaves one entry for each key. The records A=1, B=2, A=3
            // become B=2, A=3, and the sort then gives A=3, B=2.
            entries << qMakePair(key, record.second);
        }
        // Keys are compared as text, so "10.SQL" runs before "2.SQL"; scripts that depend on each
        // other need numbers of equal length, such as "02.SQL".
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        if (SQLMonitorAssigned())
            SQLMonitorReport(jobs, QString(), path);
        for (const auto &entry : std::as_const(entries)) {
            // The key has to contain ".SQL", not end with it; other entries of the package are
            // passed over without a word.
            if (!entry.first.contains(QLatin1String(".SQL")) || entry.second.isEmpty())
                continue;
            RunJobSQL(jobs, RunSQLScriptText(entry.second.trimmed(), QVariant(), QVariant(), nullptr));
        }
        // The notice is part of the package's transaction: it is kept with
        // the scripts' work or not at all.
        const QString done = QStringLiteral("Скрипты обновлений успешно запущены");
        if (userGroupID.isNull())
            ShowTrayHint(UpdateTitle, done, WebService::InfoIcon);
        else
            SendKorvelMessage(UpdateTitle, done, 0, 0, TDateTime::Now(), userGroupID);
        // A read-only file cannot be deleted on Windows, so the write permission is given first.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // A package left in place would be applied again by the next run. The exception makes the
        // step fail, so its scripts are rolled back as well.
        if (!QFile::remove(file))
            throw Exception(QStringLiteral("Не удалось удалить файл ") + path);
        QFile::remove(file + QStringLiteral(".sig"));
        return true;
    };
    // The whole package is rolled back on a failure: no half-applied update
    // waits in the job session for another job's commit.
    if (!RunJobStep(jobs, step, [&](const Exception &e) {
            if (SQLMonitorAssigned())
                SQLMonitorReport(jobs, e.message(), path);
            Report(context, UpdateTitle, QStringLiteral("Ошибка запуска скриптов обновлений. ") + CRLF + e.message(),
                   true, userGroupID);
        }))
        Abort();
    return true;
}

bool ChangeDateWork(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(url);
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const TDateTime today = TDateTime::fromDate(QDate::currentDate());
    // Only the dates are compared. On a day that is already set the working period is left alone
    // too, even if the user has changed it.
    if (GetDateWork().date() == today.date())
        return true;
    SetDateWork(today);
    const auto isSet = [](TDateTime date) { return date.value() != EmptyDateValue; };
    // Read after SetDateWork, because both checks of the period compare with the new date.
    const TDateTime work = GetDateWork();
    // A period that has ended loses its end and keeps its beginning: with 1 to 31 March and a
    // working date of 2 April the end becomes the zero date.
    if (isSet(GetDateWPeriodEnd()) && GetDateWPeriodEnd() < work)
        SetDateWPeriod(GetDateWPeriodBegin(), TDateTime(0));
    const TDateTime begin = GetDateWPeriodBegin();
    // The beginning may lie after the new date, for instance when the date has moved back: a
    // period from 5 April and a working date of 2 April give a period from 2 April.
    if (isSet(begin) && begin > work)
        SetDateWPeriod(work, GetDateWPeriodEnd());
    return true;
}

void RegisterMaintenanceProcedures()
{
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.46$");
    const auto add = [&](const char *name, TFlowUpdateFactory::TProc proc, const char *caption) {
        // The captions are Cyrillic literals in UTF-8, so reading them as Latin-1 would garble
        // them.
        registry->RegisterProc(QString::fromUtf8(name), proc, QString::fromUtf8(caption), &TPDObject::Class(),
                               revision);
    };
    // In the order of the procedures' table.
    add("RunDocExport", &RunDocExport, "Выполнение процедур экспорта");
    add("RunCurrencyRatesImportDailyWorkDat", &RunCurrencyRatesImportDailyWorkDat,
        "Импорт курсов валют устан. ежедневно (на рабочую дату)");
    add("RunCurrencyRatesImportDailySystemDat", &RunCurrencyRatesImportDailySystemDat,
        "Импорт курсов валют устан. ежедневно (на системную дату)");
    add("RunCurrencyRatesImportMonthly", &RunCurrencyRatesImportMonthly, "Импорт курсов валют устан. ежемесячно");
    add("RunBatchFile", &RunBatchFile, "Запуск приложений");
    add("RunScriptUpdate", &RunScriptUpdate, "Обновление БД");
    add("RunCurrencyImport", &RunCurrencyImport, "Загрузка справочника валют");
    add("CreateXMLFileFromWeb", &CreateXMLFileFromWeb, "Создание XML файлов из web");
    add("SendHtml", &SendHtml, "Отправка по протоколу HTML(метод POST)");
    add("GetSprStdNsi", &GetSprStdNsi, "Обновление справочников");
    add("ChangeDateWork", &ChangeDateWork, "Изменение рабочей даты");
    add("SyncNsiZafTour", &SyncNsiZafTour, "Синхронизация справочников Zaf-Tour");
}
