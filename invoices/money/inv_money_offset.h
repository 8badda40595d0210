#pragma once

// The offset of the invoices module ("Взаимозачет"): a money document paid by
// offset whose lines name the debts it settles. The head stays locked while
// lines exist; each line's debt is picked from the debts table and the
// document follows that debt's currency.

#include "journal/flow_card_db.h"

class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;

class TFormFinMoneyDoc2VzDlg2 : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2VzDlg2, TFormFlowDocNumDatDlg)

public:
    explicit TFormFinMoneyDoc2VzDlg2(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;

    bool LockHeadWhenLinesExist() override { return true; }
    // A new offset is paid by offset (payment kind 2) in no currency yet.
    void OpenEditing() override;
    // The totals first, then the base's checks and saving.
    bool ApplyChanges() override;

    // The button of "Тип, №, дата": a debt of book No. 12032 for the current
    // line; the document takes the debt's currency.
    void PickDebt();
    // A line's sum changed: the unallocated rest follows.
    void LineSumChanged();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    void BuildLineColumns();
};

void RegisterMoneyOffsetDialog();
