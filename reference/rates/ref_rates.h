#pragma once

// Exchange rates: one row per currency, date and rate type, with the rate in
// the national currency, the same rate in the base currency and the
// quotation factor; the rate types; the monthly rates; the list queries and
// the rule that keeps a rate's type reference and its type code in step.

#include "rates/ref_currency.h"

class TpdKursType : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKursType, TPDObject)
    // No column keeps the task and the note.
    Q_CLASSINFO("MemoryOnly", "Task,Info")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(int Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Task READ Task WRITE SetTask)
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)
    Q_PROPERTY(TPickObject *TypeOperFin READ TypeOperFin)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Вид курса"); }
    static int GetTreeNodeID() { return 6065; }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    int Kod() const { return m_kod; }
    void SetKod(int value) { SetIntegerValue(m_kod, value); }
    QString Task() const { return m_task; }
    void SetTask(const QString &value) { SetStringValue(m_task, value); }
    // "", "касса", "банк", "зачет".
    TPickObject *TypeOper();
    // "", "продажа (>)", "покупка (<)".
    TPickObject *TypeOperFin();
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    static const QStringList &TypeOperNames();
    static const QStringList &TypeOperFinNames();

    QVariant GetKeyValue() const override { return m_name; }
    // The rate type of that name, letter case ignored.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdKursType() = default;

private:
    QString m_name;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    int m_kod = 0;
    QString m_task;
    TPickObject *m_typeOper = nullptr;
    TPickObject *m_typeOperFin = nullptr;
    QString m_info;
};

class TpdKursTypeList : public TTypedPDList<TpdKursType>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKursTypeList, TPDList)

public:
    // The rate types of the code bound to the currency (0: those serving
    // every currency), through the query file "KursTypeByKodCurrencyId".
    static TpdKursTypeList *CreateByKodCurrency(TFWObject *owner, int kod, TObjectID currencyId);
    static TpdKursTypeList *CreateAllTypes(TFWObject *owner);

protected:
    TpdKursTypeList() = default;
};

class IDMKursType
{
public:
    virtual ~IDMKursType() = default;
    virtual void SelectByName(const QString &name) = 0;
};

class TSQLpdKursType : public TSQLObject3, public IDMKursType
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdKursType)

public:
    QString GetTableName() override { return QStringLiteral("kurs_types"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void SelectByName(const QString &name) override;

protected:
    explicit TSQLpdKursType(TDMSession *session);
};

class TpdCurrencyKurs : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCurrencyKurs, TPDObject)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TpdKursType *KursType READ KursType)
    Q_PROPERTY(int KursTypeKod READ KursTypeKod WRITE SetKursTypeKod)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TObjectID KursTypeID READ KursTypeID WRITE SetKursTypeID)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double KursBase READ KursBase WRITE SetKursBase)
    Q_PROPERTY(int Koef READ Koef WRITE SetKoef)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString CurrencyName READ CurrencyName)
    Q_PROPERTY(QString CurrencyType READ CurrencyType)
    Q_PROPERTY(double CurrencyKursNDEonItem READ CurrencyKursNDEonItem)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Курсы валют"); }
    static int GetTreeNodeID() { return 6024; }

    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TpdKursType *KursType() { return GetRefObject(m_kursType, m_kursTypeId); }
    int KursTypeKod() const { return m_kursTypeKod; }
    // A new code while idle looks the rate type up (FindKursType).
    void SetKursTypeKod(int value);
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    // A new currency while idle looks the rate type up (FindKursType).
    void SetCurrencyID(TObjectID value);
    TObjectID KursTypeID() const { return ObjectIDDef(m_kursType, m_kursTypeId); }
    // A new type while idle brings the code in line with it.
    void SetKursTypeID(TObjectID value);
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    double KursBase() const { return m_kursBase; }
    void SetKursBase(double value) { SetFloatValue(m_kursBase, value); }
    int Koef() const { return m_koef; }
    void SetKoef(int value) { SetIntegerValue(m_koef, value); }
    QString CurrencyKod();
    QString CurrencyName();
    QString CurrencyType();
    // The rate of one unit; 0 when the rate or the factor is 0.
    double CurrencyKursNDEonItem() const;

    bool GetPropertyCaption(const QString &name, QString &caption) const override;

    // Whether another row (identifier other than id) of the currency has the
    // date and the type code; id receives that row's identifier (0: none).
    bool FindOther(int kursTypeKod, TObjectID &id, TObjectID currencyId, TDateTime dat);
    // No other row of this rate's currency, type code and date.
    bool IsUnique();
    // KursTypeID from KursTypeKod: the currency's own type of that code, else
    // the type of that code serving every currency; unchanged when none.
    void FindKursType();

protected:
    TpdCurrencyKurs() = default;

private:
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_kursTypeId;
    TpdKursType *m_kursType = nullptr;
    int m_kursTypeKod = 0;
    TDateTime m_dat;
    double m_kurs = 0;
    double m_kursBase = 0;
    int m_koef = 0;
};

class TpdCurrencyKursList : public TTypedPDList<TpdCurrencyKurs>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCurrencyKursList, TPDList)

public:
    // The rates of the currency and rate type on exactly that date.
    static TpdCurrencyKursList *CreateOnDate(TFWObject *owner, TObjectID kursTypeId, TObjectID currencyId,
                                             TDateTime dat);
    // The currency's rates of every type on its latest rate date not after dat.
    static TpdCurrencyKursList *CreateLastForCurrency(TFWObject *owner, TObjectID currencyId, TDateTime dat);
    // Every currency's latest rates not after dat, and one blank row (never
    // saved, a temporary identifier) per rate type bound to a currency that
    // has no loaded rate of that currency and code.
    static TpdCurrencyKursList *CreateLastOnDate(TFWObject *owner, TDateTime dat);
    // The currency's rates of the type code; a date limits only when above 0.
    static TpdCurrencyKursList *CreateForPeriod(TFWObject *owner, int kursTypeKod, TDateTime from, TDateTime to,
                                                TObjectID currencyId);

protected:
    TpdCurrencyKursList() = default;
};

class IDMCurrencyKurs
{
public:
    virtual ~IDMCurrencyKurs() = default;
    virtual void SelectOnDate(TObjectID kursTypeId, TObjectID currencyId, TDateTime dat) = 0;
    virtual void SelectLastForCurrency(TObjectID currencyId, TDateTime dat) = 0;
    virtual void SelectLastOnDate(TDateTime dat) = 0;
    virtual void SelectForPeriod(int kursTypeKod, TDateTime from, TDateTime to, TObjectID currencyId) = 0;
    // The other row's identifier (0 for none).
    virtual TObjectID FindOther(int kursTypeKod, TObjectID id, TObjectID currencyId, TDateTime dat) = 0;
};

class TSQLpdCurrencyKurs : public TSQLObject3, public IDMCurrencyKurs
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdCurrencyKurs)

public:
    QString GetTableName() override { return QStringLiteral("currency_kurs"); }
    QString GetIDFieldName() override { return QStringLiteral("ID"); }
    void PrepareRelated() override;

    void SelectOnDate(TObjectID kursTypeId, TObjectID currencyId, TDateTime dat) override;
    void SelectLastForCurrency(TObjectID currencyId, TDateTime dat) override;
    void SelectLastOnDate(TDateTime dat) override;
    void SelectForPeriod(int kursTypeKod, TDateTime from, TDateTime to, TObjectID currencyId) override;
    TObjectID FindOther(int kursTypeKod, TObjectID id, TObjectID currencyId, TDateTime dat) override;

protected:
    explicit TSQLpdCurrencyKurs(TDMSession *session);
};

// A monthly rate.
class TpdCurrencyKursMonth : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCurrencyKursMonth, TPDObject)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double KursBase READ KursBase WRITE SetKursBase)
    Q_PROPERTY(int Koef READ Koef WRITE SetKoef)

public:
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    double KursBase() const { return m_kursBase; }
    void SetKursBase(double value) { SetFloatValue(m_kursBase, value); }
    int Koef() const { return m_koef; }
    void SetKoef(int value) { SetIntegerValue(m_koef, value); }

    bool GetPropertyCaption(const QString &name, QString &caption) const override;

protected:
    TpdCurrencyKursMonth() = default;

private:
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TDateTime m_dat;
    double m_kurs = 0;
    double m_kursBase = 0;
    int m_koef = 0;
};

// The monthly rates' mapper, its columns written by hand.
class TSQLpdCurrencyKursMonth : public TSQLObject2
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdCurrencyKursMonth)

public:
    QString GetTableName() override { return QStringLiteral("currency_kurs_month"); }
    QString GetIDFieldName() override { return QStringLiteral("ID"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdCurrencyKursMonth(TDMSession *session) : TSQLObject2(session) {}
};

// --- the day's rates of the model currencies ---

// A row of the day's rates: edited in a grid, never saved itself (the
// rows' values become rates only when the day's rates are stored).
class TpdCurrencyKursDayRow : public TpdCurrencyKurs
{
    Q_GADGET
    FW_PD_CLASS(TpdCurrencyKursDayRow, TpdCurrencyKurs)

public:
    void Save() override {}

protected:
    TpdCurrencyKursDayRow() = default;
};

// The rate type the day's rates take: the one of the constant
// "DEFAULT_KURS_TYPE", replaced by the only rate type when exactly one exists.
TObjectID DefaultKursTypeId(TDMSession *session);
// One row per model currency with the type, the currency and its factor; a
// row's identifier is a temporary number (0, 1, ...) that only tells the
// rows apart.
TpdCurrencyKursList *CreateDayRateRows(TFWObject *owner, TObjectID kursTypeId);
// Stores the rows for the date: a row whose currency already has a rate of
// its type on that date asks "По валюте ... Заменить?" (Yes copies the row
// into that rate) and leaves the rows; the others with a currency and a rate
// other than 0 become new rates. The caller commits.
void SaveDayRates(TDMSession *session, TpdCurrencyKursList *rows, TDateTime date);

void RegisterRates();
