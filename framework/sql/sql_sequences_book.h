#pragma once

#include "sql_object3.h"

// The sequence book: the rows of the shared `sequences` table (name and the
// last value given out). Identifier mode 2 runs its named query "GetNextID"
// with the script variable "Name" = "S_" + table through the mapper of the
// book's class. The reference books install their full class of the table
// (SetSequencesBookClass); without it this minimal one serves.
class TpdSequenceBook : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSequenceBook, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double FValue READ FValue WRITE SetFValue)

public:
    static QString GetClassCaption() { return QStringLiteral("Последовательности"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double FValue() const { return m_fvalue; }
    void SetFValue(double value) { SetFloatValue(m_fvalue, value); }

protected:
    TpdSequenceBook() = default;

private:
    QString m_name;
    double m_fvalue = 0;
};

class TdmSequenceBook : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmSequenceBook)

public:
    QString GetTableName() override { return QStringLiteral("sequences"); }

protected:
    explicit TdmSequenceBook(TDMSession *session);
};

// The class whose mapper runs the book's queries: the installed one (its
// mapper registered by its module), else the minimal class above, its
// mapper registered with TSQLObjectFactory (and the class with the class
// registry) on first need.
const TPDClass &SequencesBookClass();
// Installs the class of the `sequences` table (null: back to the minimal one).
void SetSequencesBookClass(const TPDClass *pdClass);
