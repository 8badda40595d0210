#pragma once

// Employees of the own organisation, the same rows read as materially
// responsible persons (MOLs), and the periods of non-working days.

#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "staff/ref_posts.h"

#include <type_traits>

// The kinds of material responsibility, in the order of their stored index.
const QStringList &MolKindNames();

class TpdEmployes : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdEmployes, TpdBaseNsi)
    // A flag of the running program only.
    Q_CLASSINFO("MemoryOnly", "OnlyB")
    Q_PROPERTY(TpdPeople *People READ People)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TpdPost *Post READ Post)
    Q_PROPERTY(QString TabNum READ TabNum WRITE SetTabNum)
    Q_PROPERTY(TObjectID PeopleID READ PeopleID WRITE SetPeopleID)
    Q_PROPERTY(TObjectID PdrID READ PdrID WRITE SetPdrID)
    Q_PROPERTY(TObjectID PostID READ PostID WRITE SetPostID)
    Q_PROPERTY(QString PdrName READ PdrName)
    Q_PROPERTY(QString PostName READ PostName)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(TDateTime DatIn READ DatIn WRITE SetDatIn)
    Q_PROPERTY(TDateTime DatOut READ DatOut WRITE SetDatOut)
    Q_PROPERTY(TPickObject *IsMol READ IsMol)
    Q_PROPERTY(QString ImageFile READ ImageFile WRITE SetImageFile)
    Q_PROPERTY(TObjectID LinkID READ LinkID WRITE SetLinkID)
    Q_PROPERTY(int OnlyB READ OnlyB WRITE SetOnlyB)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сотрудник"); }
    static int GetTreeNodeID() { return 6039; }

    // An object of class T filled from the first row of that personnel
    // number (within the user's working period when onlyWorking); its
    // identifier is 0 when no row matches.
    template<class T = TpdEmployes>
    static T *CreateByTabNum(TDMSession *session, const QString &tabNum, bool onlyWorking)
    {
        TFWPtr<T> object(TFWObject::Create<T>(session));
        object->LoadByTabNum(tabNum, onlyWorking);
        return object.release();
    }

    TpdPeople *People() { return GetRefObject(m_people, m_peopleID); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrID); }
    TpdPost *Post() { return GetRefObject(m_post, m_postID); }
    QString TabNum() const { return m_tabNum; }
    // The code follows the personnel number; a reference held by another
    // object loads the employee of that number instead.
    void SetTabNum(const QString &value);
    TObjectID PeopleID() const { return ObjectIDDef(m_people, m_peopleID); }
    void SetPeopleID(TObjectID value) { SetRefIDValue(SyncRefID(m_peopleID, m_people), m_people, value); }
    TObjectID PdrID() const { return ObjectIDDef(m_pdr, m_pdrID); }
    void SetPdrID(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrID, m_pdr), m_pdr, value); }
    TObjectID PostID() const { return ObjectIDDef(m_post, m_postID); }
    void SetPostID(TObjectID value) { SetRefIDValue(SyncRefID(m_postID, m_post), m_post, value); }
    QString PdrName() { return PdrID().isNull() ? QString() : Pdr()->Name(); }
    QString PostName() { return PostID().isNull() ? QString() : Post()->Name(); }
    QString Name() { return PeopleID().isNull() ? QString() : People()->Name(); }
    TDateTime DatIn() const { return m_datIn; }
    void SetDatIn(TDateTime value) { SetDateTimeValue(m_datIn, value); }
    TDateTime DatOut() const { return m_datOut; }
    void SetDatOut(TDateTime value) { SetDateTimeValue(m_datOut, value); }
    TPickObject *IsMol();
    QString ImageFile() const { return m_imageFile; }
    void SetImageFile(const QString &value) { SetStringValue(m_imageFile, value); }
    TObjectID LinkID() const { return m_linkID; }
    void SetLinkID(TObjectID value) { SetIDValue(m_linkID, value); }
    int OnlyB() const { return m_onlyB; }
    void SetOnlyB(int value) { SetIntegerValue(m_onlyB, value); }

    bool LoadByTabNum(const QString &tabNum, bool onlyWorking);
    // Whether another employee has this personnel number.
    bool TabNumExists();

    QVariant GetKeyValue() const override { return m_tabNum; }
    void SetKeyValue(const QVariant &value) override { SetTabNum(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override { return LoadByTabNum(Variant::ToString(value), true); }
    QString GetDisplayText() const override;

protected:
    TpdEmployes() = default;

private:
    TpdPeople *m_people = nullptr;
    TObjectID m_peopleID;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_pdrID;
    TpdPost *m_post = nullptr;
    TObjectID m_postID;
    QString m_tabNum;
    TDateTime m_datIn;
    TDateTime m_datOut;
    TPickObject *m_isMol = nullptr;
    QString m_imageFile;
    TObjectID m_linkID;
    int m_onlyB = 0;
};

// The same rows as materially responsible persons.
class TpdMol : public TpdEmployes
{
    Q_GADGET
    FW_PD_CLASS(TpdMol, TpdEmployes)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Мол"); }

protected:
    TpdMol() = default;
};

class IDMEmployes
{
public:
    virtual ~IDMEmployes() = default;
    virtual void SelectAll() = 0;
    // Every row whose is_mol is set (0 included).
    virtual void SelectMol() = 0;
    // As SelectMol, of the department unless pdrId is 0.
    virtual void SelectMolByPdr(TObjectID pdrId) = 0;
    virtual void SelectMolByPdrPost(TObjectID pdrId, TObjectID postId) = 0;
    virtual void SelectByTabNum(const QString &tabNum, bool onlyWorking) = 0;
    // The employees with salary records of the organisation.
    virtual void SelectBySalaryOrg(TObjectID orgId) = 0;
    virtual bool TabNumExists(const QString &tabNum, TObjectID id) = 0;
};

class TpdMolList;

class TpdEmployesList : public TTypedPDList<TpdEmployes>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdEmployesList, TPDList)

public:
    // The list constructors fill a list of MOLs when called for TpdMolList.
    template<class L = TpdEmployesList>
    static L *CreateAllEmployes(TFWObject *owner)
    {
        return Select<L>(owner, [](IDMEmployes *dm) { dm->SelectAll(); });
    }
    template<class L = TpdEmployesList>
    static L *CreateMol(TFWObject *owner)
    {
        return Select<L>(owner, [](IDMEmployes *dm) { dm->SelectMol(); });
    }
    template<class L = TpdEmployesList>
    static L *CreateMolByPdr(TFWObject *owner, TObjectID pdrId)
    {
        return Select<L>(owner, [&](IDMEmployes *dm) { dm->SelectMolByPdr(pdrId); });
    }
    template<class L = TpdEmployesList>
    static L *CreateMolByPdrPost(TFWObject *owner, TObjectID pdrId, TObjectID postId)
    {
        return Select<L>(owner, [&](IDMEmployes *dm) { dm->SelectMolByPdrPost(pdrId, postId); });
    }
    template<class L = TpdEmployesList>
    static L *CreateBySalaryOrg(TFWObject *owner, TObjectID orgId)
    {
        return Select<L>(owner, [&](IDMEmployes *dm) { dm->SelectBySalaryOrg(orgId); });
    }

    // The class of the items of a list of class L.
    template<class L>
    static const TPDClass *ItemClass()
    {
        if constexpr (std::is_base_of_v<TpdMolList, L>)
            return &TpdMol::Class();
        else
            return &TpdEmployes::Class();
    }

protected:
    TpdEmployesList() = default;

private:
    template<class L, class F>
    static L *Select(TFWObject *owner, F &&select);
};

class TpdMolList : public TpdEmployesList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdMolList, TpdEmployesList)

protected:
    TpdMolList() = default;
};

template<class L, class F>
L *TpdEmployesList::Select(TFWObject *owner, F &&select)
{
    return CreateListFromMapper<IDMEmployes, L>(owner, ItemClass<L>(), select);
}

class TSQLpdEmployes : public TdmBaseNsi, public IDMEmployes
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdEmployes)

public:
    void SelectAll() override;
    void SelectMol() override;
    void SelectMolByPdr(TObjectID pdrId) override;
    void SelectMolByPdrPost(TObjectID pdrId, TObjectID postId) override;
    void SelectByTabNum(const QString &tabNum, bool onlyWorking) override;
    void SelectBySalaryOrg(TObjectID orgId) override;
    bool TabNumExists(const QString &tabNum, TObjectID id) override;

protected:
    explicit TSQLpdEmployes(TDMSession *session);
};

// The mapper of TpdMol: the employees' table as it is.
class TSQLpdMol : public TSQLpdEmployes
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdMol)

protected:
    explicit TSQLpdMol(TDMSession *session) : TSQLpdEmployes(session) {}
};

// The working-period condition on dat_in and dat_out: the employee was
// employed at some moment between :period_begin and :period_end, an empty
// date counting as open. An absent bound drops its comparisons; empty when
// every row passes.
QString WorkingPeriodCondition(bool hasBegin, bool hasEnd);

// A period of non-working days of one employee (EmployesId) or of all (0).
class TpdEmployesSalaryFrez : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdEmployesSalaryFrez, TPDObject)
    Q_PROPERTY(TObjectID EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Нерабочие дни"); }

    TObjectID EmployesId() const { return ObjectIDDef(m_employes, m_employesId); }
    void SetEmployesId(TObjectID value) { SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

protected:
    TpdEmployesSalaryFrez() = default;

private:
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TDateTime m_datBeg;
    TDateTime m_datEnd;
    QString m_info;
};

class IDMEmployesSalaryFrez
{
public:
    virtual ~IDMEmployesSalaryFrez() = default;
    // The periods of the employee or of all employees that share at least
    // one day with first..last.
    virtual void SelectByEmployeePeriod(TObjectID employeeId, TDateTime first, TDateTime last) = 0;
};

class TpdEmployesSalaryFrezList : public TTypedPDList<TpdEmployesSalaryFrez>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdEmployesSalaryFrezList, TPDList)

public:
    static TpdEmployesSalaryFrezList *CreateByEmployeePeriod(TFWObject *owner, TObjectID employeeId, TDateTime first,
                                                             TDateTime last);

protected:
    TpdEmployesSalaryFrezList() = default;
};

class TdmEmployesSalaryFrez : public TSQLObject3, public IDMEmployesSalaryFrez
{
    Q_GADGET
    FW_DM_CLASS(TdmEmployesSalaryFrez)

public:
    QString GetTableName() override { return QStringLiteral("employes_salary_frez"); }
    QString GetIDFieldName() override { return QStringLiteral("employes_salary_frez_id"); }
    void SelectByEmployeePeriod(TObjectID employeeId, TDateTime first, TDateTime last) override;

protected:
    explicit TdmEmployesSalaryFrez(TDMSession *session);
};

// The logged-in user's employee (his MolID) stored as his constant "MOL",
// when he has one that exists.
void StoreUserMol(TDMSession *session);

void RegisterEmployes();
