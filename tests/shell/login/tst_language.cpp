/*
 * Exercises the switch of the interface language, the relabelling of the main window, the
 * keyboard-layout combo and the developer mode. The database tests write a locale container into a
 * temporary program folder, let SetLanguage run its scripts on the service session and read the
 * outcome back with a separate query. The window tests act on a live main window and check
 * captions, check marks and visibility. Language, program folder, handlers and developer mode are
 * program-wide state, so each change has to be undone before the next test starts.
 */
#include "shell_fixture.h"
#include "shell_window_fixture.h"

#include "fw_errors.h"
#include "editors/qrb_base.h"
#include "lang_texts.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "login/shell_config.h"
#include "login/shell_developer_mode.h"
#include "login/shell_language.h"
#include "login/shell_login.h"
#include "session/shell_state.h"
#include "shell_users.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace {

// Opening for writing empties the file, so a second call replaces the container. The file closes
// on return, before SetLanguage reads it. A failed ASSERT_TRUE leaves only this helper, and the
// calling test goes on.
void WriteContainer(const QString &path, const QList<QPair<QString, QString>> &records)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TKorvelBin::Pack(records));
}

// The switch against the embedded database: the locale container's scripts
// run on the service session.
class LanguageSwitch : public ShellDBTest
{
protected:
    LanguageSwitch() : ShellDBTest({QStringLiteral("shell.users")}) {}

    // The temporary folder keeps Settings.ini and 1033.bin away from a real installation. The
    // service session is the fixture's own session, which lets a test commit it itself. Starting
    // at 1049 makes the switch to 1033 a real change.
    void SetUp() override
    {
        ShellDBTest::SetUp();
        SetProgramFolder(folder.path());
        Direct(QStringLiteral("create table lang_probe (id integer not null primary key, caption varchar(40))"));
        Direct(QStringLiteral("insert into lang_probe values (1, 'Банки')"));
        Direct(QStringLiteral("insert into lang_probe values (2, 'Курсы')"));
        InstallServiceSession(session);
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            notices << title + QStringLiteral("|") + text + QStringLiteral("|") + QString::number(icon);
        });
        SetInterfaceLanguage(1049);
    }
    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        InstallServiceSession(nullptr);
        SetInterfaceLanguage(1049);
        SetProgramFolder(QString());
        ShellDBTest::TearDown();
    }
    // Reads over another connection than the service session, so a change that is not committed
    // does not show here.
    QString Caption(int id)
    {
        return Scalar(QStringLiteral("select caption from lang_probe where id = %1").arg(id)).toString();
    }
    int IniLocale() const
    {
        return TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
            .ReadInteger(QStringLiteral("Main"), QStringLiteral("Locale"), 0);
    }
    // Builds a script whose result is an SQL statement; the doubled quotes become single ones when
    // it runs. Update(1, "Banks") thus yields update lang_probe set caption = 'Banks' where id =
    // 1.
    static QString Update(int id, const QString &caption)
    {
        return QStringLiteral("Result := 'update lang_probe set caption = ''%1'' where id = %2';").arg(caption).arg(id);
    }

    QTemporaryDir folder;
    QStringList notices;
};

TEST_F(LanguageSwitch, TheContainersScriptsRunAndCommitAndTheSameLocaleDoesNothing)
{
    WriteContainer(ProgramFilePath(QStringLiteral("1033.bin")),
                   {{QStringLiteral("1.SQL"), Update(1, QStringLiteral("Banks"))},
                    {QStringLiteral("readme.txt"), Update(2, QStringLiteral("never"))},
                    {QStringLiteral("2.SQL"), Update(2, QStringLiteral("Rates"))}});
    TLanguageSession language = ServiceLanguageSession();
    int reloads = 0;
    language.reloadTree = [&] { ++reloads; };
    SetLanguage(nullptr, 1033, false, language);
    EXPECT_EQ(reloads, 1) << "the tree reads its texts again";
    EXPECT_EQ(InterfaceLocale, 1033);
    EXPECT_EQ(IniLocale(), 1033);
    EXPECT_EQ(Caption(1), QStringLiteral("Banks")) << "seen from another connection: committed";
    EXPECT_EQ(Caption(2), QStringLiteral("Rates"));
    EXPECT_TRUE(notices.isEmpty());

    // Puts the Russian caption back by hand, so a second run of the container would show up as
    // "Banks".
    Direct(QStringLiteral("update lang_probe set caption = 'Банки' where id = 1"));
    SetLanguage(nullptr, 1033, false, ServiceLanguageSession());
    EXPECT_EQ(Caption(1), QStringLiteral("Банки")) << "the current locale runs nothing";

    // keepData (the start) switches the texts only.
    SetLanguage(nullptr, 1049, true, ServiceLanguageSession());
    // The step through 1049 makes this a real change of locale, so only keepData can be what holds
    // the scripts back.
    SetLanguage(nullptr, 1033, true, ServiceLanguageSession());
    EXPECT_EQ(Caption(1), QStringLiteral("Банки"));
}

// The first script succeeds, the second names a missing table and the third is not reached. Since
// no data changed in the end, the tree is not reloaded, but the user gets one notice.
TEST_F(LanguageSwitch, AFailingScriptRollsTheWholeContainerBackAndTellsIt)
{
    WriteContainer(ProgramFilePath(QStringLiteral("1033.bin")),
                   {{QStringLiteral("1.SQL"), Update(1, QStringLiteral("Banks"))},
                    {QStringLiteral("2.SQL"), QStringLiteral("Result := 'update no_such_table set x = 1';")},
                    {QStringLiteral("3.SQL"), Update(2, QStringLiteral("Rates"))}});
    TLanguageSession language = ServiceLanguageSession();
    int reloads = 0;
    language.reloadTree = [&] { ++reloads; };
    SetLanguage(nullptr, 1033, false, language);
    EXPECT_EQ(reloads, 0);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral("Изменение языка|Ошибка. \r\n")))
        << notices.first().toStdString();
    EXPECT_TRUE(notices.first().endsWith(QStringLiteral("|3")));
    EXPECT_EQ(IniLocale(), 1033) << "the locale is switched all the same";

    // Somebody's later commit on the service session must not carry the
    // scripts that ran before the failure.
    session->Commit();
    EXPECT_EQ(Caption(1), QStringLiteral("Банки"));
    EXPECT_EQ(Caption(2), QStringLiteral("Курсы")) << "nothing after the failure ran";

    // A script that does not even run leaves the earlier ones rolled back too.
    notices.clear();
    // Leaves 1033 without running scripts; otherwise the next switch would find 1033 already
    // current and do nothing.
    SetLanguage(nullptr, 1049, true, language);
    // Here the second script is itself malformed, so the failure comes before it yields any SQL.
    WriteContainer(ProgramFilePath(QStringLiteral("1033.bin")),
                   {{QStringLiteral("1.SQL"), Update(1, QStringLiteral("Banks"))},
                    {QStringLiteral("2.SQL"), QStringLiteral("Result := ;")}});
    SetLanguage(nullptr, 1033, false, language);
    EXPECT_EQ(notices.size(), 1);
    session->Commit();
    EXPECT_EQ(Caption(1), QStringLiteral("Банки"));
}

class LocalizeTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        SetInterfaceLanguage(1049);
        MainWindowTest::TearDown();
    }
};

TEST_F(LocalizeTest, CaptionsFollowTheLanguageAndTheToolbarsKeepTheirButtons)
{
    InstallLanguageButtons(window.get());
    QAction *exit = window->Action(QStringLiteral("dxBarButtonExit"));
    QAction *showFilter = window->Action(QStringLiteral("dxBarButtonShowFilter"));
    QToolBar *filter = window->Toolbar(QStringLiteral("BarManagerBar9"));
    const QString russianExit = exit->text();

    // The order matters: the first call changes the current texts, and Localize then copies them
    // to the window. The action and toolbar pointers taken above stay valid because the objects
    // are relabelled in place.
    SetInterfaceLanguage(1033);
    Localize(window.get());
    EXPECT_EQ(exit->text(), QStringLiteral("Exit"));
    EXPECT_EQ(window->Menu(QStringLiteral("dxBarSubItemFile"))->title(), QStringLiteral("File"));
    EXPECT_EQ(window->Action(QStringLiteral("btCloneTree"))->text(), QStringLiteral("Create filter"));
    EXPECT_EQ(filter->windowTitle(), QStringLiteral("Filter"));
    EXPECT_EQ(showFilter->text(), filter->windowTitle()) << "the button still names its toolbar";
    EXPECT_EQ(sMs_Warning, QStringLiteral("Warning"));

    // "Русский" pressed while Russian: no scripts, the captions come back.
    window->Action(QStringLiteral("dxBarLargeButtonRussian"))->trigger();
    EXPECT_EQ(InterfaceLocale, 1049);
    EXPECT_EQ(exit->text(), russianExit);
    EXPECT_EQ(filter->windowTitle(), QStringLiteral("Фильтр"));
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarLargeButtonRussian"))->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("dxBarLargeButtonEnglish"))->isChecked());
    window->Action(QStringLiteral("dxBarLargeButtonRussian"))->trigger();
    EXPECT_EQ(exit->text(), russianExit);
}

TEST_F(LocalizeTest, TheLanguageComboSwitchesOnlyTheKeyboardLayout)
{
    struct RecordingLayouts : IKeyboardLayouts
    {
        TKeyboardLayout Active() override { return 0; }
        void Activate(TKeyboardLayout) override {}
        void ActivateEnglish() override { names << QStringLiteral("english"); }
        void ActivateNamed(const QString &name) override { names << name; }
        QStringList names;
    } layouts;
    SetKeyboardLayouts(&layouts);
    // Runs even if the ASSERT below returns early. Being declared after layouts, the guard resets
    // the pointer before that local object is destroyed.
    const auto restore = qScopeGuard([] { SetKeyboardLayouts(nullptr); });
    InstallLanguageButtons(window.get());
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("brLanguage"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    combo->setCurrentIndex(0);
    // The combo has two layouts, index 1 for English (00000409) and index 0 for Russian
    // (00000419). Index 7 names neither, so it must be ignored and add no third entry.
    SwitchKeyboardLayout(7);
    EXPECT_EQ(layouts.names, (QStringList{QStringLiteral("00000409"), QStringLiteral("00000419")}));
    EXPECT_EQ(InterfaceLocale, 1049) << "the interface language stays";
}

class DeveloperModeTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        InstallDeveloperMode(window.get());
    }
    void TearDown() override
    {
        DeveloperMode = false;
        MainWindowTest::TearDown();
    }
    void StoreCode(const QString &form)
    {
        TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("DeveloperCode"), form);
        ini.UpdateFile();
    }
    // Plays the prompt: counts the call, fills in the code and returns the chosen answer. The code
    // is filled in even with mrCancel, so a cancelled prompt holding the right code must be
    // rejected by its answer alone.
    TDeveloperCodePrompt Typing(const QString &code, int answer = mrOk)
    {
        return [this, code, answer](QString &value) {
            ++prompts;
            value = code;
            return answer;
        };
    }
    // isHidden tells whether the label itself was hidden. isVisible would also be false while the
    // window is not on screen, whatever the mode.
    bool StatusShown() const { return !window->findChild<QLabel *>(QStringLiteral("biIsQrbAdmin"))->isHidden(); }
    bool DeveloperMenuShown() const
    {
        return window->findChild<QMenu *>(QStringLiteral("miDeveloper"))->menuAction()->isVisible();
    }
    int prompts = 0;
};

TEST_F(DeveloperModeTest, OnlyTheInstallationsCodeSwitchesItOnAndOffAsksNothing)
{
    StoreCode(EncodeDeveloperCode(QStringLiteral("qwer42")));
    EXPECT_FALSE(StatusShown());
    EXPECT_FALSE(DeveloperMenuShown());

    SwitchDeveloperMode(window.get(), Typing(QStringLiteral("qwer42"), mrCancel));
    EXPECT_FALSE(DeveloperMode) << "a cancelled prompt ends the command";
    try {
        SwitchDeveloperMode(window.get(), Typing(QStringLiteral("qwer43")));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный пароль."));
    }
    EXPECT_FALSE(DeveloperMode);

    SwitchDeveloperMode(window.get(), Typing(QStringLiteral("qwer42")));
    EXPECT_TRUE(DeveloperMode);
    EXPECT_TRUE(IsAdministrator()) << "the developer counts as administrator";
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarButtonQRBAdmin"))->isChecked());
    EXPECT_TRUE(StatusShown());
    EXPECT_TRUE(DeveloperMenuShown());

    // This prompt would be counted if it were opened, so an unchanged number proves that switching
    // off did not ask.
    const int asked = prompts;
    SwitchDeveloperMode(window.get(), Typing(QString()));
    EXPECT_EQ(prompts, asked) << "switching off asks nothing";
    EXPECT_FALSE(DeveloperMode);
    EXPECT_FALSE(StatusShown());
}

// The right code is typed each time, so the refusal comes from how it is stored. Neither the plain
// code nor the output of the two other encoders passes for that of EncodeDeveloperCode.
TEST_F(DeveloperModeTest, WithoutAProperlyKeptCodeItStaysOff)
{
    const QString code = QStringLiteral("qwer42");
    for (const QString &stored : {QString(), code, EncodeConstValue(code), ScrambleUserPassword(code)}) {
        StoreCode(stored);
        EXPECT_THROW(SwitchDeveloperMode(window.get(), Typing(code)), Exception) << stored.toStdString();
        EXPECT_FALSE(DeveloperMode);
    }
}

} // namespace
