#pragma once

// An embedded database with the reference books' schema (and the initial
// currencies), the packed query files, a session and scripted constants.

#include "../framework/tst_sql_fixture.h"

#include "db/db_schema.h"
#include "ref_nsi_books.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "sql/sql_object.h"

#include <QCoreApplication>
#include <QDir>

// The packed query files beside the program of the build.
inline void LoadPackedQueryFiles()
{
    static bool loaded = false;
    if (loaded)
        return;
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../bin/korvel.bin"));
    ASSERT_TRUE(QFile::exists(path)) << "build the korvel.bin container first: " << path.toStdString();
    KorvelBin().LoadFromFile(path);
    loaded = true;
}

class RefTest : public SDTest
{
protected:
    void SetUp() override
    {
        SDTest::SetUp();
        LoadPackedQueryFiles();
        PackedMode = true;
        RegisterReferenceBooks();
        // The shell's constants table, as far as the initial rows need it.
        Direct(QStringLiteral("create table constants (id numeric(18,0) not null primary key, Kod varchar(250), "
                              "Indication numeric(9,0), user_id numeric(18,0), fvalue varchar(250), "
                              "is_encoded numeric(9,0), ChangeTime timestamp, Owner varchar(250))"));
        ApplyReferenceSchema();
        SetConstantReader([this](TDMSession *, const QString &name) { return constants.value(name); });
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
        session = OpenSession();
        SetMainSession(session);
    }

    void TearDown() override
    {
        SetMainSession(nullptr);
        if (session)
            session->Free();
        SetConstantReader(nullptr);
        SetTrayHintHandler(nullptr);
        SDTest::TearDown();
    }

    void ApplyReferenceSchema()
    {
        TDBConnection connection;
        connection.Open(params);
        for (const TSchemaScript &script : SchemaScripts()) {
            if (!script.module.startsWith(QLatin1String("reference-")))
                continue;
            for (const QString &statement : SplitSchemaScript(script.text)) {
                TDBTransaction transaction(connection);
                run(transaction, statement);
                transaction.Commit();
            }
        }
    }

    template<class T>
    T *New()
    {
        return TFWObject::Create<T>(session);
    }

    template<class T>
    T *Load(TObjectID id)
    {
        return TPDObject::CreateById<T>(session, id);
    }

    TSDSession *session = nullptr;
    QMap<QString, QString> constants{{QStringLiteral("CURRENCY"), QStringLiteral("-933")}};
    QStringList hints;
};

inline const TObjectID BYN = TObjectID::fromInt(-933);
inline const TObjectID USD = TObjectID::fromInt(-840);
inline const TObjectID EUR = TObjectID::fromInt(-978);
