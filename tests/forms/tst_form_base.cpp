/*
 * Drives forms built on TFormBase and TFormBaseMDI through creation, showing, closing and
 * self-destruction, and checks what they leave in the settings store. Two small forms declared
 * here are the subjects, and free helpers flush deferred deletes, send key events and read or
 * write single stored values behind a form's back. The fixture registers the state form, and its
 * run method performs one open, act and close cycle, so that consecutive runs show what one
 * instance leaves for the next. Tests that create a form directly have to close or delete it
 * themselves.
 */
#include "form_base.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "lang_texts.h"
#include "test_print.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Has a single saved property and counts the calls of its hooks, so a test can tell both what was
// stored and how often the base class called back.
class TFormTestState : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormTestState, TFormBaseMDI)

public:
    explicit TFormTestState(QWidget *owner = nullptr) : TFormBaseMDI(owner)
    {
        setWindowTitle(QStringLiteral("Проверка состояния"));
        auto *layout = new QVBoxLayout(this);
        edit1 = new QLineEdit(this);
        // The saved property is addressed as Edit1.Text, by this object name and not by the C++
        // member, so the two strings have to stay in step.
        edit1->setObjectName(QStringLiteral("Edit1"));
        edit2 = new QLineEdit(this);
        edit2->setObjectName(QStringLiteral("Edit2"));
        memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("Memo1"));
        layout->addWidget(edit1);
        layout->addWidget(edit2);
        layout->addWidget(memo);
        // Only this text is listed for saving; what is typed into Edit2 or the memo is not part of
        // the list.
        rsPropSaver->SetProperties({QStringLiteral("Edit1.Text")});
    }
    // Appends to the base text instead of replacing it, so the stored version covers both levels:
    // a new revision of either class makes older stored state stale.
    static QString GetRevision() { return TFormBaseMDI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static int GetTreeID() { return 6100; }
    static QString GetPackageName() { return QStringLiteral("test_forms.bpl"); }

    void Localize() override { ++localized; }
    // The count covers calls of the hook, not show events, which is what the maximized child test
    // relies on. The base call has to stay, as this override replaces the base step.
    void FormShow() override
    {
        ++shown;
        TFormBaseMDI::FormShow();
    }

    QLineEdit *edit1;
    QLineEdit *edit2;
    QPlainTextEdit *memo;
    int localized = 0;
    int shown = 0;
};

// Overrides none of the class answers, so it shows the inherited defaults, and serves as a sibling
// that TFormTestState does not descend from.
class TFormTestOther : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormTestOther, TFormBase)

public:
    using TFormBase::TFormBase;
};

// Deferred deletes wait for an event loop, which these tests do not run. A null receiver delivers
// the pending ones for all objects at once.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Delivery is synchronous, so the caller can check focus and text right after the call. Return
// carries its "\r" text as a real key press would; other keys go with empty text.
void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(target, &press);
}

// The stored text of one value of a form's key.
QString storedValue(const QString &keyPath, const QString &valuePath)
{
    TrsStorage storage;
    auto *data = new TrsRegData(&storage);
    data->SetRootKey(rkCurrentUser);
    data->SetRootPath(keyPath);
    storage.SetStorageData(data);
    storage.SetOptions({});
    storage.Open();
    // The default differs from an empty string, so a missing value can be told from one stored
    // empty.
    return storage.ReadString(valuePath, QStringLiteral("<none>"));
}

void storeValue(const QString &keyPath, const QString &valuePath, const QString &text)
{
    TrsStorage storage;
    auto *data = new TrsRegData(&storage);
    data->SetRootKey(rkCurrentUser);
    data->SetRootPath(keyPath);
    storage.SetStorageData(data);
    storage.Open();
    storage.WriteString(valuePath, text);
}

// The last part is the class name followed by the form's key: "TFormTestState" + "DEF". A form
// opened with the key MDI therefore ends in TFormTestStateMDI.
const QString stateKey = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester\\TFormTestStateDEF");

} // namespace

class FormBaseTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        RegisterFormClass(TFormTestState::Class(), QStringLiteral("Состояние"));
    }
    void TearDown() override
    {
        // Some tests close a form without flushing. Such a form is destroyed here, while its class
        // is still registered and the base fixture is still set up.
        flushDeletes();
        UnRegisterFormClass(TFormTestState::Class());
        FormsTest::TearDown();
    }

    // Opens the form by class name, lets the test act, closes it.
    void run(const QString &key, const std::function<void(TFormTestState *)> &act)
    {
        // The name is deliberately all lower case although the class is TFormTestState, so each
        // run also checks that the lookup ignores case.
        TFormBase *form = GetFormClass(QStringLiteral("tformteststate")).CreateKeyed(nullptr, key);
        auto *state = qobject_cast<TFormTestState *>(form);
        // A failed assertion leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_NE(state, nullptr);
        form->show();
        act(state);
        // QPointer becomes null when the object is destroyed, so it can be tested after the form
        // is gone, unlike the raw pointers above.
        QPointer<TFormBase> guard = form;
        form->close();
        flushDeletes();
        EXPECT_TRUE(guard.isNull()); // a closed form frees itself
    }
};

TEST_F(FormBaseTest, ClassObjectAnswersForTheClass)
{
    const TFormClass &c = TFormTestState::Class();
    EXPECT_EQ(c.ClassName(), QStringLiteral("TFormTestState"));
    EXPECT_EQ(c.GetRevision(), QStringLiteral("$Revision:1.6$ $Revision:1.1$"));
    EXPECT_EQ(c.GetTreeID(), 6100);
    EXPECT_EQ(c.GetPackageName(), QStringLiteral("test_forms.bpl"));
    EXPECT_TRUE(c.InheritsFrom(TFormBaseMDI::Class()));
    EXPECT_TRUE(c.InheritsFrom(TFormBase::Class()));
    EXPECT_FALSE(c.InheritsFrom(TFormTestOther::Class()));
    // The trailing blank separates the base part from what a subclass appends. TFormTestState's
    // text is exactly this plus its own part, so the MDI level adds nothing.
    EXPECT_EQ(TFormTestOther::Class().GetRevision(), QStringLiteral("$Revision:1.6$ "));
    EXPECT_EQ(TFormTestOther::Class().GetTreeID(), 0);
    // This is the window title set in the constructor, not the caption the fixture registered the
    // class with.
    EXPECT_EQ(c.ReadCaption(), QStringLiteral("Проверка состояния"));
}

TEST_F(FormBaseTest, StateKeptPerUserAndKeyAcrossRuns)
{
    run(QStringLiteral("DEF"), [](TFormTestState *f) {
        EXPECT_TRUE(f->SettingsReset()); // nothing stored yet
        f->edit1->setText(QStringLiteral("remembered"));
    });
    // Only the numbers are stored: "$Revision:1.6$ $Revision:1.1$" becomes "1.6 1.1".
    EXPECT_EQ(storedValue(stateKey, QStringLiteral("\\Config\\Version")), QStringLiteral("1.6 1.1"));
    EXPECT_EQ(storedValue(stateKey, QStringLiteral("\\Edit1.Text")), QStringLiteral("remembered"));

    run(QStringLiteral("DEF"), [](TFormTestState *f) {
        EXPECT_FALSE(f->SettingsReset());
        EXPECT_EQ(f->edit1->text(), QStringLiteral("remembered"));
    });
    // the tree key keeps its own state
    run(QStringLiteral("MDI"), [](TFormTestState *f) { EXPECT_EQ(f->edit1->text(), QString()); });

    // another user keeps another state
    UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\other");
    // Class and key equal those of the first run, so only the changed root can explain the empty
    // field.
    run(QStringLiteral("DEF"), [](TFormTestState *f) { EXPECT_EQ(f->edit1->text(), QString()); });
}

TEST_F(FormBaseTest, OtherRevisionThrowsTheStateAway)
{
    run(QStringLiteral("DEF"), [](TFormTestState *f) { f->edit1->setText(QStringLiteral("old layout")); });
    storeValue(stateKey, QStringLiteral("\\Config\\Version"), QStringLiteral("1.5"));
    // The form does not list this value for saving, so its disappearance shows that a version
    // mismatch clears more than the listed properties.
    storeValue(stateKey, QStringLiteral("\\Config\\TreeWidth"), QStringLiteral("120"));
    run(QStringLiteral("DEF"), [](TFormTestState *f) {
        EXPECT_TRUE(f->SettingsReset());
        EXPECT_EQ(f->edit1->text(), QString());
        EXPECT_FALSE(f->rsStorage->ValueExists(QStringLiteral("\\Config\\TreeWidth")));
        f->edit1->setText(QStringLiteral("new layout"));
    });
    EXPECT_EQ(storedValue(stateKey, QStringLiteral("\\Config\\Version")), QStringLiteral("1.6 1.1"));
    // The reset happens once: the previous run stored the current version again, so this one
    // accepts the state.
    run(QStringLiteral("DEF"), [](TFormTestState *f) {
        EXPECT_FALSE(f->SettingsReset());
        EXPECT_EQ(f->edit1->text(), QStringLiteral("new layout"));
    });

    // The stored version now matches, yet the switch alone makes the form ignore "new layout" and
    // report a reset.
    UseDefaultSettings = true;
    run(QStringLiteral("DEF"), [](TFormTestState *f) {
        EXPECT_TRUE(f->SettingsReset());
        EXPECT_EQ(f->edit1->text(), QString());
    });
}

TEST_F(FormBaseTest, FormForCaptionTouchesNoStore)
{
    TFormBase *form = TFormTestState::Class().CreateKeyed(nullptr, TempForCaptionKey);
    form->show();
    form->close();
    flushDeletes();
    // Showing and closing are both included because other forms have read and written their state
    // by then; with this key the directory stays empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(FormBaseTest, ScaleColourAndTranslation)
{
    struct Case
    {
        const char *scale;
        bool scaled;
    };
    for (const Case &c : {Case{"150", true}, Case{"100", false}, Case{"abc", false}, Case{"", false}}) {
        services.constants[QStringLiteral("SCALE_TO")] = QString::fromLatin1(c.scale);
        // The form is never shown, so the scale has to be applied by the time creation returns.
        // The constant must therefore be set first.
        TFormBase *plain = TFormTestOther::Class().CreateKeyed(nullptr, TempForCaptionKey);
        const qreal base = QApplication::font().pointSizeF();
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(plain->ScaleFactor() > 1.0, c.scaled);
        EXPECT_EQ(plain->font().pointSizeF() > base, c.scaled);
        // A form that was never closed does not free itself.
        delete plain;
    }
    services.constants.clear();

    struct Scheme
    {
        int number;
        const TEditStyleController *controller;
        QColor color;
    };
    // The last two schemes share a window colour and differ only in the controller, so the colour
    // check alone could not tell them apart.
    const Scheme schemes[] = {{4, &scWeb, QColor(217, 232, 240)}, {3, &scReal, Qt::white},
                              {1, &scFlat, QColor(240, 240, 240)}, {-1, &scStandart, QColor(240, 240, 240)}};
    for (const Scheme &s : schemes) {
        services.style = s.number;
        run(QStringLiteral("DEF"), [&](TFormTestState *f) {
            EXPECT_EQ(f->StyleController(), s.controller);
            EXPECT_EQ(f->palette().color(QPalette::Window), s.color);
            EXPECT_EQ(SchemeColor, s.color);
        });
    }

    const QString lang = dir.filePath(QStringLiteral("LangResource.ini"));
    SetLangResourceFileName(lang);
    // The file does not exist yet, so Localize is not called. Below, an empty file is enough: its
    // presence decides, not its contents.
    run(QStringLiteral("DEF"), [](TFormTestState *f) { EXPECT_EQ(f->localized, 0); });
    QFile file(lang);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    run(QStringLiteral("DEF"), [](TFormTestState *f) { EXPECT_EQ(f->localized, 1); });
    SetLangResourceFileName(QString());
}

TEST_F(FormBaseTest, EnterMovesTheFocusExceptInMemos)
{
    TFormBase *form = TFormTestState::Class().CreateKeyed(nullptr, QStringLiteral("DEF"));
    auto *f = static_cast<TFormTestState *>(form);
    form->show();
    // Qt reports a focus widget only for the active window, so without this the focus checks would
    // see null.
    QApplication::setActiveWindow(form);
    f->edit1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->edit1);
    pressKey(f->edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->edit2);
    pressKey(f->edit2, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f->edit1);

    f->memo->setFocus();
    f->memo->setPlainText(QStringLiteral("a"));
    // setPlainText leaves the cursor at the start, where Return would give "\na" instead of "a\n".
    f->memo->moveCursor(QTextCursor::End);
    pressKey(f->memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->memo);
    EXPECT_EQ(f->memo->toPlainText(), QStringLiteral("a\n"));
    form->close();
}

TEST_F(FormBaseTest, HelpAddressWalksTheTree)
{
    FakeTreeNode root(0, 0, nullptr, QStringLiteral("http://help.example/"));
    FakeTreeNode a(1, 10, &root, QStringLiteral("a/"));
    FakeTreeNode b(2, 20, &a, QStringLiteral("b/"));
    FakeTreeNode c(3, 30, &b, QStringLiteral("c/"));
    services.root = &root;
    TFormBase *form = TFormTestState::Class().CreateKeyed(nullptr, TempForCaptionKey);
    form->setObjectName(QStringLiteral("FormX"));
    form->SetTreeNode(&c);
    // The address is the root's text, then "b/" and "c/", then the object name with ".html". The
    // node directly below the root, "a/", is left out.
    EXPECT_EQ(form->GetHelpURL(), QStringLiteral("http://help.example/b/c/FormX.html"));
    // A node holding a full address of its own adds nothing to the path, so only "c/" remains
    // between root and page name.
    FakeTreeNode bWeb(2, 20, &a, QStringLiteral("http://elsewhere/"));
    FakeTreeNode c2(3, 30, &bWeb, QStringLiteral("c/"));
    form->SetTreeNode(&c2);
    EXPECT_EQ(form->GetHelpURL(), QStringLiteral("http://help.example/c/FormX.html"));
    form->SetTreeNode(nullptr);
    EXPECT_EQ(form->GetHelpURL(), QStringLiteral("http://help.example/FormX.html"));

    // F1 without the help browser's node tells so
    form->show();
    QApplication::setActiveWindow(form);
    QWidget *focus = QApplication::focusWidget();
    pressKey(focus ? focus : form, Qt::Key_F1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не могу найти WebBrowser AutoLog Help")});
    delete form;
}

TEST_F(FormBaseTest, ChildWindowFromTheTree)
{
    QWidget main;
    // Only the main window is passed to CreateMDI, which has to find this area among its children.
    auto *area = new QMdiArea(&main);
    FakeTreeNode node(5, 50, nullptr);
    TFormBase *form = TFormTestState::Class().CreateMDI(&main, &node);
    EXPECT_EQ(form->SettingsKey(), QStringLiteral("MDI"));
    EXPECT_TRUE(form->IsMdiChild());
    EXPECT_EQ(form->TreeNode(), &node);
    ASSERT_EQ(area->subWindowList().size(), 1);
    main.show();
    static_cast<TFormTestState *>(form)->edit1->setText(QStringLiteral("in tree window"));
    // Closes the frame and not the form, as a user would; the form inside must still store its
    // state.
    area->subWindowList().first()->close();
    flushDeletes();
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(storedValue(QStringLiteral("Software\\Tellarn\\Корвел 3\\tester\\TFormTestStateMDI"),
                          QStringLiteral("\\Edit1.Text")),
              QStringLiteral("in tree window"));
}

TEST_F(FormBaseTest, ChildWindowReopensInItsStoredStateShownOnce)
{
    // Restoring a maximized child's placement changes its window state while
    // it is being shown, which shows it again.
    QWidget main;
    auto *area = new QMdiArea(&main);
    main.show();
    FakeTreeNode node(5, 50, nullptr);
    TFormBase *form = TFormTestState::Class().CreateMDI(&main, &node);
    area->subWindowList().first()->showMaximized();
    EXPECT_EQ(static_cast<TFormTestState *>(form)->shown, 1);
    area->subWindowList().first()->close();
    flushDeletes();

    form = TFormTestState::Class().CreateMDI(&main, &node);
    ASSERT_EQ(area->subWindowList().size(), 1);
    // A plain show, so the maximized state can only come from what the first child stored.
    area->subWindowList().first()->show();
    EXPECT_TRUE(area->subWindowList().first()->isMaximized());
    EXPECT_EQ(static_cast<TFormTestState *>(form)->shown, 1);
    area->subWindowList().first()->close();
    flushDeletes();
}

#include "tst_form_base.moc"
