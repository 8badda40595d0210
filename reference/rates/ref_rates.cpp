/*
 * Holds the exchange-rate data objects, the SQL mappers that read and write them, and the saving
 * of a whole day's rates. The rate list factories get the mapper of the rate class, let it open a
 * select and fill the list from its rows. A rate carries both the code and the ID of its type, and
 * its setters bring the two together through FindKursType, except while a load fills the object.
 * CreateDayRateRows builds unsaved rows for entry, and SaveDayRates turns them into stored rates.
 * RegisterRates has to run first, since it pairs the data classes with their mappers.
 */
#include "rates/ref_rates.h"

#include "db/db_dialect.h"
#include "nsi/ref_queries.h"

#include "fw_services.h"
#include "fw_user_dialogs.h"

#include "sql/sql_session.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"

#include <QMap>

namespace {

QVariant DateValue(TDateTime dat)
{
    return QVariant::fromValue(dat);
}

bool RateCaption(const QString &name, QString &caption)
{
    static const QMap<QString, QString> captions{{QStringLiteral("DAT"), QStringLiteral("дата")},
                                                 {QStringLiteral("CURRENCY_ID"), QStringLiteral("ид валюты")},
                                                 {QStringLiteral("KURS"), QStringLiteral("курс")},
                                                 {QStringLiteral("KURS_BASE"), QStringLiteral("курс к базовой")},
                                                 {QStringLiteral("KOEF"), QStringLiteral("коэффициент")}};
    // The keys are upper case, so the case of the name does not matter. An unknown name leaves
    // caption untouched and lets the callers fall back on the inherited captions.
    const auto it = captions.find(name.toUpper());
    if (it == captions.end())
        return false;
    caption = it.value();
    return true;
}

} // namespace

// --- TpdKursType ---

const QStringList &TpdKursType::TypeOperNames()
{
    // The position is the value: the empty entry holds 0, so "касса" is 1, "банк" 2 and "зачет" 3.
    // Reordering the names would give stored numbers another meaning.
    static const QStringList names{QString(), QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")};
    return names;
}

const QStringList &TpdKursType::TypeOperFinNames()
{
    static const QStringList names{QString(), QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)")};
    return names;
}

TPickObject *TpdKursType::TypeOper()
{
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateWithNames(this, TypeOperNames());
    return m_typeOper;
}

TPickObject *TpdKursType::TypeOperFin()
{
    if (!m_typeOperFin)
        m_typeOperFin = TPickObject::CreateWithNames(this, TypeOperFinNames());
    return m_typeOperFin;
}

bool TpdKursType::LoadByKeyValue(const QVariant &value)
{
    // SelectByName opens the select on the mapper and FetchObject then reads the row into this
    // object, so the two calls cannot change places.
    MapperInterface<IDMKursType>(this)->SelectByName(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

TpdKursTypeList *TpdKursTypeList::CreateByKodCurrency(TFWObject *owner, int kod, TObjectID currencyId)
{
    return ListBySQLFile<TpdKursTypeList>(
        owner, TpdKursType::Class(), QStringLiteral("KursTypeByKodCurrencyId"),
        {{QStringLiteral("CurrencyId"), IDValue(currencyId)}, {QStringLiteral("Kod"), kod}}, true);
}

TpdKursTypeList *TpdKursTypeList::CreateAllTypes(TFWObject *owner)
{
    return TPDList::CreateAll<TpdKursTypeList>(owner, &TpdKursType::Class());
}

TSQLpdKursType::TSQLpdKursType(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdKursType::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TSQLpdKursType::SelectByName(const QString &name)
{
    // Both sides are put in upper case, the column by the database and the value here, so the
    // comparison ignores case.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

// --- TpdCurrencyKurs ---

void TpdCurrencyKurs::SetKursTypeKod(int value)
{
    // Only a changed code on an idle object starts the look-up; while a load fills the object, the
    // type ID must stay as read.
    if (SetIntegerValue(m_kursTypeKod, value) && IsIdle())
        FindKursType();
}

void TpdCurrencyKurs::SetCurrencyID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) && IsIdle())
        FindKursType();
}

void TpdCurrencyKurs::SetKursTypeID(TObjectID value)
{
    // The first operand stores the ID, so it is kept even when the method returns here. A null ID
    // leaves the code as it was.
    if (!SetRefIDValue(SyncRefID(m_kursTypeId, m_kursType), m_kursType, value) || !IsIdle() || value.isNull())
        return;
    // Copies the code of the chosen type. When that changes the code, SetKursTypeKod runs
    // FindKursType, whose first match then becomes the type.
    if (FindSession(this))
        SetKursTypeKod(KursType()->Kod());
}

QString TpdCurrencyKurs::CurrencyKod()
{
    return CurrencyID().isNull() ? QString() : Currency()->Kod();
}

QString TpdCurrencyKurs::CurrencyName()
{
    return CurrencyID().isNull() ? QString() : Currency()->Name();
}

QString TpdCurrencyKurs::CurrencyType()
{
    return CurrencyID().isNull() ? QString() : Currency()->CurrencyType();
}

double TpdCurrencyKurs::CurrencyKursNDEonItem() const
{
    // Kurs is the price of koef units: 350 for 100 units gives 3.5 for one. A zero koef returns 0
    // and so never reaches the division.
    if (m_kurs == 0 || m_koef == 0)
        return 0;
    return m_kurs / m_koef;
}

bool TpdCurrencyKurs::GetPropertyCaption(const QString &name, QString &caption) const
{
    return RateCaption(name, caption) || inherited::GetPropertyCaption(name, caption);
}

bool TpdCurrencyKurs::FindOther(int kursTypeKod, TObjectID &id, TObjectID currencyId, TDateTime dat)
{
    // id works both ways: on entry the record to leave out, on return the other record found, or
    // null.
    id = MapperInterface<IDMCurrencyKurs>(this)->FindOther(kursTypeKod, id, currencyId, dat);
    return !id.isNull();
}

bool TpdCurrencyKurs::IsUnique()
{
    // A copy, because FindOther overwrites its argument. Passing the rate's own ID keeps a saved
    // rate from counting as its own duplicate.
    TObjectID id = GetID();
    return !FindOther(KursTypeKod(), id, CurrencyID(), Dat());
}

void TpdCurrencyKurs::FindKursType()
{
    if (!FindSession(this))
        return;
    // Asks first for types of this code with the rate's currency and, if there are none, for those
    // with a null currency. The first of the list is taken, so the row order of the query matters;
    // with no match the type ID stays as it was.
    TFWPtr<TpdKursTypeList> types(TpdKursTypeList::CreateByKodCurrency(GetSession(), m_kursTypeKod, CurrencyID()));
    if (types->GetCount() == 0)
        types.reset(TpdKursTypeList::CreateByKodCurrency(GetSession(), m_kursTypeKod, TObjectID()));
    if (types->GetCount() > 0)
        SetRefIDValue(SyncRefID(m_kursTypeId, m_kursType), m_kursType, types->Item(0)->GetID());
}

// --- TpdCurrencyKursList ---

TpdCurrencyKursList *TpdCurrencyKursList::CreateOnDate(TFWObject *owner, TObjectID kursTypeId, TObjectID currencyId,
                                                       TDateTime dat)
{
    return CreateListFromMapper<IDMCurrencyKurs, TpdCurrencyKursList>(
        owner, &TpdCurrencyKurs::Class(), [&](IDMCurrencyKurs *dm) { dm->SelectOnDate(kursTypeId, currencyId, dat); });
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateLastForCurrency(TFWObject *owner, TObjectID currencyId, TDateTime dat)
{
    return CreateListFromMapper<IDMCurrencyKurs, TpdCurrencyKursList>(
        owner, &TpdCurrencyKurs::Class(), [&](IDMCurrencyKurs *dm) { dm->SelectLastForCurrency(currencyId, dat); });
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateLastOnDate(TFWObject *owner, TDateTime dat)
{
    TFWPtr<TpdCurrencyKursList> list(CreateListFromMapper<IDMCurrencyKurs, TpdCurrencyKursList>(
        owner, &TpdCurrencyKurs::Class(), [&](IDMCurrencyKurs *dm) { dm->SelectLastOnDate(dat); }));
    TFWPtr<TpdKursTypeList> types(TpdKursTypeList::CreateAllTypes(list->GetSession()));
    // Taken before blank rows are added, so that the search below looks at rates from the database
    // and not at rows made here.
    const int loaded = list->GetCount();
    for (int i = 0; i < types->GetCount(); ++i) {
        TpdKursType *type = types->Item(i);
        if (type->CurrencyId().isNull())
            continue;
        bool found = false;
        for (int j = 0; j < loaded && !found; ++j) {
            TpdCurrencyKurs *rate = list->Item(j);
            // Compared by currency and code, not by type ID, so a rate stored under another type
            // ID with the same code still counts.
            found = rate->CurrencyID() == type->CurrencyId() && rate->KursTypeKod() == type->Kod();
        }
        if (found)
            continue;
        // A display row: filled as a load fills it (no look-up, not
        // modified), its identifier only a position that is never saved.
        auto *blank = TFWObject::Create<TpdCurrencyKurs>(list.get());
        // While loading, the setters store just their own value; otherwise SetCurrencyID would
        // already query for a type with the code still unset.
        blank->SetLoading(true);
        blank->SetCurrencyID(type->CurrencyId());
        blank->SetKursTypeKod(type->Kod());
        blank->SetKursTypeID(type->GetID());
        blank->SetLoading(false);
        blank->SetID(TObjectID::fromInt(i + 1));
        blank->SetModified(false);
    }
    return list.release();
}

TpdCurrencyKursList *TpdCurrencyKursList::CreateForPeriod(TFWObject *owner, int kursTypeKod, TDateTime from,
                                                          TDateTime to, TObjectID currencyId)
{
    return CreateListFromMapper<IDMCurrencyKurs, TpdCurrencyKursList>(
        owner, &TpdCurrencyKurs::Class(),
        [&](IDMCurrencyKurs *dm) { dm->SelectForPeriod(kursTypeKod, from, to, currencyId); });
}

// --- TSQLpdCurrencyKurs ---

TSQLpdCurrencyKurs::TSQLpdCurrencyKurs(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdCurrencyKurs::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyID"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("Kurs"), 6, 18, QString(), QStringLiteral("kurs"));
    CreateSyncedParam(pd, QStringLiteral("KursBase"), 6, 18, QString(), QStringLiteral("kurs_base"));
    CreateSyncedParam(pd, QStringLiteral("Koef"), 0, 9, QString(), QStringLiteral("koef"));
    CreateSyncedParam(pd, QStringLiteral("KursTypeKod"), 0, 9, QString(), QStringLiteral("kurs_type_kod"));
    CreateSyncedParam(pd, QStringLiteral("KursTypeID"), 0, 0, QString(), QStringLiteral("kurs_type_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TSQLpdCurrencyKurs::PrepareRelated()
{
    if (TDMObject *currency = Session()->GetDMObjectForClass(&TpdCurrency::Class()))
        currency->PrepareRelated();
}

void TSQLpdCurrencyKurs::SelectOnDate(TObjectID kursTypeId, TObjectID currencyId, TDateTime dat)
{
    // Matches the exact date. Because kurs_type_kod is not among the columns, whoever saves a rate
    // read here has to set it first, as StoreDayRow does.
    OpenSelect(this,
               QStringLiteral("select id, currency_id, dat, kurs, kurs_base, koef, owner, changetime, kurs_type_id "
                              "  from currency_kurs where dat = :dat and kurs_type_id = :kurs_type_id and "
                              "currency_id = :currency_id"),
               {{QStringLiteral("dat"), DateValue(dat)},
                {QStringLiteral("kurs_type_id"), IDValue(kursTypeId)},
                {QStringLiteral("currency_id"), IDValue(currencyId)}});
}

void TSQLpdCurrencyKurs::SelectLastForCurrency(TObjectID currencyId, TDateTime dat)
{
    // The subquery finds the currency's latest date not after dat, and the rows of that date come
    // back whatever their type. With rates on days 3 and 7, asking for day 5 gives those of day 3.
    // For other currencies the subquery's max is null, so their rows match nothing.
    OpenSelect(this,
               QStringLiteral("select id id, currency_id, dat, kurs, kurs_base, koef, owner, changetime, kurs_type_id "
                              "  from currency_kurs a where dat in     (select max(dat)        from currency_kurs "
                              "where currency_id = a.currency_id and a.currency_id = :currency_id and "
                              "        dat <= :dat)"),
               {{QStringLiteral("currency_id"), IDValue(currencyId)}, {QStringLiteral("dat"), DateValue(dat)}});
}

void TSQLpdCurrencyKurs::SelectLastOnDate(TDateTime dat)
{
    // The joined tables' columns come after the rate's own, which the
    // mapper reads by name: the first of a name is the rate's.
    QString sql;
    // Both forms find each currency's latest date not after dat and join the rates back on
    // currency and date. That date is taken per currency, not per type: with code 1 last set on
    // day 7 and code 2 on day 5, asking for day 9 brings the row of code 1 alone, and
    // CreateLastOnDate shows code 2 as a blank row. The added text opens with the alias a, so
    // GetSelectAllSQL has to end with the table's name.
    if (Session()->Dialect().GetKind() == TSQLDialect::InterBase)
        sql = GetSelectAllSQL() +
              QStringLiteral(" a left outer join kurs_types b on a.kurs_type_id = b.id "
                             " join  (select max(c.dat) dat, c.currency_id from currency_kurs c "
                             " where c.dat <= :dat group by c.currency_id) bb "
                             " on a.dat=bb.dat and a.currency_id=bb.currency_id   where a.dat <= :dat");
    else
        sql = GetSelectAllSQL() +
              QStringLiteral(" a , currency b, (SELECT MAX (dat) DATA, currency_id FROM  currency_kurs c WHERE dat <= "
                             ":dat GROUP BY currency_id) d  WHERE a.currency_id = b.currency_id AND b.currency_id = "
                             "d.currency_id AND  a.dat = d.DATA");
    OpenSelect(this, sql, {{QStringLiteral("dat"), DateValue(dat)}});
}

void TSQLpdCurrencyKurs::SelectForPeriod(int kursTypeKod, TDateTime from, TDateTime to, TObjectID currencyId)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where currency_id = :currency_id and kurs_type_kod = :kod");
    QVariantMap values{{QStringLiteral("currency_id"), IDValue(currencyId)}, {QStringLiteral("kod"), kursTypeKod}};
    // An unset bound adds neither its condition nor its value, so no value is passed without a
    // placeholder. Both ends belong to the period.
    if (from.value() > 0) {
        sql += QStringLiteral(" and dat >= :dat_from");
        values.insert(QStringLiteral("dat_from"), DateValue(from));
    }
    if (to.value() > 0) {
        sql += QStringLiteral(" and dat <= :dat_to");
        values.insert(QStringLiteral("dat_to"), DateValue(to));
    }
    OpenSelect(this, sql, values);
}

TObjectID TSQLpdCurrencyKurs::FindOther(int kursTypeKod, TObjectID id, TObjectID currencyId, TDateTime dat)
{
    // Gives one row for each other rate of the same date, code and currency; no row means there is
    // none. The first one's ID is returned, and IsUnique needs to know just whether it is null.
    auto query = SelectApart(this,
                             QStringLiteral("select id, count(id) from currency_kurs where dat = :dat and "
                                            "kurs_type_kod = :kod and id <> :id and currency_id = :currency_id "
                                            "group by id"),
                             {{QStringLiteral("dat"), DateValue(dat)},
                              {QStringLiteral("kod"), kursTypeKod},
                              {QStringLiteral("id"), IDValue(id)},
                              {QStringLiteral("currency_id"), IDValue(currencyId)}});
    if (query->IsEmpty() || query->RawValue(1).toLongLong() == 0)
        return TObjectID();
    return IDFromValue(query->RawValue(0));
}

// --- TpdCurrencyKursMonth ---

bool TpdCurrencyKursMonth::GetPropertyCaption(const QString &name, QString &caption) const
{
    return RateCaption(name, caption) || inherited::GetPropertyCaption(name, caption);
}

void TSQLpdCurrencyKursMonth::ReadFields(TPDObject *object)
{
    // The cast relies on RegisterRates pairing this mapper with TpdCurrencyKursMonth.
    auto *rate = static_cast<TpdCurrencyKursMonth *>(object);
    rate->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    rate->SetDat(ReadDateTime(QStringLiteral("dat")));
    rate->SetKurs(ReadFloat(QStringLiteral("kurs")));
    rate->SetKursBase(ReadFloat(QStringLiteral("kurs_base")));
    rate->SetKoef(ReadInteger(QStringLiteral("koef")));
    rate->SetOwner(ReadString(QStringLiteral("owner")));
    rate->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
}

void TSQLpdCurrencyKursMonth::WriteFields(TPDObject *object)
{
    auto *rate = static_cast<TpdCurrencyKursMonth *>(object);
    // The same seven columns as in ReadFields; a column added to one has to be added to the other,
    // or its value is lost on save or on load.
    WriteID(QStringLiteral("currency_id"), rate->CurrencyID());
    WriteDateTime(QStringLiteral("dat"), rate->Dat());
    WriteFloat(QStringLiteral("kurs"), rate->Kurs());
    WriteFloat(QStringLiteral("kurs_base"), rate->KursBase());
    WriteInteger(QStringLiteral("koef"), rate->Koef());
    WriteString(QStringLiteral("owner"), rate->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), rate->GetChangeTime());
}

// --- the day's rates ---

namespace {

// A row's values into a rate of the date, saved.
void StoreDayRow(TpdCurrencyKurs *rate, TpdCurrencyKurs *row, TDateTime date)
{
    // The rates of a date are read without their type code: it is written
    // again, or the save would clear it.
    rate->SetKursTypeKod(row->KursTypeKod());
    // These setters can start the type look-up, so their order counts. On a new rate the currency
    // is still null here; SetCurrencyID then runs FindKursType with the code already in place, and
    // a match replaces the ID taken from the row.
    rate->SetKursTypeID(row->KursTypeID());
    rate->SetCurrencyID(row->CurrencyID());
    rate->SetDat(date);
    rate->SetKurs(row->Kurs());
    rate->SetKursBase(row->KursBase());
    rate->SetKoef(row->Koef());
    rate->Save();
}

} // namespace

TObjectID DefaultKursTypeId(TDMSession *session)
{
    TObjectID id = StrToID(ReadConstant(session, QStringLiteral("DEFAULT_KURS_TYPE")));
    TFWPtr<TpdKursTypeList> types(TpdKursTypeList::CreateAllTypes(session));
    // A single type is the default whatever the constant says; with none or several, the constant
    // decides.
    if (types->GetCount() == 1)
        id = types->Item(0)->GetID();
    return id;
}

TpdCurrencyKursList *CreateDayRateRows(TFWObject *owner, TObjectID kursTypeId)
{
    // The rows' class goes with the list: the grid binds its fields through it.
    TFWPtr<TpdCurrencyKursList> rows(
        TPDList::CreateFromDM<TpdCurrencyKursList>(owner, nullptr, &TpdCurrencyKursDayRow::Class()));
    TFWPtr<TpdCurrencyList> model(TpdCurrencyList::CreateModel(rows->GetSession()));
    for (int i = 0; i < model->GetCount(); ++i) {
        TpdCurrency *currency = model->Item(i);
        auto *row = TFWObject::Create<TpdCurrencyKursDayRow>(rows.get());
        row->SetKursTypeID(kursTypeId);
        row->SetCurrencyID(currency->GetID());
        // The currency's own koef is the starting value, so the rate is entered for that many
        // units.
        row->SetKoef(currency->Koef());
        // The position serves as a temporary ID, starting from 0; SaveDayRates creates a new rate
        // instead of saving the row under it.
        row->SetID(TObjectID::fromInt(i));
    }
    return rows.release();
}

void SaveDayRates(TDMSession *session, TpdCurrencyKursList *rows, TDateTime date)
{
    // The first pass deals with rows that already have a stored rate of that type, currency and
    // date. It goes from the end because a freed row leaves the list: of rows 0 to 2, freeing row
    // 1 moves row 2 down, and that one has been visited already.
    for (int i = rows->GetCount() - 1; i >= 0; --i) {
        TpdCurrencyKurs *row = rows->Item(i);
        row->SetDat(date);
        TFWPtr<TpdCurrencyKursList> stored(
            TpdCurrencyKursList::CreateOnDate(session, row->KursTypeID(), row->CurrencyID(), date));
        if (stored->GetCount() == 0)
            continue;
        if (AskUser(QStringLiteral("Подтверждение"),
                    QStringLiteral("По валюте ") + row->CurrencyName() + QStringLiteral("\r\n") +
                        QStringLiteral(" найден курс на указанную дату. Заменить?"),
                    TMsgKind::Confirmation, mbYes | mbNo) == mrYes) {
            StoreDayRow(stored->Item(0), row, date);
        }
        // Dropped after either answer: on yes the value is stored already, on no the old rate
        // stays. Left in the list, the row would be added as a second rate by the next loop. The
        // caller's list is thus shorter afterwards.
        row->Free();
    }
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdCurrencyKurs *row = rows->Item(i);
        // A row without a currency or with a zero rate has nothing to store as a new rate.
        if (row->CurrencyID().isNull() || row->Kurs() == 0)
            continue;
        // The temporary number is no identifier: the rate gets a new one.
        TFWPtr<TpdCurrencyKurs> rate(TFWObject::Create<TpdCurrencyKurs>(session));
        StoreDayRow(rate.get(), row, date);
    }
}

void RegisterRates()
{
    RegisterPDClass(TpdKursType::Class(), TpdKursType::GetClassCaption());
    RegisterPDClass(TpdCurrencyKurs::Class(), TpdCurrencyKurs::GetClassCaption());
    RegisterPDClass(TpdCurrencyKursMonth::Class(), QString());
    // The session finds the mapper of a data class through these pairs, so a new data class needs
    // its own line here before its lists can be read.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdKursType::Class(), TSQLpdKursType::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdCurrencyKurs::Class(), TSQLpdCurrencyKurs::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdCurrencyKursMonth::Class(), TSQLpdCurrencyKursMonth::Class());
    // The day's rows read their references through the rates' mapper.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdCurrencyKursDayRow::Class(), TSQLpdCurrencyKurs::Class());
}
