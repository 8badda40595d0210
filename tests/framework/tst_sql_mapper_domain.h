#pragma once

// Mappers of the mapper tests beyond the contract: a hand-written one, one
// whose table was never named, and one that declares what it may not.

#include "tst_sql_domain.h"

// Hand-written: the table is the class name without its first letter
// ("note"); the select-all text has a WHERE line of its own and no OWNER or
// CHANGETIME column.
class Tnote : public TSQLObject
{
    Q_GADGET
    FW_DM_CLASS(Tnote)

public:
    QString GetSelectAllSQL() override { return QStringLiteral("SELECT ID, NAME, KOD, REF_ID FROM note\nWHERE ID > 0"); }
    void WriteFields(TPDObject *object) override
    {
        auto *org = static_cast<TpdTestOrg *>(object);
        WriteString(QStringLiteral("NAME"), org->Name());
        WriteString(QStringLiteral("KOD"), org->Kod());
        WriteID(QStringLiteral("REF_ID"), refID);
    }
    void ReadFields(TPDObject *object) override
    {
        auto *org = static_cast<TpdTestOrg *>(object);
        org->SetName(ReadString(QStringLiteral("NAME")));
        org->SetKod(ReadString(QStringLiteral("KOD")));
        readRefID = ReadID(QStringLiteral("REF_ID"));
        readPicture = ReadPicture(QStringLiteral("NO_SUCH_COLUMN"));
    }

    TObjectID refID;
    TObjectID readRefID = TObjectID::fromInt(-1);
    QByteArray readPicture = QByteArrayLiteral("unset");

protected:
    explicit Tnote(TDMSession *session) : TSQLObject(session) {}
};

// Its table was never named: "T" + table name is the class name.
class Tcheckless : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(Tcheckless)

protected:
    explicit Tcheckless(TDMSession *session) : TSQLObject3(session)
    {
        CreateSyncedParam(&TpdTestOrg::staticMetaObject, QStringLiteral("Name"), 0, 10);
    }
};

class TpdWide : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWide, TPDObject)
    Q_PROPERTY(qlonglong Big READ Big WRITE SetBig)

public:
    qlonglong Big() const { return m_big; }
    void SetBig(qlonglong value) { m_big = value; }

protected:
    TpdWide() = default;

private:
    qlonglong m_big = 0;
};

// Declares on request, so that tests see the declaration errors.
class TdmDeclaring : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmDeclaring)

public:
    TSQLParam *Declare(const QMetaObject *pdClass, const QString &path, int scale = 0, int size = 0)
    {
        return CreateParam(pdClass, path, scale, size);
    }

protected:
    explicit TdmDeclaring(TDMSession *session) : TSQLObject3(session) {}
};

// The identifier source of a declarative mapper, reachable from a test.
class TdmItemProbe : public TdmTestItem
{
public:
    explicit TdmItemProbe(TDMSession *session) : TdmTestItem(session) {}
    using TdmTestItem::GetNextID;
};
