#pragma once

// The discount lists: the discount types granted on one work (docked under
// the works list) and those granted to organisations and their groups
// (18009), with the check of the turnover.

#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"

class QAction;

class TFormFinEntDiscountRef : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntDiscountRef, TFormBaseCxGrid)

public:
    explicit TFormFinEntDiscountRef(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    // The work whose references are listed; none lists nothing.
    TObjectID Work() const { return m_work; }
    void SetWork(TObjectID work) { m_work = work; }
    // A new row of the work with a discount type picked from its book.
    void InsertDiscount();
    // Docked under the works list: the record shown is the work whose
    // references are listed.
    void OpenEditing() override;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    TObjectID m_work;
};

class TFormFinEntOrgDiscount : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrgDiscount, TFormBaseDBGrid)

public:
    explicit TFormFinEntOrgDiscount(QWidget *owner = nullptr);
    static int GetTreeID() { return 18009; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Проверка скидки": every selected row checked, then one commit.
    void CheckDiscountClick();
    // The organisation and group columns editable only beside each other.
    void ApplyRowRules();
    QAction *CheckAction() const { return m_check; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QAction *m_check = nullptr;
};

void RegisterDiscountForms();
