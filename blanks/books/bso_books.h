#pragma once

// The small books of the blanks: the printed forms of blanks, the blank
// types (the kind of blank a pack holds, with its airline code, numbering
// range and process), the document types of the first generation with their
// number sequences, and the write-off reasons, with their mappers.

#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "settings/ref_sequences.h"
#include "sql/sql_object3.h"

// Task-tree numbers of the blank books.
constexpr int BsoFormBookNum = 6047;
constexpr int BsoTypeBookNum = 6025;

// --- printed forms of blanks ---

class TpdBSOForm : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBSOForm, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetClassCaption() { return QStringLiteral("Формы БСО"); }
    static int GetTreeNodeID() { return BsoFormBookNum; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdBSOForm() = default;

private:
    QString m_name;
};

class TpdBSOFormList : public TTypedPDList<TpdBSOForm>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSOFormList, TPDList)

protected:
    TpdBSOFormList() = default;
};

class TSQLpdBSOForm : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSOForm)

protected:
    explicit TSQLpdBSOForm(TDMSession *session);
};

// --- blank types ---

// The key of a type is its numeric code. Its symbolic code and airline code
// make up its reference-book code ("MCO 2к/555"); its range runs from the
// first number still free to the last one.
class TpdBSOType : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBSOType, TpdBaseNsi)
    Q_PROPERTY(int Code READ Code WRITE SetCode)
    Q_PROPERTY(QString CodeSim READ CodeSim WRITE SetCodeSim)
    Q_PROPERTY(QString KodAvia READ KodAvia WRITE SetKodAvia)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID BSOFormID READ BSOFormID WRITE SetBSOFormID)
    Q_PROPERTY(TpdBSOForm *BSOForm READ BSOForm)
    Q_PROPERTY(QString BSOFormName READ BSOFormName)
    Q_PROPERTY(int CountCoupon READ CountCoupon WRITE SetCountCoupon)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(TObjectID FlowProcessInID READ FlowProcessInID WRITE SetFlowProcessInID)
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(QString FlowProcessInName READ FlowProcessInName)
    Q_PROPERTY(double StartNum READ StartNum WRITE SetStartNum)
    Q_PROPERTY(double EndNum READ EndNum WRITE SetEndNum)
    Q_PROPERTY(TDateTime ValidFrom READ ValidFrom WRITE SetValidFrom)

public:
    static QString GetClassCaption() { return QStringLiteral("Типы БСО"); }
    static int GetTreeNodeID() { return BsoTypeBookNum; }

    int Code() const { return m_code; }
    void SetCode(int value) { SetIntegerValue(m_code, value); }
    QString CodeSim() const { return m_codeSim; }
    // Both codes, set on an idle type, give Kod = CodeSim + "/" + KodAvia.
    void SetCodeSim(const QString &value);
    QString KodAvia() const { return m_kodAvia; }
    void SetKodAvia(const QString &value);
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID BSOFormID() const { return ObjectIDDef(m_bsoForm, m_bsoFormID); }
    void SetBSOFormID(TObjectID value) { SetRefIDValue(SyncRefID(m_bsoFormID, m_bsoForm), m_bsoForm, value); }
    TpdBSOForm *BSOForm() { return GetRefObject(m_bsoForm, m_bsoFormID); }
    QString BSOFormName();
    int CountCoupon() const { return m_countCoupon; }
    void SetCountCoupon(int value) { SetIntegerValue(m_countCoupon, value); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value); }
    TpdOrg *Org();
    QString OrgName();
    TObjectID FlowProcessInID() const { return ObjectIDDef(m_process, m_processID); }
    void SetFlowProcessInID(TObjectID value) { SetRefIDValue(SyncRefID(m_processID, m_process), m_process, value); }
    TpdProcessIn *FlowProcessIn();
    QString FlowProcessInName();
    double StartNum() const { return m_startNum; }
    // Rounded to a whole number; on an idle type a start of EndNum + 1 is
    // refused with "Закончился диапазон бланков!" and nothing changes.
    void SetStartNum(double value);
    double EndNum() const { return m_endNum; }
    void SetEndNum(double value);
    TDateTime ValidFrom() const { return m_validFrom; }
    void SetValidFrom(TDateTime value) { SetDateTimeValue(m_validFrom, value); }

    QVariant GetKeyValue() const override { return m_code; }
    void SetKeyValue(const QVariant &value) override { SetCode(CodeOfValue(value)); }
    // The type whose code is the value.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_codeSim; }

    // A code given as a number or a text of a whole number; 0 for anything else.
    static int CodeOfValue(const QVariant &value);

protected:
    TpdBSOType() = default;

private:
    void UpdateKod();

    int m_code = 0;
    int m_countCoupon = 0;
    QString m_codeSim;
    QString m_kodAvia;
    QString m_name;
    TpdBSOForm *m_bsoForm = nullptr;
    TObjectID m_bsoFormID;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgID;
    TpdProcessIn *m_process = nullptr;
    TObjectID m_processID;
    double m_startNum = 0;
    double m_endNum = 0;
    TDateTime m_validFrom;
};

class TpdBSOTypeList : public TTypedPDList<TpdBSOType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBSOTypeList, TPDList)

protected:
    TpdBSOTypeList() = default;
};

class IDMBSOType
{
public:
    virtual ~IDMBSOType() = default;
    // Opens the rows of the code, for fetching.
    virtual void OpenByCode(int code) = 0;
};

class TSQLpdBSOType : public TdmBaseNsi, public IDMBSOType
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSOType)

public:
    void OpenByCode(int code) override;

protected:
    explicit TSQLpdBSOType(TDMSession *session);
};

// --- document types of the first generation ---

// Its identifier is the fixed kind of a blank document (1 to 6 receipts,
// -1 to -8 issues and write-offs); the sequence numbers its documents.
class TpdBsoDocType : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBsoDocType, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID SequencesID READ SequencesID WRITE SetSequencesID)
    Q_PROPERTY(TpdSequences *Sequences READ Sequences)
    Q_PROPERTY(QString SequencesName READ SequencesName)

public:
    static QString GetClassCaption() { return QStringLiteral("Типы док-тов БСО"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID SequencesID() const { return ObjectIDDef(m_sequences, m_sequencesID); }
    void SetSequencesID(TObjectID value) { SetRefIDValue(SyncRefID(m_sequencesID, m_sequences), m_sequences, value); }
    TpdSequences *Sequences();
    QString SequencesName();
    QString GetDisplayText() const override { return m_name; }
    // Name is captioned "Наименование".
    bool GetPropertyCaption(const QString &name, QString &caption) const override;

protected:
    TpdBsoDocType() = default;

private:
    QString m_name;
    TpdSequences *m_sequences = nullptr;
    TObjectID m_sequencesID;
};

class TpdBsoDocTypeList : public TTypedPDList<TpdBsoDocType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBsoDocTypeList, TPDList)

protected:
    TpdBsoDocTypeList() = default;
};

class TSQLpdBsoDocType : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBsoDocType)

protected:
    explicit TSQLpdBsoDocType(TDMSession *session);
};

// --- write-off reasons ---

// The inherited code is the reason code the packs show.
class TpdReasonWOff : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdReasonWOff, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    static QString GetClassCaption() { return QStringLiteral("Билет"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdReasonWOff() = default;

private:
    QString m_name;
};

class TpdReasonWOffList : public TTypedPDList<TpdReasonWOff>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReasonWOffList, TPDList)

protected:
    TpdReasonWOffList() = default;
};

class TSQLpdBSOReasonWOff : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdBSOReasonWOff)

protected:
    explicit TSQLpdBSOReasonWOff(TDMSession *session);
};

// The classes, mappers and schema scripts of these books; safe to call again.
void RegisterBlankBooks();
