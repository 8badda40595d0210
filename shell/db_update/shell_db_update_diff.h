#pragma once

// The differences between the registered SQL mappers and the database, as
// transient rows of the form "Обновление базы данных": each row a structure
// change with the statements that make it. Nothing of them is stored.

#include "fw_dm.h"
#include "fw_typed_pdlist.h"

class TPickObject;

// The kinds of a difference, by TypeObject's ValueIndex.
enum TDbUpdateKind
{
    dukNewTable = 0,
    dukColumnType = 1,
    dukNewColumn = 2,
    dukNewReference = 3
};
QStringList DbUpdateKindNames();

class TpdKorvelDBUpdate : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelDBUpdate, TPDObject)
    Q_PROPERTY(QString Table READ Table WRITE SetTable)
    Q_PROPERTY(QString Sql READ Sql WRITE SetSql)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.10$"); }
    static QString GetClassCaption() { return QStringLiteral("Обновление базы данных"); }

    // Upper case.
    QString Table() const { return m_table; }
    void SetTable(const QString &value) { SetStringValue(m_table, value.toUpper()); }
    // Upper case; statements separated by ";".
    QString Sql() const { return m_sql; }
    void SetSql(const QString &value) { SetStringValue(m_sql, value.toUpper()); }
    TPickObject *TypeObject();
    int Kind();
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value.toUpper()); }

    // A difference is never stored: save and delete do nothing, the lock
    // always holds.
    void Save() override {}
    void SaveKeepingModified() override {}
    void Delete() override {}
    int Lock() override { return 0; }

protected:
    TpdKorvelDBUpdate() = default;

private:
    QString m_table;
    QString m_sql;
    QString m_info;
    TPickObject *m_typeObject = nullptr;
};

class TpdKorvelDBUpdateList : public TTypedPDList<TpdKorvelDBUpdate>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelDBUpdateList, TPDList)

public:
    // An empty list in the session (the caller frees it).
    static TpdKorvelDBUpdateList *CreateEmpty(TDMSession *session);
    // The differences of every declarative mapper against the database:
    // every registered domain class is given its mapper first; each proposal
    // loses its kind digit, repeats (of any mapper) are dropped, ";" ends
    // each; rows numbered 1, 2, ... and ordered by kind.
    static TpdKorvelDBUpdateList *CreateDifferences(TDMSession *session);

protected:
    TpdKorvelDBUpdateList() = default;
};

void RegisterShellDbUpdateClasses();
