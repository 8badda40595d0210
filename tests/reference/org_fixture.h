#pragma once

// An embedded database with the whole schema of a new database (shell and
// reference books, organisations included) and helpers that make
// organisations, groups and parameters in it.

#include "../shell/schema_fixture.h"

#include "org/ref_org.h"
#include "modules_once.h"
#include "session/shell_state.h"

class OrgTest : public SchemaTest
{
protected:
    OrgTest() : SchemaTest(false) {}
    void RegisterModules() override
    {
        RegisterShellAndReferenceModules();
    }
    void SetUp() override
    {
        // Identifiers come from this database's sequence, not from a block
        // an earlier test reserved in another one.
        ResetIDBlock();
        SchemaTest::SetUp();
    }
    void TearDown() override
    {
        ResetIDBlock();
        for (TSDSession *other : m_others)
            other->Free();
        for (const TDBConnectParams &other : m_otherParams) {
            TDBConnection dropper;
            dropper.Open(other);
            dropper.DropDatabase();
        }
        SetSessionUser(nullptr);
        SchemaTest::TearDown();
    }

    template<class T>
    T *New(TDMSession *in = nullptr)
    {
        return TFWObject::Create<T>(in ? in : session);
    }

    // A stored organisation; the caller frees it.
    TpdOrg *NewOrg(const QString &name, const QString &kod = QString(), TDMSession *in = nullptr)
    {
        auto *org = New<TpdOrg>(in);
        org->SetName(name);
        org->SetKod(kod);
        org->Save();
        return org;
    }

    // A stored group under parent (the root when 0); the caller frees it.
    TpdOrgTree *NewGroup(const QString &name, TObjectID parent = Root, int code = 0, TDMSession *in = nullptr)
    {
        auto *node = New<TpdOrgTree>(in);
        node->SetName(name);
        node->SetCode(code);
        node->SetParentID(parent);
        node->SetUserGroupsId(Everyone);
        node->Save();
        return node;
    }

    // A stored parameter definition, attached to group tree when not 0.
    TObjectID NewParam(const QString &kod, const QString &name, TObjectID tree = TObjectID(), int numForKod = 0,
                       int flOb = 0, int flUniq = 0, TDMSession *in = nullptr)
    {
        auto *param = New<TpdOrgParams>(in);
        param->SetKod(kod);
        param->SetNameRus(name);
        param->SetNumForKod(numForKod);
        param->Save();
        const TObjectID id = param->GetID();
        param->Free();
        if (!tree.isNull())
            Attach(id, tree, flOb, flUniq, in);
        return id;
    }

    void Attach(TObjectID param, TObjectID tree, int flOb = 0, int flUniq = 0, TDMSession *in = nullptr)
    {
        auto *link = New<TpdOrgParamsAndTree>(in);
        link->SetOrgParamsId(param);
        link->SetOrgTreeId(tree);
        link->SetFlOb(flOb);
        link->SetFlUniq(flUniq);
        link->Save();
        link->Free();
    }

    // A stored value row of an organisation.
    TObjectID NewValue(TObjectID org, TObjectID param, const QString &value, const QString &commitUser = QString(),
                       TDMSession *in = nullptr)
    {
        auto *row = New<TpdOrgParamsValues>(in);
        row->SetOrgId(org);
        row->SetOrgParamsId(param);
        row->SetFvalue(value);
        row->SetCommitUser(commitUser);
        row->Save();
        const TObjectID id = row->GetID();
        row->Free();
        return id;
    }

    void Refer(TObjectID org, TObjectID tree, TDMSession *in = nullptr)
    {
        auto *ref = New<TpdOrgTreeRef>(in);
        ref->SetOrgID(org);
        ref->SetTreeID(tree);
        ref->Save();
        ref->Free();
    }

    // The initial parameter of that code in a new database.
    TObjectID InitialParam(const QString &kod, TDMSession *in = nullptr)
    {
        auto *param = New<TpdOrgParams>(in);
        param->LoadByKeyValue(kod);
        const TObjectID id = param->GetID();
        param->Free();
        return id;
    }

    // A session on a second new database of the same schema, with its own
    // sequences table (the first one's fixture made it by hand).
    TSDSession *OpenOtherDatabase()
    {
        TDBConnectParams other = params;
        other.database = m_otherDir.filePath(QStringLiteral("other%1.fdb").arg(m_otherParams.size()));
        MakeTestDatabase(other, DatabaseKey(), [this](TDBConnection &connection) { FillDatabase(connection); });
        m_otherParams << other;
        const TDBConnectParams first = params;
        params = other;
        TSDSession *result = OpenSession(QStringLiteral("ANNA"));
        params = first;
        m_others << result;
        return result;
    }

    static inline const TObjectID Root = TObjectID::fromInt(-1);
    static inline const TObjectID Everyone = TObjectID::fromInt(-1);

private:
    QTemporaryDir m_otherDir;
    QList<TDBConnectParams> m_otherParams;
    QList<TSDSession *> m_others;
};
