#pragma once

// The shell's own update procedures, registered for scheduled jobs like any
// module's: the first-run card of the own organisation ("FirstRun"), the
// next unread internal message ("ShowMessageProc") and the registration of
// organisations at the exchange web service ("SendOrg"). They take the
// update-job arguments: address, folder, parameter text, user or group to
// notify, mailing list and only-errors flag.

#include "fw_types.h"

#include <QString>

class TSessionContext;

// The user's first start: his own constant "FIRST_RUN" stored as "False"
// and committed, then the own organisation's card opened through the
// engine's user interface. False when the first start is already done.
bool FirstRun(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
              TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "ShowMessageProc": the next unread message of the user (ShowNextUserMessage).
bool ShowMessageProc(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                     TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "SendOrg": every organisation whose state is named in "SPRSTD_NSI_SEND"
// sent to the service at url as a zipped XML document (password of "SN1"),
// the archives kept in the folder's "Archive" (or "Error" when the service
// refused), a registered organisation moved to the state "REGISTERED".
// Errors of single organisations are told as internal messages. True when
// the run went through, false when it could not run (no service log-in,
// the service unreachable, a missing folder or constant).
bool SendOrg(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
             TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// The filter of the organisation states that "SendOrg" picks: "0 = 0" and
// the names of the comma-separated list, each quoted with its quotes
// doubled ("0 = 0" alone for a list without names).
QString SendOrgStateFilter(const QString &names);

// A new GUID in registry text form ({XXXXXXXX-...} upper-case); empty when
// none could be made.
QString NewGuidText();

// Registers the three in the update-job registry (once per program).
void RegisterShellProcedures();
