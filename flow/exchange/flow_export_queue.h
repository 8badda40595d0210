#pragma once

// The export-queue run: works off queued manual exports. Exports into the
// local exchange database are grouped by (address, file name), each group
// becoming one zipped exchange database in its address folder with an
// import-queue row per export; XML exports run afterwards, one file per
// document. Every export gets one line in the export log.

class TDMSession;
class TpdExportList;

// Works off list, or all queue entries of the work session when that is
// given. Everything is done and committed in the session of the list. The
// folders and script files of all entries are checked before any export:
// "Директория " + folder + " не существует" or, in packed mode, "Файл " +
// path + " не существует". A failed export is logged ("Экспорт был
// прерван") and stays queued; the user's abort (TIgnorExportException) is
// logged and ends the run with its text.
void RunExportQueue(TpdExportList *list);
void RunExportQueue(TDMSession *work);
