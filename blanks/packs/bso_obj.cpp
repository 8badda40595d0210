/*
 * Holds the rules of a pack of blanks: how numbers, count, price and totals follow each other, how
 * typed ranges are read, and how a pack is split into parts. The money setters form a chain in
 * which a new currency total flows on to the NDE total and the VAT sums. SplitByRange wraps
 * DoSplit in a save scope: the text is parsed, checked and joined, old parts are deleted, new ones
 * are filled from the pack and saved, and the document's object list is kept in step. The list
 * factories differ in the mapper query they open.
 */
#include "packs/bso_obj.h"

#include "docs/bso_doc.h"
#include "fw_errors.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"

#include <algorithm>
#include <cmath>

// Rounds a positive value to hundredths: 3.336 gives 333.6, then 334.1, cut to 334, that is 3.34.
double BsoRound(double value)
{
    return std::trunc(value / 0.01 + 0.5) * 0.01;
}

// Text of exactly ten characters is returned untouched; other text is trimmed and, when shorter,
// filled with zeros on the left, so 123456789 becomes 0123456789. Longer text is not cut.
QString FormatBsoNumber(const QString &text)
{
    if (text.size() == 10)
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 10)
        return trimmed;
    return QString(10 - trimmed.size(), QLatin1Char('0')) + trimmed;
}

// Fifteen significant digits let a whole number of up to fifteen digits print without an exponent.
// Leading zeros are lost here; FormatBsoNumber puts them back.
QString BsoNumberText(double number)
{
    return QString::number(number, 'g', 15);
}

namespace {

double SideNumber(const QString &side)
{
    bool ok = false;
    const double value = side.toDouble(&ok);
    if (!ok)
        throw Exception(QLatin1Char('\'') + side + QStringLiteral("' не является числом"));
    return value;
}

// A side with "*" put in and its missing leading characters taken from the
// pack's start number.
QString CompleteSide(QString side, const QString &star, const QString &startText)
{
    side = side.trimmed();
    side.replace(QLatin1Char('*'), star);
    if (side.size() < startText.size())
        side = startText.left(startText.size() - side.size()) + side;
    return side;
}

QString PairText(const TBsoRange &range)
{
    return range.startText + QLatin1Char('-') + range.endText;
}

} // namespace

// Reads ranges and single numbers separated by commas. For a pack 1234567801 to 1234567900, the
// text 05-10,20 gives 1234567805 to 1234567810 and 1234567820 to itself; a lone star gives the
// whole pack. The pack's bounds are not tested yet; that is left to CheckBsoRanges.
QList<TBsoRange> ParseBsoRanges(const QString &text, double packStart, double packEnd)
{
    const QString startText = BsoNumberText(packStart);
    const QString endText = BsoNumberText(packEnd);
    QList<TBsoRange> ranges;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QString item = comma < 0 ? rest : rest.left(comma);
        rest = comma < 0 ? QString() : rest.mid(comma + 1);
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        TBsoRange range;
        range.startText = CompleteSide(dash < 0 ? item : item.left(dash), startText, startText);
        range.endText = CompleteSide(dash < 0 ? item : item.mid(dash + 1), endText, startText);
        range.start = SideNumber(range.startText);
        range.end = SideNumber(range.endText);
        ranges << range;
    }
    return ranges;
}

// Returns the first refusal as text for the user, or an empty string when the ranges may be used.
QString CheckBsoRanges(const QList<TBsoRange> &ranges, double packStart, double packEnd)
{
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const TBsoRange &a = ranges.at(i);
        if (a.end < a.start)
            return QStringLiteral("Начальный номер ") + a.startText + QStringLiteral(" больше конечного ") + a.endText;
        if (a.start < packStart)
            return QStringLiteral("Начальный номер ") + a.startText + QStringLiteral(" не входит в диапазон номеров");
        if (a.end > packEnd)
            return QStringLiteral("Конечный номер ") + a.endText + QStringLiteral(" не входит в диапазон номеров");
        for (qsizetype j = 0; j < ranges.size(); ++j) {
            const TBsoRange &b = ranges.at(j);
            // Each pair is met twice with the roles swapped, so testing the start of a is enough:
            // for 1-10 and 5-7 the first pass finds nothing and the second finds 5 inside 1-10.
            // Ranges that merely touch, such as 1-5 and 6-10, pass.
            if (j != i && ((b.start <= a.start && a.start <= b.end) || a.end == b.end))
                return QStringLiteral("Диапазоны пересекаются: ") + PairText(a) + QStringLiteral(" и ") + PairText(b);
        }
    }
    return QString();
}

// Expects ranges that CheckBsoRanges has passed. Sorted by start, neighbours without a gap become
// one: 6-10 and 1-5 give 1-10, so the split makes one part of them, not two.
QList<TBsoRange> JoinBsoRanges(QList<TBsoRange> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TBsoRange &a, const TBsoRange &b) { return a.start < b.start; });
    QList<TBsoRange> joined;
    for (const TBsoRange &range : ranges) {
        if (!joined.isEmpty() && joined.last().end + 1 == range.start) {
            joined.last().end = range.end;
            joined.last().endText = range.endText;
        } else {
            joined << range;
        }
    }
    return joined;
}

// --- TpdBSOObj: money rules ---

void TpdBSOObj::SetBSOTypeID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_typeID, m_type), m_type, value))
        return;
    // The code is copied from the new type; clearing the type leaves the old code in place.
    if (!value.isNull())
        SetKodAvia(BSOType()->KodAvia());
}

// The count is already new when PCostCur is called, so the price is derived again from the old
// total, which stays apart from rounding: 1000 over 100 blanks turned into 50 gives a price of 20,
// and turned into 3 a price of 333.33 and a total of 999.99. The first number stays and the last
// one moves.
void TpdBSOObj::SetPCount(int value)
{
    if (!SetIntegerValue(m_pcount, value))
        return;
    m_endNum = m_pcount + m_startNum - 1;
    SetPSumCur(PCostCur() * m_pcount);
}

// Adding the remainder back makes the total divide evenly: 1000 over 3 blanks has a remainder of
// -0.01 and a price of 333.33. Without blanks there is nothing to divide by, and the last price
// computed or set is returned.
double TpdBSOObj::CostOf(double sum, double err, double &remembered) const
{
    if (m_pcount != 0)
        remembered = BsoRound((sum + err) / m_pcount);
    return remembered;
}

double TpdBSOObj::PCostCur()
{
    return CostOf(m_psumCur, m_psumCurErr, m_costCur);
}

double TpdBSOObj::PCostNde()
{
    return CostOf(m_psumNde, m_psumNdeErr, m_costNde);
}

void TpdBSOObj::SetPCostCur(double value)
{
    m_costCur = BsoRound(value);
    SetPSumCur(m_pcount * m_costCur);
}

void TpdBSOObj::SetPCostNde(double value)
{
    m_costNde = BsoRound(value);
    SetPSumNde(m_pcount * m_costNde);
}

// Head of the money chain; a false from SetFloatValue ends it. The steps after it read the total
// just stored, so the NDE and VAT sums start from the rounded value.
void TpdBSOObj::SetPSumCur(double value)
{
    if (!SetFloatValue(m_psumCur, BsoRound(value)))
        return;
    SetPSumCurErr(PCostCur() * m_pcount - m_psumCur);
    SetPSumNde(m_psumCur * m_kurs);
    SetPSumNdsCur(m_psumCur * m_nds / 100);
}

void TpdBSOObj::SetPSumNde(double value)
{
    // What rounding cut off goes into the remainder: 10.55 at a rate of 3.333 is 35.16315, stored
    // as 35.16 with 0.00315 beside it.
    if (SetFloatValue(m_psumNde, BsoRound(value)))
        SetPSumNdeErr(m_psumCur * m_kurs - m_psumNde);
}

void TpdBSOObj::SetPSumNdsCur(double value)
{
    if (SetFloatValue(m_psumNdsCur, BsoRound(value)))
        SetPSumNdsNde(m_psumNdsCur * m_kurs);
}

void TpdBSOObj::SetPSumNdsNde(double value)
{
    if (SetFloatValue(m_psumNdsNde, BsoRound(value)))
        SetPSumNdsNdeErr(m_psumNdsCur * m_kurs - m_psumNdsNde);
}

// A percentage of the currency total: 20 on 1000 gives 200, which SetPSumNdsCur carries on to the
// NDE side.
void TpdBSOObj::SetNds(double value)
{
    if (SetFloatValue(m_nds, value))
        SetPSumNdsCur(m_psumCur * m_nds / 100);
}

void TpdBSOObj::SetKurs(double value)
{
    // While the NDE total is zero only the rate is stored; otherwise both NDE sums are worked out
    // again and the currency sums stay.
    if (!SetFloatValue(m_kurs, value) || m_psumNde == 0)
        return;
    SetPSumNde(m_kurs * m_psumCur);
    SetPSumNdsNde(m_psumNdsCur * m_kurs);
}

void TpdBSOObj::SetStartNum(double value)
{
    // The count is kept, so the last number moves with the first: start 101 and 50 blanks end at
    // 150. Without blanks the last number is 0.
    if (SetFloatValue(m_startNum, value))
        m_endNum = m_pcount != 0 ? m_startNum + m_pcount - 1 : 0;
}

void TpdBSOObj::SetEndNum(double value)
{
    if (value == m_endNum)
        return;
    // With a first number set, the count follows, and through SetPCount the money as well: 101 to
    // 150 gives 50. Without one the value is merely stored.
    if (m_startNum != 0)
        SetPCount(int(std::trunc(value - m_startNum + 1)));
    SetFloatValue(m_endNum, value);
}

// --- references and display ---

TpdBSOObjList *TpdBSOObj::Childrens()
{
    // Loaded on first use and then kept, so code that needs the parts as stored has to drop this
    // list first, as DeleteChildren does.
    if (!m_childrens)
        m_childrens = TpdBSOObjList::CreateByParent(this, this);
    return m_childrens;
}

TpdBSODoc *TpdBSOObj::DocIn()
{
    return GetRefObject(m_docIn, m_docInID);
}

TpdBSODoc *TpdBSOObj::DocCreate()
{
    return GetRefObject(m_docCreate, m_docCreateID);
}

TpdBSODoc *TpdBSOObj::DocOut()
{
    return GetRefObject(m_docOut, m_docOutID);
}

TpdCurrency *TpdBSOObj::CurrencyNDE()
{
    if (!m_currencyNde) {
        m_currencyNde = TFWObject::Create<TpdCurrency>(this);
        const TObjectID id = ConstTextToId(GetConstValue(QStringLiteral("CURRENCY")));
        if (!id.isNull())
            m_currencyNde->Load(id);
    }
    return m_currencyNde;
}

QString TpdBSOObj::Serial() const
{
    // The first four of the ten characters are the series, the other six the number: 123456789 is
    // padded to 0123456789 and gives 0123 and 456789.
    return FormatBsoNumber(BsoNumberText(m_startNum)).left(4);
}

QString TpdBSOObj::StartNumOnly() const
{
    return FormatBsoNumber(BsoNumberText(m_startNum)).mid(4, 6);
}

QString TpdBSOObj::EndNumOnly() const
{
    return FormatBsoNumber(BsoNumberText(m_endNum)).mid(4, 6);
}

QString TpdBSOObj::BSOTypeName()
{
    return BSOTypeID().isNull() ? QString() : BSOType()->Name();
}

QString TpdBSOObj::BSOTypeCodeSim()
{
    return BSOTypeID().isNull() ? QString() : BSOType()->CodeSim();
}

QString TpdBSOObj::OrgName()
{
    return OrgID().isNull() ? QString() : Org()->Name();
}

QString TpdBSOObj::PdrName()
{
    return PdrID().isNull() ? QString() : Pdr()->Name();
}

QString TpdBSOObj::MolName()
{
    return MolID().isNull() ? QString() : Mol()->Name();
}

QString TpdBSOObj::PostName()
{
    return MolID().isNull() ? QString() : Mol()->PostName();
}

QString TpdBSOObj::DocNum()
{
    return QStringLiteral("Документ № ") + QString::number(DocCreateID().isNull() ? 0 : DocCreate()->NumReg());
}

QString TpdBSOObj::DocNameIn()
{
    return DocInId().isNull() ? QString() : DocIn()->NameIn();
}

QString TpdBSOObj::DocNameOut()
{
    return DocInId().isNull() ? QString() : DocIn()->NameOut();
}

int TpdBSOObj::DocTypeID()
{
    return DocInId().isNull() ? 0 : DocIn()->DocTypeID();
}

QString TpdBSOObj::ReasonKod()
{
    if (DocInId().isNull() || DocIn()->ReasonWOffID().isNull())
        return QString();
    return DocIn()->ReasonWOff()->Kod();
}

QString TpdBSOObj::TgtSrcName()
{
    if (DocInId().isNull())
        return QString();
    TpdBSODoc *doc = DocIn();
    // The document type decides which side is shown: the organisation for 1 and -2, MolSrcName for
    // 2, MolTgtName for -1, and nothing for other types.
    switch (doc->DocTypeID()) {
    case 1:
    case -2: return doc->OrgName();
    case 2: return doc->MolSrcName();
    case -1: return doc->MolTgtName();
    default: return QString();
    }
}

QString TpdBSOObj::TgtName()
{
    if (DocInId().isNull())
        return QString();
    TpdBSODoc *doc = DocIn();
    if (!doc->OrgDopID().isNull())
        return doc->OrgDopName();
    if (!doc->MolTgtID().isNull())
        return doc->MolTgtName();
    return doc->OrgName();
}

QString TpdBSOObj::SrcName()
{
    if (DocInId().isNull())
        return QString();
    TpdBSODoc *doc = DocIn();
    return doc->MolSrcID().isNull() ? doc->OrgName() : doc->MolSrcName();
}

QString TpdBSOObj::DocDatNum()
{
    const int number = DocInId().isNull() ? 0 : DocIn()->NumReg();
    return QStringLiteral("Документ № ") + QString::number(number) + QStringLiteral(" от ") + DateToStr(m_datIn);
}

QString TpdBSOObj::FlowName()
{
    return DocInId().isNull() ? QString() : DocIn()->FlowProcessName();
}

QString TpdBSOObj::OwnerName()
{
    if (ParentID().isNull())
        return QString();
    // Names the holder of the parent pack, not of this one; the organisation stands in when the
    // parent has no MOL.
    TpdBSOObj *parent = Parent();
    if (!parent->MolID().isNull())
        return parent->PdrName() + QLatin1Char('/') + parent->MolName();
    return parent->OrgName();
}

QString TpdBSOObj::DocNameForRep()
{
    if (m_docTypeForRep != QLatin1String("2. Поступление") && m_docTypeForRep != QLatin1String("3. Выбытие"))
        return QString();
    if (DocCreateID().isNull())
        return QString();
    TpdBSODoc *doc = DocCreate();
    return QStringLiteral("Документ № ") + QString::number(doc->NumReg()) + QStringLiteral(" от ") +
           DateToStr(doc->DatReg());
}

QString TpdBSOObj::MovementMessage() const
{
    return QStringLiteral("По бланкам ") + BsoNumberText(m_startNum) + QLatin1Char('-') + BsoNumberText(m_endNum) +
           QStringLiteral(" существует движение!");
}

// --- operations ---

TpdBSOObj *TpdBSOObj::CreateByNumber(TFWObject *session, TpdBSODoc *doc, double first, double last,
                                     const QString &kodAvia)
{
    // The query is opened on the pack's mapper and then fetched into the same pack, in that order.
    // The holder frees the pack if a step throws; after release it belongs to the caller.
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObj>(session));
    MapperInterface<IDMBSOObj>(pack.get())->OpenFreeContaining(kodAvia, first, last, doc ? doc->GetID() : TObjectID());
    pack->GetDMInterface()->FetchObject(pack.get());
    return pack.release();
}

TpdBSOObj *TpdBSOObj::CreateEarlierThanParent(TFWObject *session)
{
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObj>(session));
    MapperInterface<IDMBSOObj>(pack.get())->OpenEarlierThanParent();
    pack->GetDMInterface()->FetchObject(pack.get());
    return pack.release();
}

bool TpdBSOObj::IsRangeFree()
{
    return MapperInterface<IDMBSOObj>(this)->IsRangeFree(this);
}

bool TpdBSOObj::HasNoIssuedChildren()
{
    return MapperInterface<IDMBSOObj>(this)->HasNoIssuedChildren(GetID());
}

// Order matters. The VAT rate is cleared first so that later steps bring no VAT sums back, and the
// prices come last because SetPCount keeps the copied total: a part of 20 from 100 blanks worth
// 1000 first has a price of 50, and the parent's price of 10 then brings its total to 200.
void TpdBSOObj::FillPart(TpdBSOObj *child, const QString &startText, const QString &endText)
{
    child->Assign(this);
    child->SetNds(0);
    const double start = SideNumber(startText);
    child->SetStartNum(start);
    child->SetPCount(int(std::trunc(SideNumber(endText) - start + 1)));
    child->SetPCostCur(PCostCur());
    child->SetPCostNde(PCostNde());
    child->SetParentID(GetID());
    child->SetDatOut(TDateTime());
}

void TpdBSOObj::Delete()
{
    // A split pack keeps its parts: nothing is written, so nothing needs undoing.
    if (!m_range.isEmpty())
        throw Exception(MovementMessage());
    try {
        TPDObject::Delete();
    } catch (...) {
        throw Exception(MovementMessage());
    }
}

void TpdBSOObj::DeleteChildren(TpdBSODoc *doc)
{
    // The parts as stored: another document may have split one since.
    if (m_childrens) {
        m_childrens->Free();
        m_childrens = nullptr;
    }
    TpdBSOObjList *children = Childrens();
    TpdBSOObjList *objects = doc ? doc->Objects() : nullptr;
    // Freeing a part has to take it out of the list; the loop relies on that to move on and to
    // end.
    while (children->GetCount() > 0) {
        TpdBSOObj *child = children->Item(0);
        // The document holds its own copy of the part; the deletion is announced while that copy
        // still exists, and only then is it freed.
        if (objects && objects->LocateByID(false, child->GetID())) {
            TpdBSOObj *copy = objects->Current();
            objects->Notify(copy, nkDeleted);
            copy->Free();
        }
        child->Delete();
        child->Free();
    }
}

void TpdBSOObj::SplitByRange(TpdBSODoc *doc, const QString &rangeText, TObjectID ownOrgID)
{
    // A refusal goes back to where the split started, whatever the caller
    // did before in the transaction; the pack shows again what it holds.
    TFWPtr<TpdBSOObj> before(static_cast<TpdBSOObj *>(GetClass().Create(GetSession())));
    before->Assign(this);
    TSaveScope scope(GetSession());
    try {
        DoSplit(doc, rangeText, ownOrgID);
    } catch (...) {
        Assign(before.get());
        SetModified(false);
        // The cached parts belong to the undone split; the next call of Childrens reads the stored
        // ones.
        if (m_childrens) {
            m_childrens->Free();
            m_childrens = nullptr;
        }
        doc->ResetObjects();
        throw;
    }
    scope.Done();
}

void TpdBSOObj::DoSplit(TpdBSODoc *doc, const QString &rangeText, TObjectID ownOrgID)
{
    // An empty text takes the split back: the parts are deleted and the range, issue date and
    // issuing document cleared.
    if (rangeText.isEmpty()) {
        DeleteChildren(doc);
        SetRange(QString());
        SetDatOut(TDateTime());
        SetDocOutID(TObjectID());
        Save();
        return;
    }
    // Reading and checking come before the first write, so a mistyped range changes nothing.
    QList<TBsoRange> ranges = ParseBsoRanges(rangeText, m_startNum, m_endNum);
    const QString refusal = CheckBsoRanges(ranges, m_startNum, m_endNum);
    if (!refusal.isEmpty())
        throw Exception(refusal);
    ranges = JoinBsoRanges(ranges);

    double cursor = m_startNum;
    SetRange(QString());
    SetDocOutID(TObjectID());
    DeleteChildren(doc);
    Save();

    TpdBSOObjList *children = Childrens();
    // A piece outside the requested ranges: it keeps the pack's incoming document and date, and
    // only its creation is credited to doc.
    const auto remainder = [&](double from, double to) {
        auto *child = static_cast<TpdBSOObj *>(children->Append());
        FillPart(child, BsoNumberText(from), BsoNumberText(to));
        child->SetDocInId(DocInId());
        child->SetDatIn(m_datIn);
        child->SetDocCreateID(doc->GetID());
        child->SetDatCreate(doc->DatReg());
    };
    // The cursor is the first number not yet covered. For a pack 101 to 200 and the range 121-130
    // the loop makes a remainder 101-120 and the part 121-130, and the step after it a remainder
    // 131-200.
    for (const TBsoRange &range : ranges) {
        if (cursor < range.start)
            remainder(cursor, range.start - 1);
        auto *child = static_cast<TpdBSOObj *>(children->Append());
        FillPart(child, BsoNumberText(range.start), BsoNumberText(range.end));
        child->SetDocInId(doc->GetID());
        child->SetDatIn(doc->DatReg());
        child->SetDocCreateID(doc->GetID());
        child->SetDatCreate(doc->DatReg());
        child->SetPdrID(doc->PdrTgtID());
        child->SetMolID(doc->MolTgtID());
        // The own organisation for -1 and -8, the document's for -2, none for -3 to -7; under
        // other types the part keeps the one copied from the pack.
        const int type = doc->DocTypeID();
        if (type == -1 || type == -8)
            child->SetOrgID(ownOrgID);
        else if (type == -2)
            child->SetOrgID(doc->OrgID());
        else if (type <= -3 && type >= -7)
            child->SetOrgID(TObjectID());
        child->SetFlowHistory(child->FlowHistory() + QStringLiteral("\r\nДок. №") + QString::number(doc->NumReg()) +
                              QStringLiteral(" от ") + DateToStr(doc->DatReg()));
        cursor = range.end + 1;
    }
    if (cursor <= m_endNum)
        remainder(cursor, m_endNum);

    if (children->GetCount() > 0) {
        // The last part takes up what rounding lost, so the parts add up to the pack. Three blanks
        // for 100 have a price of 33.33; parts of 1 and 2 make 33.33 and 66.66, and the last
        // becomes 66.67.
        TpdBSOObj *last = children->Item(children->GetCount() - 1);
        last->SetPSumCur(m_psumCur - children->SumPSumCur() + last->PSumCur());
        // Comes after the currency total, since SetPSumCur works the NDE total out anew and would
        // overwrite it.
        last->SetPSumNde(m_psumNde - children->SumPSumNde() + last->PSumNde());
    }

    QStringList texts;
    for (const TBsoRange &range : ranges) {
        const QString start = BsoNumberText(range.start);
        const QString end = BsoNumberText(range.end);
        texts << (start == end ? start : start + QLatin1Char('-') + end);
    }
    SetRange(texts.join(QLatin1Char(',')));
    SetDatOut(doc->DatReg());
    SetDocOutID(doc->GetID());
    TpdBSOObjList *objects = doc->Objects();
    for (int i = 0; i < children->GetCount(); ++i) {
        TpdBSOObj *child = children->Item(i);
        child->Save();
        objects->AppendObject(child);
        objects->Notify(objects->Current(), nkChanged);
    }
    Save();

    // Tested last, once m_datOut is set; the exception undoes the writes above through the scope
    // in SplitByRange.
    if (!ParentID().isNull()) {
        auto parent = MakeOwned(TFWObject::Create<TpdBSOObj>(GetSession()));
        parent->Load(ParentID());
        if (parent->DatOut() > m_datOut)
            throw Exception(MovementMessage());
    }
}

// Takes the first blanks of the pack: 10 from a pack starting at 101 becomes the range 101-110.
void TpdBSOObj::SplitByCount(TpdBSODoc *doc, int count, TObjectID ownOrgID)
{
    if (m_pcount < count)
        throw Exception(QStringLiteral("Запрошенное количесто бланков отсутствует"));
    SplitByRange(doc, BsoNumberText(m_startNum) + QLatin1Char('-') + BsoNumberText(m_startNum + count - 1), ownOrgID);
}

// --- TpdBSOObjList ---

namespace {

// Common path of the factories below: select opens one query on the mapper, and its rows become
// the list the caller receives.
template<class Select>
TpdBSOObjList *PackList(TFWObject *session, Select &&select)
{
    return CreateListFromMapper<IDMBSOObj, TpdBSOObjList>(session, &TpdBSOObj::Class(), select);
}

template<class Get>
double SumOf(TpdBSOObjList *list, Get &&get)
{
    double sum = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        sum += get(list->Item(i));
    return sum;
}

} // namespace

TpdBSOObjList *TpdBSOObjList::CreateByDocCreate(TFWObject *session, TpdBSODoc *doc)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenByDocCreate(doc->GetID()); });
}

TpdBSOObjList *TpdBSOObjList::CreateByParent(TFWObject *session, TpdBSOObj *pack)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenByParent(pack->GetID()); });
}

TpdBSOObjList *TpdBSOObjList::CreateByParentNotDocOut(TFWObject *session, TpdBSODoc *doc, TpdBSOObj *parent)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenByParentNotDocOut(parent->GetID(), doc->GetID()); });
}

TpdBSOObjList *TpdBSOObjList::CreateByPresence(TFWObject *session, const QString &condition, TDateTime date)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenPresence(condition, true, date); });
}

TpdBSOObjList *TpdBSOObjList::CreatePresenceOrg(TFWObject *session, const QString &condition, TDateTime date)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenPresenceOrg(condition, date); });
}

TpdBSOObjList *TpdBSOObjList::CreatePresencePdr(TFWObject *session, const QString &condition, TDateTime date)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenPresencePdr(condition, date); });
}

TpdBSOObjList *TpdBSOObjList::CreateMovement(TFWObject *session, const QString &condition, int personDetail,
                                             TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenMovement(condition, personDetail, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateMovementByTypes(TFWObject *session, TPDList *types, TObjectID molID, TDateTime from,
                                                    TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenMovementByTypes(types, molID, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateInOrgByMol(TFWObject *session, TPDList *mols, TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenInOrgByMol(mols, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateInPdrByOrg(TFWObject *session, TPDList *orgs, TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenInPdrByOrg(orgs, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateOutOrgByMol(TFWObject *session, TPDList *mols, TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenOutOrgByMol(mols, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateOutPdrByOrg(TFWObject *session, TPDList *orgs, TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenOutPdrByOrg(orgs, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateWrittenOff(TFWObject *session, TPDList *mols, TPDList *orgs, int selector,
                                               TPDList *types, TDateTime from, TDateTime to)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenWrittenOff(mols, orgs, selector, types, from, to); });
}

TpdBSOObjList *TpdBSOObjList::CreateByNumberHistory(TFWObject *session, const QString &kodAvia, double number)
{
    auto list = MakeOwned(PackList(session, [&](IDMBSOObj *dm) { dm->OpenByNumberHistory(kodAvia, number); }));
    // One row per receiving document: a pack split into parts shows once.
    for (int i = list->GetCount() - 1; i > 0; --i) {
        // Compares neighbours only, so the query has to deliver the rows of one document next to
        // each other. Walking backwards keeps the remaining indexes valid while rows are freed,
        // and the first row of a run stays.
        if (list->Item(i)->DocInId() == list->Item(i - 1)->DocInId())
            list->Item(i)->Free();
    }
    return list.release();
}

TpdBSOObjList *TpdBSOObjList::CreateFreeByRange(TFWObject *session, const QString &kodAvia, TpdBSODoc *doc,
                                                double start, double end)
{
    return PackList(session,
                    [&](IDMBSOObj *dm) { dm->OpenFreeByRange(kodAvia, start, end, doc ? doc->GetID() : TObjectID()); });
}

TpdBSOObjList *TpdBSOObjList::CreateRootsByNumber(TFWObject *session, double number)
{
    return PackList(session, [&](IDMBSOObj *dm) { dm->OpenRootsByNumber(number); });
}

int TpdBSOObjList::SumPCount()
{
    return int(SumOf(this, [](TpdBSOObj *pack) { return double(pack->PCount()); }));
}

double TpdBSOObjList::SumPSumCur()
{
    return SumOf(this, [](TpdBSOObj *pack) { return pack->PSumCur(); });
}

double TpdBSOObjList::SumPSumNde()
{
    return SumOf(this, [](TpdBSOObj *pack) { return pack->PSumNde(); });
}

double TpdBSOObjList::SumPSumNdsCur()
{
    return SumOf(this, [](TpdBSOObj *pack) { return pack->PSumNdsCur(); });
}

double TpdBSOObjList::SumPSumNdsNde()
{
    return SumOf(this, [](TpdBSOObj *pack) { return pack->PSumNdsNde(); });
}

void TpdBSOObjList::ApplyCurrency(TpdCurrency *currency, double kurs)
{
    // Tested before the loop, so a refusal leaves the packs as they were.
    if (!currency || !currency->HasID())
        throw Exception(QStringLiteral("Не задана валюта"));
    for (int i = 0; i < GetCount(); ++i) {
        TpdBSOObj *pack = Item(i);
        pack->SetCurrencyID(currency->GetID());
        // The NDE sum goes in before the rate, because SetKurs stops before the VAT while that sum
        // is zero.
        if (pack->PSumCur() != 0) {
            const double exact = kurs * pack->PSumCur();
            const double rounded = BsoRound(exact);
            pack->StoreNde(rounded, exact - rounded);
        }
        pack->SetKurs(kurs);
    }
}
