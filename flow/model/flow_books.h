/*
 * Declares the reference books that business processes draw on, each as an object class, a list
 * class and a mapper. Objects hold the values and know their key, while mappers know the table and
 * its queries. An object with its own look-up reaches its mapper through a small IDM interface,
 * not through the mapper class. The constructors are protected, so instances come from the
 * framework's creation calls and not from plain new.
 */
#pragma once

// The small reference books business processes name: export addresses,
// program products, tasks (the groups processes are gathered in) and
// process types.

#include "nsi/ref_nsi.h"

// An export address whose key is the address text itself, not a code.
class TpdFlowAddress : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowAddress, TpdBaseNsi)
    Q_PROPERTY(QString Adres READ Adres WRITE SetAdres)
    Q_PROPERTY(QString Fio READ Fio WRITE SetFio)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetClassCaption() { return QStringLiteral("Адреса"); }

    QString Adres() const { return m_adres; }
    void SetAdres(const QString &value) { SetStringValue(m_adres, value); }
    QString Fio() const { return m_fio; }
    void SetFio(const QString &value) { SetStringValue(m_fio, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    // The three key methods must agree on the field. SetKeyValue only fills it in, while
    // LoadByKeyValue searches the database, ignoring case, and loads the whole row.
    QVariant GetKeyValue() const override { return Adres(); }
    void SetKeyValue(const QVariant &value) override { SetAdres(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;

protected:
    TpdFlowAddress() = default;

private:
    QString m_adres;
    QString m_fio;
    QString m_info;
};

class TpdFlowAddressList : public TTypedPDList<TpdFlowAddress>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowAddressList, TPDList)

protected:
    TpdFlowAddressList() = default;
};

// Adds no key methods, so its key handling is that of TpdBaseNsi.
class TpdFlowProgram : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowProgram, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Ver READ Ver WRITE SetVer)

public:
    static QString GetClassCaption() { return QStringLiteral("Программный продукт"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    QString Ver() const { return m_ver; }
    void SetVer(const QString &value) { SetStringValue(m_ver, value); }

protected:
    TpdFlowProgram() = default;

private:
    QString m_name;
    QString m_shortName;
    QString m_ver;
};

class TpdFlowProgramList : public TTypedPDList<TpdFlowProgram>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowProgramList, TPDList)

protected:
    TpdFlowProgramList() = default;
};

// A task refers to its program by id and, where needed, by object.
class TpdTask : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdTask, TpdBaseNsi)
    Q_PROPERTY(TObjectID FlowProgramId READ FlowProgramId WRITE SetFlowProgramId)
    Q_PROPERTY(TpdFlowProgram *FlowProgram READ FlowProgram)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)

public:
    static QString GetClassCaption() { return QStringLiteral("Задачи"); }

    // The id and the object describe one reference, so each accessor hands both members to the
    // helpers. Changing either member directly could leave the two pointing at different programs.
    TObjectID FlowProgramId() const { return ObjectIDDef(m_program, m_programId); }
    void SetFlowProgramId(TObjectID value) { SetRefIDValue(SyncRefID(m_programId, m_program), m_program, value); }
    TpdFlowProgram *FlowProgram() { return GetRefObject(m_program, m_programId); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }

protected:
    TpdTask() = default;

private:
    TObjectID m_programId;
    // Starts as null even when m_programId names a program, so code should call FlowProgram() and
    // not read this member.
    TpdFlowProgram *m_program = nullptr;
    QString m_name;
    QString m_info;
    QString m_shortName;
};

class TpdTaskList : public TTypedPDList<TpdTask>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTaskList, TPDList)

public:
    // The tasks of an employee contact; every task when the contact has none.
    static TpdTaskList *CreateByContact(TFWObject *session, TObjectID contactID);
    // The tasks of an employee contact, each once; none when it has none.
    static TpdTaskList *CreateByContactGrouped(TFWObject *session, TObjectID contactID);

protected:
    TpdTaskList() = default;
};

// Not a reference book of the class registry: the key is the text of the
// number code.
class TpdFlowType : public TPDObject
{
    // The code is kept as a number but exchanged as text. A code of 3 gives the key "3", and
    // LoadByKeyValue turns "3" back into a number for the query, so the zeros of the stored
    // 3.000000 do not matter.
    Q_GADGET
    FW_PD_CLASS(TpdFlowType, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Kod() const { return m_kod; }
    void SetKod(double value) { SetFloatValue(m_kod, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }

    QVariant GetKeyValue() const override { return KodText(m_kod); }
    // Text that is not a number sets the code to 0 here, whereas LoadByKeyValue with the same text
    // finds nothing.
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value).toDouble()); }
    // Fifteen significant digits hide the rounding noise of a double, so 0.1 gives "0.1". Longer
    // codes are rounded in the key.
    bool LoadByKeyValue(const QVariant &value) override;
    // A code as the key text: the shortest general form ("3", "2.5").
    static QString KodText(double kod) { return QString::number(kod, 'g', 15); }

protected:
    TpdFlowType() = default;

private:
    QString m_name;
    double m_kod = 0;
    QString m_shortName;
};

class TpdFlowTypeList : public TTypedPDList<TpdFlowType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowTypeList, TPDList)

protected:
    TpdFlowTypeList() = default;
};

// --- mappers ---

class IDMFlowAddress
{
public:
    // Declared after the object classes, which is why LoadByKeyValue is defined in the source
    // file, where this interface is complete.
    virtual ~IDMFlowAddress() = default;
    virtual void SelectByAdres(const QString &adres) = 0;
};

// Inherits the table handling from TdmBaseNsi and adds the one query that TpdFlowAddress needs.
// The class registered as its mapper must implement IDMFlowAddress.
class TdmFlowAddress : public TdmBaseNsi, public IDMFlowAddress
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowAddress)

public:
    void SelectByAdres(const QString &adres) override;

protected:
    explicit TdmFlowAddress(TDMSession *session);
};

// Has no interface of its own, because it adds no queries to those of TdmBaseNsi.
class TdmFlowProgram : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowProgram)

protected:
    explicit TdmFlowProgram(TDMSession *session);
};

class IDMTask
{
public:
    virtual ~IDMTask() = default;
    // Both selects leave their query open on the mapper for TpdTaskList to read. They differ for a
    // contact without tasks: this one then selects every task, the grouped one none.
    virtual void SelectByContact(TObjectID contactID) = 0;
    virtual void SelectByContactGrouped(TObjectID contactID) = 0;
};

class TdmTask : public TdmBaseNsi, public IDMTask
{
    Q_GADGET
    FW_DM_CLASS(TdmTask)

public:
    void SelectByContact(TObjectID contactID) override;
    void SelectByContactGrouped(TObjectID contactID) override;

protected:
    explicit TdmTask(TDMSession *session);
};

class IDMFlowType
{
public:
    virtual ~IDMFlowType() = default;
    // Takes the code as text, as the key holds it; the mapper does the conversion to a number.
    virtual void SelectByKod(const QString &kod) = 0;
};

class TdmFlowType : public TSQLObject3, public IDMFlowType
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowType)

public:
    // TdmBaseNsi receives the table and id names through its constructor, but this mapper derives
    // from TSQLObject3 and supplies them by overriding. They must match the flow_type table in the
    // schema script.
    QString GetTableName() override { return QStringLiteral("flow_type"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_type_id"); }
    void SelectByKod(const QString &kod) override;

protected:
    explicit TdmFlowType(TDMSession *session);
};

// Must run before any of these classes is loaded or listed, since it is what pairs them with their
// mappers.
void RegisterFlowBooks();
