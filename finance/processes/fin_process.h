#pragma once

// The finance business process: the engine's process with the accounting
// operation type whose balance settings apply to its documents and the
// default financial article its money documents and debts take.

#include "articles/fin_article.h"
#include "model/flow_process.h"
#include "operations/fin_type_calc.h"

class TpdFinProcessIn : public TpdProcessIn
{
    Q_GADGET
    FW_PD_CLASS(TpdFinProcessIn, TpdProcessIn)
    Q_PROPERTY(TObjectID TypeCalcId READ TypeCalcId WRITE SetTypeCalcId)
    Q_PROPERTY(TpdFinTypeCalc *TypeCalc READ TypeCalc)
    Q_PROPERTY(QString TypeCalcShortName READ TypeCalcShortName WRITE SetTypeCalcShortName)
    Q_PROPERTY(TObjectID ArticleID READ ArticleID WRITE SetArticleID)
    Q_PROPERTY(TpdArticle *Article READ Article)
    // What the process card shows of the two settings.
    Q_PROPERTY(QString TypeCalcName READ TypeCalcName)
    Q_PROPERTY(QString ArticleName READ ArticleName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Бизнес процессы"); }

    TObjectID TypeCalcId() const { return ObjectIDDef(m_typeCalc, m_typeCalcId); }
    void SetTypeCalcId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeCalcId, m_typeCalc), m_typeCalc, value); }
    // Loaded on first use and owned; a new identifier drops it.
    TpdFinTypeCalc *TypeCalc() { return GetRefObject(m_typeCalc, m_typeCalcId); }
    QString TypeCalcShortName();
    // Empty clears the type; another text is taken as the type's code.
    void SetTypeCalcShortName(const QString &value);
    QString TypeCalcName();
    TObjectID ArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdArticle *Article() { return GetRefObject(m_article, m_articleId); }
    QString ArticleName();

    // "TypeCalc=" with the type's code and "Article=" with the article's code.
    void SaveExtraText(QString &text) override;
    // Reads the two lines at index and moves past them; an unknown type or
    // article stops the import naming the text as read.
    void LoadExtraText(const QStringList &lines, int &index) override;

protected:
    TpdFinProcessIn() = default;

private:
    // The type of a code (the key's text), null when none has it.
    TObjectID TypeCalcIdOfKey(const QString &key);
    // The type when the process names one that exists, else null.
    TpdFinTypeCalc *StoredTypeCalc();

    TObjectID m_typeCalcId;
    TpdFinTypeCalc *m_typeCalc = nullptr;
    TObjectID m_articleId;
    TpdArticle *m_article = nullptr;
};

class TpdFinProcessInList : public TTypedPDList<TpdFinProcessIn, TpdProcessInList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinProcessInList, TpdProcessInList)

protected:
    TpdFinProcessInList() = default;
};

class TSQLpdFinProcessIn : public TSQLpdProcessIn
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdFinProcessIn)

protected:
    explicit TSQLpdFinProcessIn(TDMSession *session);
};

inline const QString FinTypeCalcLinePrefix = QStringLiteral("TypeCalc=");
inline const QString FinArticleLinePrefix = QStringLiteral("Article=");

// The class, its mapper and the two columns of the process table; safe to call again.
void RegisterFinanceProcesses();
