#pragma once

// The program's pictures come from one freedesktop icon theme, named here and
// installed with the program. The desktop's own theme is used when it has
// one; without one (a bare X server, the offscreen platform) the program
// sets its own, and the desktop's theme falls back to it for names it lacks.
// A missing picture leaves a command with its caption alone.

#include <QByteArray>
#include <QIcon>
#include <QString>

class QAction;
class QWidget;

// The theme the program brings: "breeze".
extern const QString ProgramIconTheme;

// Sets the theme once, as said above; every other call here does it first.
void InitIconTheme();

// The theme's picture of a freedesktop name; null when the theme lacks it.
QIcon ThemeIcon(const QString &name);

// Gives the action the theme's picture of the name; an action whose picture
// is missing keeps its caption only. True when a picture was found.
bool SetActionIcon(QAction *action, const QString &iconName);

// The picture name of a command of the forms, by the command's object name
// ("aInsert", "aDelete", "qrbCondition", …); empty for a command without one.
QString CommandIconName(const QString &commandName);

// Every command of the form (its actions, named as above) gets its picture,
// unless it has one already, and the form's toolbars show the picture above
// the caption, as the forms' image buttons do.
void ApplyFormIcons(QWidget *form);

// The theme's picture of a name as PNG data of the given size; empty when
// the theme lacks it or no GUI application exists to draw it.
QByteArray ThemeIconPng(const QString &name, int size = 16);
