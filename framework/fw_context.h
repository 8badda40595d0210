#pragma once

// What a form, a procedure or a job works in: the logged-in user's work
// session and the session jobs run and commit in. The program has one
// context, filled at log-in; every session belongs to a context (a session
// outside the program's, such as an exchange database's, is the work session
// of a context of its own), so whatever holds a session or an object reaches
// the context through `session->Context()`. Procedures and jobs that are
// given no session are given the context itself.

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

    void SetWork(TDMSession *session);
    void SetJob(TDMSession *session);

private:
    TDMSession *m_work = nullptr;
    TDMSession *m_job = nullptr;
};

// The program's context: its work session is the one SetMainSession installs;
// the shell gives it its job session. Only the program's start-up and log-in
// use this; everything else asks a session.
TSessionContext &ProgramContext();
