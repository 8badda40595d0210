#include "fw_list_exchange.h"
#include "fw_ptr.h"

const QString OperationCancelledText = QStringLiteral("Операция прервана пользователем");

int ProgressPercent(int position, int count)
{
    if (count <= 0)
        return 0;
    // Exact integer rounding: no floating-point half can go the wrong way.
    const qint64 numerator = qint64(position) * 100;
    qint64 quotient = numerator / count;
    const qint64 twiceRest = 2 * (numerator % count);
    if (twiceRest > count || (twiceRest == count && quotient % 2 != 0))
        ++quotient;
    return int(quotient);
}

namespace {

// Holds a session's progress handler for the length of one list transfer:
// the session reports nothing meanwhile, the transfer reports through the
// saved handler, and the end report goes out when the handler is given back.
class TProgressTakeover
{
public:
    explicit TProgressTakeover(TDMSession *session) : m_session(session)
    {
        if (m_session) {
            m_handler = m_session->OnProgress;
            m_session->OnProgress = nullptr;
        }
    }
    ~TProgressTakeover()
    {
        if (!m_session)
            return;
        m_session->OnProgress = m_handler;
        if (!m_handler)
            return;
        bool cancel = false;
        try {
            m_handler(m_session, QString(), 0, 0, cancel);
        } catch (...) {
            // The end report only closes the display; a cancel pressed now
            // has nothing left to stop.
        }
    }
    TProgressTakeover(const TProgressTakeover &) = delete;
    TProgressTakeover &operator=(const TProgressTakeover &) = delete;

    void Report(const QString &caption, int position, int count)
    {
        if (!m_handler)
            return;
        bool cancel = false;
        m_handler(m_session, caption, position, quint16(ProgressPercent(position, count)), cancel);
        if (cancel)
            throw TIgnorExportException(OperationCancelledText);
    }

private:
    TDMSession *m_session;
    TDMSession::TProgressEvent m_handler;
};

// A new object of pdClass in session holding an import copy of source, saved.
void StoreCopy(TDMSession *session, const TPDClass *pdClass, TPDObject *source, bool assignNew)
{
    TFWPtr<TPDObject> copy(pdClass->Create(session));
    copy->CopyFrom(source, true, assignNew);
    copy->Save();
}

} // namespace

void ExportObjectList(TPDList *source, TDMSession *progressSession, TDMSession *targetSession,
                      const std::function<void()> &beforeProc,
                      const std::function<void(const QString &fileName)> &afterProc, const TPDClass *pdClass,
                      const QString &fileName, bool assignNew)
{
    if (beforeProc)
        beforeProc();
    {
        TProgressTakeover progress(progressSession);
        // A failed or cancelled export leaves the open transaction to the
        // caller, who decides whether the rows written so far stay.
        targetSession->EnsureTransaction();
        const int count = source->GetCount();
        for (int i = 0; i < count; ++i) {
            progress.Report(QStringLiteral("Экспорт"), i + 1, count);
            StoreCopy(targetSession, pdClass, source->GetItem(i), assignNew);
        }
        targetSession->Commit();
    }
    if (afterProc)
        afterProc(fileName);
}

void ImportObjectList(TDMSession *targetSession, TDMSession *fileSession, const QString &fileName, bool assignNew,
                      const TPDListClass &listClass, const TPDClass *pdClass,
                      const std::function<bool(const QString &fileName)> &restoreProc, const QString &userName)
{
    if (fileName.isEmpty())
        return;
    fileSession->Disconnect();
    fileSession->UserName = userName;
    if (restoreProc && !restoreProc(fileName))
        return;
    try {
        fileSession->Connect();
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        throw Exception(QStringLiteral("Ошибка при подключении к базе данных в файле ") + fileName);
    }
    // A failed import leaves the database as it was.
    TTransactionGuard transaction(targetSession);
    try {
        TFWPtr<TPDList> list(listClass.CreateAll(fileSession, pdClass));
        TProgressTakeover progress(targetSession);
        const int count = list->GetCount();
        for (int i = 0; i < count; ++i) {
            StoreCopy(targetSession, pdClass, list->GetItem(i), assignNew);
            progress.Report(QStringLiteral("Импорт"), i + 1, count);
        }
    } catch (const TIgnorExportException &e) {
        throw Exception(e.message());
    } catch (...) {
        throw Exception(QStringLiteral("Ошибка импорта."));
    }
    transaction.Commit();
}
