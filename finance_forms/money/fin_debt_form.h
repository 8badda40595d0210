#pragma once

// "Таблица баланса": the read-only grid of debt records, by itself from the
// task tree and, above all, as the picker through which money documents,
// offsets and reconciliation acts choose the debts they pay. The numbered
// lists read the opener's array of filter values.

#include "list/form_base_cx_grid.h"

class TpdMoneyControlList;

class TFormFinDebt : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinDebt, TFormBaseCxGrid)

public:
    explicit TFormFinDebt(QWidget *owner = nullptr);
    static int GetTreeID() { return 12032; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.5$"); }

    // The table takes no new rows: the add command does nothing.
    virtual bool CanInsert() const { return false; }
    // The form is made read-only when it is shown.
    virtual bool GetReadOnly() const { return true; }

    // The records of a list number for an array of filter values (element k
    // is value k); any number the table does not know gives an empty list.
    static TpdMoneyControlList *CreateDebtList(TDMSession *session, int listNumber, const QVariantList &values);

    class TBehaviour;

protected:
    void FormShow() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The form in the form registry; safe to call again.
void RegisterMoneyForms();
