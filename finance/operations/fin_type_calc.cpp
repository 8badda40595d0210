/*
 * Implements operation types, the balance settings they own and the mappers that store both. A
 * type loads its settings on first request and keeps the list as its child; a setting finds its
 * type by climbing back through that list, and while it is there the parent type decides over the
 * stored identifier. Formulas are held with the shown variable names and translated at the
 * mapper's edge. A change of formula derives the debit or credit side again, except during loading
 * and copying. Deleting or importing a type handles its settings in the same save scope.
 */
#include "operations/fin_type_calc.h"

#include "fw_ptr.h"
#include "fw_variant.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"

namespace {

// The variables as shown and as stored, paired by position: the longer names
// that begin with "Сум" come first, so that "Сум" does not take their start.
const QStringList &ShownVariables()
{
    static const QStringList names = QStringLiteral("СумУч;СумНДС;Сум").split(QLatin1Char(';'));
    return names;
}

// Must keep the length and order of ShownVariables. The longer names come first here too, because
// the way back has the same overlap: "psum" is the start of both "psumuch" and "psumnds".
const QStringList &StoredVariables()
{
    static const QStringList names = QStringLiteral("psumuch;psumnds;psum").split(QLatin1Char(';'));
    return names;
}

// Replaces the names one after another over the whole text. "СумУч-СумНДС" becomes
// "psumuch-СумНДС", then "psumuch-psumnds", and the last pass finds no "Сум" left. With "Сум"
// first, "СумУч" would turn into "psumУч" and no longer match.
QString Translate(QString text, const QStringList &from, const QStringList &to)
{
    // Matches are parts of the text, not whole words, and depend on case: "Сум" is replaced inside
    // a longer word as well, while "сум" stays.
    for (int i = 0; i < from.size(); ++i)
        text.replace(from[i], to[i], Qt::CaseSensitive);
    return text;
}

// The account's text while the identifier names an existing account.
template<class Text>
QString AccountText(TObjectID id, TpdBalanceArticle *account, Text &&text)
{
    // The callers have already fetched the account when this test runs, even for a null
    // identifier; the test keeps the text function from being called on a null or unloaded
    // account.
    return !id.isNull() && account && account->HasID() ? text(account) : QString();
}

} // namespace

// --- balance settings ---

TpdFinTypeCalc *TpdBalanceSetting::OwningType() const
{
    // The type is two levels up: the setting's parent is the list and the list's parent is the
    // type. A setting outside a list, or in a list with another kind of owner, gets null.
    auto *list = dynamic_cast<TpdBalanceSettingList *>(Parent());
    return list ? dynamic_cast<TpdFinTypeCalc *>(list->Parent()) : nullptr;
}

TObjectID TpdBalanceSetting::TypeCalcID()
{
    // This getter also writes: inside a type's list the stored identifier is brought in line with
    // the type's present one. A type that received its identifier after the setting was added is
    // thus picked up at the next call.
    if (TpdFinTypeCalc *owner = OwningType())
        SetIDValue(m_typeCalcId, owner->GetID());
    return m_typeCalcId;
}

TpdFinTypeCalc *TpdBalanceSetting::TypeCalc()
{
    if (TpdFinTypeCalc *owner = OwningType())
        return owner;
    if (m_typeCalcId.isNull())
        return nullptr;
    // A setting outside a type loads its own copy and keeps it while the identifier stays the
    // same. When it changes, say from 5 to 7, the old copy is freed and a new one loaded, so a
    // pointer returned earlier must not be kept across such a change.
    if (!m_typeCalc || m_typeCalc->GetID() != m_typeCalcId) {
        if (m_typeCalc)
            m_typeCalc->Free();
        m_typeCalc = TFWObject::Create<TpdFinTypeCalc>(this);
        m_typeCalc->Load(m_typeCalcId);
    }
    // A type whose row is gone is reported as null, which lets the Doc getters below make a single
    // test.
    return m_typeCalc->HasID() ? m_typeCalc : nullptr;
}

QString TpdBalanceSetting::DocName()
{
    TpdFinTypeCalc *type = TypeCalc();
    return type ? type->Name() : QString();
}

QString TpdBalanceSetting::DocShortName()
{
    TpdFinTypeCalc *type = TypeCalc();
    return type ? type->ShortName() : QString();
}

QString TpdBalanceSetting::DocInfo()
{
    TpdFinTypeCalc *type = TypeCalc();
    return type ? type->Info() : QString();
}

// Gives 0 without a type, which a caller cannot tell from a type whose code is 0.
double TpdBalanceSetting::DocKod()
{
    TpdFinTypeCalc *type = TypeCalc();
    return type ? type->Kod() : 0;
}

QString TpdBalanceSetting::PrimaryDocArticleShortName()
{
    if (PrimaryDocArticleID().isNull())
        return QString();
    TpdPrimaryDocArticle *lineType = PrimaryDocArticle();
    return lineType && lineType->HasID() ? lineType->ShortName() : QString();
}

// Only an empty text has an effect: it clears the reference. Other text is ignored, and a row is
// chosen through SetPrimaryDocArticleID. The two account setters below follow the same rule.
void TpdBalanceSetting::SetPrimaryDocArticleShortName(const QString &value)
{
    if (value.isEmpty())
        SetPrimaryDocArticleID(TObjectID());
}

QString TpdBalanceSetting::BalanceArticleSrShortName()
{
    return AccountText(BalanceArticleSrID(), BalanceArticleSr(), [](auto *a) { return a->ShortName(); });
}

void TpdBalanceSetting::SetBalanceArticleSrShortName(const QString &value)
{
    if (value.isEmpty())
        SetBalanceArticleSrID(TObjectID());
}

QString TpdBalanceSetting::BalanceArticleSrKod()
{
    return AccountText(BalanceArticleSrID(), BalanceArticleSr(), [](auto *a) { return a->Kod(); });
}

QString TpdBalanceSetting::BalanceArticleObShortName()
{
    return AccountText(BalanceArticleObID(), BalanceArticleOb(), [](auto *a) { return a->ShortName(); });
}

void TpdBalanceSetting::SetBalanceArticleObShortName(const QString &value)
{
    if (value.isEmpty())
        SetBalanceArticleObID(TObjectID());
}

QString TpdBalanceSetting::BalanceArticleObKod()
{
    return AccountText(BalanceArticleObID(), BalanceArticleOb(), [](auto *a) { return a->Kod(); });
}

void TpdBalanceSetting::SetFormulaSr(const QString &value)
{
    // The side is derived again only if the text really changed, so setting the same formula keeps
    // a side that was chosen by hand.
    if (SetStringValue(m_formulaSr, value))
        DeriveTypeDK();
}

void TpdBalanceSetting::SetFormulaOb(const QString &value)
{
    if (SetStringValue(m_formulaOb, value))
        DeriveTypeDK();
}

void TpdBalanceSetting::SetTypeDK(TTypeDK value)
{
    // An equal value returns early, so the setting is not marked modified without a change.
    if (m_typeDK == value)
        return;
    m_typeDK = value;
    SetModified(true);
}

void TpdBalanceSetting::DeriveTypeDK()
{
    // While loading or copying, the side comes from the source like the other fields. Deriving it
    // at that point could replace a side chosen by hand or mark a freshly read row as modified.
    if (Loading() || Copying())
        return;
    // Exactly one filled formula decides the side: only FormulaOb gives credit, only FormulaSr
    // gives debit. With both filled or both empty it stays tdkNone.
    TTypeDK side = tdkNone;
    if (!m_formulaOb.isEmpty() && m_formulaSr.isEmpty())
        side = tdkCredit;
    else if (m_formulaOb.isEmpty() && !m_formulaSr.isEmpty())
        side = tdkDebet;
    SetTypeDK(side);
}

TpdBalanceSettingList *TpdBalanceSettingList::CreateByTypeCalc(TFWObject *owner, TObjectID typeCalcId)
{
    return CreateListFromMapper<IDMBalanceSetting, TpdBalanceSettingList>(
        owner, &TpdBalanceSetting::Class(), [&](IDMBalanceSetting *dm) { dm->SelectByTypeCalc(typeCalcId); });
}

void TpdBalanceSettingList::ChildAdded(TFWObject *child)
{
    TPDList::ChildAdded(child);
    auto *setting = dynamic_cast<TpdBalanceSetting *>(child);
    auto *owner = dynamic_cast<TpdFinTypeCalc *>(Parent());
    // Nothing is assigned when the list does not belong to a type, or while the type itself is
    // loading.
    if (!setting || !owner || owner->Loading())
        return;
    // A stored setting moved in from another type is marked modified, so
    // that saving it writes its new type.
    if (setting->HasID() && setting->IsIdle())
        setting->SetTypeCalcID(owner->GetID());
    else
        setting->AdoptTypeCalcID(owner->GetID());
}

// --- operation types ---

TpdBalanceSettingList *TpdFinTypeCalc::BalanceSettingList()
{
    // The list is created once with this type as its owner, which is what OwningType relies on. A
    // type without an identifier can have no stored settings, so it starts with an empty list, and
    // that same list stays in use after the type is saved.
    if (!m_settings) {
        m_settings = HasID() ? TpdBalanceSettingList::CreateByTypeCalc(this, GetID())
                             : TPDList::CreateFromDM<TpdBalanceSettingList>(this, nullptr, &TpdBalanceSetting::Class());
    }
    return m_settings;
}

QVariant TpdFinTypeCalc::GetKeyValue() const
{
    return Variant::ToString(QVariant(m_kod));
}

void TpdFinTypeCalc::SetKeyValue(const QVariant &value)
{
    bool ok = false;
    const double kod = Variant::ToFloat(value, &ok);
    // A value that cannot be read as a number sets the code to 0 and raises no error.
    SetKod(ok ? kod : 0);
}

bool TpdFinTypeCalc::LoadByKeyValue(const QVariant &value)
{
    bool ok = false;
    double kod = Variant::ToFloat(value, &ok);
    if (!ok)
        kod = 0;
    // SelectByKod opens the query and FetchObject reads its row into this object, so the two calls
    // must stay in this order. A key that is not a number searches for code 0.
    MapperInterface<IDMFinTypeCalc>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

void TpdFinTypeCalc::Load(TObjectID id)
{
    // The settings belong to the identifier loaded before, so they are dropped before Load changes
    // it. Going from 5 to 7 frees the list; loading 5 again keeps it, along with any unsaved edits
    // in it. A null identifier also drops it.
    if (m_settings && (id != GetID() || id.isNull())) {
        m_settings->Free();
        m_settings = nullptr;
    }
    inherited::Load(id);
}

void TpdFinTypeCalc::Delete()
{
    if (HasID()) {
        // Asked before anything is deleted, so a refusal leaves the type and its settings
        // untouched. The message names the process found.
        const QString process = MapperInterface<IDMFinTypeCalc>(this)->ProcessUsing(GetID());
        if (!process.isEmpty())
            throw Exception(QStringLiteral("Нельзя удалить, имеются ссылки: тип расчета указан в бизнес-процессе ") +
                            process);
    }
    // The settings go first because their foreign key points to the type. Both deletions share one
    // scope, and Done is reached only if neither throws.
    TSaveScope scope(GetSession());
    if (HasID())
        BalanceSettingList()->DeleteAllAndSave();
    inherited::Delete();
    scope.Done();
}

void TpdFinTypeCalc::CopyFrom(TPDObject *source, bool import, bool assignNew)
{
    inherited::CopyFrom(source, import, assignNew);
    // An ordinary copy ends here and leaves saving to the caller; an import goes on to store the
    // type and its settings at once.
    if (!import)
        return;
    TSaveScope scope(GetSession());
    // The type is saved first so that it has an identifier for its settings to refer to.
    SaveKeepingModified();
    TpdBalanceSettingList *settings = BalanceSettingList();
    for (int i = 0; i < settings->GetCount(); ++i) {
        TpdBalanceSetting *setting = settings->Item(i);
        // Points the setting to this type before it is saved, whatever type identifier it brought
        // along.
        setting->SetTypeCalcID(GetID());
        setting->Save();
    }
    scope.Done();
}

TdmFinTypeCalc::TdmFinTypeCalc(TDMSession *session) : TSQLObject3(session)
{
    // Each parameter ties a property to a column, with decimals and size as in the table: Kod has
    // 6 decimals out of 18 digits, like NUMERIC(18,6). A change of column size has to be made in
    // both places.
    const QMetaObject *pd = &TpdFinTypeCalc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 6, 18, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TdmFinTypeCalc::SelectByKod(double kod)
{
    // The code is passed as a parameter, so no decimal separator has to be written into the SQL
    // text.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where kod = :kod"), {{QStringLiteral("kod"), kod}});
}

QString TdmFinTypeCalc::ProcessUsing(TObjectID typeCalcId)
{
    // One referring process is enough to refuse a deletion, so a single row is read. Without an
    // ordering, it is not fixed which process is named when several refer to the type.
    const QVariant kod =
        SelectValue(this, QStringLiteral("select first 1 kod from flow_process_in where type_calc_id = :id"),
                    {{QStringLiteral("id"), IDValue(typeCalcId)}});
    return kod.isValid() && !kod.isNull() ? Variant::ToString(kod).trimmed() : QString();
}

QString TSQLBalanceSetting::FormulaToStorage(const QString &formula)
{
    return Translate(formula, ShownVariables(), StoredVariables());
}

// Not an exact inverse for every text: a formula typed with "psum" is stored unchanged and comes
// back with "Сум".
QString TSQLBalanceSetting::FormulaFromStorage(const QString &stored)
{
    return Translate(stored, StoredVariables(), ShownVariables());
}

void TSQLBalanceSetting::ReadFields(TPDObject *object)
{
    auto *row = static_cast<TpdBalanceSetting *>(object);
    row->SetTypeCalcID(ReadID(QStringLiteral("type_calc_id")));
    row->SetKod(ReadInteger(QStringLiteral("kod")));
    row->SetName(ReadString(QStringLiteral("name")));
    row->SetShortName(ReadString(QStringLiteral("short_name")));
    row->SetSign(ReadString(QStringLiteral("znak")));
    row->SetPrimaryDocArticleID(ReadID(QStringLiteral("primary_doc_article_id")));
    row->SetBalanceArticleSrID(ReadID(QStringLiteral("balance_article_sr_id")));
    row->SetFormulaSr(FormulaFromStorage(ReadString(QStringLiteral("formula_sr"))));
    row->SetBalanceArticleObID(ReadID(QStringLiteral("balance_article_ob_id")));
    row->SetFormulaOb(FormulaFromStorage(ReadString(QStringLiteral("formula_ob"))));
    // Set after both formulas, so the stored side has the last word over anything their setters
    // do.
    row->SetTypeDKValue(ReadInteger(QStringLiteral("type_dk")));
    row->SetOwner(ReadString(QStringLiteral("owner")));
    row->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLBalanceSetting::WriteFields(TPDObject *object)
{
    auto *row = static_cast<TpdBalanceSetting *>(object);
    // Read through the getter, which first takes over the identifier of the owning type; a setting
    // moved to another type is therefore stored under the new one.
    WriteID(QStringLiteral("type_calc_id"), row->TypeCalcID());
    WriteInteger(QStringLiteral("kod"), row->Kod());
    WriteString(QStringLiteral("name"), row->Name());
    WriteString(QStringLiteral("short_name"), row->ShortName());
    WriteString(QStringLiteral("znak"), row->Sign());
    WriteID(QStringLiteral("primary_doc_article_id"), row->PrimaryDocArticleID());
    WriteID(QStringLiteral("balance_article_sr_id"), row->BalanceArticleSrID());
    WriteString(QStringLiteral("formula_sr"), FormulaToStorage(row->FormulaSr()));
    WriteID(QStringLiteral("balance_article_ob_id"), row->BalanceArticleObID());
    WriteString(QStringLiteral("formula_ob"), FormulaToStorage(row->FormulaOb()));
    WriteInteger(QStringLiteral("type_dk"), row->TypeDKValue());
    WriteString(QStringLiteral("owner"), row->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), row->GetChangeTime());
}

void TSQLBalanceSetting::SelectByTypeCalc(TObjectID typeCalcId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where type_calc_id=") + IDToStr(typeCalcId), {});
}

// Settings are registered together with types because a type creates, loads and deletes its
// settings through their own mapper.
void RegisterTypeCalcs()
{
    RegisterPDClass(TpdFinTypeCalc::Class(), TpdFinTypeCalc::GetClassCaption());
    RegisterPDClass(TpdBalanceSetting::Class(), TpdBalanceSetting::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinTypeCalc::Class(), TdmFinTypeCalc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBalanceSetting::Class(), TSQLBalanceSetting::Class());
}
