#pragma once

// The blank cards: read-only lists of the stock. Three show the packs of the
// first generation present at a day beyond any real date (all holders,
// holders without a department, departments); one shows the free packs of
// the second generation, which the second-generation dialogs also open as
// reference book 10003 to pick a line's source pack. The pack frame shows
// the packs of the second generation inside other forms.

#include "form_head_db_grid.h"
#include "frames/frame_base_cx_grid.h"
#include "list/form_base_cx_grid.h"

class TFormBsoCard : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBsoCard, TFormBaseEQGrid)

public:
    explicit TFormBsoCard(QWidget *owner = nullptr);
    static int GetTreeID() { return 10003; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The columns after the first five.
    virtual void AddHolderColumns();
    // The stock list of the card (list 11).
    virtual TPDList *CreateStockList(TFWObject *session);
    // The captions and fields of the columns, from the card's constructor.
    void Build();
};

class TFormBsoCardOrg : public TFormBsoCard
{
    Q_OBJECT
    FORM_CLASS(TFormBsoCardOrg, TFormBsoCard)

public:
    explicit TFormBsoCardOrg(QWidget *owner = nullptr);
    static int GetTreeID() { return 10004; }

protected:
    void AddHolderColumns() override;
    TPDList *CreateStockList(TFWObject *session) override;
};

class TFormBsoCardPdr : public TFormBsoCard
{
    Q_OBJECT
    FORM_CLASS(TFormBsoCardPdr, TFormBsoCard)

public:
    explicit TFormBsoCardPdr(QWidget *owner = nullptr);
    static int GetTreeID() { return 10006; }

protected:
    void AddHolderColumns() override;
    TPDList *CreateStockList(TFWObject *session) override;
};

class TFormBsoCardNew : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBsoCardNew, TFormBaseCxGrid)

public:
    explicit TFormBsoCardNew(QWidget *owner = nullptr);
    static int GetTreeID() { return 10003; }
    static QString GetPackageName() { return QStringLiteral("bso_new_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
};

// The packs of the second generation in one band; it neither adds nor edits.
class TFrameBSOObj : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameBSOObj(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

// The cards in the form registry, and out of it again.
void RegisterBsoCards();
void UnregisterBsoCards();
