#pragma once

// The reading half of the purchases book's tax file, apart from the
// database: what a file holds, checked, before anything is stored. Built
// into the fuzzing target on its own.

#include "fw_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TBookPurchasesRow
{
    // 0 for an empty or foreign code, else 1 to 5.
    int kodOper = 0;
    TDateTime buyDat;
    TDateTime docDat;
    QString docNum;
    TDateTime customDat;
    QString customNum;
    TDateTime ndsDat;
    QString ndsNum;
    TDateTime ndsPayDat;
    QString salerName;
    QString salerUnn;
    double psumAll = 0;
    double psumNds20 = 0;
    double psumNds10 = 0;
    double psumNdsRetail = 0;
};

struct TBookPurchasesFile
{
    enum TKind
    {
        // Not XML, a document type declaration, no root, another root.
        Unrecognised,
        // A root named "error": errorText is its first child's "text".
        ErrorAnswer,
        Book
    };
    TKind kind = Unrecognised;
    QString errorText;
    // The root's payer number, as written.
    QString unp;
    // Why the header cannot be taken (a missing element, a number that is no
    // integer); empty when it can. Reported after the payer is checked.
    QString headerError;
    int month = 0;
    int year = 0;
    // The number: its text as written and its value (0 when no number).
    QString numText;
    double num = 0;
    int numAll = 0;
    // Any kind other than "OTD".
    bool consolidated = false;
    QList<TBookPurchasesRow> rows;
};

TBookPurchasesFile ParseBookPurchasesXml(const QByteArray &data);
