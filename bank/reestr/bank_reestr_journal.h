/*
 * Declares the journal form for registers, which reports tree node 46002, and the function that
 * adds it to the form registry.
 */
#pragma once

// The journal of registers of payment requests.

#include "journal/flow_journal_db.h"

class TFormBankReestr : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBankReestr, TFormFlowDoc2)

public:
    explicit TFormBankReestr(QWidget *owner = nullptr);
    static int GetTreeID() { return 46002; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision();
};

void RegisterBankReestrJournal();
