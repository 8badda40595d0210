#pragma once

// The service desk's scheduled imports from the exchange web service: the
// client organisations with their parameters, groups, offices and users, and
// the demands with their comments. Each run fetches a password-protected zip
// (Base64 in the answer), unpacks its ".xml" files into the job's working
// folder, imports every XML file there (also files an earlier run left), one
// transaction per file, and keeps an archive of what it imported.
//
// Both return true after a run that imported or found nothing, false when the
// run did not happen (no service login, the service unreachable) or failed;
// a failure is told to the user in a message and leaves the failed file's
// work rolled back and the file in the working folder.

#include "fw_types.h"

#include <QString>

class TSessionContext;

bool GetContragents(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool GetDemands(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// The service's dates: "dd.MM.yyyy hh:mm:ss" or the date alone, whatever the
// machine's locale; anything else raises the conversion error.
TDateTime DlkServiceDate(const QString &text);
// The service's hours: spaces ignored, "." or "," as the separator, 0 when
// empty or not a number.
double DlkServiceHours(const QString &text);

// Registers both in the update-job registry (once per program).
void RegisterDlkImportProcedures();
