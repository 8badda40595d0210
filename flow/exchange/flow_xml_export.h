#pragma once

// The exchange document: offices that keep their own databases exchange
// documents and reference-book records as XML files with the root "file"
// (a sender block, then "body" with "NSI" and "DOC", then free "reportinfo"
// notes). WriteExchangeDocument turns the rows of an export script into one
// such file; ExportDocToXml is the export procedure that writes one for a
// processed document into the entry's export folder.

#include "fw_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDMSession;
class TPDObject;
class TpdProcessOut;

// The parameter list of a process entry: items "[name]=value" separated by
// ";" (the value runs to the next ";" or the end). A text without "[" gives
// no items; items without a bracketed name are left out.
void ParseProcParams(const QString &text, QStringList &names, QStringList &values);

// The script variables of an export: "DocID" and "Dat" first, then the
// items of the parameter list.
void ExchangeScriptVariables(const QString &info, const QString &docIDText, TDateTime exportDate, QStringList &names,
                             QVariantList &values);

// Writes one exchange document to fileName from the rows of the statements
// that the export script scriptFile gives (run with the variables above in
// the work session, whose user, organisation and employee sign it). Nothing
// is written when a statement or a row fails; after the file is written, the
// script's companion scriptFile + "upd", when it exists, runs in a
// transaction of its own on the work session's service connection.
void WriteExchangeDocument(TDMSession *work, const QString &fileName, const QString &scriptFile,
                           const QString &recipient, const QString &caption, const QString &numText,
                           TDateTime exportDate, const QString &docIDText);

// The text of a property path of a stored object ("Pdr.Name"); empty for no
// object or one without an identifier.
QString ObjectText(TPDObject *object, const QString &path);

// The export procedure "ExportDocToXml": the file
// <Address>\ExportDocToXml_<number>_<OrgKod>.xml, numbered by the routing
// entry of the recipient in the job session. The current user is told of
// success and of failure by internal message; a failure does not stop the
// caller (a document's close goes on) unless a TXmlExportFailureRaise scope
// is open, as the export-queue run keeps one. Returns 0.
TObjectID ExportDocToXml(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                         TpdProcessOut *processOut);

// While one lives, a failed ExportDocToXml raises its error after the
// notice, so that the caller does not count it as done.
class TXmlExportFailureRaise
{
public:
    TXmlExportFailureRaise();
    ~TXmlExportFailureRaise();
    TXmlExportFailureRaise(const TXmlExportFailureRaise &) = delete;
    TXmlExportFailureRaise &operator=(const TXmlExportFailureRaise &) = delete;
    static bool Active();
};

// Registers "ExportDocToXml" in the export registry (once per program).
void RegisterXmlExportProcedures();
