#pragma once

// Sending bank statements to the exchange web service: every statement that
// waits in one of the conditions of BANK_MONEY_DOC_SEND goes as one XML file
// in a password-protected zip archive, and the service's answer moves it on
// (the condition named by the answer, or BANK_MONEY_DOC_ERROR).

#include "fw_dm.h"

#include <QString>
#include <QStringList>

class TpdBankMoneyDoc;
class TXmlNode;

// The condition filter of "CreateByStatus" for the ids of
// BANK_MONEY_DOC_SEND ("0 = 0" when none is usable). Only whole numbers go
// into the SQL text; the other values are left out and listed in rejected.
struct TBankSendFilter
{
    QString filter;
    QStringList rejected;
};
TBankSendFilter BankSendFilter(const QString &conditionIds);

// The document of one statement as the service takes it; every id is
// followed by dbNumber.
TXmlNode BankStatementDocument(TpdBankMoneyDoc *statement, const QString &dbNumber);

// The name for a copy of an archive in folder: base + suffix, or, when that
// is taken, base + "_1" + suffix, "_2", ...
QString FreeArchiveName(const QString &folder, const QString &base, const QString &suffix);

// Sends the statements of the session (its transaction holds the statements'
// changes; internal messages go through the job session). Failures are told
// by internal messages and end the run silently. The cancel flag is passed on
// but not consulted.
void SendBankStatementsToWeb(TDMSession *session, const QString &url, const QString &folder, bool &cancel,
                             const TDMSession::TProgressEvent &progress);
