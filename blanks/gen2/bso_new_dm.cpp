/*
 * Maps the tables bso_doc_new, bso_doc_line and bso_obj_new to objects and builds the SQL that
 * finds packs, which are rows of bso_obj_new holding a number range. A pack belongs to a document
 * line through bso_line_id, and doc_out_id names the document that has taken it. The Open...
 * methods of the pack mapper take their text from the SQL builder of the same name and run it
 * through Open. Range bounds are doubles in memory and are compared with rounded columns.
 * NoSourcePack runs its own query and first brings the three tables up to date.
 */
#include "gen2/bso_new.h"

#include "nsi/ref_nsi.h"
#include "sql/sql_session.h"

#include <cmath>

// Scales the value, rounds it to the nearest integer and prints it as a raw TObjectID, so numbers
// reach the SQL in the same format as ids. The scaled value must fit in a long long, because
// llround gives no usable result beyond that.
QString BsoNewNumberSQL(double value)
{
    return IDToStr(TObjectID::fromRaw(std::llround(value * double(TObjectID::Scale))));
}

// Drops the time of day and returns bare text; callers put the quotes around it.
QString BsoNewDateSQL(TDateTime date)
{
    return date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

void SyncBlankGen2Tables(TDMSession *session)
{
    // The cast is unchecked, so the session must supply a TSQLObjectBase mapper for each class
    // listed here.
    for (const TPDClass *pdClass : {&TpdBSODocNew::Class(), &TpdBSODocLine::Class(), &TpdBSOObjNew::Class()})
        static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass))->SyncStructure(nullptr, nullptr);
}

// --- documents ---

void TdmBsoDocNew::DeclareColumns()
{
    // The inherited columns come from the base call; without it only the columns listed below
    // would be declared here.
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdBSODocNew::staticMetaObject;
    // Ties a property of the class to a table column. A size is passed only for Info and Owner,
    // and ref names the table an id column points to.
    const auto column = [&](const char *property, const char *name, int size = 0, const char *ref = nullptr) {
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, ref ? QString::fromLatin1(ref) : QString(),
                          QString::fromLatin1(name));
    };
    column("DatWire", "dat_wire");
    column("NumReg", "num_reg");
    column("DocID", "doc_id");
    column("DatReg", "dat_reg");
    column("OrgSrcID", "org_src_id", 0, "ORG");
    column("OrgTgtID", "org_tgt_id", 0, "ORG");
    column("MolSrcID", "mol_src_id", 0, "EMPLOYES");
    column("MolTgtID", "mol_tgt_id", 0, "EMPLOYES");
    column("PdrSrcID", "pdr_src_id", 0, "PDR");
    column("PdrTgtID", "pdr_tgt_id", 0, "PDR");
    column("PCount", "pcount");
    column("PSum", "psum");
    column("PSumOld", "psum_old");
    column("CurrencyId", "currency_id");
    column("ReasonWoffID", "REASON_WOFF_ID", 0, "BSO_REASON_WOFF");
    column("Info", "Info", 250);
    column("Owner", "owner", 32);
    column("ChangeTime", "Changetime");
    column("BalanceArticleDtID", "balance_article_dt_id", 0, "fin_balance_article");
    column("BalanceArticleKtID", "balance_article_kt_id", 0, "fin_balance_article");
    column("FinAnalyticsID", "fin_analytics_id", 0, "fin_analytics");
    column("IsChecked", "is_checked");
}

// Returns a fragment starting with "and", so it can only be appended to a query that already has a
// where clause.
QString TdmBsoDocNew::GetTreeCondition(TObjectID treeID)
{
    return QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") +
           IDToStr(treeID) + QLatin1Char(')');
}

// --- lines ---

void TdmBSODocLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdBSODocLine::staticMetaObject;
    const auto column = [&](const char *property, const char *name, int size = 0, const char *ref = nullptr) {
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, ref ? QString::fromLatin1(ref) : QString(),
                          QString::fromLatin1(name));
    };
    column("Series", "Series", 20);
    column("Info", "Info", 250);
    // The bounds are stored as numbers and as strings; the range queries in this code compare only
    // the numeric columns.
    column("StartNum", "start_num");
    column("EndNum", "end_num");
    column("StartNumStr", "start_num_str", 20);
    column("EndNumStr", "end_num_str", 20);
    column("OrgID", "org_id", 0, "ORG");
    column("MolID", "mol_id", 0, "EMPLOYES");
    column("PdrID", "pdr_id", 0, "PDR");
    column("PCount", "pcount");
    column("Cost", "cost");
    column("CostOld", "cost_old");
    column("DocTypeID", "type_id", 0, "BSO_TYPE");
    column("LengthNum", "length_num");
    column("BSOObjOutID", "bso_obj_out_id");
}

// Selects packs that cover the whole range by themselves and are either free or already taken by
// the document that owns lineID, so a line can be checked again after its document has taken the
// pack. For 120 to 130, a pack 101 to 200 matches, but 101 to 125 does not, even if another pack
// continues from 126.
QString TdmBSODocLine::NoSourcePackSQL(const QString &series, double start, double end, TDateTime date, TObjectID pdrID,
                                       TObjectID molID, TObjectID orgID, TObjectID lineID, TObjectID typeID)
{
    QString sql = QStringLiteral("select a.* from bso_obj_new a, bso_doc_line b, bso_doc_new c where c.BSO_DOC_ID "
                                 "=b.DOC_ID  and b.BSO_LINE_ID=a.BSO_LINE_ID  and (a.doc_out_id is null or "
                                 "a.doc_out_id=0 or a.doc_out_id in(select d.DOC_ID from bso_doc_line d where "
                                 "d.BSO_LINE_ID=") +
                  IDToStr(lineID) + QStringLiteral(")) ");
    sql += QStringLiteral(" and round(a.start_num)<=") + BsoNewNumberSQL(start) +
           QStringLiteral(" and round(a.end_num)>=") + BsoNewNumberSQL(end);
    // A null or empty argument adds no condition, so it widens the search instead of matching
    // empty values.
    if (!orgID.isNull())
        sql += QStringLiteral(" and b.org_id=") + IDToStr(orgID);
    if (!pdrID.isNull())
        sql += QStringLiteral(" and b.pdr_id=") + IDToStr(pdrID);
    if (!molID.isNull())
        sql += QStringLiteral(" and b.mol_id=") + IDToStr(molID);
    if (!date.isEmpty())
        sql += QStringLiteral(" and c.dat_reg<='") + BsoNewDateSQL(date) + QLatin1Char('\'');
    // The placeholder exists only for a non-empty series; NoSourcePack binds the value under the
    // same test, and the two must stay in step.
    if (!series.isEmpty())
        sql += QStringLiteral(" and b.series=:series");
    if (!typeID.isNull())
        sql += QStringLiteral(" and b.type_id=") + IDToStr(typeID);
    return sql;
}

// Returns true when no single pack covers the range, so true is the negative answer for the
// caller.
bool TdmBSODocLine::NoSourcePack(const QString &series, double start, double end, TDateTime date, TObjectID pdrID,
                                 TObjectID molID, TObjectID orgID, TObjectID lineID, TObjectID typeID)
{
    // The query joins all three tables, so their structure is synchronised before it runs.
    SyncBlankGen2Tables(Session());
    QVariantMap values;
    if (!series.isEmpty())
        values.insert(QStringLiteral("series"), series);
    std::unique_ptr<TSQLQuery> query =
        SelectApart(this, NoSourcePackSQL(series, start, end, date, pdrID, molID, orgID, lineID, typeID), values);
    return query->IsEmpty();
}

// --- packs ---

TdmBsoObjNew::TdmBsoObjNew(TDMSession *session) : TBsoGen2Mapper(session)
{
    const QMetaObject *pd = &TpdBSOObjNew::staticMetaObject;
    const auto column = [&](const char *property, const char *name, int size = 0, const char *ref = nullptr) {
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, ref ? QString::fromLatin1(ref) : QString(),
                          QString::fromLatin1(name));
    };
    column("PCount", "pcount");
    // Null or zero here marks a pack that no document has taken.
    column("DocOutID", "doc_out_id", 0, "BSO_DOC_NEW");
    column("StartNum", "start_num");
    column("EndNum", "end_num");
    column("StartNumStr", "start_num_str", 20);
    column("EndNumStr", "end_num_str", 20);
    column("ChildID", "child_id", 0, "bso_obj_new");
    column("BSOLineID", "bso_line_id", 0, "bso_doc_line");
    column("ChangeTime", "Changetime");
    column("Owner", "owner", 32);
}

// Common end point of the Open... methods. The map carries values for named placeholders; only
// OpenOverlapping passes any.
void TdmBsoObjNew::Open(const QString &sql, const QVariantMap &values)
{
    OpenSelect(this, sql, values);
}

namespace {

// Starts with "and" and keeps its own parentheses, so the "or" cannot loosen the conditions before
// it.
const QString FreeTest = QStringLiteral(" and (doc_out_id is null or doc_out_id=0)");

QString LinesOfDoc(TObjectID docID)
{
    return QStringLiteral(" where bso_line_id in (select bso_line_id from bso_doc_line where doc_id=") +
           IDToStr(docID) + QLatin1Char(')');
}

} // namespace

// Like the other builders, this relies on GetSelectAllSQL ending at the table name, with no where
// clause or alias of its own.
QString TdmBsoObjNew::ByChildSQL(TObjectID packID)
{
    return GetSelectAllSQL() + QStringLiteral(" where child_id=") + IDToStr(packID);
}

// Finds the free pack of the same line that ends just before number: for 101 it looks for an end
// of 100.
QString TdmBsoObjNew::LeftNeighbourSQL(TObjectID lineID, double number)
{
    return GetSelectAllSQL() + QStringLiteral(" where round(end_num)=") + BsoNewNumberSQL(number - 1) +
           QStringLiteral(" and bso_line_id =") + IDToStr(lineID) + FreeTest;
}

// Mirror of the left search: for 200 it looks for a free pack starting at 201.
QString TdmBsoObjNew::RightNeighbourSQL(TObjectID lineID, double number)
{
    return GetSelectAllSQL() + QStringLiteral(" where round(start_num)=") + BsoNewNumberSQL(number + 1) +
           QStringLiteral(" and bso_line_id =") + IDToStr(lineID) + FreeTest;
}

QString TdmBsoObjNew::FreeSQL()
{
    // The "or" has no parentheses, so a condition appended with "and" would restrict only the zero
    // half.
    return GetSelectAllSQL() + QStringLiteral(" where doc_out_id is null or doc_out_id=0");
}

// Joins each pack to its line and that line's document, keeping documents in status 2, 4 or 6.
// Only a null doc_out_id passes here; null filters are left out.
QString TdmBsoObjNew::FreeByMolPdrSQL(TObjectID molID, TObjectID pdrID, TDateTime date)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(",bso_doc_line, bso_doc_new where ") +
                  QStringLiteral("bso_obj_new") +
                  QStringLiteral(".bso_line_id=bso_doc_line.bso_line_id and bso_doc_line.doc_id=bso_doc_new.bso_doc_id "
                                 "and bso_obj_new.doc_out_id is null  and bso_doc_new.status in(2,4,6)");
    if (!molID.isNull())
        sql += QStringLiteral(" and bso_doc_line.mol_id=") + IDToStr(molID);
    if (!pdrID.isNull())
        sql += QStringLiteral(" and bso_doc_line.pdr_id=") + IDToStr(pdrID);
    if (!date.isEmpty())
        sql += QStringLiteral(" and bso_doc_new.dat_reg<='") + BsoNewDateSQL(date) + QLatin1Char('\'');
    return sql;
}

// Same join and status test as FreeByMolPdrSQL, but narrowed by the organisation on the line.
QString TdmBsoObjNew::FreeByOrgSQL(TObjectID orgID, TDateTime date)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(", bso_doc_line, bso_doc_new where ") +
                  QStringLiteral("bso_obj_new") +
                  QStringLiteral(".bso_line_id=bso_doc_line.bso_line_id and bso_doc_line.doc_id=bso_doc_new.bso_doc_id "
                                 "and bso_obj_new.doc_out_id is null  and bso_doc_new.status in(2,4,6)");
    if (!orgID.isNull())
        sql += QStringLiteral(" and bso_doc_line.org_id=") + IDToStr(orgID);
    if (!date.isEmpty())
        sql += QStringLiteral(" and bso_doc_new.dat_reg<='") + BsoNewDateSQL(date) + QLatin1Char('\'');
    return sql;
}

QString TdmBsoObjNew::ByDocLinesSQL(TObjectID docID)
{
    return GetSelectAllSQL() + LinesOfDoc(docID);
}

QString TdmBsoObjNew::ByLineSQL(TObjectID lineID)
{
    return GetSelectAllSQL() + QStringLiteral(" where bso_line_id=") + IDToStr(lineID);
}

QString TdmBsoObjNew::ByDocOutSQL(TObjectID docID)
{
    return GetSelectAllSQL() + QStringLiteral(" where doc_out_id=") + IDToStr(docID);
}

// Plain union removes duplicate rows, so a pack that satisfies both halves is returned once.
QString TdmBsoObjNew::ByDocOutOrLinesSQL(TObjectID docID)
{
    return ByDocOutSQL(docID) + QStringLiteral(" union ") + ByDocLinesSQL(docID);
}

// Finds packs taken by the document whose exact range no longer appears among its lines. If a pack
// is 101 to 150 and the line now reads 101 to 140, no line ends at 150, the first subquery is
// empty and the pack is returned. A line of 101 to 150 makes both tests fail.
QString TdmBsoObjNew::StaleIssuedSQL(TObjectID docID)
{
    const QString doc = IDToStr(docID);
    // The alias lets the subqueries reach the pack's bounds, since bso_doc_line has columns with
    // the same names.
    return GetSelectAllSQL() + QStringLiteral(" a where doc_out_id=") + doc +
           QStringLiteral(" and (round(start_num) not in (select round(start_num) from bso_doc_line where doc_id=") +
           doc + QStringLiteral(" and round(end_num)=round(a.end_num)) ") +
           QStringLiteral("or round(end_num) not in (select round(end_num) from bso_doc_line where doc_id=") + doc +
           QStringLiteral(" and round(start_num)=round(a.start_num)))");
}

// Two ranges overlap when the pack starts inside the given range or the range starts inside the
// pack. For 120 to 130, a pack 125 to 140 meets the first test and 101 to 125 the second, while
// 131 to 140 meets neither. Shared end numbers count as overlap, and start must not exceed end.
QString TdmBsoObjNew::OverlappingSQL(double start, double end, TObjectID lineID, TObjectID typeID)
{
    const QString a = BsoNewNumberSQL(start);
    const QString b = BsoNewNumberSQL(end);
    QString sql = GetSelectAllSQL() + QStringLiteral(" where ((round(start_num) between ") + a +
                  QStringLiteral(" and ") + b + QStringLiteral(") or (") + a +
                  QStringLiteral(" between round(start_num) and round(end_num))) and bso_line_id in (select "
                                 "bso_line_id from bso_doc_line where series=:series");
    // The type is a column of the line, so this goes inside the subquery, before its closing
    // parenthesis.
    if (!typeID.isNull())
        sql += QStringLiteral(" and type_id=") + IDToStr(typeID);
    sql += QLatin1Char(')');
    // Leaves out the line's own packs, so a line does not collide with itself; a null lineID
    // checks against every line.
    if (!lineID.isNull())
        sql += QStringLiteral("  and bso_line_id<>") + IDToStr(lineID);
    return sql;
}

void TdmBsoObjNew::OpenByChild(TObjectID packID)
{
    Open(ByChildSQL(packID));
}

void TdmBsoObjNew::OpenLeftNeighbour(TObjectID lineID, double number)
{
    Open(LeftNeighbourSQL(lineID, number));
}

void TdmBsoObjNew::OpenRightNeighbour(TObjectID lineID, double number)
{
    Open(RightNeighbourSQL(lineID, number));
}

void TdmBsoObjNew::OpenFree()
{
    Open(FreeSQL());
}

void TdmBsoObjNew::OpenFreeByMolPdr(TObjectID molID, TObjectID pdrID, TDateTime date)
{
    Open(FreeByMolPdrSQL(molID, pdrID, date));
}

void TdmBsoObjNew::OpenFreeByOrg(TObjectID orgID, TDateTime date)
{
    Open(FreeByOrgSQL(orgID, date));
}

void TdmBsoObjNew::OpenByDocLines(TObjectID docID)
{
    Open(ByDocLinesSQL(docID));
}

void TdmBsoObjNew::OpenByLine(TObjectID lineID)
{
    Open(ByLineSQL(lineID));
}

void TdmBsoObjNew::OpenByDocOut(TObjectID docID)
{
    Open(ByDocOutSQL(docID));
}

void TdmBsoObjNew::OpenByDocOutOrLines(TObjectID docID)
{
    Open(ByDocOutOrLinesSQL(docID));
}

// Compares with the lines stored in the database, so changed lines must be saved before this is
// called.
void TdmBsoObjNew::OpenStaleIssued(TObjectID docID)
{
    Open(StaleIssuedSQL(docID));
}

void TdmBsoObjNew::OpenOverlapping(const QString &series, double start, double end, TObjectID lineID, TObjectID typeID)
{
    // The series is bound even when empty, because this query always contains the placeholder.
    Open(OverlappingSQL(start, end, lineID, typeID), {{QStringLiteral("series"), series}});
}
