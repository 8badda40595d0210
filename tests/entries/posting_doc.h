/*
 * Keeps a test document and its line in two forms: objects with properties held in memory, and
 * session-bound classes that map those properties to the columns of two tables. Strings alone tie
 * the forms together, so a property name, its CreateSyncedParam call and its column in the CREATE
 * TABLE text must be changed in step. RegisterPostTestClasses pairs each object class with its
 * table class, and the statements of PostTestTables have to be run before a document can be
 * stored.
 */
#pragma once

// A small document class with lines, as a module would declare it, for
// posting into entries: a document with a currency, a total and a text, and
// lines with goods, a name and an amount. A line offers its goods as the
// debit analytic slot of the object path. Used by the tests and by the
// posting benchmark.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "posting/wire_export_process.h"
#include "sql/sql_session.h"

#include <QStringList>

// The setters pass their field to a helper of the base class instead of assigning it directly; a
// new property should do the same to be treated like the others.
class TpdPostTestDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdPostTestDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double Total READ Total WRITE SetTotal)

public:
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    double Total() const { return m_total; }
    void SetTotal(double value) { SetFloatValue(m_total, value); }
    // Only declared here, because the body needs TpdPostTestLine, which is defined further down.
    // The line can define its DocClass in place, as the document is complete by then.
    const TPDClass *LineClass() override;

protected:
    // Protected, so code outside the class cannot construct a document directly; the fixture gets
    // its objects through New and TFWObject::Create.
    TpdPostTestDoc() = default;

private:
    QString m_info;
    TObjectID m_currencyId;
    // A plain double has no start value of its own, so it needs the explicit 0; the string and the
    // identifier have default constructors.
    double m_total = 0;
};

// A line offers its goods as the debit analytic slot for the object path.
class TpdPostTestLine : public TpdFlowLineDatNum, public IWireAnalyticSlots
{
    Q_GADGET
    FW_PD_CLASS(TpdPostTestLine, TpdFlowLineDatNum)
    Q_PROPERTY(QString Goods READ Goods WRITE SetGoods)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)

public:
    QString Goods() const { return m_goods; }
    void SetGoods(const QString &value) { SetStringValue(m_goods, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    const TPDClass *DocClass() override { return &TpdPostTestDoc::Class(); }

    // The identifier the goods have in their own table (memory only).
    TObjectID GoodsIn;
    // Answers for one slot. For another slot name it returns false and leaves id and tableName as
    // the caller passed them. The comparison ignores case, so "analiticd1" matches too. On a match
    // it returns true even if GoodsIn was not set, so the caller can receive a null identifier
    // together with a table name.
    bool AnalyticSlot(const QString &slot, TObjectID &id, QString &tableName) override
    {
        if (slot.compare(QLatin1String("AnaliticD1"), Qt::CaseInsensitive) != 0)
            return false;
        id = GoodsIn;
        // The same text the fixture gives its goods book through SetTableName; the two must stay
        // equal for the slot to refer to that book.
        tableName = QStringLiteral("GOODS");
        return true;
    }

protected:
    TpdPostTestLine() = default;

private:
    QString m_goods;
    QString m_name;
    double m_amount = 0;
};

// Must stay inline: the body stands in a header, and including it from several source files would
// otherwise define the function more than once.
inline const TPDClass *TpdPostTestDoc::LineClass()
{
    return &TpdPostTestLine::Class();
}

class TdmPostTestDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmPostTestDoc)

public:
    QString GetTableName() override { return QStringLiteral("post_test_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("post_test_doc_id"); }

protected:
    explicit TdmPostTestDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override
    {
        // The inherited columns are declared first and the three below are added to them. Without
        // this call, whatever the base class declares would be left out.
        TdmFlowDocDatNum3::DeclareColumns();
        const QMetaObject *pd = &TpdPostTestDoc::staticMetaObject;
        // The 100 equals the width of the info column, VARCHAR(100), in PostTestTables; widening
        // one means widening the other. The identifier and the number below pass 0 instead.
        CreateSyncedParam(pd, QStringLiteral("Info"), 0, 100, QString(), QStringLiteral("info"));
        CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QString(), QStringLiteral("currency_id"));
        CreateSyncedParam(pd, QStringLiteral("Total"), 0, 0, QString(), QStringLiteral("total"));
    }
};

class TdmPostTestLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmPostTestLine)

public:
    QString GetTableName() override { return QStringLiteral("post_test_line"); }
    QString GetIDFieldName() override { return QStringLiteral("post_test_line_id"); }
    // The column of the line table that holds the document's identifier. It bears the same name as
    // the key column of post_test_doc and is the one the index in PostTestTables covers.
    QString GetDocColumn() override { return QStringLiteral("post_test_doc_id"); }
    // In capitals here, in small letters in TdmPostTestDoc. Unquoted SQL names ignore case, but
    // comparing the two strings in C++ would have to ignore it explicitly.
    QString GetDocTable() override { return QStringLiteral("POST_TEST_DOC"); }

protected:
    explicit TdmPostTestLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowLineDatNum3::DeclareColumns();
        const QMetaObject *pd = &TpdPostTestLine::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Goods"), 0, 100, QString(), QStringLiteral("goods"));
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("name"));
        CreateSyncedParam(pd, QStringLiteral("Amount"), 0, 0, QString(), QStringLiteral("amount"));
    }
};

// The classes in the registries, once for the program.
inline void RegisterPostTestClasses()
{
    // Nothing in this function prevents a second registration; PostingTest holds it to one run
    // with a function-local static.
    RegisterPDClass(TpdPostTestDoc::Class(), QStringLiteral("Документ проводок"));
    RegisterPDClass(TpdPostTestLine::Class(), QStringLiteral("Строка документа проводок"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPostTestDoc::Class(), TdmPostTestDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPostTestLine::Class(), TdmPostTestLine::Class());
}

// The tables of the documents and their lines.
inline QStringList PostTestTables()
{
    // The order matters: the index comes last because it needs the line table. No foreign key
    // joins the tables, so the database itself accepts a line whose document does not exist. The
    // adjacent literals are joined into one statement, hence the space that ends most pieces.
    return {QStringLiteral("CREATE TABLE post_test_doc (post_test_doc_id NUMERIC(18,0) NOT NULL, "
                           "status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0), condition_id NUMERIC(18,0), "
                           "changetime TIMESTAMP, Owner VARCHAR(250), Dat TIMESTAMP, Num NUMERIC(18,6), "
                           "info VARCHAR(100), currency_id NUMERIC(18,0), total NUMERIC(18,6), "
                           "PRIMARY KEY (post_test_doc_id))"),
            QStringLiteral("CREATE TABLE post_test_line (post_test_line_id NUMERIC(18,0) NOT NULL, "
                           "changetime TIMESTAMP, owner VARCHAR(250), post_test_doc_id NUMERIC(18,0), "
                           "line_condition_id NUMERIC(18,0), goods VARCHAR(100), name VARCHAR(100), "
                           "amount NUMERIC(18,6), PRIMARY KEY (post_test_line_id))"),
            QStringLiteral("CREATE INDEX post_test_line_doc ON post_test_line (post_test_doc_id)")};
}
