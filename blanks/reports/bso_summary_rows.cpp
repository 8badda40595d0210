/*
 * Builds the two blank summaries: a mapper composes one select, the list loads its rows, and
 * FoldRows then reshapes them in memory. The movement select is a union of four numbered sections,
 * and folding moves each section's ranges into their own columns on shared rows. The written-off
 * select gives one row per part, and folding adds its count to a column chosen by the blank type.
 * Both folds compare neighbouring rows, so they depend on the order by clauses of the statements.
 * Opening starts with the settings question, and a refusal leaves the list empty.
 */
#include "reports/bso_summary_rows.h"

// The packs' inline reference accessors need the whole document class.
#include "docs/bso_doc.h"
#include "nsi/ref_nsi.h"
#include "settings/bso_settings.h"
#include "sql/sql_session.h"

// --- TpdBsoObjMoveResult ---

TObjectID TpdBsoObjMoveResult::RootID()
{
    // Climbs one level per pass and stores each step in ParentId, so a later call starts from the
    // level already reached. With pack 30 cut from 20 and 20 from 10, a row whose parent is 30
    // ends with ParentId 10. A row without a parent returns its null ParentId.
    while (TpdBSOObj *parent = Parent()) {
        if (parent->ParentID().isNull())
            break;
        SetParentId(parent->ParentID());
    }
    return ParentId();
}

QString TpdBsoObjMoveResult::BSOTypeCodeSim()
{
    TpdBSOType *type = BSOType();
    return type ? type->CodeSim() : QString();
}

void TpdBsoObjMoveResult::TakeRange(double &start, double &end, int &count)
{
    // The values are copied out before the zeroing, which lets MoveInto use one row as both source
    // and target. The zero count also marks the row for removal at the end of FoldRows, unless
    // another range lands on it.
    start = m_startNum;
    end = m_endNum;
    count = m_pcount;
    SetStartNum(0);
    SetEndNum(0);
    SetPcount(0);
}

// --- folding the movement rows ---

namespace {

using Row = TpdBsoObjMoveResult;

// The three setters choose the column group that receives the range. Source and target may be the
// same row: TakeRange has emptied the source before the first setter runs, so the new values are
// not wiped afterwards.
void MoveInto(Row *target, Row *source, void (Row::*setStart)(double), void (Row::*setEnd)(double),
              void (Row::*setCount)(int))
{
    double start = 0;
    double end = 0;
    int count = 0;
    source->TakeRange(start, end, count);
    (target->*setStart)(start);
    (target->*setEnd)(end);
    (target->*setCount)(count);
}

} // namespace

// Packs the ranges of a blank type upwards, so that its first row holds the first range of each
// kind, its second row the second, and so on. For example, opening 1–100, disposal 1–10, closing
// 11–100, receipt 101–200 and closing 101–200 become two rows: the first has all four kinds, the
// second only closing 101–200. The three rows left over have no counts and are freed.
void TpdBsoObjMoveResultList::FoldRows()
{
    const int count = GetCount();
    if (count < 2)
        return;
    // Each counter is the index of the row that takes the next range of its kind. A counter grows
    // by at most one per row, so it never passes the row being read, and a target's own range has
    // been dealt with before it is written to.
    int open = 0;
    int in = 0;
    int out = 0;
    int end = 0;
    Row *first = Item(0);
    if (first->DocTypeForRep() == Row::Opening) {
        ++open;
    } else if (first->DocTypeForRep() == Row::Receipt) {
        MoveInto(Item(in), first, &Row::SetStartNumIn, &Row::SetEndNumIn, &Row::SetPcountIn);
        ++in;
    }
    for (int c = 1; c < count; ++c) {
        Row *row = Item(c);
        // Rows arrive grouped by type, so a change of type starts a new block and all four
        // counters jump to its first row.
        if (row->BSOTypeId() != Item(c - 1)->BSOTypeId())
            open = in = out = end = c;
        switch (row->DocTypeForRep()) {
        case Row::Opening:
            // An opening range already uses the plain StartNum, EndNum and Pcount columns, so a
            // row standing at its own target needs no move.
            if (c != open)
                MoveInto(Item(open), row, &Row::SetStartNum, &Row::SetEndNum, &Row::SetPcount);
            ++open;
            break;
        case Row::Receipt:
            MoveInto(Item(in), row, &Row::SetStartNumIn, &Row::SetEndNumIn, &Row::SetPcountIn);
            ++in;
            break;
        case Row::Disposal: {
            Row *previous = out > 0 ? Item(out - 1) : nullptr;
            // A new disposal range starts unless the numbers adjoin and both come from the same
            // top pack. The root test is last because it may load parent packs and changes
            // ParentId. Whole numbers in a double are exact up to 2^53, so the + 1 comparison
            // needs no tolerance.
            if (!previous || previous->EndNumOut() + 1 != row->StartNum() || previous->RootID() != row->RootID()) {
                Row *target = Item(out);
                const TObjectID parent = row->ParentId();
                MoveInto(target, row, &Row::SetStartNumOut, &Row::SetEndNumOut, &Row::SetPcountOut);
                // The target may have been loaded as another kind of row with a different parent.
                // It has to take over the disposal's parent, because the next disposal compares
                // its root with the root of this row.
                target->SetParentId(parent);
                ++out;
            } else {
                // Extends the previous range instead of using a new row, so the counter stays put.
                // Disposal 1–10 with 10 blanks followed by 11–15 with 5 becomes 1–15 with 15; the
                // emptied row is freed below.
                double start = 0;
                double last = 0;
                int blanks = 0;
                row->TakeRange(start, last, blanks);
                previous->SetEndNumOut(last);
                previous->SetPcountOut(previous->PcountOut() + blanks);
            }
            break;
        }
        case Row::Closing:
            MoveInto(Item(end), row, &Row::SetStartNumEnd, &Row::SetEndNumEnd, &Row::SetPcountEnd);
            ++end;
            break;
        default: break;
        }
    }
    // Runs backwards so that removing a row does not shift the ones still to be checked. Only the
    // counts decide: a range with numbers but a count of 0 does not keep its row.
    for (int i = GetCount() - 1; i >= 0; --i) {
        Row *row = Item(i);
        if (row->Pcount() == 0 && row->PcountIn() == 0 && row->PcountOut() == 0 && row->PcountEnd() == 0)
            row->Free();
    }
}

TpdBsoObjMoveResultList *TpdBsoObjMoveResultList::CreateByFilter(TFWObject *session, TPDList *orgs, TPDList *pdrs,
                                                                 TPDList *types, TPDList *airlines,
                                                                 const QString &condition, TDateTime from, TDateTime to)
{
    // The list stays owned here until release() hands it to the caller, so an exception on the way
    // does not leak it. After a refusal the caller gets an empty list, not null.
    auto list = MakeOwned(TFWObject::Create<TpdBsoObjMoveResultList>(session));
    IDMInterface *dm = list->GetDMInterface(&TpdBsoObjMoveResult::Class());
    auto *mapper = dynamic_cast<TdmBsoObjMoveResult *>(dm);
    if (!mapper)
        throw Exception(QStringLiteral("Interface not supported"));
    if (mapper->OpenMoveResult(orgs, pdrs, from, to, types, condition, airlines)) {
        list->LoadItems(&TpdBsoObjMoveResult::Class(), dm);
        list->FoldRows();
    }
    return list.release();
}

// --- the written-off summary ---

TBsoOutColumn BsoOutColumnOf(const QString &codeSim)
{
    // Built once and compared as whole texts, so "TKT 4к(а)" does not fall under "TKT 4к".
    // Cyrillic and Latin letters that look alike are different characters here, and retyping an
    // entry in the other alphabet would stop it matching.
    static const QList<QPair<QString, TBsoOutColumn>> columns = {
        {QStringLiteral("EXB 2к"), TBsoOutColumn::EXB},
        {QStringLiteral("MCO 2к"), TBsoOutColumn::MCO},
        {QStringLiteral("TKT 2к"), TBsoOutColumn::TKT2},
        {QStringLiteral("TKT 4к"), TBsoOutColumn::TKT4},
        {QStringLiteral("TKT 4к(а)"), TBsoOutColumn::TKT4a},
        // Written in Cyrillic letters throughout, as the type is kept.
        {QStringLiteral("ТКТ 4к(н)"), TBsoOutColumn::TKT4h},
        {QStringLiteral("AWB"), TBsoOutColumn::AWB},
    };
    for (const auto &column : columns) {
        if (codeSim.compare(column.first, Qt::CaseInsensitive) == 0)
            return column.second;
    }
    return TBsoOutColumn::None;
}

void TpdBsoObjOutResult::AddToColumn(TBsoOutColumn column, int count)
{
    switch (column) {
    case TBsoOutColumn::EXB: SetEXB(m_exb + count); break;
    case TBsoOutColumn::MCO: SetMCO(m_mco + count); break;
    case TBsoOutColumn::TKT2: SetTKT2(m_tkt2 + count); break;
    case TBsoOutColumn::TKT4: SetTKT4(m_tkt4 + count); break;
    case TBsoOutColumn::TKT4a: SetTKT4a(m_tkt4a + count); break;
    case TBsoOutColumn::TKT4h: SetTKT4h(m_tkt4h + count); break;
    case TBsoOutColumn::AWB: SetAWB(m_awb + count); break;
    case TBsoOutColumn::None: break;
    }
}

bool TpdBsoObjOutResult::AllCountersZero() const
{
    // FoldRows deletes the rows for which this is true. A new counter must be added here too, or
    // holders with blanks only in that column would vanish from the summary.
    return m_exb == 0 && m_mco == 0 && m_tkt2 == 0 && m_tkt4 == 0 && m_tkt4a == 0 && m_tkt4h == 0 && m_awb == 0;
}

void TpdBsoObjOutResultList::AddToColumn(TpdBsoObjOutResult *target, TpdBsoObjOutResult *source)
{
    // Target and source may be the same row, since PCount is only read. A missing or unlisted type
    // counts nowhere.
    TpdBSOType *type = source->BSOType();
    target->AddToColumn(type ? BsoOutColumnOf(type->CodeSim()) : TBsoOutColumn::None, source->PCount());
}

// Keeps the first row of each run with equal MolID and OrgID and adds the rest of the run to it.
// Rows of 5 "EXB 2к" and 3 "AWB" for one holder leave one row with EXB 5 and AWB 3.
void TpdBsoObjOutResultList::FoldRows()
{
    if (GetCount() == 0)
        return;
    TpdBsoObjOutResult *current = OutItem(0);
    // The first row of a run must count its own blanks too, as loading fills only PCount and
    // leaves the columns at 0.
    AddToColumn(current, current);
    int i = 1;
    while (i < GetCount()) {
        TpdBsoObjOutResult *next = OutItem(i);
        if (next->MolID() != current->MolID() || next->OrgID() != current->OrgID()) {
            AddToColumn(next, next);
            current = next;
            ++i;
        } else {
            AddToColumn(current, next);
            // Free() takes the row out of the list, so the next one moves to index i and i must
            // not advance.
            next->Free();
        }
    }
    // Removes holders whose blanks were all of unlisted types, going backwards so the remaining
    // indexes stay valid.
    for (int k = GetCount() - 1; k >= 0; --k) {
        if (OutItem(k)->AllCountersZero())
            OutItem(k)->Free();
    }
}

TpdBsoObjOutResultList *TpdBsoObjOutResultList::CreateByFilter(TFWObject *session, TPDList *orgs, TPDList *pdrs,
                                                               TPDList *mols, TPDList *airlines, TDateTime from,
                                                               TDateTime to)
{
    auto list = MakeOwned(TFWObject::Create<TpdBsoObjOutResultList>(session));
    IDMInterface *dm = list->GetDMInterface(&TpdBsoObjOutResult::Class());
    auto *mapper = dynamic_cast<TdmBsoObjOutResult *>(dm);
    if (!mapper)
        throw Exception(QStringLiteral("Interface not supported"));
    if (mapper->OpenOutResult(orgs, pdrs, mols, airlines, from, to)) {
        list->LoadItems(&TpdBsoObjOutResult::Class(), dm);
        list->FoldRows();
    }
    return list.release();
}

// --- statements ---

namespace {

// " and " + the identifier condition of the list on the column; empty for
// none.
QString AndIn(TPDList *list, const QString &column)
{
    const QString clause = list ? MakeIDInClause(list, column) : QString();
    return clause.isEmpty() ? QString() : QStringLiteral(" and ") + clause;
}

QString OrIn(TPDList *list, const QString &column, QStringList &parts)
{
    // Collects bare conditions without a leading " and ", so that the caller can join them with "
    // or ". A null list adds nothing.
    const QString clause = list ? MakeIDInClause(list, column) : QString();
    if (!clause.isEmpty())
        parts << clause;
    return clause;
}

QString SessionDate(TDMSession *session, TDateTime date)
{
    return session->DateToStrSession(date);
}

} // namespace

TBsoFlowTest BsoDisposalFlowTest(TDMSession *session)
{
    QStringList types;
    // Either setting may be missing, and the test then uses the other alone. Identifiers 12 and 15
    // give "c.flow_type_id in (12,15)". The text expects the calling statement to name its
    // document table b.
    for (const TObjectID id : {GetBSO4(session), GetBSO5(session)}) {
        if (!id.isNull())
            types << IDToStr(id);
    }
    if (types.isEmpty())
        return {};
    return {QStringLiteral(", flow_process_in c"),
            QStringLiteral(" and b.flow_process_in_id=c.ID and c.flow_type_id in (") + types.join(QLatin1Char(',')) +
                QLatin1Char(')')};
}

TBoundCondition TdmBsoObjOutResult::KodAviaCondition(TPDList *airlines)
{
    TBoundCondition result;
    if (!airlines || airlines->GetCount() == 0)
        return result;
    // Two airlines give " and a.kod_avia in (:kod_avia0, :kod_avia1)" with a value under each
    // name. An item that is not a TpdOrg still gets its placeholder and value, so the text and the
    // map always match.
    QStringList names;
    for (int i = 0; i < airlines->GetCount(); ++i) {
        auto *org = dynamic_cast<TpdOrg *>(airlines->GetItem(i));
        const QString name = QStringLiteral("kod_avia%1").arg(i);
        names << QLatin1Char(':') + name;
        result.values.insert(name, org ? org->GetParamValue(QStringLiteral("KODDIGITAL")) : QString());
    }
    result.text = QStringLiteral(" and a.kod_avia in (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    return result;
}

void TdmBsoObjOutResult::ReadFields(TPDObject *object)
{
    PrepareRelated();
    // The holder identifiers read here are those of the parent pack, alias d in the select. The
    // written-off part itself has none, as the statement requires its own holder columns to be
    // null.
    auto *row = static_cast<TpdBsoObjOutResult *>(object);
    row->SetPCount(ReadInteger(QStringLiteral("pcount")));
    row->SetBSOTypeID(ReadID(QStringLiteral("type_id")));
    row->SetMolID(ReadID(QStringLiteral("mol_id")));
    row->SetPdrID(ReadID(QStringLiteral("pdr_id")));
    row->SetOrgID(ReadID(QStringLiteral("org_id")));
}

QString TdmBsoObjOutResult::OutResultSQL(TPDList *orgs, TPDList *pdrs, TPDList *mols, const QString &airlineCondition,
                                         TDateTime from, TDateTime to)
{
    const TBsoFlowTest flow = BsoDisposalFlowTest(Session());
    // Here flow.table only tells whether the process table is needed; the join is written out with
    // the same alias c that flow.test uses. The join to d through parent_id leaves out parts
    // without a parent. Both period bounds are included.
    QString sql = QStringLiteral("select a.obj_id, a.PCount, a.type_id, d.MOL_ID mol_id, d.PDR_ID pdr_id, d.org_id "
                                 "from BSO_OBJ a, BSO_DOC b") +
                  (flow.table.isEmpty() ? QString() : QStringLiteral(", FLOW_PROCESS_IN c")) +
                  QStringLiteral(", bso_obj d where a.doc_create_id = b.doc_id and b.status <> 1 and a.doc_out_id is "
                                 "null and (a.pdr_id is null and a.mol_id is null and a.org_id is null) and "
                                 "b.dat_reg >= '") +
                  Date(from) + QLatin1Char('\'') + QStringLiteral(" and b.dat_reg <= '") + Date(to) +
                  QLatin1Char('\'') + QStringLiteral(" and a.parent_id=d.obj_id ") + airlineCondition + flow.test;
    // The holder lists widen each other: organisation 3 and person 7 select parts of either. The
    // brackets are needed, as a bare "or" would bypass the period and status conditions before it.
    QStringList holders;
    OrIn(orgs, QStringLiteral("d.org_id"), holders);
    OrIn(pdrs, QStringLiteral("d.pdr_id"), holders);
    OrIn(mols, QStringLiteral("d.mol_id"), holders);
    if (!holders.isEmpty())
        sql += QStringLiteral(" and (") + holders.join(QStringLiteral(" or ")) + QLatin1Char(')');
    // Organisation, subdivision column and person lead the order because FoldRows merges only
    // adjacent rows.
    return sql + QStringLiteral(" order by d.org_id, d.pdr_id, d.mol_id, a.type_id");
}

bool TdmBsoObjOutResult::OpenOutResult(TPDList *orgs, TPDList *pdrs, TPDList *mols, TPDList *airlines, TDateTime from,
                                       TDateTime to)
{
    if (!ConfirmBsoSettings(Session()))
        return false;
    const TBoundCondition airline = KodAviaCondition(airlines);
    PrepareRelated();
    OpenSelect(this, OutResultSQL(orgs, pdrs, mols, airline.text, from, to), airline.values);
    return true;
}

// --- the movement summary's mapper ---

TdmBsoObjMoveResult::TdmBsoObjMoveResult(TDMSession *session) : TSQLObject3(session)
{
    // Ties the properties to the columns of the movement select, so the names must agree with
    // MoveColumns and the doc_type_for_rep alias. The In, Out and End properties are absent
    // because FoldRows fills them.
    const QMetaObject *pd = &TpdBsoObjMoveResult::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("StartNum"), 0, 10, QString(), QStringLiteral("start_num"));
    CreateSyncedParam(pd, QStringLiteral("EndNum"), 0, 10, QString(), QStringLiteral("end_num"));
    CreateSyncedParam(pd, QStringLiteral("Pcount"), 0, 0, QString(), QStringLiteral("Pcount"));
    CreateSyncedParam(pd, QStringLiteral("BSOTypeId"), 0, 0, QStringLiteral("BSO_TYPE"), QStringLiteral("type_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("BSO_OBJ"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("DocTypeForRep"), 0, 0, QString(), QStringLiteral("doc_type_for_rep"));
}

namespace {

// Ends with a comma, as each section appends its number as the seventh column. The union is
// ordered by position, so moving a column here also means changing "order by 5, 2, 7".
const QString MoveColumns =
    QStringLiteral("select a.obj_id, a.start_num, a.end_num, a.pcount, a.type_id, a.parent_id,");

} // namespace

// Selects what was held when the given date began: created before it, with some holder set, and
// either still not out or out on that date or later. For 1 March, a pack created on 20 February
// and out on 5 March counts; one out on 28 February does not.
QString TdmBsoObjMoveResult::BalanceSection(int kind, const QString &date, const QString &filter)
{
    return MoveColumns + QString::number(kind) + QStringLiteral(" doc_type_for_rep") +
           QStringLiteral(" from bso_obj a, bso_doc b") + QStringLiteral(" where a.doc_create_id = b.doc_id ") +
           QStringLiteral(" AND (( b.status <> 1 AND a.doc_out_id IS NULL) OR (a.dat_out >= '") + date +
           QStringLiteral("'))") +
           QStringLiteral(" AND (NOT ( a.mol_id IS NULL AND a.pdr_id IS NULL AND a.org_id IS NULL ))") +
           QStringLiteral(" AND a.dat_create < '") + date + QStringLiteral("' ") + filter;
}

QString TdmBsoObjMoveResult::MoveResultSQL(TPDList *orgs, TPDList *pdrs, TDateTime from, TDateTime to, TPDList *types,
                                           const QString &condition, const QString &airlineCondition)
{
    TDMSession *session = Session();
    const QString f = SessionDate(session, from);
    const QString t = SessionDate(session, to);
    const QString oa = AndIn(orgs, QStringLiteral("a.org_id"));
    const QString pa = AndIn(pdrs, QStringLiteral("a.pdr_id"));
    const QString la = AndIn(types, QStringLiteral("a.type_id"));
    const QString &k = airlineCondition;
    // The extra condition is pasted in as it stands, so it must bring its own leading "and" and
    // refer only to a and b, the aliases common to all sections. Unlike in the written-off select,
    // organisations and pdrs narrow each other here.
    const QString filter = oa + k + pa + la + condition;

    // Without BSO1 both the process table and its test are dropped together; the table alone would
    // multiply each row by every process.
    const TObjectID bso1 = GetBSO1(session);
    const QString receipts =
        MoveColumns + QStringLiteral("2 doc_type_for_rep") + QStringLiteral(" from bso_obj a, bso_doc b") +
        (bso1.isNull() ? QString() : QStringLiteral(", flow_process_in c")) +
        QStringLiteral(" where a.doc_create_id = b.doc_id AND") + QStringLiteral(" b.status <> 1") +
        QStringLiteral(" and b.dat_reg >= '") + f + QLatin1Char('\'') + QStringLiteral(" and b.dat_reg <= '") + t +
        QLatin1Char('\'') +
        (bso1.isNull() ? QString()
                       : QStringLiteral(" and b.flow_process_in_id=c.ID and c.flow_type_id=") + IDToStr(bso1)) +
        QLatin1Char(' ') + filter;

    // Disposed parts have no holder of their own, so the shared filter with its a.org_id and
    // a.pdr_id tests would find none. The holder is tested on the parent pack instead, which is
    // joined only when such a restriction exists.
    const QString od = AndIn(orgs, QStringLiteral("d.org_id"));
    const QString pd = AndIn(pdrs, QStringLiteral("d.pdr_id"));
    const bool byParent = !od.isEmpty() || !pd.isEmpty();
    const TBsoFlowTest flow = BsoDisposalFlowTest(session);
    const QString disposals =
        MoveColumns + QStringLiteral("3 doc_type_for_rep") + QStringLiteral(" from bso_obj a, bso_doc b") + flow.table +
        (byParent ? QStringLiteral(", bso_obj d") : QString()) + QStringLiteral(" where a.doc_create_id = b.doc_id") +
        QStringLiteral(" and b.status <> 1") + QStringLiteral(" and a.doc_out_id is null") +
        QStringLiteral(" and (a.pdr_id is null and a.mol_id is null and a.org_id is null)") +
        QStringLiteral(" and b.dat_reg >= '") + f + QLatin1Char('\'') + QStringLiteral(" and b.dat_reg <= '") + t +
        QLatin1Char('\'') + flow.test + la + QLatin1Char(' ') + condition +
        (byParent ? QStringLiteral(" and a.parent_id=d.obj_id") + od + pd : QString()) + k;

    // The closing balance is the balance at the start of the day after the period: for a period to
    // 31 March it is taken for 1 April. The order keeps each type in one block and sorts by start
    // number, which lets FoldRows join adjoining disposals. A pack held throughout appears in
    // sections 1 and 4, and the differing section number keeps the union from merging the two.
    return BalanceSection(1, f, filter) + QStringLiteral(" union ") + receipts + QStringLiteral(" union ") + disposals +
           QStringLiteral(" union ") + BalanceSection(4, SessionDate(session, TDateTime(to.value() + 1)), filter) +
           QStringLiteral(" order by 5, 2, 7");
}

bool TdmBsoObjMoveResult::OpenMoveResult(TPDList *orgs, TPDList *pdrs, TDateTime from, TDateTime to, TPDList *types,
                                         const QString &condition, TPDList *airlines)
{
    // Each of the four sections depends on the settings; the user is asked
    // before each, as a refusal at any of them runs nothing.
    for (int section = 1; section <= 4; ++section) {
        if (!ConfirmBsoSettings(Session()))
            return false;
    }
    // The text and the values must come from the same call, since the placeholder names link them.
    // The condition stands in all four sections, with one set of values for them.
    const TBoundCondition airline = TdmBsoObjOutResult::KodAviaCondition(airlines);
    OpenSelect(this, MoveResultSQL(orgs, pdrs, from, to, types, condition, airline.text), airline.values);
    return true;
}

// --- registration ---

void RegisterBsoSummaryRows()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a repeated call during registration returns at once; an exception
    // below would not be followed by another attempt.
    registered = true;
    RegisterBlankPacks();
    RegisterPDClass(TpdBsoObjMoveResult::Class(), TpdBsoObjMoveResult::GetClassCaption());
    RegisterPDClass(TpdBsoObjOutResult::Class(), TpdBsoObjOutResult::GetClassCaption());
    // Pairs each row class with the mapper that its CreateByFilter expects; a different mapper
    // class there ends in the "Interface not supported" exception.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBsoObjMoveResult::Class(), TdmBsoObjMoveResult::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBsoObjOutResult::Class(), TdmBsoObjOutResult::Class());
}
