#pragma once

// The scheduled imports of card-payment statements: each reads the
// statement files of a job's folder and turns every transaction into a line
// of a card-payment money document (one document per business process, day
// and currency). A file taken in whole is committed and moved to
// "Archive/<name>.loaded"; a file that fails is rolled back, renamed to
// ".bad", reported by mail and internal message, and ends the run.

#include "fw_types.h"

#include <QString>

class TSessionContext;

// The update procedures under their registered names.
bool ImportMoneyDocFromBPS(const TSessionContext &context, const QString &url, const QString &path,
                           const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool ImportMoneyDocFromErip(const TSessionContext &context, const QString &url, const QString &path,
                            const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool ImportMoneyDocFromWebPay(const TSessionContext &context, const QString &url, const QString &path,
                              const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// A free name for the archived copy: "<name>.loaded", then "<name>.loaded.2"
// and on, so that an earlier copy of the same name is never overwritten.
QString FreeArchiveName(const QString &archiveFolder, const QString &fileName);

void RegisterCardStatementImports();
