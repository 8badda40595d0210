#pragma once

// The frames of the organisation family: the organisations of one group
// (under the groups book), an organisation's parameter values (under the
// organisation list and on forms of other modules) and the value rows of one
// organisation and one parameter.

#include "frame_object_grid.h"
#include "fw_types.h"

#include <memory>

class TDMSession;
class TSQLQuery;
class TpdOrg;

// The organisations of one group: Insert picks organisations (book 6001,
// list 8, several allowed) and gives each a reference to the group; Delete
// takes the selected ones out of the group ("DeleteFromGroup"). Both commit
// the program's session and signal the change.
class TFrameOrg : public TFrameObjectGrid
{
    Q_OBJECT

public:
    explicit TFrameOrg(QWidget *parent = nullptr);

    TObjectID TreeID() const { return m_treeId; }
    void SetTreeID(TObjectID id) { m_treeId = id; }
    // The session the groups are changed in: the placing form's.
    void SetSession(TDMSession *session) { m_session = session; }

    void InsertExecute() override;
    void DeleteExecute() override;
    // The organisations of the group, ids given: a reference each; commits.
    void AddOrgs(const QList<TObjectID> &orgs);
    // The organisations leave the group; commits.
    void RemoveOrgs(const QList<TObjectID> &orgs);

private:
    TObjectID m_treeId;
    TDMSession *m_session = nullptr;
};

// An organisation's parameter values: the name (read-only) and the value.
class TFrameOrgParams : public TFrameObjectGrid
{
    Q_OBJECT

public:
    explicit TFrameOrgParams(QWidget *parent = nullptr);
};

// The value rows of one organisation and one parameter ("CreateByOrgIDType"),
// closed ones included; with the edit mode on, "Check" closes or opens a value.
class TFrameOrgParams2 : public TFrameObjectGrid
{
    Q_OBJECT

public:
    explicit TFrameOrgParams2(QWidget *parent = nullptr);
    ~TFrameOrgParams2() override;

    TObjectID OrgID() const { return m_orgId; }
    TObjectID OrgParamID() const { return m_orgParamId; }
    void SetOrgID(TObjectID id) { m_orgId = id; }
    void SetOrgParamID(TObjectID id) { m_orgParamId = id; }
    // The session the values are read and changed in: the placing form's.
    void SetSession(TDMSession *session) { m_session = session; }

    // Reopens the rows in the program's session.
    void RefreshExecute() override;
    // On: the delete item shows and "Check" is editable; off: read-only.
    // The name, organisation and owner columns stay read-only.
    void SetEditMode(bool on);
    bool EditMode() const { return m_editMode; }
    // The value button of the current row: the parameter's reference pick,
    // saved and shown.
    void PickCurrentValue();
    // "Check" of the current row: closes (1) or opens (0) the value, saved.
    void SetCurrentClosed(bool closed);
    TSQLQuery *Rows() const { return m_rows.get(); }

private:
    TObjectID CurrentRowID() const;

    TObjectID m_orgId;
    TObjectID m_orgParamId;
    TDMSession *m_session = nullptr;
    bool m_editMode = false;
    std::unique_ptr<TSQLQuery> m_rows;
    int m_valueColumn = -1;
    int m_closedColumn = -1;
};
