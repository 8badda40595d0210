#pragma once

#include "sql_object.h"

#include <memory>
#include <vector>

// The mapper kind that copies objects by their published properties and
// finds parameters and the mappers of other tables.
class TSQLObject2 : public TSQLObjectBase
{
    Q_GADGET
    FW_META

public:
    // The mapper (of this session) of the registered domain class whose
    // table is tableName; "Невозможно найти DM для таблицы ..." when none.
    TSQLObjectBase *FindDMByTableName(const QString &tableName);
    // The parameter declared for a property path (without regard to case).
    TSQLParam *FindParam(const QString &propertyPath) const;

protected:
    explicit TSQLObject2(TDMSession *session) : TSQLObjectBase(session) {}
    void CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) override;
};

// The declarative mapper: its constructor declares once which published
// property goes into which column (CreateParam / CreateSyncedParam); it then
// reads and writes objects by those properties. The declared parameters stay
// for the mapper's life.
class TSQLObject3 : public TSQLObject2
{
    Q_GADGET
    FW_META

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void ClearParams() override {}
    // Asks the session to compare the table once per mapper.
    void SyncStructure(QStringList *ddl, QStringList *info) override;
    // Joined columns: each entry is "Path___RefPath"; see the query texts in
    // the implementation.
    void InternalCreateByFilterEx(const QString &condition, const QStringList &fieldList) override;
    // The select text InternalCreateByFilterEx runs.
    QString FilterExSQL(const QString &condition, const QStringList &fieldList);

    bool StructureCheckPending() const { return m_syncPending; }

protected:
    explicit TSQLObject3(TDMSession *session);
    ~TSQLObject3() override;

    // Declares the column of a property path of domain class pdClass (the
    // column name defaults to the path). sizeOrPrecision: a text's size, an
    // integer's or float's precision.
    TSQLParam *CreateParam(const QMetaObject *pdClass, const QString &propertyPath, int scale = 0,
                           int sizeOrPrecision = 0, const QString &refTable = QString(),
                           const QString &columnName = QString());
    // The same, and the column takes part in the table-structure check.
    TSQLParam *CreateSyncedParam(const QMetaObject *pdClass, const QString &propertyPath, int scale = 0,
                                 int sizeOrPrecision = 0, const QString &refTable = QString(),
                                 const QString &columnName = QString());

    void NewResult() override { m_cacheValid = false; }
    void InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values) override;

private:
    class TPropertyPlan;
    // What a property takes, for the kinds a column is read into directly.
    enum class TValueKind : quint8
    {
        Other,
        Text,
        Integer,
        Boolean,
        ID,
        DateTime,
        Date,
        Time
    };
    // Where a parameter's property is found on objects of one class.
    struct TPropertyStep
    {
        bool Direct = false;    // a plain name: the object's own property
        QMetaProperty Property; // found once per class (invalid: none)
        // A writable plain property: its class's own property call and the
        // property's index there, so a value of the property's type goes
        // straight to the setter.
        QMetaObject::Data::StaticMetacallFunction Write = nullptr;
        int WriteIndex = -1;
        TValueKind Kind = TValueKind::Other;
    };
    void SetPropertyValue(TPDObject *object, const TPropertyStep &step, const TSQLParam *param,
                          const QVariant &value);
    // Reads a column of the current row into the property without a QVariant
    // for the kinds that allow it; false when the generic way must be taken.
    bool ReadTypedColumn(TPDObject *object, const TPropertyStep &step, const TSQLQuery &query, int column);
    template<class T>
    static void PutValue(TFWObject *owner, const TPropertyStep &step, T value);
    // Writes a converted value, through the planned setter call when it is of
    // the property's type.
    static void WriteProperty(TFWObject *owner, const TPropertyStep &step, const QMetaProperty &property,
                              const QVariant &value);
    QVariant PropertyValue(TPDObject *object, const TPropertyStep &step, const TSQLParam *param);
    // The property each parameter reads and writes on objects of the object's
    // class: found once per class, not per row.
    TPropertyPlan &PlanFor(const TPDObject *object);

    // Column of each declared parameter in the current result (-1: none),
    // valid from the first row read until the next statement, and for the
    // results of the statement's same preparation (m_cacheColumns).
    std::vector<int> m_columns;
    quint64 m_cacheColumns = 0;
    bool m_cacheValid = false;
    bool m_syncPending = false;
    std::unique_ptr<TPropertyPlan> m_plan;
};
