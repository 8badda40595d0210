#pragma once

// The windows a grid list form opens besides its own questions: the name of
// a sheet, the file of an export or an import, and opening an exported
// file. The defaults show Qt's dialogs; tests install their own answers.

#include <QString>
#include <QtGlobal>

class QWidget;

class IListFileDialogs
{
public:
    virtual ~IListFileDialogs() = default;
    // An input box; false when cancelled.
    virtual bool InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &value) = 0;
    // A save dialog with a filter of "text|pattern|..." pairs: the chosen
    // file and the number of the chosen pair (from 1); empty when cancelled.
    virtual QString SaveFile(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex) = 0;
    // The same, starting in a folder or with a file name proposed (a path
    // ending in a separator is a folder).
    virtual QString SaveFileIn(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex,
                               const QString &start)
    {
        Q_UNUSED(start);
        return SaveFile(owner, caption, filter, filterIndex);
    }
    // An archive of the exchange import; empty when cancelled.
    virtual QString OpenZip(QWidget *owner) = 0;
    // Opens a file with the desktop's default program.
    virtual void OpenFile(const QString &fileName) = 0;
};

void SetListFileDialogs(IListFileDialogs *dialogs);
IListFileDialogs &ListFileDialogs();
