#pragma once

// The engine's procedures with an exchange database beside the working one:
// restored from a template archive the fixture makes, with the schema and
// the test document tables, and the exchange session pointed at it.

#include "procedures_fixture.h"

#include "db/db_schema.h"
#include "model/flow_books.h"
#include "fw_exchange_db.h"

#include <QRegularExpression>

class FlowExchangeTest : public FlowProceduresTest
{
protected:
    void SetUp() override
    {
        FlowProceduresTest::SetUp();
        exchangeDir = folder.filePath(QStringLiteral("DB"));
        QDir().mkpath(exchangeDir);
        SetExchangeProgramFolder(folder.path());
        SetExchangeDatabaseAccount(params.userName, params.password);
        CreateExchangeTemplate(folder.filePath(ExchangeTemplateName));
        exchange = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        exchange->Params = SessionParams();
        exchange->Params.replaceInStrings(QRegularExpression(QStringLiteral("^REMOTE DATABASE=.*")),
                                          QStringLiteral("REMOTE DATABASE=") + exchangeDir +
                                              QStringLiteral("/expimp.gdb"));
        SetExchangeDatabase(exchange, exchangeDir + QLatin1Char('/'));
        RestoreEmptyExchangeDatabase();
        // The exchange database of an installation carries the schema too.
        TDBConnection connection;
        connection.Open(ExchangeConnectParams());
        ApplySchema(connection);
        CreateTestTables(connection);
    }
    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        SetMainSession(session);
        SetExchangeDatabase(nullptr, QString());
        exchange->Free();
        SetExchangeProgramFolder(QString());
        FlowProceduresTest::TearDown();
    }

    void CreateTestTables(TDBConnection &connection)
    {
        for (const QString &statement : TestDocTables()) {
            TDBTransaction transaction(connection);
            run(transaction, statement);
            transaction.Commit();
        }
    }

    // An export address of the working database whose folder is under the test's.
    TObjectID Address(const QString &name)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(path);
        TFWPtr<TpdFlowAddress> address(New<TpdFlowAddress>());
        address->SetKod(name);
        address->SetAdres(path);
        address->Save();
        return address->GetID();
    }

    // The export queue's run of one queued entry in the exchange session.
    TObjectID RunQueued(TpdProcessOut *entry, TObjectID docID)
    {
        return TFlowExportFactory::Instance()->RunExportProc(entry->ProcExport(), exchange, entry->Info(), nullptr,
                                                             docID, entry->GetID(), entry);
    }

    int ExchangeRows(const QString &condition) { return ExchangeCount(QStringLiteral("test_flow_doc"), condition); }

    // Rows of a table of the exchange database file, read on a connection of its own.
    static int ExchangeCount(const QString &table, const QString &condition)
    {
        TDBConnection connection;
        connection.Open(ExchangeConnectParams());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition);
        query.Open();
        return query.AsInteger(0);
    }

    static QString ExpImpError(const QString &message)
    {
        return QStringLiteral("Ошибка в процедуре экспорта ExportToExpImpSession\r\n") + message;
    }

    QString exchangeDir;
    TSDSession *exchange = nullptr;
};
