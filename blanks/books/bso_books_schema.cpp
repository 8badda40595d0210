/*
 * Registers the blank books with the program: their classes, the SQL mapper that serves each
 * class, and two schema scripts. RegisterBlankBooks is the entry point and hands over to
 * RegisterBooksSchema once the classes are paired. The first script creates the four tables; the
 * second fills in the fixed document kinds with their sequences and the task-tree nodes. The
 * second inserts into a table the first one creates, so it has to run later, which is why the two
 * carry different order constants.
 */
#include "books/bso_books.h"

#include "blanks_schema.h"
#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

namespace {

// One fixed document kind. The name is a UTF-8 literal and has to be decoded with fromUtf8 before
// it goes into SQL.
struct TBsoDocKind
{
    // Used three times for a kind: as the row's key, as its Kod text and as the tail of its
    // sequence name, e.g. -3 gives BSO_DOC_TYPE_-3.
    int id;
    const char *name;
};

// The fixed kinds of the first-generation blank documents: receipts
// positive, issues and write-offs negative.
constexpr TBsoDocKind BsoDocKinds[] = {
    {1, "Поступление на организацию"},
    {2, "Поступление на подразделение"},
    {3, "Начальные остатки БСО по подразделению"},
    {4, "Начальные остатки БСО по организации"},
    {5, "Оприходование БСО на внутреннее подразделение"},
    {6, "Оприходование на организацию"},
    {-1, "Выбытие БСО с подразделения"},
    {-2, "Выбытие БСО с организации"},
    {-3, "Списание БСО с подразделения"},
    {-4, "Списание БСО с организации"},
    {-5, "Списание БСО с подразделения"},
    {-6, "Списание БСО с организации"},
    {-7, "Списание БСО по номерам"},
    {-8, "Выбитие БСО на подразделение другой организации"},
};

// Quotes a text as an SQL literal, doubling the quotes inside it: O'K becomes 'O''K'. The
// replacement works on a copy, since replace() changes its string in place.
QString SqlText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Every kind gets a number sequence of its own. The rows are the sequences'
// reserving rows (identifiers below 0, never handed out by the program), so
// numbering starts without a first reservation.
QString DocTypeRows()
{
    QString sql;
    int index = 0;
    for (const TBsoDocKind &kind : BsoDocKinds) {
        // The identifier follows the position in the array, not the kind: kind 1 gets -1300100,
        // kind -1 (seventh) -1300106, kind -8 (last) -1300113. A kind inserted in the middle would
        // shift the identifiers of those after it.
        const qint64 sequenceId = -1300100 - index++;
        const QString sequenceName = QStringLiteral("BSO_DOC_TYPE_") + QString::number(kind.id);
        sql += QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, %2, 0, 0, 0);\n")
                   .arg(sequenceId)
                   .arg(SqlText(sequenceName));
        // The two-argument call fills %2 and %3 in one pass, so the first text cannot be mistaken
        // for a place holding the second. The same sequenceId as in the row above is what links
        // the kind to its sequence.
        sql += QStringLiteral("INSERT INTO bso_doc_type (id, Kod, Name, sequences_id) VALUES (%1, %2, %3, %4);\n")
                   .arg(kind.id)
                   .arg(SqlText(QString::number(kind.id)), SqlText(QString::fromUtf8(kind.name)))
                   .arg(sequenceId);
    }
    return sql;
}

void RegisterBooksSchema()
{
    // The foreign keys of bso_type need the org and flow_process_in tables to exist by the time
    // this runs. The index on code is not unique and is separate from type_id: code is the key
    // value the class works with. The Kod column filled by DocTypeRows is not listed here, so it
    // has to come from NsiTableScript.
    RegisterSchemaScript(QStringLiteral("blanks.books"), BlanksOrder,
                         NsiTableScript(QStringLiteral("bso_form"), QStringLiteral("ID"), QStringLiteral(R"sql(
  name VARCHAR(250))sql")) + NsiTableScript(QStringLiteral("bso_type"), QStringLiteral("type_id"), QStringLiteral(R"sql(
  code INTEGER,
  code_sim VARCHAR(250),
  name VARCHAR(250),
  form_bso_id NUMERIC(18,0),
  count_coupon INTEGER,
  kod_avia VARCHAR(250),
  org_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  start_num NUMERIC(18,6),
  end_num NUMERIC(18,6),
  ValidFrom TIMESTAMP)sql")) +
                             QStringLiteral(R"sql(ALTER TABLE bso_type ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE bso_type ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX bso_type_code ON bso_type (code);
)sql") + NsiTableScript(QStringLiteral("bso_doc_type"), QStringLiteral("id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  sequences_id NUMERIC(18,0))sql")) +
                             NsiTableScript(QStringLiteral("bso_reason_woff"), QStringLiteral("ID"),
                                            QStringLiteral(R"sql(
  name VARCHAR(250))sql")));

    const QString library = QString::fromLatin1(BlanksLibrary);
    // A node's identifier is its book or form number negated, e.g. -6047 for 6047. The closing
    // numbers 10, 20 and 30 are continued by the cards with 40 to 43 in the same folder.
    RegisterSchemaScript(QStringLiteral("blanks.books.data"), BlanksDataOrder,
                         DocTypeRows() +
                             TreeNodeInsertSQL(-BsoFormBookNum, BlanksFolderID, QStringLiteral("Формы БСО"), library,
                                               QStringLiteral("TFormBsoForm"), BsoFormBookNum, 10) +
                             TreeNodeInsertSQL(-BsoTypeBookNum, BlanksFolderID, QStringLiteral("Типы БСО"), library,
                                               QStringLiteral("TFormBsoType"), BsoTypeBookNum, 20) +
                             TreeNodeInsertSQL(-10007, BlanksFolderID, QStringLiteral("Настройка БСО"), library,
                                               QStringLiteral("TFormBsoConst"), 10007, 30));
}

} // namespace

void RegisterBlankBooks()
{
    // Set before the work starts, so a second call returns at once and neither the classes nor the
    // scripts are registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdBSOForm::Class(), TpdBSOForm::GetClassCaption());
    RegisterPDClass(TpdBSOType::Class(), TpdBSOType::GetClassCaption());
    RegisterPDClass(TpdBsoDocType::Class(), TpdBsoDocType::GetClassCaption());
    RegisterPDClass(TpdReasonWOff::Class(), TpdReasonWOff::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdBSOForm::Class(), TSQLpdBSOForm::Class());
    factory->RegisterClasses(TpdBSOType::Class(), TSQLpdBSOType::Class());
    factory->RegisterClasses(TpdBsoDocType::Class(), TSQLpdBsoDocType::Class());
    factory->RegisterClasses(TpdReasonWOff::Class(), TSQLpdBSOReasonWOff::Class());
    RegisterBooksSchema();
}
