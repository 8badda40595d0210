#pragma once

// One statement file loaded by hand into an open card-payment document: a
// BPS fixed-width file into a document of the BPS process, an ERIP register
// into a document of the ERIP process. The lines are posted one by one, so
// those posted before an error stay in the document; the caller shows the
// report lines in its message window and reloads the lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TpdFinMoneyDoc2CrCheck;

enum class CardStatementKind
{
    None,
    Bps,
    Erip
};

// Which statement the document takes, by its business process and the
// process settings.
CardStatementKind CardStatementKindOf(TpdFinMoneyDoc2CrCheck *doc);

// Loads the bytes of the file fileName into doc. Returns the report lines;
// none when the file is empty (nothing loaded). Raises the mismatch of the
// statement date or currency before any line is added.
QStringList LoadBpsStatement(TpdFinMoneyDoc2CrCheck *doc, const QString &fileName, const QByteArray &data);
QStringList LoadEripStatement(TpdFinMoneyDoc2CrCheck *doc, const QString &fileName, const QByteArray &data);
