#pragma once

// The mappers of penalty documents and their lines on fin_money_fine_doc and
// fin_money_fine_line, every column declared for table-structure
// synchronisation. The finder by number is the dated documents' one: the
// number text is bound.

#include "document/flow_dm_doc.h"
#include "fine/fin_fine_doc.h"

class TdmFinMoneyFineDoc : public TdmFlowDocCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyFineDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_fine_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_money_fine_doc_id"); }

protected:
    explicit TdmFinMoneyFineDoc(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
};

class TdmFinMoneyFineLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyFineLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_fine_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_money_fine_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_money_fine_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_MONEY_FINE_DOC"); }

protected:
    explicit TdmFinMoneyFineLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};
