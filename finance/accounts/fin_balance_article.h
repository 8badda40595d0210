#pragma once

// The chart of accounts: one tree of folders and ledger accounts with their
// number, kind, general-ledger account, currency flag and the pair of
// accounts an exchange-rate revaluation is posted to; and the entry accounts
// over the same table, with five analytics slots into the entry dictionary.

#include "accounts/fin_wire_nsi.h"

enum class TTypeBalanceArticle
{
    tbaNone,
    tbaActive,
    tbaPassive
};

class TpdBalanceArticle : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdBalanceArticle, TpdObjectParented)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString AccountsOwner READ AccountsOwner WRITE SetAccountsOwner)
    Q_PROPERTY(int TypeBal READ TypeBal WRITE SetTypeBal)
    Q_PROPERTY(QString TypeBalName READ TypeBalName WRITE SetTypeBalName)
    Q_PROPERTY(bool IsActiveArticle READ IsActiveArticle)
    Q_PROPERTY(QString GlBookAcc READ GlBookAcc WRITE SetGlBookAcc)
    Q_PROPERTY(QString KRKreditAcc READ KRKreditAcc WRITE SetKRKreditAcc)
    Q_PROPERTY(QString KRDebetAcc READ KRDebetAcc WRITE SetKRDebetAcc)
    Q_PROPERTY(QString Curency READ Curency WRITE SetCurency)
    Q_PROPERTY(QString AccountInID READ AccountInID WRITE SetAccountInID)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Статьи баланса"); }
    // The pickers of ledger accounts open the book of node 12002.
    static int GetTreeNodeID() { return 12002; }

    // The kinds by index: "Активно/Пассивный", "Актив", "Пассив", "Забалансовый".
    static const QStringList &TypeBalNames();

    QString Kod() const { return m_kod; }
    // "," is stored as "."; a new number on an idle object takes the
    // general-ledger account along and asks what the accounts that used the
    // old number as theirs become (each of them is saved at once).
    void SetKod(const QString &value);
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value);
    QString AccountsOwner() const { return m_accountsOwner; }
    void SetAccountsOwner(const QString &value) { SetStringValue(m_accountsOwner, value); }
    int TypeBal() const { return m_typeBal; }
    void SetTypeBal(int value) { SetIntegerValue(m_typeBal, value); }
    QString TypeBalName() const { return TypeBalNames().value(m_typeBal); }
    // A name outside the kind list changes nothing.
    void SetTypeBalName(const QString &value);
    TTypeBalanceArticle TypeBalArt() const;
    bool IsActiveArticle() const { return TypeBalArt() == TTypeBalanceArticle::tbaActive; }
    QString GlBookAcc() const { return m_glBookAcc; }
    void SetGlBookAcc(const QString &value) { SetStringValue(m_glBookAcc, value); }
    QString KRKreditAcc() const { return m_krKreditAcc; }
    void SetKRKreditAcc(const QString &value) { SetStringValue(m_krKreditAcc, value); }
    QString KRDebetAcc() const { return m_krDebetAcc; }
    void SetKRDebetAcc(const QString &value) { SetStringValue(m_krDebetAcc, value); }
    QString Curency() const { return m_curency; }
    // Leaving currency ("T") on an idle object clears the revaluation accounts.
    void SetCurency(const QString &value);
    QString AccountInID() const { return m_accountInID; }
    void SetAccountInID(const QString &value) { SetStringValue(m_accountInID, value); }

    QVariant GetKeyValue() const override { return m_kod; }
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override { return LoadByKod(Variant::ToString(value)); }
    QString GetKodFieldName() const override { return QStringLiteral("Kod"); }
    QString GetDisplayText() const override { return Name(); }

    // The account of that number; false (and nothing loaded) for an empty one.
    bool LoadByKod(const QString &kod);
    // The account of that number among those the bank account's services book on.
    bool LoadBalanceArticleOfBankAccount(const QString &kod, TObjectID bankAccId);
    // The account of that number among those the financial article books on.
    bool LoadBalanceArticleOfFinArticle(const QString &kod, TObjectID finArticleId);
    // Another account than ownId has the number, letter case aside.
    static bool KodExists(TDMSession *session, const QString &kod, TObjectID ownId);
    // Refuses an empty general-ledger account, and one that several accounts
    // carry as their number (the field goes back to the own number).
    void CheckGlBookAcc();

protected:
    TpdBalanceArticle() = default;

private:
    QString m_kod;
    QString m_shortName;
    QString m_accountsOwner;
    int m_typeBal = 0;
    QString m_glBookAcc;
    QString m_krKreditAcc;
    QString m_krDebetAcc;
    QString m_curency;
    QString m_accountInID;
};

class TpdBalanceArticleList : public TTypedPDList<TpdBalanceArticle, TpdObjectParentedList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBalanceArticleList, TpdObjectParentedList)

public:
    // The accounts of a bank account's services (of that service folder when
    // parentId is not 0); the whole chart when it has none.
    static TpdBalanceArticleList *CreateByBankAcc(TFWObject *owner, TObjectID parentId, TObjectID bankAccId,
                                                  const TPDClass *pdClass = nullptr);
    // The same for the accounts of a financial article.
    static TpdBalanceArticleList *CreateByFinArticle(TFWObject *owner, TObjectID parentId, TObjectID finArticleId,
                                                     const TPDClass *pdClass = nullptr);
    // Accounts (not folders) outside an identifier list such as "(1,2)" or "1,2".
    static TpdBalanceArticleList *CreateExcept(TFWObject *owner, const QString &idList,
                                               const TPDClass *pdClass = nullptr);
    // The same, only accounts with both revaluation accounts filled.
    static TpdBalanceArticleList *CreateRevaluedExcept(TFWObject *owner, const QString &idList,
                                                       const TPDClass *pdClass = nullptr);
    // The accounts the connected-filter table binds, outside the identifier list.
    static TpdBalanceArticleList *CreateConnected(TFWObject *owner, const QString &idList,
                                                  const TPDClass *pdClass = nullptr);
    // The accounts whose general-ledger account is acc.
    static TpdBalanceArticleList *CreateByGlBookAcc(TFWObject *owner, const QString &acc,
                                                    const TPDClass *pdClass = nullptr);
    // The accounts whose number is kod (exactly).
    static TpdBalanceArticleList *CreateByKod(TFWObject *owner, const QString &kod, const TPDClass *pdClass = nullptr);

protected:
    TpdBalanceArticleList() = default;
};

// The accounts of the cash services ("Касса") of a currency; every currency's
// with currency 0.
TpdBalanceArticleList *CreateBankServiceBalanceArticleList(TFWObject *owner, TObjectID currencyId);

// An identifier list as the finders use it: "(1,2)" from "1,2", "(1,2)" or
// " ( 1, 2 ) "; "(0)" when it names none. Anything but numbers is dropped,
// so that the text never reaches the statement as it was given.
QString NormalizedIDList(const QString &idList);
// The identifiers of a list the program built ("1, 2" or "(1,2)"), written
// anew from the numbers they parse to; a part that is no number is refused
// with refusal followed by the list.
QStringList StrictIDList(const QString &idList, const QString &refusal);
// column in (…) for the identifiers, in parts of at most 1,000 joined by
// "or" (Firebird refuses more than 1,500 values in one list); empty for none.
QString InCondition(const QString &column, const QStringList &ids);

class IDMBalanceArticle
{
public:
    virtual ~IDMBalanceArticle() = default;
    virtual void SelectByKod(const QString &kod) = 0;
    virtual void SelectKodOfBankAccount(const QString &kod, TObjectID bankAccId) = 0;
    virtual void SelectKodOfFinArticle(const QString &kod, TObjectID finArticleId) = 0;
    virtual bool KodExists(const QString &kod, TObjectID ownId) = 0;
    virtual void SelectByGlBookAcc(const QString &acc) = 0;
    virtual void SelectByBankAcc(TObjectID parentId, TObjectID bankAccId) = 0;
    virtual void SelectByFinArticle(TObjectID parentId, TObjectID finArticleId) = 0;
    virtual void SelectBankService(TObjectID currencyId) = 0;
    virtual void SelectExcept(const QString &idList, bool revaluedOnly) = 0;
    virtual void SelectConnected(const QString &idList) = 0;
    virtual void SelectNotConnected(int numTree) = 0;
    virtual void SelectRootFolders() = 0;
    virtual void SelectAllOrdered() = 0;
};

class TSQLBalanceArticle : public TSQLObject3, public IDMObjectParented, public IDMBalanceArticle
{
    Q_GADGET
    FW_DM_CLASS(TSQLBalanceArticle)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance_article"); }
    QString GetIDFieldName() override { return QStringLiteral("balance_article_id"); }

    void SelectChildren(const QString &condition, TObjectID parentId) override;
    void SelectGroups(const QString &condition) override;
    void SelectByKod(const QString &kod) override;
    void SelectKodOfBankAccount(const QString &kod, TObjectID bankAccId) override;
    void SelectKodOfFinArticle(const QString &kod, TObjectID finArticleId) override;
    bool KodExists(const QString &kod, TObjectID ownId) override;
    void SelectByGlBookAcc(const QString &acc) override;
    void SelectByBankAcc(TObjectID parentId, TObjectID bankAccId) override;
    void SelectByFinArticle(TObjectID parentId, TObjectID finArticleId) override;
    void SelectBankService(TObjectID currencyId) override;
    void SelectExcept(const QString &idList, bool revaluedOnly) override;
    void SelectConnected(const QString &idList) override;
    void SelectNotConnected(int numTree) override;
    void SelectRootFolders() override;
    void SelectAllOrdered() override;

protected:
    explicit TSQLBalanceArticle(TDMSession *session, const QMetaObject *pdClass = &TpdBalanceArticle::staticMetaObject);
};

class TpdWireBalanceArticle : public TpdBalanceArticle
{
    Q_GADGET
    FW_PD_CLASS(TpdWireBalanceArticle, TpdBalanceArticle)
    Q_PROPERTY(TObjectID An1ID READ An1ID WRITE SetAn1ID)
    Q_PROPERTY(TObjectID An2ID READ An2ID WRITE SetAn2ID)
    Q_PROPERTY(TObjectID An3ID READ An3ID WRITE SetAn3ID)
    Q_PROPERTY(TObjectID An4ID READ An4ID WRITE SetAn4ID)
    Q_PROPERTY(TObjectID An5ID READ An5ID WRITE SetAn5ID)
    Q_PROPERTY(TpdWireNsi *An1 READ An1)
    Q_PROPERTY(TpdWireNsi *An2 READ An2)
    Q_PROPERTY(TpdWireNsi *An3 READ An3)
    Q_PROPERTY(TpdWireNsi *An4 READ An4)
    Q_PROPERTY(TpdWireNsi *An5 READ An5)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Счета для проводок"); }
    static int GetTreeNodeID() { return 12002; }

    static constexpr int SlotCount = 5;
    // Slot 1..5: the analytics kind entries on the account carry there.
    TObjectID AnID(int slot) const { return ObjectIDDef(m_an[slot - 1], m_anID[slot - 1]); }
    void SetAnID(int slot, TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_anID[slot - 1], m_an[slot - 1]), m_an[slot - 1], value);
    }
    TpdWireNsi *An(int slot) { return GetRefObject(m_an[slot - 1], m_anID[slot - 1]); }

    TObjectID An1ID() const { return AnID(1); }
    void SetAn1ID(TObjectID value) { SetAnID(1, value); }
    TObjectID An2ID() const { return AnID(2); }
    void SetAn2ID(TObjectID value) { SetAnID(2, value); }
    TObjectID An3ID() const { return AnID(3); }
    void SetAn3ID(TObjectID value) { SetAnID(3, value); }
    TObjectID An4ID() const { return AnID(4); }
    void SetAn4ID(TObjectID value) { SetAnID(4, value); }
    TObjectID An5ID() const { return AnID(5); }
    void SetAn5ID(TObjectID value) { SetAnID(5, value); }
    TpdWireNsi *An1() { return An(1); }
    TpdWireNsi *An2() { return An(2); }
    TpdWireNsi *An3() { return An(3); }
    TpdWireNsi *An4() { return An(4); }
    TpdWireNsi *An5() { return An(5); }

protected:
    TpdWireBalanceArticle() = default;

private:
    TObjectID m_anID[SlotCount];
    TpdWireNsi *m_an[SlotCount] = {};
};

class TpdWireBalanceArticleList : public TpdBalanceArticleList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireBalanceArticleList, TpdBalanceArticleList)

protected:
    TpdWireBalanceArticleList() = default;
};

class TdmWireBalanceArticle : public TSQLBalanceArticle
{
    Q_GADGET
    FW_DM_CLASS(TdmWireBalanceArticle)

protected:
    explicit TdmWireBalanceArticle(TDMSession *session);
};

void RegisterBalanceArticles();
