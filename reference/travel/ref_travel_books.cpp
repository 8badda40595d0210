/*
 * Binds the travel reference books (buildings, carriers, delivery types, acquisition purposes,
 * vehicle owners and rate settings per task) to their database tables. A Tpd class stands for one
 * record and its Tdm mapper pairs the record's properties with columns, so a load runs from a
 * select on the mapper to a fetch into an object or list. The column names in the mappers have to
 * agree with the tables that RegisterTravelSchema describes. RegisterTravelBooks joins the parts:
 * it registers the classes, pairs them with their mappers, then adds the schema scripts, the forms
 * and the synchronisation.
 */
#include "travel/ref_travel_books.h"

#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"
#include "nsi/ref_sync_nsi.h"
#include "travel/ref_travel_forms.h"
#include "sql/sql_session.h"
#include "shell_session.h"
#include "txt/fw_codepage.h"

// --- TpdBuilding ---

QString TpdBuilding::GetPropertyNsiKind(const QString &propertyName) const
{
    // The kind has to equal the FilterName of the hotel categories node in RegisterTravelSchema,
    // otherwise the property and that node would refer to different books. The property name is
    // compared without regard to case.
    if (propertyName.compare(QLatin1String("BaseNsiHotelType"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("HOTEL_TYPE");
    return inherited::GetPropertyNsiKind(propertyName);
}

// Gives the buildings that the documents of one contract with one organisation name. The lambda
// only opens the select on the mapper; CreateListFromMapper builds the list from it for the given
// owner.
TpdBuildingList *TpdBuildingList::CreateByContract(TFWObject *owner, TObjectID orgId, TObjectID contractId)
{
    return CreateListFromMapper<IDMBuilding, TpdBuildingList>(
        owner, &TpdBuilding::Class(), [&](IDMBuilding *dm) { dm->SelectByContract(orgId, contractId); });
}

// The base class gets the table, its key column and the meta-object, and the constructor adds the
// columns particular to buildings. In each call the property name comes first and the column name
// last, with the text size between them equal to the VARCHAR width in the schema, such as 4000 for
// info.
TdmBuilding::TdmBuilding(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("building"), QStringLiteral("building_id"), &TpdBuilding::staticMetaObject)
{
    const QMetaObject *pd = &TpdBuilding::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Adress"), 0, 250, QString(), QStringLiteral("adress"));
    CreateSyncedParam(pd, QStringLiteral("Floor"), 0, 250, QString(), QStringLiteral("floor"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 4000, QString(), QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("InfoUrl"), 0, 250, QString(), QStringLiteral("info_url"));
    // Pairs Info1 to Info5 with columns of the same names. A sixth one would need a property, a
    // column in the building table and a higher bound here.
    for (int i = 1; i <= 5; ++i)
        CreateSyncedParam(pd, QStringLiteral("Info%1").arg(i), 0, 250, QString(), QStringLiteral("Info%1").arg(i));
    // Identifiers pass 0 as the size and name the table they refer to, here City and BASE_NSI, in
    // line with the foreign keys of the building table.
    CreateSyncedParam(pd, QStringLiteral("CityID"), 0, 0, QStringLiteral("City"), QStringLiteral("City_id"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiHotelTypeId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_hotel_type_id"));
}

void TdmBuilding::SelectByContract(TObjectID orgId, TObjectID contractId)
{
    // The subselect keeps a building to one row however many documents name it: three contract_doc
    // rows with the same building_id still give one building. Organisation and contract have to
    // match on the same contract_doc row. Both values go in as parameters, not as text joined into
    // the SQL.
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where building_id in (select building_id from contract_doc where org_id = "
                                  ":org_id and contract_id = :contract_id)"),
               {{QStringLiteral("org_id"), IDValue(orgId)}, {QStringLiteral("contract_id"), IDValue(contractId)}});
}

// --- carriers ---

TdmCurrier::TdmCurrier(TDMSession *session) : TSQLObject3(session)
{
    // This mapper derives from TSQLObject3 directly and pairs Owner and ChangeTime itself, which
    // TdmBuilding leaves out of its own list.
    const QMetaObject *pd = &TpdCurrier::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 32, QString(), QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("OwnerAuto"), 0, 250, QString(), QStringLiteral("owner_auto"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiCurrierTypeId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_currier_type_id"));
    // Property and column names differ here: Auto is stored in fauto. OwnerAuto above is a
    // separate text of 250 characters, not to be confused with the 32-character Owner below.
    CreateSyncedParam(pd, QStringLiteral("Auto"), 0, 250, QString(), QStringLiteral("fauto"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

// --- delivery types ---

bool TpdTypeDostavka::LoadByKeyValue(const QVariant &value)
{
    // The select has to come before the fetch, which reads the row it found into this object. The
    // result of the fetch is returned, so the caller learns from it whether a record was loaded.
    MapperInterface<IDMTypeDostavka>(this)->SelectByKod(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

TdmTypeDostavka::TdmTypeDostavka(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdTypeDostavka::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("kod"));
}

void TdmTypeDostavka::SelectByKod(const QString &kod)
{
    // Case is ignored by raising both sides: the column in SQL, the value through UpperCp1251. A
    // search for "ab" becomes "AB" and finds a row whose kod is "Ab". Raising just one side would
    // lose such matches.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(kod) = :kod"),
               {{QStringLiteral("kod"), UpperCp1251(kod)}});
}

// --- acquisition purposes ---

TdmObjectPriobretenia::TdmObjectPriobretenia(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("object_priobretenia"), QStringLiteral("object_priobretenia_id"),
                 &TpdObjectPriobretenia::staticMetaObject)
{
    const QMetaObject *pd = &TpdObjectPriobretenia::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    // Owner with 32 and Kod with 10 use the same sizes that RegisterTravelSchema passes as the
    // last two arguments of NsiTableScript for this table, where the column list names neither.
    // Change the two places together.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 10, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
}

// --- vehicle owners ---

TdmOwnerAuto::TdmOwnerAuto(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdOwnerAuto::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Automobile"), 0, 250, QString(), QStringLiteral("Automobile"));
    // The owning organisation is kept as plain text, while OrgPoluhId below is an identifier with
    // a foreign key to org.
    CreateSyncedParam(pd, QStringLiteral("OrgOwnerAuto"), 0, 250, QString(), QStringLiteral("org_owner_auto"));
    CreateSyncedParam(pd, QStringLiteral("OrgPoluhId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_poluh_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

// --- rate setting per task ---

const QStringList &TpdCourseTypeTask::TypeOperNames()
{
    // The mapper stores the position in this list, not the text, as type_oper. Reordering the
    // names or inserting one before the end would change the meaning of rows already saved;
    // rewording a name in place would not.
    static const QStringList names{QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)"),
                                   QStringLiteral("обмен")};
    return names;
}

TPickObject *TpdCourseTypeTask::TypeOper()
{
    // Created on first use and kept, so later calls return the same object and a chosen value is
    // not lost between them. It is created with this record as its owner.
    if (!m_typeOper)
        m_typeOper = TPickObject::CreateWithNames(this, TypeOperNames());
    return m_typeOper;
}

TdmCourseTypeTask::TdmCourseTypeTask(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdCourseTypeTask::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("KursTypeId"), 0, 0, QStringLiteral("KURS_TYPES"),
                      QStringLiteral("kurs_types_id"));
    CreateSyncedParam(pd, QStringLiteral("Task"), 0, 250, QString(), QStringLiteral("Task"));
    // The dotted path reaches through TypeOper to its ValueIndex, so the column holds a number, in
    // line with NUMERIC(9,0) in the schema.
    CreateSyncedParam(pd, QStringLiteral("TypeOper.ValueIndex"), 0, 9, QString(), QStringLiteral("type_oper"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

// --- registration ---

namespace {

// Registers three scripts: the tables at order 330, the nodes of the six travel forms at 360 and
// the nodes of the generic books at 366. The tables refer to city, BASE_NSI, org and kurs_types,
// which therefore have to exist by order 330. A column added to a mapper above has to be added to
// its table here as well.
void RegisterTravelSchema()
{
    // After the organisations and the rate types the books refer to.
    RegisterSchemaScript(
        QStringLiteral("reference.travel"), 330,
        NsiTableScript(QStringLiteral("building"), QStringLiteral("building_id"), QStringLiteral(R"sql(
  adress VARCHAR(250),
  floor VARCHAR(250),
  info VARCHAR(4000),
  name VARCHAR(250),
  info_url VARCHAR(250),
  Info1 VARCHAR(250),
  Info2 VARCHAR(250),
  Info3 VARCHAR(250),
  Info4 VARCHAR(250),
  Info5 VARCHAR(250),
  City_id NUMERIC(18,0),
  base_nsi_hotel_type_id NUMERIC(18,0))sql")) +
            QStringLiteral(R"sql(ALTER TABLE building ADD FOREIGN KEY (City_id) REFERENCES city;
ALTER TABLE building ADD FOREIGN KEY (base_nsi_hotel_type_id) REFERENCES BASE_NSI;
CREATE TABLE currier (
  currier_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  Info VARCHAR(250),
  num VARCHAR(32),
  owner_auto VARCHAR(250),
  org_id NUMERIC(18,0),
  base_nsi_currier_type_id NUMERIC(18,0),
  fauto VARCHAR(250),
  PRIMARY KEY (currier_id));
ALTER TABLE currier ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE currier ADD FOREIGN KEY (base_nsi_currier_type_id) REFERENCES BASE_NSI;
CREATE TABLE st_type_dostavka (
  st_type_dostavka_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  name VARCHAR(250),
  kod VARCHAR(250),
  PRIMARY KEY (st_type_dostavka_id));
)sql") +
            NsiTableScript(QStringLiteral("object_priobretenia"), QStringLiteral("object_priobretenia_id"),
                           QStringLiteral(R"sql(
  Name VARCHAR(250),
  Info VARCHAR(250),
  org_id NUMERIC(18,0))sql"),
                           32, 10) +
            QStringLiteral(R"sql(ALTER TABLE object_priobretenia ADD FOREIGN KEY (org_id) REFERENCES org;
CREATE TABLE owner_auto (
  owner_auto_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  Automobile VARCHAR(250),
  org_owner_auto VARCHAR(250),
  org_poluh_id NUMERIC(18,0),
  PRIMARY KEY (owner_auto_id));
ALTER TABLE owner_auto ADD FOREIGN KEY (org_poluh_id) REFERENCES org;
CREATE TABLE course_type_task (
  course_type_task_id NUMERIC(18,0) NOT NULL,
  Owner VARCHAR(32),
  Changetime TIMESTAMP,
  kurs_types_id NUMERIC(18,0),
  Task VARCHAR(250),
  type_oper NUMERIC(9,0),
  PRIMARY KEY (course_type_task_id));
ALTER TABLE course_type_task ADD FOREIGN KEY (kurs_types_id) REFERENCES kurs_types;
)sql"));

    const QString package = QStringLiteral("sprstd_.bpl");
    const qint64 folder = ReferenceBooksFolderID;
    // As with the staff nodes, the identifier is the negated tree number, so 6067 gives -6067. The
    // closing numbers run from 60 to 65 and go on with 66 to 68 in the next script.
    RegisterSchemaScript(QStringLiteral("reference.forms.travel"), 360,
                         TreeNodeInsertSQL(-6067, folder, QStringLiteral("Здания/Отели"), package,
                                           QStringLiteral("TFormBaseBuilding"), 6067, 60) +
                             TreeNodeInsertSQL(-6064, folder, QStringLiteral("Транспортные средства"), package,
                                               QStringLiteral("TFormCurrier"), 6064, 61) +
                             TreeNodeInsertSQL(-6059, folder, QStringLiteral("Типы доставки"), package,
                                               QStringLiteral("TFormTypeDostavka"), 6059, 62) +
                             TreeNodeInsertSQL(-6052, folder, QStringLiteral("Цель приобретения"), package,
                                               QStringLiteral("TFormObjectPriobretenia"), 6052, 63) +
                             TreeNodeInsertSQL(-6058, folder, QStringLiteral("Владелец транспорта"), package,
                                               QStringLiteral("TFormOwnerAuto"), 6058, 64) +
                             TreeNodeInsertSQL(-6095, folder, QStringLiteral("Настройка курсов"), package,
                                               QStringLiteral("TFormCourseTypeTask"), 6095, 65));

    // The small books of the generic table these books pick from, and the
    // outside books the synchronisation is set up by; each node names its
    // book in FilterName.
    const QString generic = QStringLiteral("TFormBaseNSI2");
    const QString genericPackage = QStringLiteral("form_base_.bpl");
    const QString description = QStringLiteral("Базовый справочник");
    // All three nodes open the same form with the same number 1000, so negating it would give one
    // identifier three times; they take -1000103 to -1000105 instead. The last argument is what
    // tells the books apart.
    RegisterSchemaScript(QStringLiteral("reference.forms.travel.nsi"), 366,
                         TreeNodeInsertSQL(-1000103, folder, QStringLiteral("Категории отелей"), genericPackage,
                                           generic, 1000, 66, description, 0, 0, QStringLiteral("HOTEL_TYPE")) +
                             TreeNodeInsertSQL(-1000104, folder, QStringLiteral("Типы транспорта"), genericPackage,
                                               generic, 1000, 67, description, 0, 0, QStringLiteral("TRANSFER_EXT")) +
                             TreeNodeInsertSQL(-1000105, folder, QStringLiteral("Справочники Zaf-Tour"), genericPackage,
                                               generic, 1000, 68, description, 0, 0,
                                               QStringLiteral("TOUR_ZAFTOUR_NSI")));
}

} // namespace

// May be called repeatedly: the static flag lets the first call do the work and later calls return
// at once.
void RegisterTravelBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a call made back into this function from one of them would
    // return instead of starting over.
    registered = true;
    RegisterPDClass(TpdBuilding::Class(), TpdBuilding::GetClassCaption());
    RegisterPDClass(TpdCurrier::Class(), TpdCurrier::GetClassCaption());
    RegisterPDClass(TpdTypeDostavka::Class(), TpdTypeDostavka::GetClassCaption());
    RegisterPDClass(TpdObjectPriobretenia::Class(), TpdObjectPriobretenia::GetClassCaption());
    RegisterPDClass(TpdOwnerAuto::Class(), TpdOwnerAuto::GetClassCaption());
    RegisterPDClass(TpdCourseTypeTask::Class(), TpdCourseTypeTask::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Each record class is paired with the mapper that reads and writes its table. A new book
    // needs a line here as well as its RegisterPDClass line above.
    factory->RegisterClasses(TpdBuilding::Class(), TdmBuilding::Class());
    factory->RegisterClasses(TpdCurrier::Class(), TdmCurrier::Class());
    factory->RegisterClasses(TpdTypeDostavka::Class(), TdmTypeDostavka::Class());
    factory->RegisterClasses(TpdObjectPriobretenia::Class(), TdmObjectPriobretenia::Class());
    factory->RegisterClasses(TpdOwnerAuto::Class(), TdmOwnerAuto::Class());
    factory->RegisterClasses(TpdCourseTypeTask::Class(), TdmCourseTypeTask::Class());
    RegisterTravelSchema();
    RegisterTravelForms();
    RegisterSyncNsi();
}
