/*
 * Pairs small persistent classes with mappers that bind their properties to table columns, and
 * gives tests a database where such documents can be stored. FlowDocTest registers the class and
 * mapper pairs first; its SetUp then creates the tables, loads the session constants and sets the
 * base currency, so a test body finds all of it ready. The document and line classes name each
 * other through LineClass and DocClass, and their mappers repeat that link as a table and a
 * column. Table and column names are shared only as text between the mappers, TestDocTables and
 * StoredDoc, so a rename has to be made in all of them.
 */
#pragma once

// A small sum document with quantity lines, as a module would declare it,
// its tables in the embedded database, and the session constants the
// documents read (working period, national and base currency).

#include "flow_fixture.h"

#include "document/flow_dm_doc.h"
#include "settings/ref_sequences.h"
#include "session/shell_constants.h"
#include "sql/sql_session.h"

// Adds one text property to the sum document. It is also the base of the text and broken documents
// below, which inherit Info whether or not their mappers store it.
class TpdTestFlowDoc : public TpdFlowDocSumNde
{
    Q_GADGET
    FW_PD_CLASS(TpdTestFlowDoc, TpdFlowDocSumNde)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // Only declared here, because the line class is not yet complete at this point.
    const TPDClass *LineClass() override;
    bool OwnsLines() override { return OwnsItsLines; }

    // One switch for all documents of the class, not a setting of a single object. A test may turn
    // it off; FlowDocTest::SetUp turns it on again, so the change does not reach the next test.
    static inline bool OwnsItsLines = true;

protected:
    // Protected, so a test cannot construct one directly; the fixtures obtain persistent objects
    // through helpers such as New.
    TpdTestFlowDoc() = default;

private:
    QString m_info;
};

class TpdTestFlowLine : public TpdFlowLineSumNDE
{
    Q_GADGET
    FW_PD_CLASS(TpdTestFlowLine, TpdFlowLineSumNDE)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    const TPDClass *DocClass() override { return &TpdTestFlowDoc::Class(); }

    // The helpers documents give their own money fields, on a field of the test.
    double Extra = 0;
    // Both amounts are plain members without Q_PROPERTY, and test_flow_line has no column for
    // them, so they live only in the object and are not there after a reload.
    double ExtraNational = 0;
    bool SetExtra(double value) { return SetLineSum(Extra, value); }
    bool SetExtraWithNational(double value) { return SetSumAndNational(Extra, ExtraNational, value); }

protected:
    TpdTestFlowLine() = default;

private:
    QString m_name;
};

// Placed after the line class, whose Class() it calls; inline lets several sources include this
// header without duplicate definitions.
inline const TPDClass *TpdTestFlowDoc::LineClass()
{
    return &TpdTestFlowLine::Class();
}

class TdmTestFlowDoc : public TdmFlowDocSum3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestFlowDoc)

public:
    QString GetTableName() override { return QStringLiteral("test_flow_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("test_flow_doc_id"); }

protected:
    explicit TdmTestFlowDoc(TDMSession *session) : TdmFlowDocSum3(session) {}
    // The base declares its own columns first and the extra one follows. An override that left out
    // the base call would lose the columns that come from TdmFlowDocSum3.
    void DeclareColumns() override
    {
        TdmFlowDocSum3::DeclareColumns();
        // Binds Info to the column info; the 100 matches VARCHAR(100) in TestDocTables, so change
        // both together.
        CreateSyncedParam(&TpdTestFlowDoc::staticMetaObject, QStringLiteral("Info"), 0, 100, QString(),
                          QStringLiteral("info"));
    }
};

class TdmTestFlowLine : public TdmFlowLineSumNde3Kol
{
    Q_GADGET
    FW_DM_CLASS(TdmTestFlowLine)

public:
    QString GetTableName() override { return QStringLiteral("test_flow_line"); }
    QString GetIDFieldName() override { return QStringLiteral("test_flow_line_id"); }
    // The column under the foreign key test_flow_line_doc, through which a line refers to its
    // document.
    QString GetDocColumn() override { return QStringLiteral("test_flow_doc_id"); }
    // Standard SQL folds unquoted names to upper case, so this is the same table that
    // TestDocTables creates as test_flow_doc.
    QString GetDocTable() override { return QStringLiteral("TEST_FLOW_DOC"); }

protected:
    explicit TdmTestFlowLine(TDMSession *session) : TdmFlowLineSumNde3Kol(session) {}
    void DeclareColumns() override
    {
        TdmFlowLineSumNde3Kol::DeclareColumns();
        CreateSyncedParam(&TpdTestFlowLine::staticMetaObject, QStringLiteral("Name"), 0, 100, QString(),
                          QStringLiteral("name"));
    }
};

// A document whose table keeps its number as text, has no rate column and
// keeps its GUID in the owner's column; its mapper adds a selection of its own.
class TpdTestTextDoc : public TpdTestFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdTestTextDoc, TpdTestFlowDoc)

protected:
    TpdTestTextDoc() = default;
};

// Gives callers the extra selection without naming the mapper class. The virtual destructor allows
// deletion through this interface.
class IdmTestTextDoc
{
public:
    virtual ~IdmTestTextDoc() = default;
    virtual int CountAll() = 0;
};

// Derives from TdmFlowDocSum3 and not from TdmTestFlowDoc, so the Info property its document
// inherits is not bound to a column here. TestDocTables does not create test_text_doc either.
class TdmTestTextDoc : public TdmFlowDocSum3, public IdmTestTextDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmTestTextDoc)

public:
    QString GetTableName() override { return QStringLiteral("test_text_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    // The three switches work as a set: the numeric number and the rate are off, the text number
    // is on, and GetNumRegColumn below names the text column to match.
    bool MapsNum() override { return false; }
    bool MapsNumStr() override { return true; }
    bool MapsCourse() override { return false; }
    QString GetNumRegColumn() override { return QStringLiteral("NumStr"); }
    // A fixed answer without a query, enough to show that the call reaches this mapper through the
    // interface.
    int CountAll() override { return 0; }

protected:
    explicit TdmTestTextDoc(TDMSession *session) : TdmFlowDocSum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowDocSum3::DeclareColumns();
        CreateSyncedParam(&TpdTestTextDoc::staticMetaObject, QStringLiteral("GUID"), 0, 50, QString(),
                          QStringLiteral("OWNER"));
    }
};

// A line mapper of a table whose document column refers to nothing.
class TdmTestPlainLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestPlainLine)

public:
    QString GetTableName() override { return QStringLiteral("test_plain_line"); }
    // Only the column is named; GetDocTable is not overridden, unlike in TdmTestFlowLine.
    // RegisterModules does not pair this mapper with any class.
    QString GetDocColumn() override { return QStringLiteral("doc_ref"); }

protected:
    explicit TdmTestPlainLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
};

// A document whose mapper declares a property the class does not publish.
class TpdTestBrokenDoc : public TpdTestFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdTestBrokenDoc, TpdTestFlowDoc)

protected:
    TpdTestBrokenDoc() = default;
};

class TdmTestBrokenDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestBrokenDoc)

public:
    // A table that does exist, so the unknown property below is what sets this mapper apart and
    // not a missing table.
    QString GetTableName() override { return QStringLiteral("test_flow_doc"); }

protected:
    explicit TdmTestBrokenDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowDocDatNum3::DeclareColumns();
        // Only the property name is passed, the other arguments keep their defaults. The name has
        // to stay absent from TpdTestBrokenDoc and its bases, or the class no longer serves its
        // purpose.
        CreateSyncedParam(&TpdTestBrokenDoc::staticMetaObject, QStringLiteral("NoSuchProperty"));
    }
};

class FlowDocTest : public FlowTest
{
protected:
    void RegisterModules() override
    {
        FlowTest::RegisterModules();
        // The initialiser of a function-local static runs once per process, while this method may
        // be called for many tests, so the factory gets each pair a single time. The base
        // registration stands outside and runs on every call.
        static const bool registered = [] {
            TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
            factory->RegisterClasses(TpdTestFlowDoc::Class(), TdmTestFlowDoc::Class());
            factory->RegisterClasses(TpdTestFlowLine::Class(), TdmTestFlowLine::Class());
            factory->RegisterClasses(TpdTestTextDoc::Class(), TdmTestTextDoc::Class());
            factory->RegisterClasses(TpdTestBrokenDoc::Class(), TdmTestBrokenDoc::Class());
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        // Must come first: it provides the session and the schema, and the test tables refer to
        // process_status, flow_process_in, flow_condition and currency from that schema.
        FlowTest::SetUp();
        TpdTestFlowDoc::OwnsItsLines = true;
        for (const QString &statement : TestDocTables())
            Direct(statement);
        LoadSessionConstants(session);
        // Set after the constants are loaded, so the explicit choice of USD is the last one
        // written.
        SetBaseCurrencyId(USD);
        // Ends the setup's transaction, so work on other connections can see what was stored.
        session->Commit();
    }

    // The tables of the test documents and lines, for any database of the schema.
    static QStringList TestDocTables()
    {
        QStringList statements;
        for (const char *statement :
             {"CREATE TABLE test_flow_doc (test_flow_doc_id NUMERIC(18,0) NOT NULL, status NUMERIC(18,0), "
              "flow_process_in_id NUMERIC(18,0), condition_id NUMERIC(18,0), changetime TIMESTAMP, "
              "Owner VARCHAR(250), Dat TIMESTAMP, Num NUMERIC(18,6), currency_id NUMERIC(18,0), "
              "course NUMERIC(18,6), psum_curr NUMERIC(18,6), psum_nds_curr NUMERIC(18,6), "
              "psum_s_nds_curr NUMERIC(18,6), info VARCHAR(100), doc_id NUMERIC(18,0), "
              "PRIMARY KEY (test_flow_doc_id))",
              "ALTER TABLE test_flow_doc ADD FOREIGN KEY (status) REFERENCES process_status",
              "ALTER TABLE test_flow_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in",
              "ALTER TABLE test_flow_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition",
              "ALTER TABLE test_flow_doc ADD FOREIGN KEY (currency_id) REFERENCES currency",
              "CREATE TABLE test_flow_line (test_flow_line_id NUMERIC(18,0) NOT NULL, changetime TIMESTAMP, "
              "owner VARCHAR(250), test_flow_doc_id NUMERIC(18,0), line_condition_id NUMERIC(18,0), "
              "psum_curr NUMERIC(18,6), percent_nds NUMERIC(18,6), psum_nds_curr NUMERIC(18,6), "
              "psum_s_nds_curr NUMERIC(18,6), psum_nde NUMERIC(18,6), psum_nds_nde NUMERIC(18,6), "
              "psum_s_nds_nde NUMERIC(18,6), kol NUMERIC(18,6), cost_curr NUMERIC(18,6), name VARCHAR(100), "
              "PRIMARY KEY (test_flow_line_id))",
              "ALTER TABLE test_flow_line ADD CONSTRAINT test_flow_line_doc FOREIGN KEY (test_flow_doc_id) "
              "REFERENCES test_flow_doc",
              "ALTER TABLE test_flow_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition"})
            statements << QString::fromLatin1(statement);
        return statements;
    }

    // A stored sequence of the book with its validity period; committed, as
    // the sequence operations run on the service connection.
    TObjectID NewSequence(const QString &name, TDateTime begin, TDateTime end, double value = 0)
    {
        auto *sequence = New<TpdSequences>();
        sequence->SetName(name);
        sequence->SetVal(value);
        // Both dates are set in loading mode, like values read from the database. Modified is then
        // set by hand, so that Save does not depend on these setters having marked the object as
        // changed.
        sequence->SetLoading(true);
        sequence->SetDatBeg(begin);
        sequence->SetDatEnd(end);
        sequence->SetLoading(false);
        sequence->SetModified(true);
        sequence->Save();
        // The id is read before Free, after which the object must not be touched.
        const TObjectID id = sequence->GetID();
        sequence->Free();
        session->Commit();
        return id;
    }

    // A stored process numbering from the sequence.
    TObjectID NumberingProcess(const QString &kod, TObjectID sequence)
    {
        auto *process = New<TpdProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetSequenceID(sequence);
        process->Save();
        const TObjectID id = process->GetID();
        process->Free();
        session->Commit();
        return id;
    }

    // A document row written straight into the table.
    void StoredDoc(int id, TObjectID process, const char *dat, double num, int sourceDoc = 0)
    {
        Direct(QStringLiteral("insert into test_flow_doc (test_flow_doc_id, flow_process_in_id, dat, num, doc_id) "
                              "values (%1, %2, '%3', %4, %5)")
                   .arg(id)
                   .arg(IDToStr(process))
                   .arg(QString::fromLatin1(dat))
                   .arg(num)
                   .arg(sourceDoc ? QString::number(sourceDoc) : QStringLiteral("null")));
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // The ids are the negated ISO 4217 numeric codes, 933 becoming -933. A document's currency_id
    // is a foreign key to currency, so storing one of them needs that row in the reference book.
    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    static inline const TObjectID USD = TObjectID::fromInt(-840);
    static inline const TObjectID EUR = TObjectID::fromInt(-978);
};
