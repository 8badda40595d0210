/*
 * Switches the interface language of the main window and, where a locale container exists, the
 * texts kept in the database. A language button calls SetLanguage, which changes the shared
 * InterfaceLocale, saves it and runs the container's scripts through a TLanguageSession; Localize
 * then renames the window's items. CaptionFor and SetButtonStates read InterfaceLocale, so the
 * locale has to change before they run. Each item's first caption is kept on the item itself,
 * which lets Russian return without a translation. The language combo on the toolbar is separate
 * and changes just the keyboard layout.
 */
#include "login/shell_language.h"

#include "login/shell_config.h"
#include "login/shell_login.h"
#include "main_window/shell_main_window.h"
#include "../public/shell_users.h"
#include "main_window/shell_window_memory.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "editors/qrb_base.h"
#include "lang_texts.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>

namespace {

// The main window's items with their built-in English captions.
const char *const EnglishCaptions[][2] = {
    {"dxBarDateBeg", "From"},
    {"dxBarDateEnd", "To"},
    {"dxBarWarkDate", "Today"},
    {"dxBarCurrencyKursLastDat", "Exchange rates"},
    {"dxBarSubItemFile", "File"},
    {"dxBarButtonConnect", "Log off"},
    {"dxBarButtonChangeBD", "Reconnect"},
    {"btChangePass", "Change password"},
    {"dxBarButtonExit", "Exit"},
    {"dxBarSubItemForDocs", "Documents settings"},
    {"dxBarSubItemSettings", "Settings"},
    {"dxBarOrg", "Printing"},
    {"dxBarSubItemToolBar", "Toolbar"},
    {"dxBarButtonShowTree", "DB Tree"},
    {"dxBarButtonShowBase", "Log on/Log off"},
    {"dxBarButtonShowTable", "Grid"},
    {"dxBarButtonShowWindow", "Windows customization"},
    {"dxBarButtonShowFilter", "Filter"},
    {"dxBarButtonLoadDetails", "Default settings"},
    {"dxBarSubItemLanguage", "Language"},
    {"dxBarLargeButtonRussian", "Russain"},
    {"dxBarLargeButtonEnglish", "English"},
    {"dxIEView", "View"},
    {"dxBarSetTree", "Go to tree"},
    {"dxBarSetWindow", "Go to window"},
    {"dxBarSubItemWindows", "Windows"},
    {"dxBarButtonTreeView", "Show/Hide tree"},
    {"dxBarButtonCascade", "Cascade"},
    {"dxBarButtonVert", "Vertical order"},
    {"dxBarButtonHoriz", "Horizontal order"},
    {"dxBarButtonMinimize", "Minimize"},
    {"dxBarButtonCloseAll", "Close all"},
    {"dxBarMailIn", "Sheduler"},
    {"dxBarProcUpdate", "Other"},
    {"dxBarSubItemAdmin", "Administration"},
    {"dxBarSubItemDebug", "Debug"},
    {"dxBarMonitor", "Monitoring"},
    {"dxBarObjectsCount", "Objects counter"},
    {"dxBarObjectsShow", "Objects list"},
    {"dxBarSubItemUpdates", "Updates"},
    {"dxBarButtonUpdateDB", "Database (manual)"},
    {"dxBarButtonQRBAdmin", "Developer\"s password"},
    {"dxBarSubItemAdminSettings", "Settings"},
    {"btLoadSet", "Load settings"},
    {"btSaveSet", "Save settings"},
    {"dxBarButtonStyle", "Styles"},
    {"dxBarButtonUpdate", "Sheduler"},
    {"dxBarConst", "Module settings"},
    {"dxBarSubItemHelp", "Help"},
    {"dxBarHelpMain", "Help topics"},
    {"dxBarSubItemHelpUpdates", "Check updates"},
    {"dxBarCheckUpdateDB", "Database"},
    {"dxBarCheckUpateRep", "Reports"},
    {"dxBarCheckUpdatePrg", "Application"},
    {"dxBarAbout", "About"},
    // the tree's pop-up menu
    {"pmAddMenu", "Add"},
    {"btAdd", "Node"},
    {"btAddFromDict", "From list"},
    {"btAddReport", "Report"},
    {"btAddNsi", "Dictionary"},
    {"miTreeDelete", "Delete node"},
    {"btEdit", "Properties"},
    {"pmFind", "Find"},
    {"miExport", "Export"},
    {"btExportFile", "Export to file"},
    {"miImport", "Import"},
    {"btImportFile", "Import from file"},
    {"aRefresh", "Refresh"},
    {"btProcess", "Buisness operations"},
    {"btCopyTree", "Copy node"},
    {"btPasteTree", "Paste node"},
    {"btCloneTree", "Create filter"},
};

// The toolbars that take the captions of their show/hide buttons.
const char *const ToolbarButtons[][2] = {{"BarTree", "dxBarButtonShowTree"},
                                         {"BarBase", "dxBarButtonShowBase"},
                                         {"BarGrid", "dxBarButtonShowTable"},
                                         {"BarWindowControl", "dxBarButtonShowWindow"},
                                         {"BarManagerBar9", "dxBarButtonShowFilter"}};

// Name of the dynamic property in which an item carries its first caption.
const char *const RussianCaptionProperty = "russianCaption";

// Picks a caption in three steps: a non-empty translation, the window's own caption for locale
// 1049, the English text. For "dxBarSubItemFile" the translation key is "sdxBarSubItemFile". A
// locale other than 1049 with no translation therefore shows English.
QString CaptionFor(const QString &name, const QString &english, const QString &russian)
{
    QString text;
    if (FindTranslation(QStringLiteral("s") + name, text) && !text.isEmpty())
        return text;
    return InterfaceLocale == 1049 && !russian.isEmpty() ? russian : english;
}

// Sets a caption, remembering the window's own (Russian) one the first time.
template<typename Item, typename Get, typename Set>
void Recaption(Item *item, const QString &name, const QString &english, Get get, Set set)
{
    // Saved once only. Without this test a second switch would store the caption shown at that
    // moment: after "Файл" became "File", "File" would be kept as the Russian one.
    if (!item->property(RussianCaptionProperty).isValid())
        item->setProperty(RussianCaptionProperty, get(item));
    set(item, CaptionFor(name, english, item->property(RussianCaptionProperty).toString()));
}

// A locale other than 1049 and 1033 leaves both buttons unchecked. Setting the check from code
// does not emit triggered, the signal the buttons act on, so this cannot start another switch.
void SetButtonStates(TMainForm *window)
{
    if (QAction *russian = window->Action(QStringLiteral("dxBarLargeButtonRussian")))
        russian->setChecked(InterfaceLocale == 1049);
    if (QAction *english = window->Action(QStringLiteral("dxBarLargeButtonEnglish")))
        english->setChecked(InterfaceLocale == 1033);
}

void RunLocaleContainer(TMainForm *window, int locale, const TLanguageSession &session)
{
    const QString container = ProgramFilePath(QString::number(locale) + QStringLiteral(".bin"));
    // A locale without a container is normal: no script runs and nothing is committed.
    if (!QFileInfo::exists(container))
        return;
    try {
        TKorvelBin bin;
        bin.LoadFromFile(container);
        for (int i = 0; i < bin.GetCount(); ++i) {
            // The match is case-sensitive, and entries without ".SQL" in their key are passed
            // over. The scripts run in the container's order.
            if (bin.KeyAt(i).contains(QLatin1String(".SQL")))
                session.runScript(bin.KeyAt(i), bin.ValueAt(i));
        }
        // One commit for the whole container, so either every script takes effect or none. The
        // trees are read after it and so show the new texts.
        session.commit();
        // This member may be empty, and ServiceLanguageSession leaves it so. The other three are
        // called without a test and must be set.
        if (session.reloadTree)
            session.reloadTree();
        if (window)
            window->LoadTaskTree(TObjectID());
    } catch (const Exception &error) {
        // The scripts that ran before the failure must not wait in the open
        // transaction for somebody else's commit.
        Guarded([&] { session.rollback(); });
        ShowTrayHint(QStringLiteral("Изменение языка"), QStringLiteral("Ошибка. \r\n") + error.message(), 3);
    }
}

} // namespace

TLanguageSession ServiceLanguageSession()
{
    TLanguageSession session;
    session.runScript = [](const QString &entry, const QString &script) {
        // Looked up on each call rather than captured, so a runner stored in a button keeps
        // working after a new log-in has replaced the service session.
        TDMSession *service = ServiceSession();
        if (!service)
            throw Exception(QStringLiteral("Нет сервисной сессии"));
        // The entry is a script whose result is the SQL to execute; a blank result means there is
        // nothing to do for this entry and is not an error.
        const QString sql = RunSQLScriptText(script, QVariant(), QVariant());
        if (sql.trimmed().isEmpty())
            return;
        TSQLQuery query;
        service->GetDMObjectForClass(&TpdUserGroup::Class())->ExecQuery(&query, sql, entry);
    };
    // With no service session, commit and rollback do nothing, whereas running a script raises.
    session.commit = [] {
        if (TDMSession *service = ServiceSession())
            service->Commit();
    };
    session.rollback = [] {
        if (TDMSession *service = ServiceSession())
            service->Rollback();
    };
    return session;
}

// Changes the locale, the buttons, the settings and the database texts, but not the captions: the
// caller runs Localize afterwards.
void SetLanguage(TMainForm *window, int locale, bool keepData, const TLanguageSession &session)
{
    if (locale == InterfaceLocale)
        return;
    SetInterfaceLanguage(locale);
    if (window)
        SetButtonStates(window);
    TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("Locale"), locale);
    // Guarded, so that a settings file that cannot be written does not stop the switch. It is
    // saved before the scripts run, and a failing script does not take the new language back.
    Guarded([&] { ini.UpdateFile(); });
    if (!keepData)
        RunLocaleContainer(window, locale, session);
}

void Localize(TMainForm *window)
{
    if (!window)
        return;
    // A name is looked for among the menus first and then among the actions; one found in neither
    // is skipped.
    for (const auto &[name, english] : EnglishCaptions) {
        const QString itemName = QLatin1String(name);
        const QString text = QString::fromUtf8(english);
        if (QMenu *menu = window->Menu(itemName)) {
            Recaption(
                menu, itemName, text, [](QMenu *m) { return m->title(); },
                [](QMenu *m, const QString &t) { m->setTitle(t); });
        } else if (QAction *action = window->Action(itemName)) {
            Recaption(
                action, itemName, text, [](QAction *a) { return a->text(); },
                [](QAction *a, const QString &t) { a->setText(t); });
        }
    }
    // The show/hide buttons are the toolbars' own: the toolbar takes the
    // caption and its button follows, so the buttons keep finding their bars.
    for (const auto &[barName, buttonName] : ToolbarButtons) {
        QToolBar *bar = window->Toolbar(QLatin1String(barName));
        if (!bar)
            continue;
        // The toolbar borrows the English text listed under its button's name: "BarGrid" goes with
        // "dxBarButtonShowTable" and gets "Grid". The Russian text is still the toolbar's own
        // first title.
        QString english;
        for (const auto &[name, text] : EnglishCaptions) {
            if (QLatin1String(name) == QLatin1String(buttonName))
                english = QString::fromUtf8(text);
        }
        Recaption(
            bar, QLatin1String(buttonName), english, [](QToolBar *b) { return b->windowTitle(); },
            [](QToolBar *b, const QString &t) { b->setWindowTitle(t); });
    }
    LocalizeMessageTexts();
}

void SwitchKeyboardLayout(int value)
{
    if (value == 0)
        ActivateNamedLayout(QStringLiteral("00000419"));
    else if (value == 1)
        ActivateNamedLayout(QStringLiteral("00000409"));
}

void InstallLanguageButtons(TMainForm *window, const TLanguageSession &session)
{
    QMenu *language = window->Menu(QStringLiteral("dxBarSubItemLanguage"));
    // Without the language menu there is no place for the buttons; an existing Russian button
    // means they were installed already, and a second call adds nothing.
    if (!language || window->Action(QStringLiteral("dxBarLargeButtonRussian")))
        return;
    for (const auto &[name, text, locale] : {std::tuple{"dxBarLargeButtonRussian", "Русский", 1049},
                                             std::tuple{"dxBarLargeButtonEnglish", "Английский", 1033}}) {
        auto *button = new QAction(QString::fromUtf8(text), window);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        language->addAction(button);
        // A copy, because a lambda cannot portably capture a structured binding.
        const int target = locale;
        // The session is captured by value: the default argument is a temporary that is gone once
        // this function returns.
        QObject::connect(button, &QAction::triggered, window, [window, target, session] {
            Guarded([&] {
                const TToolbarUpdateLock lock(window);
                SetLanguage(window, target, false, session);
                // Needed when the current language is clicked. Qt has already unchecked the button
                // by then and SetLanguage returns at once, so this puts the check mark back.
                SetButtonStates(window);
                Localize(window);
            });
        });
    }
    SetButtonStates(window);

    if (QToolBar *bar = window->Toolbar(QStringLiteral("BarTree"))) {
        auto *combo = new QComboBox(bar);
        combo->setObjectName(QStringLiteral("brLanguage"));
        combo->setToolTip(QStringLiteral("Язык"));
        combo->addItem(QStringLiteral("Русский"), 0);
        combo->addItem(QStringLiteral("Английский"), 1);
        // Connected after the items are added: the first item moves the index from -1 to 0, and an
        // earlier connection would switch the keyboard while the window is being built.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo](int index) {
            Guarded([&] { SwitchKeyboardLayout(combo->itemData(index).toInt()); });
        });
        bar->addWidget(combo);
    }
}
