#pragma once

// The payment lines of money documents ("Список платежей по операциям") and
// the grid frames that show money documents inside other forms.

#include "frames/frame_base_cx_grid.h"
#include "list/form_base_db_grid.h"

// The payment lines, read-only; list 1 shows the payments of one debt
// record (the filter value is its identifier).
class TFormFinMoneyLine2Org : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyLine2Org, TFormBaseDBGrid)

public:
    explicit TFormFinMoneyLine2Org(QWidget *owner = nullptr);
    static int GetTreeID() { return 12089; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The condition of a list number; empty for a number the list does not know.
    static QString NumberedCondition(int listNumber, const QVariant &filter);

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// The lines of first-generation bank statements ("Линии банковской
// выписки"), read-only. List 1 shows the lines of the working period under
// the list's condition; list 2 the lines of an organisation (filter value 0)
// and contract (filter value 1) not yet in a reconciliation act.
class TFormFinMoneyDocContract : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDocContract, TFormBaseDBGrid)

public:
    explicit TFormFinMoneyDocContract(QWidget *owner = nullptr);
    static int GetTreeID() { return 12060; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// Money documents in the monitor form of another module.
class TFrameMoneyDoc2 : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameMoneyDoc2(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

// The cash orders under the cashier report card; its delete does nothing.
class TFrameFinMoneyDoc2Mol : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinMoneyDoc2Mol(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

// The list's class registration; safe to call again.
void RegisterMoneyLineList();
