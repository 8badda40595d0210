#pragma once

// List forms of the small finance books: discount types (19137),
// foundations (12014) and the folder tree of primary-document line types
// (12001).

#include "form_base_spr.h"
#include "form_ref_grid.h"

class TFormFinDiscountType : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinDiscountType, TFormBaseCxGridNSI)

public:
    explicit TFormFinDiscountType(QWidget *owner = nullptr);
    static int GetTreeID() { return 19137; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // A discount type without a kind is refused before the book's own checks.
    void FormCreate() override;
    // The kind column's drop-down gets the kind texts, the empty one first.
    void FormShow() override;

private:
    class TBehaviour;
};

class TFormFinFoundation : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormFinFoundation, TFormBaseCxGridNSI)

public:
    explicit TFormFinFoundation(QWidget *owner = nullptr);
    static int GetTreeID() { return 12014; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.3$"); }

protected:
    // The code column stays hidden whatever the base shows.
    void FormShow() override;
    // The window opens in the middle of the place it opens in.
    void showEvent(QShowEvent *event) override;

private:
    bool m_centred = false;
};

class TFormPrimaryDocArticle : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormPrimaryDocArticle, TFormBaseSpr)

public:
    explicit TFormPrimaryDocArticle(QWidget *owner = nullptr);
    static int GetTreeID() { return 12001; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The root folder of an empty book gets the code 1.
    bool NumbersNewItems() const override { return true; }
};

// The forms of these books in the form registry; safe to call again.
void RegisterSmallFinanceForms();
