// A new database made by every module the program loads, as its first start
// makes it: the modules' initial rows must fit together (one module's row
// identifiers must not meet another's), and every form, class, procedure and
// printed form those rows name must be one the program has.

#include "../common/source_folder.h"
#include "../shell/schema_fixture.h"

#include "db/db_connection.h"
#include "db/db_query.h"
#include "form_registry.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "module_table.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The module names of the program's "login.ini", in its order.
QStringList LoginModules()
{
    // The path starts at the source folder, so the test reads the list the program is shipped with
    // in the sources. A file that can't be opened gives an empty list, which
    // EveryModuleOfTheProgramIsLoaded turns into a failure.
    QFile file(SourceFolder() + QStringLiteral("/app/login.ini"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')))
            names << line;
    }
    return names;
}

// Looks a procedure name up in the factory of its entry kind, so a name registered under another
// kind does not count.
bool HasProc(int kind, const QString &name)
{
    switch (kind) {
    case fekExport: return TFlowExportFactory::Instance()->IndexOf(name) >= 0;
    case fekOpen: return TFlowOpenFactory::Instance()->IndexOf(name) >= 0;
    case fekClose: return TFlowCloseFactory::Instance()->IndexOf(name) >= 0;
    case fekImport: return TFlowImportFactory::Instance()->IndexOf(name) >= 0;
    case fekCreate: return TFlowCreateFactory::Instance()->IndexOf(name) >= 0;
    case fekCheck: return TFlowCheckFactory::Instance()->IndexOf(name) >= 0;
    case fekUpdateDoc: return TFlowUpdateDocFactory::Instance()->IndexOf(name) >= 0;
    // A "-" entry names a form or, when none is registered, the pattern
    // report prints its template.
    case fekPrint: return name.startsWith(QLatin1Char('-')) || FindReportForm(name) != nullptr;
    // Kinds without a case here pass unchecked; a new kind needs its own case before the test
    // covers it.
    default: return true;
    }
}

} // namespace

class NewDatabase : public SchemaTest
{
protected:
    // The reference books bring the sequences table, as in the program.
    NewDatabase() : SchemaTest(false) {}

    void RegisterModules() override
    {
        static bool registered = false;
        // A new fixture object is made for each test, while registration lasts for the whole
        // process, so the flag lets just the first one do it.
        if (registered)
            return;
        registered = true;
        RegisterProgramModules();
        StartResidentModules();
        // Modules that the two calls above have already loaded are skipped rather than loaded
        // twice.
        for (const QString &name : LoginModules())
            if (!FindLoadedLibrary(name))
                LoadFormLibrary(name);
    }

    // The rows of a statement, their columns joined by " | ".
    QStringList Rows(const QString &sql, int columns)
    {
        // Declared in order of dependence: the query is destroyed first, then the transaction,
        // then the connection.
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(sql);
        query.Open();
        QStringList rows;
        while (!query.Eof()) {
            QStringList values;
            for (int i = 0; i < columns; ++i)
                values << query.Value(i).toString().trimmed();
            // The tests split the row at the same separator and pick columns by position, so a
            // value must not contain it. Null and empty columns become empty strings and keep
            // their place: "7 | | X" style gaps never shift the columns after them.
            rows << values.join(QStringLiteral(" | "));
            query.Next();
        }
        return rows;
    }
};

TEST_F(NewDatabase, EveryModuleOfTheProgramIsLoaded)
{
    const QStringList modules = LoginModules();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(modules.isEmpty());
    for (const QString &name : modules)
        EXPECT_TRUE(FindLoadedLibrary(name)) << qPrintable(name);
    EXPECT_GT(SchemaScripts().size(), 0);
}

TEST_F(NewDatabase, TreeNodesOpenFormsTheProgramHas)
{
    QStringList unknown;
    for (const QString &row :
         Rows(QStringLiteral("select tree_id, name, form, num from tree where form is not null and form <> ''"), 4)) {
        const QStringList v = row.split(QStringLiteral(" | "));
        // A node passes if either its number or its form name leads to a form class. Bad rows are
        // collected instead of failing at once, so one run lists them all.
        if (!TreeNodeFormClass(v.at(3).toInt()) && !FindFormClass(v.at(2)))
            unknown << row;
    }
    EXPECT_TRUE(unknown.isEmpty()) << qPrintable(unknown.join(QLatin1Char('\n')));
}

TEST_F(NewDatabase, ProcessesNameClassesAndCardsTheProgramHas)
{
    QStringList unknown;
    for (const QString &row : Rows(QStringLiteral("select kod, pd_class, form from flow_process_in"), 3)) {
        const QStringList v = row.split(QStringLiteral(" | "));
        if (!v.at(1).isEmpty() && !FindPDClass(v.at(1)))
            unknown << QStringLiteral("class: ") + row;
        const QString card = v.at(2);
        // A card may be registered as a document dialog, a plain dialog or a form class; it is
        // unknown only when all three lookups fail. An empty class or card is allowed.
        if (!card.isEmpty() && !FindDocDialogForm(card, true) && !FindDialogForm(card, true) && !FindFormClass(card))
            unknown << QStringLiteral("card: ") + row;
    }
    EXPECT_TRUE(unknown.isEmpty()) << qPrintable(unknown.join(QLatin1Char('\n')));
}

TEST_F(NewDatabase, ProcessEntriesNameProceduresAndPrintedFormsTheProgramHas)
{
    QStringList unknown;
    const QString reports = SourceFolder() + QStringLiteral("/data/Reports/");
    for (const QString &row : Rows(QStringLiteral("select o.type_object, o.proc_export, o.file_path, p.kod from "
                                                  "flow_process_out o join flow_process_in p on p.id = o.process_in_id "
                                                  "where o.proc_export is not null and o.proc_export <> ''"),
                                   4)) {
        const QStringList v = row.split(QStringLiteral(" | "));
        const int kind = v.at(0).toInt();
        // The template is checked only once the procedure is known, so a row is reported at most
        // once. Stored paths may use backslashes, which are turned into slashes before the file is
        // looked for under data/Reports.
        if (!HasProc(kind, v.at(1)))
            unknown << row;
        else if (kind == fekPrint && !v.at(2).isEmpty() &&
                 !QFileInfo::exists(reports + QString(v.at(2)).replace(QLatin1Char('\\'), QLatin1Char('/'))))
            unknown << QStringLiteral("template: ") + row;
    }
    EXPECT_TRUE(unknown.isEmpty()) << qPrintable(unknown.join(QLatin1Char('\n')));
}
