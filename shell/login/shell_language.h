#pragma once

#include <QString>

#include <functional>

class TMainForm;

// What a language switch does with the database: runs one script of the
// locale container on the service session, then commits or rolls back. The
// shell points it at the service session; tests at their own.
struct TLanguageSession
{
    std::function<void(const QString &entry, const QString &script)> runScript;
    std::function<void()> commit;
    std::function<void()> rollback;
    // After the commit: the tree's data-side texts read again (node names).
    std::function<void()> reloadTree;
};
// The service session's runner (each script gives SQL that is executed with
// the user-group class as context).
TLanguageSession ServiceLanguageSession();

// Switches the interface language (1049 Russian, 1033 English): nothing for
// the current one; the buttons "Русский"/"Английский", "Settings.ini"
// [Main] "Locale", and unless keepData the ".SQL" entries of the locale
// container ("1033.bin" beside the program) run and commit, the task tree
// reloaded. A failing script rolls the whole container back and shows the
// tray notice "Изменение языка".
void SetLanguage(TMainForm *window, int locale, bool keepData, const TLanguageSession &session);
// Puts every caption of the main window and the tree's pop-up into the
// current language (the translation file, else the built-in English text;
// Russian falls back to the window's own captions), the toolbars taking
// their buttons' new captions, then the shared message texts.
void Localize(TMainForm *window);
// The two language buttons of the menu "Язык" and the bar combo "Язык",
// which only switches the keyboard layout.
void InstallLanguageButtons(TMainForm *window, const TLanguageSession &session = ServiceLanguageSession());
// The combo's value: 0 the Russian layout, 1 the US English one; others nothing.
void SwitchKeyboardLayout(int value);
