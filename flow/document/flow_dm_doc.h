#pragma once

// The mapper bases of documents and lines. A module's document mapper
// derives from the base matching its document base, names its table and key
// and declares its own columns in DeclareColumns (after the inherited ones);
// a line mapper also names the column of its document (GetDocColumn).
//
//   class TdmPayment : public TdmFlowDocSum3 {
//       QString GetTableName() override { return "payment"; }
//       QString GetIDFieldName() override { return "payment_id"; }
//       void DeclareColumns() override
//       {
//           TdmFlowDocSum3::DeclareColumns();
//           CreateSyncedParam(&TpdPayment::staticMetaObject, "OrgID", 0, 0, "ORG", "org_id");
//       }
//   };

#include "document/flow_pd_doc_cur.h"

#include "sql/sql_object3.h"
#include "sql/sql_session.h"

// " where 0 = 0 " followed by the user's working period on the field
// (" and F >= 'start' and F <= 'end'", either bound alone, or nothing).
QString BuildWorkPeriodFilter(TDMSession *session, const QString &fieldName);

// The statement of SelectList, composed as the engine's number check reads
// it: a text number is a quoted literal (quotes doubled), a number is written
// in its shortest general form.
QString ComposeFlowDocListSQL(TDMSession *session, const QString &processColumn, const QString &dateColumn,
                              const QString &numberColumn, const QString &keyColumn, TDateTime dateFrom,
                              TDateTime dateTo, const QVariant &number, TObjectID excludeID, TObjectID sequenceID,
                              const QString &selectSQL);

// What the three document mapper kinds share: the column names the engine
// queries documents by and the selections of IdmFlowDoc.
template<class Base>
class TFlowDocMapper : public Base, public IdmFlowDoc
{
public:
    // The column of the business process.
    virtual QString GetProcessColumn() { return QStringLiteral("flow_process_in_id"); }
    // The column of the process status (declared mappers).
    virtual QString GetStatusColumn() { return QStringLiteral("status"); }
    // The column of the source document an export made this one from.
    virtual QString GetDocIdColumn() { return QStringLiteral("doc_id"); }
    virtual QString GetNumRegColumn() { return QStringLiteral("num_reg"); }
    virtual QString GetDatRegColumn() { return QStringLiteral("dat_reg"); }
    // The statement of SelectList; a mapper may compose its own.
    virtual QString BuildListWhere(TDMSession *session, const QString &processColumn, const QString &dateColumn,
                                   const QString &numberColumn, const QString &keyColumn, TDateTime dateFrom,
                                   TDateTime dateTo, const QVariant &number, TObjectID excludeID, TObjectID sequenceID,
                                   const QString &selectSQL)
    {
        return ComposeFlowDocListSQL(session, processColumn, dateColumn, numberColumn, keyColumn, dateFrom, dateTo,
                                     number, excludeID, sequenceID, selectSQL);
    }

    bool SelectList(const QVariant &number, TDateTime dateFrom, TDateTime dateTo, TObjectID excludeID,
                    TObjectID sequenceID) override
    {
        const QString sql = BuildListWhere(this->Session(), GetProcessColumn(), GetDatRegColumn(), GetNumRegColumn(),
                                           this->GetIDFieldName(), dateFrom, dateTo, number, excludeID, sequenceID,
                                           this->GetSelectAllSQL());
        std::unique_ptr<TSQLQuery> query = this->SQLSession()->CreateQuery();
        this->RunSQL(sql, nullptr, QString(), query.get());
        return !query->IsEmpty();
    }
    void SelectByDocId(TObjectID docID) override
    {
        this->RunSQL(this->GetSelectAllSQL() + QStringLiteral(" where ") + GetDocIdColumn() + QStringLiteral(" = ") +
                         IDToStr(docID),
                     nullptr, QString(), nullptr);
    }

protected:
    using Base::Base;
};

// The first kind: status and process read and written by hand.
class TSQLpdFlowDoc : public TFlowDocMapper<TSQLObject>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdFlowDoc)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdFlowDoc(TDMSession *session) : TFlowDocMapper(session) {}
};

// The second kind: the same with the condition.
class TSQLpdFlowDoc2 : public TFlowDocMapper<TSQLObject2>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdFlowDoc2)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdFlowDoc2(TDMSession *session) : TFlowDocMapper(session) {}
};

// The declared kind: the columns of every document table.
class TSQLpdFlowDoc3 : public TFlowDocMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdFlowDoc3)

public:
    // Declares the columns once the mapper's real class answers.
    void AfterConstruction() final { DeclareColumns(); }

protected:
    explicit TSQLpdFlowDoc3(TDMSession *session) : TFlowDocMapper(session) {}
    // Each level calls the inherited declarations first; a column declared
    // again (letter case ignored) replaces the earlier declaration.
    virtual void DeclareColumns();
};

class TdmFlowDocDatNum3 : public TSQLpdFlowDoc3, public IdmFlowDocDatNum
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowDocDatNum3)

public:
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat"); }
    // Whether the table stores Num (column Num) and NumStr (column NumStr).
    virtual bool MapsNum() { return true; }
    virtual bool MapsNumStr() { return false; }

    void SelectByNum(const QString &number) override;
    void SelectInWorkPeriod(const QString &condition) override { OpenInWorkPeriod(condition); }

protected:
    explicit TdmFlowDocDatNum3(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    void DeclareColumns() override;
    // The selection of SelectInWorkPeriod.
    virtual void OpenInWorkPeriod(const QString &condition);
};

class TdmFlowDocCur3 : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowDocCur3)

public:
    // Whether the table stores Course (column course).
    virtual bool MapsCourse() { return true; }

protected:
    explicit TdmFlowDocCur3(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFlowDocSum3 : public TdmFlowDocCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowDocSum3)

protected:
    explicit TdmFlowDocSum3(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
};

// The line mappers: GetDocColumn names the column of the owning document;
// a line mapper without it cannot be made.
class TdmFlowLineDatNum3 : public TSQLObject3, public IdmFlowLineDatNum
{
    Q_GADGET
    FW_META

public:
    virtual QString GetDocColumn() = 0;
    // The table the document column refers to; empty: no reference.
    virtual QString GetDocTable() { return QString(); }
    void SelectByDoc(TObjectID docID) override { OpenByDoc(docID); }
    void AfterConstruction() final { DeclareColumns(); }

protected:
    explicit TdmFlowLineDatNum3(TDMSession *session) : TSQLObject3(session) {}
    virtual void DeclareColumns();
    // The selection of SelectByDoc.
    virtual void OpenByDoc(TObjectID docID);
};

class TdmFlowLineCur3 : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_META

protected:
    explicit TdmFlowLineCur3(TDMSession *session) : TdmFlowLineDatNum3(session) {}
};

class TdmFlowLineSum3 : public TdmFlowLineCur3
{
    Q_GADGET
    FW_META

protected:
    explicit TdmFlowLineSum3(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

class TdmFlowLineSumNde3 : public TdmFlowLineSum3
{
    Q_GADGET
    FW_META

protected:
    explicit TdmFlowLineSumNde3(TDMSession *session) : TdmFlowLineSum3(session) {}
    void DeclareColumns() override;
};

class TdmFlowLineSumNde3Kol : public TdmFlowLineSumNde3
{
    Q_GADGET
    FW_META

protected:
    explicit TdmFlowLineSumNde3Kol(TDMSession *session) : TdmFlowLineSumNde3(session) {}
    void DeclareColumns() override;
};

void RegisterFlowDocMappers();
