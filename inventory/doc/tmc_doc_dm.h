#pragma once

// The mappers of inventory documents (tmc_doc) and their lines
// (tmc_doc_detail), every column declared for table-structure
// synchronisation, and the statements they build.

#include "document/flow_dm_doc.h"
#include "doc/tmc_doc.h"
#include "sql/sql_query.h"

#include <memory>

// The selections of the document lists.
class IdmTmcDoc
{
public:
    virtual ~IdmTmcDoc() = default;
    virtual void SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo) = 0;
    virtual QString GetTreeCondition(TObjectID treeId) = 0;
};

class TdmTmcDoc : public TdmFlowDocCur3, public IdmTmcDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcDoc)

public:
    QString GetTableName() override { return QStringLiteral("tmc_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_doc_id"); }
    QString GetStatusColumn() override { return QStringLiteral("process_status_id"); }
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat_reg"); }

    // The select, " where 0=0 and " and the working period on dat_reg with
    // the condition appended.
    QString OpenInWorkPeriodSQL(const QString &condition);
    // The documents registered between the dates whose status is 4 or 3.
    QString OpenByPeriodStatusSQL(TDateTime dateFrom, TDateTime dateTo);
    void SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo) override;
    // The processes of one task-tree node.
    QString GetTreeCondition(TObjectID treeId) override;

protected:
    explicit TdmTmcDoc(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
    void OpenInWorkPeriod(const QString &condition) override;
};

// The production orders' documents also keep their work order.
class TdmTmcDocOrder : public TdmTmcDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcDocOrder)

protected:
    explicit TdmTmcDocOrder(TDMSession *session) : TdmTmcDoc(session) {}
    void DeclareColumns() override;
};

class IdmTmcDocDetail
{
public:
    virtual ~IdmTmcDocDetail() = default;
    virtual void SelectByDocLines(TObjectID docId, bool allLines) = 0;
};

class TdmTmcDocDetail : public TdmFlowLineCur3, public IdmTmcDocDetail
{
    Q_GADGET
    FW_DM_CLASS(TdmTmcDocDetail)

public:
    QString GetTableName() override { return QStringLiteral("tmc_doc_detail"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_doc_detail_id"); }
    QString GetDocColumn() override { return QStringLiteral("tmc_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("TMC_DOC"); }

    // The select, " where tmc_doc_id = " and the id; without allLines
    // " and kol>0 " after it.
    QString OpenByDocSQL(TObjectID docId, bool allLines);
    void SelectByDocLines(TObjectID docId, bool allLines) override;

protected:
    explicit TdmTmcDocDetail(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

// Runs a named query of a class's table with its values bound (and offered
// to the script by name); the open query, for reading its rows.
std::unique_ptr<TSQLQuery> RunTmcQuery(TDMSession *session, const TPDClass &pdClass, const QString &name,
                                       const QVariantMap &vars);
// Whether the query returned a row.
bool HasRows(TSQLQuery *query);

void RegisterTmcDocMappers();
