/*
 * Ties the properties of receipts, their lines and register shifts to the columns of three tables,
 * and pairs the persistent classes with their mappers. A column declaration runs the base mapper's
 * first, then matches a property name, looked up through the class's meta-object, with a column, a
 * width and, for a reference, the table it points to. Widths and references repeat those of the
 * creation script, so a changed column has to be changed in both places. Loading a shift's
 * receipts takes a separate path that filters the receipt select by the shift column.
 */
#include "receipts/fin_check_dm.h"

#include "sql/sql_params.h"

void TdmFinCheck::SelectByDoc(TObjectID docID)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("ReportID"), QVariant::fromValue(docID));
    // The condition is glued to the end of the general select, so that select must not end with a
    // where clause of its own. The shift identifier travels as a bound parameter, not as text.
    RunSQLParams(GetSelectAllSQL() + QStringLiteral(" where fin_check_report_id = :ReportID"), QString(), &params,
                 nullptr);
}

void TdmFinCheck::DeclareColumns()
{
    // The base call comes first and covers what is not declared here, such as the date, number,
    // currency and rate columns of the script.
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinCheck::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinCheckTypeId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("fin_check_type_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 2, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("TypePayId"), 0, 0, QStringLiteral("SCS_TYPE_PAY"),
                      QStringLiteral("type_pay_id"));
    CreateSyncedParam(pd, QStringLiteral("CheckXmlName"), 0, 250, none, QStringLiteral("check_xml_name"));
    // SelectByDoc filters on this column, so renaming it means changing the condition there too.
    CreateSyncedParam(pd, QStringLiteral("FinCheckReportId"), 0, 0, QStringLiteral("FIN_CHECK_REPORT"),
                      QStringLiteral("fin_check_report_id"));
    CreateSyncedParam(pd, QStringLiteral("Accepted"), 0, 0, none, QStringLiteral("Accepted"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyPayId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("cur_pay_id"));
    CreateSyncedParam(pd, QStringLiteral("CoursePay"), 0, 0, none, QStringLiteral("CoursePay"));
    CreateSyncedParam(pd, QStringLiteral("CrossCourse"), 0, 0, none, QStringLiteral("CrossCourse"));
    // Scale 2 and width 18 match NUMERIC(18,2) in the script, while the rates above have six
    // decimals there. A commission of 1.255 would therefore not come back unchanged after a save.
    CreateSyncedParam(pd, QStringLiteral("CommissionCourse"), 2, 18, none, QStringLiteral("COMISSION_COURSE"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("PeopleClientId"), 0, 0, QStringLiteral("PEOPLE"),
                      QStringLiteral("people_client_id"));
    CreateSyncedParam(pd, QStringLiteral("PeopleClientName"), 0, 250, none, QStringLiteral("people_client_name"));
    CreateSyncedParam(pd, QStringLiteral("PeopleClientPassport"), 0, 250, none, QStringLiteral("people_client_pas"));
    CreateSyncedParam(pd, QStringLiteral("EmployeeId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employee_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("FIN_CHECK"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("CreationInfo"), 0, 100, none, QStringLiteral("CreationInfo"));
}

void TdmFinCheckLine::DeclareColumns()
{
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinCheckLine::staticMetaObject;
    const QString none;
    // One string serves as both property and column name, so an amount can join this list only if
    // the two are spelled alike.
    for (const char *money : {"Psum", "PsumPay", "PsumPayOrig", "PSumCom", "PSumComPay"})
        CreateSyncedParam(pd, QString::fromLatin1(money), 0, 0, none, QString::fromLatin1(money));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 200, none, QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 30, none, QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("Info1"), 0, 250, none, QStringLiteral("info1"));
    CreateSyncedParam(pd, QStringLiteral("Info2"), 0, 250, none, QStringLiteral("info2"));
    // A ticket sale or a service payment: no single table to refer to.
    CreateSyncedParam(pd, QStringLiteral("SaleID"), 0, 0, none, QStringLiteral("sale_id"));
    // Says which kind of record sale_id means: SCS_SALE for a ticket, FIN_PAY for a service
    // payment. Neither column identifies the sale without the other.
    CreateSyncedParam(pd, QStringLiteral("SaleTable"), 0, 250, none, QStringLiteral("sale_table"));
}

void TdmFinCheckReport::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinCheckReport::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("FrNum"), 0, 20, none, QStringLiteral("fr_num"));
    // Empty while the shift is open, so a reader of this column has to expect null.
    CreateSyncedParam(pd, QStringLiteral("FrDat"), 0, 0, none, QStringLiteral("fr_dat"));
    CreateSyncedParam(pd, QStringLiteral("FrOpenDat"), 0, 0, none, QStringLiteral("fr_open_dat"));
    CreateSyncedParam(pd, QStringLiteral("ZNum"), 0, 18, none, QStringLiteral("z_num"));
}

void RegisterFinCheckMappers()
{
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinCheck::Class(), TdmFinCheck::Class());
    factory->RegisterClasses(TpdFinCheckLine::Class(), TdmFinCheckLine::Class());
    factory->RegisterClasses(TpdFinCheckReport::Class(), TdmFinCheckReport::Class());
}
