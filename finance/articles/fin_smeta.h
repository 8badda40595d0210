#pragma once

// The expense budget: per year, the planned expense of each financial
// article in a currency, by quarter.

#include "articles/fin_article.h"
#include "rates/ref_currency.h"

class TpdFinSmeta : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinSmeta, TPDObject)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(QString FinArticleKod READ FinArticleKod WRITE SetFinArticleKod)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(double PSum1 READ PSum1 WRITE SetPSum1)
    Q_PROPERTY(double PSum2 READ PSum2 WRITE SetPSum2)
    Q_PROPERTY(double PSum3 READ PSum3 WRITE SetPSum3)
    Q_PROPERTY(double PSum4 READ PSum4 WRITE SetPSum4)
    Q_PROPERTY(double PSumYear READ PSumYear)
    Q_PROPERTY(double SumForReport READ SumForReport WRITE SetSumForReport)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Смета расходов"); }

    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleID); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleID, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleID); }
    QString FinArticleKod();
    // Empty clears the article; a code no article has changes nothing
    // (silent abort).
    void SetFinArticleKod(const QString &value);
    QString FinArticleName();

    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyID); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyID, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyID); }
    QString CurrencyKod();
    // As SetFinArticleKod, for the currency.
    void SetCurrencyKod(const QString &value);

    int Year() const { return m_year; }
    // A year that gives no date "01.01.<year>" is refused with "Некорректный год!".
    void SetYear(int value);
    double PSum1() const { return m_sum[0]; }
    void SetPSum1(double value) { SetFloatValue(m_sum[0], value); }
    double PSum2() const { return m_sum[1]; }
    void SetPSum2(double value) { SetFloatValue(m_sum[1], value); }
    double PSum3() const { return m_sum[2]; }
    void SetPSum3(double value) { SetFloatValue(m_sum[2], value); }
    double PSum4() const { return m_sum[3]; }
    void SetPSum4(double value) { SetFloatValue(m_sum[3], value); }
    double PSumYear() const { return m_sum[0] + m_sum[1] + m_sum[2] + m_sum[3]; }
    double SumForReport() const { return m_sumForReport; }
    void SetSumForReport(double value) { m_sumForReport = value; }

    // 0..3: the quarter's sum; 4: the year's; anything else 0.
    Q_INVOKABLE double Sum(int index) const;
    // Another row of the same year, article and currency is stored.
    Q_INVOKABLE bool Check();
    // The largest stored year (0 when there is none).
    Q_INVOKABLE int LastYear();
    // Copies every row of the last stored year into the next year, each copy
    // saved on its own.
    void CopyLastYear();

    // Whether "01.01.<year>" is a date.
    static bool IsValidYear(int year) { return year >= 0 && year <= 9999; }

    // The loaded article and currency are saved first, then the row.
    void Save() override;

protected:
    TpdFinSmeta() = default;

private:
    TObjectID m_finArticleID;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_currencyID;
    TpdCurrency *m_currency = nullptr;
    int m_year = 0;
    double m_sum[4] = {0, 0, 0, 0};
    double m_sumForReport = 0;
    bool m_inSave = false;
};

class TpdFinSmetaList : public TTypedPDList<TpdFinSmeta>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinSmetaList, TPDList)

public:
    static TpdFinSmetaList *CreateByYear(TFWObject *owner, int year);
    static TpdFinSmetaList *CreateByYearArticle(TFWObject *owner, int year, TObjectID articleId);
    // Identifier list such as "1,2" or "(1,2)"; extra is a condition the
    // program builds, appended as it stands.
    static TpdFinSmetaList *CreateByYearArticles(TFWObject *owner, int year, const QString &articleIds,
                                                 const QString &extra = QString());

protected:
    TpdFinSmetaList() = default;
};

class IDMFinSmeta
{
public:
    virtual ~IDMFinSmeta() = default;
    virtual void SelectByYear(int year) = 0;
    virtual void SelectByYearArticle(int year, TObjectID articleId) = 0;
    virtual bool DuplicateExists(int year, TObjectID articleId, TObjectID currencyId, TObjectID ownId) = 0;
    virtual void SelectByYearArticles(int year, const QString &articleIds, const QString &extra) = 0;
    virtual int LastYear() = 0;
};

// Reads and writes its columns by hand.
class TdmFinSmeta : public TSQLObject, public IDMFinSmeta
{
    Q_GADGET
    FW_DM_CLASS(TdmFinSmeta)

public:
    QString GetTableName() override { return QStringLiteral("fin_smeta"); }
    QString GetIDFieldName() override { return QStringLiteral("smetal_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectByYear(int year) override;
    void SelectByYearArticle(int year, TObjectID articleId) override;
    bool DuplicateExists(int year, TObjectID articleId, TObjectID currencyId, TObjectID ownId) override;
    void SelectByYearArticles(int year, const QString &articleIds, const QString &extra) override;
    int LastYear() override;

protected:
    explicit TdmFinSmeta(TDMSession *session) : TSQLObject(session) {}
};

void RegisterFinSmeta();
