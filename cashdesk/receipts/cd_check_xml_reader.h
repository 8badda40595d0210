#pragma once

// Reading a receipt file into plain values, before anything is stored: the
// whole file is checked first, so that a refused file leaves nothing half
// stored. Depends on the framework only (the fuzzing target builds it
// alone).

#include "fw_types.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TFinCheckXmlPay
{
    QString docNum;
    QString docName;
    // Already crossed over: the file's info2 and info1.
    QString info1;
    QString info2;
    QString typeFile;
    // The document's ticket element of the pay's index; empty without.
    QString ticket;
    double psum = 0;
};

struct TFinCheckXmlDocument
{
    QString typeOper;
    QString typeOpl;
    QString currency;
    double numCheck = 0;
    double accepted = 0;
    double course = 0;
    // Every line's date; the empty date when the text is none.
    TDateTime lineDate;
    QList<TFinCheckXmlPay> pays;
};

// The receipts of a file named fileName (named in the refusals). A text
// that is not XML or brings a document type declaration, a document of
// another type than "check" and a negative pay are refused.
QList<TFinCheckXmlDocument> ReadFinCheckXml(const QByteArray &data, const QString &fileName);
