#pragma once

// The small reference books of the finance side: discount types,
// foundations, price types (of the services and of the retail side) and
// the tree of primary-document line types, with their mappers.

#include "nsi/ref_nsi.h"
#include "org/ref_org.h"

// --- discount types ---

class TpdFinDiscountType : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinDiscountType, TpdBaseNsi)
    Q_PROPERTY(TPickObject *DiscountType READ DiscountType)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(double Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(TObjectID OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static int GetTreeNodeID() { return 19137; }

    // The kind, stored as its index: 0 none (empty text), 1 "Клиентам",
    // 2 "На заказ", 3 "На тираж", 4 "Наценка".
    TPickObject *DiscountType();
    static const QStringList &DiscountTypeNames();
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    double Percent() const { return m_percent; }
    void SetPercent(double value) { SetFloatValue(m_percent, value); }
    double PSum() const { return m_psum; }
    void SetPSum(double value) { SetFloatValue(m_psum, value); }
    TObjectID OrgTreeId() const { return ObjectIDDef(m_orgTree, m_orgTreeId); }
    void SetOrgTreeId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgTreeId, m_orgTree), m_orgTree, value); }
    TpdOrgTree *OrgTree() { return GetRefObject(m_orgTree, m_orgTreeId); }

protected:
    TpdFinDiscountType() = default;

private:
    TPickObject *m_discountType = nullptr;
    QString m_description;
    double m_percent = 0;
    double m_psum = 0;
    TpdOrgTree *m_orgTree = nullptr;
    TObjectID m_orgTreeId;
};

class TpdFinDiscountTypeList : public TTypedPDList<TpdFinDiscountType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinDiscountTypeList, TPDList)

public:
    // The discount types of one kind (its index), by threshold sum.
    static TpdFinDiscountTypeList *CreateByKind(TFWObject *owner, int kind);

protected:
    TpdFinDiscountTypeList() = default;
};

class IDMFinDiscountType
{
public:
    virtual ~IDMFinDiscountType() = default;
    virtual void SelectByKind(int kind) = 0;
};

class TdmFinDiscountType : public TdmBaseNsi, public IDMFinDiscountType
{
    Q_GADGET
    FW_DM_CLASS(TdmFinDiscountType)

public:
    void SelectByKind(int kind) override;

protected:
    explicit TdmFinDiscountType(TDMSession *session);
};

// --- foundations ---

class TpdFinFoundation : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinFoundation, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Основания"); }
    static int GetTreeNodeID() { return 12014; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdFinFoundation() = default;

private:
    QString m_name;
};

class TpdFinFoundationList : public TTypedPDList<TpdFinFoundation>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinFoundationList, TPDList)

protected:
    TpdFinFoundationList() = default;
};

class TdmFinFoundation : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFinFoundation)

protected:
    explicit TdmFinFoundation(TDMSession *session);
};

// --- price types of the service rates ---

class TpdFinTypeCost : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinTypeCost, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Типы цен"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdFinTypeCost() = default;

private:
    QString m_name;
};

class TpdFinTypeCostList : public TTypedPDList<TpdFinTypeCost>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinTypeCostList, TPDList)

protected:
    TpdFinTypeCostList() = default;
};

// The common columns are declared; the name is read and written by hand.
class TdmFinTypeCost : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFinTypeCost)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmFinTypeCost(TDMSession *session);
};

// --- price types of the retail side ---

// The stored half of the retail price type: its fields and their mapper.
class TpdFinEntTypeCost : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntTypeCost, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double PercentUp READ PercentUp WRITE SetPercentUp)
    Q_PROPERTY(TPickObject *TypeCost READ TypeCost)
    Q_PROPERTY(int IsBase READ IsBase WRITE SetIsBase)
    Q_PROPERTY(TObjectID OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(int RoundTo READ RoundTo WRITE SetRoundTo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Тип цены"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double PercentUp() const { return m_percentUp; }
    void SetPercentUp(double value) { SetFloatValue(m_percentUp, value); }
    // The kind of price, stored as its index: "Опт", "Мелкий опт", "Розница".
    TPickObject *TypeCost();
    static const QStringList &TypeCostNames();
    int IsBase() const { return m_isBase; }
    void SetIsBase(int value) { SetIntegerValue(m_isBase, value); }
    TObjectID OrgTreeId() const { return ObjectIDDef(m_orgTree, m_orgTreeId); }
    void SetOrgTreeId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgTreeId, m_orgTree), m_orgTree, value); }
    TpdOrgTree *OrgTree() { return GetRefObject(m_orgTree, m_orgTreeId); }
    int RoundTo() const { return m_roundTo; }
    void SetRoundTo(int value) { SetIntegerValue(m_roundTo, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdFinEntTypeCost() = default;

private:
    QString m_name;
    QString m_info;
    double m_percentUp = 0;
    TPickObject *m_typeCost = nullptr;
    int m_isBase = 0;
    TpdOrgTree *m_orgTree = nullptr;
    TObjectID m_orgTreeId;
    int m_roundTo = 0;
};

class TpdFinEntTypeCostList : public TTypedPDList<TpdFinEntTypeCost>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntTypeCostList, TPDList)

protected:
    TpdFinEntTypeCostList() = default;
};

class TdmTovTypeCost : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmTovTypeCost)

protected:
    explicit TdmTovTypeCost(TDMSession *session);
};

// --- primary-document line types ---

class TpdPrimaryDocArticle : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdPrimaryDocArticle, TpdObjectParented)
    Q_PROPERTY(double Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Статьи первичного документа"); }
    static int GetTreeNodeID() { return 12001; }

    double Kod() const { return m_kod; }
    // The key: a line type held by another object loads the type of that code.
    void SetKod(double value) { SetFloatValue(m_kod, value, true); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }

    // The code as text, in general number format ("12", "12.5").
    QVariant GetKeyValue() const override;
    void SetKeyValue(const QVariant &value) override { SetKod(KodOfText(Variant::ToString(value))); }
    // The type whose code is the number the text gives (code 0 for a text
    // that is not a number).
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetKodFieldName() const override { return QStringLiteral("Kod"); }
    QString GetDisplayText() const override { return ShortName(); }

    // A code written as a number in any usual form (blanks around, a
    // decimal comma, an exponent); 0 for anything else.
    static double KodOfText(const QString &text);

protected:
    TpdPrimaryDocArticle() = default;

private:
    double m_kod = 0;
    QString m_shortName;
};

class TpdPrimaryDocArticleList : public TTypedPDList<TpdPrimaryDocArticle, TpdObjectParentedList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPrimaryDocArticleList, TpdObjectParentedList)

protected:
    TpdPrimaryDocArticleList() = default;
};

class IDMPrimaryDocArticle
{
public:
    virtual ~IDMPrimaryDocArticle() = default;
    // Opens the row of the code, for fetching.
    virtual void SelectByKod(double kod) = 0;
};

// Reads and writes its columns by hand.
class TSQLPrimaryDocArticle : public TSQLObject, public IDMObjectParented, public IDMPrimaryDocArticle
{
    Q_GADGET
    FW_DM_CLASS(TSQLPrimaryDocArticle)

public:
    QString GetTableName() override { return QStringLiteral("fin_primary_doc_article"); }
    QString GetIDFieldName() override { return QStringLiteral("primary_doc_article_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    // The rows under the parent satisfying the condition, in no fixed order.
    void SelectChildren(const QString &condition, TObjectID parentId) override;
    // The folders (type_zap = 1) satisfying the condition.
    void SelectGroups(const QString &condition) override;
    void SelectByKod(double kod) override;

protected:
    explicit TSQLPrimaryDocArticle(TDMSession *session) : TSQLObject(session) {}
};

// The classes, mappers and schema scripts of these books; safe to call again.
void RegisterSmallFinanceBooks();
