/*
 * Maps penalty documents and their lines to database columns, and pairs both classes with their
 * mappers. Each DeclareColumns call first takes the base mapper's columns and then ties further
 * properties, by name, to column names and, for links, to the referenced table. Several columns
 * exist so that later operations can undo or check a charge: the line's start date and rest, and
 * the document's debt record id.
 */
#include "fine/fin_fine_dm.h"

void TdmFinMoneyFineDoc::DeclareColumns()
{
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyFineDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    // Sums and percentages in this mapper share the same 6 and 18, whereas text columns pass their
    // length as the second number.
    CreateSyncedParam(pd, QStringLiteral("PsumFine"), 6, 18, none, QStringLiteral("psum_fine"));
    CreateSyncedParam(pd, QStringLiteral("PsumInvoice"), 6, 18, none, QStringLiteral("psum_invoice"));
    CreateSyncedParam(pd, QStringLiteral("DatInvoice"), 0, 0, none, QStringLiteral("dat_invoice"));
    CreateSyncedParam(pd, QStringLiteral("Fine"), 6, 18, none, QStringLiteral("Fine"));
    CreateSyncedParam(pd, QStringLiteral("FineDat"), 0, 0, none, QStringLiteral("fine_dat"));
    CreateSyncedParam(pd, QStringLiteral("FineMax"), 6, 18, none, QStringLiteral("fine_max"));
    CreateSyncedParam(pd, QStringLiteral("PsumOpl"), 6, 18, none, QStringLiteral("psum_opl"));
    CreateSyncedParam(pd, QStringLiteral("NumInvoice"), 0, 50, none, QStringLiteral("num_invoice"));
    // Unlike ContractId, this link names no referenced table. TpdFinMoneyFineDoc::Delete therefore
    // maintains it in code, passing the deleted document's DocId on to a document that pointed to
    // it.
    CreateSyncedParam(pd, QStringLiteral("DocId"), 0, 0, none, QStringLiteral("doc_id"));
    // What is stored is the state's index, 0 to 3, not its name, so reordering the states would
    // change the meaning of existing rows.
    CreateSyncedParam(pd, QStringLiteral("PrDocIndex"), 0, 1, none, QStringLiteral("pr_doc"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlId"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
}

void TdmFinMoneyFineLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyFineLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    // The line mapper declares the currency itself; the document mapper above has no such entry
    // because its base, TdmFlowDocCur3, supplies one.
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyDocContractId"), 0, 0, QStringLiteral("FIN_MONEY_DOC_CONTRACT"),
                      QStringLiteral("money_doc_contract_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlId"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    // Must survive with the line, since deleting the line writes this date back to the debt
    // record.
    CreateSyncedParam(pd, QStringLiteral("DatFineBeg"), 0, 0, none, QStringLiteral("dat_fine_beg"));
    CreateSyncedParam(pd, QStringLiteral("FineDay"), 6, 18, none, QStringLiteral("fine_day"));
    CreateSyncedParam(pd, QStringLiteral("Fine"), 6, 18, none, QStringLiteral("Fine"));
    CreateSyncedParam(pd, QStringLiteral("PsumFine"), 6, 18, none, QStringLiteral("psum_fine"));
    CreateSyncedParam(pd, QStringLiteral("DatOpl"), 0, 0, none, QStringLiteral("dat_opl"));
    CreateSyncedParam(pd, QStringLiteral("PsumOpl"), 6, 18, none, QStringLiteral("psum_opl"));
    CreateSyncedParam(pd, QStringLiteral("PsumFineMax"), 6, 18, none, QStringLiteral("psum_fine_max"));
    // The debt's rest as kept with the line; RestChanged compares it with the debt's present rest.
    CreateSyncedParam(pd, QStringLiteral("PsumRest"), 6, 18, none, QStringLiteral("psum_rest"));
}

void RegisterFineMappers()
{
    // Called from RegisterFineDocuments after both classes have been registered.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinMoneyFineDoc::Class(), TdmFinMoneyFineDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinMoneyFineLine::Class(), TdmFinMoneyFineLine::Class());
}
