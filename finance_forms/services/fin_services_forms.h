#pragma once

// The books of works and services: the folder tree of received services
// and works, and the list of rendered services.

#include "form_base_spr.h"
#include "form_ref_grid.h"

class TFormFinRaboty : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormFinRaboty, TFormBaseSpr)

public:
    explicit TFormFinRaboty(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 12063; }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The root folder of an empty book gets the code 1.
    bool NumbersNewItems() const override { return true; }

private:
    // A new row takes the next code of its folder.
    void NumberNewRow(TDataSet *data);
};

class TFormFinUslugi : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinUslugi, TFormBaseCxGridNSI)

public:
    explicit TFormFinUslugi(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 12034; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

// Both books in the form registry under their captions.
void RegisterServiceForms();
