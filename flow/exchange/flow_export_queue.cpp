/*
 * Works through queued exports in two passes over one shared list: first the entries that go into
 * the local exchange database, then those whose procedure name marks them as XML exports.
 * RunExportQueue sorts the list and checks its entries before either pass, because archives are
 * built from runs of neighbouring entries. An entry that succeeds is logged and deleted from the
 * list inside one transaction, while a failed one is logged separately and stays. Both passes
 * therefore move their index forward only past entries that remain in the list.
 */
#include "exchange/flow_export_queue.h"

#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "exchange/flow_xml_export.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_ptr.h"
#include "script/shared_data.h"
#include "txt/fw_list_exchange.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>
#include <optional>

namespace {

const QString Succeeded = QStringLiteral("Экспорт прошёл успешно");
const QString Interrupted = QStringLiteral("Экспорт был прерван");

// The match is case-sensitive, and this test alone splits the queue between the two passes. An
// entry without a procedure name is not an XML export, so it runs in the first pass under the
// default from ProcedureName.
bool IsXmlExport(TpdProcessOut *out)
{
    return out->ProcExport().contains(QLatin1String("ToXml"));
}

QString ProcedureName(TpdProcessOut *out)
{
    return out->ProcExport().isEmpty() ? QStringLiteral("ExportToExpImpSession") : out->ProcExport();
}

// Every entry's folders (or, in packed mode, its script) before anything is
// exported, so that a bad entry stops the run with nothing half done.
void CheckEntries(TpdExportList *list)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdExport *entry = list->Item(i);
        TpdProcessOut *out = entry->ProcessOut();
        const QString address = entry->Address();
        const QString path = out->FilePath();
        // Outside packed mode the address must itself be an existing folder, while for the file
        // path only the parent folder counts: "C:/out/a.xml" passes once "C:/out" exists, whether
        // or not the file does.
        if (!PackedMode) {
            if (!address.isEmpty() && !QDir(LocalFilePath(address)).exists())
                throw Exception(QStringLiteral("Директория ") + address + QStringLiteral(" не существует"));
            if (!path.isEmpty() && !QFileInfo(LocalFilePath(path)).absoluteDir().exists())
                throw Exception(QStringLiteral("Директория ") + path + QStringLiteral(" не существует"));
        } else if (!path.isEmpty() && !FileOrPackExists(path)) {
            // An export that reads no script (the exchange copy) names none.
            throw Exception(QStringLiteral("Файл ") + path + QStringLiteral(" не существует"));
        }
    }
}

// Carries the open archive group and the progress handler from one entry to the next. The list and
// the session are not owned and must outlive the run.
class TExportQueueRun
{
public:
    TExportQueueRun(TpdExportList *list, TDMSession *work) : m_list(list), m_work(work) {}

    void FirstPass();
    void XmlPass();

    TDMSession::TProgressEvent progress;

private:
    void ChangeGroup(const QString &address, const QString &fileName);
    void CloseGroup();
    void Log(TpdExport *entry, const QString &result);
    // Runs the entry's export in the exchange session and answers the error
    // text, empty on success; aborted tells the user's abort apart.
    QString ExportEntry(int index, bool &aborted);
    QString ExportXmlEntry(int index);
    // The session has its handler only while work runs; the scope guard takes it away again even
    // when work throws.
    template<class Work>
    void WithProgressGiven(Work &&work)
    {
        m_work->OnProgress = progress;
        const auto clear = qScopeGuard([this] { m_work->OnProgress = nullptr; });
        work();
    }

    TpdExportList *m_list;
    TDMSession *m_work;
    // Keeps "no group yet" apart from an open group whose address and file name are both empty.
    bool m_inGroup = false;
    QString m_groupAddress;
    QString m_groupFile;
};

// Entries (A, x), (A, x), (A, y) open two groups: the second entry returns at once, the third
// archives x and starts y from an empty database. This relies on the sorted list, since scattered
// entries of one group would open and archive it several times. An empty address starts no fresh
// database.
void TExportQueueRun::ChangeGroup(const QString &address, const QString &fileName)
{
    if (m_inGroup && address == m_groupAddress && fileName == m_groupFile)
        return;
    CloseGroup();
    m_inGroup = true;
    m_groupAddress = address;
    m_groupFile = fileName;
    if (!address.isEmpty())
        WithProgressGiven([] { RestoreEmptyExchangeDatabase(); });
}

// Writes to the remembered group, so ChangeGroup has to call this before it overwrites the group
// fields. A group without an address is closed without an archive.
void TExportQueueRun::CloseGroup()
{
    if (m_inGroup && !m_groupAddress.isEmpty())
        WithProgressGiven([this] { BackupExchangeDatabase(LocalFilePath(m_groupAddress), true, m_groupFile); });
    m_inGroup = false;
}

// Opens no transaction itself, so the callers hold one: on success the line is committed together
// with the removal from the queue, on failure on its own.
void TExportQueueRun::Log(TpdExport *entry, const QString &result)
{
    TFWPtr<TpdExportLog> line(TFWObject::Create<TpdExportLog>(m_work));
    line->SetProcessOutID(entry->ProcessOutID());
    line->SetProcessExportID(entry->GetID());
    line->SetDocID(entry->DocID());
    line->SetDescription(entry->Description() + QStringLiteral(". ") + result);
    line->Save();
}

QString TExportQueueRun::ExportEntry(int index, bool &aborted)
{
    TpdExport *entry = m_list->Item(index);
    TpdProcessOut *out = entry->ProcessOut();
    try {
        // A missing exchange database is thrown inside the try, so it becomes this entry's logged
        // error.
        TDMSession *exchange = ExchangeSession();
        if (!exchange)
            throw Exception(QStringLiteral("Не подключена база обмена"));
        // Declared in this order, the exchange session is rolled back first.
        TTransactionGuard work(m_work);
        TTransactionGuard exchangeWork(exchange);
        TFlowExportFactory::Instance()->RunExportProc(ProcedureName(out), exchange, out->Info(), nullptr,
                                                      entry->DocID(), entry->ProcessOutID(), out);
        // The import-queue row is saved under the same exchange transaction as the exported data,
        // so an error in a step before the commits takes back both.
        TFWPtr<TpdImport> incoming(TFWObject::Create<TpdImport>(exchange));
        incoming->SetKodProcessIn(out->KodNextProcess());
        incoming->SetName(out->GetProcessIn()->Name() + QLatin1Char(' ') + entry->Description());
        incoming->SetDocID(entry->DocID());
        incoming->Save();
        Log(entry, Succeeded);
        m_list->DeleteAt(index);
        m_list->SaveAll();
        work.Commit();
        exchangeWork.Commit();
        return QString();
    } catch (const TIgnorExportException &e) {
        // FirstPass logs an abort like any other error, but then leaves the loop with an
        // exception.
        aborted = true;
        return e.message();
    } catch (const Exception &e) {
        return e.message();
    }
}

void TExportQueueRun::FirstPass()
{
    const int total = m_list->GetCount();
    int counter = 0;
    for (int i = 0; i < m_list->GetCount();) {
        TpdExport *entry = m_list->Item(i);
        TpdProcessOut *out = entry->ProcessOut();
        if (IsXmlExport(out)) {
            ++i;
            continue;
        }
        ChangeGroup(entry->Address(), out->FileName());
        ++counter;
        // The total includes the XML entries skipped here: with four entries, one of them XML, the
        // pass reports 25, 50 and 75 percent.
        if (progress) {
            bool cancel = false;
            progress(m_work, QStringLiteral("Экспорт"), counter, quint16(std::lround(counter * 100.0 / total)), cancel);
        }
        bool aborted = false;
        const QString error = ExportEntry(i, aborted);
        if (error.isNull())
            continue; // the entry left the list: the next one is at i
        // The transaction inside ExportEntry has ended by now, so the failure line needs a new one
        // to be kept.
        TTransactionGuard logWork(m_work);
        Log(entry, Interrupted + QStringLiteral(". ") + error);
        logWork.Commit();
        if (aborted)
            throw Exception(error);
        ++i;
    }
    // No later entry follows to close the last group, so its archive is written here.
    CloseGroup();
    TTransactionGuard work(m_work);
    m_list->SaveAll();
    work.Commit();
}

// The procedure runs first, and the document is loaded and marked as exported only after it has
// succeeded.
QString TExportQueueRun::ExportXmlEntry(int index)
{
    TpdExport *entry = m_list->Item(index);
    TpdProcessOut *out = entry->ProcessOut();
    try {
        TTransactionGuard work(m_work);
        {
            // The procedure tells the user itself; the run must still learn
            // of a failure so as not to count the export as done.
            TXmlExportFailureRaise raise;
            TFlowExportFactory::Instance()->RunExportProc(ProcedureName(out), ExchangeSession(), out->Info(), nullptr,
                                                          entry->DocID(), entry->ProcessOutID(), out);
        }
        // The process gives the document's class only by name; the inheritance test is what makes
        // the cast below valid.
        const TPDClass *docClass = FindPDClass(out->GetProcessIn()->PDSClass());
        if (!docClass || !docClass->InheritsFrom(TpdFlowDoc::Class()))
            throw Exception(QStringLiteral("Некорректный ПД класс - ") + out->GetProcessIn()->PDSClass());
        TFWPtr<TpdFlowDoc> doc(static_cast<TpdFlowDoc *>(docClass->Create(m_work)));
        doc->Load(entry->DocID());
        // A missing document would otherwise be saved as a new one.
        if (!doc->HasID())
            throw Exception(QStringLiteral("Документ не найден"));
        doc->SetProcessStatusID(FlowStatus::Exported);
        doc->Save();
        Log(entry, Succeeded);
        m_list->DeleteAt(index);
        m_list->SaveAll();
        work.Commit();
        return QString();
    } catch (const Exception &e) {
        return e.message();
    }
}

void TExportQueueRun::XmlPass()
{
    for (int i = 0; i < m_list->GetCount();) {
        TpdExport *entry = m_list->Item(i);
        if (!IsXmlExport(entry->ProcessOut())) {
            ++i;
            continue;
        }
        const QString error = ExportXmlEntry(i);
        if (error.isNull())
            continue;
        // The entry stays queued and its document keeps its status.
        TTransactionGuard logWork(m_work);
        Log(entry, Interrupted + QStringLiteral(". ") + error);
        logWork.Commit();
        ++i;
    }
}

} // namespace

// The loaded list belongs to this call and is released when the run ends, also by an exception.
void RunExportQueue(TDMSession *work)
{
    TFWPtr<TpdExportList> queue(TPDList::CreateAll<TpdExportList>(work, &TpdExport::Class()));
    RunExportQueue(queue.get());
}

void RunExportQueue(TpdExportList *list)
{
    TDMSession *work = list->GetSession();

    FlowShowWaitWindow();
    TExportQueueRun run(list, work);
    run.progress = work->OnProgress;
    // Taken off the session so that it does not report during the exports themselves; the run
    // lends it back while a database is restored or backed up.
    work->OnProgress = nullptr;
    // Runs on every way out, exceptions included, and before run is destroyed, whose handler it
    // still uses.
    const auto finish = qScopeGuard([&] {
        work->OnProgress = run.progress;
        if (run.progress) {
            bool cancel = false;
            run.progress(work, QString(), 0, 0, cancel);
        }
        FlowHideWaitWindow();
    });

    // One (address, file name) group is one archive: its entries must meet.
    list->Sort(QStringLiteral("Address;ProcessOut.FileName;ProcessOut.Name;ProcessOut.FilePath;ProcessOut.OrgKod"));
    CheckEntries(list);
    run.FirstPass();
    run.XmlPass();
    work->Commit();
}
