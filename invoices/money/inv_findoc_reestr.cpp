/*
 * Closes a register of financial documents by sending the documents of its period to the export
 * queue again. CloseFinDocReestr first empties the queue, with the user's consent, and then goes
 * through one kind of document after another. Most lists pass through RecloseList, which queues
 * each document's exports, while one group of primary documents is closed and saved instead.
 * TReestrProgress reports the steps and holds back the session's own progress display meanwhile.
 */
#include "money/inv_money_procs.h"

#include "findoc/fin_findoc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "document/flow_pd_export.h"
#include "invoicestore/fin_account_store.h"
#include "kassir/fin_kassir_doc.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "moneyold/fin_money_old.h"
#include "primary/fin_primary_doc.h"
#include "sql/sql_session.h"

#include <cmath>

namespace {

// The session's progress display, detached while a list runs so that the
// closes inside it report nothing, and given back (ended by an empty
// report) on every way out.
class TReestrProgress
{
public:
    // The handler is copied before the body clears it; the copy is what Step calls and what the
    // destructor puts back.
    explicit TReestrProgress(TDMSession *session) : m_session(session), m_event(session->OnProgress)
    {
        m_session->OnProgress = nullptr;
    }
    ~TReestrProgress()
    {
        // The handler is restored before the closing report, so the session is already back in its
        // usual state when that report is made.
        m_session->OnProgress = m_event;
        if (m_event) {
            bool cancel = false;
            m_event(m_session, QString(), 0, 0, cancel);
        }
    }
    // A copy would restore the handler and send the closing report a second time.
    TReestrProgress(const TReestrProgress &) = delete;
    TReestrProgress &operator=(const TReestrProgress &) = delete;

    void Step(const QString &caption, int index, int count)
    {
        if (!m_event)
            return;
        bool cancel = false;
        // The index counts from zero: for three documents the steps report 33, 67 and 100 percent.
        // The count must not be zero, which the callers ensure by skipping empty lists.
        m_event(m_session, caption, index + 1, quint16(std::lround((index + 1) * 100.0 / count)), cancel);
    }

private:
    TDMSession *m_session;
    TDMSession::TProgressEvent m_event;
};

// Queues again the manual exports of every document of the list.
void RecloseList(TDMSession *session, TPDList *docs, const QString &kind)
{
    // Leaving before the progress object exists means an empty list causes no report at all.
    if (docs->GetCount() == 0)
        return;
    const QString caption = QStringLiteral("Повторное закрытие ") + kind + QStringLiteral(" документов.");
    TReestrProgress progress(session);
    for (int i = 0; i < docs->GetCount(); ++i) {
        auto *doc = dynamic_cast<TpdFlowDoc *>(docs->GetItem(i));
        // An object that is not a flow document is passed over without a step, yet it still counts
        // in the total, so the next percentage jumps ahead.
        if (!doc)
            continue;
        // The export entries are looked up for each document by its own process, since documents
        // in one list may belong to different processes.
        TFWPtr<TpdProcessOutList> entries(
            TpdProcessOutList::CreateByKind(session, fekExport, doc->FlowProcessInID(), true));
        bool queued = false;
        doc->QueueExports(entries.get(), queued);
        progress.Step(caption, i, docs->GetCount());
    }
}

// The inventory documents registered in the period whose process status is
// 4 or 3; the dates are the register's own, written by the session.
QString TmcPeriodStatusCondition(TDMSession *session, TDateTime first, TDateTime last)
{
    // Both ends of the period are included. The dates go in as quoted text, so they have to be in
    // the format the session's database expects.
    return QStringLiteral("dat_reg >= '") + session->DateToStrSession(first) + QStringLiteral("' and dat_reg <= '") +
           session->DateToStrSession(last) + QStringLiteral("' and process_status_id in (4, 3)");
}

// The signature is the one the close factory calls; the last two arguments are not used here.
bool CloseFinDocReestr(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    auto *reestr = dynamic_cast<TpdFinDocReestr *>(flowDoc);
    if (!reestr)
        throw Exception(QStringLiteral("Документ не является реестром финансовых документов"));
    TDMSession *session = reestr->GetSession();
    const TDateTime first = reestr->DatBegin();
    const TDateTime last = reestr->DatEnd();

    TFWPtr<TpdExportList> queue(TPDList::CreateAll<TpdExportList>(session, &TpdExport::Class()));
    // Any answer but Yes aborts before anything has been changed; an empty queue raises no
    // question.
    if (queue->GetCount() > 0) {
        if (AskUser(QString(),
                    QStringLiteral("Очередь на экспорт не пуста. \r\nПродолжение работы приведёт к удалению "
                                   "документов из очереди. Продолжить?"),
                    TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
            throw EAbort();
        // The old entries go before the lists below run, so this step cannot remove what they put
        // in the queue.
        queue->DeleteAllAndSave();
    }

    const TObjectID exported = TObjectID::fromInt(4);
    const TObjectID queued = TObjectID::fromInt(3);
    {
        // Each list lives in its own block, so its holder is gone before the next list is loaded.
        TFWPtr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreatePrimaryDocListFiltered(session, exported, last, first));
        RecloseList(session, docs.get(), QStringLiteral("первичных"));
    }
    {
        TFWPtr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreatePrimaryDocListFiltered(session, queued, last, first));
        RecloseList(session, docs.get(), QStringLiteral("первичных (занесённых в очередь на экспорт)"));
    }
    {
        TFWPtr<TpdPrimaryDocList> docs(
            TpdPrimaryDocList::CreatePrimaryDocListFiltered(session, TObjectID::fromInt(5), last, first));
        if (docs->GetCount() > 0) {
            TReestrProgress progress(session);
            for (int i = 0; i < docs->GetCount(); ++i) {
                // These documents go through Close and are then saved one by one, and a step is
                // reported only after its document is saved. An exception therefore leaves the
                // earlier ones already saved.
                docs->Item(i)->Close();
                docs->Item(i)->Save();
                progress.Step(QStringLiteral("Закрытие и экпорт первичных документов."), i, docs->GetCount());
            }
        }
    }
    {
        TFWPtr<TpdFinMoneyDocList> docs(TpdFinMoneyDocList::CreateFiltered(session, last, first));
        RecloseList(session, docs.get(), QStringLiteral("финансовых"));
    }
    {
        TFWPtr<TpdFinKassirDocList> docs(TpdFinKassirDocList::CreateByPeriodStatus(session, first, last));
        RecloseList(session, docs.get(), QStringLiteral("финансовых"));
    }
    // The inventory documents belong to a module this one does not build
    // on: their class is the one registered under its name, when it is.
    if (const TPDClass *tmcClass = FindPDClass(QStringLiteral("TpdTmcDoc"))) {
        TFWPtr<TPDList> docs(
            TPDList::CreateByFilter<TPDList>(session, TmcPeriodStatusCondition(session, first, last), tmcClass));
        RecloseList(session, docs.get(), QStringLiteral("ТМЦ - "));
    }
    {
        TFWPtr<TpdFinAccountList> docs(TpdFinAccountList::CreateByWirePeriod(session, first, last));
        RecloseList(session, docs.get(), QStringLiteral("счетов - "));
    }
    return true;
}

} // namespace

void RegisterFinDocReestrClose()
{
    // The procedure is found by its text name, so renaming the function alone does not affect
    // processes that refer to it.
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseFinDocReestr"), &CloseFinDocReestr,
                                                QStringLiteral("Закрытие работы финансовых документов"),
                                                &TpdFinDocReestr::Class(), QStringLiteral("$Revision:1.0$"));
}
