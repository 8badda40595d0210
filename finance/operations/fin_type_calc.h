#pragma once

// Accounting operation types: a numbered header with balance settings, each
// of which posts a debit formula to a debit account and a credit formula to a
// credit account for the primary-document lines of one line type. The client
// keeps the formulas; they are evaluated where the balance rows are made.

#include "accounts/fin_balance_article.h"
#include "books/fin_small_books.h"
#include "sql/sql_object3.h"

// Side of a posting, stored as 0, 1, 2.
enum TTypeDK
{
    tdkNone,
    tdkDebet,
    tdkCredit
};

class TpdFinTypeCalc;

class TpdBalanceSetting : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBalanceSetting, TPDObject)
    Q_PROPERTY(TObjectID TypeCalcID READ TypeCalcID WRITE SetTypeCalcID)
    Q_PROPERTY(QString TypeCalcName READ TypeCalcName)
    Q_PROPERTY(QString DocName READ DocName)
    Q_PROPERTY(QString DocShortName READ DocShortName)
    Q_PROPERTY(QString DocInfo READ DocInfo)
    Q_PROPERTY(double DocKod READ DocKod)
    Q_PROPERTY(int Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(QString Sign READ Sign WRITE SetSign)
    Q_PROPERTY(TObjectID PrimaryDocArticleID READ PrimaryDocArticleID WRITE SetPrimaryDocArticleID)
    Q_PROPERTY(TpdPrimaryDocArticle *PrimaryDocArticle READ PrimaryDocArticle)
    Q_PROPERTY(QString PrimaryDocArticleShortName READ PrimaryDocArticleShortName WRITE SetPrimaryDocArticleShortName)
    Q_PROPERTY(TObjectID BalanceArticleSrID READ BalanceArticleSrID WRITE SetBalanceArticleSrID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(QString BalanceArticleSrShortName READ BalanceArticleSrShortName WRITE SetBalanceArticleSrShortName)
    Q_PROPERTY(QString BalanceArticleSrKod READ BalanceArticleSrKod)
    Q_PROPERTY(QString FormulaSr READ FormulaSr WRITE SetFormulaSr)
    Q_PROPERTY(TObjectID BalanceArticleObID READ BalanceArticleObID WRITE SetBalanceArticleObID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)
    Q_PROPERTY(QString BalanceArticleObShortName READ BalanceArticleObShortName WRITE SetBalanceArticleObShortName)
    Q_PROPERTY(QString BalanceArticleObKod READ BalanceArticleObKod)
    Q_PROPERTY(QString FormulaOb READ FormulaOb WRITE SetFormulaOb)
    Q_PROPERTY(int TypeDK READ TypeDKValue WRITE SetTypeDKValue)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка формирования баланса"); }

    // In a type's list the type's identifier is taken over (stored, and the
    // setting marked modified when it differed).
    TObjectID TypeCalcID();
    void SetTypeCalcID(TObjectID value) { SetIDValue(m_typeCalcId, value); }
    // The owning type: the list's owner, otherwise the type of TypeCalcID
    // (null when there is none).
    TpdFinTypeCalc *TypeCalc();
    QString TypeCalcName() { return DocName(); }
    QString DocName();
    QString DocShortName();
    QString DocInfo();
    double DocKod();

    int Kod() const { return m_kod; }
    void SetKod(int value) { SetIntegerValue(m_kod, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    QString Sign() const { return m_sign; }
    void SetSign(const QString &value) { SetStringValue(m_sign, value); }

    TObjectID PrimaryDocArticleID() const { return ObjectIDDef(m_docArticle, m_docArticleId); }
    void SetPrimaryDocArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_docArticleId, m_docArticle), m_docArticle, value);
    }
    TpdPrimaryDocArticle *PrimaryDocArticle() { return GetRefObject(m_docArticle, m_docArticleId); }
    QString PrimaryDocArticleShortName();
    // Empty clears the line type; any other text is ignored.
    void SetPrimaryDocArticleShortName(const QString &value);

    TObjectID BalanceArticleSrID() const { return ObjectIDDef(m_sr, m_srId); }
    void SetBalanceArticleSrID(TObjectID value) { SetRefIDValue(SyncRefID(m_srId, m_sr), m_sr, value); }
    TpdBalanceArticle *BalanceArticleSr() { return GetRefObject(m_sr, m_srId); }
    QString BalanceArticleSrShortName();
    void SetBalanceArticleSrShortName(const QString &value);
    QString BalanceArticleSrKod();
    QString FormulaSr() const { return m_formulaSr; }
    void SetFormulaSr(const QString &value);

    TObjectID BalanceArticleObID() const { return ObjectIDDef(m_ob, m_obId); }
    void SetBalanceArticleObID(TObjectID value) { SetRefIDValue(SyncRefID(m_obId, m_ob), m_ob, value); }
    TpdBalanceArticle *BalanceArticleOb() { return GetRefObject(m_ob, m_obId); }
    QString BalanceArticleObShortName();
    void SetBalanceArticleObShortName(const QString &value);
    QString BalanceArticleObKod();
    QString FormulaOb() const { return m_formulaOb; }
    void SetFormulaOb(const QString &value);

    TTypeDK TypeDK() const { return m_typeDK; }
    void SetTypeDK(TTypeDK value);
    int TypeDKValue() const { return m_typeDK; }
    void SetTypeDKValue(int value) { SetTypeDK(value >= tdkNone && value <= tdkCredit ? TTypeDK(value) : tdkNone); }

    QString GetDisplayText() const override { return m_shortName; }

protected:
    TpdBalanceSetting() = default;

private:
    friend class TpdBalanceSettingList;
    // Stores the owner's identifier while the setting is being put into the
    // list, before it can tell the list of a change.
    void AdoptTypeCalcID(TObjectID value) { m_typeCalcId = value; }
    // Only the idle object follows its formulas.
    void DeriveTypeDK();
    TpdFinTypeCalc *OwningType() const;

    TObjectID m_typeCalcId;
    TpdFinTypeCalc *m_typeCalc = nullptr;
    int m_kod = 0;
    QString m_name;
    QString m_shortName;
    QString m_sign;
    TObjectID m_docArticleId;
    TpdPrimaryDocArticle *m_docArticle = nullptr;
    TObjectID m_srId;
    TpdBalanceArticle *m_sr = nullptr;
    QString m_formulaSr;
    TObjectID m_obId;
    TpdBalanceArticle *m_ob = nullptr;
    QString m_formulaOb;
    TTypeDK m_typeDK = tdkNone;
};

class TpdBalanceSettingList : public TTypedPDList<TpdBalanceSetting>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBalanceSettingList, TPDList)

public:
    static TpdBalanceSettingList *CreateByTypeCalc(TFWObject *owner, TObjectID typeCalcId);
    // A setting added while the owning type is not being loaded takes the
    // type's identifier.
    void ChildAdded(TFWObject *child) override;

protected:
    TpdBalanceSettingList() = default;
};

class TpdFinTypeCalc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinTypeCalc, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(double Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TpdBalanceSettingList *BalanceSettingList READ BalanceSettingList)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Типы финансовых расчётов (учетные операции)"); }
    static int GetTreeNodeID() { return 12019; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    double Kod() const { return m_kod; }
    void SetKod(double value) { SetFloatValue(m_kod, value, true); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // Loaded on first use; the type owns it.
    TpdBalanceSettingList *BalanceSettingList();

    QVariant GetKeyValue() const override;
    void SetKeyValue(const QVariant &value) override;
    // A value that is no number looks up code 0.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_shortName; }

    void Load(TObjectID id) override;
    // The settings go first. A type that a business process names stays:
    // the process would lose its postings.
    void Delete() override;
    // An imported copy is saved, then its settings point at it and are saved.
    void CopyFrom(TPDObject *source, bool import, bool assignNew) override;

protected:
    TpdFinTypeCalc() = default;

private:
    QString m_name;
    QString m_shortName;
    double m_kod = 0;
    QString m_info;
    TpdBalanceSettingList *m_settings = nullptr;
};

class TpdFinTypeCalcList : public TTypedPDList<TpdFinTypeCalc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinTypeCalcList, TPDList)

protected:
    TpdFinTypeCalcList() = default;
};

class IDMFinTypeCalc
{
public:
    virtual ~IDMFinTypeCalc() = default;
    virtual void SelectByKod(double kod) = 0;
    // The code of a business process that names the type; empty when none does.
    virtual QString ProcessUsing(TObjectID typeCalcId) = 0;
};

class TdmFinTypeCalc : public TSQLObject3, public IDMFinTypeCalc
{
    Q_GADGET
    FW_DM_CLASS(TdmFinTypeCalc)

public:
    QString GetTableName() override { return QStringLiteral("fin_type_calc"); }
    QString GetIDFieldName() override { return QStringLiteral("type_calc_id"); }
    void SelectByKod(double kod) override;
    QString ProcessUsing(TObjectID typeCalcId) override;

protected:
    explicit TdmFinTypeCalc(TDMSession *session);
};

class IDMBalanceSetting
{
public:
    virtual ~IDMBalanceSetting() = default;
    virtual void SelectByTypeCalc(TObjectID typeCalcId) = 0;
};

// Reads and writes its columns by hand: the formulas are stored with Latin
// variable names.
class TSQLBalanceSetting : public TSQLObject2, public IDMBalanceSetting
{
    Q_GADGET
    FW_DM_CLASS(TSQLBalanceSetting)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance_setting"); }
    QString GetIDFieldName() override { return QStringLiteral("balance_setting_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectByTypeCalc(TObjectID typeCalcId) override;

    // The formula as stored and as shown.
    static QString FormulaToStorage(const QString &formula);
    static QString FormulaFromStorage(const QString &stored);

protected:
    explicit TSQLBalanceSetting(TDMSession *session) : TSQLObject2(session) {}
};

void RegisterTypeCalcs();
