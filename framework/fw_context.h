#pragma once

// What a form, a procedure or a job works in: the logged-in user's work
// session, the session jobs run and commit in, and the port through which
// the engine asks the user. The program has one context, filled at log-in;
// every session belongs to a context (a session outside the program's, such
// as an exchange database's, is the work session of a context of its own), so
// whatever holds a session or an object reaches the context through
// `session->Context()`. Procedures and jobs that are given no session are
// given the context itself.

#include <QString>

class IFlowUI;
class TDMSession;

class TSessionContext
{
public:
    TSessionContext() = default;
    explicit TSessionContext(TDMSession *work, TDMSession *job = nullptr) : m_work(work), m_job(job) {}
    TSessionContext(const TSessionContext &) = delete;
    TSessionContext &operator=(const TSessionContext &) = delete;

    // The logged-in user's session (none before log-in).
    TDMSession *Work() const { return m_work; }
    // The session scheduled jobs run and commit in, with their notices;
    // "Не открыта сессия для выполнения заданий" when none is open.
    TDMSession *Job() const;
    bool HasJob() const { return m_job != nullptr; }
    // The log-in name of the user the work session belongs to.
    QString UserName() const;
    // What the engine asks of the user; none in a console run or a bare test.
    IFlowUI *UI() const { return m_ui; }

    void SetWork(TDMSession *session);
    void SetJob(TDMSession *session);
    void SetUI(IFlowUI *ui) { m_ui = ui; }

private:
    TDMSession *m_work = nullptr;
    TDMSession *m_job = nullptr;
    IFlowUI *m_ui = nullptr;
};

// The program's context: its work session is the one SetMainSession installs;
// the shell gives it its job session and the forms module its UI port. Only the
// program's start-up and log-in use this; everything else asks a session.
TSessionContext &ProgramContext();
