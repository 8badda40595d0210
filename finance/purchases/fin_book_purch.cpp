/*
 * Implements the purchases book and its lines: editing the year and month through the one stored
 * date, creating pick lists on demand, and binding properties to columns. A pick is stored as its
 * position in a name list, so the lists, the column declarations and the table script have to
 * change together. RegisterPurchasesBook joins the parts by registering the classes, pairing them
 * with mappers and handing over the script.
 */
#include "purchases/fin_book_purch.h"

#include "db/db_schema.h"
#include "finance_schema.h"

#include <QDate>

const QStringList &TpdFinEntBookPurchasesDoc::TypeBookNames()
{
    // The order is stored data: type_book keeps the position, so "Сводная" is saved as 1. New
    // kinds go at the end, since inserting or reordering would change the meaning of rows already
    // written.
    static const QStringList names{QStringLiteral("Отдельная"), QStringLiteral("Сводная")};
    return names;
}

TPickObject *TpdFinEntBookPurchasesDoc::TypeBook()
{
    // Created on the first request and then kept, so an index set through one call is still there
    // on the next.
    if (!m_typeBook)
        m_typeBook = TPickObject::CreateWithNames(this, TypeBookNames());
    return m_typeBook;
}

int TpdFinEntBookPurchasesDoc::YearOrToday() const
{
    // Gives SetFMonth a year to work with when the book has no date yet.
    return Dat().isEmpty() ? QDate::currentDate().year() : Dat().date().year();
}

int TpdFinEntBookPurchasesDoc::FYear() const
{
    // An undated book reports 0, which no real year or month equals, so the first real value
    // passed to SetFYear or SetFMonth is not mistaken for the current one.
    return Dat().isEmpty() ? 0 : Dat().date().year();
}

int TpdFinEntBookPurchasesDoc::FMonth() const
{
    return Dat().isEmpty() ? 0 : Dat().date().month();
}

void TpdFinEntBookPurchasesDoc::SetFMonth(int value)
{
    // The comparison comes before the range check, so on an undated book a value of 0 returns
    // quietly, while on a dated one it raises.
    if (!IsIdle() || value == FMonth())
        return;
    // Checked before the date is built, because QDate raises nothing for a month such as 13 and
    // just yields an invalid date.
    if (value < 1 || value > 12)
        throw Exception(QStringLiteral("Некорректный месяц"));
    // A book dated in March 2023 and given 5 moves to the first of May 2023; an undated one takes
    // the current year.
    SetDat(TDateTime::fromDate(QDate(YearOrToday(), value, 1)));
}

void TpdFinEntBookPurchasesDoc::SetFYear(int value)
{
    if (!IsIdle() || value == FYear())
        return;
    // The year setter keeps the month, or borrows the current one if there is no date.
    const int month = Dat().isEmpty() ? QDate::currentDate().month() : Dat().date().month();
    const QDate first(value, month, 1);
    // Day 1 exists in each month, so only the year can fail here. QDate has no year 0, so 0 on a
    // dated book raises, and the throw leaves Dat as it was.
    if (!first.isValid())
        throw Exception(QStringLiteral("Некорректный год"));
    SetDat(TDateTime::fromDate(first));
}

const TPDClass *TpdFinEntBookPurchasesDoc::LineClass()
{
    // Must name the class whose DocClass returns this book, as the two sides refer to each other.
    return &TpdFinEntBookPurchasesDocLine::Class();
}

const QStringList &TpdFinEntBookPurchasesDocLine::KodOperNames()
{
    // The leading entry shifts the codes so that index and code agree: "3" sits at index 3 and is
    // stored in kod_oper as 3.
    static const QStringList names{QString(),           QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    return names;
}

TPickObject *TpdFinEntBookPurchasesDocLine::KodOper()
{
    if (!m_kodOper)
        m_kodOper = TPickObject::CreateWithNames(this, KodOperNames());
    return m_kodOper;
}

void TdmFinEntBookPurchasesDoc::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    // Properties are bound by name as strings, so the compiler does not notice a renamed
    // Q_PROPERTY; the text here has to be changed by hand.
    const QMetaObject *pd = &TpdFinEntBookPurchasesDoc::staticMetaObject;
    const QString none;
    // The two numbers mirror the column in the script, decimals first and then size: 0 and 9 for
    // NUMERIC(9,0), 0 and 500 for VARCHAR(500).
    CreateSyncedParam(pd, QStringLiteral("NumAll"), 0, 9, none, QStringLiteral("num_all"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, none, QStringLiteral("info"));
    // The path goes through the pick to its index, since TypeBook itself has no setter. The column
    // holds one digit, which limits the list to indexes 0 to 9.
    CreateSyncedParam(pd, QStringLiteral("TypeBook.ValueIndex"), 0, 1, none, QStringLiteral("type_book"));
    // The table named here matches the script's foreign key from shema_id to base_nsi.
    CreateSyncedParam(pd, QStringLiteral("ShemaID"), 0, 0, QStringLiteral("BASE_NSI"), QStringLiteral("shema_id"));
}

void TdmFinEntBookPurchasesDocLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntBookPurchasesDocLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("KodOper.ValueIndex"), 0, 1, none, QStringLiteral("kod_oper"));
    CreateSyncedParam(pd, QStringLiteral("BuyDat"), 0, 0, none, QStringLiteral("buy_dat"));
    CreateSyncedParam(pd, QStringLiteral("DocDat"), 0, 0, none, QStringLiteral("doc_dat"));
    CreateSyncedParam(pd, QStringLiteral("DocNum"), 0, 150, none, QStringLiteral("doc_num"));
    CreateSyncedParam(pd, QStringLiteral("CustomDat"), 0, 0, none, QStringLiteral("custom_dat"));
    CreateSyncedParam(pd, QStringLiteral("CustomNum"), 0, 50, none, QStringLiteral("custom_num"));
    CreateSyncedParam(pd, QStringLiteral("NdsDat"), 0, 0, none, QStringLiteral("nds_dat"));
    CreateSyncedParam(pd, QStringLiteral("NdsPayDat"), 0, 0, none, QStringLiteral("nds_pay_dat"));
    CreateSyncedParam(pd, QStringLiteral("NdsNum"), 0, 50, none, QStringLiteral("nds_num"));
    CreateSyncedParam(pd, QStringLiteral("SalerName"), 0, 250, none, QStringLiteral("saler_name"));
    CreateSyncedParam(pd, QStringLiteral("SalerUnn"), 0, 10, none, QStringLiteral("saler_unn"));
    // Amounts keep 6 decimals of 18 digits, which leaves 12 before the point, as in NUMERIC(18,6).
    CreateSyncedParam(pd, QStringLiteral("PsumAll"), 6, 18, none, QStringLiteral("psum_all"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds10"), 6, 18, none, QStringLiteral("psum_nds10"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds20"), 6, 18, none, QStringLiteral("psum_nds20"));
    CreateSyncedParam(pd, QStringLiteral("PsumNdsRetail"), 6, 18, none, QStringLiteral("psum_nds_retail"));
    CreateSyncedParam(pd, QStringLiteral("SchemaName"), 0, 20, none, QStringLiteral("schema_name"));
}

namespace {

// Each table is created before its keys and index. The column names must match the strings in the
// DeclareColumns methods. A line's doc_id has an index but no foreign key, so the database itself
// does not check that the book exists.
const char PurchasesBookTablesScript[] = R"sql(
CREATE TABLE fin_book_purch (
  fin_book_purch_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  num_all NUMERIC(9,0),
  info VARCHAR(500),
  type_book NUMERIC(1,0),
  shema_id NUMERIC(18,0),
  PRIMARY KEY (fin_book_purch_id));
ALTER TABLE fin_book_purch ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_book_purch ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_book_purch ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_book_purch ADD FOREIGN KEY (shema_id) REFERENCES base_nsi;
CREATE INDEX fin_book_purch_dat ON fin_book_purch (Dat);
CREATE TABLE fin_book_purch_line (
  fin_book_purch_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  kod_oper NUMERIC(1,0),
  buy_dat TIMESTAMP,
  doc_dat TIMESTAMP,
  doc_num VARCHAR(150),
  custom_dat TIMESTAMP,
  custom_num VARCHAR(50),
  nds_dat TIMESTAMP,
  nds_pay_dat TIMESTAMP,
  nds_num VARCHAR(50),
  saler_name VARCHAR(250),
  saler_unn VARCHAR(10),
  psum_all NUMERIC(18,6),
  psum_nds10 NUMERIC(18,6),
  psum_nds20 NUMERIC(18,6),
  psum_nds_retail NUMERIC(18,6),
  schema_name VARCHAR(20),
  PRIMARY KEY (fin_book_purch_line_id));
ALTER TABLE fin_book_purch_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
CREATE INDEX fin_book_purch_line_doc ON fin_book_purch_line (doc_id);
)sql";

} // namespace

void RegisterPurchasesBook()
{
    RegisterPDClass(TpdFinEntBookPurchasesDoc::Class(), QStringLiteral("Книга покупок"));
    RegisterPDClass(TpdFinEntBookPurchasesDocLine::Class(), QStringLiteral("Линия книги покупок"));
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Pairs each stored class with its own mapper; a new stored class needs such a pair as well as
    // its RegisterPDClass call.
    factory->RegisterClasses(TpdFinEntBookPurchasesDoc::Class(), TdmFinEntBookPurchasesDoc::Class());
    factory->RegisterClasses(TpdFinEntBookPurchasesDocLine::Class(), TdmFinEntBookPurchasesDocLine::Class());
    // The script's foreign keys point at process_status, flow_process_in, flow_condition and
    // base_nsi, so those tables have to exist by the time this order value lets it run.
    RegisterSchemaScript(QStringLiteral("finance.purchases"), FinanceDocumentsOrder + 52,
                         QString::fromUtf8(PurchasesBookTablesScript));
}
