/*
 * Moves rows of the small finance reference tables between the database and their objects, and
 * runs the selects that find them. Most mappers pair a published property with a column once, in
 * the constructor; the others copy columns by hand in a read and write pair that must name the
 * same columns. Picks are saved as an index into a fixed list of names, so the order of those
 * lists is part of the stored data. A select only opens the rows on the mapper; the objects are
 * filled afterwards from that open select.
 */
#include "books/fin_small_books.h"

#include "sql/sql_session.h"

#include <cmath>

// --- discount types ---

const QStringList &TpdFinDiscountType::DiscountTypeNames()
{
    // The position is what discount_type stores: 0 shows an empty text, 2 shows "На заказ". Add
    // new names at the end, since inserting one would relabel the rows already saved.
    static const QStringList names{QString(), QStringLiteral("Клиентам"), QStringLiteral("На заказ"),
                                   QStringLiteral("На тираж"), QStringLiteral("Наценка")};
    return names;
}

TPickObject *TpdFinDiscountType::DiscountType()
{
    // Made on the first call and kept, so later callers share one pick and see the index already
    // set in it.
    if (!m_discountType)
        m_discountType = TPickObject::CreateWithNames(this, DiscountTypeNames());
    return m_discountType;
}

TpdFinDiscountTypeList *TpdFinDiscountTypeList::CreateByKind(TFWObject *owner, int kind)
{
    // The lambda opens the select on the mapper, and the list is then filled from the rows it
    // finds.
    return CreateListFromMapper<IDMFinDiscountType, TpdFinDiscountTypeList>(
        owner, &TpdFinDiscountType::Class(), [kind](IDMFinDiscountType *dm) { dm->SelectByKind(kind); });
}

TdmFinDiscountType::TdmFinDiscountType(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_discount_type"), QStringLiteral("fin_discount_type_id"),
                 &TpdFinDiscountType::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinDiscountType::staticMetaObject;
    // The path goes through the pick to its index, so the column holds a number and not the text.
    CreateSyncedParam(pd, QStringLiteral("DiscountType.ValueIndex"), 0, 9, QString(), QStringLiteral("discount_type"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 250, QString(), QStringLiteral("Description"));
    CreateSyncedParam(pd, QStringLiteral("Percent"), 0, 0, QString(), QStringLiteral("Percent"));
    CreateSyncedParam(pd, QStringLiteral("PSum"), 0, 0, QString(), QStringLiteral("PSum"));
    CreateSyncedParam(pd, QStringLiteral("OrgTreeId"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("org_tree_id"));
}

void TdmFinDiscountType::SelectByKind(int kind)
{
    // The kind is an index of DiscountTypeNames, so 4 reads the "Наценка" rows; they come with the
    // smallest PSum first.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where discount_type = :kind order by PSum"),
               {{QStringLiteral("kind"), kind}});
}

// --- foundations ---

TdmFinFoundation::TdmFinFoundation(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_foundation"), QStringLiteral("fin_foundation_id"),
                 &TpdFinFoundation::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinFoundation::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 500, QString(), QStringLiteral("name"));
    // The code again, at the length a declaration without one gives.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 0, QString(), QStringLiteral("kod"));
}

// --- price types of the service rates ---

TdmFinTypeCost::TdmFinTypeCost(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_type_cost"), QStringLiteral("fin_type_cost_id"),
                 &TpdFinTypeCost::staticMetaObject)
{}

// The constructor pairs no column with the name, so this override and WriteFields carry it;
// without them it would be neither loaded nor saved. The cast is unchecked: the object must be a
// TpdFinTypeCost.
void TdmFinTypeCost::ReadFields(TPDObject *object)
{
    TdmBaseNsi::ReadFields(object);
    static_cast<TpdFinTypeCost *>(object)->SetName(ReadString(QStringLiteral("name")));
}

void TdmFinTypeCost::WriteFields(TPDObject *object)
{
    TdmBaseNsi::WriteFields(object);
    WriteString(QStringLiteral("name"), static_cast<TpdFinTypeCost *>(object)->Name());
}

// --- price types of the retail side ---

const QStringList &TpdFinEntTypeCost::TypeCostNames()
{
    // Saved by position in type_cost, 0 for "Опт" to 2 for "Розница", so the order must stay.
    static const QStringList names{QStringLiteral("Опт"), QStringLiteral("Мелкий опт"), QStringLiteral("Розница")};
    return names;
}

TPickObject *TpdFinEntTypeCost::TypeCost()
{
    if (!m_typeCost)
        m_typeCost = TPickObject::CreateWithNames(this, TypeCostNames());
    return m_typeCost;
}

TdmTovTypeCost::TdmTovTypeCost(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_ent_type_cost"), QStringLiteral("fin_ent_type_cost_id"),
                 &TpdFinEntTypeCost::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinEntTypeCost::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 50, QString(), QStringLiteral("kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("PercentUp"), 2, 4, QString(), QStringLiteral("percent_up"));
    CreateSyncedParam(pd, QStringLiteral("TypeCost.ValueIndex"), 0, 1, QString(), QStringLiteral("type_cost"));
    CreateSyncedParam(pd, QStringLiteral("IsBase"), 0, 1, QString(), QStringLiteral("is_base"));
    CreateSyncedParam(pd, QStringLiteral("OrgTreeId"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("org_tree_id"));
    CreateSyncedParam(pd, QStringLiteral("RoundTo"), 0, 9, QString(), QStringLiteral("round_to"));
}

// --- primary-document line types ---

double TpdPrimaryDocArticle::KodOfText(const QString &text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    // The parser also accepts "inf" and "nan", which the finite check turns into 0. A caller can't
    // tell unreadable text from a real code 0.
    return ok && std::isfinite(value) ? value : 0;
}

QVariant TpdPrimaryDocArticle::GetKeyValue() const
{
    // Fifteen significant digits hide binary rounding noise, so 1.1 gives "1.1" and not
    // "1.1000000000000001". The text uses a point, which KodOfText reads back.
    return QString::number(m_kod, 'g', 15);
}

bool TpdPrimaryDocArticle::LoadByKeyValue(const QVariant &value)
{
    // The key may come as text, as GetKeyValue gives it, or as a number. Unreadable text looks for
    // code 0.
    const double kod = Variant::IsString(value) ? KodOfText(value.toString()) : value.toDouble();
    // The select has to be opened before the fetch, which takes its row from it.
    MapperInterface<IDMPrimaryDocArticle>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

void TSQLPrimaryDocArticle::ReadFields(TPDObject *object)
{
    auto *article = static_cast<TpdPrimaryDocArticle *>(object);
    article->SetParentId(ReadID(QStringLiteral("parent_id")));
    article->SetTypeZap(ReadInteger(QStringLiteral("type_zap")));
    article->SetKod(ReadFloat(QStringLiteral("kod")));
    article->SetShortName(ReadString(QStringLiteral("short_name")));
    article->SetName(ReadString(QStringLiteral("name")));
    article->SetOwner(ReadString(QStringLiteral("owner")));
    article->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLPrimaryDocArticle::WriteFields(TPDObject *object)
{
    auto *article = static_cast<TpdPrimaryDocArticle *>(object);
    WriteID(QStringLiteral("parent_id"), article->ParentId());
    WriteInteger(QStringLiteral("type_zap"), article->TypeZap());
    WriteFloat(QStringLiteral("kod"), article->Kod());
    WriteString(QStringLiteral("short_name"), article->ShortName());
    WriteString(QStringLiteral("name"), article->Name());
    WriteString(QStringLiteral("owner"), article->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), article->GetChangeTime());
}

void TSQLPrimaryDocArticle::SelectChildren(const QString &condition, TObjectID parentId)
{
    // The "0=0" keeps the statement valid when there is no condition, as "and" follows in any
    // case. The brackets keep an "or" inside the condition from escaping the parent filter: "a or
    // b and parent" would let through rows of other parents that match a.
    const QString where = condition.isEmpty() ? QStringLiteral("0=0") : QStringLiteral("(") + condition + ")";
    OpenSelect(
        this,
        GetSelectAllSQL() + QStringLiteral(" where ") + where + QStringLiteral(" and") + ParentCondition(parentId), {});
}

void TSQLPrimaryDocArticle::SelectGroups(const QString &condition)
{
    // Bracketed for the same reason, so an "or" in the condition can't bring in rows with another
    // type_zap.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where type_zap = 1") +
                   (condition.isEmpty() ? QString() : QStringLiteral(" and (") + condition + ")"),
               {});
}

void TSQLPrimaryDocArticle::SelectByKod(double kod)
{
    // Bound as a parameter, so the number is never printed into the SQL text, where digits could
    // be lost.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where kod = :kod"), {{QStringLiteral("kod"), kod}});
}
