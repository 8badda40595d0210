/*
 * Gives the records of register operations and register money rests their database form:
 * property-to-column mappings, the table script and the registration tying classes, mappers and
 * tables together. An operation points to the rest it changed and to its receipt, so FISCAL_REST
 * and FIN_CHECK have to exist before FISCAL_OPERATIONS. A column is named both in a mapper
 * constructor and in the script, and the two have to agree on name and width.
 */
#include "fiscal/fin_fiscal.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fwobject.h"
#include "sql/sql_session.h"

// The position in the list is what type_oper stores, by way of TypeOper.ValueIndex, so inserting
// or reordering names would change the meaning of rows already saved. The cancellations 5 to 8 lie
// four places after the operations 1 to 4 they cancel. TypeOperWithoutCheck relies on the last two
// places: an amount of -50 gives 12, the withdrawal.
const QStringList &TpdFiscalOperations::TypeOperNames()
{
    static const QStringList names{QString(),
                                   QStringLiteral("Продажа"),
                                   QStringLiteral("Выплата"),
                                   QStringLiteral("Возврат продажи"),
                                   QStringLiteral("Возврат выплаты"),
                                   QStringLiteral("Отмена продажи"),
                                   QStringLiteral("Отмена выплаты"),
                                   QStringLiteral("Отмена возврата продажи"),
                                   QStringLiteral("Отмена возврата выплаты"),
                                   QStringLiteral("Служебное внесение наличных"),
                                   QStringLiteral("Служебное изъятие наличных"),
                                   QStringLiteral("Операция без чека (внесение)"),
                                   QStringLiteral("Операция без чека ( изъятие)")};
    return names;
}

// Built at the first call and kept, so later callers work on the same index. The mapper reaches
// the index through this getter too, which makes the object appear at the latest when a record is
// read or written.
TPickObject *TpdFiscalOperations::TypeOper()
{
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateWithNames(this, TypeOperNames());
    return m_typeOper;
}

// Asks the receipt object and the stored id together; reading m_finCheckId directly would bypass
// the object.
TObjectID TpdFiscalOperations::FinCheckId() const
{
    return ObjectIDDef(m_finCheck, m_finCheckId);
}

// The id and the object pointer describe one reference and have to change together: assigning
// m_finCheckId alone would leave m_finCheck at the former receipt.
void TpdFiscalOperations::SetFinCheckId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_finCheckId, m_finCheck), m_finCheck, value);
}

TpdFinCheck *TpdFiscalOperations::FinCheck()
{
    return GetRefObject(m_finCheck, m_finCheckId);
}

// The two numbers of a column match the script as decimals and width: 0, 3 goes with VARCHAR(3)
// and 0, 2 with NUMERIC(2,0). Dates, amounts and ids pass 0, 0.
TdmFiscalOperations::TdmFiscalOperations(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdFiscalOperations::staticMetaObject;
    // The dotted path goes through the pick object to its index, so the table keeps the number of
    // the kind and not its Russian name.
    CreateSyncedParam(pd, QStringLiteral("TypeOper.ValueIndex"), 0, 2, QString(), QStringLiteral("type_oper"));
    CreateSyncedParam(pd, QStringLiteral("FrDat"), 0, 0, QString(), QStringLiteral("fr_dat"));
    CreateSyncedParam(pd, QStringLiteral("PSumm"), 0, 0, QString(), QStringLiteral("PSumm"));
    CreateSyncedParam(pd, QStringLiteral("PSummNde"), 0, 0, QString(), QStringLiteral("PSumm_NDE"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, QString(), QStringLiteral("Course"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyKod"), 0, 3, QString(), QStringLiteral("currency_kod"));
    CreateSyncedParam(pd, QStringLiteral("RegisterNum"), 0, 20, QString(), QStringLiteral("register_num"));
    CreateSyncedParam(pd, QStringLiteral("NumCheck"), 0, 9, QString(), QStringLiteral("num_check"));
    CreateSyncedParam(pd, QStringLiteral("FiscalRestID"), 0, 0, QStringLiteral("FISCAL_REST"),
                      QStringLiteral("fiscal_rest_id"));
    // The sales reports belong to the cash desk's own tables: no foreign key.
    CreateSyncedParam(pd, QStringLiteral("ReportID"), 0, 0, QString(), QStringLiteral("report_id"));
    // Naming the referenced table goes with a foreign key in the script, here
    // FK_FISCAL_OPERATIONS_CHECK.
    CreateSyncedParam(pd, QStringLiteral("FinCheckId"), 0, 0, QStringLiteral("FIN_CHECK"),
                      QStringLiteral("fin_check_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 2, QString(), QStringLiteral("type_opl"));
    // The column is called ftype, unlike the property, so SQL written by hand has to use that
    // name.
    CreateSyncedParam(pd, QStringLiteral("TypeRec"), 0, 2, QString(), QStringLiteral("ftype"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, QString(), QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("RegCount"), 0, 9, QString(), QStringLiteral("reg_count"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
}

// No column here names a referenced table, in line with the script, where FISCAL_REST has no key
// but its primary one. The script also indexes register number and currency together.
TdmFiscalRest::TdmFiscalRest(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFiscalRest::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("FrDat"), 0, 0, QString(), QStringLiteral("fr_dat"));
    CreateSyncedParam(pd, QStringLiteral("FiscalDat"), 0, 0, QString(), QStringLiteral("fiscal_dat"));
    CreateSyncedParam(pd, QStringLiteral("PSumm"), 0, 0, QString(), QStringLiteral("PSumm"));
    CreateSyncedParam(pd, QStringLiteral("PSummNde"), 0, 0, QString(), QStringLiteral("PSumm_Nde"));
    CreateSyncedParam(pd, QStringLiteral("Section"), 0, 9, QString(), QStringLiteral("Section"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyKod"), 0, 3, QString(), QStringLiteral("currency_kod"));
    CreateSyncedParam(pd, QStringLiteral("RegisterNum"), 0, 20, QString(), QStringLiteral("register_num"));
    CreateSyncedParam(pd, QStringLiteral("ScsReportID"), 0, 0, QString(), QStringLiteral("scs_report_id"));
    CreateSyncedParam(pd, QStringLiteral("RegCount"), 0, 9, QString(), QStringLiteral("reg_count"));
    CreateSyncedParam(pd, QStringLiteral("IncAmount1"), 0, 0, QString(), QStringLiteral("inc_amount_1"));
    CreateSyncedParam(pd, QStringLiteral("IncAmount2"), 0, 0, QString(), QStringLiteral("inc_amount_2"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
}

namespace {

// The rests first: an operation refers to the rest it changed (and to the
// receipt it printed, made before).
const char *const FiscalTables = R"sql(
CREATE TABLE FISCAL_REST (
    FISCAL_REST_ID NUMERIC(18,0) NOT NULL,
    FR_DAT TIMESTAMP,
    FISCAL_DAT TIMESTAMP,
    PSUMM NUMERIC(18,6),
    PSUMM_NDE NUMERIC(18,6),
    SECTION NUMERIC(9,0),
    CURRENCY_KOD VARCHAR(3),
    REGISTER_NUM VARCHAR(20),
    SCS_REPORT_ID NUMERIC(18,0),
    REG_COUNT NUMERIC(9,0),
    INC_AMOUNT_1 NUMERIC(18,6),
    INC_AMOUNT_2 NUMERIC(18,6),
    CHANGETIME TIMESTAMP,
    OWNER VARCHAR(250),
    CONSTRAINT PK_FISCAL_REST PRIMARY KEY (FISCAL_REST_ID)
);

CREATE INDEX FISCAL_REST_REGISTER ON FISCAL_REST (REGISTER_NUM, CURRENCY_KOD);

CREATE TABLE FISCAL_OPERATIONS (
    FISCAL_OPERATIONS_ID NUMERIC(18,0) NOT NULL,
    TYPE_OPER NUMERIC(2,0),
    FR_DAT TIMESTAMP,
    PSUMM NUMERIC(18,6),
    PSUMM_NDE NUMERIC(18,6),
    COURSE NUMERIC(18,6),
    CURRENCY_KOD VARCHAR(3),
    REGISTER_NUM VARCHAR(20),
    NUM_CHECK NUMERIC(9,0),
    FISCAL_REST_ID NUMERIC(18,0),
    REPORT_ID NUMERIC(18,0),
    FIN_CHECK_ID NUMERIC(18,0),
    TYPE_OPL NUMERIC(2,0),
    FTYPE NUMERIC(2,0),
    INFO VARCHAR(500),
    REG_COUNT NUMERIC(9,0),
    CHANGETIME TIMESTAMP,
    OWNER VARCHAR(250),
    CONSTRAINT PK_FISCAL_OPERATIONS PRIMARY KEY (FISCAL_OPERATIONS_ID),
    CONSTRAINT FK_FISCAL_OPERATIONS_REST FOREIGN KEY (FISCAL_REST_ID) REFERENCES FISCAL_REST (FISCAL_REST_ID),
    CONSTRAINT FK_FISCAL_OPERATIONS_CHECK FOREIGN KEY (FIN_CHECK_ID) REFERENCES FIN_CHECK (FIN_CHECK_ID)
);

CREATE INDEX FISCAL_OPERATIONS_CHECK ON FISCAL_OPERATIONS (FIN_CHECK_ID);
CREATE INDEX FISCAL_OPERATIONS_REPORT ON FISCAL_OPERATIONS (REPORT_ID);
)sql";

} // namespace

void RegisterFiscalRecords()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call arriving from within the registration returns at once
    // and registers nothing twice.
    registered = true;
    // Operations get an empty caption, while the rests bring their own.
    RegisterPDClass(TpdFiscalOperations::Class(), QString());
    RegisterPDClass(TpdFiscalRest::Class(), TpdFiscalRest::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFiscalOperations::Class(), TdmFiscalOperations::Class());
    factory->RegisterClasses(TpdFiscalRest::Class(), TdmFiscalRest::Class());
    // The operations table has a foreign key to FIN_CHECK, so the order number has to keep this
    // script behind the one creating the receipts.
    RegisterSchemaScript(QStringLiteral("finance.fiscal"), FinanceDocumentsOrder + 60, QString::fromUtf8(FiscalTables));
}
