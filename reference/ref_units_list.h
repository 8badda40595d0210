#pragma once

// List forms of units of measure and of their ratios.

#include "ref_nsi_list.h"

class TFormEDIZ : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormEDIZ, TFormNsiList)

public:
    explicit TFormEDIZ(QWidget *owner = nullptr);
    static int GetTreeID() { return 7011; }
    static QString GetRevision() { return TFormNsiList::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormEdizRecalc : public TFormNsiList
{
    Q_OBJECT
    FORM_CLASS(TFormEdizRecalc, TFormNsiList)

public:
    explicit TFormEdizRecalc(QWidget *owner = nullptr);
    static int GetTreeID() { return 7012; }
    static QString GetRevision() { return TFormNsiList::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    // 1: the ratios whose numerator unit is the filter value.
    TPDList *CreateNumberedList() override;
};

void RegisterUnitLists();
