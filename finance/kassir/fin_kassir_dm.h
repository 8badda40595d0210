/*
 * Declares the data layer behind cashier reports: two mappers that name their table and key, and
 * the function that registers them. The report mapper also implements IdmFinKassirDoc, so report
 * code can run its own single-value SQL without naming the mapper class.
 */
#pragma once

// The mappers of cashier reports and their lines on fin_kassir_doc and
// fin_kassir_line, every column declared for table-structure
// synchronisation.

#include "document/flow_dm_doc.h"
#include "kassir/fin_kassir_doc.h"

class TdmFinKassirDoc : public TdmFlowDocDatNum3, public IdmFinKassirDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKassirDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_kassir_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kassir_doc_id"); }
    QVariant KassirValue(const QString &sql) override;

protected:
    explicit TdmFinKassirDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinKassirLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKassirLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_kassir_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kassir_line_id"); }
    // Must stay the same name as TdmFinKassirDoc::GetIDFieldName returns, because this column ties
    // a line to its report.
    QString GetDocColumn() override { return QStringLiteral("fin_kassir_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_KASSIR_DOC"); }

protected:
    explicit TdmFinKassirLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

void RegisterKassirMappers();
