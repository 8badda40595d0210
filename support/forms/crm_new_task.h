#pragma once

// "Поиск новых заданий": the scheduled search that tells a user about the
// jobs new for him and steps him through them in the job dialog.

#include "fw_context.h"
#include "fw_types.h"

// The update procedure (its arguments are not used): false without new
// jobs; otherwise one message with a line per job and, on "Прочитать?",
// the job dialog over the new jobs in a transaction that OK commits.
bool FindNewTask(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                 TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// Registers the procedure with the update registry; safe to call again.
void RegisterFindNewTask();
