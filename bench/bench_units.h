#pragma once

// The units-of-measure book (16 columns) on an embedded database of its own,
// a database session on it, and the raw fetch every load figure compares with.

#include "bench_common.h"

#include "db/db_query.h"
#include "fw_pdlist.h"
#include "fw_services.h"
#include "sql/sd_session.h"
#include "sql/sql_object3.h"
#include "sql/sql_session.h"

#include <QTemporaryDir>

#include <malloc.h>

// A unit of measure as the reference books keep it (the class of the units'
// book with its base class's columns): the same 16 columns, the same members
// and the same setters, without the book's rules, so that the figures need
// the framework alone.
class TpdBenchUnit : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBenchUnit, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TObjectID LinkID READ LinkID WRITE SetLinkID)
    Q_PROPERTY(int RoundTo READ RoundTo WRITE SetRoundTo)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString NameShort READ NameShort WRITE SetNameShort)
    Q_PROPERTY(QString FlagDel READ FlagDel WRITE SetFlagDel)
    Q_PROPERTY(QString Inword1 READ Inword1 WRITE SetInword1)
    Q_PROPERTY(QString Inword3 READ Inword3 WRITE SetInword3)
    Q_PROPERTY(QString Inword5 READ Inword5 WRITE SetInword5)
    Q_PROPERTY(QString InwordSum READ InwordSum WRITE SetInwordSum)
    Q_PROPERTY(TObjectID EDIZBaseID READ EDIZBaseID WRITE SetEDIZBaseID)

public:
    static QString GetClassCaption() { return QStringLiteral("Единицы измерения"); }

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value, true); }
    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }
    TObjectID ConditionID() const { return m_conditionID; }
    void SetConditionID(TObjectID value) { SetRefIDValue(m_conditionID, m_condition, value); }
    TObjectID LinkID() const { return m_linkID; }
    void SetLinkID(TObjectID value) { SetIDValue(m_linkID, value); }
    int RoundTo() const { return m_roundTo; }
    void SetRoundTo(int value) { SetIntegerValue(m_roundTo, value); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString NameShort() const { return m_nameShort; }
    void SetNameShort(const QString &value) { SetStringValue(m_nameShort, value, true); }
    QString FlagDel() const { return m_flagDel; }
    void SetFlagDel(const QString &value) { SetStringValue(m_flagDel, value); }
    QString Inword1() const { return m_inword1; }
    void SetInword1(const QString &value) { SetStringValue(m_inword1, value); }
    QString Inword3() const { return m_inword3; }
    void SetInword3(const QString &value) { SetStringValue(m_inword3, value); }
    QString Inword5() const { return m_inword5; }
    void SetInword5(const QString &value) { SetStringValue(m_inword5, value); }
    QString InwordSum() const { return m_inwordSum; }
    void SetInwordSum(const QString &value) { SetStringValue(m_inwordSum, value); }
    TObjectID EDIZBaseID() const { return m_baseID; }
    void SetEDIZBaseID(TObjectID value) { SetRefIDValue(m_baseID, m_base, value); }

protected:
    TpdBenchUnit() = default;

private:
    QString m_kod;
    QString m_guid;
    TObjectID m_conditionID;
    TPDObject *m_condition = nullptr;
    TObjectID m_linkID;
    TPDObject *m_base = nullptr;
    TObjectID m_baseID;
    TPDObject *m_recalcList = nullptr;
    int m_roundTo = 0;
    QString m_nameFull;
    QString m_nameShort;
    QString m_flagDel;
    QString m_inword1, m_inword3, m_inword5, m_inwordSum;
};

class TpdBenchUnitList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBenchUnitList, TPDList)

protected:
    TpdBenchUnitList() = default;
};

// The units' mapper: the columns in the order the book declares them.
class TdmBenchUnit : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmBenchUnit)

public:
    QString GetTableName() override { return QStringLiteral("ediz"); }
    QString GetIDFieldName() override { return QStringLiteral("ediz_id"); }

protected:
    explicit TdmBenchUnit(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdBenchUnit::staticMetaObject;
        CreateParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
        CreateParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
        CreateParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
        CreateParam(pd, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("fguid"));
        CreateParam(pd, QStringLiteral("ConditionID"), 0, 0, QString(), QStringLiteral("condition_id"));
        CreateParam(pd, QStringLiteral("LinkID"), 0, 0, QStringLiteral("ediz"), QStringLiteral("link_id"));
        CreateParam(pd, QStringLiteral("RoundTo"), 0, 9, QString(), QStringLiteral("round_to"));
        CreateParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("name_full"));
        CreateParam(pd, QStringLiteral("NameShort"), 0, 50, QString(), QStringLiteral("name_short"));
        CreateParam(pd, QStringLiteral("FlagDel"), 0, 1, QString(), QStringLiteral("flag_del"));
        CreateParam(pd, QStringLiteral("Inword1"), 0, 20, QString(), QStringLiteral("inword1"));
        CreateParam(pd, QStringLiteral("Inword3"), 0, 20, QString(), QStringLiteral("inword3"));
        CreateParam(pd, QStringLiteral("Inword5"), 0, 20, QString(), QStringLiteral("inword5"));
        CreateParam(pd, QStringLiteral("InwordSum"), 0, 20, QString(), QStringLiteral("inwordsum"));
        CreateParam(pd, QStringLiteral("EDIZBaseID"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ed_iz_base_id"));
    }
};

class TBenchUnitsBook
{
public:
    TBenchUnitsBook()
    {
        SetProgramFolder(m_programDir.path());
        TDBConnection connection;
        connection.Open(m_db.Params());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral(
            "create table ediz (ediz_id numeric(18,0) not null, Owner varchar(32), ChangeTime timestamp, "
            "Kod varchar(250), fguid varchar(50), condition_id numeric(18,0), link_id numeric(18,0), "
            "round_to numeric(9,0), name_full varchar(250), name_short varchar(50), flag_del varchar(1), "
            "inword1 varchar(20), inword3 varchar(20), inword5 varchar(20), inwordsum varchar(20), "
            "ed_iz_base_id numeric(18,0), primary key (ediz_id))"));
        query.Execute();
        transaction.Commit();
        TSDIBObjectFactory::Instance()->RegisterClasses(TpdBenchUnit::Class(), TdmBenchUnit::Class());
        m_session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        m_session->Params = {QStringLiteral("USER NAME=") + m_db.Params().userName,
                             QStringLiteral("PASSWORD=") + m_db.Params().password,
                             QStringLiteral("REMOTE DATABASE=") + m_db.Params().database,
                             QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251")};
        m_session->UserName = QStringLiteral("ADMINISTRATOR");
        m_session->SetConnected(true);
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
        auto *mapper = static_cast<TSQLObjectBase *>(m_session->GetDMObjectForClass(&TpdBenchUnit::Class()));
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
        malloc_trim(0);
        return BenchResidentBytes();
    }

private:
    TBenchDatabase m_db;
    QTemporaryDir m_programDir;
    TSDSession *m_session = nullptr;
    int m_rows = 0;
};
