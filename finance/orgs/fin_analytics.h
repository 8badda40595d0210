#pragma once

// The two books of additional analytics: one for accounting records
// (fin_analitica), one for documents (fin_analytics, each analytic with its
// financial article). They never share rows.

#include "articles/fin_article.h"
#include "nsi/ref_nsi.h"

class TpdFinAnalitica : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAnalitica, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Ftype READ Ftype WRITE SetFtype)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Аналитики"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Ftype() const { return m_ftype; }
    void SetFtype(const QString &value) { SetStringValue(m_ftype, value); }

protected:
    TpdFinAnalitica() = default;

private:
    QString m_name;
    QString m_ftype;
};

class TpdFinAnaliticaList : public TTypedPDList<TpdFinAnalitica>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinAnaliticaList, TPDList)

protected:
    TpdFinAnaliticaList() = default;
};

class TpdFinAnalytics : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAnalytics, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Ftype READ Ftype WRITE SetFtype)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Аналитики"); }
    static int GetTreeNodeID() { return 12039; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Ftype() const { return m_ftype; }
    void SetFtype(const QString &value) { SetStringValue(m_ftype, value); }
    // The financial article of the analytic; 0 is stored as NULL.
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    // The article, loaded on first use and dropped when the identifier changes.
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdFinAnalytics() = default;

private:
    QString m_name;
    QString m_ftype;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_finArticleId;
};

class TpdFinAnalyticsList : public TTypedPDList<TpdFinAnalytics>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinAnalyticsList, TPDList)

protected:
    TpdFinAnalyticsList() = default;
};

// The finder both analytics mappers share.
class IDMFinAnalitica
{
public:
    virtual ~IDMFinAnalitica() = default;
    // The rows whose code equals the text, letter case ignored.
    virtual void SelectByCode(const QString &code) = 0;
};

// The common columns through the generic mapper, then changetime, owner,
// name and ftype by hand.
class TdmFinAnalitica : public TdmBaseNsi, public IDMFinAnalitica
{
    Q_GADGET
    FW_DM_CLASS(TdmFinAnalitica)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectByCode(const QString &code) override { SelectByKod(code); }

protected:
    explicit TdmFinAnalitica(TDMSession *session);
};

class TdmFinAnalytics : public TdmBaseNsi, public IDMFinAnalitica
{
    Q_GADGET
    FW_DM_CLASS(TdmFinAnalytics)

public:
    void SelectByCode(const QString &code) override { SelectByKod(code); }

protected:
    explicit TdmFinAnalytics(TDMSession *session);
};

// A new analytic of the session loaded with the row of the code (letter
// case ignored); unloaded, identifier 0, when none has it. The caller owns it.
TpdFinAnalitica *LoadFinAnaliticaByCode(TDMSession *session, const QString &code);

// The classes, mappers, tables and nodes of both books; safe to call again.
void RegisterFinAnalytics();
