#pragma once

// List forms of the inventory's small books: write-off reasons (13008) and
// extra-loss coefficients (13016), both edited in the grid.

#include "form_head_db_grid.h"
#include "form_ref_grid.h"
#include "inventory_schema.h"

class TFormTmcReasonWoff : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTmcReasonWoff, TFormBaseEQGrid)

public:
    explicit TFormTmcReasonWoff(QWidget *owner = nullptr);
    static int GetTreeID() { return 13008; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormTmcKoefDopParams : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormTmcKoefDopParams, TFormBaseCxGridNSI)

public:
    explicit TFormTmcKoefDopParams(QWidget *owner = nullptr);
    static int GetTreeID() { return 13016; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// The forms of these books in the form registry; safe to call again.
void RegisterTmcBookForms();
