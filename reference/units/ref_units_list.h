/*
 * Declares the two grid forms, for units and for their ratios; the ratio form also overrides its
 * list behaviour and its creation step.
 */
#pragma once

// List forms of units of measure and of their ratios.

#include "form_ref_grid.h"

class TFormEDIZ : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormEDIZ, TFormBaseCxGridNSI)

public:
    explicit TFormEDIZ(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 7011; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormEdizRecalc : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormEdizRecalc, TFormBaseCxGridNSI)

public:
    explicit TFormEdizRecalc(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    // The ratio dialog returns the same tree number, as the unit dialog does for the unit list.
    static int GetTreeID() { return 7012; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    // Defined in the source file, so CreateBehaviour must be too.
    class TBehaviour;
};

void RegisterUnitLists();
