#pragma once

// The mappers of reconciliation acts, their lines and their turnover rows,
// every column declared for table-structure synchronisation. The finders
// write identifiers as decimal numbers and dates through the session's date
// literal; the only text a user types (the act number) is bound.

#include "actsverki/fin_act_sverki.h"
#include "document/flow_dm_doc.h"
#include "sql/sql_object3.h"

namespace ActSverkiSQL {
// " (org_id = <org>" + the group part + " and dat_end < '<date>'" [+ contract].
QString LastBeforeCondition(TDMSession *session, TObjectID orgTreeId, TObjectID orgId, TObjectID contractId,
                            TDateTime date);
QString LastBefore(const QString &selectAll, const QString &table, const QString &condition);
QString SumTurnover(int kind, TObjectID currencyId, TObjectID actId);
} // namespace ActSverkiSQL

class TdmActSverkiDoc : public TdmFlowDocDatNum3, public IdmActSverkiDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmActSverkiDoc)

public:
    QString GetTableName() override { return QStringLiteral("act_sverki_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("act_sverki_doc_id"); }
    void SelectLastBefore(TObjectID orgTreeId, TObjectID orgId, TObjectID contractId, TDateTime date) override;
    bool NumberExistsInYear(const QString &numText, TDateTime dat, TObjectID contractId, TObjectID orgTreeId,
                            TObjectID orgId, TObjectID processId, TObjectID id) override;
    double SumTurnover(int kind, TObjectID currencyId, TObjectID actId) override;

protected:
    explicit TdmActSverkiDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmActSverkiLine : public TdmFlowLineCur3, public IdmActSverkiLine
{
    Q_GADGET
    FW_DM_CLASS(TdmActSverkiLine)

public:
    QString GetTableName() override { return QStringLiteral("act_sverki_line"); }
    QString GetIDFieldName() override { return QStringLiteral("act_sverki_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("act_sverki_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("ACT_SVERKI_DOC"); }
    void SelectMoneyDocLines(TObjectID actId) override;
    void SelectManualLines(TObjectID actId) override;
    void SelectWireLines(TObjectID actId) override;

protected:
    explicit TdmActSverkiLine(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
    // The account lines: the act's Lines.
    void OpenByDoc(TObjectID docID) override;

private:
    void OpenLines(TObjectID actId, const QString &tail);
};

class TdmFinActSverkiDocOborot : public TSQLObject3, public IdmFinActSverkiDocOborot
{
    Q_GADGET
    FW_DM_CLASS(TdmFinActSverkiDocOborot)

public:
    QString GetTableName() override { return QStringLiteral("act_sverki_doc_oborot"); }
    QString GetIDFieldName() override { return QStringLiteral("act_sverki_doc_oborot_id"); }
    void SelectByAct(TObjectID actId) override;

protected:
    explicit TdmFinActSverkiDocOborot(TDMSession *session);
};

void RegisterActSverkiMappers();
void RegisterActSverkiSchema();
