/*
 * Exports script-made queries to DBF tables through the form and checks what comes out. The export
 * tests write scripts into a temporary folder, pick them in the form's list, set a period, call
 * Export, then compare the recorded messages and the files in that folder; some also read tables
 * back with shapelib. Scripts have to be written before they are picked, because picking rereads
 * the list first. Settings go to a second temporary folder standing in for the registry, which
 * lets the last test look for them in a new form.
 */
#include "ref_fixture.h"

#include "dbf/dbf_table.h"
#include "editors/qrb_edits.h"
#include "form_exp_dbf.h"
#include "form_registry.h"
#include "scripted_dialogs.h"
#include "txt/fw_codepage.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <shapefil.h>

namespace {

// Owns the form through a plain pointer. A test may delete the form and put another in its place,
// as the last one does; TearDown deletes whichever is there.
class ExpDbfTest : public RefTest
{
protected:
    // The registry folder and the dialogs are replaced before the form is created, so it starts
    // with the test's own. A failed ASSERT here skips the test body but not TearDown, which then
    // deletes a null pointer harmlessly.
    void SetUp() override
    {
        RefTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(registry.isValid());
        rsSetRegistryFolder(registry.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\TEST");
        SetUserDialogs(&dialogs);
        form = static_cast<TFormBaseExpDbf *>(TFormBaseExpDbf::Class().CreateKeyed(nullptr, QStringLiteral("test")));
        form->SetSession(session);
        form->SetFolder(folder.path());
    }

    // The form goes first, while the dialogs, registry folder and base fixture it was set up with
    // are still in place.
    void TearDown() override
    {
        delete form;
        SetUserDialogs(nullptr);
        rsSetRegistryFolder(QString());
        RefTest::TearDown();
    }

    // Opening for writing truncates, so a script can be replaced under the same name. The text
    // goes out in code page 1251, which the Cyrillic literals depend on, and the file is closed on
    // return, before an export reads it.
    void WriteScript(const QString &name, const QString &text)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(text));
    }

    // An invalid QDate becomes a default TDateTime, which is how the tests leave one end of the
    // period empty.
    void SetPeriod(const QDate &begin, const QDate &end, bool inName)
    {
        form->edpDatBegin->SetDate(begin.isValid() ? TDateTime::fromDate(begin) : TDateTime());
        form->edpDatEnd->SetDate(end.isValid() ? TDateTime::fromDate(end) : TDateTime());
        form->cbAddDatToName->setChecked(inName);
    }

    // Adds to the selection and does not clear it. A name missing from the refreshed list is
    // appended as an item of its own, owned by the list widget, so the export meets a script that
    // has no file.
    void Select(const QStringList &names)
    {
        form->RefreshFiles();
        for (const QString &name : names) {
            const QList<QListWidgetItem *> items = form->fileExp->findItems(name, Qt::MatchExactly);
            QListWidgetItem *item = items.isEmpty() ? nullptr : items.first();
            if (!item) {
                // A file that went away after the list was read.
                item = new QListWidgetItem(name, form->fileExp);
            }
            item->setSelected(true);
        }
    }

    // Sorted by name, so tests can compare the whole list. A template init.dbf in the folder would
    // be listed too.
    QStringList Tables() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir folder;
    QTemporaryDir registry;
    ScriptedDialogs dialogs;
    TFormBaseExpDbf *form = nullptr;
};

// Messages are recorded as caption, colon, text. The caption has no library version here because
// the test using this constant never shows the form; once shown, the title carries it.
const QString Finished = QStringLiteral("Выгрузка в DBF: Экспорт закончен");

} // namespace

TEST_F(ExpDbfTest, ClassAnswersAndRegistration)
{
    RegisterExpDbfForm();
    // Compares addresses: the registry has to return the very same class object.
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBaseExpDbf")), &TFormBaseExpDbf::Class());
    EXPECT_EQ(TFormBaseExpDbf::Class().GetTreeID(), 6118);
    EXPECT_EQ(TFormBaseExpDbf::Class().GetPackageName(), QStringLiteral("form_base_.bpl"));
    EXPECT_TRUE(TFormBaseExpDbf::Class().GetRevision().endsWith(QStringLiteral("$Revision:1.1$ ")));
    EXPECT_EQ(TFormBaseExpDbf::GetPDObjectClass()->ClassName(), QStringLiteral("TpdFormBaseNsi"));
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Выгрузка в DBF shapelib v.") + TDbfWriter::Version());
    // The dots are removed before the check because an empty date field may still show its
    // separators.
    EXPECT_TRUE(form->edpDatBegin->text().remove(QLatin1Char('.')).trimmed().isEmpty());
    EXPECT_EQ(form->fileExp->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ExpDbfTest, AWrongPeriodExportsNothing)
{
    WriteScript(QStringLiteral("a.sql"), QStringLiteral("Result := 'select 1 as n from rdb$database';"));
    Select({QStringLiteral("a.sql")});
    form->show();
    const QDate jan1(2024, 1, 1);
    const QDate jan31(2024, 1, 31);
    // Both ends empty, no end, no beginning, and an end before the beginning. The picked script is
    // valid, so only the period can stop the export.
    const QList<std::pair<QDate, QDate>> periods{{QDate(), QDate()}, {jan1, QDate()}, {QDate(), jan31}, {jan31, jan1}};
    for (const auto &[begin, end] : periods) {
        dialogs.messages.clear();
        SetPeriod(begin, end, false);
        // Focus starts on the end date, so finding it on the beginning afterwards shows that
        // Export moved it.
        form->edpDatEnd->setFocus();
        form->Export();
        EXPECT_EQ(dialogs.messages, QStringList{form->windowTitle() + QStringLiteral(": Неверный период!")});
        EXPECT_EQ(form->focusWidget(), form->edpDatBegin);
        EXPECT_TRUE(Tables().isEmpty());
    }
}

// The doubled quotes in b.sql become single quotes in the SQL text. From 1 to 31 January, EndDat -
// BegDat gives 30, which is read back below from the first field of the only record.
TEST_F(ExpDbfTest, SelectedScriptsBecomeTablesNamedWithThePeriod)
{
    // The script sees the period as dates; the table keeps the Cyrillic text.
    WriteScript(QStringLiteral("b.sql"),
                QStringLiteral("Result := 'select ' + IntToStr(Trunc(EndDat - BegDat)) + ' as days, "
                               "''Привет'' as greeting from rdb$database';"));
    WriteScript(QStringLiteral("a.sql"), QStringLiteral("Result := 'select kod, name from currency order by kod';"));
    WriteScript(QStringLiteral("c.sql"), QStringLiteral("Result := 'select 1 as n from rdb$database';"));
    // Picked as b, a, gone, but exported as a, b, gone: gone.sql has no file, so Select appends it
    // last. It is reported, and the export still finishes with the other two tables written.
    Select({QStringLiteral("b.sql"), QStringLiteral("a.sql"), QStringLiteral("gone.sql")});
    SetPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31), true);
    form->Export();
    EXPECT_EQ(dialogs.messages, (QStringList{QStringLiteral("Выгрузка в DBF: File: gone.sql not found"), Finished}));
    EXPECT_EQ(Tables(), (QStringList{QStringLiteral("a_2024.01.01_2024.01.31.dbf"),
                                     QStringLiteral("b_2024.01.01_2024.01.31.dbf")}));
    EXPECT_EQ(form->ScriptName(), QStringLiteral("gone.sql")) << "the list's order, not the order of picking";

    DBFHandle table = DBFOpen(QFile::encodeName(folder.filePath(QStringLiteral("b_2024.01.01_2024.01.31.dbf"))), "rb");
    ASSERT_TRUE(table);
    EXPECT_EQ(DBFGetRecordCount(table), 1);
    EXPECT_EQ(DBFReadIntegerAttribute(table, 0, 0), 30);
    // The string is converted at once, because shapelib returns a pointer into its own buffer,
    // which does not outlive the handle.
    EXPECT_EQ(FromCp1251(DBFReadStringAttribute(table, 0, 1)), QStringLiteral("Привет"));
    DBFClose(table);
    table = DBFOpen(QFile::encodeName(folder.filePath(QStringLiteral("a_2024.01.01_2024.01.31.dbf"))), "rb");
    ASSERT_TRUE(table);
    EXPECT_EQ(DBFGetRecordCount(table), 3) << "every currency of a new database";
    DBFClose(table);

    // One day: one date in the name; without the option: the script's name.
    dialogs.messages.clear();
    Select({QStringLiteral("c.sql")});
    // Drops whatever the first export left selected, then c.sql is picked again. Another script
    // still selected could add messages or tables to the exact lists expected below.
    form->fileExp->clearSelection();
    Select({QStringLiteral("c.sql")});
    SetPeriod(QDate(2024, 1, 31), QDate(2024, 1, 31), true);
    form->Export();
    SetPeriod(QDate(2024, 1, 31), QDate(2024, 1, 31), false);
    form->Export();
    EXPECT_EQ(dialogs.messages, (QStringList{Finished, Finished}));
    EXPECT_TRUE(Tables().contains(QStringLiteral("c_2024.01.31.dbf")));
    EXPECT_TRUE(Tables().contains(QStringLiteral("c.dbf")));
}

// With init.dbf in the folder the table takes its fields from there, not from the query. The query
// returns kod and name: name fills NAME, kod has no field and is left out, and RATE has no column
// and stays null in the record.
TEST_F(ExpDbfTest, ATemplateGivesTheTableItsFields)
{
    WriteScript(QStringLiteral("t.sql"), QStringLiteral("Result := 'select kod, name from currency order by kod';"));
    {
        // The block destroys the writer before Export needs the file. The template has fields but
        // no records.
        TDbfWriter shape(folder.filePath(QStringLiteral("init.dbf")),
                         {{QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("RATE"), 'N', 8, 2}});
        shape.Finish();
    }
    Select({QStringLiteral("t.sql")});
    SetPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31), false);
    form->Export();
    EXPECT_TRUE(form->HasTemplate());
    const QString path = folder.filePath(QStringLiteral("t.dbf"));
    EXPECT_EQ(ReadDbfFields(path),
              (QVector<TDbfField>{{QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("RATE"), 'N', 8, 2}}));
    DBFHandle table = DBFOpen(QFile::encodeName(path), "rb");
    ASSERT_TRUE(table);
    EXPECT_EQ(DBFGetRecordCount(table), 3);
    EXPECT_FALSE(QString::fromLatin1(DBFReadStringAttribute(table, 0, 0)).isEmpty());
    EXPECT_TRUE(DBFIsAttributeNULL(table, 0, 1));
    DBFClose(table);
}

TEST_F(ExpDbfTest, ABrokenOrWritingScriptStopsTheExport)
{
    // An empty error means that the database refuses the statement and EAbort is expected;
    // otherwise the exception's message has to contain the text.
    struct Case
    {
        QString script;
        QString error;
    };
    // A script that does not compile, one that returns a statement other than SELECT, and one
    // whose SELECT names a table that does not exist.
    const QList<Case> cases{
        {QStringLiteral("Result := 'select 1 from rdb$database' +;"), QStringLiteral("1.sql")},
        {QStringLiteral("Result := 'delete from currency';"), QStringLiteral("Скрипт 1.sql не вернул запрос SELECT")},
        {QStringLiteral("Result := 'select photo from nowhere';"), QString()},
    };
    // Valid and later in the list than 1.sql, so a missing 2.dbf shows that the failure ended the
    // whole run.
    WriteScript(QStringLiteral("2.sql"), QStringLiteral("Result := 'select 1 as n from rdb$database';"));
    SetPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31), false);
    for (const Case &c : cases) {
        dialogs.messages.clear();
        WriteScript(QStringLiteral("1.sql"), c.script);
        Select({QStringLiteral("1.sql"), QStringLiteral("2.sql")});
        try {
            form->Export();
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.script.toStdString();
        } catch (const EAbort &) {
            // A failed statement was reported by the session's error dialog.
            EXPECT_TRUE(c.error.isEmpty()) << c.script.toStdString();
        } catch (const Exception &e) {
            EXPECT_FALSE(c.error.isEmpty());
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
        EXPECT_TRUE(dialogs.messages.isEmpty()) << "no \"Экспорт закончен\"";
        EXPECT_TRUE(Tables().isEmpty()) << "the later script is not exported";
    }
    // All three currencies are still there, so the delete statement was not carried out.
    EXPECT_EQ(Rows(QStringLiteral("currency")), 3);
}

TEST_F(ExpDbfTest, ThePeriodAndTheFolderAreKept)
{
    SetPeriod(QDate(2024, 3, 1), QDate(2024, 3, 5), false);
    form->show();
    form->close();
    delete form;
    // Created with the same key as the first form but without SetFolder, so the folder checked
    // below has to come from what the first form kept.
    form = static_cast<TFormBaseExpDbf *>(TFormBaseExpDbf::Class().CreateKeyed(nullptr, QStringLiteral("test")));
    form->show();
    EXPECT_EQ(form->edpDatBegin->Date(), TDateTime::fromDate(QDate(2024, 3, 1)));
    EXPECT_EQ(form->edpDatEnd->Date(), TDateTime::fromDate(QDate(2024, 3, 5)));
    EXPECT_EQ(form->Folder(), QDir(folder.path()).absolutePath());
}
