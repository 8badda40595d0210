/*
 * Gives money documents and their lines their database side: an interface of finders, the mapper
 * that implements it, and the condition builders declared between them. A finder returns nothing;
 * the rows it selects stay open in the mapper it was called on. Bank, card-check and transfer
 * documents inherit the table, key and finders of TdmFinMoneyDoc2 and override just the column
 * declaration. Lines have a separate mapper, tied to the documents through money_doc_id.
 */
#pragma once

// The mappers of money documents (table fin_money_doc) and their lines
// (fin_money_doc_contract), and the finders the list builders call. Each
// finder builds a condition from identifiers and dates the program holds
// (dates as the session's date literal) and opens the mapper's select of the
// whole table with it.

#include "document/flow_dm_doc.h"

// Lets a caller use the finders without depending on the mapper's framework base. Each finder is
// pure virtual, so a new one must also be implemented in TdmFinMoneyDoc2, from which the
// specialised mappers inherit it.
class IDMFinMoneyDoc2
{
public:
    virtual ~IDMFinMoneyDoc2() = default;
    virtual void LoadByDatWireTo(TDateTime date) = 0;
    virtual void LoadForSalary(const QString &articleIds, TObjectID orgId, TObjectID molId, TDateTime datBeg,
                               TDateTime datEnd) = 0;
    virtual void LoadByKassirDoc(TObjectID kassirDocId) = 0;
    virtual void LoadForKassirDoc(int typeOpl, TObjectID holderId, TObjectID currencyId, TDateTime date) = 0;
    virtual void LoadByDocIDPayOrParent(bool byDocIdPay, TObjectID id, TObjectID processId) = 0;
    virtual void LoadByPeriod(TDateTime datBeg, TDateTime datEnd) = 0;
    virtual void LoadByPeriodCashOrBank(bool bank, TObjectID id, TObjectID currencyId, TDateTime datBeg,
                                        TDateTime datEnd) = 0;
};

// The conditions the finders select with (the tests read them too).
namespace MoneyDocConditions {
// A session is a parameter just of the builders that take dates, because the date literal comes
// from it; ByKassirDoc and ByDocIDPayOrParent work from identifiers and a flag alone.
QString ByDatWireTo(TDMSession *session, TDateTime date);
QString ForSalary(TDMSession *session, const QString &articleIds, TObjectID orgId, TObjectID molId, TDateTime datBeg,
                  TDateTime datEnd);
QString ByKassirDoc(TObjectID kassirDocId);
QString ForKassirDoc(TDMSession *session, int typeOpl, TObjectID holderId, TObjectID currencyId, TDateTime date);
QString ByDocIDPayOrParent(bool byDocIdPay, TObjectID id, TObjectID processId);
QString ByPeriod(TDMSession *session, TDateTime datBeg, TDateTime datEnd);
QString ByPeriodCashOrBank(TDMSession *session, bool bank, TObjectID id, TObjectID currencyId, TDateTime datBeg,
                           TDateTime datEnd);
} // namespace MoneyDocConditions

class TdmFinMoneyDoc2 : public TdmFlowDocCur3, public IDMFinMoneyDoc2
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDoc2)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_doc"); }
    // The line mapper's GetDocColumn names this same column, so a rename has to be made in both
    // places.
    QString GetIDFieldName() override { return QStringLiteral("money_doc_id"); }
    QString GetDocIdColumn() override { return QStringLiteral("parent_doc_id"); }
    bool MapsNumStr() override { return true; }

    void LoadByDatWireTo(TDateTime date) override;
    void LoadForSalary(const QString &articleIds, TObjectID orgId, TObjectID molId, TDateTime datBeg,
                       TDateTime datEnd) override;
    void LoadByKassirDoc(TObjectID kassirDocId) override;
    void LoadForKassirDoc(int typeOpl, TObjectID holderId, TObjectID currencyId, TDateTime date) override;
    void LoadByDocIDPayOrParent(bool byDocIdPay, TObjectID id, TObjectID processId) override;
    void LoadByPeriod(TDateTime datBeg, TDateTime datEnd) override;
    void LoadByPeriodCashOrBank(bool bank, TObjectID id, TObjectID currencyId, TDateTime datBeg,
                                TDateTime datEnd) override;

protected:
    explicit TdmFinMoneyDoc2(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;

private:
    // The order is optional: a finder that needs no particular row order passes the condition
    // alone.
    void OpenWhere(const QString &where, const QString &order = QString());
};

// Same rows and finders as the base mapper; the difference lies in DeclareColumns, so a column
// needed by bank documents alone belongs here.
class TdmFinMoneyDoc2Bank : public TdmFinMoneyDoc2
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDoc2Bank)

protected:
    explicit TdmFinMoneyDoc2Bank(TDMSession *session) : TdmFinMoneyDoc2(session) {}
    void DeclareColumns() override;
};

// Derives from the bank mapper, not from the general one, so a change to the bank mapper's columns
// can reach card-check documents too.
class TdmFinMoneyDoc2CrCheck : public TdmFinMoneyDoc2Bank
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDoc2CrCheck)

protected:
    explicit TdmFinMoneyDoc2CrCheck(TDMSession *session) : TdmFinMoneyDoc2Bank(session) {}
    void DeclareColumns() override;
};

// Sits beside the bank mapper, directly under the general one: changes to the bank columns do not
// touch transfers.
class TdmFinMoneyDoc2Transfer : public TdmFinMoneyDoc2
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyDoc2Transfer)

protected:
    explicit TdmFinMoneyDoc2Transfer(TDMSession *session) : TdmFinMoneyDoc2(session) {}
    void DeclareColumns() override;
};

class IDMFinMoneyLine2Org
{
public:
    virtual ~IDMFinMoneyLine2Org() = default;
    // Lines whose debt record has no source document, of the person when
    // molId is not 0, else of the organisation.
    virtual void LoadWithoutSourceDoc(TObjectID orgId, TObjectID molId) = 0;
};

class TdmFinMoneyLine2Org : public TdmFlowLineCur3, public IDMFinMoneyLine2Org
{
    Q_GADGET
    FW_DM_CLASS(TdmFinMoneyLine2Org)

public:
    QString GetTableName() override { return QStringLiteral("fin_money_doc_contract"); }
    QString GetIDFieldName() override { return QStringLiteral("money_doc_contract_id"); }
    QString GetDocColumn() override { return QStringLiteral("money_doc_id"); }
    // The same table that TdmFinMoneyDoc2 names in lower case; code that compares these names as
    // text has to ignore case.
    QString GetDocTable() override { return QStringLiteral("FIN_MONEY_DOC"); }

    void LoadWithoutSourceDoc(TObjectID orgId, TObjectID molId) override;

protected:
    explicit TdmFinMoneyLine2Org(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

// Called by RegisterMoneyDocuments, whose guard keeps it to one call there.
void RegisterMoneyDocMappers();
