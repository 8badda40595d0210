/*
 * Exercises the main window's memory of its open child windows, tree button and toolbars, and the
 * saving and loading of the layout folder as a zip archive. The window tests swap the real storage
 * for in-memory maps reached through callbacks, so a test seeds a constant, acts on the window and
 * reads back what was written. The folder tests work on real files below the fixture's temporary
 * folder and compare contents before and after a load. Both groups start from the same main window
 * fixture, which supplies the window, the tree and that folder.
 */
#include "shell_window_fixture.h"

#include "fw_errors.h"
#include "login/shell_config.h"
#include "main_window/shell_window_memory.h"
#include "zip/fw_zip.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

namespace {

// The user's constants and the window's storage as plain maps.
struct MemoryStore
{
    QMap<QString, QString> constants;
    QMap<QString, bool> storage;
    QString user = QStringLiteral("ivanov");

    // The callbacks capture this object's address, so it must stay alive and in place for as long
    // as the returned store is used. A missing constant reads as an empty string and a missing
    // flag as the default the caller passed. The user name is looked up at call time.
    TWindowMemoryStore Store()
    {
        TWindowMemoryStore store;
        store.userConst = [this](const QString &code) { return constants.value(code); };
        store.setUserConst = [this](const QString &code, const QString &value) { constants[code] = value; };
        store.readBool = [this](const QString &path, bool value) { return storage.value(path, value); };
        store.writeBool = [this](const QString &path, bool value) { storage[path] = value; };
        store.userName = [this] { return user; };
        return store;
    }
};

class WindowMemoryTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        const QString form = QStringLiteral("TFormShellTestWindow");
        // The second number is the one a window's node reports through Num() and the one kept in
        // OPEN_FORM_ARRAY.
        orgs = tree.Add(1, 6001, QStringLiteral("Организации"), tree.root, form);
        banks = tree.Add(2, 6021, QStringLiteral("Банки"), tree.root, form);
        rates = tree.Add(3, 6024, QStringLiteral("Курсы"), tree.root, form);
        // Loaded after the nodes are added, since the tests open windows from these three nodes.
        window->LoadTaskTree(TObjectID());
        memory = new TShellWindowMemory(window.get(), store.Store());
    }

    // Keeps the order of ChildForms(), so a comparison checks the order of the windows as well as
    // which ones are open.
    QStringList OpenNumbers() const
    {
        QStringList numbers;
        for (TFormBase *form : window->ChildForms())
            numbers << QString::number(form->TreeNode()->Num());
        return numbers;
    }

    MemoryStore store;
    MemTreeNode *orgs = nullptr, *banks = nullptr, *rates = nullptr;
    TShellWindowMemory *memory = nullptr;
};

TEST_F(WindowMemoryTest, OpenWindowsAreStoredLastFirstAndReopenedInThatOrder)
{
    // Without this constant SaveOpenForms writes neither the list nor the tree flag.
    store.constants[QStringLiteral("OPEN_FORMS")] = QStringLiteral("1");
    window->OpenTreeNode(orgs);
    window->OpenTreeNode(rates);
    window->Action(QStringLiteral("dxBarButtonTreeView"))->setChecked(true);
    memory->SaveOpenForms();
    EXPECT_EQ(store.constants.value(QStringLiteral("OPEN_FORM_ARRAY")), QStringLiteral("6024,6001"));
    EXPECT_TRUE(store.storage.value(QStringLiteral("Config\\ShowTree")));

    // Windows and button are put back to the opposite state, so what the restore shows can come
    // only from the stored values.
    window->CloseChildWindows();
    window->Action(QStringLiteral("dxBarButtonTreeView"))->setChecked(false);
    // Zero names no start form, which leaves the stored list as the source of the windows.
    memory->RestoreOpenForms(0, QString());
    EXPECT_EQ(OpenNumbers(), (QStringList{QStringLiteral("6024"), QStringLiteral("6001")}));
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarButtonTreeView"))->isChecked());
    EXPECT_EQ(window->findChild<QSplitter *>(QStringLiteral("SplitterTree"))->sizes().value(0), 0)
        << "the pressed tree button collapses the panel";
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        EXPECT_TRUE(bar->updatesEnabled()) << bar->objectName().toStdString() << " left locked";
}

TEST_F(WindowMemoryTest, RestoreSkipsZeroUnknownAndRepeatedNumbers)
{
    store.constants[QStringLiteral("OPEN_FORMS")] = QStringLiteral("1");
    // Traced: 6021 opens, 0 and the empty item open nothing, 777 matches no node, the second 6021
    // adds no window, and 6001 opens last.
    store.constants[QStringLiteral("OPEN_FORM_ARRAY")] = QStringLiteral("6021,0,777,6021,,6001");
    memory->RestoreOpenForms(0, QString());
    EXPECT_EQ(OpenNumbers(), (QStringList{QStringLiteral("6021"), QStringLiteral("6001")}))
        << "the repeated number finds its window open";
}

TEST_F(WindowMemoryTest, WithOpenFormsOffNothingIsStoredOrReopenedButTheStartFormStillOpens)
{
    store.constants[QStringLiteral("OPEN_FORM_ARRAY")] = QStringLiteral("6001");
    // OPEN_FORMS is not set here, which counts as off. With the window of 6021 open, a save that
    // ignored the setting would replace the seeded 6001.
    window->OpenTreeNode(banks);
    memory->SaveOpenForms();
    EXPECT_EQ(store.constants.value(QStringLiteral("OPEN_FORM_ARRAY")), QStringLiteral("6001"));
    // Tests for the key itself, because value() would return false for an absent entry too.
    EXPECT_FALSE(store.storage.contains(QStringLiteral("Config\\ShowTree")));

    window->CloseChildWindows();
    // An empty user name lets the start form open for anyone, a name equal to the store's user
    // lets it open, and a different name keeps it shut. The stored 6001 must not appear in any of
    // the three cases.
    const struct
    {
        QString user;
        QStringList opened;
    } cases[] = {{QString(), {QStringLiteral("6024")}},
                 {QStringLiteral("ivanov"), {QStringLiteral("6024")}},
                 {QStringLiteral("petrov"), {}}};
    for (const auto &c : cases) {
        memory->RestoreOpenForms(6024, c.user);
        EXPECT_EQ(OpenNumbers(), c.opened) << c.user.toStdString();
        // Windows left from one case would show up in the next case's list.
        window->CloseChildWindows();
    }
}

TEST_F(WindowMemoryTest, ToolbarButtonsShowTheirBarAndStoreItPerUser)
{
    // A child widget reports isVisible() only when its parents are shown too, so the window has to
    // be on screen before the toolbars are checked.
    window->show();
    QAction *button = window->Action(QStringLiteral("dxBarButtonShowFilter"));
    QToolBar *filter = window->Toolbar(QStringLiteral("BarManagerBar9"));
    ASSERT_TRUE(button && filter);
    button->trigger();
    EXPECT_TRUE(filter->isVisible());
    // The key ends in Фильтр, not in the object name BarManagerBar9 by which the toolbar is found.
    EXPECT_EQ(store.constants.value(QStringLiteral("BAR_Фильтр")), QStringLiteral("1"));
    button->trigger();
    EXPECT_FALSE(filter->isVisible());
    EXPECT_EQ(store.constants.value(QStringLiteral("BAR_Фильтр")), QStringLiteral("0"));

    // The window's own toolbar pop-up is refused.
    QToolBar *base = window->Toolbar(QStringLiteral("BarBase"));
    base->show();
    // The event goes straight to the toolbar, with the same point given in local and global
    // coordinates. Processing events afterwards gives a pop-up opened with a delay the chance to
    // appear before the check.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), base->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(base, &menuEvent);
    QCoreApplication::processEvents();
    // A pop-up menu is a top-level widget, so this scan finds it whichever object created it.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMenu *>(top) && top->isVisible()) << "a toolbar pop-up showed";
}

// The layout folder "Form" in the temporary program folder.
class LayoutFolderTest : public MainWindowTest
{
protected:
    QString Folder() const { return dir.filePath(QStringLiteral("Form")); }
    // The void return type is required by ASSERT_TRUE, which leaves only this helper on failure
    // and not the calling test. The file is closed when it goes out of scope, so the data is
    // written by the time the helper returns.
    void Write(const QString &relative, const QByteArray &data)
    {
        const QString path = Folder() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // The marker text tells an absent file from an empty one.
    QByteArray Read(const QString &relative) const
    {
        QFile file(Folder() + QLatin1Char('/') + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(LayoutFolderTest, SavedFolderLoadsBackReplacingTheGridLayouts)
{
    // Has to come before the first Write, which would create the folder itself.
    EXPECT_EQ(QDir(GetLocalFormFolder()), QDir(Folder())) << "made when missing";
    Write(QStringLiteral("TFormOrg/list.grid"), "saved");
    Write(QStringLiteral("Other/keep.txt"), "other");
    const QString archive = dir.filePath(QStringLiteral("set.zip"));
    // Something that is no archive already lies at the target path, so the save has to replace it
    // rather than add to it.
    QFile stale(archive);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a zip");
    stale.close();
    SaveLayoutFolder(archive);
    EXPECT_TRUE(ZipItemNames(archive).contains(QStringLiteral("TFormOrg/list.grid")));

    // After the save one layout differs from the archive and another is absent from it, so the
    // load must both overwrite and remove.
    Write(QStringLiteral("TFormOrg/list.grid"), "changed");
    Write(QStringLiteral("TFormBank/extra.grid"), "extra");
    bool asked = false;
    LoadLayoutFolder([&] {
        asked = true;
        return archive;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(Read(QStringLiteral("TFormOrg/list.grid")), "saved");
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/TFormBank"))) << "form-class folders are cleaned";
    EXPECT_EQ(Read(QStringLiteral("Other/keep.txt")), "other");
    // This file was created after the save and is gone from the folder now, so finding it in the
    // backup shows that the backup was taken before the cleaning.
    EXPECT_TRUE(ZipItemNames(LayoutFolderBackup()).contains(QStringLiteral("TFormBank/extra.grid")))
        << "the backup holds the folder as it was";

    // A cancelled choice leaves the folder alone (after the backup).
    LoadLayoutFolder([] { return QString(); });
    EXPECT_EQ(Read(QStringLiteral("TFormOrg/list.grid")), "saved");
}

TEST_F(LayoutFolderTest, AFailedLoadPutsTheFolderBackFromTheBackup)
{
    Write(QStringLiteral("TFormOrg/list.grid"), "mine");
    // This file keeps TFormOrg from becoming empty: the layout beside it is deleted, the folder's
    // removal then fails, and the backup has to bring the layout back.
    Write(QStringLiteral("TFormOrg/notes.txt"), "not a layout");
    const QString archive = dir.filePath(QStringLiteral("set.zip"));
    SaveLayoutFolder(archive);
    try {
        LoadLayoutFolder([&] { return archive; });
        FAIL() << "a folder holding other files cannot be removed";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка при удалении директории ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(Read(QStringLiteral("TFormOrg/list.grid")), "mine") << "the deleted layout came back";

    // An archive whose item would land outside the folder is refused; the
    // cleaned layouts come back as well.
    const QString evil = dir.filePath(QStringLiteral("evil.zip"));
    {
        // The source folder is needed only while the archive is built, and it disappears at the
        // end of this block.
        QTemporaryDir source;
        QDir(source.path()).mkpath(QStringLiteral("a"));
        QFile file(source.filePath(QStringLiteral("outside.grid")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ZipFileList(evil, {file.fileName()}, QString());
    }
    QFile zip(evil);
    ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
    QByteArray bytes = zip.readAll();
    // Same length as "outside.grid": the item's name now climbs out.
    bytes.replace("outside.grid", "../outs.grid");
    zip.seek(0);
    zip.write(bytes);
    zip.close();
    // With this file still there the load would fail on removing the folder, as above, and never
    // get to the archive's item.
    QFile::remove(Folder() + QStringLiteral("/TFormOrg/notes.txt"));
    EXPECT_THROW(LoadLayoutFolder([&] { return evil; }), Exception);
    // The layout folder is Form directly below dir, so one step up from it would be this path.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outs.grid"))));
    EXPECT_EQ(Read(QStringLiteral("TFormOrg/list.grid")), "mine");
}

TEST_F(LayoutFolderTest, AFolderThatCannotBeMadeIsReported)
{
    QFile blocker(Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)) << "a file where the folder should be";
    // Opening for writing was enough to create the file; a directory of the same name cannot be
    // made beside it.
    blocker.close();
    try {
        GetLocalFormFolder();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Невозможно создать директорию ") + ProgramFilePath(QStringLiteral("Form")));
    }
}

} // namespace
