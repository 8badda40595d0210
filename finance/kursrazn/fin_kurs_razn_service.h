#pragma once

// The exchange-rate difference setting of a balance account: the two
// accounts that take the difference when the revalued account holds a debit
// balance and when it holds a credit balance. An account without a setting
// is not revalued.

#include "accounts/fin_balance_article.h"
#include "sql/sql_object.h"

// Brief or full analytics of a setting.
enum class TTypeCalc
{
    tcBrief,
    tcFull
};

class TpdFinKursRaznService : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKursRaznService, TPDObject)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TObjectID BalanceArticleSrId READ BalanceArticleSrId WRITE SetBalanceArticleSrId)
    Q_PROPERTY(TObjectID BalanceArticleObId READ BalanceArticleObId WRITE SetBalanceArticleObId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int PrAnalit READ PrAnalit WRITE SetPrAnalit)
    Q_PROPERTY(QString BalArtName READ BalArtName)
    Q_PROPERTY(QString BalArtSrName READ BalArtSrName)
    Q_PROPERTY(QString BalArtObName READ BalArtObName)
    Q_PROPERTY(QString BalArtKod READ BalArtKod)
    Q_PROPERTY(QString TypeBalName READ TypeBalName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сервис курсовой разницы"); }

    // The setting of an account, owned by owner; every identifier 0 when the
    // account has none.
    static TpdFinKursRaznService *CreateByArticle(TObjectID accountId, TFWObject *owner);

    TObjectID BalanceArticleId() const { return m_accountId; }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(m_accountId, m_account, value); }
    TObjectID BalanceArticleSrId() const { return m_srId; }
    void SetBalanceArticleSrId(TObjectID value) { SetRefIDValue(m_srId, m_sr, value); }
    TObjectID BalanceArticleObId() const { return m_obId; }
    void SetBalanceArticleObId(TObjectID value) { SetRefIDValue(m_obId, m_ob, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_account, m_accountId); }
    TpdBalanceArticle *BalanceArticleSr() { return GetRefObject(m_sr, m_srId); }
    TpdBalanceArticle *BalanceArticleOb() { return GetRefObject(m_ob, m_obId); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    // The two move together: PrAnalit is the stored form (1 full, anything
    // else brief).
    TTypeCalc PrAnalitic() const { return m_prAnalit == 1 ? TTypeCalc::tcFull : TTypeCalc::tcBrief; }
    void SetPrAnalitic(TTypeCalc value) { SetPrAnalit(value == TTypeCalc::tcFull ? 1 : 0); }
    int PrAnalit() const { return m_prAnalit; }
    void SetPrAnalit(int value) { SetIntegerValue(m_prAnalit, value); }

    QString BalArtName();
    QString BalArtSrName();
    QString BalArtObName();
    QString BalArtKod();
    QString TypeBalName();

protected:
    TpdFinKursRaznService() = default;

private:
    TObjectID m_accountId;
    TObjectID m_srId;
    TObjectID m_obId;
    QString m_info;
    int m_prAnalit = 0;
    TpdBalanceArticle *m_account = nullptr;
    TpdBalanceArticle *m_sr = nullptr;
    TpdBalanceArticle *m_ob = nullptr;
};

class IDMFinKursRaznService
{
public:
    virtual ~IDMFinKursRaznService() = default;
    virtual void SelectByArticle(TObjectID accountId) = 0;
};

// Reads and writes its columns itself.
class TdmFinKursRaznService : public TSQLObject, public IDMFinKursRaznService
{
    Q_GADGET
    FW_DM_CLASS(TdmFinKursRaznService)

public:
    QString GetTableName() override { return QStringLiteral("fin_kurs_razn_service"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_kurs_razn_service_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectByArticle(TObjectID accountId) override;

protected:
    explicit TdmFinKursRaznService(TDMSession *session) : TSQLObject(session) {}
};

// The saldo, the account analysis, the exchange-rate difference and the
// accounting certificate classes, mappers and tables. Safe to call again.
void RegisterKursRazn();
