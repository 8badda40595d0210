#pragma once

// The small books of the organisation family: the groups (types of
// organisations), the parameter definitions and their attachments to groups,
// each a grid list edited in place.

#include "dataset/fw_dataset.h"
#include "form_ref_grid.h"
#include "grid/grid_types.h"
#include "list/form_base_cx_grid.h"

#include <memory>

class TFrameOrg;
class TObjectFrameAdapter;
class TGridView;

// Gives a designed grid column its kind (check boxes store 1 and 0), its
// read-only state and the items of a drop-down, and moves it into a band
// (added when the grid has fewer).
void SetBookColumnKind(TGridView *grid, int column, TGridColumnKind kind, bool readOnly = false,
                       const QStringList &items = QStringList(), int band = -1);
// Captions the grid's bands in order, adding the missing ones.
void SetBookBands(TGridView *grid, const QStringList &captions);

// A list of one class whose designed columns are edited in the grid.
class TFormOrgBook : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormOrgBook, TFormBaseCxGrid)

public:
    explicit TFormOrgBook(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

protected:
    // A designed column of a kind in a band; check boxes store 1 and 0.
    int AddColumn(const QString &caption, const QString &field, TGridColumnKind kind = TGridColumnKind::Text,
                  bool readOnly = false, const QStringList &items = QStringList(), int band = 0);
    // The fields the rows show, declared: property paths ("Parent.Name") as
    // well as the properties (an identifier is a float field).
    void DeclareFields(const QList<QPair<QString, TFieldType>> &fields, const QStringList &readOnly);
    // A button column that picks from book bookNum into targetField of the row.
    void PickOnButton(int column, int bookNum, const QString &targetField, const QString &refreshField = QString());
};

class TFormOrgTree : public TFormOrgBook
{
    Q_OBJECT
    FORM_CLASS(TFormOrgTree, TFormOrgBook)

public:
    explicit TFormOrgTree(QWidget *owner = nullptr);
    ~TFormOrgTree() override;
    static int GetTreeID() { return 6004; }
    // The organisations of the current group, under the grid once the list is shown.
    TFrameOrg *OrgFrame() const { return m_orgs; }
    TObjectFrameAdapter *OrgsAdapter() const { return m_orgsAdapter.get(); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    TFrameOrg *m_orgs = nullptr;
    std::unique_ptr<TObjectFrameAdapter> m_orgsAdapter;
};

// The parameter definitions: a reference book with a code and record states.
class TFormOrgParams : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormOrgParams, TFormBaseCxGridNSI)

public:
    explicit TFormOrgParams(QWidget *owner = nullptr);
    static int GetTreeID() { return 6056; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    // After the reference-book check, a row must be filled in as a parameter needs.
    void FormCreate() override;
};

class TFormOrgParamsAndTree : public TFormOrgBook
{
    Q_OBJECT
    FORM_CLASS(TFormOrgParamsAndTree, TFormOrgBook)

public:
    explicit TFormOrgParamsAndTree(QWidget *owner = nullptr);
    static int GetTreeID() { return 6117; }
    static QString GetRevision() { return TFormOrgBook::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void RegisterOrgBooks();
