/*
 * Maps the book of own organisations to main_org and enforces that an organisation appears in it
 * once. TpdMainOrg::CheckUnique gives the readable refusal by asking the mapper's IsOrgUnique,
 * while the table's own constraints hold the same rule in the database. Unlike the books built on
 * TdmBaseNsi, this mapper declares owner and change time itself and gets its table and key names
 * from overrides. RegisterMainOrgBook must run before the check, which reaches the mapper through
 * the session's registered classes.
 */
#include "orgs/fin_main_org.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_session.h"

void TpdMainOrg::CheckUnique()
{
    // Tested before the query, since without an organisation there is nothing to compare; org_id
    // is also NOT NULL in the table.
    if (OrgId().isNull())
        throw Exception(MainOrgNoOrgMessage);
    // The row's own identifier is passed along so that checking a saved row again does not find
    // the row itself.
    if (!MapperInterface<IDMMainOrg>(this)->IsOrgUnique(GetID(), OrgId()))
        throw Exception(MainOrgNotUniqueMessage);
}

TdmMainOrg::TdmMainOrg(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdMainOrg::staticMetaObject;
    // The sizes follow the table script: 32 for the VARCHAR(32) columns, 4 for storage_num and 1
    // for the NUMERIC(1,0) flags. Widening a column means changing both places.
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("StorageNum"), 0, 4, QString(), QStringLiteral("storage_num"));
    CreateSyncedParam(pd, QStringLiteral("UseNds"), 0, 1, QString(), QStringLiteral("use_nds"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("currency"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeMessage"), 0, 1, QString(), QStringLiteral("type_message"));
    CreateSyncedParam(pd, QStringLiteral("NumPrice"), 0, 32, QString(), QStringLiteral("num_price"));
    CreateSyncedParam(pd, QStringLiteral("NumPriceOpt"), 0, 32, QString(), QStringLiteral("num_price_opt"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, QString(), QStringLiteral("course"));
    CreateSyncedParam(pd, QStringLiteral("Dostavka"), 0, 9, QString(), QStringLiteral("dostavka"));
    CreateSyncedParam(pd, QStringLiteral("UseVed"), 0, 1, QString(), QStringLiteral("use_ved"));
}

bool TdmMainOrg::IsOrgUnique(TObjectID ownId, TObjectID orgId)
{
    // Any one other row settles the question, hence first 1. Say row 5 names organisation 70:
    // asked for (5, 70) the query finds nothing, the value is invalid and the answer is true;
    // asked for (6, 70) it returns 5 and the answer is false.
    const QVariant other = SelectValue(
        this, QStringLiteral("select first 1 main_org_id from main_org where org_id = :org and main_org_id <> :id"),
        {{QStringLiteral("org"), IDValue(orgId)}, {QStringLiteral("id"), IDValue(ownId)}});
    return !other.isValid();
}

namespace {

void RegisterMainOrgSchema()
{
    // UNIQUE (org_id) covers what the check cannot: two users may both pass IsOrgUnique before
    // either saves, and then the second insert is refused. course keeps six decimal places.
    RegisterSchemaScript(QStringLiteral("finance.orgs.main_org"), FinanceBooksOrder, QStringLiteral(R"sql(
CREATE TABLE main_org (
  main_org_id NUMERIC(18,0) NOT NULL,
  org_id NUMERIC(18,0) NOT NULL,
  storage_num NUMERIC(4,0),
  use_nds NUMERIC(1,0),
  currency_id NUMERIC(18,0),
  type_message NUMERIC(1,0),
  num_price VARCHAR(32),
  num_price_opt VARCHAR(32),
  course NUMERIC(18,6),
  dostavka NUMERIC(9,0),
  use_ved NUMERIC(1,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (main_org_id),
  UNIQUE (org_id));
ALTER TABLE main_org ADD FOREIGN KEY (org_id) REFERENCES ORG;
ALTER TABLE main_org ADD FOREIGN KEY (currency_id) REFERENCES currency;
)sql"));
    // The form number 12086 equals TpdMainOrg::GetTreeNodeID(), and the node takes it negated.
    RegisterSchemaScript(QStringLiteral("finance.orgs.main_org.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-12086, ReferenceBooksFolderID, QStringLiteral("Собственные организации"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormMainOrg"), 12086,
                                           140));
}

} // namespace

void RegisterMainOrgBook()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdMainOrg::Class(), TpdMainOrg::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdMainOrg::Class(), TdmMainOrg::Class());
    RegisterMainOrgSchema();
}
