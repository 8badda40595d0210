#pragma once

#include "sql_object3.h"

// The sequence reference book: the rows of the shared `sequences` table
// (name and the last value given out). Identifier mode 2 runs its named
// query "GetNextID" with the script variable "Name" = "S_" + table.
class TpdSequences : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSequences, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double FValue READ FValue WRITE SetFValue)

public:
    static QString GetClassCaption() { return QStringLiteral("Последовательности"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double FValue() const { return m_fvalue; }
    void SetFValue(double value) { SetFloatValue(m_fvalue, value); }

protected:
    TpdSequences() = default;

private:
    QString m_name;
    double m_fvalue = 0;
};

class TdmSequences : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmSequences)

public:
    QString GetTableName() override { return QStringLiteral("sequences"); }

protected:
    explicit TdmSequences(TDMSession *session);
};

// The sequence book's class, its mapper registered with TSQLObjectFactory
// (and the class with the class registry) on first need.
const TPDClass &SequencesBookClass();
