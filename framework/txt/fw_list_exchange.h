#pragma once

#include "fw_dm.h"
#include "fw_pdlist.h"

#include <functional>

// Raised by export and import steps (and by the progress handler when the
// user presses Cancel) to stop with a message of their own.
class TIgnorExportException : public Exception
{
public:
    using Exception::Exception;
};

// The text a cancelled export or import stops with.
extern const QString OperationCancelledText; // "Операция прервана пользователем"

// Percent of position in count, to the nearest integer, a half to the even one.
int ProgressPercent(int position, int count);

// Copies every item of source into targetSession as a new object of pdClass
// (the import copy, which matches stored records by key; assignNew gives
// unmatched objects new identifiers), in one transaction of the target,
// typically the local exchange database whose file afterProc then packs.
//
// beforeProc prepares the target. The progress handler of progressSession is
// taken over for the duration (nested work does not report) and called with
// "Экспорт", the item number and the percent; afterwards it is given back and
// called once with an empty caption and zeros. A handler that sets cancel
// stops the export with OperationCancelledText. On failure the target's
// transaction stays open for the caller and afterProc is not called.
void ExportObjectList(TPDList *source, TDMSession *progressSession, TDMSession *targetSession,
                      const std::function<void()> &beforeProc,
                      const std::function<void(const QString &fileName)> &afterProc, const TPDClass *pdClass,
                      const QString &fileName, bool assignNew);

// Reads all objects of pdClass from the database file behind fileSession and
// stores copies in targetSession, committed together. Nothing happens for an
// empty fileName, or when restoreProc (which unpacks the archive into the
// file session's database) answers false. fileSession is disconnected first
// and connects with userName; a failed connection raises "Ошибка при
// подключении к базе данных в файле " + fileName and leaves the target alone.
// Progress: "Импорт", the item number and the percent, through the target's
// handler taken over as in the export. Any failure while copying rolls the
// target back and raises: the message of a TIgnorExportException, otherwise
// "Ошибка импорта.".
void ImportObjectList(TDMSession *targetSession, TDMSession *fileSession, const QString &fileName, bool assignNew,
                      const TPDListClass &listClass, const TPDClass *pdClass,
                      const std::function<bool(const QString &fileName)> &restoreProc, const QString &userName);
