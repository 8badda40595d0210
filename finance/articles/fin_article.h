#pragma once

// Financial articles: the tree of income and expense headings that money
// documents, contracts, lines, analytics and budgets are booked to. Articles
// carry a hierarchical code made from their folder's code and a sign.

#include "nsi/ref_nsi.h"

class TpdArticle : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdArticle, TpdObjectParented)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(int Sign READ Sign WRITE SetSign)
    Q_PROPERTY(QString SignStr READ SignStr WRITE SetSignStr)
    Q_PROPERTY(QString FullName READ FullName)
    Q_PROPERTY(int IsSelectToFilter READ IsSelectToFilter WRITE SetIsSelectToFilter)
    Q_PROPERTY(double SumBank READ SumBank WRITE SetSumBank)
    Q_PROPERTY(double SumKassa READ SumKassa WRITE SetSumKassa)
    Q_PROPERTY(double Total READ Total)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(TObjectID BankRaccID READ BankRaccID WRITE SetBankRaccID)
    Q_PROPERTY(double DocNum READ DocNum WRITE SetDocNum)
    Q_PROPERTY(TDateTime DocDat READ DocDat WRITE SetDocDat)
    Q_PROPERTY(QString DocProcessName READ DocProcessName WRITE SetDocProcessName)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Финансовые статьи"); }
    // The pickers of articles open the book of node 12015.
    static int GetTreeNodeID() { return 12015; }

    static inline const QString IncomeText = QStringLiteral("доход");
    static inline const QString ExpenseText = QStringLiteral("расход");

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    // 1 income, -1 expense, 0 not set; the text follows.
    int Sign() const { return m_sign; }
    void SetSign(int value);
    // "доход", "расход" or empty; any other text clears the sign.
    QString SignStr() const;
    void SetSignStr(const QString &value);
    // The code, one blank and the name.
    QString FullName() const { return m_kod + QLatin1Char(' ') + Name(); }
    int IsSelectToFilter() const { return m_isSelectToFilter; }
    void SetIsSelectToFilter(int value) { m_isSelectToFilter = value; }

    // --- report columns, filled only by queries that return them ---
    double SumBank() const { return m_sumBank; }
    void SetSumBank(double value) { SetFloatValue(m_sumBank, value); }
    double SumKassa() const { return m_sumKassa; }
    void SetSumKassa(double value) { SetFloatValue(m_sumKassa, value); }
    double Total() const { return m_sumBank + m_sumKassa; }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    TObjectID MolID() const { return m_molID; }
    void SetMolID(TObjectID value) { SetIDValue(m_molID, value); }
    TObjectID BankRaccID() const { return m_bankRaccID; }
    void SetBankRaccID(TObjectID value) { SetIDValue(m_bankRaccID, value); }
    double DocNum() const { return m_docNum; }
    void SetDocNum(double value) { SetFloatValue(m_docNum, value); }
    TDateTime DocDat() const { return m_docDat; }
    void SetDocDat(TDateTime value) { SetDateTimeValue(m_docDat, value); }
    QString DocProcessName() const { return m_docProcessName; }
    void SetDocProcessName(const QString &value) { SetStringValue(m_docProcessName, value); }
    // "№ <number> от <date and time>", a line break and the process's name.
    QString FlowProcessName() const;

    QVariant GetKeyValue() const override { return m_kod; }
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override { return LoadByKod(Variant::ToString(value)); }
    QString GetDisplayText() const override { return FullName(); }
    QString GetKodFieldName() const override { return QStringLiteral("Kod"); }

    // On a folder: the code of a new child (see NextChildKodOf).
    QString NextChildKod();
    // Loads the article (never a folder) of that code, letter case aside;
    // false, and nothing loaded, when there is none.
    bool LoadByKod(const QString &kod);
    // Loads the article (never a folder) of that short name.
    bool LoadByShortName(const QString &shortName);

protected:
    TpdArticle() = default;

private:
    QString m_kod;
    QString m_shortName;
    int m_sign = 0;
    int m_isSelectToFilter = 0;
    double m_sumBank = 0;
    double m_sumKassa = 0;
    TDateTime m_dat;
    QString m_rem;
    TObjectID m_molID;
    TObjectID m_bankRaccID;
    double m_docNum = 0;
    TDateTime m_docDat;
    QString m_docProcessName;
};

class TpdArticleList : public TTypedPDList<TpdArticle, TpdObjectParentedList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdArticleList, TpdObjectParentedList)

public:
    // Articles and folders no budget service refers to.
    static TpdArticleList *CreateNotInBudget(TFWObject *owner);
    // The income articles directly under the parent, by code.
    static TpdArticleList *CreateIncomeOfParent(TFWObject *owner, TObjectID parentId);

protected:
    TpdArticleList() = default;
};

class IDMArticle
{
public:
    virtual ~IDMArticle() = default;
    virtual void SelectFolders(const QString &condition) = 0;
    virtual void SelectByKod(const QString &kod) = 0;
    virtual void SelectByShortName(const QString &shortName) = 0;
    virtual void SelectNotInBudget() = 0;
    virtual void SelectIncomeChildren(TObjectID parentId) = 0;
};

// Reads and writes its columns by hand: the sign is NULL when it is not set,
// and the report columns are read only from results that have them.
class TSQLArticle : public TSQLObject, public IDMObjectParented, public IDMArticle
{
    Q_GADGET
    FW_DM_CLASS(TSQLArticle)

public:
    QString GetTableName() override { return QStringLiteral("fin_article"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_article_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectChildren(const QString &condition, TObjectID parentId) override;
    void SelectGroups(const QString &condition) override { SelectFolders(condition); }
    void SelectFolders(const QString &condition) override;
    void SelectByKod(const QString &kod) override;
    void SelectByShortName(const QString &shortName) override;
    void SelectNotInBudget() override;
    void SelectIncomeChildren(TObjectID parentId) override;

protected:
    explicit TSQLArticle(TDMSession *session) : TSQLObject(session) {}
};

void RegisterArticles();
