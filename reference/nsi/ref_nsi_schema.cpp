// Tables of the reference-book base, posts, countries, cities and units of
// measure in a new database.

#include "nsi/ref_nsi_books.h"

#include "db/db_schema.h"
#include "shell_session.h"

// Registers one script whose statements follow their foreign keys: BASE_NSI comes before country,
// country before city, and ediz before ediz_recalc. The country table also refers to currency,
// which is not created here, so that table must exist before this script runs. Keep this order
// when adding a table.
void RegisterNsiSchema()
{
    // The text alternates literal SQL with NsiTableScript pieces. Each piece ends in a finished
    // statement, so an ALTER TABLE can follow it directly. Owner and Kod are 250 characters wide
    // unless sizes are passed; ediz passes 32 and 250 and so narrows Owner alone. BASE_NSI is
    // written out by hand because its columns differ from the shared ones: it has GUID in place of
    // fguid, and neither condition_id nor link_id.
    RegisterSchemaScript(QStringLiteral("reference-books"), 300, QStringLiteral(R"sql(
CREATE TABLE BASE_NSI (
  BASE_NSI_ID NUMERIC(18,0) NOT NULL,
  Owner VARCHAR(250),
  ChangeTime TIMESTAMP,
  Kod VARCHAR(250),
  GUID VARCHAR(50),
  Name VARCHAR(250),
  Info VARCHAR(250),
  table_name VARCHAR(50),
  nsi_name VARCHAR(250),
  nsi_filter_1 VARCHAR(250),
  nsi_filter_2 VARCHAR(250),
  nsi_filter_3 VARCHAR(250),
  nsi_filter_4 VARCHAR(250),
  nsi_filter_5 VARCHAR(250),
  nsi_id NUMERIC(18,0),
  icon_index NUMERIC(9,0),
  PRIMARY KEY (BASE_NSI_ID));
CREATE INDEX BASE_NSI_KIND ON BASE_NSI (table_name);

)sql") + NsiTableScript(QStringLiteral("post"), QStringLiteral("post_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  full_name VARCHAR(250),
  Rem VARCHAR(250))sql")) + QStringLiteral(R"sql(

)sql") + NsiTableScript(QStringLiteral("country"), QStringLiteral("country_id"), QStringLiteral(R"sql(
  kod_digital VARCHAR(3),
  kod_alpha3 VARCHAR(3),
  Name VARCHAR(250),
  NameFull VARCHAR(250),
  name_lat VARCHAR(250),
  currency_id NUMERIC(18,0),
  base_nsi_part_world_id NUMERIC(18,0),
  base_nsi_location_id NUMERIC(18,0))sql")) + QStringLiteral(R"sql(
ALTER TABLE country ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE country ADD FOREIGN KEY (base_nsi_part_world_id) REFERENCES BASE_NSI;
ALTER TABLE country ADD FOREIGN KEY (base_nsi_location_id) REFERENCES BASE_NSI;

)sql") + NsiTableScript(QStringLiteral("city"), QStringLiteral("city_id"), QStringLiteral(R"sql(
  code_sim VARCHAR(3),
  Name VARCHAR(250),
  Name_lat VARCHAR(250),
  country_id NUMERIC(18,0))sql")) + QStringLiteral(R"sql(
ALTER TABLE city ADD FOREIGN KEY (country_id) REFERENCES country;

)sql") + NsiTableScript(QStringLiteral("ediz"), QStringLiteral("ediz_id"), QStringLiteral(R"sql(
  round_to NUMERIC(9,0),
  name_full VARCHAR(250),
  name_short VARCHAR(50),
  flag_del VARCHAR(1),
  inword1 VARCHAR(20),
  inword3 VARCHAR(20),
  inword5 VARCHAR(20),
  inwordsum VARCHAR(20),
  ed_iz_base_id NUMERIC(18,0))sql"), 32, 250) + QStringLiteral(R"sql(
ALTER TABLE ediz ADD FOREIGN KEY (ed_iz_base_id) REFERENCES ediz;

)sql") + NsiTableScript(QStringLiteral("ediz_recalc"), QStringLiteral("ed_iz_recalc_id"), QStringLiteral(R"sql(
  nominator_id NUMERIC(18,0),
  denominator_id NUMERIC(18,0),
  Numerator NUMERIC(18,6),
  Denominator NUMERIC(18,6))sql")) + QStringLiteral(R"sql(
ALTER TABLE ediz_recalc ADD FOREIGN KEY (nominator_id) REFERENCES ediz;
ALTER TABLE ediz_recalc ADD FOREIGN KEY (denominator_id) REFERENCES ediz;
)sql"));
}

// Adds the folder and the list forms to the task tree of a new database, at order 350, after the
// tables of order 300.
void RegisterNsiTreeNodes()
{
    // A folder under the root, then one node per list form (the node numbers
    // are the forms' numbers).
    const QString dll = QStringLiteral("sprstd_.bpl");
    // The nodes below name this identifier as their parent, except the unit ratios (-7012), which
    // hang under the units node (-7011).
    const qint64 folder = ReferenceBooksFolderID;
    // A node's identifier is its form number negated: 6009 becomes -6009. A parent is inserted
    // ahead of its children, so a new node belongs after the one it hangs under.
    RegisterSchemaScript(QStringLiteral("reference-books"), 350,
                         TreeNodeInsertSQL(folder, -1, QStringLiteral("Справочники"), QString(), QString(), 0, 40)
                             + TreeNodeInsertSQL(-6009, folder, QStringLiteral("Валюты"), dll,
                                                 QStringLiteral("TFormCurrency"), 6009, 5)
                             + TreeNodeInsertSQL(-6023, folder, QStringLiteral("Должности"), dll,
                                                 QStringLiteral("TFormPost"), 6023, 10)
                             + TreeNodeInsertSQL(-6026, folder, QStringLiteral("Страны"), dll,
                                                 QStringLiteral("TFormCountry"), 6026, 20)
                             + TreeNodeInsertSQL(-6028, folder, QStringLiteral("Города"), dll,
                                                 QStringLiteral("TFormCity"), 6028, 30)
                             + TreeNodeInsertSQL(-7011, folder, QStringLiteral("Единицы измерения"), dll,
                                                 QStringLiteral("TFormEDIZ"), 7011, 40)
                             + TreeNodeInsertSQL(-7012, -7011, QStringLiteral("Соотношение единиц измерения"), dll,
                                                 QStringLiteral("TFormEdizRecalc"), 7012, 10));
}
