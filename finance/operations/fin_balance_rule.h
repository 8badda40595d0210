/*
 * Keeps a link row as two references, each an identifier with an object pointer beside it, and
 * reads or changes the two together so that they stay in step. The list class asks for its rows
 * through the IDMBalanceRule interface, which TSQLBalanceRule implements, so callers of the list
 * do not depend on the SQL class.
 */
#pragma once

// A balance rule binds a business process to a balance setting.

#include "model/flow_process.h"
#include "operations/fin_type_calc.h"

class TpdBalanceRule : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBalanceRule, TPDObject)
    Q_PROPERTY(TObjectID ProcessInID READ ProcessInID WRITE SetProcessInID)
    Q_PROPERTY(TObjectID BalanceSettingID READ BalanceSettingID WRITE SetBalanceSettingID)
    Q_PROPERTY(QString ProcessInName READ ProcessInName)
    Q_PROPERTY(QString BalanceSettingShortName READ BalanceSettingShortName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("!"); }

    // Takes both the object and the stored identifier into account, so read the identifier through
    // this getter and not from m_processId.
    TObjectID ProcessInID() const { return ObjectIDDef(m_process, m_processId); }
    // The identifier and the pointer are handed over as a pair; assigning m_processId directly
    // would leave m_process on the former process.
    void SetProcessInID(TObjectID value) { SetRefIDValue(SyncRefID(m_processId, m_process), m_process, value); }
    TpdProcessIn *ProcessIn() { return GetRefObject(m_process, m_processId); }
    TObjectID BalanceSettingID() const { return ObjectIDDef(m_setting, m_settingId); }
    void SetBalanceSettingID(TObjectID value) { SetRefIDValue(SyncRefID(m_settingId, m_setting), m_setting, value); }
    TpdBalanceSetting *BalanceSetting() { return GetRefObject(m_setting, m_settingId); }

    // Empty when there is none or its row is gone.
    QString ProcessInName();
    QString BalanceSettingShortName();

protected:
    TpdBalanceRule() = default;

private:
    TObjectID m_processId;
    // Starts as null and is passed to GetRefObject together with the identifier; use ProcessIn()
    // to get the object.
    TpdProcessIn *m_process = nullptr;
    TObjectID m_settingId;
    TpdBalanceSetting *m_setting = nullptr;
};

class TpdBalanceRuleList : public TTypedPDList<TpdBalanceRule>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBalanceRuleList, TPDList)

public:
    // The rules of one business process.
    static TpdBalanceRuleList *CreateByProcessIn(TFWObject *owner, TObjectID processId);

protected:
    TpdBalanceRuleList() = default;
};

// The query the list needs, kept apart from SQL; CreateByProcessIn reaches the mapper through it.
class IDMBalanceRule
{
public:
    virtual ~IDMBalanceRule() = default;
    virtual void SelectByProcessIn(TObjectID processId) = 0;
};

class TSQLBalanceRule : public TSQLObject, public IDMBalanceRule
{
    Q_GADGET
    FW_DM_CLASS(TSQLBalanceRule)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance_rule"); }
    QString GetIDFieldName() override { return QStringLiteral("balance_rule_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectByProcessIn(TObjectID processId) override;

protected:
    explicit TSQLBalanceRule(TDMSession *session) : TSQLObject(session) {}
};

// Has no guard of its own against a second call; RegisterOperationBooks calls it behind its
// registered flag.
void RegisterBalanceRules();
