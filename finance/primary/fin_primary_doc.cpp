/*
 * Turns primary documents and their lines into database rows and back, and computes the texts,
 * penalties and sums shown for them. A document reads its lines through the detail mapper on first
 * use and keeps them until DropDetails(); a line finds its document again through the list that
 * holds it. The list factories build a condition and hand it to a mapper, which appends it to the
 * select statement and fills the list. Open() and Delete() clear the dependent rows before the
 * inherited step runs. RegisterPrimaryDocs() ties the classes to their mappers, so it has to run
 * before lists are created or objects saved.
 */
#include "primary/fin_primary_doc.h"

#include "balance/fin_balance.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "primary/fin_primary_schema.h"
#include "shell_session.h"

#include <QLocale>

namespace {

// A number made of spaces counts as missing, so a contract with a blank number field yields no "№
// ... от ..." text.
bool HasContractNumber(const QString &number)
{
    return !number.trimmed().isEmpty();
}

QString ShortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The result begins with a space, so it can be joined straight to a name: "Договор" with number 7
// gives "Договор № 7 от " and the date.
QString NumberFromDate(const QString &number, TDateTime dat)
{
    return QStringLiteral(" № ") + number + QStringLiteral(" от ") + DateToStr(dat);
}

// The contract's parent when the contract has one, else null.
TpdContract *ParentOf(TpdContract *contract)
{
    // The identifier is tested first, so a contract without a parent causes no attempt to load
    // one.
    return contract->ParentId().isNull() ? nullptr : contract->ParentContract();
}

} // namespace

// --- the document ---

QString TpdPrimaryDoc::OrgKontrName()
{
    // Only a party that is set can be the counterparty; the supplier's name
    // is taken last, so it wins when both parties are foreign.
    const TObjectID own = GetOrgId();
    // Stays empty when neither party is set, or when the set ones are the own organisation. With
    // own = 5, supplier 5 and recipient 8, the recipient's name is returned.
    QString name;
    if (!OrgRecID().isNull() && OrgRecID() != own)
        name = OrgRecName();
    if (!OrgSupID().isNull() && OrgSupID() != own)
        name = OrgSupName();
    return name;
}

// Which contract is quoted depends on TypeZap(): for 0 the parent's number and date, for 2 the
// contract's own. Other types, and a row of type 0 without a parent, give an empty text.
QString TpdPrimaryDoc::OnlyContractInfo()
{
    if (ContractID().isNull())
        return QString();
    TpdContract *contract = Contract();
    if (contract->TypeZap() == 0) {
        TpdContract *parent = ParentOf(contract);
        // Both numbers are required although just the parent's is printed. OnlyEnclosureInfo() has
        // the same condition, so for a row of type 0 the two texts are either both filled or both
        // empty.
        if (parent && HasContractNumber(contract->NumContract()) && HasContractNumber(parent->NumContract()))
            return NumberFromDate(parent->NumContract(), parent->Dat());
    } else if (contract->TypeZap() == 2 && HasContractNumber(contract->NumContract())) {
        return NumberFromDate(contract->NumContract(), contract->Dat());
    }
    return QString();
}

// The counterpart of OnlyContractInfo() for a row of type 0: same conditions, but the number and
// date come from the row itself and not from its parent.
QString TpdPrimaryDoc::OnlyEnclosureInfo()
{
    if (ContractID().isNull())
        return QString();
    TpdContract *contract = Contract();
    TpdContract *parent = ParentOf(contract);
    if (contract->TypeZap() == 0 && parent && HasContractNumber(contract->NumContract()) &&
        HasContractNumber(parent->NumContract()))
        return NumberFromDate(contract->NumContract(), contract->Dat());
    return QString();
}

// The document is passed as the owner in both branches, because OwningDocument() later reaches it
// through the list's Parent(). An empty list made before the document had an identifier stays in
// use after saving, until DropDetails() is called.
TpdPrimaryDocDetailList *TpdPrimaryDoc::PrimaryDocDetail()
{
    if (!m_details) {
        m_details = HasID()
                        ? TpdPrimaryDocDetailList::CreateByDoc(this, GetID())
                        : TPDList::CreateFromDM<TpdPrimaryDocDetailList>(this, nullptr, &TpdPrimaryDocDetail::Class());
    }
    return m_details;
}

// Pointers to the list or its lines taken earlier must not be used after this call. Calling it
// with nothing loaded does nothing.
void TpdPrimaryDoc::DropDetails()
{
    if (m_details) {
        m_details->Free();
        m_details = nullptr;
    }
}

QString TpdPrimaryDoc::GetDocCaption()
{
    return QStringLiteral("№ ") + ShortestNumber(m_num) + QStringLiteral(" от ") + DateToStr(m_dat);
}

// Builds the same text as GetDocCaption() from the same two fields; a change to one has to be made
// in the other to keep them equal.
QString TpdPrimaryDoc::GetDisplayText() const
{
    return QStringLiteral("№ ") + ShortestNumber(m_num) + QStringLiteral(" от ") + DateToStr(m_dat);
}

void TpdPrimaryDoc::Open()
{
    // The balance rows are made from the lines outside the client; a
    // document in work must have none, so they go before anything else.
    try {
        QStringList ids;
        TpdPrimaryDocDetailList *details = PrimaryDocDetail();
        for (int i = 0; i < details->GetCount(); ++i)
            ids << IDToStr(details->Item(i)->GetID());
        // The smart pointer frees the list at the end of the try block, also when deleting throws.
        TFWPtr<TpdBalanceList> rows(TpdBalanceList::CreateByDetails(GetSession(), ids.join(QLatin1Char(','))));
        rows->DeleteAllAndSave();
    } catch (const Exception &) {
        // The registration number and date are used here, while the caption shows Num and Dat. The
        // caught exception's own text is not passed on.
        throw Exception(QStringLiteral("Ошибка открытия документа - № ") + ShortestNumber(m_numReg) +
                        QStringLiteral(" от ") + DateTimeToStr(m_datReg));
    }
    // Stands outside the try block: it runs after the balance rows were deleted without an
    // exception, and its own failures keep their own message.
    inherited::Open();
}

void TpdPrimaryDoc::Delete()
{
    // A document without an identifier has no stored lines to look for, so it goes straight to the
    // inherited step.
    if (HasID()) {
        DropDetails();
        // The lines are read afresh with the session as owner, so the stored rows are deleted and
        // not the lines held in memory, which may have been edited. Calling Delete() on the line
        // objects also lets their analytics values be cleaned up.
        TFWPtr<TpdPrimaryDocDetailList> details(TpdPrimaryDocDetailList::CreateByDoc(GetSession(), GetID()));
        for (int i = 0; i < details->GetCount(); ++i)
            details->Item(i)->Delete();
    }
    // Comes last because the lines refer to this document through primary_doc_id.
    inherited::Delete();
}

// --- the document lists ---

namespace {

// Shared by the document list factories. The condition is appended unchanged to the select
// statement, so it has to bring its own leading space and the word "where".
template<class L>
L *CreateSelected(TFWObject *owner, const TPDClass *pdClass, const QString &condition)
{
    return CreateListFromMapper<IDMPrimaryDoc, L>(owner, pdClass,
                                                  [&](IDMPrimaryDoc *dm) { dm->SelectWhere(condition); });
}

} // namespace

TpdPrimaryDocList *TpdPrimaryDocList::CreateOfDocument(TFWObject *owner, TObjectID docId)
{
    return CreateSelected<TpdPrimaryDocList>(owner, &TpdPrimaryDoc::Class(),
                                             QStringLiteral(" where doc_id=") + IDToStr(docId));
}

// The filter for dat_reg is used as the entire condition, so the session found through the owner
// decides which documents appear.
TpdPrimaryDocList *TpdPrimaryDocList::CreatePrimaryDocList(TFWObject *owner)
{
    TDMSession *session = FindSession(owner);
    return CreateSelected<TpdPrimaryDocList>(owner, &TpdPrimaryDoc::Class(),
                                             BuildWorkPeriodFilter(session, QStringLiteral("dat_reg")));
}

// The later date comes first in the argument list. Both bounds are inclusive, and if they are
// swapped no row can satisfy the condition unless the dates are equal.
TpdPrimaryDocList *TpdPrimaryDocList::CreatePrimaryDocListFiltered(TFWObject *owner, TObjectID status, TDateTime upper,
                                                                   TDateTime lower)
{
    TDMSession *session = FindSession(owner);
    // The dates are written in the session's own format, between quotes. The status goes through
    // ShortestNumber(), so status 5 is written as a plain 5.
    return CreateSelected<TpdPrimaryDocList>(owner, &TpdPrimaryDoc::Class(),
                                             QStringLiteral(" where dat_reg <= '") + session->DateToStrSession(upper) +
                                                 QStringLiteral("' and ") + QStringLiteral(" dat_reg >= '") +
                                                 session->DateToStrSession(lower) + QStringLiteral("' and status = ") +
                                                 ShortestNumber(status.toDouble()));
}

// --- the line ---

const char *const TpdPrimaryDocDetail::SumColumns[sSumCount] = {
    "psum",       "psum_uch",   "psum_nds",     "nalog1",       "nalog2",     "nalog3",
    "nalog4",     "psum_nde",   "psum_uch_nde", "psum_nds_nde", "nalog1_nde", "nalog2_nde",
    "nalog3_nde", "nalog4_nde", "psum2",        "psum2_nde",    "psum3",      "psum3_nde"};

// Needs two steps to succeed: the line's parent must be a line list, and that list's parent must
// be a document. A list created with the session as owner therefore gives null.
TpdPrimaryDoc *TpdPrimaryDocDetail::OwningDocument() const
{
    TFWObject *list = Parent();
    if (!dynamic_cast<TpdPrimaryDocDetailList *>(list))
        return nullptr;
    return dynamic_cast<TpdPrimaryDoc *>(list->Parent());
}

// A getter that may change the line. If a line is added to a new document, its stored identifier
// is null; once the document is saved as, say, 40, the next call copies 40 into the line.
// WriteFields() calls this getter, so the row gets the current identifier.
TObjectID TpdPrimaryDocDetail::PrimaryDocID()
{
    if (TpdPrimaryDoc *doc = OwningDocument(); doc && doc->HasID() && doc->GetID() != m_primaryDocId)
        SetPrimaryDocID(doc->GetID());
    return ObjectIDDef(m_primaryDoc, m_primaryDocId);
}

QString TpdPrimaryDocDetail::PrimaryDocArticleShortName()
{
    return PrimaryDocArticleID().isNull() ? QString() : PrimaryDocArticle()->ShortName();
}

// PrimaryDocID() is called before PrimaryDoc() because it may first bring the stored identifier up
// to date, and PrimaryDoc() loads by that identifier. The three getters below depend on the same
// order.
QString TpdPrimaryDocDetail::DocProcess()
{
    return PrimaryDocID().isNull() ? QString() : PrimaryDoc()->FlowProcessName();
}

TDateTime TpdPrimaryDocDetail::DocDat()
{
    return PrimaryDocID().isNull() ? TDateTime() : PrimaryDoc()->Dat();
}

QString TpdPrimaryDocDetail::DocNum()
{
    return PrimaryDocID().isNull() ? QString() : ShortestNumber(PrimaryDoc()->Num());
}

QString TpdPrimaryDocDetail::DocOrg()
{
    return PrimaryDocID().isNull() ? QString() : PrimaryDoc()->OrgKontrName();
}

void TpdPrimaryDocDetail::Delete()
{
    // Read before the inherited deletion, while the line's fields are still certain to be usable.
    const TObjectID analiticaId = FinAnaliticaId();
    inherited::Delete();
    if (analiticaId.isNull())
        return;
    // Has to follow the line's deletion: while the line still exists, its own reference would keep
    // the analytics value in the table.
    MapperInterface<IDMPrimaryDocDetail>(this)->DeleteAnaliticaIfUnused(analiticaId);
}

TpdPrimaryDocDetailList *TpdPrimaryDocDetailList::CreateByDoc(TFWObject *owner, TObjectID docId)
{
    return CreateListFromMapper<IDMPrimaryDocDetail, TpdPrimaryDocDetailList>(
        owner, &TpdPrimaryDocDetail::Class(), [&](IDMPrimaryDocDetail *dm) { dm->SelectByDoc(docId); });
}

// --- the report line ---

TpdContract *TpdPrimaryDocDetailRep::Enclosure()
{
    // Null when the line has no document or the document has no contract. The contract's type is
    // not checked, so a main contract entered directly in the document is returned as well.
    TpdPrimaryDoc *doc = PrimaryDocID().isNull() ? nullptr : PrimaryDoc();
    return doc && !doc->ContractID().isNull() ? doc->Contract() : nullptr;
}

TpdContract *TpdPrimaryDocDetailRep::MainContract()
{
    // A contract without a parent gives null here, so the main contract's identifier, role text
    // and both role-dependent sums come out empty or zero.
    TpdContract *enclosure = Enclosure();
    return enclosure ? ParentOf(enclosure) : nullptr;
}

TObjectID TpdPrimaryDocDetailRep::ContractID()
{
    TpdContract *main = MainContract();
    return main ? main->GetID() : TObjectID();
}

TObjectID TpdPrimaryDocDetailRep::EnclosureID()
{
    TpdContract *enclosure = Enclosure();
    return enclosure ? enclosure->GetID() : TObjectID();
}

QString TpdPrimaryDocDetailRep::FlowProcessName()
{
    return DocProcess();
}

QString TpdPrimaryDocDetailRep::TypeDoc()
{
    return PrimaryDocID().isNull() ? QString() : PrimaryDoc()->DocTypeName();
}

QString TpdPrimaryDocDetailRep::OrgName()
{
    return DocOrg();
}

TDateTime TpdPrimaryDocDetailRep::DatOperation()
{
    return PrimaryDocID().isNull() ? TDateTime() : PrimaryDoc()->DatReg();
}

TDateTime TpdPrimaryDocDetailRep::DatOperationByContract()
{
    TpdContract *enclosure = Enclosure();
    return enclosure ? enclosure->Dat() : TDateTime();
}

// TDateTime values count days, so a contract date of 45010 and an operation date of 45000 give 10.
// The result is negative when the operation was registered after the contract's date. Both callers
// test the contract first, so a missing one does not reach the subtraction.
double TpdPrimaryDocDetailRep::DayDifference()
{
    return DatOperationByContract().value() - DatOperation().value();
}

// Days times the contract's delivery rate: 10 days at 0.1 give 1. The sign of the day difference
// carries over into the result.
double TpdPrimaryDocDetailRep::DeliveDayRate()
{
    TpdContract *enclosure = Enclosure();
    return enclosure ? DayDifference() * enclosure->DeliveShtraf() : 0;
}

double TpdPrimaryDocDetailRep::RecipeDayRate()
{
    TpdContract *enclosure = Enclosure();
    return enclosure ? DayDifference() * enclosure->PayShtraf() : 0;
}

// A non-zero delivery rate takes precedence over the payment rate, and the result is that
// percentage of the claimed sum. With 10 days, a delivery rate of 0.1 and a claim of 5000 it is 1
// * 5000 / 100 = 50.
double TpdPrimaryDocDetailRep::Peni()
{
    const double delivery = DeliveDayRate();
    return (delivery != 0 ? delivery : RecipeDayRate()) * m_pretenzSum / 100;
}

// Returns the whole line sum or 0, depending on how the main contract's role text matches the
// party set in the document. When just one party is set, exactly one of SumDelive() and SumPay()
// takes the sum: a recipient with the role "Покупатель" puts it here, with another role it goes to
// SumPay().
double TpdPrimaryDocDetailRep::SumDelive()
{
    TpdContract *main = MainContract();
    if (!main || PrimaryDocID().isNull())
        return 0;
    TpdPrimaryDoc *doc = PrimaryDoc();
    const QString role = main->FormulaOrg();
    const bool delivers = (!doc->OrgRecID().isNull() && role == QStringLiteral("Покупатель")) ||
                          (!doc->OrgSupID().isNull() && role == QStringLiteral("Поставщик"));
    return delivers ? PSum() : 0;
}

double TpdPrimaryDocDetailRep::SumPay()
{
    TpdContract *main = MainContract();
    if (!main || PrimaryDocID().isNull())
        return 0;
    TpdPrimaryDoc *doc = PrimaryDoc();
    const QString role = main->FormulaOrg();
    const bool pays = (!doc->OrgRecID().isNull() && role != QStringLiteral("Покупатель")) ||
                      (!doc->OrgSupID().isNull() && role != QStringLiteral("Поставщик"));
    return pays ? PSum() : 0;
}

QString TpdPrimaryDocDetailRep::WholeInfoContract()
{
    TpdContract *main = MainContract();
    return main ? main->Name() + NumberFromDate(main->NumContract(), main->Dat()) : QString();
}

QString TpdPrimaryDocDetailRep::WholeInfoEnclosure()
{
    TpdContract *enclosure = Enclosure();
    if (!enclosure)
        return QString();
    // The parts are joined without extra separators, because NumberFromDate() and the literals
    // bring their own spaces. The sum is written without thousands separators or padding zeros.
    return enclosure->Name() + NumberFromDate(enclosure->NumContract(), enclosure->Dat()) +
           QStringLiteral(" в валюте: ") + enclosure->CurrencyKod() + QStringLiteral(" на сумму: ") +
           ShortestNumber(enclosure->PSum());
}

TpdPrimaryDocDetailRepList *TpdPrimaryDocDetailRepList::CreateForSupplyDebts(TFWObject *owner, const QString &role,
                                                                             TObjectID orgId, TDateTime dat)
{
    Q_UNUSED(orgId);
    return CreateListFromMapper<IDMPrimaryDocDetail, TpdPrimaryDocDetailRepList>(
        owner, &TpdPrimaryDocDetailRep::Class(), [&](IDMPrimaryDocDetail *dm) { dm->SelectForSupplyDebts(role, dat); });
}

bool IsPrimaryDocEditable(TpdPrimaryDoc *doc, TDateTime dateClose)
{
    // The comparison includes the time of day: with a closing date of 45000, a document registered
    // at 45000.5 may be edited and one at 44999.75 may not.
    return doc->ProcessStatusID() == FlowStatus::InWork &&
           (dateClose.value() == 0 || doc->DatReg().value() >= dateClose.value());
}

TpdFlowDoc *CreateByProcess(TDMSession *session, TpdProcessIn *process)
{
    const QString name = process->ProcCreate().isEmpty() ? QStringLiteral("DefaultProcCreate") : process->ProcCreate();
    TpdFlowDoc *made = nullptr;
    bool cancel = false;
    TFlowCreateFactory::Instance()->RunCreateProc(name, session->Context(), made, cancel, TObjectID(),
                                                  process->GetID());
    // Taken into the smart pointer at once, so that a document returned together with a cancel is
    // freed on leaving. A procedure that makes nothing without cancelling also gives the caller
    // null.
    TFWPtr<TpdFlowDoc> doc(made);
    return cancel ? nullptr : doc.release();
}

// --- the mappers ---

void TSQLpdPrimaryDoc::ReadFields(TPDObject *object)
{
    // The inherited fields are read first; the cast below then relies on this mapper being
    // registered for TpdPrimaryDoc. A column added here needs its counterpart in WriteFields().
    TSQLpdFlowDoc2::ReadFields(object);
    auto *doc = static_cast<TpdPrimaryDoc *>(object);
    doc->SetDocID(ReadID(QStringLiteral("doc_id")));
    doc->SetNum(ReadFloat(QStringLiteral("num")));
    doc->SetDat(ReadDateTime(QStringLiteral("dat")));
    doc->SetNumReg(ReadFloat(QStringLiteral("num_reg")));
    doc->SetDatReg(ReadDateTime(QStringLiteral("dat_reg")));
    doc->SetOrgSupID(ReadID(QStringLiteral("org_sup_id")));
    doc->SetOrgRecID(ReadID(QStringLiteral("org_rec_id")));
    doc->SetContractID(ReadID(QStringLiteral("contract_id")));
    doc->SetMolSrcID(ReadID(QStringLiteral("mol_src_id")));
    doc->SetMolTgtID(ReadID(QStringLiteral("mol_tgt_id")));
    doc->SetRem(ReadString(QStringLiteral("rem")));
    doc->SetTypeDoc(ReadInteger(QStringLiteral("type_doc")));
    doc->SetOwner(ReadString(QStringLiteral("owner")));
    doc->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLpdPrimaryDoc::WriteFields(TPDObject *object)
{
    TSQLpdFlowDoc2::WriteFields(object);
    auto *doc = static_cast<TpdPrimaryDoc *>(object);
    WriteID(QStringLiteral("doc_id"), doc->DocID());
    WriteFloat(QStringLiteral("num"), doc->Num());
    WriteDateTime(QStringLiteral("dat"), doc->Dat());
    WriteFloat(QStringLiteral("num_reg"), doc->NumReg());
    WriteDateTime(QStringLiteral("dat_reg"), doc->DatReg());
    WriteID(QStringLiteral("org_sup_id"), doc->OrgSupID());
    WriteID(QStringLiteral("org_rec_id"), doc->OrgRecID());
    WriteID(QStringLiteral("contract_id"), doc->ContractID());
    WriteID(QStringLiteral("mol_src_id"), doc->MolSrcID());
    WriteID(QStringLiteral("mol_tgt_id"), doc->MolTgtID());
    WriteString(QStringLiteral("rem"), doc->Rem());
    // Stored as a number, read back as an integer.
    WriteFloat(QStringLiteral("type_doc"), doc->TypeDoc());
    WriteString(QStringLiteral("owner"), doc->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), doc->GetChangeTime());
}

// The condition is spliced in as text with no bound values, so callers have to put quoting and
// number formatting in order beforehand.
void TSQLpdPrimaryDoc::SelectWhere(const QString &condition)
{
    OpenSelect(this, GetSelectAllSQL() + condition, {});
}

void TSQLPrimaryDocDetail::ReadFields(TPDObject *object)
{
    // The cast also holds for report lines, since TpdPrimaryDocDetailRep derives from this class
    // and is registered with this mapper.
    auto *line = static_cast<TpdPrimaryDocDetail *>(object);
    line->SetPrimaryDocID(ReadID(QStringLiteral("primary_doc_id")));
    line->SetPrimaryDocArticleID(ReadID(QStringLiteral("primary_doc_article_id")));
    line->SetBalanceArticleSrID(ReadID(QStringLiteral("balance_article_sr_id")));
    line->SetBalanceArticleObID(ReadID(QStringLiteral("balance_article_ob_id")));
    line->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    line->SetFinArticleID(ReadID(QStringLiteral("fin_article_id")));
    line->SetFinAnaliticaId(ReadID(QStringLiteral("fin_analitica_id")));
    // The index serves as both the TSum value and the position in SumColumns, so the 18 sums need
    // no separate statements; index 2 reads psum_nds into sPSumNDS.
    for (int i = 0; i < TpdPrimaryDocDetail::sSumCount; ++i)
        line->SetSumValue(i, ReadFloat(QString::fromLatin1(TpdPrimaryDocDetail::SumColumns[i])));
    line->SetTypeDKValue(ReadInteger(QStringLiteral("type_dk")));
    line->SetInfo(ReadString(QStringLiteral("info")));
    line->SetOwner(ReadString(QStringLiteral("owner")));
    line->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLPrimaryDocDetail::WriteFields(TPDObject *object)
{
    auto *line = static_cast<TpdPrimaryDocDetail *>(object);
    // Goes through the getter and not the field, so a line in a saved document's list is written
    // with that document's identifier.
    WriteID(QStringLiteral("primary_doc_id"), line->PrimaryDocID());
    WriteID(QStringLiteral("primary_doc_article_id"), line->PrimaryDocArticleID());
    WriteID(QStringLiteral("balance_article_sr_id"), line->BalanceArticleSrID());
    WriteID(QStringLiteral("balance_article_ob_id"), line->BalanceArticleObID());
    WriteID(QStringLiteral("currency_id"), line->CurrencyID());
    WriteID(QStringLiteral("fin_article_id"), line->FinArticleID());
    WriteID(QStringLiteral("fin_analitica_id"), line->FinAnaliticaId());
    for (int i = 0; i < TpdPrimaryDocDetail::sSumCount; ++i)
        WriteFloat(QString::fromLatin1(TpdPrimaryDocDetail::SumColumns[i]), line->SumValue(i));
    WriteInteger(QStringLiteral("type_dk"), line->TypeDKValue());
    WriteString(QStringLiteral("info"), line->Info());
    WriteString(QStringLiteral("owner"), line->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), line->GetChangeTime());
}

void TSQLPrimaryDocDetail::SelectByDoc(TObjectID docId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where primary_doc_id=") + IDToStr(docId), {});
}

void TSQLPrimaryDocDetail::SelectForSupplyDebts(const QString &role, TDateTime dat)
{
    // The role is text from outside: it is bound, not spliced into the statement.
    QString sql = QStringLiteral("select l.* from fin_primary_doc_detail l"
                                 " join fin_primary_doc d on d.primary_doc_id = l.primary_doc_id"
                                 " join fin_contract c on c.contract_id = d.contract_id"
                                 " where d.contract_id is not null and d.dat_reg <= :dat");
    QVariantMap values{{QStringLiteral("dat"), QVariant::fromValue(dat)}};
    // The placeholder and its value are added together, so the statement has no unbound parameter
    // when the role is empty. UPPER on both sides makes the comparison ignore case.
    if (!role.isEmpty()) {
        sql += QStringLiteral(" and UPPER( c.formula_org ) = UPPER( :role )");
        values.insert(QStringLiteral("role"), role);
    }
    OpenSelect(this, sql, values);
}

void RegisterPrimaryDocs()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a nested or repeated call returns at once.
    registered = true;
    RegisterPDClass(TpdPrimaryDoc::Class(), TpdPrimaryDoc::GetClassCaption());
    RegisterPDClass(TpdPrimaryDocDetail::Class(), TpdPrimaryDocDetail::GetClassCaption());
    RegisterPDClass(TpdPrimaryDocDetailRep::Class(), TpdPrimaryDocDetail::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPrimaryDoc::Class(), TSQLpdPrimaryDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPrimaryDocDetail::Class(), TSQLPrimaryDocDetail::Class());
    // Report lines share the mapper of ordinary lines and hence come from the same table; what
    // they add is computed from the document and its contract.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdPrimaryDocDetailRep::Class(), TSQLPrimaryDocDetail::Class());
    RegisterPrimarySchema();
}

void TSQLPrimaryDocDetail::DeleteAnaliticaIfUnused(TObjectID id)
{
    // A value that other records still use is kept by its foreign keys. A
    // failed statement would cost the session its transaction, so the
    // refusal is caught inside the database, where only the delete is undone.
    RunSQL(QStringLiteral("EXECUTE BLOCK AS BEGIN DELETE FROM fin_analitica WHERE fin_analitica_id = ") + IDToStr(id) +
               QStringLiteral("; WHEN ANY DO BEGIN END END"),
           nullptr, QString(), nullptr);
}
