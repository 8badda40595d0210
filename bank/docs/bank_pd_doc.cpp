/*
 * Implements the bank's payment documents, from their VAT arithmetic down to their tables. The
 * base document keeps sum, rate and VAT in step and can release the money document linked to it;
 * the currency order adds detail lines, and the payment request refuses to reopen once it is in a
 * register. A separate link record ties a document to a contract with its own share of the sum.
 * Mapper classes bind properties to columns by name, and the lists select rows through them.
 * RegisterBankPdDocs pairs classes with mappers and hands in the table script, so it has to run
 * before the documents are stored or read.
 */
#include "docs/bank_pd_doc.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "moneydoc/fin_money_doc.h"
#include "shell_session.h"
#include "staff/ref_people.h"
#include "txt/fw_pd_txt.h"

#include <QHash>

#include <cmath>

namespace {

// The first index whose text equals value, upper-cased both; -1 for none.
int IndexOfUpper(const QString &value, const QStringList &texts)
{
    const QString wanted = value.toUpper();
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).toUpper() == wanted)
            return i;
    return -1;
}

// The code is cut toward zero before the lookup, so 2.9 reads entry 2. A code outside the list
// gives an empty text instead of failing.
QString TextOfCode(const QStringList &texts, double code)
{
    const int index = int(code);
    return index >= 0 && index < texts.size() ? texts.at(index) : QString();
}

double RoundToDigits(double value, int digits)
{
    return double(fwRoundTo(value, digits));
}

// Extracts the VAT already contained in the sum rather than adding it on top: 120 at 20 percent
// gives 120 * 20 / 120 = 20. A rate of -100 would make the divisor zero and gives 0.
double IncludedVat(double sum, double percent)
{
    return percent + 100 == 0 ? 0 : sum * percent / (percent + 100);
}

} // namespace

// --- TpdBankPdDoc ---

const QStringList &TpdBankPdDoc::PerevodZaShetNames()
{
    // A text's position is the code stored in perevod_za_shet, so reordering or inserting entries
    // would change the meaning of stored rows. The column holds one digit, which leaves room for
    // codes up to 9.
    static const QStringList names = {
        QString(),
        QStringLiteral("За счёт плательщика"),
        QStringLiteral("За счёт бенефициара"),
        QStringLiteral("Расходы банка-отправителя за счёт плательщика"),
        QStringLiteral("Другие расходы за счёт бенефициара"),
    };
    return names;
}

void TpdBankPdDoc::FillPerevodZaShetNames(QStringList &list)
{
    list = PerevodZaShetNames();
}

QString TpdBankPdDoc::PerevodZaShetName() const
{
    return TextOfCode(PerevodZaShetNames(), m_perevodZaShet);
}

// A text that is not in the list leaves the stored code as it was, without an error.
void TpdBankPdDoc::SetPerevodZaShetName(const QString &value)
{
    const int index = IndexOfUpper(value, PerevodZaShetNames());
    if (index >= 0)
        SetPerevodZaShet(index);
}

TpdOrg *TpdBankPdDoc::OrgCurrent()
{
    // The own organisation is held apart, so that it never reads as a
    // stored payer.
    if (OrgCurrentId().isNull())
        return GetRefObject(m_ownOrg, GetOrgId());
    return GetRefObject(m_orgCurrent, m_orgCurrentId);
}

// The number of digits comes from the document's currency, so Currency() must yield an object
// whenever a sum or VAT is rounded.
double TpdBankPdDoc::RoundByCurrency(double value)
{
    return Currency()->RoundSum(value);
}

// Replaces whatever VAT was set by hand. With a currency rounded to two digits, 1000 at 20 percent
// gives 1000 * 20 / 120 = 166.67.
void TpdBankPdDoc::RecalcNds()
{
    SetNds(RoundByCurrency(IncludedVat(m_summa, m_percentNds)));
}

void TpdBankPdDoc::SetSumma(double value)
{
    if (m_summa == value)
        return;
    // Only an idle document rounds the sum; in other states the value is taken exactly as given.
    m_summa = IsIdle() ? RoundByCurrency(value) : value;
    // The VAT has a column of its own, so while loading or copying it must not be recomputed: that
    // would replace the stored amount, which may have been entered by hand.
    if (!Loading() && !Copying())
        RecalcNds();
    SetModified(true);
}

void TpdBankPdDoc::SetPercentNds(double value)
{
    if (m_percentNds == value)
        return;
    // The rate is cut to two digits before the VAT is computed from it, so 18.187 works as 18.19.
    // Unlike the sum, it is rounded in every state of the document.
    m_percentNds = RoundToDigits(value, 2);
    if (!Loading() && !Copying())
        RecalcNds();
    SetModified(true);
}

void TpdBankPdDoc::SetNds(double value)
{
    // The rounded amount goes straight into the field after SetFloatValue has accepted the new
    // one, so the setter is not entered a second time.
    if (SetFloatValue(m_nds, value) && IsIdle())
        m_nds = RoundByCurrency(m_nds);
}

void TpdBankPdDoc::SetContractId(TObjectID value)
{
    // Info7 carries the contract's name as plain stored text. Choosing a contract in an idle
    // document overwrites it and clearing the contract empties it; otherwise Info7 is left alone,
    // because it is stored separately and may have been edited.
    if (SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value) && IsIdle())
        SetInfo7(value.isNull() ? QString() : Contract()->ContractName());
}

QString TpdBankPdDoc::Contracts()
{
    // A flag marks the text as read, not the text itself: a document without contracts has an
    // empty text and would otherwise query the database on each call.
    if (m_contractsRead)
        return m_contracts;
    QStringList parts;
    // Links are selected by the document's ID, so a document without one has nothing to look up.
    if (HasID()) {
        auto links = MakeOwned(TpdBankDocAndFinContractList::CreateByPdDoc(GetSession(), GetID()));
        for (int i = 0; i < links->GetCount(); ++i) {
            TpdContract *contract = links->GetItem(i)->Contract();
            // Each link becomes "от <date> №<number>". The parts are joined by a semicolon without
            // a space, so a single link carries no separator.
            parts << QStringLiteral("от ") + DateToStr(contract->Dat()) + QStringLiteral(" №") +
                         contract->NumContract();
        }
    }
    m_contracts = parts.join(QLatin1Char(';'));
    m_contractsRead = true;
    return m_contracts;
}

// The number is kept as text, and this gives its value only when the whole trimmed text is a
// number: " 125 " gives 125, while "12/3" gives 0. Zero therefore also stands for a number that
// cannot be read.
double TpdBankPdDoc::GetNumberValue()
{
    bool ok = false;
    const double value = m_num.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

void TpdBankPdDoc::CopyFrom(TPDObject *source)
{
    TpdFlowDoc::CopyFrom(source);
    // Runs after the base copy so that the value from GetMolId() is the one that stays, whatever
    // the base copied into this property.
    SetMolId(GetMolId());
}

// Detaches the document from its money document before work on it resumes. The linked record is
// looked up, checked for its status, deleted, and the link is cleared; a refusal leaves by
// exception before anything is changed.
void TpdBankPdDoc::ReleaseMoneyDoc()
{
    if (!HasID())
        return;
    // The money document is read as stored, not as this copy may hold it.
    TFWPtr<TPDObject> fresh(GetClass().CreateById(GetSession(), GetID()));
    // The cast holds because the copy is created through GetClass(), the class of this very
    // document, which descends from TpdBankPdDoc.
    const TObjectID docId = static_cast<TpdBankPdDoc *>(fresh.get())->DocID();
    if (!docId.isNull()) {
        auto found = MakeOwned(TPDList::CreateByFilter(GetSession(), QStringLiteral("money_doc_id = ") + IDToStr(docId),
                                                       &TpdFinMoneyDoc2Bank::Class()));
        // Finding no record is not an error: the money document may be gone already, and then only
        // the link is cleared below.
        if (found->GetCount() > 0) {
            TPDObject *money = found->GetItem(0);
            // A money document may be deleted only while its status is still Imported. In any
            // other status the throw comes before Delete and SetDocID, so both the record and the
            // link stay.
            if (static_cast<TpdFlowDoc *>(money)->ProcessStatusID() != FlowStatus::Imported)
                throw Exception(QStringLiteral("Возобновить работу невозможно.\r\n Произведена разноска выписки."));
            money->Delete();
        }
    }
    // Reached also when the stored document had no link, so an ID held only by this copy is
    // dropped too.
    SetDocID(TObjectID());
}

void TpdBankPdDoc::Open()
{
    // Must come before the base Open: if the money document cannot be released, the exception
    // keeps the document from being reopened.
    ReleaseMoneyDoc();
    TpdFlowDoc::Open();
}

// --- TpdBankPdDocCur ---

const QStringList &TpdBankPdDocCur::DocTypeNames()
{
    // The types of a sale, purchase and conversion begin with the Latin "c".
    static const QStringList names = {
        QStringLiteral("в валюте"),   QStringLiteral("c продажей(своб.)"), QStringLiteral("c продажей(обяз.)"),
        QStringLiteral("c покупкой"), QStringLiteral("c конверсией"),
    };
    return names;
}

const QStringList &TpdBankPdDocCur::DocLangNames()
{
    // Code 0 is Russian and 1 is English. The code is stored in doc_language and also goes into
    // GetPrintKind, so the order of the texts is fixed.
    static const QStringList names = {QStringLiteral("рус."), QStringLiteral("англ.")};
    return names;
}

void TpdBankPdDocCur::FillDocTypeNames(QStringList &list)
{
    list = DocTypeNames();
}

void TpdBankPdDocCur::FillDocLangNames(QStringList &list)
{
    list = DocLangNames();
}

QString TpdBankPdDocCur::DocTypeName() const
{
    return TextOfCode(DocTypeNames(), m_docType);
}

void TpdBankPdDocCur::SetDocTypeName(const QString &value)
{
    // A text typed with the Cyrillic letter does not match "c покупкой" spelled with the Latin
    // one, and the type then stays as it was.
    const int index = IndexOfUpper(value, DocTypeNames());
    if (index >= 0)
        SetDocType(index);
}

QString TpdBankPdDocCur::DocLangName() const
{
    return TextOfCode(DocLangNames(), m_docLang);
}

void TpdBankPdDocCur::SetDocLangName(const QString &value)
{
    // Case is ignored but the full stop counts: "АНГЛ." finds code 1, while "англ" finds nothing
    // and keeps the current language.
    const int index = IndexOfUpper(value, DocLangNames());
    if (index >= 0)
        SetDocLang(index);
}

void TpdBankPdDocCur::SetCurrencyKonvID(TObjectID value)
{
    // A conversion currency chosen while the rate is still 0 starts with the rate 1. A rate
    // entered earlier is kept.
    if (SetRefIDValue(SyncRefID(m_currencyKonvId, m_currencyKonv), m_currencyKonv, value) && IsIdle() &&
        m_kursKonv == 0)
        SetKursKonv(1);
}

void TpdBankPdDocCur::SetMolCurId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_molCurId, m_molCur), m_molCur, value) || !IsIdle())
        return;
    // The person's identity document is copied into four text fields of the order. Later changes
    // to the person's record do not reach the order until another employee is set.
    TpdPeople *people = MolCur()->People();
    SetInfo1(people->DocType());
    SetInfo2(people->Passport());
    SetInfo3(people->DocIssue());
    SetInfo4(DateToStr(people->DocDat()));
}

// The list is created on first use and then kept. An order with an ID reads its stored lines, and
// one without starts with an empty list. The order is passed as owner, which is how a line finds
// its order's ID in PdDocId().
TpdBankPdDocCurDetailsList *TpdBankPdDocCur::DetailList()
{
    if (!m_detailList) {
        m_detailList = HasID() ? TpdBankPdDocCurDetailsList::CreateByPdDoc(this, GetID())
                               : TPDList::CreateFromDM<TpdBankPdDocCurDetailsList>(this, nullptr,
                                                                                   &TpdBankPdDocCurDetails::Class());
    }
    return m_detailList;
}

void TpdBankPdDocCur::CopyFrom(TPDObject *source)
{
    TpdBankPdDoc::CopyFrom(source);
    // The source may be a payment document of another class; then only the common fields handled
    // by the base are copied.
    auto *order = dynamic_cast<TpdBankPdDocCur *>(source);
    if (!order)
        return;
    TpdBankPdDocCurDetailsList *from = order->DetailList();
    for (int i = 0; i < from->GetCount(); ++i) {
        auto *line = static_cast<TpdBankPdDocCurDetails *>(DetailList()->Append());
        line->AssignProperties(from->GetItem(i), &TpdBankPdDocCurDetails::staticMetaObject);
        // Has to follow AssignProperties, which can bring over the source order's ID; otherwise
        // the new line would still point at the order it was copied from.
        line->SetPdDocId(GetID());
    }
}

void TpdBankPdDocCur::Delete()
{
    // Lines go first because bank_pd_doc_details.pd_doc_id is a foreign key to bank_pd_doc: the
    // database would refuse to remove an order that still has lines.
    DetailList()->DeleteAllAndSave();
    TpdBankPdDoc::Delete();
}

// Joins the type and language codes into one key: an order with purchase (3) in English (1) gives
// "3 1".
QString TpdBankPdDocCur::GetPrintKind()
{
    return QString::number(m_docType) + QLatin1Char(' ') + QString::number(m_docLang);
}

// --- TpdBankPdDocPT ---

void TpdBankPdDocPT::Open()
{
    // Checked before the base Open, which would already delete the linked money document. A
    // request in a register is thus refused with nothing changed.
    if (!BankReestrID().isNull())
        throw Exception(QStringLiteral("Возобновление работы невозможно. Платежное требование включено в реестр!"));
    TpdBankPdDoc::Open();
}

// --- TpdBankPdDocCurDetails ---

TObjectID TpdBankPdDocCurDetails::PdDocId()
{
    // Reading the ID also refreshes it: a line inside an order's list takes over the order's
    // current ID. Lines added before the order had an ID get it this way. In a list whose parent
    // is not a currency order, the stored value is used.
    if (auto *list = dynamic_cast<TpdBankPdDocCurDetailsList *>(Parent()))
        if (auto *order = dynamic_cast<TpdBankPdDocCur *>(list->Parent()))
            SetPdDocId(order->GetID());
    return ObjectIDDef(m_pdDoc, m_pdDocId);
}

// --- TpdBankDocAndFinContract ---

void TpdBankDocAndFinContract::RecalcNds()
{
    // Rounds to m_rndTo digits instead of asking a currency as the document does. With two digits,
    // 500 at 20 percent gives 500 * 20 / 120 = 83.33.
    m_psumNds = RoundToDigits(IncludedVat(m_psumCur, m_percentNds), m_rndTo);
}

void TpdBankDocAndFinContract::SetPsumCur(double value)
{
    if (m_psumCur == value)
        return;
    // The amount itself is kept unrounded; only the VAT derived from it is rounded.
    m_psumCur = value;
    RecalcNds();
    SetModified(true);
}

void TpdBankDocAndFinContract::SetPercentNds(double value)
{
    if (m_percentNds == value)
        return;
    // This rate keeps all its digits, unlike the document's rate, which is rounded to two.
    m_percentNds = value;
    RecalcNds();
    SetModified(true);
}

QString TpdBankDocAndFinContract::ContractName()
{
    if (ContractId().isNull())
        return QString();
    TpdContract *contract = Contract();
    const QString parentName = contract->ParentId().isNull() ? QString() : contract->ParentContract()->Name();
    // The slash is written even for a contract without a parent, so a top-level contract reads "№
    // 12 <date> /<name>" and one under a parent "№ 12 <date> <parent>/<name>".
    return QStringLiteral("№ ") + FloatToStrG(contract->Num()) + QLatin1Char(' ') + DateToStr(contract->Dat()) +
           QLatin1Char(' ') + parentName + QLatin1Char('/') + contract->Name();
}

QString TpdBankDocAndFinContract::FinArticleName()
{
    // The order of the tests matters: Contract() is only asked for its article once the link is
    // known to have a contract.
    if (ContractId().isNull() || Contract()->FinArticleID().isNull())
        return QString();
    return Contract()->FinArticle()->Name();
}

void TpdBankDocAndFinContract::Save()
{
    // Saving the contract or the document may lead back to this link. The flag ends such a nested
    // call at once, where the saves would otherwise call each other without end.
    if (m_inSave)
        return;
    TFlagGuard guard(m_inSave);
    // Tests the fields, not Contract() and PdDoc(), so only objects already held are saved and
    // none is loaded for it. Both go before the link itself, because its contract_id and pd_doc_id
    // are foreign keys to their rows.
    if (m_contract && !ContractId().isNull())
        m_contract->Save();
    if (m_pdDoc && !PdDocId().isNull())
        m_pdDoc->Save();
    TPDObject::Save();
}

// --- lists ---

TpdBankPdDocList *TpdBankPdDocList::CreateByReestr(TFWObject *session, TObjectID reestrId)
{
    // The rows come back as TpdBankPdDoc, the class passed here, so the request's own Open check
    // does not apply to the objects of this list.
    return CreateListFromMapper<IdmBankPdDoc, TpdBankPdDocList>(
        session, &TpdBankPdDoc::Class(), [&](IdmBankPdDoc *dm) { dm->SelectByReestr(reestrId); });
}

QString TpdBankPdDocList::GetWorkPeriodWhere(TDMSession *session, const QString &fieldName)
{
    // The last argument is a condition true for every row, so wherever it is used it restricts
    // nothing while keeping the SQL valid.
    return BuildWorkPeriodWhere(session, fieldName, QStringLiteral(" 0=0 "));
}

TpdBankPdDocCurDetailsList *TpdBankPdDocCurDetailsList::CreateByPdDoc(TFWObject *owner, TObjectID pdDocId)
{
    return CreateListFromMapper<IdmBankPdDocLines, TpdBankPdDocCurDetailsList>(
        owner, &TpdBankPdDocCurDetails::Class(), [&](IdmBankPdDocLines *dm) { dm->SelectByPdDoc(pdDocId); });
}

TpdBankDocAndFinContractList *TpdBankDocAndFinContractList::CreateByPdDoc(TFWObject *session, TObjectID pdDocId)
{
    // Uses the same mapper interface as the currency order's lines; the class passed here makes it
    // select from bank_doc_and_fin_contract instead of bank_pd_doc_details.
    return CreateListFromMapper<IdmBankPdDocLines, TpdBankDocAndFinContractList>(
        session, &TpdBankDocAndFinContract::Class(), [&](IdmBankPdDocLines *dm) { dm->SelectByPdDoc(pdDocId); });
}

// --- storage ---

void TdmBankPdDoc::SelectByReestr(TObjectID reestrId)
{
    // The condition is appended to the select text, so GetSelectAllSQL() must end without a where
    // clause of its own. No order is requested, which leaves the sequence of rows to the database.
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where bank_reestr_id = ") + IDToStr(reestrId), nullptr, QString(),
           nullptr);
}

QString TdmBankPdDoc::GetWorkPeriodWhere(const QString &fieldName)
{
    // Passes the request on to the list class, so that the mapper and the list filter by the same
    // period condition.
    return TpdBankPdDocList::GetWorkPeriodWhere(Session(), fieldName);
}

void TdmBankPdDoc::DeclareColumns()
{
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdBankPdDoc::staticMetaObject;
    const QString none;
    auto column = [&](const char *property, int size, const QString &ref, const char *name) {
        // Properties are found by name at run time, so renaming one in the class without changing
        // its string here is not caught by the compiler. For text columns the size repeats the
        // VARCHAR length in the table script, and the two should change together.
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, ref, QString::fromLatin1(name));
    };
    // The table has both status and status_id; this property belongs to status_id.
    column("ProcessStatusID", 0, QStringLiteral("PROCESS_STATUS"), "status_id");
    column("BalanceArticleId", 0, QStringLiteral("FIN_BALANCE_ARTICLE"), "balance_article_id");
    column("CurrencyId", 0, QStringLiteral("CURRENCY"), "currency_id");
    column("OrgId", 0, QStringLiteral("ORG"), "org_id");
    column("OrgCurrentId", 0, QStringLiteral("ORG"), "org_current_id");
    column("MolId", 0, QStringLiteral("EMPLOYES"), "mol_id");
    column("Num", 250, none, "num");
    column("Dat", 0, none, "dat");
    column("NumPlat", 10, none, "num_plat");
    column("KodPlat", 10, none, "kod_plat");
    // Stored as text of up to 250 characters, not as a timestamp like dat.
    column("DatWork", 250, none, "dat_work");
    column("Description", 2000, none, "Description");
    column("DescriptionAdd", 2000, none, "Description_add");
    column("TermPlat", 0, none, "term_plat");
    column("NaznPlat", 10, none, "nazn_plat");
    column("Express", 1, none, "express");
    column("VidOp", 10, none, "vid_op");
    column("TypeAkcept", 1, none, "type_akcept");
    column("KodPlatech", 20, none, "kod_plateh");
    column("KodTovara", 20, none, "kod_tovara");
    column("DatNumDoc", 250, none, "dat_num_doc");
    column("DatNumRas", 250, none, "dat_num_ras");
    column("DatVruch", 0, none, "dat_vruch");
    column("Info", 250, none, "Info");
    column("KodGo", 20, none, "kod_go");
    column("GoName", 250, none, "go_name");
    column("KodGp", 20, none, "kod_gp");
    column("GpName", 250, none, "gp_name");
    column("DatOtgr", 0, none, "dat_otgr");
    column("SpOtpr", 250, none, "sp_otpr");
    // The register of payment requests the request is in (bank_reestr).
    column("BankReestrID", 0, none, "bank_reestr_id");
    column("PrNeotl", 1, none, "pr_neotl");
    column("Dogovor", 50, none, "dogovor");
    column("Summa", 0, none, "Summa");
    column("Nds", 0, none, "Nds");
    column("PercentNds", 0, none, "percent_nds");
    column("BankSrcId", 0, none, "bank_src_id");
    column("AccTransferId", 0, none, "acc_transfer_id");
    column("BankTgtId", 0, none, "bank_tgt_id");
    CreateSyncedParam(pd, QStringLiteral("PerevodZaShet"), 0, 1, none, QStringLiteral("perevod_za_shet"));
    // Holds the link that ReleaseMoneyDoc follows. The script gives doc_id no foreign key, so the
    // database does not keep it valid and the code has to clear it.
    column("DocID", 0, none, "doc_id");
    column("Foundation", 250, none, "Foundation");
    column("Info1", 500, none, "Inf1");
    column("Info2", 500, none, "Inf2");
    column("Info3", 500, none, "Inf3");
    column("Info4", 500, none, "Inf4");
    column("Info5", 500, none, "Inf5");
    column("Info6", 500, none, "Inf6");
    column("Info7", 500, none, "Inf7");
    column("Info8", 500, none, "Inf8");
    column("ContractId", 0, QStringLiteral("FIN_CONTRACT"), "contract_id");
    column("UnnThird", 250, none, "unn_third");
}

void TdmBankPdDocPPCur::DeclareColumns()
{
    // A currency order lives in the same bank_pd_doc table as the other documents, so the common
    // columns are declared first and its own are added to them.
    TdmBankPdDoc::DeclareColumns();
    const QMetaObject *pd = &TpdBankPdDocCur::staticMetaObject;
    const QString none;
    auto column = [&](const char *property, int size, const QString &ref, const char *name) {
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, ref, QString::fromLatin1(name));
    };
    column("ResField", 10, none, "res_field");
    column("VidPlat", 0, none, "vid_plat");
    column("CurrencyKonvID", 0, QStringLiteral("CURRENCY"), "currency_konv_id");
    column("KursKonv", 0, none, "kurs_konv");
    column("PSumKonv", 0, none, "psum_konv");
    column("MolCurId", 0, QStringLiteral("EMPLOYES"), "mol_cur_id");
    column("BankAccCorrID", 0, QStringLiteral("BANK_ACC_CORR"), "bank_acc_corr_id");
    column("DocType", 1, none, "doc_type");
    column("DocLang", 1, none, "doc_language");
    column("KodVO", 5, none, "kod_vo");
    column("BaseNsiPaymenCodeID", 0, QStringLiteral("BASE_NSI"), "bn_payment_code_id");
    column("BaseNsiRgCodeID", 0, QStringLiteral("BASE_NSI"), "bn_payment_rg_id");
}

TdmBankPdDocPPCurDetails::TdmBankPdDocPPCurDetails(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdBankPdDocCurDetails::staticMetaObject;
    const QString none;
    // Ties the line to its order; SelectByPdDoc filters on this same column.
    CreateSyncedParam(pd, QStringLiteral("PdDocId"), 0, 0, QStringLiteral("BANK_PD_DOC"), QStringLiteral("pd_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("PsNumber"), 0, 100, none, QStringLiteral("ps_number"));
    CreateSyncedParam(pd, QStringLiteral("PsDate"), 0, 0, none, QStringLiteral("ps_date"));
    CreateSyncedParam(pd, QStringLiteral("GoodsCode"), 0, 10, none, QStringLiteral("goods_code"));
    CreateSyncedParam(pd, QStringLiteral("Amount"), 0, 0, none, QStringLiteral("amount"));
    CreateSyncedParam(pd, QStringLiteral("PaymentCode"), 0, 20, none, QStringLiteral("payment_code"));
}

void TdmBankPdDocPPCurDetails::SelectByPdDoc(TObjectID pdDocId)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where pd_doc_id=") + IDToStr(pdDocId), nullptr, QString(), nullptr);
}

TdmBankDocAndFinContract::TdmBankDocAndFinContract(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdBankDocAndFinContract::staticMetaObject;
    const QString none;
    // The link table carries its own owner and changetime columns, which the table of order lines
    // lacks, so they are bound here.
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("PsumCur"), 0, 0, none, QStringLiteral("psum_cur"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 0, 0, none, QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 0, 0, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("PdDocId"), 0, 0, QStringLiteral("BANK_PD_DOC"), QStringLiteral("pd_doc_id"));
}

void TdmBankDocAndFinContract::SelectByPdDoc(TObjectID pdDocId)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where pd_doc_id=") + IDToStr(pdDocId), nullptr, QString(), nullptr);
}

namespace {

// bank_pd_doc is created first because the two tables after it refer to it. The tables of the
// flow, finance, reference and staff data named in its foreign keys must exist before this script
// runs. A new stored property needs both a column here and a binding in the mapper.
const char BankPdDocTablesScript[] = R"sql(
CREATE TABLE bank_pd_doc (
  pd_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  status_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  res_field VARCHAR(10),
  vid_plat NUMERIC(18,6),
  balance_article_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  org_current_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  num VARCHAR(250),
  dat TIMESTAMP,
  num_plat VARCHAR(10),
  kod_plat VARCHAR(10),
  dat_work VARCHAR(250),
  Description VARCHAR(2000),
  Description_add VARCHAR(2000),
  term_plat TIMESTAMP,
  nazn_plat VARCHAR(10),
  express VARCHAR(1),
  vid_op VARCHAR(10),
  type_akcept NUMERIC(1,0),
  kod_plateh VARCHAR(20),
  kod_tovara VARCHAR(20),
  dat_num_doc VARCHAR(250),
  dat_num_ras VARCHAR(250),
  dat_vruch TIMESTAMP,
  Info VARCHAR(250),
  kod_go VARCHAR(20),
  go_name VARCHAR(250),
  kod_gp VARCHAR(20),
  gp_name VARCHAR(250),
  dat_otgr TIMESTAMP,
  sp_otpr VARCHAR(250),
  bank_reestr_id NUMERIC(18,0),
  pr_neotl VARCHAR(1),
  dogovor VARCHAR(50),
  Summa NUMERIC(18,6),
  Nds NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  bank_src_id NUMERIC(18,0),
  acc_transfer_id NUMERIC(18,0),
  bank_tgt_id NUMERIC(18,0),
  perevod_za_shet NUMERIC(1,0),
  doc_id NUMERIC(18,0),
  Foundation VARCHAR(250),
  Inf1 VARCHAR(500),
  Inf2 VARCHAR(500),
  Inf3 VARCHAR(500),
  Inf4 VARCHAR(500),
  Inf5 VARCHAR(500),
  Inf6 VARCHAR(500),
  Inf7 VARCHAR(500),
  Inf8 VARCHAR(500),
  contract_id NUMERIC(18,0),
  unn_third VARCHAR(250),
  currency_konv_id NUMERIC(18,0),
  kurs_konv NUMERIC(18,6),
  psum_konv NUMERIC(18,6),
  mol_cur_id NUMERIC(18,0),
  bank_acc_corr_id NUMERIC(18,0),
  doc_type NUMERIC(1,0),
  doc_language NUMERIC(1,0),
  kod_vo VARCHAR(5),
  bn_payment_code_id NUMERIC(18,0),
  bn_payment_rg_id NUMERIC(18,0),
  PRIMARY KEY (pd_doc_id));
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (status_id) REFERENCES process_status;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (org_current_id) REFERENCES org;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (currency_konv_id) REFERENCES currency;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (mol_cur_id) REFERENCES employes;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (bank_acc_corr_id) REFERENCES bank_acc_corr;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (bn_payment_code_id) REFERENCES base_nsi;
ALTER TABLE bank_pd_doc ADD FOREIGN KEY (bn_payment_rg_id) REFERENCES base_nsi;
CREATE TABLE bank_pd_doc_details (
  bank_pd_doc_details_id NUMERIC(18,0) NOT NULL,
  pd_doc_id NUMERIC(18,0),
  ps_number VARCHAR(100),
  ps_date TIMESTAMP,
  goods_code VARCHAR(10),
  amount NUMERIC(18,6),
  payment_code VARCHAR(20),
  PRIMARY KEY (bank_pd_doc_details_id));
ALTER TABLE bank_pd_doc_details ADD FOREIGN KEY (pd_doc_id) REFERENCES bank_pd_doc;
CREATE TABLE bank_doc_and_fin_contract (
  bank_doc_and_fin_contract_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(250),
  changetime TIMESTAMP,
  psum_cur NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  contract_id NUMERIC(18,0),
  pd_doc_id NUMERIC(18,0),
  PRIMARY KEY (bank_doc_and_fin_contract_id));
ALTER TABLE bank_doc_and_fin_contract ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE bank_doc_and_fin_contract ADD FOREIGN KEY (pd_doc_id) REFERENCES bank_pd_doc;
)sql";

} // namespace

void RegisterBankPdDocs()
{
    static bool registered = false;
    // Further calls do nothing, so the classes and the script are registered once however often
    // the module is started.
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdBankPdDoc::Class(), TpdBankPdDoc::GetClassCaption());
    RegisterPDClass(TpdBankPdDocCur::Class(), TpdBankPdDocCur::GetClassCaption());
    RegisterPDClass(TpdBankPdDocPT::Class(), TpdBankPdDocPT::GetClassCaption());
    RegisterPDClass(TpdBankPdDocCurDetails::Class(), TpdBankPdDocCurDetails::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdBankPdDoc::Class(), TdmBankPdDoc::Class());
    // The currency order needs its own mapper: with the common one, its conversion, type and
    // language fields would not be bound to columns.
    factory->RegisterClasses(TpdBankPdDocCur::Class(), TdmBankPdDocPPCur::Class());
    factory->RegisterClasses(TpdBankPdDocPT::Class(), TdmBankPdDocPT::Class());
    factory->RegisterClasses(TpdBankPdDocCurDetails::Class(), TdmBankPdDocPPCurDetails::Class());
    factory->RegisterClasses(TpdBankDocAndFinContract::Class(), TdmBankDocAndFinContract::Class());
    // BankOrder is 1000 and BankDataOrder 1050, which places the tables ahead of the rows that
    // fill them.
    RegisterSchemaScript(QStringLiteral("bank.pd_doc.tables"), BankOrder, QString::fromUtf8(BankPdDocTablesScript));
}
