/*
 * Keeps one embedded Firebird database in static members for the contract tests. SetUpStorage
 * creates the file, seeds the sequence rows, registers the mappers and has a session build the
 * tables; OpenSession then opens sessions on the same parameters, and TearDownStorage drops the
 * database. Set-up must therefore run before the first session is opened.
 */
#pragma once

// The Firebird storage under the mapper contract (dm_contract_tests.h): an
// embedded database whose tables are created by the structure check of the
// test mappers.

#include "tst_sql_fixture.h"

#include "test_sql_mappers.h"

// The Firebird storage under the mapper contract.
struct FirebirdStorage
{
    static inline QTemporaryDir *dir = nullptr;
    static inline TDBConnectParams params;
    static inline TFakeDBErrorUI ui;

    static void SetUpStorage()
    {
        UseTestEngineFolders();
        dir = new QTemporaryDir();
        params.database = dir->filePath(QStringLiteral("contract.fdb"));
        params.userName = QStringLiteral("SYSDBA");
        params.password = QStringLiteral("masterkey");
        SetProgramFolder(dir->path());
        SetDBErrorUI(&ui);
        {
            // This block closes the raw connection before the factory is renewed and the first
            // session opens on the file.
            TDBConnection connection;
            connection.CreateDatabase(params);
            TDBTransaction transaction(connection);
            run(transaction, QStringLiteral("create table sequences (id numeric(18,0), name varchar(100), "
                                            "fvalue numeric(18,0))"));
            // Firebird lets other statements use a new table only after the create is committed,
            // so the inserts need this commit.
            transaction.Commit();
            for (const char *name : {"OBJECTID", "OBJECTID_TESTORG", "OBJECTID_TESTITEM", "OBJECTID_TESTDOC",
                                     "OBJECTID_TESTLINE"}) {
                run(transaction, QStringLiteral("insert into sequences (id, name, fvalue) values (-1, :name, 0)"),
                    {{QStringLiteral("name"), QString::fromLatin1(name)}});
            }
            transaction.Commit();
        }
        TSDIBObjectFactory::ReleaseInstance();
        RegisterTestSQLMappers();
        TSDSession *builder = OpenTestSession(params, QStringLiteral("builder"));
        CreateTablesByStructureCheck(builder, {&TpdTestOrg::Class(), &TpdTestItem::Class(), &TpdTestDoc::Class(),
                                               &TpdTestLine::Class()});
        builder->Free();
    }

    static void TearDownStorage()
    {
        // Firebird refuses to drop a database that is in use, so the factory and its sessions go
        // first.
        TSDIBObjectFactory::ReleaseInstance();
        TDBConnection dropper;
        dropper.Open(params);
        dropper.DropDatabase();
        SetDBErrorUI(nullptr);
        SetProgramFolder(QString());
        delete dir;
        dir = nullptr;
    }

    static TDMSession *OpenSession(const QString &userName) { return OpenTestSession(params, userName); }
};
