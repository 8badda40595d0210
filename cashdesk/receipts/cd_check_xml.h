#pragma once

// Receipts exchanged with another accounting system as XML files: loading
// a receipt file into new checks, writing a check out as a receipt file
// (a document-flow export procedure), and the stamp file that tells the
// other system the fiscal number a loaded receipt was printed under.
//
// One format both ways: UTF-8 with the declaration; numbers with "." in
// the shortest general form, identifiers as whole decimal numbers, dates
// in the program's short date format "dd.MM.yyyy". Reading crosses the
// lines' two texts over (the other system names them the other way).

#include "fw_types.h"

#include <QList>
#include <QDateTime>
#include <QString>

#include <functional>

class TDMSession;
class TPDObject;
class TpdFinCheck;
class TpdProcessOut;

// What a loaded line hands back to the caller.
struct TFinCheckXmlLine
{
    QString typeFile;
    // The document's ticket element of the line's index; empty without.
    QString ticket;
    TObjectID lineId;
};

// Loads one receipt file into new checks and lines in the session's
// transaction (nothing is committed). A file that cannot be read, a
// document of another type than "check", an unknown process or currency
// and a negative line amount raise; the caller rolls back.
void ImportFinCheckXml(TDMSession *session, const QString &filePath, QList<TObjectID> *checkIds = nullptr,
                       QList<TFinCheckXmlLine> *lines = nullptr);

// The export procedure "ExportFinCheckToXML": the check docID written as a
// receipt file into the folder of the outgoing process entry, under a name
// of the current date and time never used before; no document is made.
TObjectID ExportFinCheckToXML(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                              TObjectID targetID, TpdProcessOut *processOut);

// The receipt file of a check as text.
QByteArray FinCheckXmlData(TDMSession *session, TpdFinCheck *check);

// The stamp file of a check loaded from a receipt file: its fiscal number
// and the register's, in the stamp folder under the receipt file's name.
// Nothing for a check that came from no file.
void WriteCheckStampFile(TDMSession *session, TpdFinCheck *check);

// The file name a time-stamped export takes in the folder (the address is
// the folder with its separator): "_1", "_2", ... before ".xml" when taken.
QString FreeExportFileName(const QString &address, const QDateTime &time);

// Puts the export procedure into the registry; safe to call again.
void RegisterFinCheckXmlExport();

// "Загрузить" of the checks journal: while the folder of incoming receipts
// holds "*.xml" files, the one whose name sorts first (byte order) is
// loaded and committed, renamed ".loaded" and refreshed is called. A file
// that fails is renamed ".bad", its failure shown and rolled back, and the
// loading stops: later files wait for the next run.
void LoadFinCheckXmlFolder(TDMSession *session, const std::function<void()> &refreshed = {});
