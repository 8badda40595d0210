// Tables of currencies and rates, the rate function GetCourse, and the
// currencies of a new database: the Belarusian rouble as the national
// currency, the US dollar and the euro.

#include "nsi/ref_nsi_books.h"

#include "db/db_schema.h"

// Registers two scripts under one name, the tables as 300 and the first rows as 350, since the
// inserts need the tables. Within the first, currency comes before kurs_types and currency_kurs,
// whose foreign keys refer to it. GetCourse divides the stored rate by its number of units: kurs
// 3.5 with koef 100 gives 0.035, while a null, zero or negative koef returns 3.5 unchanged. Its
// SUSPEND hands back one row even when no rate is found, so a caller selecting from it gets 0, not
// an empty result.
void RegisterCurrencySchema()
{
    // Registered before the other books: countries refer to currencies.
    RegisterSchemaScript(QStringLiteral("reference-currency"), 300, NsiTableScript(QStringLiteral("currency"), QStringLiteral("currency_id"), QStringLiteral(R"sql(
  name VARCHAR(250),
  kod_digital NUMERIC(3,0),
  inword1 VARCHAR(20),
  inword3 VARCHAR(20),
  inword5 VARCHAR(20),
  inword1_100 VARCHAR(20),
  inword3_100 VARCHAR(20),
  inword5_100 VARCHAR(20),
  inwordsum VARCHAR(20),
  inwordsum_100 VARCHAR(20),
  nde VARCHAR(1),
  base VARCHAR(1),
  tobase NUMERIC(1,0),
  round_to NUMERIC(2,0),
  koef NUMERIC(9,0),
  is_model NUMERIC(1,0),
  round_d1 NUMERIC(18,6),
  round_d2 NUMERIC(18,6),
  round_bound NUMERIC(18,0))sql"), 32, 3) + QStringLiteral(R"sql(

CREATE TABLE kurs_types (
  id NUMERIC(18,0) NOT NULL,
  name VARCHAR(250),
  currency_id NUMERIC(18,0),
  kod NUMERIC(9,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (id));
ALTER TABLE kurs_types ADD FOREIGN KEY (currency_id) REFERENCES currency;

CREATE TABLE currency_kurs (
  id NUMERIC(18,0) NOT NULL,
  dat TIMESTAMP,
  currency_id NUMERIC(18,0),
  kurs NUMERIC(18,6),
  kurs_base NUMERIC(18,6),
  koef NUMERIC(9,0),
  kurs_type_kod NUMERIC(9,0),
  kurs_type_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (id));
ALTER TABLE currency_kurs ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX currency_kurs_dat ON currency_kurs (currency_id, dat);

SET TERM ^ ;
-- The rate of one unit of a currency on a date, in the national currency:
-- its latest rate row on or before the date, the national bank's rate
-- (type code 2) first among rows of that day; 0 when there is none.
CREATE PROCEDURE GetCourse (currency_id NUMERIC(18,0), dat TIMESTAMP)
RETURNS (course DOUBLE PRECISION)
AS
DECLARE VARIABLE kurs DOUBLE PRECISION;
DECLARE VARIABLE koef INTEGER;
BEGIN
  course = 0;
  SELECT FIRST 1 k.kurs, k.koef FROM currency_kurs k
   WHERE k.currency_id = :currency_id AND k.dat <= :dat
   ORDER BY k.dat DESC, IIF(k.kurs_type_kod = 2, 0, 1), k.id DESC
   INTO :kurs, :koef;
  IF (kurs IS NOT NULL) THEN
  BEGIN
    IF (koef IS NOT NULL AND koef > 0) THEN
      course = kurs / koef;
    ELSE
      course = kurs;
  END
  SUSPEND;
END^
SET TERM ; ^
)sql"));

    // The identifiers are the negated digital codes: 840 becomes -840. The CURRENCY constant
    // stores '-933' as text, which must stay equal to the identifier of the BYN row, or the
    // constant would point at no currency. The rouble alone gets nde 'Н' and has is_model 0, where
    // the other two have 1. Columns left out, such as base, round_d1 and inwordsum, stay null, so
    // readers of these rows must cope with that. The constants table has to exist before this
    // script runs.
    RegisterSchemaScript(QStringLiteral("reference-currency"), 350, QStringLiteral(R"sql(
INSERT INTO currency (currency_id, Kod, name, kod_digital, inword1, inword3, inword5, inword1_100, inword3_100,
  inword5_100, nde, tobase, round_to, koef, is_model, round_bound, Owner, ChangeTime)
VALUES (-933, 'BYN', 'Белорусский рубль', 933, 'рубль', 'рубля', 'рублей', 'копейка', 'копейки', 'копеек', 'Н', 0,
  2, 1, 0, 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);
INSERT INTO currency (currency_id, Kod, name, kod_digital, inword1, inword3, inword5, inword1_100, inword3_100,
  inword5_100, tobase, round_to, koef, is_model, round_bound, Owner, ChangeTime)
VALUES (-840, 'USD', 'Доллар США', 840, 'доллар США', 'доллара США', 'долларов США', 'цент', 'цента', 'центов', 0,
  2, 1, 1, 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);
INSERT INTO currency (currency_id, Kod, name, kod_digital, inword1, inword3, inword5, inword1_100, inword3_100,
  inword5_100, tobase, round_to, koef, is_model, round_bound, Owner, ChangeTime)
VALUES (-978, 'EUR', 'Евро', 978, 'евро', 'евро', 'евро', 'евроцент', 'евроцента', 'евроцентов', 0,
  2, 1, 1, 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);
INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded, Owner, ChangeTime)
VALUES (-933, 'CURRENCY', 0, '-933', 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);
)sql"));
}
