/*
 * Fills a context's two session slots and keeps the sessions' pointers back to it in step: a
 * replaced session is detached only if the other slot does not still hold it, and a new one is
 * attached.
 */
#include "fw_context.h"

#include "fw_dm.h"
#include "fw_errors.h"

TDMSession *TSessionContext::Job() const
{
    if (!m_job)
        throw Exception(QStringLiteral("Не открыта сессия для выполнения заданий"));
    return m_job;
}

void TSessionContext::SetWork(TDMSession *session)
{
    if (m_work && m_work != session && m_work != m_job)
        m_work->SetContext(nullptr);
    m_work = session;
    if (session)
        session->SetContext(this);
}

void TSessionContext::SetJob(TDMSession *session)
{
    if (m_job && m_job != session && m_job != m_work)
        m_job->SetContext(nullptr);
    m_job = session;
    if (session)
        session->SetContext(this);
}

TSessionContext &ProgramContext()
{
    static TSessionContext context;
    return context;
}
