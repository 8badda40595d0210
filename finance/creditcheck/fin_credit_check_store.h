#pragma once

// The mapper of the invoices side's credit check: the card transaction with
// its amount, open rest and debt record, kept in the cash desk's
// credit-check table. It reads and writes its eight columns by hand through
// the class's published properties, so it serves whatever class publishes
// them; the invoices module registers it for its class.

#include "kassabooks/fin_kassa_books.h"
#include "sql/sql_object.h"

class TdmFinCreditCheck : public TSQLObject, public IDMCreditCheck
{
    Q_GADGET
    FW_DM_CLASS(TdmFinCreditCheck)

public:
    QString GetTableName() override { return QStringLiteral("scs_sp_credit_check"); }
    QString GetIDFieldName() override { return QStringLiteral("scs_sp_credit_check_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectByDatNumCurrency(TDateTime datOper, const QString &number, TObjectID currencyId) override
    {
        SelectCreditCheckByDatNumCurrency(this, datOper, number, currencyId);
    }
    void SelectByMoneyControl(TObjectID moneyControlId) override
    {
        SelectCreditChecksByMoneyControl(this, moneyControlId);
    }
    void SelectOpenByCurrency(TObjectID currencyId) override { SelectOpenCreditChecksByCurrency(this, currencyId); }

protected:
    explicit TdmFinCreditCheck(TDMSession *session) : TSQLObject(session) {}
};
