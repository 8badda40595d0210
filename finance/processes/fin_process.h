#pragma once

// The finance business process: the engine's process with the accounting
// operation type whose balance settings apply to its documents and the
// default financial article its money documents and debts take.

#include "articles/fin_article.h"
#include "model/flow_process.h"

class TpdFinProcessIn : public TpdProcessIn
{
    Q_GADGET
    FW_PD_CLASS(TpdFinProcessIn, TpdProcessIn)
    Q_PROPERTY(TObjectID TypeCalcId READ TypeCalcId WRITE SetTypeCalcId)
    Q_PROPERTY(QString TypeCalcShortName READ TypeCalcShortName WRITE SetTypeCalcShortName)
    Q_PROPERTY(TObjectID ArticleID READ ArticleID WRITE SetArticleID)
    Q_PROPERTY(TpdArticle *Article READ Article)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Бизнес процессы"); }

    // The operation type is kept by its identifier; its short name and code
    // are read from the types' table.
    TObjectID TypeCalcId() const { return m_typeCalcId; }
    void SetTypeCalcId(TObjectID value) { SetIDValue(m_typeCalcId, value); }
    QString TypeCalcShortName();
    // Empty clears the type; another text is taken as the type's code.
    void SetTypeCalcShortName(const QString &value);
    TObjectID ArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdArticle *Article() { return GetRefObject(m_article, m_articleId); }

    // "TypeCalc=" with the type's code and "Article=" with the article's code.
    void SaveExtraText(QString &text) override;
    // Reads the two lines at index and moves past them; an unknown type or
    // article stops the import naming the text as read.
    void LoadExtraText(const QStringList &lines, int &index) override;

protected:
    TpdFinProcessIn() = default;

private:
    TObjectID m_typeCalcId;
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

class IDMFinProcessIn
{
public:
    virtual ~IDMFinProcessIn() = default;
    // The operation type of the code; a null identifier when none has it.
    virtual TObjectID TypeCalcByKod(double kod) = 0;
    // The code and short name of a type; an invalid code when it is gone.
    virtual QVariant TypeCalcKod(TObjectID id) = 0;
    virtual QString TypeCalcShortName(TObjectID id) = 0;
};

class TSQLpdFinProcessIn : public TSQLpdProcessIn, public IDMFinProcessIn
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdFinProcessIn)

public:
    TObjectID TypeCalcByKod(double kod) override;
    QVariant TypeCalcKod(TObjectID id) override;
    QString TypeCalcShortName(TObjectID id) override;

protected:
    explicit TSQLpdFinProcessIn(TDMSession *session);
};

inline const QString FinTypeCalcLinePrefix = QStringLiteral("TypeCalc=");
inline const QString FinArticleLinePrefix = QStringLiteral("Article=");

// The class, its mapper and the two columns of the process table; safe to call again.
void RegisterFinanceProcesses();
