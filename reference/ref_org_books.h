#pragma once

// The small books of the organisation family: the groups (types of
// organisations), the parameter definitions and their attachments to groups,
// each a grid list edited in place.

#include "grid/grid_types.h"
#include "list/form_base_cx_grid.h"

// A list of one class whose designed columns are edited in the grid.
class TFormOrgBook : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormOrgBook, TFormBaseCxGrid)

public:
    explicit TFormOrgBook(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

protected:
    // A designed column of a kind; check boxes store 1 and 0.
    int AddColumn(const QString &caption, const QString &field, TGridColumnKind kind = TGridColumnKind::Text,
                  bool readOnly = false, const QStringList &items = QStringList());
};

class TFormOrgTree : public TFormOrgBook
{
    Q_OBJECT
    FORM_CLASS(TFormOrgTree, TFormOrgBook)

public:
    explicit TFormOrgTree(QWidget *owner = nullptr);
    static int GetTreeID() { return 6004; }
    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "Не все поля заполнены." for a group without parent, access group or
    // name; the row is posted all the same.
    void AfterPostRecord() override;
};

class TFormOrgParams : public TFormOrgBook
{
    Q_OBJECT
    FORM_CLASS(TFormOrgParams, TFormOrgBook)

public:
    explicit TFormOrgParams(QWidget *owner = nullptr);
    static int GetTreeID() { return 6056; }
    static QString GetRevision() { return TFormOrgBook::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
};

class TFormOrgParamsAndTree : public TFormOrgBook
{
    Q_OBJECT
    FORM_CLASS(TFormOrgParamsAndTree, TFormOrgBook)

public:
    explicit TFormOrgParamsAndTree(QWidget *owner = nullptr);
    static int GetTreeID() { return 6117; }
    static QString GetRevision() { return TFormOrgBook::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
};

void RegisterOrgBooks();
