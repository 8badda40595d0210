#pragma once

// Service contracts in their process: the close procedure that fills the
// paired finance contract, and the printed contract (18014).

#include "print/inv_print_forms.h"

class TpdFlowDoc;

// "CreateContractParented": the finance contract of the service contract
// (a new one when none is paired) takes the national currency, the period,
// the numbers, the counterparty and the process name, both are saved.
bool CreateContractParented(TpdFlowDoc *doc, bool &abort, TObjectID processId);

// "Печатная форма договора": one service contract, the organisations'
// parameters by "ORGSRC_<code>" (the counterparty) and "ORGTGT_<code>" (the
// own organisation).
class TFormFinEntContractReport : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinEntContractReport, TFormInvoicePrintBase)

public:
    explicit TFormFinEntContractReport(QWidget *owner = nullptr);
    static int GetTreeID() { return 18014; }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

// The procedure, the report form, and the new database's rows of the
// contracts' process: its close and print entries and the report's node.
void RegisterContracts();
QString ContractsSeedSQL();
