#pragma once

#include <QString>

#include <functional>

class TMainForm;

// The installation's developer code: only its salted slow hash is kept, in
// "Settings.ini" [Main] "DeveloperCode" (made by EncodeDeveloperCode). An
// installation without one cannot switch developer mode on.
QString DeveloperCodeForm();
QString EncodeDeveloperCode(const QString &code);

// The prompt for the code: answers mrOk with the text typed.
using TDeveloperCodePrompt = std::function<int(QString &code)>;
TDeveloperCodePrompt DefaultDeveloperCodePrompt();

// "QRB Admin": switching on asks for the code ("Введите пароль") and refuses
// a wrong one with "Неверный пароль."; switching off asks nothing.
void SwitchDeveloperMode(TMainForm *window, const TDeveloperCodePrompt &prompt);
// Shows "Режим разработчика" in the status bar and the tree pop-up's
// "Разработчик" exactly while developer mode is on.
void ApplyDeveloperMode(TMainForm *window);
// The status item and the button, made once for the window.
void InstallDeveloperMode(TMainForm *window);
