/*
 * Carries out the work of the blank documents on top of the table bso_doc. A document reads its
 * packs on first use into a full list and a shown list, and notification handlers carry changes
 * from one to the other and mark the document modified. Once the shown list exists, the totals
 * come from it, and saving writes those sums. Deleting makes split parent packs whole again before
 * the parts and the document go. Below the documents stand the mappers, which tell receipts from
 * issues by the sign of doc_type_id, and the registration that ties each document class to its
 * mapper.
 */
#include "docs/bso_doc.h"

#include "blanks_schema.h"
#include "db/db_schema.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_session.h"

namespace {

// Gives a pack list that belongs to owner and has no mapper behind it. The GetVisibleObjects
// overrides fill it from Objects().
TpdBSOObjList *EmptyPackList(TFWObject *owner)
{
    return TPDList::CreateFromDM<TpdBSOObjList>(owner, nullptr, &TpdBSOObj::Class());
}

// A null identifier finds nothing, so unsaved packs are never taken for one another here. A hit is
// read through Current(), so the search also moves the list's current position.
TpdBSOObj *FindByID(TpdBSOObjList *list, TObjectID id)
{
    if (id.isNull() || !list->LocateByID(false, id))
        return nullptr;
    return list->Current();
}

} // namespace

// --- TpdBSODoc ---

void TpdBSODoc::AfterConstruction()
{
    inherited::AfterConstruction();
    // Asked through the virtual method after construction, when the kind's override is in effect;
    // the base constructor would not reach it. The field is written directly, without passing
    // through SetDocTypeID.
    m_docTypeID = GetDocTypeConst();
}

void TpdBSODoc::SetDocTypeID(int value)
{
    // The loaded type object is dropped when the number really changes, since DocType() would
    // otherwise keep answering with the type of the old number.
    if (!SetIntegerValue(m_docTypeID, value) || !m_docType)
        return;
    m_docType->Free();
    m_docType = nullptr;
}

TpdBsoDocType *TpdBSODoc::DocType()
{
    return GetRefObject(m_docType, TObjectID::fromInt(m_docTypeID));
}

QString TpdBSODoc::DocTypeName()
{
    // Type 0 means that no type is set, so it answers with an empty name and looks up no type
    // object.
    return m_docTypeID == 0 ? QString() : DocType()->Name();
}

// The stored count serves until the shown list is built. With a stored 100 and shown packs of 30
// and 50 the answer is 80, and WriteFields then saves 80. The four sums below follow the same
// rule.
int TpdBSODoc::PCount()
{
    return m_visible ? m_visible->SumPCount() : m_pcount;
}

double TpdBSODoc::PSumCur()
{
    return m_visible ? m_visible->SumPSumCur() : m_psumCur;
}

double TpdBSODoc::PSumNde()
{
    return m_visible ? m_visible->SumPSumNde() : m_psumNde;
}

double TpdBSODoc::PSumNdsCur()
{
    return m_visible ? m_visible->SumPSumNdsCur() : m_psumNdsCur;
}

double TpdBSODoc::PSumNdsNde()
{
    return m_visible ? m_visible->SumPSumNdsNde() : m_psumNdsNde;
}

// Builds "Org Pdr(Mol)" and leaves out what is empty: with no person the brackets go too, unlike
// Holder(), which always writes them.
QString TpdBSODoc::NameIn()
{
    QString name;
    if (!OrgName().isEmpty())
        name = OrgName() + QLatin1Char(' ');
    name += PdrSrcName();
    if (!MolSrcName().isEmpty())
        name += QLatin1Char('(') + MolSrcName() + QLatin1Char(')');
    return name;
}

QString TpdBSODoc::NameOut()
{
    QString name;
    if (!OrgName().isEmpty())
        name = OrgName() + QLatin1Char(' ');
    name += PdrTgtName();
    if (!MolTgtName().isEmpty())
        name += QLatin1Char('(') + MolTgtName() + QLatin1Char(')');
    return name;
}

void TpdBSODoc::Describe(QString &, QString &) {}

// Types -5 and -6 are refused, and the user is told here, so a caller that gets false need not
// show a message of its own.
bool TpdBSODoc::CanReopen()
{
    if (m_docTypeID != -5 && m_docTypeID != -6)
        return true;
    AskUser(QStringLiteral("Информация"), QStringLiteral("Документ создан автоматически и не может быть открыт."),
            TMsgKind::Information, mbYes);
    return false;
}

QString TpdBSODoc::GetDocCaption()
{
    return DocTypeName() + QStringLiteral(" номер ") + QString::number(m_numReg) + QStringLiteral(" от ") +
           DateToStr(m_datReg);
}

// An empty name means that the document has no type or that its type has no sequence.
// ReleaseNumber() then does nothing, while TakeNextNumReg() throws.
QString TpdBSODoc::SequenceName()
{
    if (m_docTypeID == 0 || DocType()->SequencesID().isNull())
        return QString();
    return DocType()->Sequences()->Name();
}

// Hands the registration number back to the sequence. Number 0 counts as not numbered. m_numReg
// keeps its value, so a document that lives on still shows the number.
void TpdBSODoc::ReleaseNumber()
{
    const QString sequence = SequenceName();
    if (m_numReg == 0 || sequence.isEmpty())
        return;
    GetSession()->ReleaseSequenceValue(sequence, TObjectID::fromInt(m_numReg), 1);
}

// Takes a value from the sequence but does not store it in the document: the caller passes it to
// SetNumReg(), or the number is used up without a document.
int TpdBSODoc::TakeNextNumReg()
{
    const QString sequence = SequenceName();
    if (sequence.isEmpty())
        throw Exception(QStringLiteral("Для типа документа БСО не задана нумерация"));
    return int(GetSession()->GetSequenceValue(sequence, 1).toInt());
}

// The packs this document created, read once and kept until the list is freed; packs stored later
// by other means do not show up before that.
TpdBSOObjList *TpdBSODoc::GetObjects()
{
    if (!m_objects)
        m_objects = TpdBSOObjList::CreateByDocCreate(this, this);
    return m_objects;
}

// The base shows no packs, so its totals become those of an empty list once this has been called.
// Receipts and issues override it to fill the list.
TpdBSOObjList *TpdBSODoc::GetVisibleObjects()
{
    if (!m_visible)
        m_visible = EmptyPackList(this);
    return m_visible;
}

// Pointers taken earlier from Objects() or VisibleObjects() are invalid afterwards. With the shown
// list gone, the totals fall back to the stored values.
void TpdBSODoc::ResetObjects()
{
    // The shown list listens to the other: it goes first.
    if (m_visible) {
        m_visible->Free();
        m_visible = nullptr;
    }
    if (m_objects) {
        m_objects->Free();
        m_objects = nullptr;
    }
}

void TpdBSODoc::Delete()
{
    // A refusal goes back to where the deletion started; the lists are read
    // again so that they show what the database holds.
    TSaveScope scope(GetSession());
    try {
        // Lists built earlier may hold unsaved edits; the deletion has to work from the packs as
        // the database holds them.
        ResetObjects();
        TpdBSOObjList *objects = Objects();
        for (int i = 0; i < objects->GetCount(); ++i) {
            TpdBSOObj *pack = objects->Item(i);
            // A pack without a parent did not come from a split, so there is nothing to join back.
            if (pack->ParentID().isNull())
                continue;
            // The parent is loaded as an object of its own, outside the document's lists. Parts of
            // one split name the same parent, so it may be restored more than once, with the same
            // values each time.
            auto parent = MakeOwned(TFWObject::Create<TpdBSOObj>(GetSession()));
            parent->Load(pack->ParentID());
            // Without a range, issuing document and issue date the parent counts as whole and not
            // issued again. All three have to be cleared together.
            parent->SetRange(QString());
            parent->SetDocOutID(TObjectID());
            parent->SetDatOut(TDateTime());
            parent->Save();
        }
        // A separate pass, so that the parents are restored before the first part goes. The
        // document itself follows last, as the packs refer to it.
        for (int i = 0; i < objects->GetCount(); ++i)
            objects->Item(i)->Delete();
        inherited::Delete();
    } catch (...) {
        // This only frees the lists. The next reading comes after the exception has left the
        // method and the scope has gone back, so it sees the restored rows.
        ResetObjects();
        throw;
    }
    scope.Done();
    ResetObjects();
}

// --- receipts ---

void TpdBSODocIn::Describe(QString &srcName, QString &tgtName)
{
    // A type object without an identifier gives 0, which falls to the default branch and leaves
    // both texts as the caller passed them.
    const int type = DocType()->HasID() ? int(DocType()->GetID().toInt()) : 0;
    const QString target = Holder(PdrTgtName(), MolTgtName());
    // Type 1 comes from an organisation and type 2 from another holder. Types 3 to 6 have no
    // source; of these 4 and 6 are received by the organisation itself, 3 and 5 by a department
    // and person.
    switch (type) {
    case 1:
        srcName = OrgName();
        tgtName = target;
        break;
    case 2:
        srcName = Holder(PdrSrcName(), MolSrcName());
        tgtName = target;
        break;
    case 3:
    case 5:
        srcName.clear();
        tgtName = target;
        break;
    case 4:
    case 6:
        srcName.clear();
        tgtName = OrgName();
        break;
    default: break;
    }
}

TpdBSOObjList *TpdBSODocIn::GetVisibleObjects()
{
    if (m_visible)
        return m_visible;
    m_visible = EmptyPackList(this);
    TpdBSOObjList *objects = Objects();
    for (int i = 0; i < objects->GetCount(); ++i)
        m_visible->AppendObject(objects->Item(i));
    // Set after the list is filled, so that filling it does not mark the document modified. From
    // here on, edits of the shown packs are written through to the full list.
    m_visible->OnNotify = [this](TFWObject *, TPDObject *item, int kind) {
        auto *pack = dynamic_cast<TpdBSOObj *>(item);
        // ApplyToPacks() frees the full list while the shown one lives on; until Objects() is read
        // again there is nothing to carry a change to.
        if (!pack || !m_objects)
            return;
        if (kind == nkAppended || kind == nkChanged) {
            // A pack without an identifier yet is matched by its copy's place.
            TpdBSOObj *copy = FindByID(m_objects, pack->GetID());
            if (!copy) {
                // With three packs in both lists, a change to the unsaved shown pack at place 2
                // finds the unsaved item 2 of the full list. A fourth pack sits at place 3, which
                // is past the end, so a new item is appended for it. Two packs are matched by
                // place only when neither has an identifier.
                const int at = int(m_visible->Children().indexOf(pack));
                if (!pack->HasID() && at >= 0 && at < m_objects->GetCount() && !m_objects->Item(at)->HasID())
                    copy = m_objects->Item(at);
                else
                    copy = static_cast<TpdBSOObj *>(m_objects->Append());
            }
            copy->CopyFrom(pack, false, false);
            SetModified(true);
        } else if (kind == nkDeleted) {
            if (TpdBSOObj *copy = FindByID(m_objects, pack->GetID()))
                copy->Free();
            SetModified(true);
        }
    };
    return m_visible;
}

// The document needs its identifier before this is called, because the packs store it. Packs are
// checked and saved one by one: when false comes back, those ahead of the incomplete one are
// already saved, so a caller that wants all or nothing needs a transaction around the call.
bool TpdBSODocIn::ApplyToPacks(TObjectID ownOrgID)
{
    TpdBSOObjList *packs = VisibleObjects();
    for (int i = 0; i < packs->GetCount(); ++i) {
        TpdBSOObj *pack = packs->Item(i);
        if (pack->BSOTypeID().isNull() || pack->KodAvia().isEmpty() || pack->StartNum() == 0 || pack->EndNum() == 0)
            return false;
        // Creating and receiving document are the same for a pack that a receipt makes.
        pack->SetDocCreateID(GetID());
        pack->SetDocInId(GetID());
        pack->SetPdrID(PdrTgtID());
        pack->SetMolID(MolTgtID());
        pack->SetDatIn(DatReg());
        pack->SetDatCreate(DatReg());
        // Types 4 and 6 receive for the document's organisation; for the other types the packs
        // belong to the organisation the caller passes.
        pack->SetOrgID(DocTypeID() == 4 || DocTypeID() == 6 ? OrgID() : ownOrgID);
        pack->Save();
    }
    // The saved packs have their identifiers now: the full list is read
    // again on its next use.
    if (m_objects) {
        m_objects->Free();
        m_objects = nullptr;
    }
    return true;
}

// The shown list is rebuilt at once rather than on the next use, so the totals go on coming from
// packs and not from the stored values.
void TpdBSODocIn::RefreshObjects()
{
    ResetObjects();
    GetVisibleObjects();
}

// --- issues ---

void TpdBSODocOut::Describe(QString &srcName, QString &tgtName)
{
    const QString source = Holder(PdrSrcName(), MolSrcName());
    QString target = Holder(PdrTgtName(), MolTgtName());
    // Holder() writes its brackets even around nothing, so "()" means that neither department nor
    // person is named; the additional organisation then stands as the target.
    if (target == QLatin1String("()"))
        target = OrgDopName();
    // Type -7 has no branch of its own and keeps the texts the caller passed.
    switch (DocTypeID()) {
    case -1:
        srcName = source;
        tgtName = target;
        break;
    case -2:
        srcName = source;
        tgtName = OrgName();
        break;
    case -3:
    case -5:
        srcName = source;
        tgtName.clear();
        break;
    case -4:
    case -6:
        srcName = OrgName();
        tgtName.clear();
        break;
    case -8:
        srcName = OrgName();
        tgtName = target;
        break;
    default: break;
    }
}

TpdBSOObjList *TpdBSODocOut::GetObjects()
{
    if (m_objects)
        return m_objects;
    // The qualified call runs the base version, which sets m_objects; a plain GetObjects() would
    // call this override again without end.
    TpdBSODoc::GetObjects();
    m_objects->OnNotify = [this](TFWObject *, TPDObject *item, int kind) {
        auto *pack = dynamic_cast<TpdBSOObj *>(item);
        // Equal creating and receiving documents mark an issued part. Other packs the document
        // created, and packs not saved yet, neither reach the shown list nor mark the document
        // modified.
        if (!pack || !pack->HasID() || pack->DocCreateID() != pack->DocInId())
            return;
        if (kind == nkAppended || kind == nkChanged) {
            if (m_visible)
                m_visible->AppendObject(pack);
            SetModified(true);
        } else if (kind == nkDeleted) {
            if (m_visible) {
                if (TpdBSOObj *shown = FindByID(m_visible, pack->GetID()))
                    shown->Free();
            }
            SetModified(true);
        }
    };
    return m_objects;
}

TpdBSOObjList *TpdBSODocOut::GetVisibleObjects()
{
    if (m_visible)
        return m_visible;
    TpdBSOObjList *objects = Objects();
    m_visible = EmptyPackList(this);
    for (int i = 0; i < objects->GetCount(); ++i) {
        TpdBSOObj *pack = objects->Item(i);
        // The same test as in the handler above; the two must agree, or the shown list would
        // differ between building and updating. The totals therefore count the issued parts alone.
        if (pack->DocCreateID() == pack->DocInId())
            m_visible->AppendObject(pack);
    }
    return m_visible;
}

// Types -2, -3 and -4 leave the organisation of their packs as it is. For the others each issued
// part is changed and saved at once, not with the next save of the document.
void TpdBSODocOut::SetIssuedOrg(TObjectID orgID)
{
    const int type = DocTypeID();
    if (type == -2 || type == -3 || type == -4)
        return;
    TpdBSOObjList *packs = VisibleObjects();
    for (int i = 0; i < packs->GetCount(); ++i) {
        packs->Item(i)->SetOrgID(orgID);
        packs->Item(i)->Save();
    }
}

// --- lists ---

TpdBsoDocInList *TpdBsoDocInList::CreateByFilter(TFWObject *session, const QString &condition, TDateTime from,
                                                 TDateTime to)
{
    // The class passed is the one shared by the receipts; which kind a row is comes from its
    // doc_type_id. The mapper is reached through IDMBSODocPeriod, so it has to implement that
    // interface.
    return CreateListFromMapper<IDMBSODocPeriod, TpdBsoDocInList>(
        session, &TpdBSODocIn::Class(), [&](IDMBSODocPeriod *dm) { dm->OpenByPeriod(condition, from, to); });
}

TpdBsoDocOutList *TpdBsoDocOutList::CreateByFilter(TFWObject *session, const QString &condition, TDateTime from,
                                                   TDateTime to)
{
    return CreateListFromMapper<IDMBSODocPeriod, TpdBsoDocOutList>(
        session, &TpdBSODocOut::Class(), [&](IDMBSODocPeriod *dm) { dm->OpenByPeriod(condition, from, to); });
}

// --- mappers ---

QString TSQLpdBSODoc::GetSelectByIDSQL()
{
    // Goes past the kinds' own GetSelectAllSQL(), whose text already has a where clause; a second
    // one would make the statement invalid.
    return TSQLObjectBase::GetSelectAllSQL() + QStringLiteral(" where doc_id=:id");
}

void TSQLpdBSODoc::ReadFields(TPDObject *object)
{
    PrepareRelated();
    TSQLpdFlowDoc::ReadFields(object);
    auto *doc = static_cast<TpdBSODoc *>(object);
    doc->SetNumIn(ReadString(QStringLiteral("num_in")));
    doc->SetDatIn(ReadDateTime(QStringLiteral("dat_in")));
    doc->SetNumReg(ReadInteger(QStringLiteral("num_reg")));
    doc->SetDatReg(ReadDateTime(QStringLiteral("dat_reg")));
    doc->SetOrgID(ReadID(QStringLiteral("org_id")));
    doc->SetOrgDopID(ReadID(QStringLiteral("org_dop_id")));
    doc->SetPdrSrcID(ReadID(QStringLiteral("pdr_src_id")));
    doc->SetPdrTgtID(ReadID(QStringLiteral("pdr_tgt_id")));
    doc->SetMolSrcID(ReadID(QStringLiteral("mol_src_id")));
    doc->SetMolTgtID(ReadID(QStringLiteral("mol_tgt_id")));
    doc->SetPCount(ReadInteger(QStringLiteral("pcount")));
    doc->SetPSumCur(ReadFloat(QStringLiteral("psum_cur")));
    doc->SetPSumNde(ReadFloat(QStringLiteral("psum_nde")));
    doc->SetPSumNdsCur(ReadFloat(QStringLiteral("psum_nds_cur")));
    doc->SetPSumNdsNde(ReadFloat(QStringLiteral("psum_nds_nde")));
    doc->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    doc->SetKurs(ReadFloat(QStringLiteral("kurs")));
    // Replaces the fixed type set at construction by the stored one, so a document read through a
    // shared class still knows its kind.
    doc->SetDocTypeID(ReadInteger(QStringLiteral("doc_type_id")));
    doc->SetChangeTimeValue(ReadDateTime(QStringLiteral("changetime")));
    doc->SetReasonWOffID(ReadID(QStringLiteral("reason_woff_id")));
    doc->SetOwner(ReadString(QStringLiteral("owner")));
}

void TSQLpdBSODoc::WriteFields(TPDObject *object)
{
    TSQLpdFlowDoc::WriteFields(object);
    auto *doc = static_cast<TpdBSODoc *>(object);
    WriteString(QStringLiteral("num_in"), doc->NumIn());
    WriteDateTime(QStringLiteral("dat_in"), doc->DatIn());
    WriteInteger(QStringLiteral("num_reg"), doc->NumReg());
    WriteDateTime(QStringLiteral("dat_reg"), doc->DatReg());
    WriteID(QStringLiteral("org_id"), doc->OrgID());
    WriteID(QStringLiteral("org_dop_id"), doc->OrgDopID());
    WriteID(QStringLiteral("pdr_src_id"), doc->PdrSrcID());
    WriteID(QStringLiteral("pdr_tgt_id"), doc->PdrTgtID());
    WriteID(QStringLiteral("mol_src_id"), doc->MolSrcID());
    WriteID(QStringLiteral("mol_tgt_id"), doc->MolTgtID());
    // The count and sums are read through the getters: with the shown list built its sums are
    // stored, otherwise the values read earlier go back unchanged.
    WriteInteger(QStringLiteral("pcount"), doc->PCount());
    WriteFloat(QStringLiteral("psum_cur"), doc->PSumCur());
    WriteFloat(QStringLiteral("psum_nde"), doc->PSumNde());
    WriteFloat(QStringLiteral("psum_nds_cur"), doc->PSumNdsCur());
    WriteFloat(QStringLiteral("psum_nds_nde"), doc->PSumNdsNde());
    WriteID(QStringLiteral("currency_id"), doc->CurrencyID());
    WriteFloat(QStringLiteral("kurs"), doc->Kurs());
    WriteInteger(QStringLiteral("doc_type_id"), doc->DocTypeID());
    WriteDateTime(QStringLiteral("changetime"), doc->GetChangeTime());
    WriteID(QStringLiteral("reason_woff_id"), doc->ReasonWOffID());
    WriteString(QStringLiteral("owner"), doc->GetOwner());
}

// ReadFields() calls this for each row, but the work is done once per mapper. The flag is set
// before the loop and not cleared, so a related mapper that calls back here returns at once too.
void TSQLpdBSODoc::PrepareRelated()
{
    if (m_preparing)
        return;
    m_preparing = true;
    for (const TPDClass *related : {&TpdOrg::Class(), &TpdPdr::Class(), &TpdMol::Class()}) {
        if (TDMObject *mapper = Session()->GetDMObjectForClass(related, true))
            mapper->PrepareRelated();
    }
}

QString TSQLpdBSODoc::BuildListWhere(TDMSession *session, const QString &processColumn, const QString &dateColumn,
                                     const QString &numberColumn, const QString &keyColumn, TDateTime dateFrom,
                                     TDateTime dateTo, const QVariant &number, TObjectID excludeID,
                                     TObjectID sequenceID, const QString &selectSQL)
{
    QString sql = ComposeFlowDocListSQL(session, processColumn, dateColumn, numberColumn, keyColumn, dateFrom, dateTo,
                                        number, excludeID, sequenceID, selectSQL);
    // The kinds' select texts hold a where clause already.
    if (selectSQL.contains(QLatin1String(" where "), Qt::CaseInsensitive))
        sql.replace(selectSQL.size(), 7, QStringLiteral(" and "));
    return sql;
}

// Appends tests to a select that already has a where clause, hence the leading " and " of each
// part. Both bounds are inclusive, and one whose value is not above 0 is left out; with neither
// bound and a blank condition the plain select remains. The condition goes in as it is, so one
// that contains "or" needs its own brackets.
QString TSQLpdBSODoc::PeriodSQL(const QString &condition, TDateTime from, TDateTime to)
{
    TDMSession *session = Session();
    QString where;
    const QString fromTest = QStringLiteral(" and dat_reg >= '") + session->DateToStrSession(from) + QLatin1Char('\'');
    const QString toTest = QStringLiteral("dat_reg <= '") + session->DateToStrSession(to) + QLatin1Char('\'');
    if (from.value() > 0 && to.value() <= 0)
        where = fromTest;
    else if (to.value() > 0 && from.value() <= 0)
        where = QStringLiteral(" and ") + toTest;
    else if (from.value() > 0 && to.value() > 0)
        where = fromTest + QStringLiteral(" and ") + toTest;
    if (!condition.trimmed().isEmpty())
        where += QStringLiteral(" and ") + condition;
    return GetSelectAllSQL() + where;
}

QString TSQLpdBSODocIn::GetSelectAllSQL()
{
    // Receipts have positive types. The lower-case " where " with its blanks is what
    // BuildListWhere() looks for, and the blank at the end parts the text from what is appended.
    return TSQLpdBSODoc::GetSelectAllSQL() + QStringLiteral(" where doc_type_id > 0 ");
}

void TSQLpdBSODocIn::OpenByPeriod(const QString &condition, TDateTime from, TDateTime to)
{
    // Done before the query runs, so that the calls from ReadFields() find the related mappers
    // prepared.
    PrepareRelated();
    RunSQL(PeriodSQL(condition, from, to), nullptr, QString(), nullptr);
}

QString TSQLpdBSODocOut::GetSelectAllSQL()
{
    return TSQLpdBSODoc::GetSelectAllSQL() + QStringLiteral(" where doc_type_id < 0 ");
}

void TSQLpdBSODocOut::OpenByPeriod(const QString &condition, TDateTime from, TDateTime to)
{
    PrepareRelated();
    RunSQL(PeriodSQL(condition, from, to), nullptr, QString(), nullptr);
}

// --- registration ---

namespace {

// Makes a document class known with its caption and names the mapper that reads and writes its
// objects.
template<class T>
void RegisterDoc(const TDMClass &mapper)
{
    RegisterPDClass(T::Class(), T::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(T::Class(), mapper);
}

} // namespace

void RegisterBlankDocs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterDoc<TpdBSODoc>(TSQLpdBSODoc::Class());
    // One mapper serves all receipts and another all issues. A new kind has to be registered with
    // the one whose select covers the sign of its type.
    const TDMClass &in = TSQLpdBSODocIn::Class();
    RegisterDoc<TpdBSODocIn>(in);
    RegisterDoc<TpdBSODocInOrg>(in);
    RegisterDoc<TpdBSODocInPdr>(in);
    RegisterDoc<TpdBSODocInLievePdr>(in);
    RegisterDoc<TpdBSODocInLieveOrg>(in);
    RegisterDoc<TpdBSODocInComPdr>(in);
    RegisterDoc<TpdBSODocInComOrg>(in);
    const TDMClass &out = TSQLpdBSODocOut::Class();
    RegisterDoc<TpdBSODocOut>(out);
    RegisterDoc<TpdBSODocOutPdr>(out);
    RegisterDoc<TpdBSODocOutOrg>(out);
    RegisterDoc<TpdBSODocOutWOffPdr>(out);
    RegisterDoc<TpdBSODocOutWOffOrg>(out);
    RegisterDoc<TpdBSODocOutWOffPdrAuto>(out);
    RegisterDoc<TpdBSODocOutWOffOrgAuto>(out);
    RegisterDoc<TpdBSODocOutWOffByNum>(out);
    RegisterDoc<TpdBSODocOutPdrOrg>(out);
    // The table comes with the database; its mappers never alter it.
    RegisterSchemaScript(QStringLiteral("blanks.docs"), BlanksOrder, QStringLiteral(R"sql(CREATE TABLE bso_doc (
  doc_id NUMERIC(18,0) NOT NULL PRIMARY KEY,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  num_in VARCHAR(50),
  dat_in TIMESTAMP,
  num_reg INTEGER,
  dat_reg TIMESTAMP,
  org_id NUMERIC(18,0),
  org_dop_id NUMERIC(18,0),
  pdr_src_id NUMERIC(18,0),
  pdr_tgt_id NUMERIC(18,0),
  mol_src_id NUMERIC(18,0),
  mol_tgt_id NUMERIC(18,0),
  pcount INTEGER,
  psum_cur DOUBLE PRECISION,
  psum_nde DOUBLE PRECISION,
  psum_nds_cur DOUBLE PRECISION,
  psum_nds_nde DOUBLE PRECISION,
  currency_id NUMERIC(18,0),
  kurs DOUBLE PRECISION,
  doc_type_id INTEGER,
  changetime TIMESTAMP,
  reason_woff_id NUMERIC(18,0),
  owner VARCHAR(32));
CREATE INDEX bso_doc_dat_reg ON bso_doc (dat_reg);
CREATE INDEX bso_doc_type ON bso_doc (doc_type_id);
)sql"));
}
