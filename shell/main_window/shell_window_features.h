#pragma once

class TShellStartup;

// The main window's memory of the user's windows, the layout folder, help,
// the language switch, developer mode and the web message window, wired
// into the start-up's hooks and the window's menus.
void InstallWindowFeatures(TShellStartup *startup);
