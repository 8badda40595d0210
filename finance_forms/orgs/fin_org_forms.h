#pragma once

// The list form of own organisations (12086).

#include "list/form_base_cx_grid.h"

class TpdMainOrg;

// "Собственные организации": the rows are edited in the grid; every post is
// checked for an organisation that is set and named by no other row.
class TFormMainOrg : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormMainOrg, TFormBaseCxGrid)

public:
    explicit TFormMainOrg(QWidget *owner = nullptr);
    static int GetTreeID() { return 12086; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Picks a numbering sequence from its book and stores its name as text in
    // the field; a cancelled pick leaves the field as it was.
    void PickSequenceName(const QString &field);
    TpdMainOrg *CurrentOrg() const;

protected:
    void FormCreate() override;
    void FormShow() override;
};

// The forms of these books in the form registry; safe to call again.
void RegisterOrgFinanceForms();
