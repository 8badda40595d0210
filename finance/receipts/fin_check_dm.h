#pragma once

// The mappers of receipts, their lines and the register shifts on fin_check,
// fin_check_line and fin_check_report, every column declared for
// table-structure synchronisation. The receipt mapper also selects the
// receipts of a shift, so that a shift loads them as its lines.

#include "document/flow_dm_doc.h"
#include "receipts/fin_check.h"

class TdmFinCheck : public TdmFlowDocCur3, public IdmFlowLineDatNum
{
    Q_GADGET
    FW_DM_CLASS(TdmFinCheck)

public:
    QString GetTableName() override { return QStringLiteral("fin_check"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_check_id"); }
    // The receipts of the shift docID.
    void SelectByDoc(TObjectID docID) override;

protected:
    explicit TdmFinCheck(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
};

class TdmFinCheckLine : public TdmFlowLineCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinCheckLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_check_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_check_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_check_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_CHECK"); }

protected:
    explicit TdmFinCheckLine(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

class TdmFinCheckReport : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinCheckReport)

public:
    QString GetTableName() override { return QStringLiteral("fin_check_report"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_check_report_id"); }

protected:
    explicit TdmFinCheckReport(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

void RegisterFinCheckMappers();
// The tables of a new database.
void RegisterFinCheckSchema();
