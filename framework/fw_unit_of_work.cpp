#include "fw_unit_of_work.h"

#include "fw_dm.h"
#include "fw_errors.h"

#include <optional>

void RunSave(TDMSession *session, bool autoCommit, const std::function<void()> &change)
{
    if (autoCommit && session) {
        // No save step around the change: a step inside it whose failure the
        // change catches is still undone on its own, as without the helper.
        TTransactionGuard transaction(session);
        change();
        transaction.Commit();
        return;
    }
    TSaveScope scope(session);
    change();
    scope.Done();
}

bool RunJobStep(TDMSession *jobs, const std::function<bool()> &step,
                const std::function<void(const Exception &failure)> &notice)
{
    try {
        TTransactionGuard work(jobs);
        if (!step())
            return false;
        work.Commit();
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &failure) {
        // The guard has rolled the step back: the notice's transaction holds
        // the notice alone.
        TTransactionGuard record(jobs);
        notice(failure);
        record.Commit();
        return false;
    }
}
