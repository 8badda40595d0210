#pragma once

#include <functional>

class Exception;
class TDMSession;

// A change saved in the session of the object or list it belongs to. With
// autoCommit (the list commits by itself) the change is a transaction of its
// own: committed when it ends, rolled back when it fails. Without it the change
// joins the caller's transaction, and a failure undoes only what the change
// wrote (a save step, see TSaveScope): the caller's earlier work stays for it
// to commit or drop. The failure goes on to the caller either way. A change
// that shows a dialog runs its own save steps and takes a TTransactionGuard.
void RunSave(TDMSession *session, bool autoCommit, const std::function<void()> &change);

// One step of a job in the job session. The step's work is committed when the
// step says it was done (true), rolled back when it says there was nothing to
// do (false) or fails. On a failure its work is rolled back first and notice
// then writes the job's record of it in a transaction of its own, so that the
// notice is kept and nothing of the failed step is; the step then gives false.
// A cancel (EAbort) is rolled back and passed on without a notice.
bool RunJobStep(TDMSession *jobs, const std::function<bool()> &step,
                const std::function<void(const Exception &failure)> &notice);
