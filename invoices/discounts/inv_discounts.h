/*
 * Declares the stored objects, typed lists and table mappers for two kinds of discount grant. An
 * object publishes its fields as Q_PROPERTY names, and the mapper of the same grant binds those
 * names to columns. References are kept as an id beside an object pointer, and the accessors
 * always hand both to the base helpers. Constructors are protected, so outside code gets objects
 * and lists through creators, not with new.
 */
#pragma once

// Discounts: the discount types granted on a work (with the quantity from
// which they apply) and those granted to an organisation or a group of
// organisations, which a check compares with the turnover of a period.

#include "books/fin_small_books.h"
#include "org/ref_org.h"
#include "works/inv_works.h"

// One row links a work to one discount type. The discount's own terms are not copied here; they
// are read from the type through FinDiscountType().
class TpdFinEntDiscountRef : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntDiscountRef, TPDObject)
    Q_PROPERTY(TObjectID FinDiscountTypeId READ FinDiscountTypeId WRITE SetFinDiscountTypeId)
    Q_PROPERTY(TpdFinDiscountType *FinDiscountType READ FinDiscountType)
    Q_PROPERTY(TObjectID FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Скидки работы"); }

    TObjectID FinDiscountTypeId() const { return ObjectIDDef(m_discountType, m_discountTypeId); }
    void SetFinDiscountTypeId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_discountTypeId, m_discountType), m_discountType, value);
    }
    TpdFinDiscountType *FinDiscountType() { return GetRefObject(m_discountType, m_discountTypeId); }
    TObjectID FinEntRabotyId() const;
    void SetFinEntRabotyId(TObjectID value);
    TpdFinEntRaboty *FinEntRaboty();
    double Kol() const { return m_kol; }
    // The setters of these classes write their fields through the base helpers and not by plain
    // assignment; a new setter should keep to that.
    void SetKol(double value) { SetFloatValue(m_kol, value); }

protected:
    TpdFinEntDiscountRef() = default;

private:
    TObjectID m_discountTypeId;
    // A null pointer does not mean an empty reference, since the id beside it may be set. Test
    // FinDiscountTypeId() for null before using the object, as CheckDiscount does for an
    // organisation's grant.
    TpdFinDiscountType *m_discountType = nullptr;
    TObjectID m_rabotyId;
    TpdFinEntRaboty *m_raboty = nullptr;
    double m_kol = 0;
};

class TpdFinEntDiscountRefList : public TTypedPDList<TpdFinEntDiscountRef>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntDiscountRefList, TPDList)

public:
    // The discount references of one work.
    static TpdFinEntDiscountRefList *CreateByRaboty(TFWObject *owner, TObjectID rabotyId);

protected:
    TpdFinEntDiscountRefList() = default;
};

// Names the table and its key column; the other columns are bound in the constructor. The key is
// not repeated there, because it is given by GetIDFieldName().
class TdmFinEntDiscountRef : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntDiscountRef)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_discount_ref"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_discount_ref_id"); }

protected:
    explicit TdmFinEntDiscountRef(TDMSession *session);
};

// A grant belongs to an organisation through OrgId or to a group through OrgTreeId. The setters do
// not clear one when the other is set, so keeping them apart is left to the caller. CheckDiscount
// goes by OrgId alone: a record without it is passed over.
class TpdFinEntOrgDiscount : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntOrgDiscount, TPDObject)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(double Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(double PsumMonth READ PsumMonth WRITE SetPsumMonth)
    Q_PROPERTY(double Coefficient READ Coefficient WRITE SetCoefficient)
    Q_PROPERTY(TObjectID FinDiscountTypeId READ FinDiscountTypeId WRITE SetFinDiscountTypeId)
    Q_PROPERTY(TpdFinDiscountType *FinDiscountType READ FinDiscountType)
    Q_PROPERTY(TObjectID OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(TPickObject *IsActive READ IsActive)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Скидки для организации"); }
    // The states of a grant: off, on, a greater and a smaller discount
    // than the turnover reaches.
    static const QStringList &IsActiveNames();

    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    double Percent() const { return m_percent; }
    void SetPercent(double value) { SetFloatValue(m_percent, value); }
    // Not tied to a calendar month: CheckDiscount stores here the turnover of whatever period the
    // user's filter constants give.
    double PsumMonth() const { return m_psumMonth; }
    void SetPsumMonth(double value) { SetFloatValue(m_psumMonth, value); }
    double Coefficient() const { return m_coefficient; }
    void SetCoefficient(double value) { SetFloatValue(m_coefficient, value); }
    TObjectID FinDiscountTypeId() const { return ObjectIDDef(m_discountType, m_discountTypeId); }
    void SetFinDiscountTypeId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_discountTypeId, m_discountType), m_discountType, value);
    }
    TpdFinDiscountType *FinDiscountType() { return GetRefObject(m_discountType, m_discountTypeId); }
    TObjectID OrgTreeId() const { return ObjectIDDef(m_orgTree, m_orgTreeId); }
    void SetOrgTreeId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgTreeId, m_orgTree), m_orgTree, value); }
    TpdOrgTree *OrgTree() { return GetRefObject(m_orgTree, m_orgTreeId); }
    // There is no setter. The state is changed through the returned object, as in
    // IsActive()->SetValueIndex(1), and the first call creates that object, which is why the
    // method is not const.
    TPickObject *IsActive();
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }

    // The turnover of the user's filter period against the discount levels:
    // records the turnover and the period, marks whether the granted type
    // is the one reached, and saves (the modified flag kept). Nothing for a
    // group record or a switched-off one.
    void CheckDiscount();

protected:
    TpdFinEntOrgDiscount() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    double m_percent = 0;
    double m_psumMonth = 0;
    // A new grant counts fully.
    double m_coefficient = 1;
    // CheckDiscount compares the threshold of this type with the one the turnover reaches; without
    // a type the threshold counts as 0.
    TObjectID m_discountTypeId;
    TpdFinDiscountType *m_discountType = nullptr;
    TObjectID m_orgTreeId;
    TpdOrgTree *m_orgTree = nullptr;
    // Null until IsActive() is first called, so code inside the class must also go through the
    // accessor.
    TPickObject *m_isActive = nullptr;
    // CheckDiscount overwrites both dates with the period it has just summed, so after a check
    // they tell what m_psumMonth covers. An open bound is an empty TDateTime.
    TDateTime m_datBeg;
    TDateTime m_datEnd;
};

// CreateByOrg takes the name of the query as a string, so the caller chooses between the
// organisation's own grants and those of its groups; both come back as the same list type.
class TpdFinEntOrgDiscountList : public TTypedPDList<TpdFinEntOrgDiscount>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntOrgDiscountList, TPDList)

public:
    // "CreateByOrgID": the organisation's own discounts; "CreateByOrgIDTree":
    // those of its groups.
    static TpdFinEntOrgDiscountList *CreateByOrg(TFWObject *owner, const QString &queryName, TObjectID orgId);

protected:
    TpdFinEntOrgDiscountList() = default;
};

// The state is stored as a number in is_active, bound through the pick object's index, so the
// order of IsActiveNames() is part of the table's format.
class TdmFinEntOrgDiscount : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntOrgDiscount)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_org_discount"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_org_discount_id"); }

protected:
    explicit TdmFinEntOrgDiscount(TDMSession *session);
};

// The classes and their mappers.
void RegisterDiscountClasses();
