#pragma once

// The engine's own procedures, so that a process can be configured without
// any module code: the default create procedure, the copy of a document into
// the exchange database and back, the export of a script's rows to a DBF
// file, the script-driven check and document change, and the empty XML
// export. CreateFlowDoc is the one way the controllers and journals make or
// load the document of a process.

#include "fw_types.h"

#include <QString>
#include <QVariant>

class TDMSession;
class TPDObject;
class TSessionContext;
class TpdFlowDoc;
class TpdProcessIn;
class TpdProcessOut;

// Sets doc to null and runs the process's create procedure (its ProcCreate,
// else "DefaultProcCreate") for docID (0: a new document). Raises "Ошибка при
// создании документа." when the procedure aborts, or when it gives no
// document and allowNone is false.
void CreateFlowDoc(TpdFlowDoc *&doc, TpdProcessIn *process, bool allowNone, TObjectID docID);

// A new document of the process's class in the main session, bound to the
// process, in work and saved (docID 0), or the stored document docID loaded
// and not saved. Abort is set when no document with an identifier resulted.
void DefaultProcCreate(const TSessionContext &context, TpdFlowDoc *&doc, bool &abort, TObjectID docID,
                       TObjectID processInID);

// Runs the entry's script (FileName) with the float parameter and the macro
// "DocID"; the first columns of its rows, joined by CR LF, are the message.
// Empty passes; otherwise, unless quiet, the text is raised when the entry's
// InExt is 1 and shown otherwise. The text goes back in messages.
bool CheckDoc(TDMSession *session, QString &messages, const QString &info, TObjectID docID, TpdFlowDoc *doc,
              TpdProcessOut *processOut, bool quiet);

// Runs the entry's script (FileName) with "DocID" = params in the caller's
// transaction, which the caller commits or rolls back with the rest of its
// work.
bool UpdateDoc(TDMSession *session, const QVariant &params, const QString &info, TpdFlowDoc *doc,
               TpdProcessOut *processOut);

// The export queue's copy of a document into the exchange database (session):
// targetID is the queued entry. Unless the document matches the entry's
// condition (info), nothing happens and 0 is returned. Otherwise the document
// is copied in import mode into a new object of its class in session, with
// the copy's trace in the address folder's FileName + ".log"; the source goes
// to status 4; the copy's identifier is returned. Nothing is committed. As an
// automatic export of a close (a document object given, or the working
// session) it refuses: the copy would land in the document's own database.
// Every failure is raised with the procedure's own prefix.
TObjectID ExportToExpImpSession(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                                TObjectID targetID, TpdProcessOut *processOut);

// The rows of the entry's script (FilePath, macro DocID) into the DBF file
// "<address>\<FileName><suffix>.dbf", the suffix being the document's file
// suffix, or the identifier when no document object is given; dates and
// times are written as text. A tray notice names the file. Returns 0.
TObjectID ExportToDbf(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *processOut);

// Exports to exchange XML are made by the export-queue run: nothing to do.
TObjectID ExportToXml(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *processOut);

// Brings the exchange database's document docID into the working database
// under the same identifier, bound to the process; an earlier import
// (status 5) is replaced, any other document of that identifier refused.
// The caller commits.
void ImportFromExpImpSession(const TSessionContext &context, TObjectID docID, TObjectID processInID);

// Registers the procedures above in their registries (once per program).
void RegisterFlowProcedures();
