/*
 * Maps the properties of cashier reports and their lines to database columns and ties both
 * business classes to their mappers. Each DeclareColumns lets the base flow mapper declare its
 * columns first, then adds its own, pairing a property name with a column name and, for
 * references, a table name. KassirValue is the way in for report code that needs one value from
 * SQL it has built itself.
 */
#include "kassir/fin_kassir_dm.h"

#include "nsi/ref_nsi.h"

// The SQL goes to SelectValue exactly as given, so the caller must already have quoted its dates
// and formatted its numbers.
QVariant TdmFinKassirDoc::KassirValue(const QString &sql)
{
    return SelectValue(this, sql);
}

void TdmFinKassirDoc::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    // Property names are passed as plain strings, so the compiler will not notice a property
    // renamed in TpdFinKassirDoc; change both together.
    const QMetaObject *pd = &TpdFinKassirDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("OrgSobstvID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_sobstv_id"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, none, QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 1, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("Currency_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccOrgId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_org_id"));
}

void TdmFinKassirLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinKassirLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("PsumCurrIn"), 6, 18, none, QStringLiteral("psum_curr_in"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrOborotIn"), 6, 18, none, QStringLiteral("psum_curr_oborot_in"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrOborotOut"), 6, 18, none, QStringLiteral("psum_curr_oborot_out"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrOut"), 6, 18, none, QStringLiteral("psum_curr_out"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 6, 18, none, QStringLiteral("Num"));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("Dat"));
}

void RegisterKassirMappers()
{
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinKassirDoc::Class(), TdmFinKassirDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinKassirLine::Class(), TdmFinKassirLine::Class());
}
