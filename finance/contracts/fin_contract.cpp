/*
 * Keeps a contract's sums, dates, number and parent consistent as its fields are set, builds the
 * texts that name it, and reads and stores it through an SQL mapper. Setters store the value first
 * and then, on an idle object, adjust dependent fields or raise an exception; outside that state
 * most of these side steps are skipped. Numbers come from the mapper, which takes the highest one
 * in use plus one. The list creators hand a finder call to a shared helper, and each finder adds
 * its own condition to one common select. Groups and plain records share one table, told apart by
 * type_zap.
 */
#include "contracts/fin_contract.h"

#include "accounts/fin_balance_article.h"
#include "fw_errors.h"
#include "txt/fw_codepage.h"
#include "txt/fw_pd_txt.h"

namespace {

// A number made of blanks counts as no number, so the texts below leave it out.
bool HasNumber(const QString &number)
{
    return !number.trimmed().isEmpty();
}

// A date before the epoch means no date.
TDateTime NotNegative(TDateTime value)
{
    return value.value() < 0 ? TDateTime() : value;
}

// The date is printed without a test, so callers that care about an unset date must check it
// first.
QString NumberAndDate(const QString &number, TDateTime dat)
{
    return QStringLiteral("№ ") + number + QStringLiteral(" от ") + DateTimeToStr(dat);
}

} // namespace

// --- fixed lists ---

const QStringList &TpdContract::ConditionPayNames()
{
    // The position is what a contract stores, so entries may be added at the end but not
    // reordered: 2 must go on meaning "По факту". Position 0 is the unset condition.
    static const QStringList names{QString(), QStringLiteral("Предоплата"), QStringLiteral("По факту"),
                                   QStringLiteral("Ежемесячно")};
    return names;
}

// Unlike the other lists, the contract keeps the chosen text here, not its position, and the
// setter does not check it against this list.
const QStringList &TpdContract::FormulaOrgNames()
{
    static const QStringList names{QStringLiteral(" "), QStringLiteral("Поставщик"), QStringLiteral("Покупатель")};
    return names;
}

const QStringList &TpdContract::PeriodNames()
{
    // Delivery and payment periods share this list. Its first entry is one space, not an empty
    // string: looking up " " gives 0, while looking up "" gives -1.
    static const QStringList names{
        QStringLiteral(" "),          QStringLiteral("ежедневно"),     QStringLiteral("еженедельно"),
        QStringLiteral("ежемесячно"), QStringLiteral("ежеквартально"), QStringLiteral("ежегодно")};
    return names;
}

const QStringList &TpdContract::TypeOplNames()
{
    // The order differs from ConditionPayNames(): "Предоплата" is 1 here and also 1 there, but "По
    // факту" is 0 here and 2 there, so the two stored values cannot be exchanged.
    static const QStringList names{QStringLiteral("По факту"), QStringLiteral("Предоплата")};
    return names;
}

// --- references ---

QString TpdContract::OrgName()
{
    // The identifier is tested first, so a contract without an organisation gives an empty name
    // and Org() is not called. The three getters below follow the same pattern.
    return OrgID().isNull() ? QString() : Org()->Name();
}

QString TpdContract::OrgKontrName()
{
    return OrgKontrID().isNull() ? QString() : OrgKontr()->Name();
}

QString TpdContract::CurrencyKod()
{
    return CurrencyID().isNull() ? QString() : Currency()->Kod();
}

QString TpdContract::FinArticleShortName()
{
    return FinArticleID().isNull() ? QString() : FinArticle()->ShortName();
}

void TpdContract::SetFinArticleShortName(const QString &value)
{
    // The getter shows a short name while the lookup below goes by code. Writing back the text
    // just shown must therefore stop here, or it would be searched for as a code.
    if (value == FinArticleShortName())
        return;
    if (value.isEmpty()) {
        SetFinArticleID(TObjectID());
        return;
    }
    // A temporary article used for the lookup; the contract takes its identifier and not the
    // object.
    TFWPtr<TpdArticle> article(TFWObject::Create<TpdArticle>(GetSession()));
    if (article->LoadByKod(value))
        SetFinArticleID(article->GetID());
}

// --- setters ---

void TpdContract::SetDatEnd(TDateTime value)
{
    value = NotNegative(value);
    SetDateTimeValue(m_datEnd, value);
    // An unset start is no obstacle, since a positive end is not less than zero. Equal dates pass
    // too.
    if (IsIdle() && value.value() > 0 && value < m_datBeg)
        throw Exception(QStringLiteral("Конечная дата должна быть больше начальной"));
}

void TpdContract::SetDatBeg(TDateTime value)
{
    value = NotNegative(value);
    SetDateTimeValue(m_datBeg, value);
    // The test for a positive end is needed here: an unset end is zero, and without the test every
    // real start would count as later than it.
    if (IsIdle() && m_datEnd.value() > 0 && value > m_datEnd)
        throw Exception(QStringLiteral("Начальная дата должна быть меньше конечной"));
}

void TpdContract::SetDatClose(TDateTime value)
{
    SetDateTimeValue(m_datClose, NotNegative(value));
}

QString TpdContract::ConditionPayName() const
{
    // The stored double is cut to a whole position, and value() gives an empty text for a position
    // outside the list.
    return ConditionPayNames().value(int(m_conditionPay));
}

void TpdContract::SetConditionPayName(const QString &value)
{
    const int index = int(ConditionPayNames().indexOf(value));
    if (index >= 0)
        SetConditionPay(index);
}

void TpdContract::SetDayPay(double value)
{
    // Writing the same day again is no change and leaves the paid total as it is.
    if (SetFloatValue(m_dayPay, value))
        SetPSumOpl(0);
}

// What invoices and debt records added to the invoiced total stays there:
// the total moves by the change of the sum and of its VAT, so a fresh
// contract ends with the sum plus its VAT.
void TpdContract::SetPSum(double value)
{
    const double old = m_psum;
    if (!SetFloatValue(m_psum, value) || !IsIdle())
        return;
    // Only the change of the sum is added here, because SetPSumNds() adds the change of the VAT
    // itself. With a rate of 20 and a sum going from 100 to 150, an invoiced total of 150 (120
    // from the contract, 30 from invoices) first becomes 200; the VAT then goes from 20 to 30 and
    // the total ends at 210.
    SetPSumAccount(m_psumAccount + (m_psum - old));
    SetPSumNds(m_psum * m_percentNds / 100);
}

// Also takes a VAT typed in by hand. Such a value lasts until the sum or the rate next changes on
// an idle contract, which computes the VAT anew.
void TpdContract::SetPSumNds(double value)
{
    const double old = m_psumNds;
    if (SetFloatValue(m_psumNds, value) && IsIdle())
        SetPSumAccount(m_psumAccount + (m_psumNds - old));
}

void TpdContract::SetPercentNds(double value)
{
    // With a sum of 100, a rate going from 20 to 10 takes the VAT from 20 to 10, and SetPSumNds()
    // lowers the invoiced total by the same 10.
    if (SetFloatValue(m_percentNds, value) && IsIdle())
        SetPSumNds(m_psum * m_percentNds / 100);
}

void TpdContract::SetTypeOpl(int value)
{
    SetIntegerValue(m_typeOpl, value);
    // Keeps an already created pick object in step with the field. Choices made in the pick object
    // come back through this setter.
    if (m_typeOplDataSet)
        m_typeOplDataSet->SetValueIndex(value);
}

TPickObject *TpdContract::TypeOplDataSet()
{
    if (!m_typeOplDataSet) {
        // Showing the kind changes nothing of the contract.
        const bool modified = GetModified();
        m_typeOplDataSet = TPickObject::CreateWithNames(this, TypeOplNames());
        m_typeOplDataSet->SetValueIndex(m_typeOpl);
        // Attached after the first index is set, so that showing the current kind cannot run
        // SetTypeOpl().
        m_typeOplDataSet->OnSetName = [this](int, int index) { SetTypeOpl(index); };
        SetModified(modified);
    }
    return m_typeOplDataSet;
}

// --- hierarchy and numbering ---

void TpdContract::SetParentId(TObjectID value)
{
    const TObjectID old = ParentId();
    if (old == value)
        return;
    // Remembered before the parent changes, so that a refused move can put the modified flag back
    // together with the old parent.
    const bool modified = GetModified();
    TpdObjectParent::SetParentId(value);
    // When the object is not idle the parent is just stored: the record keeps its number and no
    // counterparty check is made.
    if (!IsIdle())
        return;
    if (value.isNull()) {
        SetNum(GetNextRootNum());
        return;
    }
    // The new parent has to be set already, because ParentContract() reads it from the object. A
    // record not yet stored is not checked; InitNew() gives it the contract's counterparty.
    if (HasID() && OrgKontrID() != ParentContract()->OrgKontrID()) {
        // The inherited setter is called directly, so going back does not assign another number.
        TpdObjectParent::SetParentId(old);
        SetModified(modified);
        throw Exception(QStringLiteral("Не совпадает организация."));
    }
    SetNum(GetNextChildNum(value));
}

void TpdContract::InitNew()
{
    TpdObjectParent::InitNew();
    // An appendix gets no number here; SetParentId() gives one when the parent is set on an idle
    // object.
    if (!ParentId().isNull()) {
        SetOrgKontrID(ParentContract()->OrgKontrID());
        return;
    }
    // A record saved before its dialog opened keeps the number it got.
    if (m_num == 0)
        SetNum(GetNextRootNum());
}

void TpdContract::Save()
{
    // An unchanged contract skips BeforeSave() as well, not just the write.
    if (!GetModified())
        return;
    TSaveScope scope(GetSession());
    // Runs inside the scope and ahead of the write. An exception from either step leaves before
    // scope.Done() is reached.
    BeforeSave();
    TpdObjectParent::Save();
    scope.Done();
}

void TpdContract::Delete()
{
    TSaveScope scope(GetSession());
    // The preparing step is for stored records and must run while the record still exists.
    if (HasID())
        BeforeDelete();
    TpdObjectParent::Delete();
    scope.Done();
}

int TpdContract::GetNextRootNum()
{
    return MapperInterface<IDMContract>(this)->NextRootNum();
}

int TpdContract::GetNextChildNum(TObjectID parentId)
{
    return MapperInterface<IDMContract>(this)->NextChildNum(parentId);
}

bool TpdContract::LoadByKeyValue(const QVariant &value)
{
    // The finder opens its query on the object's mapper and FetchObject() then fills this object
    // from it, so the two calls must stay together and in this order.
    MapperInterface<IDMContract>(this)->SelectByNumContract(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

// Texts that go through this method leave out a parent that has no identifier yet.
TpdContract *TpdContract::StoredParentContract()
{
    if (ParentId().isNull())
        return nullptr;
    TpdContract *parent = ParentContract();
    return parent->HasID() ? parent : nullptr;
}

// --- texts ---

QString TpdContract::Kod()
{
    const QString own = FloatToStrG(m_num);
    if (ParentId().isNull())
        return own;
    // Climbs by recursion until a record without a parent. The parent need not be stored, so an
    // unsaved contract's number appears as well.
    return ParentContract()->Kod() + QLatin1Char('.') + own;
}

// Starts from Rem, whereas GetInfoText() starts from the name. The number and the date are added
// independently, so either may be missing.
QString TpdContract::ContractInfo() const
{
    QString text = m_rem;
    if (HasNumber(m_numContract))
        text += QStringLiteral(" № ") + m_numContract;
    if (m_dat.value() > 0)
        text += QStringLiteral(" от ") + DateToStr(m_dat);
    return text;
}

QString TpdContract::EnclosureOnlyInfo() const
{
    return HasNumber(m_numContract) ? NumberAndDate(m_numContract, m_dat) : QString();
}

QString TpdContract::GetInfoText() const
{
    QString text = m_name;
    if (HasNumber(m_numContract))
        text += QStringLiteral(" № ") + m_numContract;
    // The trailing space comes with the date, so a text without a date ends without one.
    if (m_dat.value() > 0)
        text += QStringLiteral(" от ") + DateTimeToStr(m_dat) + QLatin1Char(' ');
    return text;
}

// Puts the parent's part first, then the record's own number, then the name. The joining spaces
// are added even when parts are missing: with no numbers at all the result is one space and the
// name, so compare it with care.
QString TpdContract::ContractName()
{
    QString text;
    // Groups, whose type is not zero, are named without their parent.
    if (TypeZap() == 0) {
        if (TpdContract *parent = StoredParentContract(); parent && HasNumber(parent->NumContract()))
            text = parent->Rem() + QLatin1Char(' ') + NumberAndDate(parent->NumContract(), parent->Dat()) +
                   QLatin1Char(' ');
    }
    if (HasNumber(m_numContract))
        text += QLatin1Char(' ') + m_rem + QLatin1Char(' ') + NumberAndDate(m_numContract, m_dat);
    return text + QLatin1Char(' ') + m_name;
}

// Lists the names from the record outwards: an appendix B of contract A gives "B. A".
QString TpdContract::ContractEnclosureName()
{
    if (TpdContract *parent = StoredParentContract())
        return m_name + QStringLiteral(". ") + parent->ContractEnclosureName();
    return m_name;
}

QString TpdContract::GetParentNumberInfo()
{
    TpdContract *parent = ParentContract();
    // Without a parent ParentContract() is an empty contract, so its missing number leads to the
    // empty text.
    return HasNumber(parent->NumContract()) ? NumberAndDate(parent->NumContract(), parent->Dat()) : QString();
}

QString TpdContract::GetParentInfoText()
{
    TpdContract *parent = ParentContract();
    // A number brings the date and the name with it; without a number the date stands alone, and
    // without both the text is empty.
    if (HasNumber(parent->NumContract()))
        return NumberAndDate(parent->NumContract(), parent->Dat()) + QLatin1Char(' ') + parent->Name();
    if (parent->Dat().value() > 0)
        return QStringLiteral(" от ") + DateTimeToStr(parent->Dat()) + QLatin1Char(' ');
    return QString();
}

QString TpdContract::GetContractNumberPath()
{
    QString path = NumberAndDate(m_numContract, m_dat);
    TpdContract *parent = StoredParentContract();
    // The test looks at the parent's internal number or date, although the path prints the
    // contract number. A parent with neither ends the path, and its own ancestors are left out
    // too. An appendix 3 of contract 15 gives "№ 3 от ...", a slash and "№ 15 от ...".
    if (parent && (parent->Num() != 0 || parent->Dat().value() > 0))
        path += QLatin1Char('/') + parent->GetContractNumberPath();
    return path;
}

QString TpdContract::GetDisplayText() const
{
    // ContractName() is not const because it follows the parent reference, so the constness is
    // dropped for this call.
    return const_cast<TpdContract *>(this)->ContractName();
}

// --- lists ---

namespace {

// The common way to a contract list: the caller supplies just the finder to run on the mapper.
template<class Select>
TpdContractList *ContractList(TFWObject *owner, Select &&select)
{
    return CreateListFromMapper<IDMContract, TpdContractList>(owner, &TpdContract::Class(),
                                                              std::forward<Select>(select));
}

} // namespace

TpdContractList *TpdContract::CreateContractListOfOrg(TFWObject *owner, TObjectID orgId)
{
    return TpdContractList::CreateByOrg(owner, orgId);
}

TpdContractList *TpdContractList::CreateByOrg(TFWObject *owner, TObjectID orgId)
{
    return ContractList(owner, [orgId](IDMContract *dm) { dm->SelectByOrg(orgId); });
}

TpdContractList *TpdContractList::CreateLatestEnclosuresOfOrg(TFWObject *owner, TObjectID orgId)
{
    return ContractList(owner, [orgId](IDMContract *dm) { dm->SelectLatestEnclosuresOfOrg(orgId); });
}

TpdContractList *TpdContractList::CreateGroupsOfKontr(TFWObject *owner, TObjectID kontrId)
{
    return ContractList(owner, [kontrId](IDMContract *dm) { dm->SelectGroupsOfKontr(kontrId); });
}

TpdContractList *TpdContractList::CreateEnclosuresOfKontrInCurrency(TFWObject *owner, TObjectID kontrId,
                                                                    TObjectID currencyId)
{
    return ContractList(owner, [=](IDMContract *dm) { dm->SelectEnclosuresOfKontrInCurrency(kontrId, currencyId); });
}

TpdContractList *TpdContractList::CreateEnclosuresOfParents(TFWObject *owner, const QList<TObjectID> &parents)
{
    // The lambda refers to the caller's list instead of copying it, so the select must run before
    // this call returns.
    return ContractList(owner, [&parents](IDMContract *dm) { dm->SelectEnclosuresOfParents(parents); });
}

TpdContractList *TpdContractList::CreateRoots(TFWObject *owner)
{
    return ContractList(owner, [](IDMContract *dm) { dm->SelectRoots(); });
}

// --- the mapper ---

TSQLContract::TSQLContract(TDMSession *session)
    : TdmObjectParent(session, QStringLiteral("fin_Contract"), QStringLiteral("Contract_id"),
                      &TpdContract::staticMetaObject)
{
    // Each line below ties a property, found by name in the class's meta-object, to a column.
    // Renaming a property means changing its string here as well. Several columns are named
    // differently from their property: PSumAccount is psum_doc, and the Delive and Pay terms are
    // post_ and opl_ columns.
    const QMetaObject *pd = &TpdContract::staticMetaObject;
    const QString org = QStringLiteral("ORG");
    CreateSyncedParam(pd, QStringLiteral("Num"), 6, 18, QString(), QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, org, QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgKontrID"), 0, 0, org, QStringLiteral("org_kontr_id"));
    CreateSyncedParam(pd, QStringLiteral("Text"), 0, 2000, QString(), QStringLiteral("text"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("ConditionPay"), 6, 18, QString(), QStringLiteral("condition_pay"));
    CreateSyncedParam(pd, QStringLiteral("DayPay"), 6, 18, QString(), QStringLiteral("day_pay"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("PSum"), 6, 18, QString(), QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("DatClose"), 0, 0, QString(), QStringLiteral("dat_close"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, QString(), QStringLiteral("rem"));
    CreateSyncedParam(pd, QStringLiteral("NumContract"), 0, 250, QString(), QStringLiteral("num_contract"));
    CreateSyncedParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("fin_article"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("FormulaOrg"), 0, 250, QString(), QStringLiteral("formula_org"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DeliveDat"), 0, 0, QString(), QStringLiteral("post_dat"));
    CreateSyncedParam(pd, QStringLiteral("DelivePeriod"), 0, 2, QString(), QStringLiteral("post_period"));
    CreateSyncedParam(pd, QStringLiteral("DeliveDayAfterPay"), 0, 9, QString(), QStringLiteral("post_day_posle_opl"));
    CreateSyncedParam(pd, QStringLiteral("DeliveShtraf"), 6, 18, QString(), QStringLiteral("post_fine"));
    CreateSyncedParam(pd, QStringLiteral("PayDat"), 0, 0, QString(), QStringLiteral("opl_dat"));
    CreateSyncedParam(pd, QStringLiteral("PayPeriod"), 0, 2, QString(), QStringLiteral("opl_period"));
    CreateSyncedParam(pd, QStringLiteral("PayDayAfterDelive"), 0, 9, QString(), QStringLiteral("opl_day_posle_post"));
    CreateSyncedParam(pd, QStringLiteral("PayShtraf"), 6, 18, QString(), QStringLiteral("opl_fine"));
    CreateSyncedParam(pd, QStringLiteral("PSumAccount"), 6, 18, QString(), QStringLiteral("psum_doc"));
    CreateSyncedParam(pd, QStringLiteral("PSumOpl"), 6, 18, QString(), QStringLiteral("psum_opl"));
    CreateSyncedParam(pd, QStringLiteral("PSumNds"), 6, 18, QString(), QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 6, 18, QString(), QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PSumAccountPodtv"), 6, 18, QString(), QStringLiteral("psum_doc_podtv"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 1, QString(), QStringLiteral("type_opl"));
}

// The condition becomes part of the SQL text, so values from outside belong in the named
// parameters and not in the condition.
void TSQLContract::SelectWhere(const QString &condition, const QVariantMap &values)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where ") + condition, values);
}

void TSQLContract::SelectByOrg(TObjectID orgId)
{
    // One bound value serves both places, so a contract is found whichever side the organisation
    // is on.
    SelectWhere(QStringLiteral("org_id = :org or org_kontr_id = :org"), {{QStringLiteral("org"), IDValue(orgId)}});
}

void TSQLContract::SelectByNumContract(const QString &number)
{
    // Both sides are brought to upper case, the column by the database and the value by
    // UpperCp1251(). Groups are excluded, so a contract that has become a group is not found by
    // its number.
    SelectWhere(QStringLiteral("upper(num_contract) = :num and type_zap = 0"),
                {{QStringLiteral("num"), UpperCp1251(number)}});
}

int TSQLContract::NextRootNum()
{
    // An empty table gives 0 + 1 = 1. Gaps are not filled: with numbers 1 and 5 the next is 6.
    // Nothing is reserved, so the answer stays the same until a record is saved.
    return SelectValue(this,
                       QStringLiteral("select coalesce(max(num), 0) + 1 from fin_Contract where parent_id is null"))
        .toInt();
}

// Numbers run separately under each parent, so the first appendix of any contract gets 1.
int TSQLContract::NextChildNum(TObjectID parentId)
{
    return SelectValue(this,
                       QStringLiteral("select coalesce(max(num), 0) + 1 from fin_Contract where parent_id = :parent"),
                       {{QStringLiteral("parent"), IDValue(parentId)}})
        .toInt();
}

bool TSQLContract::HasNoEnclosures(TObjectID contractId)
{
    // The query asks for at most one row holding the constant 1. No row gives an invalid value,
    // which here means there are no appendices.
    return !SelectValue(this, QStringLiteral("select first 1 1 from fin_contract_enclosure where contract_id = :id"),
                        {{QStringLiteral("id"), IDValue(contractId)}})
                .isValid();
}

void TSQLContract::SelectLatestEnclosuresOfOrg(TObjectID orgId)
{
    const QString parents =
        QStringLiteral("(select p.Contract_id from fin_Contract p where p.org_id = :org or p.org_kontr_id = :org)");
    // The latest date is taken over all appendices of the organisation's contracts together, not
    // per contract. If the dates are 1, 5 and 5 March, both records of 5 March come back, even
    // from different contracts. Without appendices the maximum is null and nothing matches.
    SelectWhere(QStringLiteral("parent_id in ") + parents +
                    QStringLiteral(" and dat = (select max(e.dat) from fin_Contract e where e.parent_id in ") +
                    parents + QLatin1Char(')'),
                {{QStringLiteral("org"), IDValue(orgId)}});
}

// The excluded identifier keeps a record from clashing with itself. The parent plays no part, so
// contracts and appendices of different contracts are compared together.
bool TSQLContract::NumExists(double num, TObjectID exceptId, int typeZap)
{
    QString sql = QStringLiteral("select first 1 1 from fin_Contract where num = :num and Contract_id <> :id");
    QVariantMap values{{QStringLiteral("num"), num}, {QStringLiteral("id"), IDValue(exceptId)}};
    if (typeZap >= 0) {
        sql += QStringLiteral(" and type_zap = :kind");
        values.insert(QStringLiteral("kind"), typeZap);
    }
    return SelectValue(this, sql, values).isValid();
}

int TSQLContract::NextGroupNum()
{
    const int next =
        SelectValue(this, QStringLiteral("select coalesce(max(num), 0) + 1 from fin_Contract where type_zap > 0"))
            .toInt();
    // The query itself gives 1 when there are no groups. Zero can still come from a highest number
    // of -1 or from a value that does not convert, and it is turned into 1.
    return next == 0 ? 1 : next;
}

void TSQLContract::SelectGroupsOfKontr(TObjectID kontrId)
{
    // Looks at the counterparty side alone, unlike SelectByOrg().
    SelectWhere(QStringLiteral("org_kontr_id = :kontr and type_zap > 0"),
                {{QStringLiteral("kontr"), IDValue(kontrId)}});
}

void TSQLContract::SelectEnclosuresOfKontrInCurrency(TObjectID kontrId, TObjectID currencyId)
{
    // The currency is that of the appendix itself, while the counterparty is taken from its parent
    // contract.
    SelectWhere(QStringLiteral("type_zap = 0 and currency_id = :currency and parent_id in "
                               "(select p.Contract_id from fin_Contract p where p.org_kontr_id = :kontr)"),
                {{QStringLiteral("kontr"), IDValue(kontrId)}, {QStringLiteral("currency"), IDValue(currencyId)}});
}

void TSQLContract::SelectEnclosuresOfParents(const QList<TObjectID> &parents)
{
    // The identifiers are the program's own numbers, never typed text.
    QStringList ids;
    for (TObjectID id : parents)
        ids << IDToStr(id);
    QString condition = QStringLiteral("type_zap = 0");
    // An empty list drops the condition instead of matching nothing. A caller whose own selection
    // came out empty and who wants no rows must not call this.
    if (!ids.isEmpty())
        condition += QStringLiteral(" and ") + InCondition(QStringLiteral("parent_id"), ids);
    SelectWhere(condition, {});
}

void TSQLContract::SelectRoots()
{
    // Returns groups and plain contracts alike, as the type is not tested.
    SelectWhere(QStringLiteral("parent_id is null"), {});
}
