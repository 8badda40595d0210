#pragma once

// The mappers of registers (fin_doc_reestr) and of financial documents. A
// financial document keeps the framework's default table and key (dmFinDoc,
// ID); every column is declared for table-structure synchronisation.

#include "document/flow_dm_doc.h"

class TdmFinDocReestr : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinDocReestr)

public:
    QString GetTableName() override { return QStringLiteral("fin_doc_reestr"); }
    QString GetIDFieldName() override { return QStringLiteral("doc_reestr_id"); }

protected:
    explicit TdmFinDocReestr(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinDoc : public TdmFlowDocCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinDoc)

protected:
    explicit TdmFinDoc(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
};

// The register's journal node and its process with the numbering.
constexpr int FinDocReestrTreeNum = 12026;
constexpr qint64 FinDocReestrProcessID = -1202601;
inline constexpr char FinDocReestrProcessKod[] = "FIN_DOC_REESTR";

void RegisterFinDocMappers();
// The tables, the journal's node and the register's process of a new database.
void RegisterFinDocSchema();
