#pragma once

// Dated, numbered documents with their lines: the line list is loaded once
// per loaded document and owned by it, so a change in a line marks the
// document and saving the document saves its lines.

#include "document/flow_pd_doc.h"
#include "rates/ref_currency.h"
#include "shell_states.h"

class TpdFlowDocDatNum;
class TpdFlowLineDatNumList;

// The selections of the dated-document mappers.
class IdmFlowDocDatNum
{
public:
    virtual ~IdmFlowDocDatNum() = default;
    // Opens the documents whose column num equals the number (bound).
    virtual void SelectByNum(const QString &number) = 0;
    // Opens the documents of the user's working period satisfying the
    // condition, which must not be empty.
    virtual void SelectInWorkPeriod(const QString &condition) = 0;
};

// The selection of the line mappers.
class IdmFlowLineDatNum
{
public:
    virtual ~IdmFlowLineDatNum() = default;
    // Opens the lines of one document.
    virtual void SelectByDoc(TObjectID docID) = 0;
};

class TpdFlowDocDatNum : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocDatNum, TpdFlowDoc)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(QString NumStr READ NumStr WRITE SetNumStr)
    Q_PROPERTY(TpdFlowLineDatNumList *Lines READ GetLines)

public:
    TDateTime Dat() const { return m_dat; }
    virtual void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double Num() const { return m_num; }
    // A new number on an idle document is also written into NumStr.
    virtual void SetNum(double value);
    QString NumStr() const { return m_numStr; }
    virtual void SetNumStr(const QString &value) { SetStringValue(m_numStr, value); }

    // The lines of class LineClass, loaded on first use (none for a new
    // document) with the document as their owner.
    virtual TpdFlowLineDatNumList *GetLines();
    bool LinesAreLoaded() const { return m_lines != nullptr; }
    // Called after the lines are loaded.
    virtual void LinesLoaded() {}
    // Whether the lines go with the document when it is deleted.
    virtual bool OwnsLines() { return true; }
    // The line class of the document: every document class names its own.
    virtual const TPDClass *LineClass() { return nullptr; }
    // Whether the document dialog may keep a number another document has.
    virtual bool AllowsDuplicateNumber() { return false; }

    double GetNumberValue() override { return m_num; }
    // "№ 15 от 01.02.2026" for a saved idle document.
    QString GetDocInfo() override;
    // A reload drops the loaded lines.
    void Load(TObjectID id) override;
    // A new document with lines is written before them: the lines refer to it.
    void Save() override;
    // The lines first (when owned), then the number, then the record.
    void Delete() override;

protected:
    TpdFlowDocDatNum() = default;
    void DropLines();

private:
    TDateTime m_dat;
    double m_num = 0;
    QString m_numStr;
    TpdFlowLineDatNumList *m_lines = nullptr;
};

class TpdFlowDocDatNumList : public TTypedPDList<TpdFlowDocDatNum>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocDatNumList, TPDList)

public:
    // The documents of docClass in the user's working period satisfying where.
    static TpdFlowDocDatNumList *CreateByWhere(TFWObject *session, const QString &where, const TPDClass &docClass);

protected:
    TpdFlowDocDatNumList() = default;
};

// A list L of the documents of docClass in the user's working period
// satisfying where, through the dated-document mapper.
template<class L>
L *CreateFlowDocListByWhere(TFWObject *session, const QString &where, const TPDClass &docClass)
{
    return CreateListFromMapper<IdmFlowDocDatNum, L>(session, &docClass,
                                                     [&](IdmFlowDocDatNum *dm) { dm->SelectInWorkPeriod(where); });
}

// A line of a dated document.
class TpdFlowLineDatNum : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowLineDatNum, TPDObject)
    Q_PROPERTY(TObjectID DocId READ GetDocId WRITE SetDocId)
    Q_PROPERTY(TpdFlowDocDatNum *Doc READ Doc)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)

public:
    TObjectID ConditionID() const { return ObjectIDDef(m_condition, m_conditionID); }
    virtual void SetConditionID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_conditionID, m_condition), m_condition, value);
    }
    TpdCondition *Condition() { return GetRefObject(m_condition, m_conditionID); }
    QString ConditionName() { return ConditionID().isNull() ? QString() : Condition()->Name(); }
    // The identifier of the document whose Lines hold the line (stored on
    // the way, so a line added to a new document takes its identifier when
    // saved after it); otherwise the stored value.
    virtual TObjectID GetDocId();
    void SetDocId(TObjectID value) { SetRefIDValue(m_docId, m_doc, value); }
    // The owning document, or the document of DocId loaded as DocClass.
    TpdFlowDocDatNum *Doc();
    // The document class of the line: every line class names its own.
    virtual const TPDClass *DocClass() { return nullptr; }

protected:
    TpdFlowLineDatNum() = default;
    // The document of DocClass whose Lines list holds this line, or null.
    TpdFlowDocDatNum *OwningDoc();
    // Stores value; when it changed on an idle line, rounds it to the currency.
    bool SetRoundedSum(double &field, const TpdCurrency *currency, double value);

private:
    TObjectID m_docId;
    TObjectID m_conditionID;
    TpdCondition *m_condition = nullptr;
    TPDObject *m_doc = nullptr;
};

class TpdFlowLineDatNumList : public TTypedPDList<TpdFlowLineDatNum>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowLineDatNumList, TPDList)

public:
    // The lines of one document; owner becomes the list's parent.
    static TpdFlowLineDatNumList *CreateByDoc(TFWObject *owner, const TPDClass &lineClass, TObjectID docID);

protected:
    TpdFlowLineDatNumList() = default;
};

// After a money field changed: on an idle object (not being loaded, copied,
// saved or assigned) the value is rounded to the currency, so values read
// from the database stay as stored. The currency is asked for only then:
// loading a list must not load a currency for every row.
template<class CurrencyOf>
void RoundMoneyWhenIdle(const TPDObject *object, double &field, CurrencyOf currencyOf)
{
    if (!object->IsIdle())
        return;
    if (const TpdCurrency *currency = currencyOf())
        field = currency->RoundSum(field);
}
