#pragma once

// The price types ("Типы цен") and the service rates ("Расценки за услуги")
// lists.

#include "form_head_db_grid.h"
#include "form_ref_grid.h"

class TFormFinTypeCost : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinTypeCost, TFormBaseNSI)

public:
    explicit TFormFinTypeCost(QWidget *owner = nullptr);
    static int GetTreeID() { return 12083; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// Each rate's service, currency and price type are picked in their columns
// from the reference books of services (12034), currencies (6009) and price
// types (12033).
class TFormFinUslugiCost : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinUslugiCost, TFormBaseEQGrid)

public:
    explicit TFormFinUslugiCost(QWidget *owner = nullptr);
    static int GetTreeID() { return 12080; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// The two lists in the form registry; safe to call again.
void RegisterServiceRateForms();
