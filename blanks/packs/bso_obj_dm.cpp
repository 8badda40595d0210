/*
 * Stores packs of numbered blanks in the table bso_obj and builds the SQL of the stock reports
 * over it. A pack is a number range from start_num to end_num with its holder and documents, and
 * the pieces of a split pack point to it through parent_id. ReadFields and WriteFields carry one
 * pack between a row and a TpdBSOObj, while the builders ending in SQL join text pieces into
 * selects that the Open methods pass to OpenText. In the report texts a is the pack, b the joined
 * document and c the parent pack, so a condition passed in must use these aliases and begin with
 * "and".
 */
#include "packs/bso_obj.h"

#include "blanks_schema.h"
#include "db/db_schema.h"
#include "docs/bso_doc.h"
#include "fw_errors.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"

namespace {

// The labels bring their own SQL quotes, so they go into a select as they stand. Their leading
// digits put the sections in order where MovementSQL sorts by the label.
const QString StartLabel = QStringLiteral("'1. Остаток на начало периода'");
const QString ReceiptLabel = QStringLiteral("'2. Поступление'");
const QString DisposalLabel = QStringLiteral("'3. Выбытие'");
const QString EndLabel = QStringLiteral("'4. Остаток на конец периода'");

// Drops a pack whose mol_id, pdr_id and org_id are all null, that is, one without a holder. One
// filled column of the three is enough to pass.
const QString OrgHolderTest =
    QStringLiteral("and (not ( a.mol_id is null and a.pdr_id is null and a.org_id is null )) ");
// Drops packs that have pdr_id alone. A pack with pdr_id and mol_id passes, and so does one with
// pdr_id and org_id. A pack with no holder would pass too, so ReceiptsPdrSQL adds its own test
// that pdr_id is set.
const QString PdrHolderTest =
    QStringLiteral("and (not ( a.mol_id is null and a.pdr_id is not null and a.org_id is null )) ");
// Keeps packs whose receiving document also created the row. A piece of an older pack that still
// carries the earlier doc_in_id fails the test and so does not count as newly received.
const QString ReceivedHere = QStringLiteral("and a.doc_in_id = a.doc_create_id ");
// Leaves out rows whose joined document names a person as both source and target. It is added
// after the caller's condition, which may end without a space, hence the space in front.
const QString NotPersonMove = QStringLiteral(" and not (b.mol_src_id is not null and b.mol_tgt_id is not null) ");

// Numbers in built statements: at most four decimals, none for a whole one.
QString NumberSQL(double value)
{
    // QString::number writes a point as the decimal sign whatever the regional settings, and
    // format f never gives an exponent, so the text is valid in SQL. 12.5 goes from "12.5000" to
    // "12.5", and 100 from "100.0000" through "100." to "100". The loop stops at the point, so the
    // zeros of a whole number stay.
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// The first "a." of a holder condition made to name the parent pack c.
QString OnParent(QString condition)
{
    // " and a.mol_id in (5)" becomes " and c.mol_id in (5)", and a text without "a." comes back
    // unchanged. The holder test has to stand first in the condition, because later uses of "a."
    // still mean the child pack.
    const qsizetype at = condition.indexOf(QLatin1String("a."), 0, Qt::CaseInsensitive);
    if (at >= 0)
        condition.replace(at, 2, QStringLiteral("c."));
    return condition;
}

// TDateTime counts in days, so adding 1 gives the next day. MovementSQL needs this because
// PresenceSQL takes packs created strictly before its date: for a period that ends on 31 March the
// closing balance is asked for 1 April, which takes in packs created on the 31st.
TDateTime NextDay(TDateTime date)
{
    return TDateTime(date.value() + 1);
}

} // namespace

// --- reading and writing ---

QString TSQLpdBSOObj::GetInsertSQL()
{
    // Parameters are named after their columns, except :id for obj_id. The update uses the same
    // names, so one WriteFields serves both statements. A new column has to go into both texts,
    // ReadFields, WriteFields and the table script below, and into SelectColumns if the reports
    // need it.
    return QStringLiteral(
        "insert into bso_obj (obj_id, control, kod_avia, start_num, end_num, dat_create, doc_create_id, dat_out, "
        "doc_out_id, pcount, type_id, psum_nde, currency_id, psum_cur, kurs, parent_id, pdr_id, mol_id, psum_nds_cur, "
        "psum_nds_nde, range, psum_cur_err, psum_nde_err, psum_nds_cur_err, psum_nds_nde_err, flow_history, owner, "
        "changetime, nds, dat_in, doc_in_id, org_id) values (:id, :control, :kod_avia, :start_num, :end_num, "
        ":dat_create, :doc_create_id, :dat_out, :doc_out_id, :pcount, :type_id, :psum_nde, :currency_id, :psum_cur, "
        ":kurs, :parent_id, :pdr_id, :mol_id, :psum_nds_cur, :psum_nds_nde, :range, :psum_cur_err, :psum_nde_err, "
        ":psum_nds_cur_err, :psum_nds_nde_err, :flow_history, :owner, :changetime, :nds, :dat_in, :doc_in_id, "
        ":org_id)");
}

QString TSQLpdBSOObj::GetUpdateSQL()
{
    return QStringLiteral(
        "update bso_obj set control=:control, kod_avia=:kod_avia, start_num=:start_num, end_num=:end_num, "
        "dat_create=:dat_create, doc_create_id=:doc_create_id, dat_out=:dat_out, doc_out_id=:doc_out_id, "
        "pcount=:pcount, type_id=:type_id, psum_nde=:psum_nde, currency_id=:currency_id, psum_cur=:psum_cur, "
        "kurs=:kurs, parent_id=:parent_id, pdr_id=:pdr_id, mol_id=:mol_id, psum_nds_cur=:psum_nds_cur, "
        "psum_nds_nde=:psum_nds_nde, range=:range, psum_cur_err=:psum_cur_err, psum_nde_err=:psum_nde_err, "
        "psum_nds_cur_err=:psum_nds_cur_err, psum_nds_nde_err=:psum_nds_nde_err, flow_history=:flow_history, "
        "owner=:owner, changetime=:changetime, nds=:nds, dat_in=:dat_in, doc_in_id=:doc_in_id, org_id=:org_id "
        "where obj_id=:id");
}

void TSQLpdBSOObj::ReadFields(TPDObject *object)
{
    // Related mappers are prepared before the setters below receive ids of their classes. For
    // later rows this call costs no more than a test of m_preparing.
    PrepareRelated();
    auto *pack = static_cast<TpdBSOObj *>(object);
    // This order is part of the money rules: the sums arrive after the count
    // and the rate, the remainders last, so the pack ends as stored.
    pack->SetControl(ReadInteger(QStringLiteral("control")));
    pack->SetKodAvia(ReadString(QStringLiteral("kod_avia")));
    pack->SetStartNum(ReadFloat(QStringLiteral("start_num")));
    pack->SetEndNum(ReadFloat(QStringLiteral("end_num")));
    pack->SetDatCreate(ReadDateTime(QStringLiteral("dat_create")));
    pack->SetDatIn(ReadDateTime(QStringLiteral("dat_in")));
    pack->SetDatOut(ReadDateTime(QStringLiteral("dat_out")));
    pack->SetDocInId(ReadID(QStringLiteral("doc_in_id")));
    pack->SetDocCreateID(ReadID(QStringLiteral("doc_create_id")));
    pack->SetDocOutID(ReadID(QStringLiteral("doc_out_id")));
    pack->SetParentID(ReadID(QStringLiteral("parent_id")));
    pack->SetBSOTypeID(ReadID(QStringLiteral("type_id")));
    pack->SetPdrID(ReadID(QStringLiteral("pdr_id")));
    pack->SetMolID(ReadID(QStringLiteral("mol_id")));
    pack->SetOrgID(ReadID(QStringLiteral("org_id")));
    pack->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    pack->SetRange(ReadString(QStringLiteral("range")));
    pack->SetFlowHistory(ReadString(QStringLiteral("flow_history")));
    pack->SetPCount(ReadInteger(QStringLiteral("pcount")));
    pack->SetKurs(ReadFloat(QStringLiteral("kurs")));
    pack->SetNds(ReadFloat(QStringLiteral("nds")));
    pack->SetPSumCur(ReadFloat(QStringLiteral("psum_cur")));
    pack->SetPSumNde(ReadFloat(QStringLiteral("psum_nde")));
    pack->SetPSumNdsCur(ReadFloat(QStringLiteral("psum_nds_cur")));
    pack->SetPSumNdsNde(ReadFloat(QStringLiteral("psum_nds_nde")));
    pack->SetPSumCurErr(ReadFloat(QStringLiteral("psum_cur_err")));
    pack->SetPSumNdeErr(ReadFloat(QStringLiteral("psum_nde_err")));
    pack->SetPSumNdsCurErr(ReadFloat(QStringLiteral("psum_nds_cur_err")));
    pack->SetPSumNdsNdeErr(ReadFloat(QStringLiteral("psum_nds_nde_err")));
    // SelectColumns adds this value under the same name when its caller gives a label. It tells
    // which section of a report the row belongs to.
    pack->SetDocTypeForRep(ReadString(QStringLiteral("doc_type_for_rep")));
}

void TSQLpdBSOObj::WriteFields(TPDObject *object)
{
    auto *pack = static_cast<TpdBSOObj *>(object);
    // The key is written as id, the name that both statements use for obj_id. Values are matched
    // by name, so the order here carries no meaning, unlike the order in ReadFields.
    WriteID(QStringLiteral("id"), pack->GetID());
    WriteInteger(QStringLiteral("control"), pack->Control());
    WriteString(QStringLiteral("kod_avia"), pack->KodAvia());
    WriteFloat(QStringLiteral("start_num"), pack->StartNum());
    WriteFloat(QStringLiteral("end_num"), pack->EndNum());
    WriteDateTime(QStringLiteral("dat_create"), pack->DatCreate());
    WriteDateTime(QStringLiteral("dat_in"), pack->DatIn());
    WriteDateTime(QStringLiteral("dat_out"), pack->DatOut());
    WriteID(QStringLiteral("doc_in_id"), pack->DocInId());
    WriteID(QStringLiteral("doc_create_id"), pack->DocCreateID());
    WriteID(QStringLiteral("doc_out_id"), pack->DocOutID());
    WriteID(QStringLiteral("parent_id"), pack->ParentID());
    WriteID(QStringLiteral("type_id"), pack->BSOTypeID());
    WriteID(QStringLiteral("pdr_id"), pack->PdrID());
    WriteID(QStringLiteral("mol_id"), pack->MolID());
    WriteID(QStringLiteral("org_id"), pack->OrgID());
    WriteID(QStringLiteral("currency_id"), pack->CurrencyID());
    WriteString(QStringLiteral("range"), pack->Range());
    WriteString(QStringLiteral("flow_history"), pack->FlowHistory());
    WriteFloat(QStringLiteral("pcount"), pack->PCount());
    WriteFloat(QStringLiteral("kurs"), pack->Kurs());
    WriteFloat(QStringLiteral("nds"), pack->Nds());
    WriteFloat(QStringLiteral("psum_cur"), pack->PSumCur());
    WriteFloat(QStringLiteral("psum_nde"), pack->PSumNde());
    WriteFloat(QStringLiteral("psum_nds_cur"), pack->PSumNdsCur());
    WriteFloat(QStringLiteral("psum_nds_nde"), pack->PSumNdsNde());
    WriteFloat(QStringLiteral("psum_cur_err"), pack->PSumCurErr());
    WriteFloat(QStringLiteral("psum_nde_err"), pack->PSumNdeErr());
    WriteFloat(QStringLiteral("psum_nds_cur_err"), pack->PSumNdsCurErr());
    WriteFloat(QStringLiteral("psum_nds_nde_err"), pack->PSumNdsNdeErr());
    WriteString(QStringLiteral("owner"), pack->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), pack->GetChangeTime());
    // Not a column: copies of report rows keep their section.
    WriteString(QStringLiteral("doc_type_for_rep"), pack->DocTypeForRep());
}

void TSQLpdBSOObj::PrepareRelated()
{
    if (m_preparing)
        return;
    // The flag is set before the loop, so if a related mapper leads back to this one, the second
    // call returns at once instead of recursing without end. It is not cleared here, so later
    // calls do nothing.
    m_preparing = true;
    for (const TPDClass *related :
         {&TpdBSOType::Class(), &TpdMol::Class(), &TpdPdr::Class(), &TpdCurrency::Class(), &TpdBSODoc::Class()}) {
        if (TDMObject *mapper = Session()->GetDMObjectForClass(related, true))
            mapper->PrepareRelated();
    }
}

// --- statements ---

void TSQLpdBSOObj::OpenText(const QString &sql, const QVariantMap &values)
{
    // The Open methods below all pass through here, so related mappers are prepared before the
    // select is opened. IsRangeFree and HasNoIssuedChildren fetch a value directly and make the
    // same call themselves.
    PrepareRelated();
    OpenSelect(this, sql, values);
}

QString TSQLpdBSOObj::Date(TDateTime date)
{
    // The text comes without quotes; the builders put them round it.
    return Session()->DateToStrSession(date);
}

QString TSQLpdBSOObj::Label(const QString &label)
{
    TDMSession *session = Session();
    // The labels differ in length, and the cast gives them one type in all the branches of a
    // union. On these sessions '3. Выбытие' becomes cast('3. Выбытие' as varchar(50)); on others
    // the bare literal is used.
    if (IsInterBaseSession(session) || session->ClassName() == QLatin1String("TDMDBISAMSession"))
        return QStringLiteral(" cast(") + label + QStringLiteral(" as varchar(50))");
    return label;
}

QString TSQLpdBSOObj::MakeInCondition(TPDList *list, const QString &column)
{
    // A null or empty list means no restriction, not an empty result: the condition vanishes and
    // the select takes every value of the column.
    if (!list || list->GetCount() == 0)
        return QString();
    // Ids 5 and 7 with column a.type_id give " and a.type_id in (5,7)". There is no space at the
    // end, so text added after it must begin with one.
    QStringList ids;
    for (int i = 0; i < list->GetCount(); ++i)
        ids << IDToStr(list->GetItem(i)->GetID());
    return QStringLiteral(" and ") + column + QStringLiteral(" in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Gives the column list shared by the report selects. It has no control, flow_history,
// psum_nds_cur, psum_nds_nde or error sums, so a pack read through it is not a full copy of its
// row and must not be saved as one. The columns must keep their number and order, since selects
// are joined by union and sorted by column position.
QString TSQLpdBSOObj::SelectColumns(bool holderFromParent, bool zeroID, const QString &label)
{
    // With zeroID the key is the constant 0, so report rows do not carry the id of a stored pack.
    // The callers that join the parent as c pass true, which also keeps a bare obj_id from being
    // ambiguous between a and c.
    QString sql = QStringLiteral("select ") + (zeroID ? QStringLiteral("0 ") : QString()) +
                  QStringLiteral(" obj_id, a.kod_avia, a.start_num, a.end_num, a.dat_in dat_in, a.dat_create, "
                                 "a.dat_create, a.dat_out, a.pcount, a.type_id type_id, a.psum_nde, "
                                 "a.currency_id, a.psum_cur, a.kurs, a.doc_in_id, a.doc_create_id, a.doc_out_id, "
                                 "a.nds, a.range, a.owner, a.changetime, ") +
                  (holderFromParent ? QStringLiteral("c.org_id, c.pdr_id, c.mol_id mol_id, a.parent_id ")
                                    : QStringLiteral("a.org_id, a.pdr_id, a.mol_id mol_id, a.parent_id "));
    if (!label.isEmpty())
        sql += QStringLiteral(", ") + label + QStringLiteral(" doc_type_for_rep ");
    return sql;
}

// Selects the packs in stock at the start of the given date. A pack counts if it was created
// before the date and either has no outgoing document, with its creating document not in status 1,
// or left on or after the date. For 1 March, a pack created on 10 February that left on 5 March is
// in stock, while one that left on 20 February is not.
QString TSQLpdBSOObj::PresenceSQL(const QString &extra, const QString &condition, TDateTime date, bool zeroID,
                                  const QString &label)
{
    const QString d = Date(date);
    return SelectColumns(false, zeroID, label) + extra + QStringLiteral("from bso_obj a, bso_doc b ") +
           QStringLiteral("where a.doc_create_id = b.doc_id and (( b.status <> 1 and a.doc_out_id is null) ") +
           QStringLiteral("or (a.dat_out >= '") + d + QStringLiteral("'))") + OrgHolderTest +
           QStringLiteral("and a.dat_create < '") + d + QStringLiteral("' ") + condition;
}

// Selects packs created within the period, both end dates included. They count if their creating
// document is not in status 1 or if they left on or after the end date. The caller chooses the
// kind of holder through holderTest and lastTest.
QString TSQLpdBSOObj::ReceiptsSQL(const QString &holderTest, const QString &lastTest, const QString &condition,
                                  TDateTime from, TDateTime to)
{
    const QString t = Date(to);
    return SelectColumns(false, true, Label(ReceiptLabel)) + QStringLiteral("from bso_obj a, bso_doc b ") +
           QStringLiteral("where a.doc_create_id = b.doc_id and (( b.status <> 1) ") +
           QStringLiteral("or (a.doc_create_id = b.doc_id and a.dat_out >= '") + t + QStringLiteral("'))") +
           holderTest + QStringLiteral("and a.dat_create <= '") + t + QStringLiteral("' ") +
           QStringLiteral("and a.dat_create >= '") + Date(from) + QStringLiteral("' ") + lastTest + condition;
}

QString TSQLpdBSOObj::ReceiptsOrgSQL(const QString &condition, TDateTime from, TDateTime to)
{
    return ReceiptsSQL(OrgHolderTest, QStringLiteral("and pdr_id is null ") + ReceivedHere, condition, from, to);
}

QString TSQLpdBSOObj::ReceiptsPdrSQL(const QString &condition, TDateTime from, TDateTime to)
{
    return ReceiptsSQL(PdrHolderTest, QStringLiteral("and pdr_id is not null ") + ReceivedHere, condition, from, to);
}

// Finds what left a holder by way of the pieces: a is the new pack and c the parent it came from.
// The parent must have left and the piece must have been created within the period. If parent
// 101-200 leaves on 5 March and piece 101-120 is created that day by the document that received
// it, the row shows 101-120 with the parent's holder. A piece 121-200 that keeps an older
// doc_in_id is not listed.
QString TSQLpdBSOObj::DisposalsSQL(const QString &parentTest, const QString &condition, TDateTime from, TDateTime to)
{
    const QString f = Date(from);
    const QString t = Date(to);
    return SelectColumns(true, true, Label(DisposalLabel)) + QStringLiteral("from bso_obj a, bso_doc b, bso_obj c ") +
           QStringLiteral("where a.doc_create_id = b.doc_id and b.status <> 1 ") +
           QStringLiteral("and a.parent_id = c.obj_id ") + QStringLiteral("and c.dat_out <= '") + t +
           QStringLiteral("' ") + QStringLiteral("and c.dat_out >= '") + f + QStringLiteral("' ") + parentTest +
           QStringLiteral("and a.dat_create <= '") + t + QStringLiteral("' ") +
           QStringLiteral("and a.dat_create >= '") + f + QStringLiteral("' ") + ReceivedHere + condition;
}

QString TSQLpdBSOObj::DisposalsOrgSQL(const QString &condition, TDateTime from, TDateTime to)
{
    // The holder test looks at the parent c, because the piece a already belongs to the new
    // holder.
    return DisposalsSQL(QStringLiteral("and c.pdr_id is null "), condition, from, to);
}

QString TSQLpdBSOObj::DisposalsPdrSQL(const QString &condition, TDateTime from, TDateTime to)
{
    return DisposalsSQL(QStringLiteral("and c.pdr_id is not null "), condition, from, to);
}

// Joins opening balance, receipts, disposals and closing balance into one result. All the parts
// use the same column list, which the union requires.
QString TSQLpdBSOObj::MovementSQL(const QString &condition, int personDetail, TDateTime from, TDateTime to)
{
    const QString f = Date(from);
    const QString t = Date(to);
    // With personDetail equal to 1, moves between two persons are shown; with other values they
    // are left out of receipts and disposals. The two balances do not use this filter.
    const QString tail = personDetail == 1 ? QString() : NotPersonMove;
    // Receipts of holders of every kind, and packs split by a document still in work.
    const QString receipts = ReceiptsSQL(OrgHolderTest, ReceivedHere, condition, from, to) + tail;
    // Here b is the outgoing document, not the creating one. A pack can match both this select and
    // the receipts above; since the columns come from a alone, the two rows are equal and union
    // keeps one of them.
    const QString inWork =
        SelectColumns(false, true, Label(ReceiptLabel)) + QStringLiteral("from bso_obj a, bso_doc b ") +
        QStringLiteral("where (a.doc_out_id is not null and a.doc_out_id = b.doc_id and "
                       "b.status = 1) ") +
        OrgHolderTest + QStringLiteral("and a.dat_create <= '") + t + QStringLiteral("' ") +
        QStringLiteral("and a.dat_create >= '") + f + QStringLiteral("' ") + ReceivedHere + condition + tail;
    // The empty parent test lets in parents with any kind of holder. The caller's condition is
    // moved to c so that it picks who gave the pack away, not who got it.
    const QString disposals = DisposalsSQL(QString(), OnParent(condition), from, to) + tail;
    // Column 3 is start_num and column 26 the section label, so the lines of one pack stand
    // together from section 1 to 4. Position 26 counts dat_create twice, as SelectColumns lists
    // it; adding or dropping a column there means changing this number.
    return PresenceSQL(QString(), condition, from, true, Label(StartLabel)) + QStringLiteral(" union ") + receipts +
           QStringLiteral(" union ") + inWork + QStringLiteral(" union ") + disposals + QStringLiteral(" union ") +
           PresenceSQL(QString(), condition, NextDay(to), true, Label(EndLabel)) + QStringLiteral(" order by 3, 26 ");
}

QString TSQLpdBSOObj::MovementByTypesSQL(TPDList *types, TObjectID molID, TDateTime from, TDateTime to)
{
    QString a = MakeInCondition(types, QStringLiteral("a.type_id"));
    // Both conditions test the type on the pack itself, but the person differs: receipts and
    // balance look at its present holder a, disposals at the former holder c. With person 15 the
    // texts end in "a.mol_id = 15" and "c.mol_id = 15". A null molID leaves all persons in.
    QString c = a;
    if (!molID.isNull()) {
        a += QStringLiteral(" and a.mol_id = ") + IDToStr(molID) + QLatin1Char(' ');
        c += QStringLiteral(" and c.mol_id = ") + IDToStr(molID) + QLatin1Char(' ');
    }
    return ReceiptsPdrSQL(a, from, to) + QStringLiteral(" union ") + DisposalsPdrSQL(c, from, to) +
           QStringLiteral(" union ") +
           PresenceSQL(QString(), a + QStringLiteral(" and pdr_id is not null "), to, true,
                       Label(QStringLiteral("'4'"))) +
           QStringLiteral(" order by 21, 5 ");
}

// Selects pieces created in the period by documents of the types listed at the end, and shows them
// with the holder of the parent pack. The lists therefore test c, the one the pack was taken from.
QString TSQLpdBSOObj::WrittenOffSQL(TPDList *mols, TPDList *orgs, int selector, TPDList *types, TDateTime from,
                                    TDateTime to)
{
    QString q;
    // Selector 1 takes parents held by a person and 2 those without one, where both null and 0
    // mean no person. With 0 neither test is added, and the mols list alone narrows the result.
    if (selector == 1)
        q = QStringLiteral(" and c.mol_id is not null and c.mol_id <> 0 ");
    else if (selector == 2)
        q = QStringLiteral(" and ( c.mol_id is null or c.mol_id = 0 ) ");
    q += MakeInCondition(mols, QStringLiteral("c.mol_id"));
    if (selector != 0)
        q += MakeInCondition(orgs, QStringLiteral("c.org_id")) + MakeInCondition(types, QStringLiteral("c.type_id"));
    const QString t = Date(to);
    return SelectColumns(true, true) + QStringLiteral("from bso_obj a, bso_doc b, bso_obj c ") +
           QStringLiteral("where a.doc_create_id = b.doc_id and b.status <> 1 and (") +
           QStringLiteral("(a.doc_out_id is null and a.doc_create_id = a.doc_in_id) or ") +
           QStringLiteral("(a.dat_out >=  '") + t + QStringLiteral("' and a.doc_create_id = a.doc_in_id ))") +
           QStringLiteral("and a.parent_id = c.obj_id ") + q + QStringLiteral(" and ") +
           QStringLiteral("(b.doc_type_id = -3 or b.doc_type_id = -4 or b.doc_type_id = -5 or ") +
           QStringLiteral(" b.doc_type_id = -6 or b.doc_type_id = -7) ") + QStringLiteral("and a.dat_create >= '") +
           Date(from) + QStringLiteral("' ") + QStringLiteral("and a.dat_create <= '") + t + QStringLiteral("' ");
}

void TSQLpdBSOObj::OpenByDocCreate(TObjectID docID)
{
    // GetSelectAllSQL must end with its from clause, because this method and several below add
    // their own where to it.
    OpenText(GetSelectAllSQL() + QStringLiteral(" where doc_create_id=:id"), {{QStringLiteral("id"), IDValue(docID)}});
}

void TSQLpdBSOObj::OpenByParent(TObjectID packID)
{
    OpenText(GetSelectAllSQL() + QStringLiteral(" where parent_id=:id"), {{QStringLiteral("id"), IDValue(packID)}});
}

void TSQLpdBSOObj::OpenByParentNotDocOut(TObjectID parentID, TObjectID docID)
{
    // Pieces that have no outgoing document are not returned either: in SQL a comparison with null
    // is not true, and "not" does not change that.
    OpenText(GetSelectAllSQL() + QStringLiteral(" where parent_id = ") + IDToStr(parentID) +
             QStringLiteral(" and not doc_out_id = ") + IDToStr(docID));
}

bool TSQLpdBSOObj::IsRangeFree(TpdBSOObj *pack)
{
    // Two ranges clash if the stored one starts inside the new one, ends inside it or covers it.
    // For a new pack 101-200 the stored packs 150-250, 50-120 and 1-500 match one test each, while
    // 201-300 matches none. Packs already issued do not block a range, and the pack's own row is
    // excluded so that a stored pack does not clash with itself.
    PrepareRelated();
    const QVariant row = SelectValue(
        this,
        QStringLiteral("select * from bso_obj where (doc_out_id is null) and kod_avia = :kod_avia and "
                       "((start_num>=:start_num and start_num<=:end_num) or (end_num>=:start_num and "
                       "end_num<=:end_num) or (start_num<=:start_num and end_num>=:end_num)) and (obj_id <> :id)"),
        {{QStringLiteral("kod_avia"), pack->KodAvia()},
         {QStringLiteral("start_num"), pack->StartNum()},
         {QStringLiteral("end_num"), pack->EndNum()},
         {QStringLiteral("id"), IDValue(pack->GetID())}});
    return !row.isValid();
}

void TSQLpdBSOObj::OpenPresence(const QString &condition, bool zeroID, TDateTime date)
{
    OpenText(PresenceSQL(QString(), condition, date, zeroID));
}

void TSQLpdBSOObj::OpenPresenceOrg(const QString &condition, TDateTime date)
{
    OpenText(PresenceSQL(QString(), condition + QStringLiteral(" and pdr_id is null "), date));
}

void TSQLpdBSOObj::OpenPresencePdr(const QString &condition, TDateTime date)
{
    OpenText(PresenceSQL(QString(), condition + QStringLiteral(" and pdr_id is not null "), date));
}

void TSQLpdBSOObj::OpenMovement(const QString &condition, int personDetail, TDateTime from, TDateTime to)
{
    OpenText(MovementSQL(condition, personDetail, from, to));
}

void TSQLpdBSOObj::OpenMovementByTypes(TPDList *types, TObjectID molID, TDateTime from, TDateTime to)
{
    OpenText(MovementByTypesSQL(types, molID, from, to));
}

void TSQLpdBSOObj::OpenInOrgByMol(TPDList *mols, TDateTime from, TDateTime to)
{
    // The list tests the new holder of the pack, while ReceiptsOrgSQL limits the rows to packs
    // without pdr_id.
    OpenText(ReceiptsOrgSQL(MakeInCondition(mols, QStringLiteral("a.mol_id")), from, to));
}

void TSQLpdBSOObj::OpenInPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to)
{
    OpenText(ReceiptsPdrSQL(MakeInCondition(orgs, QStringLiteral("a.org_id")), from, to));
}

void TSQLpdBSOObj::OpenOutOrgByMol(TPDList *mols, TDateTime from, TDateTime to)
{
    // The list names the receivers, tested on the piece a. That the giver has no pdr_id is tested
    // on the parent c, whose holder is also the one shown in the rows.
    OpenText(DisposalsOrgSQL(MakeInCondition(mols, QStringLiteral("a.mol_id")), from, to));
}

void TSQLpdBSOObj::OpenOutPdrByOrg(TPDList *orgs, TDateTime from, TDateTime to)
{
    OpenText(DisposalsPdrSQL(MakeInCondition(orgs, QStringLiteral("a.org_id")), from, to));
}

void TSQLpdBSOObj::OpenWrittenOff(TPDList *mols, TPDList *orgs, int selector, TPDList *types, TDateTime from,
                                  TDateTime to)
{
    OpenText(WrittenOffSQL(mols, orgs, selector, types, from, to));
}

void TSQLpdBSOObj::OpenFreeContaining(const QString &kodAvia, double first, double last, TObjectID docID)
{
    // Looks for an unissued pack that holds the whole span from first to last. For 120-130 it
    // finds 101-200 but not 125-300. The creating document must have left status 1 or be docID
    // itself, so a document can draw on packs it has just created.
    OpenText(QStringLiteral("select bso_obj.* from bso_obj, bso_doc where bso_obj.doc_create_id = bso_doc.doc_id "
                            "and (bso_doc.status <> 1 or bso_doc.doc_id = ") +
                 IDToStr(docID) +
                 QStringLiteral(") and bso_obj.doc_out_id is null and bso_obj.kod_avia = :kod_avia "
                                "and bso_obj.start_num <= ") +
                 NumberSQL(first) + QStringLiteral(" and bso_obj.end_num >= ") + NumberSQL(last),
             {{QStringLiteral("kod_avia"), kodAvia}});
}

void TSQLpdBSOObj::OpenFreeByRange(const QString &kodAvia, double from, double to, TObjectID docID)
{
    // Here an overlap is enough: for 120-130 both 101-200 and 125-300 are found. The upper bound
    // is compared with start_num and the lower one with end_num, so swapping them would turn this
    // into the containment test above.
    OpenText(QStringLiteral("select bso_obj.* from bso_obj, bso_doc where bso_obj.doc_create_id = bso_doc.doc_id "
                            "and (bso_doc.status <> 1 or bso_doc.doc_id = ") +
                 IDToStr(docID) +
                 QStringLiteral(") and bso_obj.doc_out_id is null and bso_obj.kod_avia = :kod_avia "
                                "and bso_obj.start_num <= '") +
                 NumberSQL(to) + QStringLiteral("' and bso_obj.end_num >= '") + NumberSQL(from) + QLatin1Char('\''),
             {{QStringLiteral("kod_avia"), kodAvia}});
}

void TSQLpdBSOObj::OpenRootsByNumber(double number)
{
    // Packs without a parent are those that were not cut from another one, so the result gives the
    // starting points of a number's history. Both ends of a range belong to it.
    OpenText(GetSelectAllSQL() + QStringLiteral(" where parent_id is null ") + QStringLiteral(" and start_num<=") +
             NumberSQL(number) + QStringLiteral(" and end_num>=") + NumberSQL(number));
}

void TSQLpdBSOObj::OpenByNumberHistory(const QString &kodAvia, double number)
{
    // Follows one number through its packs, issued ones included, since doc_out_id is not tested.
    // The join is on the receiving document and the order is by date of receipt; obj_id settles
    // the order of packs received at the same moment.
    OpenText(QStringLiteral("select bso_obj.obj_id id, bso_obj.* from bso_obj, bso_doc "
                            "where bso_obj.doc_in_id = bso_doc.doc_id and bso_doc.status <> 1 "
                            "and bso_obj.start_num <= ") +
                 NumberSQL(number) + QStringLiteral(" and bso_obj.end_num >= ") + NumberSQL(number) +
                 QStringLiteral(" and bso_obj.kod_avia = :kod_avia order by bso_obj.dat_in, bso_obj.obj_id"),
             {{QStringLiteral("kod_avia"), kodAvia}});
}

void TSQLpdBSOObj::OpenEarlierThanParent()
{
    // The added text gives the table the alias a and joins it to itself as b, the parent. A parent
    // with a null dat_out cannot match, because the comparison is then not true.
    OpenText(GetSelectAllSQL() + QStringLiteral(" a, bso_obj b where a.parent_id = b.obj_id and a.dat_create < "
                                                "b.dat_out "));
}

bool TSQLpdBSOObj::HasNoIssuedChildren(TObjectID packID)
{
    PrepareRelated();
    // The answer is also true for a pack without any children, as the select then finds no row.
    return !SelectValue(this, QStringLiteral("select obj_id from bso_obj where parent_id=") + IDToStr(packID) +
                                  QStringLiteral(" and doc_out_id is not null"))
                .isValid();
}

// --- registration ---

void RegisterBlankPacks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a repeated call changes nothing and the table script is
    // registered once.
    registered = true;
    RegisterPDClass(TpdBSOObj::Class(), TpdBSOObj::GetClassCaption());
    // Ties the mapper to the pack class, which is why ReadFields and WriteFields may cast the
    // object they get to TpdBSOObj.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBSOObj::Class(), TSQLpdBSOObj::Class());
    // The table comes with the database; its mapper never alters it.
    RegisterSchemaScript(QStringLiteral("blanks.packs"), BlanksOrder, QStringLiteral(R"sql(CREATE TABLE bso_obj (
  obj_id NUMERIC(18,0) NOT NULL PRIMARY KEY,
  control INTEGER,
  kod_avia VARCHAR(250),
  start_num NUMERIC(18,4),
  end_num NUMERIC(18,4),
  dat_create TIMESTAMP,
  dat_in TIMESTAMP,
  dat_out TIMESTAMP,
  doc_in_id NUMERIC(18,0),
  doc_create_id NUMERIC(18,0),
  doc_out_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  type_id NUMERIC(18,0),
  pdr_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  range VARCHAR(250),
  flow_history VARCHAR(4000),
  pcount DOUBLE PRECISION,
  kurs DOUBLE PRECISION,
  nds DOUBLE PRECISION,
  psum_cur DOUBLE PRECISION,
  psum_nde DOUBLE PRECISION,
  psum_nds_cur DOUBLE PRECISION,
  psum_nds_nde DOUBLE PRECISION,
  psum_cur_err DOUBLE PRECISION,
  psum_nde_err DOUBLE PRECISION,
  psum_nds_cur_err DOUBLE PRECISION,
  psum_nds_nde_err DOUBLE PRECISION,
  owner VARCHAR(32),
  changetime TIMESTAMP);
CREATE INDEX bso_obj_doc_create ON bso_obj (doc_create_id);
CREATE INDEX bso_obj_doc_out ON bso_obj (doc_out_id);
CREATE INDEX bso_obj_parent ON bso_obj (parent_id);
CREATE INDEX bso_obj_kod_avia ON bso_obj (kod_avia);
)sql"));
}
