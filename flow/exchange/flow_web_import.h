#pragma once

// Receiving exchange documents from the exchange web service and importing
// their records. The update procedures fetch the packets waiting for this
// office, unpack their ".xml" files into the working folder and import every
// file (also files an earlier run left there): its reference-book records,
// then its document records, each through named query files of the
// installation below "SQL\sys_export_to\" (in a folder per sender). The
// import register sys_export_from links a sender's record to the local one,
// so that a record never comes twice and later records can refer to it.
//
// A file is imported in one transaction of the job session: a failure
// leaves nothing of it, and the file keeps the ending ".bad".

#include "fw_types.h"
#include "xml/fw_xml.h"

#include <QString>

class TSessionContext;

class TDMSession;

// The two kinds of record import: the program writes the links and makes
// the new identifiers itself, or it leaves both to the "Proc" scripts.
enum class TExchangeImportKind
{
    Links,
    ProcScripts
};

// The sender block of an exchange document (the first element of each name
// anywhere in the document).
struct TExchangeSender
{
    QString sender, num, dat, senderorg, senderpdr, senderadress, sendermolname, senderemail, reportinfo;
};
TExchangeSender ReadExchangeSender(const TXmlNode &document);

// Imports every record of one exchange document in the session (nothing is
// committed here): the NSI records, then the DOC records, each record given
// its IMP_STATUS element. Progress goes to the main session's progress
// event. Counts the records imported of each kind.
void ImportExchangeDocument(TDMSession *session, TExchangeImportKind kind, const TXmlNode &document, int &nsiCount,
                            int &docCount);

// "Получение XML-документов от Web-сервиса" and its variant "...новый":
// the update procedures. True when the last receive cycle reached its
// completion notice.
bool LoadObjectFromXml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                       TObjectID userGroupID, TObjectID mailExportID, int onlyError);
bool LoadObjectFromXmlProc(const TSessionContext &context, const QString &url, const QString &path,
                           const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// Registers both in the update-job registry (once per program).
void RegisterWebImportProcedures();
