/*
 * Declares the person, its list and the mapper that stores it. Setting the surname, first name or
 * second name also rebuilds the short name and the full one, while the other setters change just
 * their own value. The organisation is held as an identifier together with an object, and both are
 * handled as a pair. Questions only the database can answer go through the interface IDMPeople,
 * which the mapper implements. RegisterPeople ties person and mapper together and has to run
 * before persons are loaded or saved.
 */
#pragma once

// Natural persons: employees of the own organisation, contact persons of
// counterparties and any other individual a document names.

#include "org/ref_org.h"

// The properties below are the names by which the dialogs' editors and the mapper's parameters
// reach the values, so renaming one means changing those texts too.
class TpdPeople : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdPeople, TpdBaseNsi)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Telephone READ Telephone WRITE SetTelephone)
    Q_PROPERTY(QString Passport READ Passport WRITE SetPassport)
    Q_PROPERTY(QString Surname READ Surname WRITE SetSurname)
    Q_PROPERTY(QString FirstName READ FirstName WRITE SetFirstName)
    Q_PROPERTY(QString SecondName READ SecondName WRITE SetSecondName)
    Q_PROPERTY(int Sex READ Sex WRITE SetSex)
    Q_PROPERTY(QString DocType READ DocType WRITE SetDocType)
    Q_PROPERTY(QString DocIssue READ DocIssue WRITE SetDocIssue)
    Q_PROPERTY(TDateTime DocDat READ DocDat WRITE SetDocDat)
    Q_PROPERTY(QString NameTo READ NameTo WRITE SetNameTo)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(QString Email READ Email WRITE SetEmail)
    Q_PROPERTY(QString SexName READ SexName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Физические лица"); }
    // The number by which the employee's dialog opens the book of people for a choice.
    static int GetTreeNodeID() { return 6038; }

    // Not const, as it works on the held reference itself; a const method has to make do with
    // OrgID.
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    // SyncRefID is given both fields before the new value is set, so m_orgID should not be
    // assigned directly.
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    QString Name() const { return m_name; }
    // A person held as a reference loads the person of that key instead.
    void SetName(const QString &value) { SetStringValue(m_name, value, true); }
    QString Address() const { return m_address; }
    void SetAddress(const QString &value) { SetStringValue(m_address, value); }
    QString Telephone() const { return m_telephone; }
    void SetTelephone(const QString &value) { SetStringValue(m_telephone, value); }
    QString Passport() const { return m_passport; }
    void SetPassport(const QString &value) { SetStringValue(m_passport, value); }
    QString Surname() const { return m_surname; }
    // The three name parts share SetNamePart so that Name and NameTo follow each of them.
    void SetSurname(const QString &value) { SetNamePart(m_surname, value); }
    QString FirstName() const { return m_firstName; }
    void SetFirstName(const QString &value) { SetNamePart(m_firstName, value); }
    QString SecondName() const { return m_secondName; }
    void SetSecondName(const QString &value) { SetNamePart(m_secondName, value); }
    int Sex() const { return m_sex; }
    // 0 is "Муж." and 1 is "Жен."; the setter does not limit the range, so readers have to cope
    // with other codes.
    void SetSex(int value) { SetIntegerValue(m_sex, value); }
    QString DocType() const { return m_docType; }
    void SetDocType(const QString &value) { SetStringValue(m_docType, value); }
    QString DocIssue() const { return m_docIssue; }
    void SetDocIssue(const QString &value) { SetStringValue(m_docIssue, value); }
    TDateTime DocDat() const { return m_docDat; }
    void SetDocDat(TDateTime value) { SetDateTimeValue(m_docDat, value); }
    QString NameTo() const { return m_nameTo; }
    void SetNameTo(const QString &value) { SetStringValue(m_nameTo, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString Email() const { return m_email; }
    void SetEmail(const QString &value) { SetStringValue(m_email, value); }
    QString SexName() const;

    // Lists and references show the stored short name, such as "Иванов И.П.", not the full one.
    QString GetDisplayText() const override { return m_name; }
    // A person employees refer to is not deleted: "Нельзя удалить, имеются ссылки".
    void Delete() override;

protected:
    // Protected, so outside code cannot construct a person directly and has to use the class's
    // creating functions.
    TpdPeople() = default;

private:
    // The field must be one of the three name parts of this same object, since the names are then
    // derived from those members.
    void SetNamePart(QString &field, const QString &value);
    // The short and the full name from the three name parts.
    void DeriveNames();

    // The object may be null while the identifier is set; Org() is the way to get it.
    TpdOrg *m_org = nullptr;
    TObjectID m_orgID;
    // Derived from the name parts but stored in its own column, so it can also be set or loaded by
    // itself.
    QString m_name;
    QString m_address;
    QString m_telephone;
    QString m_passport;
    QString m_surname;
    QString m_firstName;
    QString m_secondName;
    // The default is a valid code: a new person reads as "Муж." until another is set.
    int m_sex = 0;
    QString m_docType;
    QString m_docIssue;
    TDateTime m_docDat;
    QString m_nameTo;
    QString m_rem;
    QString m_email;
};

class TpdPeopleList : public TTypedPDList<TpdPeople>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPeopleList, TPDList)

protected:
    TpdPeopleList() = default;
};

// Keeps the person's code free of SQL: TpdPeople knows this interface and not the class that runs
// the query.
class IDMPeople
{
public:
    virtual ~IDMPeople() = default;
    // Whether an employee refers to the person.
    virtual bool HasEmployees(TObjectID id) = 0;
};

// Gets loading and saving from TdmBaseNsi and adds the check that TpdPeople::Delete relies on.
class TdmPeople : public TdmBaseNsi, public IDMPeople
{
    Q_GADGET
    FW_DM_CLASS(TdmPeople)

public:
    bool HasEmployees(TObjectID id) override;

protected:
    explicit TdmPeople(TDMSession *session);
};

// The first character of a text (a whole character, also beyond the basic
// plane); empty for an empty text.
QString FirstCharacter(const QString &text);

// Needed once at start-up; RegisterStaffBooks calls it ahead of the other staff books.
void RegisterPeople();
