#pragma once

// The mappers of first-kind money documents: the headers in fin_money_doc,
// the contract lines in fin_money_doc_contract, and the kinds' extra columns.
// They also answer the money rests before a document from the turnover
// table: the last rest snapshot before the date, the turnovers since, and
// the same day's turnovers of documents with a smaller identifier.

#include "document/flow_dm_doc.h"

class TSQLDialect;

// The statement texts, built for a database kind (the tests read them too).
// Identifiers and dates come from the program; no typed text reaches them.
namespace OldMoneyDocSQL {
// The date as the kind writes it, quoted.
QString DateLiteral(const TSQLDialect &dialect, TDateTime date);
QString LastRestDate(const TSQLDialect &dialect, TDateTime date);
// One row per place money is held, shaped like a turnover record, over the
// turnovers (alias l) that satisfy the condition.
QString GroupedTurnover(const TSQLDialect &dialect, const QString &condition);
// The holder's condition: a bank account, or a person with a currency.
QString BankHolder(TObjectID bankAccId);
QString CashHolder(TObjectID currencyId, TObjectID molId);
// The turnovers from the last snapshot up to the day before the date.
QString RestBefore(const TSQLDialect &dialect, const QString &holder, TDateTime date, TDateTime lastRest);
// The same day's turnovers of documents with a smaller identifier.
QString SameDayBefore(const TSQLDialect &dialect, const QString &holder, TDateTime date, TObjectID ownId);
// The documents of a task-tree node (alias d) in the period [from, to]
// (an unset bound is open).
QString ListOfTreeNode(const TSQLDialect &dialect, const QString &condition, int treeNum, TDateTime from, TDateTime to);
// The contract lines (alias a) for a reconciliation act.
QString LinesForAct(const TSQLDialect &dialect, TDateTime dateTo, TDateTime dateFrom, TObjectID contractId,
                    TObjectID orgId);
} // namespace OldMoneyDocSQL

class IDMFinMoneyDocOld
{
public:
    virtual ~IDMFinMoneyDocOld() = default;
    virtual bool IsNumberUnique(TObjectID id, double num) = 0;
    virtual void SelectOfTreeNode(const QString &condition, int treeNum) = 0;
    virtual void SelectFiltered(TDateTime dateTo, TDateTime dateFrom) = 0;
    virtual void SelectOfDoc(TObjectID docId) = 0;
    virtual double CalcBankRest(TObjectID bankAccId, TDateTime date, TObjectID ownId) = 0;
    virtual double CalcRest(TObjectID currencyId, TObjectID molId, TDateTime date, TObjectID ownId) = 0;
};

class TdmFinMoneyDoc : public TSQLpdFlowDoc, public IDMFinMoneyDocOld
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("money_doc_id"); }
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat_wire"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    bool IsNumberUnique(TObjectID id, double num) override;
    void SelectOfTreeNode(const QString &condition, int treeNum) override;
    void SelectFiltered(TDateTime dateTo, TDateTime dateFrom) override;
    void SelectOfDoc(TObjectID docId) override;
    double CalcBankRest(TObjectID bankAccId, TDateTime date, TObjectID ownId) override;
    double CalcRest(TObjectID currencyId, TObjectID molId, TDateTime date, TObjectID ownId) override;

protected:
    explicit TdmFinMoneyDoc(TDMSession *session) : TSQLpdFlowDoc(session) {}

private:
    double RestOf(const QString &holder, TDateTime date, TObjectID ownId);
    // psum_in minus psum_out of the first row; 0 without rows.
    double FirstRowBalance(const QString &sql);
};

class TdmBankSrc : public TdmFinMoneyDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankSrc)

protected:
    explicit TdmBankSrc(TDMSession *session) : TdmFinMoneyDoc(session) {}
};

class TdmBankDK : public TdmBankSrc
{
    Q_GADGET
    FW_DM_CLASS(TdmBankDK)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmBankDK(TDMSession *session) : TdmBankSrc(session) {}
};

class TdmKassaDK : public TdmFinMoneyDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmKassaDK)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmKassaDK(TDMSession *session) : TdmFinMoneyDoc(session) {}
};

class IDMFinMoneyDocContractOld
{
public:
    virtual ~IDMFinMoneyDocContractOld() = default;
    virtual void SelectOfDoc(TObjectID docId) = 0;
    virtual void SelectByOborot(TObjectID oborotId) = 0;
    virtual void SelectForAct(TDateTime dateTo, TDateTime dateFrom, TObjectID contractId, TObjectID orgId) = 0;
    virtual void SelectByFilter(const QString &condition) = 0;
    virtual void SelectOfMoneyControl(TObjectID lineId, TObjectID moneyControlId) = 0;
};

class TdmFinMoneyDocContract : public TSQLObject, public IDMFinMoneyDocContractOld
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDocContract)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_doc_contract"); }
    QString GetIDFieldName() override { return QStringLiteral("money_doc_contract_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectOfDoc(TObjectID docId) override;
    void SelectByOborot(TObjectID oborotId) override;
    void SelectForAct(TDateTime dateTo, TDateTime dateFrom, TObjectID contractId, TObjectID orgId) override;
    void SelectByFilter(const QString &condition) override;
    void SelectOfMoneyControl(TObjectID lineId, TObjectID moneyControlId) override;

protected:
    explicit TdmFinMoneyDocContract(TDMSession *session) : TSQLObject(session) {}
};

class TDMBankSrcContract : public TdmFinMoneyDocContract
{
    Q_GADGET
    FW_DM_CLASS(TDMBankSrcContract)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TDMBankSrcContract(TDMSession *session) : TdmFinMoneyDocContract(session) {}
};

class TdmBankDKContract : public TDMBankSrcContract
{
    Q_GADGET
    FW_DM_CLASS(TdmBankDKContract)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmBankDKContract(TDMSession *session) : TDMBankSrcContract(session) {}
};

class TdmKassaDKContract : public TdmFinMoneyDocContract
{
    Q_GADGET
    FW_DM_CLASS(TdmKassaDKContract)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmKassaDKContract(TDMSession *session) : TdmFinMoneyDocContract(session) {}
};

void RegisterOldMoneyDocMappers();
