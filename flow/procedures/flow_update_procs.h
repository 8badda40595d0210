#pragma once

// The maintenance procedures of update jobs: sending the export queue,
// starting a program, applying a delivered package of update scripts and
// moving the working date to today. They take the update-job arguments
// (address, path, parameter text, user or group to notify, mailing list,
// only-errors flag) and run in the job session; True when the work was done.

#include "fw_types.h"

#include <QString>

class TSessionContext;

// "Выполнение процедур экспорта": the whole export queue of the job session
// worked off and committed; False for an empty queue.
bool RunDocExport(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "Запуск приложений": path started with params as its arguments, split as a
// command line is but never given to a shell; a document goes to the
// desktop's handler. The program runs on by itself.
bool RunBatchFile(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// The text of a failed start: code 2 for a missing file, 5 for a refused
// one, anything else "Unknown error.".
QString BatchStartErrorText(int code);

// "Обновление БД": the pack container at path, signed by the installation's
// update publisher (path + ".sig"), its ".SQL" entries run in key order in
// the job session and committed together, the package then deleted. A
// package without a valid signature runs nothing and is moved aside
// (path + ".rejected"); a failing script rolls everything back, keeps the
// package and ends the run silently after the notice.
bool RunScriptUpdate(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                     TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "Изменение рабочей даты": the working date becomes today and the working
// period follows it.
bool ChangeDateWork(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError);

class TDMSession;

// Runs an SQL text (one statement or a script) in the session's open
// transaction; a failure raises with the statement (the engine's message is
// in "errors.log") and leaves the transaction lost.
void RunJobSQL(TDMSession *session, const QString &sql);

// Registers these and the rate, reference-book and XML procedures in the
// update-job registry (once per program).
void RegisterMaintenanceProcedures();
