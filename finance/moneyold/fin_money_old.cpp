/*
 * Holds the rules of bank and cash money documents: how one property changes others, how lines and
 * turnovers are loaded, and what closing, opening, copying and deleting do. Text setters find a
 * stored object by code, name or number and pass its ID to the ID setter, where the dependent
 * values are updated, mostly only while the document is idle. Lines and turnovers are fetched on
 * first use and cached until DropCachedLists. Close adds line amounts to the paid sums of their
 * contracts and Open takes them back, each inside a save scope.
 */
#include "moneyold/fin_money_old.h"

#include "bank/ref_banks.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "moneyold/fin_avans_report.h"
#include "moneyold/fin_money_old_dm.h"
#include "nsi/ref_nsi.h"

namespace {

// The returned pointer owns the object, so a temporary result, as in FinArticleShortName, lives
// only to the end of that expression. Copy out what is needed.
template<class T>
TFWPtr<T> LoadStored(TFWObject *owner, TObjectID id)
{
    TFWPtr<T> object = MakeOwned(TFWObject::Create<T>(owner));
    object->Load(id);
    return object;
}

// Throws when the mapper lacks the interface, so callers use the result without a null check.
IDMFinMoneyDocOld *DocMapper(TpdFinMoneyDoc *doc)
{
    auto *dm = dynamic_cast<IDMFinMoneyDocOld *>(doc->GetDMInterface());
    if (!dm)
        throw Exception(QStringLiteral("Interface not supported"));
    return dm;
}

} // namespace

// --- TpdFinMoneyDoc: stored properties and their rules ---

const QStringList &TpdFinMoneyDoc::StatusMolNames()
{
    // The position in this list is the status value: 0 is the empty text, 1 is "под отчёт".
    // Reordering the names would change the meaning of statuses already set.
    static const QStringList names{QString(), QStringLiteral("под отчёт")};
    return names;
}

double TpdFinMoneyDoc::RoundDoc(double value)
{
    // Without a currency there is no rounding rule, so the value passes through unchanged.
    return CurrencyId().isNull() ? value : Currency()->RoundSum(value);
}

double TpdFinMoneyDoc::RateOn(TDateTime date)
{
    // A document without a currency counts at a rate of 1, so its course stays neutral.
    if (CurrencyId().isNull())
        return 1;
    return Currency()->GetCourse(MoneyRateKind, date);
}

void TpdFinMoneyDoc::SetDat(TDateTime value)
{
    if (value.value() < 0)
        value = TDateTime();
    // The wire date follows during loading too, unlike the course in SetDatWire, which is
    // recalculated only when idle. A loaded document thus gets a wire date without its course
    // being replaced.
    if (SetDateTimeValue(m_dat, value) && (IsIdle() || Loading()))
        UpdateWireDate();
}

void TpdFinMoneyDoc::SetDatWire(TDateTime value)
{
    if (value.value() < 0)
        value = TDateTime();
    if (SetDateTimeValue(m_datWire, value) && IsIdle())
        SetCourse(RateOn(m_datWire));
}

double TpdFinMoneyDoc::Course()
{
    // The course is worked out on first request and then kept. It is derived only if no course has
    // been set since it was last marked unknown.
    if (!m_courseKnown) {
        m_course = RateOn(m_datWire);
        m_courseKnown = true;
    }
    return m_course;
}

void TpdFinMoneyDoc::SetCourse(double value)
{
    // The flag is set even when the value stays the same, otherwise the next Course() call would
    // replace an assigned course with the looked-up rate.
    m_courseKnown = true;
    SetFloatValue(m_course, value);
}

void TpdFinMoneyDoc::SetCurrencyId(TObjectID value)
{
    // While idle, a changed currency takes the rate of the wire date at once. Otherwise the course
    // is only marked unknown, even if the currency is the same, and Course() derives it later.
    // Code that fills a document which is not idle must therefore set the currency before the
    // course, or the assigned course is dropped.
    if (SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) && IsIdle())
        SetCourse(RateOn(m_datWire));
    else if (!IsIdle())
        m_courseKnown = false;
}

void TpdFinMoneyDoc::SetOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) || !IsIdle())
        return;
    // The contracts and bank details belong to the previous organization, so a real change clears
    // them on the document and on every line.
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetContractId(TObjectID());
    SetBankAccOrg(QString());
    SetBankKodOrg(0);
    SetBankAccOrgId(TObjectID());
}

void TpdFinMoneyDoc::SetBankAccOrg(const QString &value)
{
    if (!SetStringValue(m_bankAccOrg, value) || !IsIdle())
        return;
    if (value.isEmpty()) {
        SetBankAccOrgId(TObjectID());
        return;
    }
    // The number is bound as a value: a typed quote finds its account or nothing.
    TFWPtr<TpdOrgBankAcc> account = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(this));
    if (!account->LoadByBankAcc(value))
        return;
    // The organization goes first because a change of it clears the account text, bank code and
    // account ID. SetBankAccOrgId then fills them from the found account; in the reverse order
    // they would be lost.
    SetOrgId(account->OrgId());
    SetBankAccOrgId(account->GetID());
}

void TpdFinMoneyDoc::SetBankAccOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_bankAccOrgId, m_bankAccOrgP), m_bankAccOrgP, value) || !IsIdle())
        return;
    if (value.isNull()) {
        StoreBankAccOrg(QString());
        return;
    }
    TpdOrgBankAcc *account = BankAccOrgP();
    // SetBankAccOrg is avoided here, since it would look the number up again and come back to this
    // setter.
    StoreBankAccOrg(account->BankAcc());
    // The bank code is held as a number, so leading zeros are lost: "012" becomes 12. An account
    // without a bank gives 0.
    SetBankKodOrg(account->BankId().isNull() ? 0 : account->Bank()->Kod().toDouble());
}

void TpdFinMoneyDoc::SetBankAccId(TObjectID value)
{
    // Choosing an account brings its currency, and with it a new course. Clearing the account
    // leaves the currency as it was.
    if (SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value) && IsIdle() && !value.isNull())
        SetCurrencyId(BankAcc()->CurrencyId());
}

void TpdFinMoneyDoc::UpdateVat()
{
    // The VAT is taken out of a sum that already contains it: a Psum of 120 at a rate of 20 gives
    // 20 * 120 / 120 = 20. A rate of -100 would divide by zero, so PsumNds is then left alone.
    if (m_rateNds + 100 != 0)
        SetPsumNds(RoundDoc(m_rateNds * m_psum / (100 + m_rateNds)));
}

void TpdFinMoneyDoc::SetPsum(double value)
{
    if (SetFloatValue(m_psum, value) && IsIdle())
        UpdateVat();
}

void TpdFinMoneyDoc::SetRateNds(double value)
{
    if (SetFloatValue(m_rateNds, value) && IsIdle())
        UpdateVat();
}

// --- derived properties ---

TObjectID TpdFinMoneyDoc::FinArticleID()
{
    // The document's article is read from its first line, while the setter below writes to every
    // line. On a document without lines the getter gives a null ID and the setter has no effect.
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    return lines->GetCount() == 0 ? TObjectID() : lines->Item(0)->FinArticleId();
}

void TpdFinMoneyDoc::SetFinArticleID(TObjectID value)
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetFinArticleId(value);
}

QString TpdFinMoneyDoc::FinArticleShortName()
{
    const TObjectID id = FinArticleID();
    return id.isNull() ? QString() : LoadStored<TpdArticle>(this, id)->Kod();
}

void TpdFinMoneyDoc::SetFinArticleShortName(const QString &value)
{
    if (value.isEmpty()) {
        SetFinArticleID(TObjectID());
        return;
    }
    TFWPtr<TpdArticle> article = MakeOwned(TFWObject::Create<TpdArticle>(this));
    // An unknown code leaves the articles of the lines untouched; only an empty one clears them.
    if (article->LoadByKod(value))
        SetFinArticleID(article->GetID());
}

double TpdFinMoneyDoc::KursBase()
{
    // No currency gives 0 here, not the 1 that RateOn returns.
    return CurrencyId().isNull() ? 0 : Currency()->GetCourseToBase(MoneyRateKind, m_datWire);
}

double TpdFinMoneyDoc::PSumDocMinusPSumLinesIn()
{
    // A positive result is the part of the document sum not yet covered by lines: 100 against
    // lines of 70 gives 30. During loading the answer is 0 and the line list is not touched, so it
    // is not fetched early.
    return Loading() ? 0 : m_psum - SumContractLinesPsumIn(MoneyDocContractList());
}

double TpdFinMoneyDoc::PSumDocMinusPSumLinesOut()
{
    return Loading() ? 0 : m_psum - SumContractLinesPsumOut(MoneyDocContractList());
}

QString TpdFinMoneyDoc::StatusMolTgtText() const
{
    // value() returns an empty string for a status outside the list, where at() would require a
    // valid index.
    return StatusMolNames().value(int(m_molTgtStatus));
}

void TpdFinMoneyDoc::SetStatusMolTgtText(const QString &value)
{
    SetMolTgtStatus(StatusMolNames().indexOf(value));
}

QString TpdFinMoneyDoc::OrgName()
{
    return OrgId().isNull() ? QString() : Org()->Name();
}

void TpdFinMoneyDoc::SetOrgName(const QString &value)
{
    if (value.isEmpty()) {
        SetOrgId(TObjectID());
        return;
    }
    TFWPtr<TpdOrg> org = MakeOwned(TFWObject::Create<TpdOrg>(this));
    if (org->LoadByName(value))
        SetOrgId(org->GetID());
}

QString TpdFinMoneyDoc::OrgAfterName()
{
    return OrgAfterId().isNull() ? QString() : OrgAfter()->Name();
}

QString TpdFinMoneyDoc::CurrencyKod()
{
    return CurrencyId().isNull() ? QString() : Currency()->Kod();
}

void TpdFinMoneyDoc::SetCurrencyKod(const QString &value)
{
    if (value.isEmpty()) {
        SetCurrencyId(TObjectID());
        return;
    }
    TFWPtr<TpdCurrency> currency(TpdCurrency::CreateByKod(this, value));
    // The lookup may give no object or one without an ID; both leave the current currency in
    // place.
    if (currency && currency->HasID())
        SetCurrencyId(currency->GetID());
}

QString TpdFinMoneyDoc::PdrSrcName()
{
    return PdrSrcId().isNull() ? QString() : PdrSrc()->Name();
}

void TpdFinMoneyDoc::SetPdrSrcName(const QString &value)
{
    // The lookup result is assigned as it comes, so there is no branch here that keeps the old
    // department, as SetOrgName has for organizations.
    SetPdrSrcId(value.isEmpty() ? TObjectID() : FindDepartmentByName(GetSession(), value));
}

QString TpdFinMoneyDoc::PdrTgtName()
{
    return PdrTgtId().isNull() ? QString() : PdrTgt()->Name();
}

void TpdFinMoneyDoc::SetPdrTgtName(const QString &value)
{
    SetPdrTgtId(value.isEmpty() ? TObjectID() : FindDepartmentByName(GetSession(), value));
}

namespace {

// The person of that personnel number when their department is pdrId; an
// empty text gives 0; false when no such person works there.
bool PersonOfDepartment(TDMSession *session, const QString &tabNum, TObjectID pdrId, TObjectID &id)
{
    if (tabNum.isEmpty()) {
        id = TObjectID();
        return true;
    }
    TFWPtr<TpdEmployes> person(TpdEmployes::CreateByTabNum<TpdEmployes>(session, tabNum, false));
    // The department is compared as well as the number, so a person from another department is
    // refused and the caller keeps its present value.
    if (!person || !person->HasID() || person->PdrID() != pdrId)
        return false;
    id = person->GetID();
    return true;
}

} // namespace

QString TpdFinMoneyDoc::MolSrcName()
{
    return MolSrcId().isNull() ? QString() : MolSrc()->Name();
}

// The value is a personnel number, although the getter returns a name. PdrSrcId has to be set
// first, because the person is checked against it.
void TpdFinMoneyDoc::SetMolSrcName(const QString &value)
{
    TObjectID id;
    if (PersonOfDepartment(GetSession(), value, PdrSrcId(), id))
        SetMolSrcId(id);
}

QString TpdFinMoneyDoc::MolTgtName()
{
    return MolTgtId().isNull() ? QString() : MolTgt()->Name();
}

void TpdFinMoneyDoc::SetMolTgtName(const QString &value)
{
    TObjectID id;
    if (PersonOfDepartment(GetSession(), value, PdrTgtId(), id))
        SetMolTgtId(id);
}

QString TpdFinMoneyDoc::BankAccDB()
{
    return BankAccId().isNull() ? QString() : BankAcc()->BankAcc();
}

void TpdFinMoneyDoc::SetBankAccDB(const QString &value)
{
    if (value.isEmpty()) {
        SetBankAccId(TObjectID());
        return;
    }
    TFWPtr<TpdOrgBankAcc> account = MakeOwned(TFWObject::Create<TpdOrgBankAcc>(this));
    if (account->LoadByBankAcc(value))
        SetBankAccId(account->GetID());
}

QString TpdFinMoneyDoc::BankKod()
{
    // The account and its bank are tested in turn, because an account may have no bank. Either gap
    // gives an empty string.
    return BankAccId().isNull() || BankAcc()->BankId().isNull() ? QString() : BankAcc()->Bank()->Kod();
}

QString TpdFinMoneyDoc::BankName()
{
    return BankAccId().isNull() || BankAcc()->BankId().isNull() ? QString() : BankAcc()->Bank()->Name();
}

QString TpdFinMoneyDoc::AccName()
{
    return BankAccId().isNull() ? QString() : BankAcc()->Name();
}

QString TpdFinMoneyDoc::AccCurrency()
{
    return BankAccId().isNull() || BankAcc()->CurrencyId().isNull() ? QString() : BankAcc()->Currency()->Kod();
}

QString TpdFinMoneyDoc::AccNameOrg()
{
    return BankAccOrgId().isNull() ? QString() : BankAccOrgP()->Name();
}

QString TpdFinMoneyDoc::BankNameOrg()
{
    return BankAccOrgId().isNull() || BankAccOrgP()->BankId().isNull() ? QString() : BankAccOrgP()->Bank()->Name();
}

// --- lists ---

TpdFinMoneyDocContractList *TpdFinMoneyDoc::MoneyDocContractList()
{
    // Built on first use and then kept. A saved document selects its lines by ID, while an unsaved
    // one starts with an empty list and no query. GetContractLineClass is virtual, so each kind of
    // document gets lines of its own class.
    if (!m_lines) {
        const TPDClass *lineClass = &GetContractLineClass();
        if (HasID()) {
            const TObjectID id = GetID();
            m_lines = CreateListFromMapper<IDMFinMoneyDocContractOld, TpdFinMoneyDocContractList>(
                this, lineClass, [&](IDMFinMoneyDocContractOld *dm) { dm->SelectOfDoc(id); });
        } else {
            m_lines = TPDList::CreateFromDM<TpdFinMoneyDocContractList>(this, nullptr, lineClass);
        }
        // The handler is attached once the list is built and captures this document, so the list
        // must not outlive it.
        m_lines->OnNotify = [this](TFWObject *sender, TPDObject *line, int kind) {
            InitContractLine(sender, line, kind);
        };
    }
    return m_lines;
}

TpdFinMoneyOborotList *TpdFinMoneyDoc::MoneyOborotList()
{
    if (!m_oborots) {
        const TObjectID id = GetID();
        m_oborots = CreateListFromMapper<IDMFinMoneyOborot, TpdFinMoneyOborotList>(
            this, &TpdFinMoneyOborot::Class(), [&](IDMFinMoneyOborot *dm) { dm->OpenByDoc(id); });
    }
    return m_oborots;
}

void TpdFinMoneyDoc::DropCachedLists()
{
    // Clearing the pointers makes the next access build new lists. Pointers obtained earlier from
    // MoneyDocContractList or MoneyOborotList must not be used after this call.
    if (m_lines) {
        m_lines->Free();
        m_lines = nullptr;
    }
    if (m_oborots) {
        m_oborots->Free();
        m_oborots = nullptr;
    }
}

void TpdFinMoneyDoc::Clear()
{
    // The cached lists belong to the document being cleared and would otherwise be returned for
    // the next one.
    DropCachedLists();
    TpdFlowDoc::Clear();
}

// --- operations ---

void TpdFinMoneyDoc::InitContractLine(TFWObject *, TPDObject *object, int kind)
{
    auto *line = dynamic_cast<TpdFinMoneyDocContract *>(object);
    // Defaults are given only to lines appended while the document is idle, so lines being loaded
    // keep their stored values.
    if (kind != nkAppended || !line || !IsIdle())
        return;
    // FinArticleID() reads the first line, so a line added later takes over that line's article.
    const TObjectID article = FinArticleID();
    line->SetMoneyDocId(GetID());
    line->SetFinArticleId(article);
    line->SetCurrencyID(CurrencyId());
}

void TpdFinMoneyDoc::RemoveEmptyLines()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    // Going backwards keeps the remaining indexes valid after a deletion. A line goes only when
    // both its amounts are zero.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        if (line->PsumIn() == 0 && line->PsumOut() == 0)
            lines->DeleteAt(i);
    }
}

bool TpdFinMoneyDoc::IsNumberUnique()
{
    return DocMapper(this)->IsNumberUnique(GetID(), m_num);
}

void TpdFinMoneyDoc::SetPsumFromContractLines(TpdFinMoneyDoc *document)
{
    TpdFinMoneyDocContractList *lines = document->MoneyDocContractList();
    const double in = SumContractLinesPsumIn(lines);
    // The incoming total wins: 500 in and 200 out give 500. The outgoing total is used only when
    // the incoming one is 0. SetPsum also updates the VAT of an idle document.
    document->SetPsum(in != 0 ? in : SumContractLinesPsumOut(lines));
}

// Adds the amount of each line to the paid sum of its contract, with sign 1 from Close and -1 from
// Open. The amounts are computed anew each time, so Open takes back exactly what Close added only
// if the lines, the wire date and the rate for that date are unchanged.
void TpdFinMoneyDoc::MoveContractSums(int sign)
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        if (line->ContractId().isNull())
            continue;
        TFWPtr<TpdContract> contract = LoadStored<TpdContract>(this, line->ContractId());
        double amount = 0;
        // With the same currency on both sides the line's own amount is used. Otherwise the
        // document-currency amount is converted at the cross rate of the wire date: 100 at 0.5
        // moves the contract by 50. If either currency is missing, the rate is 1.
        if (line->CurrencyID() == contract->CurrencyID()) {
            amount = line->PSumCur();
        } else {
            // The document-currency amount in the contract's currency.
            const double rate = CurrencyId().isNull() || contract->CurrencyID().isNull()
                                    ? 1
                                    : Currency()->GetCrossCourse(contract->Currency(), MoneyRateKind, m_datWire);
            amount = line->PSumInOut() * rate;
        }
        // The contract is loaded and saved within each pass, so a second line on the same contract
        // starts from the sum the first one saved.
        contract->SetPSumOpl(contract->PSumOpl() + sign * amount);
        contract->Save();
    }
}

bool TpdFinMoneyDoc::Close()
{
    // One scope covers both the contract sums and the status change. Done() is reached only if the
    // base Close succeeds.
    TSaveScope scope(GetSession());
    MoveContractSums(1);
    if (!TpdFlowDoc::Close())
        return false;
    scope.Done();
    return true;
}

void TpdFinMoneyDoc::Open()
{
    // A document already in work has no amounts to take back; without this test, opening it again
    // would subtract them from the contracts once more.
    if (ProcessStatusID() == FlowStatus::InWork)
        return;
    TSaveScope scope(GetSession());
    MoveContractSums(-1);
    TpdFlowDoc::Open();
    scope.Done();
}

void TpdFinMoneyDoc::CopyFrom(TPDObject *source)
{
    TpdFlowDoc::CopyFrom(source);
    // The base copy is followed by a fresh number, so the copy does not share the number of its
    // source.
    SetNum(GetNextNumber());
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    lines->DeleteAll();
    auto *from = dynamic_cast<TpdFinMoneyDoc *>(source);
    // A source of another type supplies no lines, and the copy is left with an empty list.
    if (!from)
        return;
    TpdFinMoneyDocContractList *sourceLines = from->MoneyDocContractList();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        // Lines are created in this document's line class, not the source's, so a document can be
        // copied into another kind.
        TPDObject *copy = GetContractLineClass().Create(lines);
        copy->Assign(sourceLines->Item(i));
        auto *line = static_cast<TpdFinMoneyDocContract *>(copy);
        line->SetMoneyDocId(GetID());
        // Assign may bring the source line's turnover ID. If it stayed, WriteMoneyOborot would
        // load that turnover and overwrite it with the copy's data.
        line->SetMoneyOborotID(TObjectID());
    }
}

void TpdFinMoneyDoc::CheckLinesDeletable()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i) {
        // One line that can't be changed is enough to stop the deletion. Callers run this check
        // before they delete anything.
        if (!lines->Item(i)->CanChangeLine())
            throw Exception(QStringLiteral("Документ содержит нередактируемые линии\nУдаление невозможно"));
    }
}

void TpdFinMoneyDoc::Delete()
{
    TSaveScope scope(GetSession());
    if (HasID()) {
        // Lines refer to turnovers by MoneyOborotID, and both refer to the document, so lines are
        // deleted first, then turnovers, then the document. An unsaved document skips the first
        // two steps.
        MoneyDocContractList()->DeleteAllAndSave();
        TpdFinMoneyOborotList *oborots = MoneyOborotList();
        oborots->DeleteAllAndSave();
    }
    TpdFlowDoc::Delete();
    scope.Done();
}

QString TpdFinMoneyDoc::GetDocCaption()
{
    return QStringLiteral("№ ") + QString::number(m_num) + QStringLiteral(" от ") +
           m_dat.toQDateTime().toString(QStringLiteral("dd.MM.yyyy"));
}

// --- kinds ---

double TpdBank::GetLeaveDB()
{
    // The bank rest is asked for by account and wire date, while the cash kinds below use the
    // currency, MolSrcId and the document date.
    return DocMapper(this)->CalcBankRest(BankAccId(), DatWire(), GetID());
}

void TpdBank::WriteMoneyOborot()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        TFWPtr<TpdFinMoneyOborot> oborot = MakeOwned(TFWObject::Create<TpdFinMoneyOborot>(this));
        // A line that already has a turnover reuses it, so running this again updates the records
        // instead of adding duplicates.
        if (!line->MoneyOborotID().isNull())
            oborot->Load(line->MoneyOborotID());
        oborot->SetDat(DatWire());
        oborot->SetPrOborot(1);
        oborot->SetDocId(GetID());
        oborot->SetBankRaccId(BankAccId());
        oborot->SetCurrencyID(CurrencyId());
        // Negative amounts are not passed on: a PsumIn of -50 is written as 0.
        oborot->SetPsumIn(line->PsumIn() > 0 ? line->PsumIn() : 0);
        oborot->SetPsumOut(line->PsumOut() > 0 ? line->PsumOut() : 0);
        oborot->Save();
        line->SetMoneyOborotID(oborot->GetID());
    }
    // The lines are saved last to keep the turnover IDs they have just received. Without that, a
    // later run on reloaded lines would create second turnovers.
    lines->SaveAll();
}

bool TpdBankSrc::Close()
{
    TSaveScope scope(GetSession());
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i) {
        // Control records are created before the base Close and in the same scope, so both belong
        // to one save. Lines of another class are skipped.
        if (auto *line = dynamic_cast<TpdBankSrcContract *>(lines->Item(i)))
            line->CreateMoneyControl();
    }
    if (!TpdBank::Close())
        return false;
    scope.Done();
    return true;
}

void TpdBankSrc::Delete()
{
    CheckLinesDeletable();
    TpdBank::Delete();
}

void TpdBankSrc::Load(TObjectID id)
{
    // The cached lists are not tied to an ID, so without this the lines of the previously loaded
    // document would be returned for the new one.
    DropCachedLists();
    TpdBank::Load(id);
}

QString TpdBankDK::BalanceArticleKod()
{
    return BalanceArticleId().isNull() ? QString() : BalanceArticle()->Kod();
}

void TpdBankDK::SetBalanceArticleKod(const QString &value)
{
    if (value.isEmpty()) {
        SetBalanceArticleId(TObjectID());
        return;
    }
    TFWPtr<TpdBalanceArticle> account = MakeOwned(TFWObject::Create<TpdBalanceArticle>(this));
    // The code is searched among the accounts of the chosen bank account, so BankAccId has to be
    // set first. An unknown code keeps the old value.
    if (account->LoadBalanceArticleOfBankAccount(value, BankAccId()))
        SetBalanceArticleId(account->GetID());
}

double TpdKassa::GetLeaveDB()
{
    return DocMapper(this)->CalcRest(CurrencyId(), MolSrcId(), Dat(), GetID());
}

double TpdKassaInOutOrg::GetLeaveDB()
{
    return DocMapper(this)->CalcRest(CurrencyId(), MolSrcId(), Dat(), GetID());
}

TObjectID SingleCashServiceAccount(TFWObject *owner, TObjectID currencyId)
{
    TFWPtr<TpdBalanceArticleList> accounts(CreateBankServiceBalanceArticleList(owner, currencyId));
    // Only a single match is a clear choice. With none, or with two or more, the result is a null
    // ID and callers keep the account they have.
    return accounts->GetCount() == 1 ? accounts->Item(0)->GetID() : TObjectID();
}

void TpdKassaDK::SetCurrencyId(TObjectID value)
{
    TpdKassa::SetCurrencyId(value);
    // This runs on every assignment, even of the same currency or while the document is not idle,
    // so an account that must survive has to be set after the currency.
    const TObjectID account = SingleCashServiceAccount(this, value);
    if (!account.isNull())
        SetBalanceArticleId(account);
}

QString TpdKassaDK::BalanceArticleKod()
{
    return BalanceArticleId().isNull() ? QString() : BalanceArticle()->Kod();
}

void TpdKassaDK::SetBalanceArticleKod(const QString &value)
{
    TObjectID id;
    // The ID is assigned only when the lookup succeeds, so an unknown code keeps the present
    // account.
    if (FindBalanceArticleByKod(this, value, id))
        SetBalanceArticleId(id);
}

QString TpdKassaDK::BalanceArticleMolKod()
{
    return BalanceArticleMolId().isNull() ? QString() : BalanceArticleMol()->Kod();
}

void TpdKassaDK::SetBalanceArticleMolKod(const QString &value)
{
    TObjectID id;
    if (FindBalanceArticleByKod(this, value, id))
        SetBalanceArticleMolId(id);
}

void TpdKassaDK::Delete()
{
    CheckLinesDeletable();
    TpdKassa::Delete();
}

QString TpdKassaDKOrder::Osnovanie()
{
    QStringList names;
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    // The names follow the order of the lines and repeats are kept: two lines on contract A give
    // "A; A".
    for (int i = 0; i < lines->GetCount(); ++i)
        names << lines->Item(i)->ContractName();
    return names.join(QStringLiteral("; "));
}

QString TpdKassaDKOrder::CurrencyWholeName()
{
    return CurrencyId().isNull() ? QString() : Currency()->Name();
}

QString TpdKassaDKOrder::PSumPropis()
{
    // The currency supplies the wording of the amount, so without one there is nothing to print.
    return CurrencyId().isNull() ? QString() : Currency()->SumInWords(Psum(), false, false, QString(), true);
}

QString TpdKassaDKOrder::PSumWithNDSPropis()
{
    return CurrencyId().isNull() ? QString()
                                 : Currency()->SumInWords(Psum() + PsumNds(), false, false, QString(), true);
}

QString TpdKassaDKOrder::MonthPropis() const
{
    static const QStringList months{QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
                                    QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
                                    QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
                                    QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
    const int month = Dat().toQDateTime().date().month();
    // Months count from 1 and the list from 0, so month 3 reads index 2, "марта". An invalid date
    // has month 0 and gives an empty string.
    return month >= 1 && month <= 12 ? months.at(month - 1) : QString();
}

TpdBalanceArticle *TpdKassaDKOrder::BalanceArticleCorrespondent()
{
    TpdFinMoneyDocContractList *lines = MoneyDocContractList();
    if (lines->GetCount() == 0)
        return nullptr;
    // Only the first line is considered. The result is null if there are no lines, the line is of
    // another class or it has no account, so callers must test it.
    auto *line = dynamic_cast<TpdKassaDKContract *>(lines->Item(0));
    return line && !line->BalanceArticleId().isNull() ? line->BalanceArticle() : nullptr;
}

// --- registration ---

void RegisterOldMoneyDocuments()
{
    static bool registered = false;
    // Repeated calls stop here, which also protects RegisterAvansReports below, as it has no such
    // guard of its own.
    if (registered)
        return;
    registered = true;
    for (const TPDClass *pd :
         {&TpdFinMoneyDoc::Class(), &TpdBank::Class(), &TpdBankSrc::Class(), &TpdBankDK::Class(), &TpdFinKassa::Class(),
          &TpdKassa::Class(), &TpdKassaDK::Class(), &TpdKassaDKOrder::Class(), &TpdKassaInOutOrg::Class(),
          &TpdFinMoneyDocContract::Class(), &TpdFinBankContract::Class(), &TpdBankSrcContract::Class(),
          &TpdBankDKContract::Class(), &TpdKassaDKContract::Class(), &TpdKassaInOutOrgContract::Class()})
        RegisterPDClass(*pd, pd->GetClassCaption());
    RegisterAvansReports();
    RegisterOldMoneyDocMappers();
}
