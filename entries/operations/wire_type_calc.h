#pragma once

// Accounting operations of a business process: each holds an ordered list of
// entry settings, the templates of the entries a document of the process
// posts. A setting's cells are formulas over the document's fields: "[Name]"
// names a field of the document, "[.Name]" one of its lines.
//
// The operations share the rows of fin_type_calc and fin_balance_setting
// with the finance module's operation types; each mapper reads and writes its
// own columns, and the shared ones are declared alike.

#include "fw_typed_pdlist.h"
#include "processes/fin_process.h"
#include "sql/sql_object3.h"

class TpdFinTypeCalcNew;

class TpdBalanceSettingNew : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBalanceSettingNew, TPDObject)
    Q_PROPERTY(QString Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString dt READ dt WRITE Setdt)
    Q_PROPERTY(QString kt READ kt WRITE Setkt)
    Q_PROPERTY(QString Currency READ Currency WRITE SetCurrency)
    Q_PROPERTY(QString Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(QString PsummCurr READ PsummCurr WRITE SetPsummCurr)
    Q_PROPERTY(QString PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(QString Znak READ Znak WRITE SetZnak)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString ad1 READ ad1 WRITE Setad1)
    Q_PROPERTY(QString ad2 READ ad2 WRITE Setad2)
    Q_PROPERTY(QString ad3 READ ad3 WRITE Setad3)
    Q_PROPERTY(QString ad4 READ ad4 WRITE Setad4)
    Q_PROPERTY(QString ad5 READ ad5 WRITE Setad5)
    Q_PROPERTY(QString ak1 READ ak1 WRITE Setak1)
    Q_PROPERTY(QString ak2 READ ak2 WRITE Setak2)
    Q_PROPERTY(QString ak3 READ ak3 WRITE Setak3)
    Q_PROPERTY(QString ak4 READ ak4 WRITE Setak4)
    Q_PROPERTY(QString ak5 READ ak5 WRITE Setak5)
    Q_PROPERTY(QString ConditionColumns READ ConditionColumns WRITE SetConditionColumns)
    Q_PROPERTY(QString ConditionSymbol READ ConditionSymbol WRITE SetConditionSymbol)
    Q_PROPERTY(QString ConditionValues READ ConditionValues WRITE SetConditionValues)
    Q_PROPERTY(TObjectID TypeCalcNewID READ TypeCalcNewID WRITE SetTypeCalcNewID)
    Q_PROPERTY(QString LinesDoc READ LinesDoc WRITE SetLinesDoc)
    Q_PROPERTY(QString FilterSql READ FilterSql WRITE SetFilterSql)
    Q_PROPERTY(QString FieldsForGroup READ FieldsForGroup WRITE SetFieldsForGroup)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка проводок"); }

    // The texts of a setting, in the order of the properties above.
    enum TText
    {
        txDat,
        txDt,
        txKt,
        txCurrency,
        txKurs,
        txPsummCurr,
        txPSumNde,
        txZnak,
        txInfo,
        txAd1,
        txAk1 = txAd1 + 5,
        txConditionColumns = txAk1 + 5,
        txConditionSymbol,
        txConditionValues,
        txLinesDoc,
        txFilterSql,
        txFieldsForGroup,
        txCount
    };
    QString Text(TText which) const { return m_texts[which]; }
    void SetText(TText which, const QString &value) { SetStringValue(m_texts[which], value); }

    QString Dat() const { return Text(txDat); }
    void SetDat(const QString &v) { SetText(txDat, v); }
    QString dt() const { return Text(txDt); }
    void Setdt(const QString &v) { SetText(txDt, v); }
    QString kt() const { return Text(txKt); }
    void Setkt(const QString &v) { SetText(txKt, v); }
    QString Currency() const { return Text(txCurrency); }
    void SetCurrency(const QString &v) { SetText(txCurrency, v); }
    QString Kurs() const { return Text(txKurs); }
    void SetKurs(const QString &v) { SetText(txKurs, v); }
    QString PsummCurr() const { return Text(txPsummCurr); }
    void SetPsummCurr(const QString &v) { SetText(txPsummCurr, v); }
    QString PSumNde() const { return Text(txPSumNde); }
    void SetPSumNde(const QString &v) { SetText(txPSumNde, v); }
    QString Znak() const { return Text(txZnak); }
    void SetZnak(const QString &v) { SetText(txZnak, v); }
    QString Info() const { return Text(txInfo); }
    void SetInfo(const QString &v) { SetText(txInfo, v); }
    QString ad1() const { return Text(TText(txAd1)); }
    void Setad1(const QString &v) { SetText(TText(txAd1), v); }
    QString ad2() const { return Text(TText(txAd1 + 1)); }
    void Setad2(const QString &v) { SetText(TText(txAd1 + 1), v); }
    QString ad3() const { return Text(TText(txAd1 + 2)); }
    void Setad3(const QString &v) { SetText(TText(txAd1 + 2), v); }
    QString ad4() const { return Text(TText(txAd1 + 3)); }
    void Setad4(const QString &v) { SetText(TText(txAd1 + 3), v); }
    QString ad5() const { return Text(TText(txAd1 + 4)); }
    void Setad5(const QString &v) { SetText(TText(txAd1 + 4), v); }
    QString ak1() const { return Text(txAk1); }
    void Setak1(const QString &v) { SetText(txAk1, v); }
    QString ak2() const { return Text(TText(txAk1 + 1)); }
    void Setak2(const QString &v) { SetText(TText(txAk1 + 1), v); }
    QString ak3() const { return Text(TText(txAk1 + 2)); }
    void Setak3(const QString &v) { SetText(TText(txAk1 + 2), v); }
    QString ak4() const { return Text(TText(txAk1 + 3)); }
    void Setak4(const QString &v) { SetText(TText(txAk1 + 3), v); }
    QString ak5() const { return Text(TText(txAk1 + 4)); }
    void Setak5(const QString &v) { SetText(TText(txAk1 + 4), v); }
    QString ConditionColumns() const { return Text(txConditionColumns); }
    void SetConditionColumns(const QString &v) { SetText(txConditionColumns, v); }
    QString ConditionSymbol() const { return Text(txConditionSymbol); }
    void SetConditionSymbol(const QString &v) { SetText(txConditionSymbol, v); }
    QString ConditionValues() const { return Text(txConditionValues); }
    void SetConditionValues(const QString &v) { SetText(txConditionValues, v); }
    QString LinesDoc() const { return Text(txLinesDoc); }
    void SetLinesDoc(const QString &v) { SetText(txLinesDoc, v); }
    QString FilterSql() const { return Text(txFilterSql); }
    void SetFilterSql(const QString &v) { SetText(txFilterSql, v); }
    // Kept in memory only: no column stores it.
    QString FieldsForGroup() const { return Text(txFieldsForGroup); }
    void SetFieldsForGroup(const QString &v) { SetText(txFieldsForGroup, v); }

    // In an operation's list the operation's identifier (stored into the
    // setting too); otherwise the stored reference.
    TObjectID TypeCalcNewID();
    void SetTypeCalcNewID(TObjectID value) { SetIDValue(m_typeCalcId, value); }

protected:
    TpdBalanceSettingNew() = default;

private:
    friend class TpdBalanceSettingNewList;
    TpdFinTypeCalcNew *OwningOperation() const;

    QString m_texts[txCount];
    TObjectID m_typeCalcId;
};

class TpdBalanceSettingNewList : public TTypedPDList<TpdBalanceSettingNew>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBalanceSettingNewList, TPDList)

public:
    // The settings stored with the operation, in the order the database
    // returns them.
    static TpdBalanceSettingNewList *CreateByTypeCalc(TFWObject *owner, TObjectID typeCalcId);
    void ChildAdded(TFWObject *child) override;

protected:
    TpdBalanceSettingNewList() = default;
};

class TpdFinTypeCalcNew : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinTypeCalcNew, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(double Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID FinProcessInId READ FinProcessInId WRITE SetFinProcessInId)
    Q_PROPERTY(TpdFinProcessIn *FinProcessIn READ FinProcessIn)
    Q_PROPERTY(TpdBalanceSettingNewList *BalanceSettingNewList READ BalanceSettingNewList)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Типы финансовых расчётов"); }
    static int GetTreeNodeID() { return 12019; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    double Kod() const { return m_kod; }
    void SetKod(double value) { SetFloatValue(m_kod, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID FinProcessInId() const { return ObjectIDDef(m_process, m_processId); }
    void SetFinProcessInId(TObjectID value) { SetRefIDValue(SyncRefID(m_processId, m_process), m_process, value); }
    TpdFinProcessIn *FinProcessIn() { return GetRefObject(m_process, m_processId); }

    // Loaded on first read; the operation owns it.
    TpdBalanceSettingNewList *BalanceSettingNewList();

    void Load(TObjectID id) override;
    QString GetDisplayText() const override { return m_name; }

    // Takes the source's properties (keeping this identifier), replaces this
    // operation's settings by fresh copies of the source's, and saves.
    void CopyWithSettings(TpdFinTypeCalcNew *source);
    // An imported operation does not take the process of its source; it is
    // saved, then its settings point at it and are saved.
    void InternalCopyFrom(TPDObject *source, const QMetaObject *typeInfo, bool import, bool skipLists,
                          bool assignNew) override;

protected:
    TpdFinTypeCalcNew() = default;

private:
    QString m_name;
    QString m_shortName;
    double m_kod = 0;
    QString m_info;
    TObjectID m_processId;
    TpdFinProcessIn *m_process = nullptr;
    TpdBalanceSettingNewList *m_settings = nullptr;
};

class TpdFinTypeCalcNewList : public TTypedPDList<TpdFinTypeCalcNew>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinTypeCalcNewList, TPDList)

public:
    // The operations of a business process.
    static TpdFinTypeCalcNewList *CreateByProcess(TFWObject *owner, TObjectID processId);
    // The rows of a named query of the operations ("CreateByProcess",
    // "CreateByProcessID") with the process bound as "ProcessId".
    static TpdFinTypeCalcNewList *CreateByProcessQuery(TFWObject *owner, const QString &queryName, TObjectID processId);

protected:
    TpdFinTypeCalcNewList() = default;
};

class TdmFinTypeCalcNew : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinTypeCalcNew)

public:
    QString GetTableName() override { return QStringLiteral("fin_type_calc"); }
    QString GetIDFieldName() override { return QStringLiteral("type_calc_id"); }

protected:
    explicit TdmFinTypeCalcNew(TDMSession *session);
};

class IDMBalanceSettingNew
{
public:
    virtual ~IDMBalanceSettingNew() = default;
    virtual void SelectByTypeCalc(TObjectID typeCalcId) = 0;
};

class TSQLBalanceSettingNew : public TSQLObject3, public IDMBalanceSettingNew
{
    Q_GADGET
    FW_DM_CLASS(TSQLBalanceSettingNew)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance_setting"); }
    QString GetIDFieldName() override { return QStringLiteral("balance_setting_id"); }
    // The select-all text + " where type_calc_id=" + the identifier.
    void SelectByTypeCalc(TObjectID typeCalcId) override;

protected:
    explicit TSQLBalanceSettingNew(TDMSession *session);
};

void RegisterWireOperations();
void UnregisterWireOperations();
