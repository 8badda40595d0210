// The monthly-rate table in a new database, and the task-tree nodes of the
// rate forms.

#include "nsi/ref_nsi_books.h"
#include "rates/ref_rates_books.h"

#include "db/db_schema.h"
#include "shell_session.h"

void RegisterRatesSchema()
{
    // After the currencies (order 300), which the rates name.
    RegisterSchemaScript(QStringLiteral("reference.rates"), 305, QStringLiteral(R"sql(
CREATE TABLE currency_kurs_month (
  id NUMERIC(18,0) NOT NULL,
  currency_id NUMERIC(18,0),
  dat TIMESTAMP,
  kurs NUMERIC(18,6),
  kurs_base NUMERIC(18,6),
  koef NUMERIC(9,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (id));
ALTER TABLE currency_kurs_month ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX currency_kurs_month_dat ON currency_kurs_month (currency_id, dat);
)sql"));

    // After the reference books' folder of the task tree (order 350). The
    // rate page's address prefix (the loader browser's filter name) is
    // configuration: empty until an administrator sets it.
    const QString package = QStringLiteral("sprstd_.bpl");
    const qint64 folder = ReferenceBooksFolderID;
    RegisterSchemaScript(QStringLiteral("reference.forms.rates"), 360,
                         TreeNodeInsertSQL(-6024, folder, QStringLiteral("Курсы валют"), package,
                                           QStringLiteral("TFormCurrencyKurs"), 6024, 6) +
                             TreeNodeInsertSQL(-6010, -6024, QStringLiteral("Курсы по валюте"), package,
                                               QStringLiteral("TFormCurrencyDetails"), 6010, 10) +
                             TreeNodeInsertSQL(-6065, folder, QStringLiteral("Типы курсов"), package,
                                               QStringLiteral("TFormKursType"), 6065, 7) +
                             TreeNodeInsertSQL(-6066, -6024, QStringLiteral("Браузер - курсы валют"), package,
                                               QStringLiteral("TFormBrowserKurs"), 6066, 20));
}
