/*
 * Keeps the stock of numbered blanks in step with the lines of receipts, issues and movements. A
 * document's BeforeSave walks its lines, and each stored line with a number goes back to the
 * document's virtual ApplyLine, where the document class decides how packs are resized, split or
 * paired. Packs are looked up through static Create functions whose results belong to the caller.
 * Setters keep numbers, counts and texts consistent on an idle object and otherwise just store the
 * value. Changes to a pack's own range need a Save afterwards, while merging deletes the absorbed
 * neighbours at once.
 */
#include "gen2/bso_new.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_file_list.h"
#include "sql/sql_session.h"

#include <algorithm>
#include <cmath>
#include <vector>

QString NormalizeNumText(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c < QLatin1Char('1') || c > QLatin1Char('9'))
            c = QLatin1Char('0');
    return result;
}

double BsoWhole(double value)
{
    return std::round(value);
}

namespace {

// Fixed notation without decimals keeps long numbers out of exponent form: 1234567 stays "1234567"
// instead of "1.23457e+06".
QString NumberText(double number)
{
    return QString::number(BsoWhole(number), 'f', 0);
}

// select receives the pack mapper and must open the rows from which the list is then built.
template<class Select>
TpdBSOObjNewList *PackList(TFWObject *session, Select &&select)
{
    return CreateListFromMapper<IDMBsoObjNew, TpdBSOObjNewList>(session, &TpdBSOObjNew::Class(), select);
}

// Fills a fresh pack from the rows select opens. When nothing is found the result is still an
// object, but without an ID, so callers test HasID and not null. The pack stays owned here until
// release, so a throwing query does not leak it.
template<class Select>
TpdBSOObjNew *OnePack(TFWObject *session, Select &&select)
{
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObjNew>(session));
    select(MapperInterface<IDMBsoObjNew>(pack.get()));
    pack->GetDMInterface()->FetchObject(pack.get());
    return pack.release();
}

// The cast is unchecked: it relies on the session's mapper for TpdBSODocLine being a
// TdmBSODocLine.
TdmBSODocLine *LineMapper(TPDObject *object)
{
    return static_cast<TdmBSODocLine *>(object->GetSession()->GetDMObjectForClass(&TpdBSODocLine::Class()));
}

} // namespace

// Both bounds are rounded before the query, and an empty result means the range is not taken.
// MergeWithNeighbours asks this about the neighbour's range, not about the range of the pack being
// merged.
bool NoLinesInRange(TFWObject *session, double start, double end)
{
    auto lines = MakeOwned(ListBySQLFile<TpdFlowLineDatNumList>(
        session, TpdBSODocLine::Class(), QStringLiteral("CreateByStartEndNum"),
        {{QStringLiteral("StartNum"), BsoWhole(start)}, {QStringLiteral("EndNum"), BsoWhole(end)}}, true));
    return lines->GetCount() == 0;
}

namespace {

// The line goes in before the numbers, because RangeChanged formats the texts to that line's
// width. Between the two number setters the count is briefly meaningless: start 101 with end 0
// gives -100, then end 150 gives 50. The pack is not stored yet and belongs to the caller.
TpdBSOObjNew *NewPack(TPDObject *session, TpdBSODocLine *line, double start, double end)
{
    auto *pack = TFWObject::Create<TpdBSOObjNew>(session->GetSession());
    pack->SetBSOLineID(line->GetID());
    pack->SetStartNum(start);
    pack->SetEndNum(end);
    return pack;
}

} // namespace

// --- packs ---

TObjectID TpdBSOObjNew::BSOLineID() const
{
    return ObjectIDDef(m_line, m_lineID);
}

void TpdBSOObjNew::SetBSOLineID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_lineID, m_line), m_line, value);
}

TpdBSODocLine *TpdBSOObjNew::BSOLine()
{
    return GetRefObject(m_line, m_lineID);
}

TObjectID TpdBSOObjNew::DocOutID() const
{
    return ObjectIDDef(m_docOut, m_docOutID);
}

void TpdBSOObjNew::SetDocOutID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_docOutID, m_docOut), m_docOut, value);
}

TpdBSODocNew *TpdBSOObjNew::DocOut()
{
    return GetRefObject(m_docOut, m_docOutID);
}

QString TpdBSOObjNew::DocOutDescription()
{
    // A free pack has no issuing document, so it must leave before DocOut() is dereferenced.
    if (IsFree())
        return QString();
    TpdBSODocNew *doc = DocOut();
    return doc->FlowProcessName() + QStringLiteral(" №") + QString::number(doc->NumReg()) + QStringLiteral(" от ") +
           BsoNewDateSQL(doc->DatReg());
}

QString TpdBSOObjNew::Format(double number)
{
    // Without a line there is no width to pad to, so the number is written plain.
    return BSOLineID().isNull() ? NumberText(number) : BSOLine()->FormatNum(number);
}

void TpdBSOObjNew::RangeChanged()
{
    // Both ends count, hence the + 1: 101 to 150 is 50 blanks.
    SetFloatValue(m_pcount, m_endNum - m_startNum + 1);
    SetStringValue(m_startNumStr, Format(m_startNum));
    SetStringValue(m_endNumStr, Format(m_endNum));
}

void TpdBSOObjNew::SetStartNum(double value)
{
    // The value is stored first in either case; the count and texts follow only when it changed
    // and the pack is idle.
    if (SetFloatValue(m_startNum, BsoWhole(value)) && IsIdle())
        RangeChanged();
}

void TpdBSOObjNew::SetEndNum(double value)
{
    if (SetFloatValue(m_endNum, BsoWhole(value)) && IsIdle())
        RangeChanged();
}

void TpdBSOObjNew::SetStartNumStr(const QString &value)
{
    if (!IsIdle()) {
        SetStringValue(m_startNumStr, value);
        return;
    }
    const QString text = NormalizeNumText(value);
    SetStringValue(m_startNumStr, text);
    // If the number changed, RangeChanged rewrites the text just set to the line's width; if it
    // did not, the normalized text stays as typed.
    SetStartNum(text.toDouble());
}

void TpdBSOObjNew::SetEndNumStr(const QString &value)
{
    if (!IsIdle()) {
        SetStringValue(m_endNumStr, value);
        return;
    }
    const QString text = NormalizeNumText(value);
    SetStringValue(m_endNumStr, text);
    SetEndNum(text.toDouble());
}

TpdBSOObjNew *TpdBSOObjNew::CreateByChild(TFWObject *session, TpdBSOObjNew *pack)
{
    return OnePack(session, [&](IDMBsoObjNew *dm) { dm->OpenByChild(pack->GetID()); });
}

TpdBSOObjNew *TpdBSOObjNew::CreateLeftNeighbour(TFWObject *session, TpdBSODocLine *line, double number)
{
    return OnePack(session, [&](IDMBsoObjNew *dm) { dm->OpenLeftNeighbour(line->GetID(), number); });
}

TpdBSOObjNew *TpdBSOObjNew::CreateRightNeighbour(TFWObject *session, TpdBSODocLine *line, double number)
{
    return OnePack(session, [&](IDMBsoObjNew *dm) { dm->OpenRightNeighbour(line->GetID(), number); });
}

// Grows this pack over its free neighbours: 11-20 between free 1-10 and 21-30 becomes 1-30. The
// pack needs a line, since neighbours are searched within it. Neighbours are deleted here but the
// wider range exists only in memory, so the caller must Save, or the stock loses their numbers.
void TpdBSOObjNew::MergeWithNeighbours()
{
    TDMSession *session = GetSession();
    TpdBSODocLine *line = BSOLine();
    auto left = MakeOwned(CreateLeftNeighbour(session, line, StartNum()));
    // A search without a match returns a pack with no ID. A neighbour that a line is about to take
    // stays separate even though it is free.
    if (left->HasID() && NoLinesInRange(this, left->StartNum(), left->EndNum())) {
        SetStartNum(left->StartNum());
        left->Delete();
    }
    auto right = MakeOwned(CreateRightNeighbour(session, line, EndNum()));
    if (right->HasID() && NoLinesInRange(this, right->StartNum(), right->EndNum())) {
        SetEndNum(right->EndNum());
        right->Delete();
    }
    // Only a stored pack can be referred to by another one's ChildID, so a new pack skips the
    // search.
    if (HasID()) {
        auto target = MakeOwned(CreateByChild(session, this));
        if (target->HasID())
            target->Delete();
    }
}

// --- pack lists ---

TpdBSOObjNewList *TpdBSOObjNewList::CreateFree(TFWObject *session)
{
    return PackList(session, [](IDMBsoObjNew *dm) { dm->OpenFree(); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateFreeByMolPdr(TFWObject *session, TDateTime date, TObjectID pdrID,
                                                       TObjectID molID)
{
    // The order of the two IDs is the reverse of this function's parameters; both have the same
    // type, so a swap would still compile.
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenFreeByMolPdr(molID, pdrID, date); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateFreeByOrg(TFWObject *session, TDateTime date, TObjectID orgID)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenFreeByOrg(orgID, date); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateByDocLines(TFWObject *session, TpdBSODocNew *doc)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenByDocLines(doc->GetID()); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateByLine(TFWObject *session, TpdBSODocLine *line)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenByLine(line->GetID()); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateByDocOut(TFWObject *session, TpdBSODocNew *doc)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenByDocOut(doc->GetID()); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateByDocOutOrLines(TFWObject *session, TpdBSODocNew *doc)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenByDocOutOrLines(doc->GetID()); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateStaleIssued(TFWObject *session, TpdBSODocNew *doc)
{
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenStaleIssued(doc->GetID()); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateOverlapping(TFWObject *session, const QString &series, TObjectID typeID,
                                                      TObjectID lineID, double start, double end)
{
    // The mapper takes the line before the type, the other way round from this function, and the
    // compiler cannot tell the two IDs apart.
    return PackList(session, [&](IDMBsoObjNew *dm) { dm->OpenOverlapping(series, start, end, lineID, typeID); });
}

TpdBSOObjNewList *TpdBSOObjNewList::CreateByStartEndNum(TFWObject *session, TpdBSODocLine *line)
{
    // A line may have no document; the holder and document are then passed as null IDs and the
    // date as an invalid QDateTime.
    TpdBSODocNew *doc = line->BsoDoc();
    const auto id = [](TObjectID value) { return IDValue(value); };
    return ListBySQLFile<TpdBSOObjNewList>(
        session, TpdBSOObjNew::Class(), QStringLiteral("CreateByStartEndNum"),
        {{QStringLiteral("aStartNum"), line->StartNum()},
         {QStringLiteral("aEndNum"), line->EndNum()},
         {QStringLiteral("aOrgId"), id(doc ? doc->OrgSrcID() : TObjectID())},
         {QStringLiteral("aPdrId"), id(doc ? doc->PdrSrcID() : TObjectID())},
         {QStringLiteral("aMolId"), id(doc ? doc->MolSrcID() : TObjectID())},
         {QStringLiteral("aTypeID"), id(line->DocTypeID())},
         {QStringLiteral("aSeries"), line->Series()},
         {QStringLiteral("aDat"), doc && !doc->DatReg().isEmpty() ? doc->DatReg().toQDateTime() : QDateTime()},
         {QStringLiteral("aDocOut"), 1},
         {QStringLiteral("aDocOutID"), id(doc ? doc->GetID() : TObjectID())}},
        true);
}

// --- lines ---

const TPDClass *TpdBSODocLine::DocClass()
{
    return &TpdBSODocNew::Class();
}

TpdBSODocNew *TpdBSODocLine::BsoDoc()
{
    // A document of another class gives null, so callers check the result before using it.
    return dynamic_cast<TpdBSODocNew *>(Doc());
}

void TpdBSODocLine::SetDocTypeID(TObjectID value)
{
    // Clearing the type also clears the series. Code that needs a different series must set it
    // after the type, as SetBSOObjID does.
    if (SetRefIDValue(SyncRefID(m_typeID, m_type), m_type, value) && IsIdle())
        SetSeries(value.isNull() ? QString() : DocType()->KodAvia());
}

void TpdBSODocLine::SetPdrID(TObjectID value)
{
    // The department is dereferenced below, so a null ID has to leave here; the organisation then
    // keeps its value.
    if (!SetRefIDValue(SyncRefID(m_pdrID, m_pdr), m_pdr, value) || !IsIdle() || value.isNull())
        return;
    const TObjectID org = Pdr()->OrgId();
    if (!org.isNull())
        SetOrgID(org);
}

// Pads but never cuts: with a length of 5, 50 becomes "00050", while 1234 with a length of 3 stays
// "1234".
QString TpdBSODocLine::FormatNum(double number) const
{
    QString text = NumberText(number);
    while (text.size() < m_lengthNum)
        text.prepend(QLatin1Char('0'));
    return text;
}

void TpdBSODocLine::SetStartNum(double value)
{
    if (!IsIdle()) {
        SetFloatValue(m_startNum, value);
        return;
    }
    // Must run before the numbers change, because ReleaseRange finds the pack by the line's
    // current range.
    if (value != m_startNum)
        ReleaseRange();
    SetFloatValue(m_startNum, BsoWhole(value));
    // The end holds while the start stays well below it: 1-10 with a new start of 4 keeps 10 and
    // counts 7. A start past the end pulls the end along: a new start of 20 gives 20-20 with a
    // count of 1.
    StoreCount(m_startNum + 1 >= m_endNum ? 1 : m_endNum - m_startNum + 1);
    const double end = m_startNum + m_pcount - 1;
    if (end != m_endNum) {
        SetFloatValue(m_endNum, end);
        SetStringValue(m_endNumStr, FormatNum(m_endNum));
    }
    SetStringValue(m_startNumStr, FormatNum(m_startNum));
}

void TpdBSODocLine::SetEndNum(double value)
{
    if (!IsIdle()) {
        SetFloatValue(m_endNum, value);
        return;
    }
    if (value != m_endNum)
        ReleaseRange();
    SetFloatValue(m_endNum, BsoWhole(value));
    StoreCount(m_endNum - m_startNum + 1);
    SetStringValue(m_endNumStr, FormatNum(m_endNum));
}

void TpdBSODocLine::SetPCount(double value)
{
    if (!IsIdle()) {
        StoreCount(value);
        return;
    }
    // An idle line covers at least one blank, so zero and negative counts become 1.
    StoreCount(value <= 0 ? 1 : value);
    // SetEndNum rounds the end and derives the count again: start 1 with a count of 2.5 gives end
    // 3 and a count of 3.
    SetEndNum(m_startNum - 1 + m_pcount);
}

void TpdBSODocLine::SetStartNumStr(const QString &value)
{
    if (!IsIdle()) {
        SetStringValue(m_startNumStr, value);
        return;
    }
    const QString text = NormalizeNumText(value);
    SetStringValue(m_startNumStr, text);
    // The typed width has to be known before SetStartNum, which formats the texts with it. "00A50"
    // becomes "00050" with length 5 and number 50; with the old length the zeros could be lost.
    SetLengthNum(int(text.size()));
    SetStartNum(text.toDouble());
}

void TpdBSODocLine::SetEndNumStr(const QString &value)
{
    if (!IsIdle()) {
        SetStringValue(m_endNumStr, value);
        return;
    }
    const QString text = NormalizeNumText(value);
    SetStringValue(m_endNumStr, text);
    // The end does not set the width: when the start was typed with five characters, an end of
    // "60" is shown as "00060".
    SetEndNum(text.toDouble());
}

void TpdBSODocLine::SetBSOObjID(TObjectID value)
{
    if (!SetIDValue(m_bsoObjID, value) || !IsIdle())
        return;
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObjNew>(GetSession()));
    // With a null ID nothing is loaded and the pack keeps no ID, so clearing the choice skips the
    // block below.
    if (!value.isNull())
        pack->Load(value);
    if (pack->HasID()) {
        TpdBSODocLine *source = pack->BSOLine();
        SetCost(source->Cost());
        SetDocTypeID(source->DocTypeID());
        // A start already inside the pack is kept, otherwise the pack's bound is taken; the end
        // works the same way. The fields are written directly because SetStartNum and SetEndNum
        // would call ReleaseRange and adjust the other values.
        if (m_startNum < pack->StartNum() || m_startNum > pack->EndNum())
            SetFloatValue(m_startNum, pack->StartNum());
        if (m_endNum < pack->StartNum() || m_endNum > pack->EndNum())
            SetFloatValue(m_endNum, pack->EndNum());
        StoreCount(pack->PCount());
        // The pack's text is copied only when the bound is the pack's own, since it would not
        // match a number kept from the line.
        if (m_startNum == pack->StartNum())
            SetStringValue(m_startNumStr, pack->StartNumStr());
        if (m_endNum == pack->EndNum())
            SetStringValue(m_endNumStr, pack->EndNumStr());
        // Comes after SetDocTypeID, which may have replaced the series with the type's code.
        SetSeries(source->Series());
        pack->SetDocOutID(GetDocId());
        pack->Save();
        Save();
    }
    // Also runs when the choice was cleared, with null, so that no pack is exempt. A picked pack
    // is passed along so that an issue does not free what was issued just above.
    if (TpdBSODocNew *doc = BsoDoc())
        doc->ReleaseStale(pack->HasID() ? pack.get() : nullptr);
}

// Finds the pack behind the line's current range, lets it absorb its free neighbours and stores
// it. The steps go from the most certain source to a search: the remembered pack, then the range
// query. The setters call it with the old numbers still in place.
void TpdBSODocLine::ReleaseRange()
{
    // An empty or reversed range, as on a new line, has no pack to look for.
    if (m_startNum > m_endNum || m_pcount <= 0)
        return;
    TDMSession *session = GetSession();
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObjNew>(session));
    if (!m_bsoObjID.isNull()) {
        pack->Load(m_bsoObjID);
    } else {
        // A line that owns packs brought them into the stock itself; ApplyLine adjusts those
        // later, so no source pack is searched.
        if (HasID()) {
            auto own = MakeOwned(TpdBSOObjNewList::CreateByLine(session, this));
            if (own->GetCount() > 0)
                return;
        }
        auto found = MakeOwned(TpdBSOObjNewList::CreateByStartEndNum(session, this));
        if (found->GetCount() == 0)
            return;
        pack->Load(found->Item(0)->GetID());
    }
    if (!pack->HasID())
        return;
    pack->MergeWithNeighbours();
    pack->Save();
    // Remembers the pack for the next change. The field is set directly because SetBSOObjID would
    // treat it as a new choice and overwrite the line.
    if (m_bsoObjID.isNull())
        SetIDValue(m_bsoObjID, pack->GetID());
}

bool TpdBSODocLine::NoSourcePack()
{
    TpdBSODocNew *doc = BsoDoc();
    // The holder comes from the line, not the document, so IssueLine writes the source holder into
    // the line before asking. Without a document the date is empty.
    return LineMapper(this)->NoSourcePack(m_series, m_startNum, m_endNum, doc ? doc->DatReg() : TDateTime(), PdrID(),
                                          MolID(), OrgID(), GetID(), DocTypeID());
}

QString TpdBSODocLine::OverlapText()
{
    auto packs = MakeOwned(
        TpdBSOObjNewList::CreateOverlapping(GetSession(), m_series, DocTypeID(), GetID(), m_startNum, m_endNum));
    // Packs 101-150 and 200-210 give "101-150", CR, "200-210", CR; no overlap gives an empty text.
    QString text;
    for (int i = 0; i < packs->GetCount(); ++i)
        text += NumberText(packs->Item(i)->StartNum()) + QLatin1Char('-') + NumberText(packs->Item(i)->EndNum()) +
                QLatin1Char('\r');
    return text;
}

void TpdBSODocLine::BeforeSave()
{
    // Packs refer to their line by ID, so a line not stored yet cannot be applied. One positive
    // number is enough to go on.
    if (!HasID() || (m_startNum <= 0 && m_endNum <= 0))
        return;
    if (TpdBSODocNew *doc = BsoDoc())
        doc->ApplyLine(this);
}

void TpdBSODocLine::Delete()
{
    // Done() is reached only after the packs and the line are all dealt with; the exception below
    // leaves the scope without it.
    TSaveScope scope(GetSession());
    if (HasID()) {
        auto own = MakeOwned(TpdBSOObjNewList::CreateByLine(GetSession(), this));
        for (int i = own->GetCount() - 1; i >= 0; --i) {
            if (!own->Item(i)->IsFree())
                throw Exception(QStringLiteral("Удаление невозможно"));
            own->Item(i)->Delete();
        }
    }
    if (TpdBSODocNew *doc = BsoDoc(); doc && doc->HasID()) {
        auto issued = MakeOwned(TpdBSOObjNewList::CreateByDocOut(GetSession(), doc));
        for (int i = 0; i < issued->GetCount(); ++i) {
            TpdBSOObjNew *pack = issued->Item(i);
            // The document's other lines have issued packs in the same list, so only a pack with
            // exactly this line's range is given back.
            if (pack->StartNum() != BsoWhole(m_startNum) || pack->EndNum() != BsoWhole(m_endNum))
                continue;
            pack->MergeWithNeighbours();
            pack->SetDocOutID(TObjectID());
            pack->Save();
        }
    }
    TpdFlowLineCur::Delete();
    scope.Done();
}

// --- documents ---

const TPDClass *TpdBSODocNew::LineClass()
{
    return &TpdBSODocLine::Class();
}

QString TpdBSODocNew::GetDocInfo()
{
    if (!HasID() || !IsIdle())
        return QString();
    return QStringLiteral("№ ") + QString::number(m_numReg) + QStringLiteral(" от ") + DateToStr(m_datReg);
}

void TpdBSODocNew::SetDatReg(TDateTime value)
{
    // DatWire follows only a real change of the registration date, so a value set separately
    // afterwards stands until then.
    if (SetDateTimeValue(m_datReg, value))
        SetDatWire(value);
}

void TpdBSODocNew::SetPdrSrcID(TObjectID value)
{
    // Unlike SetPdrID of a line, this takes over the department's organisation even when it is
    // null. Clearing the department leaves the organisation as it was.
    if (SetRefIDValue(SyncRefID(m_pdrSrcID, m_pdrSrc), m_pdrSrc, value) && IsIdle() && !value.isNull())
        SetOrgSrcID(PdrSrc()->OrgId());
}

void TpdBSODocNew::SetMolSrcID(TObjectID value)
{
    // Starts a chain: the person sets the department, and a changed department sets the
    // organisation through SetPdrSrcID. The target side works the same way.
    if (SetRefIDValue(SyncRefID(m_molSrcID, m_molSrc), m_molSrc, value) && IsIdle() && !value.isNull())
        SetPdrSrcID(MolSrc()->PdrID());
}

void TpdBSODocNew::SetPdrTgtID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_pdrTgtID, m_pdrTgt), m_pdrTgt, value) && IsIdle() && !value.isNull())
        SetOrgTgtID(PdrTgt()->OrgId());
}

void TpdBSODocNew::SetMolTgtID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_molTgtID, m_molTgt), m_molTgt, value) && IsIdle() && !value.isNull())
        SetPdrTgtID(MolTgt()->PdrID());
}

namespace {

// The department's name wins; without a department, or with an unnamed one, the organisation's is
// used. Either pointer may be null as long as its ID is null too.
QString SideName(TObjectID pdrID, TpdPdr *pdr, TObjectID orgID, TpdOrg *org)
{
    if (!pdrID.isNull() && !pdr->Name().isEmpty())
        return pdr->Name();
    return orgID.isNull() ? QString() : org->Name();
}

} // namespace

QString TpdBSODocNew::Src()
{
    return SideName(PdrSrcID(), PdrSrcID().isNull() ? nullptr : PdrSrc(), OrgSrcID(),
                    OrgSrcID().isNull() ? nullptr : OrgSrc());
}

QString TpdBSODocNew::Tgt()
{
    return SideName(PdrTgtID(), PdrTgtID().isNull() ? nullptr : PdrTgt(), OrgTgtID(),
                    OrgTgtID().isNull() ? nullptr : OrgTgt());
}

// Called before a pack's range is changed or the pack is deleted, so that numbers already issued
// stay as they are.
void TpdBSODocNew::CheckNotIssued(TpdBSOObjNew *pack)
{
    if (!pack->IsFree())
        throw Exception(QStringLiteral("неправильный диапазон, существует движение по №№") +
                        NumberText(pack->StartNum()) + QLatin1Char('-') + NumberText(pack->EndNum()));
}

// A first call creates one pack for the line's range; later calls fit the existing packs to it.
// With packs 1-5, 6-30 and 31-100 and a line cut to 11-50, the first is deleted and the others
// become 11-30 and 31-50. An issued pack that would have to change stops the work with an
// exception.
void TpdBSODocNew::ApplyLine(TpdBSODocLine *line)
{
    TDMSession *session = GetSession();
    auto list = MakeOwned(TpdBSOObjNewList::CreateByLine(session, line));
    if (list->GetCount() == 0) {
        // The organisation goes first because SetPdrID may replace it with the department's own.
        line->SetOrgID(OrgTgtID());
        line->SetMolID(MolTgtID());
        line->SetPdrID(PdrTgtID());
        line->Save();
        auto pack = MakeOwned(NewPack(this, line, line->StartNum(), line->EndNum()));
        pack->SetPCount(line->PCount());
        pack->SetOwner(line->GetOwner());
        pack->SetChangeTime(line->GetChangeTime());
        pack->Save();
        return;
    }
    std::vector<TpdBSOObjNew *> packs;
    for (int i = 0; i < list->GetCount(); ++i)
        packs.push_back(list->Item(i));
    // The steps below take the front as the lowest pack and the back as the highest. The pointers
    // are borrowed from list, which has to outlive them.
    std::sort(packs.begin(), packs.end(),
              [](TpdBSOObjNew *a, TpdBSOObjNew *b) { return a->StartNum() < b->StartNum(); });
    const double start = BsoWhole(line->StartNum());
    const double end = BsoWhole(line->EndNum());
    const auto change = [](TpdBSOObjNew *pack, auto set) {
        CheckNotIssued(pack);
        set(pack);
        pack->Save();
    };
    // Stretching comes before trimming so that a moved range keeps a pack: 1-10 with a line moved
    // to 20-30 first becomes 1-30 and is then cut to 20-30. Trimming first would delete it.
    if (packs.front()->StartNum() > start)
        change(packs.front(), [&](TpdBSOObjNew *p) { p->SetStartNum(start); });
    if (packs.back()->EndNum() < end)
        change(packs.back(), [&](TpdBSOObjNew *p) { p->SetEndNum(end); });
    std::vector<TpdBSOObjNew *> kept;
    // Cuts the lower side: packs wholly below the start are deleted and one reaching across it is
    // shortened. Deleted packs stay out of kept, so the next loop does not touch them.
    for (TpdBSOObjNew *pack : packs) {
        if (start > pack->StartNum() && pack->EndNum() < start) {
            CheckNotIssued(pack);
            pack->Delete();
            continue;
        }
        if (pack->StartNum() < start)
            change(pack, [&](TpdBSOObjNew *p) { p->SetStartNum(start); });
        kept.push_back(pack);
    }
    // Cuts the upper side in the same way, from the highest pack down.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        TpdBSOObjNew *pack = *it;
        if (pack->StartNum() > end) {
            CheckNotIssued(pack);
            pack->Delete();
        } else if (pack->EndNum() > end) {
            change(pack, [&](TpdBSOObjNew *p) { p->SetEndNum(end); });
        }
    }
}

// Frees every pack the query returns; the picked pack plays no part here, while TpdBSODocOutNew
// spares it.
void TpdBSODocNew::ReleaseStale(TpdBSOObjNew *)
{
    auto stale = MakeOwned(TpdBSOObjNewList::CreateStaleIssued(GetSession(), this));
    for (int i = stale->GetCount() - 1; i >= 0; --i) {
        stale->Item(i)->SetDocOutID(TObjectID());
        stale->Item(i)->Save();
    }
}

void TpdBSODocNew::BeforeSave()
{
    // Totals are rebuilt from zero on each save: lines of 10 blanks at 5 and 20 at 3 give a count
    // of 30 and a sum of 110.
    SetPCount(0);
    SetPSum(0);
    SetPSumOld(0);
    TpdFlowLineDatNumList *lines = GetLines();
    QList<int> empty;
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdBSODocLine *>(lines->GetItem(i));
        // Applies the line first, so a failing range throws before the line enters the totals.
        line->BeforeSave();
        SetPCount(PCount() + line->PCount());
        SetPSum(PSum() + line->PCount() * line->Cost());
        SetPSumOld(PSumOld() + line->PCount() * line->CostOld());
        // Prepending leaves the highest position first: empty lines at 1 and 3 are listed as 3, 1.
        if (line->PCount() == 0)
            empty.prepend(i);
    }
    // From the last, so the positions still hold.
    for (int i : std::as_const(empty))
        lines->DeleteAt(i);
}

void TpdBSODocNew::Delete()
{
    // The lines check applies to stored documents only.
    if (HasID() && GetLines()->GetCount() > 0)
        throw Exception(LinesExistMessage());
    TpdFlowDocCur::Delete();
}

// --- issues ---

TpdBSOObjNew *TpdBSODocOutNew::IssueLine(TpdBSODocLine *line)
{
    // NoSourcePack reads the holder from the line, so the source side is written first. A movement
    // replaces it with the target side once the issue is done.
    line->SetOrgID(OrgSrcID());
    line->SetMolID(MolSrcID());
    line->SetPdrID(PdrSrcID());
    line->Save();
    // Throws when the range is not available, as does the search below, so a missing pack never
    // comes back as null.
    if (line->NoSourcePack())
        throw Exception(QStringLiteral("Неправильный диапазон №№") + line->StartNumStr() + QStringLiteral(" - ") +
                        line->EndNumStr());
    TDMSession *session = GetSession();
    auto found = MakeOwned(TpdBSOObjNewList::CreateByStartEndNum(session, line));
    if (found->GetCount() == 0)
        throw Exception(QStringLiteral("Пачка ") + line->Series() + QLatin1Char(' ') + line->StartNumStr() +
                        QLatin1Char('-') + line->EndNumStr() + QStringLiteral(" не найдена"));
    // A separate copy is loaded because the result has to outlive the found list.
    auto pack = MakeOwned(TFWObject::Create<TpdBSOObjNew>(session));
    pack->Load(found->Item(0)->GetID());
    const double start = BsoWhole(line->StartNum());
    const double end = BsoWhole(line->EndNum());
    const bool before = pack->StartNum() != start;
    const bool after = pack->EndNum() != end;
    if (before || after) {
        TpdBSODocLine *owner = pack->BSOLine();
        // The rest stays with the line that owns the source pack, which lets MergeWithNeighbours
        // find it again later.
        const auto freeCopy = [&](double from, double to) {
            auto copy = MakeOwned(NewPack(this, owner, from, to));
            copy->SetOwner(pack->GetOwner());
            copy->Save();
        };
        if (!before)
            freeCopy(end + 1, pack->EndNum());
        else
            freeCopy(pack->StartNum(), start - 1);
        if (before && after)
            freeCopy(end + 1, pack->EndNum());
        // Narrowed only after the copies are made, since they read the pack's old bounds. The
        // original keeps its ID and becomes the issued pack.
        pack->SetStartNum(start);
        pack->SetEndNum(end);
    }
    pack->SetDocOutID(GetID());
    pack->Save();
    line->SetBSOObjOutID(pack->GetID());
    line->Save();
    return pack.release();
}

void TpdBSODocOutNew::ApplyLine(TpdBSODocLine *line)
{
    // The returned pack is not needed here; the temporary owner releases it at once.
    MakeOwned(IssueLine(line));
}

void TpdBSODocOutNew::ReleaseStale(TpdBSOObjNew *picked)
{
    auto stale = MakeOwned(TpdBSOObjNewList::CreateStaleIssued(GetSession(), this));
    for (int i = stale->GetCount() - 1; i >= 0; --i) {
        TpdBSOObjNew *pack = stale->Item(i);
        // The pack just picked may not match a stored line yet, so it must not be freed with the
        // stale ones.
        if (picked && pack->GetID() == picked->GetID())
            continue;
        pack->SetDocOutID(TObjectID());
        pack->Save();
    }
}

void TpdBSODocOutNew::Delete()
{
    // The base call below goes straight to TpdFlowDocCur and bypasses TpdBSODocNew::Delete, so the
    // check is repeated here.
    if (HasID() && GetLines()->GetCount() > 0)
        throw Exception(LinesExistMessage());
    TSaveScope scope(GetSession());
    if (HasID()) {
        auto issued = MakeOwned(TpdBSOObjNewList::CreateByDocOut(GetSession(), this));
        for (int i = 0; i < issued->GetCount(); ++i) {
            TpdBSOObjNew *pack = issued->Item(i);
            pack->SetDocOutID(TObjectID());
            pack->MergeWithNeighbours();
            // Storing each pack before the next lets freed packs of one line join: once 1-10 is
            // free, 11-20 can absorb it and become 1-20.
            pack->Save();
        }
    }
    TpdFlowDocCur::Delete();
    scope.Done();
}

// --- movements ---

void TpdBSODocMoveNew::ApplyLine(TpdBSODocLine *line)
{
    auto source = MakeOwned(IssueLine(line));
    TDMSession *session = GetSession();
    auto own = MakeOwned(TpdBSOObjNewList::CreateByLine(session, line));
    // Applying the line again finds the target pack already there and adds no second one.
    if (own->GetCount() == 0) {
        auto pack = MakeOwned(NewPack(this, line, line->StartNum(), line->EndNum()));
        pack->SetPCount(line->PCount());
        pack->Save();
        // The link runs from the target pack to the issued one; MergeWithNeighbours follows it
        // through CreateByChild to delete the target pack when the source range is given back.
        pack->SetChildID(source->GetID());
        pack->Save();
    }
    // Comes last because IssueLine needs the source holder in the line; from here on the line
    // shows who received the blanks.
    line->SetOrgID(OrgTgtID());
    line->SetMolID(MolTgtID());
    line->SetPdrID(PdrTgtID());
    line->Save();
}
