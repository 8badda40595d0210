#pragma once

// The journal of service contracts ("Договора").

#include "journal/flow_journal.h"

class TFormFinEntContract : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntContract, TFormFlowcxDoc2)

public:
    explicit TFormFinEntContract(QWidget *owner = nullptr);
    static int GetTreeID() { return 18004; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The journal and the books of works and services in the form registry.
void RegisterInvoiceBasisForms();
