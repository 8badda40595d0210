#pragma once

#include "fw_dm.h"
#include "sql_params.h"
#include "sql_query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TSQLSession;

// An identifier as a column or parameter value (a number, a decimal text or
// an identifier): the value times 10000 to the nearest integer (0 for NULL).
TObjectID IDFromValue(const QVariant &value);

// The base of every SQL mapper: builds the statements that read, insert,
// update and delete a record by its key, runs them through the session with
// the parameters and the object, reads the current row of its own dataset
// into objects, takes new identifiers and locks records.
class TSQLObjectBase : public TDMObject
{
    Q_GADGET
    FW_META

public:
    ~TSQLObjectBase() override;

    TSQLParams Params;

    TSQLSession *SQLSession() const;
    // The mapper's own dataset. Statements into it read their rows straight
    // from the cursor while objects are fetched; asking for the dataset keeps
    // the rows not fetched yet.
    TSQLQuery *Query() const
    {
        m_query->KeepRows();
        return m_query.get();
    }
    TDataSet *ResultDataSet() override { return Query(); }
    bool ExternalDataSet() const { return m_externalDataset; }

    // The mapper's class name without its first letter, unless overridden.
    QString GetTableName() override;

    virtual void ClearParams() { Params.Clear(); }
    // Runs a text with the mapper's parameters in dataset (its own when
    // null); a failure reaches the caller as the silent abort.
    virtual void RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset);
    virtual QString GetSelectAllSQL();
    virtual QString GetSelectByIDSQL();
    // Built from the parameters present on first use, then kept.
    virtual QString GetInsertSQL();
    virtual QString GetUpdateSQL();
    virtual QString GetDeleteSQL();
    virtual void ReadFields(TPDObject *object) = 0;
    virtual void WriteFields(TPDObject *object) = 0;
    // Compares the mapper's table with its declaration (declarative mappers).
    virtual void SyncStructure(QStringList *ddl, QStringList *info);

    // --- typed accessors for hand-written mappers ---
    // While reading a row: the column of that name; otherwise the parameter.
    // A missing one gives the empty value.
    int ReadInteger(const QString &name) const;
    QString ReadString(const QString &name) const;
    TDateTime ReadDateTime(const QString &name) const;
    double ReadFloat(const QString &name) const;
    TObjectID ReadID(const QString &name) const;
    // The bytes of a picture (a bitmap) kept in a blob.
    QByteArray ReadPicture(const QString &name) const;
    void WriteInteger(const QString &name, int value);
    // Trailing blanks are dropped.
    void WriteString(const QString &name, const QString &value);
    void WriteDateTime(const QString &name, TDateTime value);
    void WriteFloat(const QString &name, double value);
    // Identifier 0 is NULL.
    void WriteID(const QString &name, TObjectID value);
    void WritePicture(const QString &name, const QByteArray &bitmap);

    // Rows of the mapper's dataset, 0 at its end.
    int RecordCount() const;
    bool Reading() const { return m_reading; }

    // A cursor still being read keeps its rows before its transaction ends.
    void AfterCommit() override;
    void AfterRollback() override;

protected:
    explicit TSQLObjectBase(TDMSession *session);

    bool LoadRecord(TPDObject *object) override;
    void InsertRecord(TPDObject *object) override;
    void UpdateRecord(TPDObject *object) override;
    void DeleteRecord(TPDObject *object) override;
    TObjectID GetNextID() override;
    bool GetNotEof() override;
    bool FetchRecord(TPDObject *object) override;
    void CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) override;
    void OpenAll() override;
    void OpenWhere(const QString &condition) override;
    void InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values) override;
    int LockRecord(TPDObject *object) override;
    TDataSet *OpenSQL(const QString &sql, const QString &caption) override;
    TDataSet *OpenSQLParams(const QString &sql, const QString &caption, const TSQLParams *params) override;
    void ExecSQL(TDataSet *dataset, const QString &sql, const QString &caption) override;
    void ExecSQLParams(TDataSet *dataset, const QString &sql, const TSQLParams *params,
                       const QString &caption) override;

    // A statement with an explicit parameter list (no object) into dataset.
    virtual void RunSQLParams(const QString &sql, const QString &caption, const TSQLParams *params, TSQLQuery *dataset);
    // Called before a statement runs into the mapper's own dataset.
    virtual void NewResult() {}
    // The value of a name for the read accessors.
    QVariant ReadValue(const QString &name) const;
    // Raises unless the dataset is one of this kind of session.
    TSQLQuery *SQLDataSet(TDataSet *dataset) const;
    // The mapper's own dataset as rows are read into objects (a cursor is
    // not turned into kept rows).
    TSQLQuery *ReadingQuery() const { return m_query.get(); }

private:
    // At the end of the transaction: the rows of a cursor being read are kept.
    void KeepCursorRows();
    void Run(const QString &sql, TPDObject *object, const QString &caption, const TSQLParams *params,
             TSQLQuery *dataset);
    void RunKeyStatement(const QString &sql, TPDObject *object);
    // Positions of the key, OWNER and CHANGETIME columns in the current result.
    void FindFixedColumns();
    void ReportReadProgress(TPDObject *object, bool &cancel);

    std::unique_ptr<TSQLQuery> m_query;
    // The session as the SQL kind, checked once when the mapper is made.
    TSQLSession *m_sqlSession = nullptr;
    bool m_reading = false;
    int m_fetched = 0;
    bool m_externalDataset = false;
    quint64 m_fixedColumnsOf = 0; // columns number (TSQLQuery::ColumnsNumber) the positions below belong to
    int m_idColumn = -1;
    int m_ownerColumn = -1;
    int m_changeTimeColumn = -1;
    QString m_insertSQL;
    QString m_updateSQL;
};

// A hand-written mapper: overrides GetTableName, ReadFields and WriteFields
// (and often GetSelectAllSQL).
class TSQLObject : public TSQLObjectBase
{
    Q_GADGET
    FW_META

protected:
    explicit TSQLObject(TDMSession *session) : TSQLObjectBase(session) {}
};
