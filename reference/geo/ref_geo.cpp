/*
 * Loads, searches and checks countries and cities, and keeps the derived code of a city. The
 * object classes hold the values and ask their mappers for rows: a load opens a select on the
 * mapper and then fetches the object from it, and a list is made by running a mapper select inside
 * CreateListFromMapper. Name and code searches compare upper-cased values on both sides, while the
 * counting checks compare exactly. Values are bound as parameters, whereas table and column names
 * are put into the SQL text, so these must come from the code itself.
 */
#include "geo/ref_geo.h"

#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

namespace {

// Whether a row other than id has one of the upper-cased column values; the
// empty values take no part, and with none the answer is false.
bool AnyUpperValueExists(TSQLObjectBase *mapper, const QList<QPair<QString, QString>> &columns, TObjectID id)
{
    QStringList parts;
    QVariantMap values;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).second.isEmpty())
            continue;
        // The number is the position in the input list, so skipped values leave gaps. With an
        // empty first value and two filled ones, the condition reads "upper(kod) = :v1 or
        // upper(name) = :v2".
        const QString name = QStringLiteral("v%1").arg(i);
        parts << QStringLiteral("upper(") + columns.at(i).first + QStringLiteral(") = :") + name;
        values.insert(name, UpperCp1251(columns.at(i).second));
    }
    // Without this exit the SQL would contain an empty pair of brackets and fail.
    if (parts.isEmpty())
        return false;
    values.insert(QStringLiteral("id"), IDValue(id));
    // The brackets around the "or" parts are needed because "and" binds tighter: without them the
    // exclusion of the row's own id would apply to the last column alone.
    const QString sql = mapper->GetSelectAllSQL() + QStringLiteral(" where (") + parts.join(QStringLiteral(" or "))
                        + QStringLiteral(") and ") + mapper->GetIDFieldName() + QStringLiteral(" <> :id");
    return !SelectApart(mapper, sql, values)->IsEmpty();
}

// Rows other than id whose column equals the value exactly.
int CountExact(TSQLObjectBase *mapper, const QString &column, const QString &value, TObjectID id)
{
    // No upper() here, so values differing in case count as different, unlike in
    // AnyUpperValueExists.
    const QString sql = QStringLiteral("select count(*) from ") + mapper->GetTableName() + QStringLiteral(" where ")
                        + column + QStringLiteral(" = :value and ") + mapper->GetIDFieldName()
                        + QStringLiteral(" <> :id");
    return SelectValue(mapper, sql, {{QStringLiteral("value"), value}, {QStringLiteral("id"), IDValue(id)}}).toInt();
}

} // namespace

// --- TpdCountry ---

void TpdCountry::SetCurrencyFullName(const QString &value)
{
    // While a row is being loaded the value is ignored, so loading cannot change the currency.
    if (!IsIdle())
        return;
    // An empty text removes the currency from the country.
    if (value.isEmpty()) {
        SetCurrencyID(TObjectID());
        return;
    }
    // The value is compared with the currency's code, not with a full name. When it already
    // matches, the method ends before the country is marked as modified.
    if (!CurrencyID().isNull() && Currency()->Kod() == value)
        return;
    Currency()->LoadByKod(value);
    SetModified(true);
}

// Names the kind of reference book behind the two properties that point to BASE_NSI, so the part
// of the world and the location draw on different kinds. The comparison ignores case, and other
// properties are left to the base class.
QString TpdCountry::GetPropertyNsiKind(const QString &propertyName) const
{
    if (propertyName.compare(QLatin1String("BaseNsiPartOfWorld"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SPRSTD_PART_OF_WORLD");
    if (propertyName.compare(QLatin1String("BaseNsiLocation"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SPRSTD_LOCATION");
    return inherited::GetPropertyNsiKind(propertyName);
}

void TpdCountry::CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew)
{
    inherited::CopySubObjects(source, typeInfo, skipLists, assignNew);
    // The base class copies first, then m_km is added by hand. A source of another class makes the
    // cast give null, and m_km then keeps its value.
    if (auto *country = dynamic_cast<TpdCountry *>(source))
        m_km = country->m_km;
}

bool TpdCountry::LoadByName(const QString &name)
{
    // The select must come first, as FetchObject reads from the result it opens. The comparison
    // ignores case, and the return value tells whether the object was filled.
    MapperInterface<IDMCountry>(this)->SelectByName(name);
    return GetDMInterface()->FetchObject(this);
}

TpdCountryList *TpdCountryList::CreateByCalcDoc(TFWObject *owner, TObjectID docId)
{
    // The lambda chooses the rows; the list takes whatever SelectByCalcDoc opens, which is all
    // countries for a document without any of its own.
    return CreateListFromMapper<IDMCountry, TpdCountryList>(owner, &TpdCountry::Class(),
                                                            [&](IDMCountry *dm) { dm->SelectByCalcDoc(docId); });
}

// --- TSQLpdCountry ---

TSQLpdCountry::TSQLpdCountry(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("country"), QStringLiteral("country_id"), &TpdCountry::staticMetaObject)
{
    // The three references carry the name of their table and a zero size. Part of the world and
    // location both point to BASE_NSI and are told apart by GetPropertyNsiKind.
    const QMetaObject *pd = &TpdCountry::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("KodDigital"), 0, 3, QString(), QStringLiteral("kod_digital"));
    CreateSyncedParam(pd, QStringLiteral("KodAlpha3"), 0, 3, QString(), QStringLiteral("kod_alpha3"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("NameFull"));
    CreateSyncedParam(pd, QStringLiteral("NameLat"), 0, 250, QString(), QStringLiteral("name_lat"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiPartOfWorldId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_part_world_id"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiLocationId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_location_id"));
}

void TSQLpdCountry::SelectByKod(const QString &kod)
{
    // One bound value serves both comparisons, so the caller may pass either the code or the
    // digital code without saying which.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(Kod) = :kod or upper(kod_digital) = :kod"),
               {{QStringLiteral("kod"), UpperCp1251(kod)}});
}

// How many other countries have exactly this code; the country with the given id is left out, so a
// record does not collide with itself.
int TSQLpdCountry::CountKod(const QString &kod, TObjectID id)
{
    return CountExact(this, QStringLiteral("kod"), kod, id);
}

void TSQLpdCountry::SelectByName(const QString &name)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

// Serves both public variants: "in" lists the countries of the route, otherwise "not " is inserted
// and the countries outside it are listed. The two lists therefore complement each other.
void TSQLpdCountry::SelectRoute(bool in, TObjectID routeId)
{
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where country_id ") + (in ? QString() : QStringLiteral("not "))
                   + QStringLiteral("in (select country_id from country_of_route where napr_route_id = :route_id)"),
               {{QStringLiteral("route_id"), IDValue(routeId)}});
}

void TSQLpdCountry::SelectNotInRoute(TObjectID routeId)
{
    SelectRoute(false, routeId);
}

void TSQLpdCountry::SelectInRoute(TObjectID routeId)
{
    SelectRoute(true, routeId);
}

// The same scheme as SelectRoute, narrowed to one route within one report. The flag "operative"
// changes just the table that is searched; both tables need the columns route_id, report_id and
// country_id.
void TSQLpdCountry::SelectReport(bool in, bool operative, TObjectID routeId, TObjectID reportId)
{
    const QString table = operative ? QStringLiteral("country_of_operativ_pz") : QStringLiteral("country_of_pz");
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where country_id ") + (in ? QString() : QStringLiteral("not "))
                   + QStringLiteral("in (select country_id from ") + table
                   + QStringLiteral(" where route_id = :route_id and report_id = :report_id)"),
               {{QStringLiteral("route_id"), IDValue(routeId)}, {QStringLiteral("report_id"), IDValue(reportId)}});
}

void TSQLpdCountry::SelectNotInReport(bool operative, TObjectID routeId, TObjectID reportId)
{
    SelectReport(false, operative, routeId, reportId);
}

void TSQLpdCountry::SelectInReport(bool operative, TObjectID routeId, TObjectID reportId)
{
    SelectReport(true, operative, routeId, reportId);
}

bool TSQLpdCountry::CodeOrNameExists(const QString &kodDigital, const QString &kod, const QString &name,
                                     TObjectID id)
{
    // One match in any of the three columns is enough. An empty argument is left out, so a country
    // without a digital code does not clash with others that lack one.
    return AnyUpperValueExists(
        this, {{QStringLiteral("kod_digital"), kodDigital}, {QStringLiteral("kod"), kod}, {QStringLiteral("name"), name}},
        id);
}

void TSQLpdCountry::SelectByCalcDoc(TObjectID docId)
{
    const QVariantMap doc{{QStringLiteral("doc_id"), IDValue(docId)}};
    const QString inDoc = QStringLiteral("select country_id from tae_calc_ano where tae_calc_doc_id = :doc_id");
    // Counts first because an empty subquery would give an empty list. A document with rows for
    // two countries lists those two, while one without rows lists all countries. The same subquery
    // text and binding serve both statements, so they cannot drift apart.
    const QVariant count = SelectValue(this, QStringLiteral("select count(*) from (") + inDoc + QLatin1Char(')'), doc);
    if (count.toInt() == 0)
        OpenSelect(this, GetSelectAllSQL(), {});
    else
        OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where country_id in (") + inDoc + QLatin1Char(')'), doc);
}

// --- TpdCity ---

void TpdCity::KodFromNames()
{
    // Joins the names without a separator: "Париж" and "Франция" give "ПарижФранция". A loaded row
    // keeps its stored code, because nothing is derived while the object is not idle.
    if (IsIdle())
        StoreKod(m_name + CountryName());
}

void TpdCity::SetCodeSim(const QString &value)
{
    // The value is upper-cased before it is compared and stored, so "par" after "PAR" is no
    // change. The city's code becomes this value, but a later change of name or country replaces
    // it with the joined names: whichever setter runs last decides the code.
    if (SetStringValue(m_codeSim, UpperCp1251(value)) && IsIdle())
        StoreKod(m_codeSim);
}

void TpdCity::SetName(const QString &value)
{
    if (SetStringValue(m_name, value))
        KodFromNames();
}

void TpdCity::SetCountryID(TObjectID value)
{
    // The country is stored before the code is rebuilt, since KodFromNames reads the country's
    // name.
    if (SetRefIDValue(SyncRefID(m_countryID, m_country), m_country, value))
        KodFromNames();
}

bool TpdCity::LoadByName(const QString &name)
{
    // Searches by name alone, without regard to the country; SelectByNameAndCountry is the
    // narrower search for cities that share a name.
    MapperInterface<IDMCity>(this)->SelectByName(name);
    return GetDMInterface()->FetchObject(this);
}

TpdCityList *TpdCityList::CreateById(TFWObject *owner, const QVariant &value)
{
    // Passes the value on unchanged, so an empty one lists all cities, as SelectById decides.
    return CreateListFromMapper<IDMCity, TpdCityList>(owner, &TpdCity::Class(),
                                                      [&](IDMCity *dm) { dm->SelectById(value); });
}

// --- TdmCity ---

TdmCity::TdmCity(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("city"), QStringLiteral("city_id"), &TpdCity::staticMetaObject)
{
    const QMetaObject *pd = &TpdCity::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("CodeSim"), 0, 3, QString(), QStringLiteral("code_sim"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("NameLat"), 0, 250, QString(), QStringLiteral("Name_lat"));
    CreateSyncedParam(pd, QStringLiteral("CountryID"), 0, 0, QStringLiteral("COUNTRY"), QStringLiteral("country_id"));
}

bool TdmCity::CodeOrNameExists(const QString &codeSim, const QString &name, TObjectID id)
{
    // Compares without regard to case and skips empty values, so a city without a letter code is
    // checked by its name alone.
    return AnyUpperValueExists(this, {{QStringLiteral("code_sim"), codeSim}, {QStringLiteral("name"), name}}, id);
}

void TdmCity::SelectById(const QVariant &value)
{
    // The value arrives as a variant and is turned into an id first. A null id means "no filter"
    // here, not "no rows".
    const TObjectID id = IDFromValue(value);
    if (id.isNull())
        OpenSelect(this, GetSelectAllSQL(), {});
    else
        OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where city_id = :id"), {{QStringLiteral("id"), IDValue(id)}});
}

int TdmCity::CountCodeSim(const QString &codeSim, TObjectID id)
{
    // An exact comparison: SetCodeSim stores codes in upper case, so pass the code in upper case
    // too.
    return CountExact(this, QStringLiteral("code_sim"), codeSim, id);
}

void TdmCity::SelectByCodeSim(const QString &codeSim)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(code_sim) = :code"),
               {{QStringLiteral("code"), UpperCp1251(codeSim)}});
}

void TdmCity::SelectByName(const QString &name)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(Name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

void TdmCity::SelectByNameAndCountry(const QString &name, const QString &countryName)
{
    // The country is matched by its full name in upper case. A city without a country is not found
    // this way, because a null country_id never satisfies "in".
    OpenSelect(this,
               GetSelectAllSQL()
                   + QStringLiteral(" where upper(Name) = :name and country_id in (select country_id from country "
                                    "where upper(Name) = :country)"),
               {{QStringLiteral("name"), UpperCp1251(name)}, {QStringLiteral("country"), UpperCp1251(countryName)}});
}

void TdmCity::SelectByNameLat(const QString &nameLat)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(Name_lat) = :name"),
               {{QStringLiteral("name"), UpperCp1251(nameLat)}});
}

void RegisterGeo()
{
    // Registers the classes with their captions, then pairs each with its mapper. LoadByName and
    // the list functions rely on these pairs to reach IDMCountry and IDMCity.
    RegisterPDClass(TpdCountry::Class(), TpdCountry::GetClassCaption());
    RegisterPDClass(TpdCity::Class(), TpdCity::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdCountry::Class(), TSQLpdCountry::Class());
    factory->RegisterClasses(TpdCity::Class(), TdmCity::Class());
}
