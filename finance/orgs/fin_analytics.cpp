/*
 * Maps the two analytics books to their tables and registers their classes, table scripts and
 * task-tree nodes. fin_analitica moves its own columns by hand in ReadFields and WriteFields,
 * while fin_analytics declares them as parameters bound to property names in its constructor. Both
 * mappers offer IDMFinAnalitica, so a search by code has the same form for either book.
 * RegisterFinAnalytics must run before an object is loaded, because it pairs the object classes
 * with the mappers that MapperInterface looks for.
 */
#include "orgs/fin_analytics.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_session.h"

TdmFinAnalitica::TdmFinAnalitica(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_analitica"), QStringLiteral("fin_analitica_id"),
                 &TpdFinAnalitica::staticMetaObject)
{}

void TdmFinAnalitica::ReadFields(TPDObject *object)
{
    // The base mapper takes the common columns first; the four below are the book's own. Their
    // names must agree with WriteFields, and a column added here needs its counterpart there or it
    // is read but not saved.
    TdmBaseNsi::ReadFields(object);
    // The cast is unchecked: it relies on the factory pairing this mapper with TpdFinAnalitica
    // alone.
    auto *analitica = static_cast<TpdFinAnalitica *>(object);
    analitica->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    analitica->SetOwner(ReadString(QStringLiteral("owner")));
    analitica->SetName(ReadString(QStringLiteral("name")));
    analitica->SetFtype(ReadString(QStringLiteral("ftype")));
}

void TdmFinAnalitica::WriteFields(TPDObject *object)
{
    TdmBaseNsi::WriteFields(object);
    auto *analitica = static_cast<TpdFinAnalitica *>(object);
    WriteDateTime(QStringLiteral("changetime"), analitica->GetChangeTime());
    WriteString(QStringLiteral("owner"), analitica->GetOwner());
    WriteString(QStringLiteral("name"), analitica->Name());
    WriteString(QStringLiteral("ftype"), analitica->Ftype());
}

TdmFinAnalytics::TdmFinAnalytics(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_analytics"), QStringLiteral("fin_analytics_id"),
                 &TpdFinAnalytics::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinAnalytics::staticMetaObject;
    // Parameters find their property by its text name, so renaming a Q_PROPERTY means changing the
    // string here too. The 100 repeats the VARCHAR(100) of the table script.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Ftype"), 0, 100, QString(), QStringLiteral("ftype"));
    CreateParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("fin_article"),
                QStringLiteral("fin_article_id"));
}

TpdFinAnalitica *LoadFinAnaliticaByCode(TDMSession *session, const QString &code)
{
    auto *analitica = TFWObject::Create<TpdFinAnalitica>(session);
    // The select has to precede the fetch, which fills the object from the selected row. With
    // several rows of the same code a single fetch is made, so one object comes back.
    MapperInterface<IDMFinAnalitica>(analitica)->SelectByCode(code);
    analitica->GetDMInterface()->FetchObject(analitica);
    return analitica;
}

namespace {

void RegisterFinAnalyticsSchema()
{
    // fin_article_id names a financial article: the reference is added once
    // both tables exist (the index comes with it).
    RegisterSchemaScript(
        QStringLiteral("finance.orgs.analytics"), FinanceBooksOrder,
        NsiTableScript(QStringLiteral("fin_analitica"), QStringLiteral("fin_analitica_id"), QStringLiteral(R"sql(
  name VARCHAR(100),
  ftype VARCHAR(100))sql")) +
            NsiTableScript(QStringLiteral("fin_analytics"), QStringLiteral("fin_analytics_id"), QStringLiteral(R"sql(
  name VARCHAR(100),
  ftype VARCHAR(100),
  fin_article_id NUMERIC(18,0))sql")));
    RegisterSchemaScript(QStringLiteral("finance.orgs.analytics.article"), FinanceBooksOrder + 1,
                         QStringLiteral("ALTER TABLE fin_analytics ADD FOREIGN KEY (fin_article_id) REFERENCES "
                                        "fin_article;\n"));
    const QString library = QString::fromLatin1(FinanceLibrary);
    // Each node's identifier is its form's number negated: -12037 goes with 12037, and -12039 with
    // the 12039 that TpdFinAnalytics::GetTreeNodeID returns.
    RegisterSchemaScript(QStringLiteral("finance.orgs.analytics.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-12037, ReferenceBooksFolderID, QStringLiteral("Дополнительные аналитики"),
                                           library, QStringLiteral("TFormFinAnalitica"), 12037, 142) +
                             TreeNodeInsertSQL(-12039, ReferenceBooksFolderID,
                                               QStringLiteral("Дополнительные аналитики документов"), library,
                                               QStringLiteral("TFormFinAnalytics"), 12039, 143));
}

} // namespace

void RegisterFinAnalytics()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call arriving during registration returns at once and
    // nothing is registered twice.
    registered = true;
    RegisterPDClass(TpdFinAnalitica::Class(), TpdFinAnalitica::GetClassCaption());
    RegisterPDClass(TpdFinAnalytics::Class(), TpdFinAnalytics::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinAnalitica::Class(), TdmFinAnalitica::Class());
    factory->RegisterClasses(TpdFinAnalytics::Class(), TdmFinAnalytics::Class());
    RegisterFinAnalyticsSchema();
}
