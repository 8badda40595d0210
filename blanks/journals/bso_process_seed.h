#pragma once

// The rows a new database needs for one business process of a blank journal:
// its numbering, the process on the journal's node with its dialog, an
// optional close procedure and the printed form.

#include <QString>

struct TBsoProcessSeed
{
    qint64 id = 0;
    QString kod;
    QString name;
    QString pdClass;
    QString form;
    int node = 0;
    // No close entry when empty.
    QString closeProc;
    QString printCaption;
    QString printForm;
};

QString BsoProcessSeedSQL(const TBsoProcessSeed &seed);
