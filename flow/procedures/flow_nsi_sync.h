#pragma once

// Reference books kept up to date from outside: a standard book from the
// exchange web service ("Обновление справочников") and the countries and
// currencies of the tour operator's published lists ("Синхронизация
// справочников Zaf-Tour"). Both work in the job session and commit a run
// whole or not at all.

#include "fw_types.h"

#include <QString>

class TSessionContext;

class TPDObject;
class TPDList;

// Params names the reference-book class; the service's "Dict" answer
// updates records by code and adds the missing ones. False without a server
// log-in or with the service unreachable; any other failure rolls back and
// ends the run silently.
bool GetSprStdNsi(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                  TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// A "BaseNsi" property of a record set from a code: the generic reference
// record of that code and of the property's kind, made when missing, saved
// with the record, and its identifier put into the property's "Id".
// Nothing happens for an empty name or code.
void SetNsiReference(TPDObject *record, TPDList *generics, const QString &property, const QString &value);

// The tour operator's countries and currencies matched by name to the own
// books (new ones added), each pair kept as a link; True after a committed
// run, False (everything rolled back) on any failure.
bool SyncNsiZafTour(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError);
