#pragma once

#include "dataset/fw_dataset.h"

#include <QMetaProperty>
#include <QVector>

class TPDList;
class TPDObject;

// The dataset of a data form's head: the items of one domain-object list, one
// field per scalar published property of the list's class (identifiers as
// 64-bit numbers, dates as dates). Values are written straight into the
// object; Post saves it through its session, Cancel puts back the values the
// row had when the edit began. A record dialog shows its working copy here
// as the only row, so data-aware editors bind to it like to any dataset.
// A referenced object's scalar properties are read-only fields named by
// their path ("Org.Name"): read through the reference each time, so they
// follow its identifier.
class TRecordDataset : public TDataSet
{
public:
    TRecordDataset() = default;
    ~TRecordDataset() override;

    // The list shown (not owned); changes only while closed.
    void SetList(TPDList *list);
    TPDList *List() const { return m_list; }
    // The object of the current row, or null.
    TPDObject *CurrentObject() const;
    // Text fields longer than this are cut (0: never).
    int StringWidth = 100;

protected:
    void InternalOpen() override;
    int InternalRecordCount() const override;
    QVariant InternalGetValue(int row, const TField *field) const override;
    void InternalSetValue(int row, TField *field, const QVariant &value) override;
    void InternalEdit(int row) override;
    void InternalInsert(int position) override;
    void InternalPost(int row, bool inserting) override;
    void InternalCancel(int row, bool inserting) override;
    void InternalDelete(int row) override;
    int InternalInsertPosition(bool append) const override;

private:
    // A field's property, and for a path field the reference it is read through.
    struct TColumn
    {
        QMetaProperty Property;
        QMetaProperty Reference;
    };

    TPDObject *ObjectAt(int row) const;
    const TColumn &ColumnOf(const TField *field) const;
    void AddColumn(const QString &name, const QMetaProperty &property, const QMetaProperty &reference);
    // The scalar properties of the class a reference property points to.
    void AddReferenceColumns(const QMetaProperty &reference);

    TPDList *m_list = nullptr;
    QVector<TColumn> m_columns; // by field definition index
    // The object's own writable properties, in the order of m_backup.
    QVector<QMetaProperty> m_writable;
    QVariantList m_backup;
};
