#pragma once

// The units-of-measure book of the reference books (TpdEDIZ, 16 columns) on an
// embedded database of its own, a database session on it, and the raw fetch
// every load figure compares with.

#include "bench_common.h"

#include "db/db_query.h"
#include "fw_pdlist.h"
#include "fw_pool_spare.h"
#include "fw_services.h"
#include "sql/sd_session.h"
#include "sql/sql_object3.h"
#include "sql/sql_session.h"

#include "units/ref_units.h"

#include <QTemporaryDir>

#include <malloc.h>

// The units' table as a new database has it (the columns of the reference
// books' base, then those of the units), and the record states' table.
inline void CreateUnitsTable(const TDBConnectParams &params)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(
        QStringLiteral("create table ediz (ediz_id numeric(18,0) not null, Owner varchar(250), ChangeTime timestamp, "
                       "Kod varchar(250), fguid varchar(50), condition_id numeric(18,0), link_id numeric(18,0), "
                       "round_to numeric(9,0), name_full varchar(250), name_short varchar(50), flag_del varchar(1), "
                       "inword1 varchar(20), inword3 varchar(20), inword5 varchar(20), inwordsum varchar(20), "
                       "ed_iz_base_id numeric(18,0), primary key (ediz_id))"));
    query.Execute();
    // The record states the lists of the reference books leave hidden ones out by.
    query.SetSQL(QStringLiteral("create table flow_condition (flow_condition_id numeric(18,0) not null, "
                                "type_condition numeric(9,0), type_object numeric(9,0), "
                                "primary key (flow_condition_id))"));
    query.Execute();
    transaction.Commit();
}

// The reference books' classes of the units, registered once per program.
inline void RegisterUnitClasses()
{
    static bool registered = false;
    if (!registered)
        RegisterUnits();
    registered = true;
}

class TBenchUnitsBook
{
public:
    TBenchUnitsBook()
    {
        SetProgramFolder(m_programDir.path());
        CreateUnitsTable(m_db.Params());
        RegisterUnitClasses();
        m_session = BenchOpenSession(m_db.Params());
        SetMainSession(m_session);
    }

    ~TBenchUnitsBook()
    {
        SetMainSession(nullptr);
        m_session->Free();
        TSDIBObjectFactory::ReleaseInstance();
        SetProgramFolder(QString());
    }

    TBenchUnitsBook(const TBenchUnitsBook &) = delete;
    TBenchUnitsBook &operator=(const TBenchUnitsBook &) = delete;

    TSDSession *Session() const { return m_session; }
    const TDBConnectParams &Params() const { return m_db.Params(); }

    // Brings the book to `rows` units. Texts as a real book has them: unique
    // codes, names and GUIDs, a few repeated words, one owner; nine units of
    // ten refer to a base unit.
    void FillTo(int rows)
    {
        if (rows <= m_rows)
            return;
        TDBConnection connection;
        connection.Open(m_db.Params());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral(
            "execute block as declare i integer = %1; begin while (i <= %2) do begin "
            "insert into ediz (ediz_id, owner, changetime, kod, fguid, condition_id, link_id, round_to, name_full, "
            "name_short, flag_del, inword1, inword3, inword5, inwordsum, ed_iz_base_id) values ("
            ":i, 'ADMINISTRATOR', dateadd(mod(:i, 86400) second to timestamp '2026-01-01 08:00:00'), "
            "lpad(:i, 7, '0'), uuid_to_char(gen_uuid()), null, null, mod(:i, 4), "
            "'Единица измерения № ' || mod(:i * 7919, 1000003), 'ед' || :i, mod(:i, 2), "
            "'штука', 'штуки', 'штук', 'штук', "
            "case when mod(:i, 10) = 1 then null else :i - mod(:i - 1, 10) end); "
            "i = i + 1; end end")
                         .arg(m_rows + 1)
                         .arg(rows));
        query.Execute();
        transaction.Commit();
        m_rows = rows;
    }

    // The select the book's mapper runs for all its rows.
    QString SelectSQL() const
    {
        auto *mapper = static_cast<TSQLObjectBase *>(m_session->GetDMObjectForClass(&TpdEDIZ::Class()));
        return mapper->GetSelectAllSQL();
    }

    // Reads every cell of every row of the select through the database layer,
    // as the plain way of reading a result. rowBytes (when asked for) gets the
    // data of the rows: texts as UTF-8 bytes, numbers and times as 8 bytes,
    // NULL as nothing.
    double RawFetch(const QString &sql, double *rowBytes = nullptr)
    {
        TDBConnection connection;
        connection.Open(m_db.Params());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(sql);
        qint64 bytes = 0;
        qint64 rows = 0;
        qint64 sink = 0;
        const double seconds = BenchSeconds([&] {
            query.Open();
            const int count = query.FieldCount();
            while (!query.Eof()) {
                for (int i = 0; i < count; ++i) {
                    const QVariant value = query.Value(i);
                    sink += value.isValid() ? 1 : 0;
                    if (rowBytes && value.isValid())
                        bytes += value.userType() == QMetaType::QString ? value.toString().toUtf8().size() : 8;
                }
                ++rows;
                query.Next();
            }
            query.Close();
        });
        if (rowBytes)
            *rowBytes = rows > 0 ? double(bytes) / double(rows) : 0.0;
        if (sink < 0)
            std::abort();
        transaction.Commit();
        return seconds;
    }

    // Resident memory after giving freed heap back to the system.
    static qint64 TrimmedResidentBytes()
    {
        ReleaseSparePooledMemory();
        malloc_trim(0);
        return BenchResidentBytes();
    }

private:
    TBenchDatabase m_db;
    QTemporaryDir m_programDir;
    TSDSession *m_session = nullptr;
    int m_rows = 0;
};
