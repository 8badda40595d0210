#pragma once

// The reference books of works: work types (18000), works (18001, with the
// discount references of the current work docked under the grid) and the
// price types (19100).

#include "form_ref_grid.h"

#include <memory>

class TDetailAdapter;

class TFormFinEntTypeRaboty : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntTypeRaboty, TFormBaseCxGridNSI)

public:
    explicit TFormFinEntTypeRaboty(QWidget *owner = nullptr);
    static int GetTreeID() { return 18000; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormFinEntRaboty : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntRaboty, TFormBaseCxGridNSI)

public:
    explicit TFormFinEntRaboty(QWidget *owner = nullptr);
    ~TFormFinEntRaboty() override;
    static int GetTreeID() { return 18001; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The docked discount references of the current work; null before the
    // form is shown.
    TDetailAdapter *DiscountAdapter() const { return m_discounts.get(); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    std::unique_ptr<TDetailAdapter> m_discounts;
};

class TFormFinEntTypeCost : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntTypeCost, TFormBaseCxGridNSI)

public:
    explicit TFormFinEntTypeCost(QWidget *owner = nullptr);
    static int GetTreeID() { return 19100; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
};

// The forms in the form registry; safe to call again.
void RegisterWorkForms();
