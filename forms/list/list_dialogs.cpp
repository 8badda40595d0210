/*
 * Asks the user for names and files on behalf of list forms, with Qt's stock dialogs unless others
 * are installed. Callers reach the dialogs through ListFileDialogs(), which looks at the shared
 * pointer in Slot() on each call, so a replacement takes effect at once.
 */
#include "list_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

namespace {

class TQtListFileDialogs : public IListFileDialogs
{
public:
    bool InputText(QWidget *owner, const QString &caption, const QString &prompt, QString &value) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    }

    QString SaveFile(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex) override
    {
        return SaveFileIn(owner, caption, filter, filterIndex, QString());
    }

    QString SaveFileIn(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex,
                       const QString &start) override
    {
        // "text|pattern|text|pattern" as Qt's "text (pattern);;..." filters.
        const QStringList parts = filter.split(QLatin1Char('|'));
        // Patterns come in pairs: "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A last piece
        // without a partner is dropped.
        QStringList filters;
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << parts.at(i) + QStringLiteral(" (") + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        QString selected;
        const QString file =
            QFileDialog::getSaveFileName(owner, caption, start, filters.join(QStringLiteral(";;")), &selected);
        // When the reported filter is not in the list, indexOf gives -1, which is raised to 0 and
        // returned as 1; the second filter has index 1 and is returned as 2.
        filterIndex = qMax(0, int(filters.indexOf(selected))) + 1;
        return file;
    }

    QString OpenZip(QWidget *owner) override
    {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("Zip (*.zip)"));
    }

    void OpenFile(const QString &fileName) override { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }
};

// Returns the pointer by reference so that the setter can write through it. The installed object
// is not owned here.
IListFileDialogs *&Slot()
{
    static IListFileDialogs *dialogs = nullptr;
    return dialogs;
}

} // namespace

void SetListFileDialogs(IListFileDialogs *dialogs)
{
    Slot() = dialogs;
}

IListFileDialogs &ListFileDialogs()
{
    static TQtListFileDialogs defaults;
    // Passing null to SetListFileDialogs brings the defaults back.
    return Slot() ? *Slot() : defaults;
}
