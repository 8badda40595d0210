#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

// The source tree the tests were built from, for the data files they read
// there. The build writes it beside the test programs' folders rather than
// into their compile flags, so that no unit's compile depends on where the
// tree was cloned and a second clone finds every unit in the compiler cache.
inline QString SourceFolder()
{
    static const QString folder = [] {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/../source_folder.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }();
    return folder;
}
