#pragma once

// The reference book of works sold to customers and the work types that
// decide which discounts and mark-ups a work invoice line takes.

#include "books/fin_small_books.h"
#include "nsi/ref_nsi.h"
#include "units/ref_units.h"

class TpdFinEntDiscountRefList;

class TpdFinEntTypeRaboty : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntTypeRaboty, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID FinDiscountTypeId READ FinDiscountTypeId WRITE SetFinDiscountTypeId)
    Q_PROPERTY(TpdFinDiscountType *FinDiscountType READ FinDiscountType)
    Q_PROPERTY(int Discount1 READ Discount1 WRITE SetDiscount1)
    Q_PROPERTY(int Discount2 READ Discount2 WRITE SetDiscount2)
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Тип таможенных услуг"); }
    static int GetTreeNodeID() { return 18000; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID FinDiscountTypeId() const { return ObjectIDDef(m_discountType, m_discountTypeId); }
    void SetFinDiscountTypeId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_discountTypeId, m_discountType), m_discountType, value);
    }
    TpdFinDiscountType *FinDiscountType() { return GetRefObject(m_discountType, m_discountTypeId); }
    // A work invoice line of the type takes its order's discount (with a
    // discount type set).
    int Discount1() const { return m_discount1; }
    void SetDiscount1(int value) { SetIntegerValue(m_discount1, value); }
    // A work invoice line of the type looks up a quantity discount.
    int Discount2() const { return m_discount2; }
    void SetDiscount2(int value) { SetIntegerValue(m_discount2, value); }
    // A work invoice line of the type takes its order's mark-up.
    int Extra() const { return m_extra; }
    void SetExtra(int value) { SetIntegerValue(m_extra, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdFinEntTypeRaboty() = default;

private:
    QString m_name;
    TObjectID m_discountTypeId;
    TpdFinDiscountType *m_discountType = nullptr;
    int m_discount1 = 0;
    int m_discount2 = 0;
    int m_extra = 0;
};

class TpdFinEntTypeRabotyList : public TTypedPDList<TpdFinEntTypeRaboty>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntTypeRabotyList, TPDList)

protected:
    TpdFinEntTypeRabotyList() = default;
};

class TdmFinEntTypeRaboty : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntTypeRaboty)

protected:
    explicit TdmFinEntTypeRaboty(TDMSession *session);
};

class TpdFinEntRaboty : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntRaboty, TpdBaseNsi)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int IsReg READ IsReg WRITE SetIsReg)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(TObjectID FinEntTypeRabotyId READ FinEntTypeRabotyId WRITE SetFinEntTypeRabotyId)
    Q_PROPERTY(TpdFinEntTypeRaboty *FinEntTypeRaboty READ FinEntTypeRaboty)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Работа (таможенные услуги)"); }
    static int GetTreeNodeID() { return 18001; }

    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    void SetEdizId(TObjectID value) { SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value); }
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    // Only registered works (1) are shown to users who do not administer
    // the works' node.
    int IsReg() const { return m_isReg; }
    void SetIsReg(int value) { SetIntegerValue(m_isReg, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    TObjectID FinEntTypeRabotyId() const { return ObjectIDDef(m_type, m_typeId); }
    void SetFinEntTypeRabotyId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeId, m_type), m_type, value); }
    TpdFinEntTypeRaboty *FinEntTypeRaboty() { return GetRefObject(m_type, m_typeId); }
    // The discount types granted on the work, loaded on first use and kept.
    TpdFinEntDiscountRefList *DiscountRefs();
    // A dropped list is loaded again on the next use.
    void Load(TObjectID id) override;
    QString GetDisplayText() const override { return m_name; }

    // Two works may carry one code: nothing is checked.
    void CheckKodUnique() override {}

protected:
    TpdFinEntRaboty() = default;

private:
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
    QString m_name;
    int m_isReg = 0;
    QString m_shortName;
    TObjectID m_typeId;
    TpdFinEntTypeRaboty *m_type = nullptr;
    TpdFinEntDiscountRefList *m_discountRefs = nullptr;
};

class TpdFinEntRabotyList : public TTypedPDList<TpdFinEntRaboty>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntRabotyList, TPDList)

public:
    // The works whose short name begins with the text (bound) under the
    // list condition the program builds (it begins with its own " and ").
    static TpdFinEntRabotyList *CreateLikeShortName(TFWObject *owner, const QString &shortName,
                                                    const QString &condition);

protected:
    TpdFinEntRabotyList() = default;
};

class TdmFinEntRaboty : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntRaboty)

protected:
    explicit TdmFinEntRaboty(TDMSession *session);
};

// The classes and their mappers.
void RegisterWorkClasses();
