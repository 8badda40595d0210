/*
 * Gives each contract test a fresh database and factory, and opens connected sessions on them
 * through the factory.
 */
#pragma once

// The in-memory storage as a storage under contract test (dm_contract_tests.h).

#include "mem_storage.h"
#include "test_domain.h"

struct MemStorage
{
    static void SetUpStorage()
    {
        TMemObjectFactory::ReleaseInstance();
        // Must come before any session is opened, since a session keeps the database it finds at
        // construction.
        TMemObjectFactory::CurrentDatabase() = std::make_shared<TMemDatabase>();
        RegisterTestClasses(TMemObjectFactory::Instance(), TMemObject::Class());
    }
    static void TearDownStorage() { TMemObjectFactory::ReleaseInstance(); }
    static TDMSession *OpenSession(const QString &userName)
    {
        TDMSession *session = TMemObjectFactory::Instance()->CreateSession();
        session->UserName = userName;
        session->Connect();
        return session;
    }
    static TMemDatabase &Db() { return *TMemObjectFactory::CurrentDatabase(); }
};
