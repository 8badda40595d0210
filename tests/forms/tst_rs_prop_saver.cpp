/*
 * Exercises a property saver end to end: text lines name components and properties on a form,
 * saving writes their values into a storage under backslash paths, and loading puts them back.
 * Except for the pure parsing test, each test builds a Fixture, gives the saver its lines, changes
 * the widgets and then checks both the stored text and the restored widgets. The widgets are
 * usually altered between save and load, so that a value can only come back from the storage. The
 * closing tests cover saves triggered by closing the form and the form's own geometry.
 */
#include "rs_prop_saver.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QWidget>

#include "test_print.h"

#include <gtest/gtest.h>

namespace {

// Collection element whose single field is both public and exposed as a property, so tests set it
// directly while the saver can reach it by the name Width.
class TestColumn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER width)

public:
    using QObject::QObject;
    int width = 64;
};

// Minimal collection over a list of columns. Each column is also a QObject child of the
// collection, so whatever is still in the list is freed with it.
class TestColumns : public TrsCollection
{
    Q_OBJECT

public:
    using TrsCollection::TrsCollection;
    int Count() const override { return int(items.size()); }
    QObject *Item(int index) const override { return items.at(index); }
    QObject *Add() override
    {
        items.append(new TestColumn(this));
        return items.last();
    }
    // Takes the pointer out of the list before deleting the column, so the list never holds a
    // dangling entry.
    void Delete(int index) override { delete items.takeAt(index); }
    QList<TestColumn *> items;
};

// Holds three property types that each need their own text form: a string list, a flag set and a
// plain enumeration.
class TestMemo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Lines MEMBER lines)
    Q_PROPERTY(Qt::Alignment Align MEMBER align)
    Q_PROPERTY(Qt::CheckState State MEMBER state)

public:
    using QObject::QObject;
    QStringList lines;
    Qt::Alignment align = Qt::AlignLeft;
    Qt::CheckState state = Qt::Unchecked;
};

// Form that can turn down a close. It refuses from the start, so a test that wants the close to
// succeed must clear the flag first.
class RefusingForm : public QWidget
{
public:
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A form with a few components, a storage and a saver bound to it.
struct Fixture
{
    // Everything is created as a child of the form, which frees it; the raw pointers below don't
    // own anything. The object names matter, as they are the first part of the paths in the
    // property lines.
    Fixture()
    {
        form.setObjectName(QStringLiteral("FormTest"));
        edit = new QLineEdit(&form);
        edit->setObjectName(QStringLiteral("Edit1"));
        date = new QDateEdit(&form);
        date->setObjectName(QStringLiteral("DateBegin"));
        check = new QCheckBox(&form);
        check->setObjectName(QStringLiteral("cbAll"));
        action = new QAction(&form);
        action->setObjectName(QStringLiteral("pmMultiSelect"));
        // Only a checkable action can be checked, so without this the round trip of Checked would
        // have nothing to carry.
        action->setCheckable(true);
        memo = new TestMemo(&form);
        memo->setObjectName(QStringLiteral("Memo"));
        columns = new TestColumns(&form);
        columns->setObjectName(QStringLiteral("Columns"));
        storage = new TrsStorage(&form);
        saver = new TrsPropSaver(&form);
        // The saver is given its storage here, before any test asks it to save or load.
        saver->SetStorage(storage);
    }
    // Looks a value up directly below the root, so it suits only tests that set no root section.
    // The result is null when nothing is stored under the name.
    const TrsValue *stored(const QString &name) { return storage->ReadValue(QStringLiteral("\\") + name); }

    RefusingForm form;
    QLineEdit *edit;
    QDateEdit *date;
    QCheckBox *check;
    QAction *action;
    TestMemo *memo;
    TestColumns *columns;
    TrsStorage *storage;
    TrsPropSaver *saver;
};

} // namespace

TEST(TrsProperty, LinesParse)
{
    struct Case
    {
        const char *line;
        const char *path;
        const char *def;
        bool enabled;
        char kind;
        char direction;
        bool encrypted;
    };
    // A line is a path, then an optional default, then optional flags. In EUWC, E enables the
    // line, U is the kind, W the direction and C turns encryption on. Left out, the flags come to
    // an enabled P line with direction D. In the abc row the first letter is not E, so the line is
    // disabled, and the other letters leave kind and direction at P and D.
    const Case cases[] = {
        {"DateBegin.Date", "DateBegin.Date", "", true, 'P', 'D', false},
        {"Edit1.Text,hello,", "Edit1.Text", "hello", true, 'P', 'D', false},
        {"Edit1.Text,hello,EPD", "Edit1.Text", "hello", true, 'P', 'D', false},
        {"Edit1.Text,\"a b\",", "Edit1.Text", "a b", true, 'P', 'D', false},
        {"Edit1.Text,abc,", "Edit1.Text", "", false, 'P', 'D', false}, // "abc," is taken for flags
        {"Pass,EUWC", "Pass", "", true, 'U', 'W', true},
        {"Edit1.Text,EPR", "Edit1.Text", "", true, 'P', 'R', false},
        {"Edit1.Text,DPD", "Edit1.Text", "", false, 'P', 'D', false},
        {"X,ECD", "X", "", true, 'C', 'D', false},
    };
    for (const Case &c : cases) {
        TrsProperty p;
        p.Parse(QString::fromUtf8(c.line));
        // Adds the source line to any failure reported below, since all rows share the same
        // checks.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(p.Path, QString::fromUtf8(c.path));
        EXPECT_EQ(p.DefaultValue, QString::fromUtf8(c.def));
        EXPECT_EQ(p.Enabled, c.enabled);
        EXPECT_EQ(p.Kind, QLatin1Char(c.kind));
        EXPECT_EQ(p.Direction, QLatin1Char(c.direction));
        EXPECT_EQ(p.Encrypted, c.encrypted);
    }
}

TEST(TrsPropSaver, PublishedPropertiesRoundTrip)
{
    Fixture f;
    f.saver->SetRootSection(QStringLiteral("rsPropSaver"));
    // Property names are given both with a capital, as in Checked, and in Qt's own spelling, as in
    // maxLength; both must resolve. Missing names no component on the form and must be passed over
    // without disturbing the other lines.
    f.saver->SetProperties({QStringLiteral("DateBegin.Date"), QStringLiteral("pmMultiSelect.Checked"),
                            QStringLiteral("cbAll.checked"), QStringLiteral("Memo.Lines"), QStringLiteral("Memo.Align"),
                            QStringLiteral("Memo.State"), QStringLiteral("Edit1.maxLength"),
                            QStringLiteral("Missing.Text")});
    f.date->setDate(QDate(2024, 3, 15));
    f.action->setChecked(true);
    f.check->setChecked(true);
    f.memo->lines = {QStringLiteral("first"), QStringLiteral("second")};
    f.memo->align = Qt::AlignRight | Qt::AlignVCenter;
    f.memo->state = Qt::PartiallyChecked;
    f.edit->setMaxLength(12);
    f.saver->SaveProperties();

    const TrsValue *date = f.storage->ReadValue(QStringLiteral("\\rsPropSaver\\DateBegin.Date"));
    // Stops the test on null, because the next check dereferences the pointer.
    ASSERT_TRUE(date);
    EXPECT_EQ(date->type, rvFloat);
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\rsPropSaver\\pmMultiSelect.Checked"), QString()),
              QStringLiteral("True"));
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\rsPropSaver\\Memo.Lines"), QString()),
              QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\rsPropSaver\\Memo.Align"), QString()),
              QStringLiteral("[AlignRight,AlignVCenter]"));
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\rsPropSaver\\Memo.State"), QString()),
              QStringLiteral("PartiallyChecked"));
    EXPECT_EQ(f.storage->ReadValue(QStringLiteral("\\rsPropSaver\\Edit1.maxLength"))->type, rvInteger);
    EXPECT_FALSE(f.storage->ValueExists(QStringLiteral("\\rsPropSaver\\Missing.Text")));

    // Every property is moved away from its saved value, so the checks after the load can't pass
    // on leftovers.
    f.date->setDate(QDate(2000, 1, 1));
    f.action->setChecked(false);
    f.check->setChecked(false);
    f.memo->lines.clear();
    f.memo->align = Qt::AlignLeft;
    f.memo->state = Qt::Unchecked;
    f.edit->setMaxLength(100);
    f.saver->LoadProperties();
    EXPECT_EQ(f.date->date(), QDate(2024, 3, 15));
    EXPECT_TRUE(f.action->isChecked());
    EXPECT_TRUE(f.check->isChecked());
    EXPECT_EQ(f.memo->lines, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(f.memo->align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(f.memo->state, Qt::PartiallyChecked);
    EXPECT_EQ(f.edit->maxLength(), 12);

    // an unknown enumeration name leaves the property alone
    f.storage->WriteString(QStringLiteral("\\rsPropSaver\\Memo.State"), QStringLiteral("Nonsense"));
    // The field holds PartiallyChecked from the previous load, which differs from its initial
    // Unchecked, so a fall back to the initial value would show up here.
    f.saver->LoadProperties();
    EXPECT_EQ(f.memo->state, Qt::PartiallyChecked);
}

TEST(TrsPropSaver, DefaultsAndDirections)
{
    Fixture f;
    f.saver->SetOptions(poStoreFormPlacement);
    // Both spellings must behave alike: an empty flags field means the same as EPD.
    for (const QString &line : {QStringLiteral("Edit1.Text,hello,"), QStringLiteral("Edit1.Text,hello,EPD")}) {
        SCOPED_TRACE(line.toStdString());
        f.saver->SetProperties({line});
        // An entry is planted first, to show that saving a value equal to the default removes the
        // old entry and doesn't just skip writing.
        f.storage->WriteString(QStringLiteral("\\Edit1.Text"), QStringLiteral("old"));
        f.edit->setText(QStringLiteral("hello"));
        f.saver->SaveProperties();
        EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text")), nullptr);
        f.edit->setText(QStringLiteral("other"));
        // With nothing stored, loading applies the default, so "other" turns back into "hello".
        f.saver->LoadProperties();
        EXPECT_EQ(f.edit->text(), QStringLiteral("hello"));
        f.edit->setText(QStringLiteral("typed"));
        f.saver->SaveProperties();
        EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text"))->AsString(), QStringLiteral("typed"));
    }

    // a three-letter default is read as flags: the line is disabled
    f.storage->Clear();
    f.saver->SetProperties({QStringLiteral("Edit1.Text,abc,")});
    f.storage->WriteString(QStringLiteral("\\Edit1.Text"), QStringLiteral("stored"));
    f.edit->setText(QStringLiteral("x"));
    f.saver->LoadProperties();
    EXPECT_EQ(f.edit->text(), QStringLiteral("x"));
    // Saving a disabled line deletes its entry, although loading the same line left the edit
    // untouched.
    f.saver->SaveProperties();
    EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text")), nullptr);

    // load only, save only, disabled
    f.saver->SetProperties({QStringLiteral("Edit1.Text,EPR")});
    f.storage->WriteString(QStringLiteral("\\Edit1.Text"), QStringLiteral("kept"));
    f.edit->setText(QStringLiteral("typed"));
    // Direction R only loads: the save leaves "kept" in the storage, and the load then replaces
    // "typed" with it.
    f.saver->SaveProperties();
    EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text"))->AsString(), QStringLiteral("kept"));
    f.saver->LoadProperties();
    EXPECT_EQ(f.edit->text(), QStringLiteral("kept"));

    f.saver->SetProperties({QStringLiteral("Edit1.Text,EPW")});
    f.edit->setText(QStringLiteral("written"));
    // Direction W only saves: "written" reaches the storage, and the later load leaves "changed"
    // in the edit.
    f.saver->SaveProperties();
    f.edit->setText(QStringLiteral("changed"));
    f.saver->LoadProperties();
    EXPECT_EQ(f.edit->text(), QStringLiteral("changed"));
    EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text"))->AsString(), QStringLiteral("written"));

    f.saver->SetProperties({QStringLiteral("Edit1.Text,DPD")});
    f.saver->LoadProperties();
    EXPECT_EQ(f.edit->text(), QStringLiteral("changed"));
    f.saver->SaveProperties();
    EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text")), nullptr);
}

TEST(TrsPropSaver, CollectionsUserLinesAndWholeComponents)
{
    Fixture f;
    for (int w : {10, 20, 30})
        static_cast<TestColumn *>(f.columns->Add())->width = w;
    // Three further kinds of line: a property of every item in a collection, a component without a
    // property, which is stored whole as binary, and a user line whose value passes through the
    // two callbacks.
    f.saver->SetProperties({QStringLiteral("Columns.Width"), QStringLiteral("Edit1"), QStringLiteral("Secret,EUDC")});
    QVariant userValue = QStringLiteral("pw");
    // The value is handed over by reference, so assigning to it is how the callback supplies what
    // gets saved.
    f.saver->OnGetUserProperty = [&](TrsPropSaver *, const QString &, QVariant &v) { v = userValue; };
    QVariant received;
    f.saver->OnSetUserProperty = [&](TrsPropSaver *, const QString &name, QVariant &v) {
        EXPECT_EQ(name, QStringLiteral("Secret"));
        received = v;
    };
    f.edit->setText(QStringLiteral("whole"));
    f.edit->setMaxLength(7);
    f.saver->SaveProperties();
    EXPECT_EQ(f.stored(QStringLiteral("Columns.Width"))->AsString(), QStringLiteral("10,20,30"));
    EXPECT_EQ(f.stored(QStringLiteral("Edit1"))->type, rvBinary);
    // The C flag registers the full key, leading backslash included, with the storage.
    EXPECT_TRUE(f.storage->EncryptKeys().contains(QStringLiteral("\\Secret")));

    // Two widths for a collection of three: loading must shrink it to two items, then set them to
    // 5 and 6.
    f.storage->WriteString(QStringLiteral("\\Columns.Width"), QStringLiteral("5,6"));
    f.edit->setText(QString());
    f.edit->setMaxLength(100);
    f.saver->LoadProperties();
    // Guards the indexing below, which needs both items to exist.
    ASSERT_EQ(f.columns->Count(), 2);
    EXPECT_EQ(f.columns->items[0]->width, 5);
    EXPECT_EQ(f.columns->items[1]->width, 6);
    EXPECT_EQ(f.edit->text(), QStringLiteral("whole"));
    EXPECT_EQ(f.edit->maxLength(), 7);
    EXPECT_EQ(received.toString(), QStringLiteral("pw"));

    // An empty list of widths stands for no items, so the load empties the collection.
    f.storage->WriteString(QStringLiteral("\\Columns.Width"), QString());
    f.saver->LoadProperties();
    EXPECT_EQ(f.columns->Count(), 0);
}

TEST(TrsPropSaver, VetoOfOneProperty)
{
    Fixture f;
    f.saver->SetProperties({QStringLiteral("Edit1.Text")});
    // Refusing the property during a save does more than skip it: the entry planted below is gone
    // afterwards.
    f.saver->OnGetProperty = [](TrsPropSaver *, QObject *, const QString &, QVariant &, bool &allow) {
        allow = false;
    };
    f.storage->WriteString(QStringLiteral("\\Edit1.Text"), QStringLiteral("old"));
    f.saver->SaveProperties();
    EXPECT_EQ(f.stored(QStringLiteral("Edit1.Text")), nullptr);
}

TEST(TrsPropSaver, RefusedCloseSavesNothing)
{
    Fixture f;
    f.saver->SetProperties({QStringLiteral("Edit1.Text")});
    // From here the close itself triggers the save; the test never calls SaveProperties.
    f.saver->SetWhenSave(wsOnClose);
    f.form.show();
    f.edit->setText(QStringLiteral("typed"));
    // close() returns false because the form ignored the event. The saver must respect that
    // outcome, so the typed text may not be stored yet.
    EXPECT_FALSE(f.form.close());
    EXPECT_FALSE(f.storage->ValueExists(QStringLiteral("\\Edit1.Text")));
    f.form.refuse = false;
    EXPECT_TRUE(f.form.close());
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\Edit1.Text"), QString()), QStringLiteral("typed"));
}

TEST(TrsPropSaver, CloseReachesTheFormsOtherWatchers)
{
    // Two savers and a page watching the form: each hears the close once.
    struct Watcher : QObject
    {
        int closes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The comparison adds 1 for a close event and 0 for any other.
            closes += event->type() == QEvent::Close;
            // Returning false lets the event travel on to the remaining filters and to the form.
            return false;
        }
    };
    Fixture f;
    Watcher before;
    f.form.installEventFilter(&before);
    f.saver->SetProperties({QStringLiteral("Edit1.Text")});
    f.saver->SetWhenSave(wsOnClose);
    // Lives on the stack although the form is its parent. That works because it is declared after
    // the fixture and so destroyed first, which takes it off the form's list of children.
    TrsPropSaver second(&f.form);
    second.SetStorage(f.storage);
    // Both savers write the same property to one storage; the separate section keeps their entries
    // apart.
    second.SetRootSection(QStringLiteral("Second"));
    second.SetProperties({QStringLiteral("Edit1.Text")});
    second.SetWhenSave(wsOnClose);
    Watcher after;
    f.form.installEventFilter(&after);
    f.form.refuse = false;
    f.form.show();
    f.edit->setText(QStringLiteral("typed"));
    EXPECT_TRUE(f.form.close());
    EXPECT_EQ(before.closes, 1);
    EXPECT_EQ(after.closes, 1);
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\Edit1.Text"), QString()), QStringLiteral("typed"));
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\Second\\Edit1.Text"), QString()), QStringLiteral("typed"));
}

TEST(TrsPropSaver, FormPlacement)
{
    Fixture f;
    f.form.setGeometry(100, 120, 300, 200);
    f.saver->SaveProperties();
    // The last four fields are left, top, right and bottom, not a size: 100 + 300 gives 400 and
    // 120 + 200 gives 320. The second field is 1 for this normal window and 3 for a maximised one.
    EXPECT_EQ(f.storage->ReadString(QStringLiteral("\\FormPlacement"), QString()),
              QStringLiteral("0,1,-1,-1,-1,-1,100,120,400,320"));

    // nine fields are ignored
    f.storage->WriteString(QStringLiteral("\\FormPlacement"), QStringLiteral("0,1,-1,-1,-1,-1,10,10,50"));
    f.saver->LoadProperties();
    EXPECT_EQ(f.form.geometry(), QRect(100, 120, 300, 200));
    // Loading a placement must not show the form by itself.
    EXPECT_FALSE(f.form.isVisible());

    // a maximised placement maximises once the form is shown
    f.storage->WriteString(QStringLiteral("\\FormPlacement"), QStringLiteral("0,3,-1,-1,-1,-1,10,20,210,170"));
    f.saver->LoadProperties();
    EXPECT_FALSE(f.form.isVisible());
    f.form.show();
    EXPECT_TRUE(f.form.windowState() & Qt::WindowMaximized);
    f.saver->SaveProperties();
    EXPECT_TRUE(f.storage->ReadString(QStringLiteral("\\FormPlacement"), QString()).startsWith(QStringLiteral("0,3,")));

    // a field that is not a number is a conversion error
    f.storage->WriteString(QStringLiteral("\\FormPlacement"), QStringLiteral("0,x,-1,-1,-1,-1,10,20,210,170"));
    EXPECT_THROW(f.saver->LoadProperties(), EConvertError);
}

#include "tst_rs_prop_saver.moc"
