#pragma once

// Currencies: the reference book, rounding of amounts by a currency (to
// places or by steps), amounts in words, and exchange rates read through the
// database function GetCourse; the script functions RoundCur and
// RoundCurDigit.

#include "nsi/ref_nsi.h"

#include "script/script_engine.h"

class TpdCurrency : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdCurrency, TpdBaseNsi)
    Q_PROPERTY(int KodDigital READ KodDigital WRITE SetKodDigital)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Inword1 READ Inword1 WRITE SetInword1)
    Q_PROPERTY(QString Inword3 READ Inword3 WRITE SetInword3)
    Q_PROPERTY(QString Inword5 READ Inword5 WRITE SetInword5)
    Q_PROPERTY(QString Inword1_100 READ Inword1_100 WRITE SetInword1_100)
    Q_PROPERTY(QString Inword3_100 READ Inword3_100 WRITE SetInword3_100)
    Q_PROPERTY(QString Inword5_100 READ Inword5_100 WRITE SetInword5_100)
    Q_PROPERTY(QString InwordSum READ InwordSum WRITE SetInwordSum)
    Q_PROPERTY(QString InwordSum_100 READ InwordSum_100 WRITE SetInwordSum_100)
    Q_PROPERTY(int ToBase READ ToBase WRITE SetToBase)
    Q_PROPERTY(QString Nde READ Nde WRITE SetNde)
    Q_PROPERTY(QString Base READ Base WRITE SetBase)
    Q_PROPERTY(int RoundTo READ RoundTo WRITE SetRoundTo)
    Q_PROPERTY(int IsModel READ IsModel WRITE SetIsModel)
    Q_PROPERTY(int Koef READ Koef WRITE SetKoef)
    Q_PROPERTY(QString CurrencyType READ CurrencyType)
    Q_PROPERTY(QString FullName READ FullName)
    Q_PROPERTY(double RoundD1 READ RoundD1 WRITE SetRoundD1)
    Q_PROPERTY(double RoundD2 READ RoundD2 WRITE SetRoundD2)
    Q_PROPERTY(int RoundBound READ RoundBound WRITE SetRoundBound)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Валюта"); }
    static int GetTreeNodeID() { return 6009; }

    int KodDigital() const { return m_kodDigital; }
    void SetKodDigital(int value) { SetIntegerValue(m_kodDigital, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Inword1() const { return m_inword1; }
    void SetInword1(const QString &value) { SetStringValue(m_inword1, value); }
    QString Inword3() const { return m_inword3; }
    void SetInword3(const QString &value) { SetStringValue(m_inword3, value); }
    QString Inword5() const { return m_inword5; }
    void SetInword5(const QString &value) { SetStringValue(m_inword5, value); }
    QString Inword1_100() const { return m_inword1_100; }
    void SetInword1_100(const QString &value) { SetStringValue(m_inword1_100, value); }
    QString Inword3_100() const { return m_inword3_100; }
    void SetInword3_100(const QString &value) { SetStringValue(m_inword3_100, value); }
    QString Inword5_100() const { return m_inword5_100; }
    void SetInword5_100(const QString &value) { SetStringValue(m_inword5_100, value); }
    QString InwordSum() const { return m_inwordSum; }
    void SetInwordSum(const QString &value) { SetStringValue(m_inwordSum, value); }
    QString InwordSum_100() const { return m_inwordSum_100; }
    void SetInwordSum_100(const QString &value) { SetStringValue(m_inwordSum_100, value); }
    int ToBase() const { return m_toBase; }
    void SetToBase(int value) { SetIntegerValue(m_toBase, value); }
    QString Nde() const { return m_nde; }
    void SetNde(const QString &value) { SetStringValue(m_nde, value); }
    QString Base() const { return m_base; }
    void SetBase(const QString &value) { SetStringValue(m_base, value); }
    int RoundTo() const { return m_roundTo; }
    void SetRoundTo(int value) { SetIntegerValue(m_roundTo, value); }
    int IsModel() const { return m_isModel; }
    void SetIsModel(int value) { SetIntegerValue(m_isModel, value); }
    int Koef() const { return m_koef; }
    void SetKoef(int value) { SetIntegerValue(m_koef, value); }
    // "Н,Б", "Н", "Б", "Пересчёт к базовой" or empty.
    QString CurrencyType() const;
    // Kod - Name for a stored currency.
    QString FullName() const;
    double RoundD1() const { return m_roundD1; }
    void SetRoundD1(double value) { SetFloatValue(m_roundD1, value); }
    double RoundD2() const { return m_roundD2; }
    void SetRoundD2(double value) { SetFloatValue(m_roundD2, value); }
    int RoundBound() const { return m_roundBound; }
    void SetRoundBound(int value) { SetIntegerValue(m_roundBound, value); }

    QVariant GetKeyValue() const override { return Kod(); }
    bool LoadByKeyValue(const QVariant &value) override { return LoadByKod(Variant::ToString(value)); }
    QString GetDisplayText() const override { return Kod(); }

    // --- constructors (the caller frees the object) ---
    static TpdCurrency *CreateNational(TDMSession *session);
    static TpdCurrency *CreateByKod(TFWObject *parent, const QString &kod);
    // Name or any of the six word forms, letter case ignored.
    static TpdCurrency *CreateByName(TFWObject *parent, const QString &text);
    static bool KodExists(TDMSession *session, const QString &kod, TObjectID id);

    bool LoadByKod(const QString &kod);

    // --- rounding ---
    // To RoundTo places; unchanged for a currency not stored.
    double RoundSum(double value) const;
    // By the steps RoundD1 / RoundD2 around RoundBound; plain forces RoundSum.
    double RoundSumByStep(bool plain, double value) const;

    // --- rates (typeCode is kept for callers; no query reads it) ---
    TDateTime GetNextKursDate(TObjectID kursTypeId);
    double GetCourseFromDb(int typeCode, TDateTime date);
    double GetCourse(int typeCode, TDateTime date);
    double GetCourseToBase(int typeCode, TDateTime date);
    // Units of other for one unit of this currency.
    double GetCrossCourse(TpdCurrency *other, int typeCode, TDateTime date);

    // --- words ---
    QString SumInWords(double sum, bool bracket, bool english, const QString &delimiter, bool showZero) const;
    // The amount (four decimals) in Russian words; hundredths as two digits
    // when hundredthsAsDigits.
    QString CurrToWords(TObjectID amount, bool hundredthsAsDigits) const;
    QString NumberWithUnitName(double number) const;

protected:
    TpdCurrency() = default;

private:
    int m_kodDigital = 0;
    QString m_name;
    QString m_inword1, m_inword3, m_inword5;
    QString m_inword1_100, m_inword3_100, m_inword5_100;
    QString m_inwordSum, m_inwordSum_100;
    int m_toBase = 0;
    QString m_nde;
    QString m_base;
    int m_roundTo = 0;
    int m_isModel = 0;
    int m_koef = 0;
    double m_roundD1 = 0;
    double m_roundD2 = 0;
    int m_roundBound = 0;
};

class TpdCurrencyList : public TTypedPDList<TpdCurrency>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCurrencyList, TPDList)

public:
    // The currencies offered when daily rates are entered (is_model = 1).
    static TpdCurrencyList *CreateModel(TFWObject *parent);
    // The currencies whose identifiers are not in a "(id, id, ...)" list.
    static TpdCurrencyList *CreateExcluding(TFWObject *parent, const QString &idList);

protected:
    TpdCurrencyList() = default;
};

// The currency mapper's own operations.
class IDMCurrency
{
public:
    virtual ~IDMCurrency() = default;
    virtual void SelectModel() = 0;
    virtual void SelectExcluding(const QString &idList) = 0;
    virtual void SelectByName(const QString &text) = 0;
    virtual TDateTime NextKursDate(TObjectID currencyId, TObjectID kursTypeId) = 0;
    virtual double CourseFromDb(TObjectID currencyId, TDateTime date) = 0;
    // kurs_base of the currency's latest rate row on or before the date; 0 for none.
    virtual double BaseCourse(TObjectID currencyId, TDateTime date) = 0;
};

class TSQLpdCurrency : public TdmBaseNsi, public IDMCurrency
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdCurrency)

public:
    void SelectModel() override;
    void SelectExcluding(const QString &idList) override;
    void SelectByName(const QString &text) override;
    TDateTime NextKursDate(TObjectID currencyId, TObjectID kursTypeId) override;
    double CourseFromDb(TObjectID currencyId, TDateTime date) override;
    double BaseCourse(TObjectID currencyId, TDateTime date) override;

protected:
    explicit TSQLpdCurrency(TDMSession *session);
};

// fwRoundTo of the value to the digits.
double RoundToDigits(int digits, double value);
// X / Y, or Y / X when the session's constant USE_REVERSE_COURSE is 1; 0 for a zero divisor.
double CalcCourseRatio(TDMSession *session, double x, double y);
// Y when X is 1; else X / Y when Y is not 0; else 1.
double CalcCourseOrOne(double x, double y);

// The script functions RoundCur and RoundCurDigit (category "Korvel").
class TFunctionsCurrency : public TScriptModule
{
public:
    TFunctionsCurrency();

protected:
    TScriptValue CallMethod(const QString &upperName, TScriptArgs &args) override;
};

void RegisterCurrencies();
void UnregisterCurrencyScripts();
