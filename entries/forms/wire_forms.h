#pragma once

// The plain lists of the entries: the entries (all, or those of one document
// as the journals' "Показать проводки" opens them) and the entry periods,
// edited in the grid, whose opening balances are rebuilt after each post.

#include "form_head_db_grid.h"
#include "list/form_base_cx_grid.h"

class TFormWire : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWire, TFormBaseCxGrid)

public:
    explicit TFormWire(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 1243; }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The opener's [document, process] of list number 1; empty identifiers
    // when missing or unreadable.
    TObjectID FilterDocument() const;
    TObjectID FilterProcess() const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // A read-only list (the journals' view) shows no filter.
    void FormShow() override;

private:
    TObjectID FilterElement(int index) const;
};

class TFormWirePeriod : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWirePeriod, TFormBaseEQGrid)

public:
    explicit TFormWirePeriod(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 1246; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
};

void RegisterWireForms();
void UnregisterWireForms();
