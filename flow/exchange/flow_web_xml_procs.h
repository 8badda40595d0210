#pragma once

// XML files prepared from the database by scripts and sent by HTTP POST,
// for update jobs: "CreateXMLFileFromWeb" writes Path + ".xml" from the rows
// of a data script between a preparation and a closing script; "SendHtml"
// posts that file and runs its closing script. The scripts are script files
// whose Result is SQL; they may use the variables VarCount and ParamsList,
// fetched from the job's address for every script run.

#include "fw_types.h"

#include <QString>

class TSessionContext;

class TDMSession;
class TScript;

// VarCount (the number of nodes Params selects in the XML answer of a GET of
// url) and ParamsList (the text of every child of those nodes, one line each,
// every line ended by CR LF). Nothing is added for an empty url; for an
// empty Params the address is fetched but nothing is added. An address that
// does not answer, or an answer that is not XML, gives 0 and "".
void AddWebScriptVariables(TScript &script, const QString &url, const QString &params);

// Runs the script file (read from disk) with the web variables and returns
// its Result. A script that does not compile raises the engine's message.
QString RunScriptFile(const QString &fileName, const QString &url, const QString &params);

// "ib" for an InterBase session, "ora" for any other kind.
QString ScriptDialectSuffix(TDMSession *session);

bool CreateXMLFileFromWeb(const TSessionContext &context, const QString &url, const QString &path,
                          const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool SendHtml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
              TObjectID userGroupID, TObjectID mailExportID, int onlyError);
