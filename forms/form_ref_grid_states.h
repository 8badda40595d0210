#pragma once

// Record states of the reference books as the list forms see them. The
// states live in the shell (table flow_condition); the shell installs the
// implementation. Without one, records have no states and nodes give none.

#include "fw_types.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

class TDMSession;

struct TRecordState
{
    TObjectID ID;
    QString Name;
    int IconIndex = -1;
    // 1 forbids in the stored flags; here already read as "forbidden".
    bool Blocked = false;   // no copy, no change of state, no edit
    bool NoDelete = false;
    bool NoEdit = false;

    bool AllowsEdit() const { return !NoEdit && !Blocked; }
    bool AllowsDelete() const { return !NoDelete; }
    bool AllowsCopy() const { return !Blocked; }
    bool AllowsStateChange() const { return !Blocked; }
};

class IRecordStates
{
public:
    virtual ~IRecordStates() = default;
    // The state of an identifier; none for 0 or an unknown one.
    virtual std::optional<TRecordState> State(TDMSession *session, TObjectID id) = 0;
    // The state a node's book gives to inserted and to copied records (0: none).
    virtual TObjectID InsertState(TDMSession *session, int treeNum) = 0;
    virtual TObjectID CopyState(TDMSession *session, int treeNum) = 0;
    // Every state, for the icon column of a list.
    virtual QList<TRecordState> IconStates(TDMSession *session) = 0;
    // The pictures a state's IconIndex points into (the icon table, in its
    // order); a picture that is missing is a null icon in its place.
    virtual QList<QIcon> Images(TDMSession *session) = 0;
};

void SetRecordStates(IRecordStates *states);
// The installed states, or null.
IRecordStates *RecordStates();
