#pragma once

#include "fw_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TScriptObject;
struct TScriptArray;

// The value a script computes with: the variant of the script language. Kinds
// follow the variant rules that query scripts rely on: Empty reads as '' or 0,
// Null spreads through arithmetic and concatenation, numbers and dates mix.
class TScriptValue
{
public:
    enum Kind : quint8 { Empty, Null, Bool, Int, Float, Date, String, Array, Object };

    TScriptValue() = default;
    TScriptValue(bool value) : m_kind(Bool), m_int(value ? 1 : 0) {}
    TScriptValue(int value) : m_kind(Int), m_int(value) {}
    TScriptValue(qint64 value) : m_kind(Int), m_int(value) {}
    TScriptValue(double value) : m_kind(Float), m_float(value) {}
    TScriptValue(const QString &value) : m_kind(String), m_text(value) {}
    TScriptValue(const char *value) : m_kind(String), m_text(QString::fromUtf8(value)) {}
    TScriptValue(TDateTime value) : m_kind(Date), m_float(value.value()) {}

    static TScriptValue MakeNull();
    static TScriptValue MakeDate(double days);
    // A new array value with the given bounds, every element a copy of fill.
    static TScriptValue MakeArray(int low, int high);
    static TScriptValue MakeArray(int low, int high, const TScriptValue &fill);
    static TScriptValue MakeArray(const std::vector<TScriptValue> &items, int low = 0);
    static TScriptValue MakeObject(std::shared_ptr<TScriptObject> object);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Empty; }
    bool isNull() const { return m_kind == Null; }
    bool isNumber() const { return m_kind == Int || m_kind == Float || m_kind == Date || m_kind == Bool; }
    bool isText() const { return m_kind == String; }
    bool isArray() const { return m_kind == Array; }
    bool isObject() const { return m_kind == Object; }

    // Conversions by the variant rules; a text that is not a number raises.
    QString toString() const;
    double toDouble() const;
    qint64 toInt() const;
    bool toBool() const;
    TDateTime toDateTime() const { return TDateTime(toDouble()); }
    TScriptObject *toObject() const { return m_object.get(); }
    std::shared_ptr<TScriptObject> objectRef() const { return m_object; }

    // Arrays: bounds, reading, and an element reference for writing (the
    // array is copied first when another value shares it).
    int arrayLow() const;
    int arrayHigh() const;
    int arrayCount() const { return arrayHigh() - arrayLow() + 1; }
    const TScriptValue &arrayItem(int index) const;
    TScriptValue &arrayItemRef(int index);
    void setArrayLength(int length);
    std::vector<TScriptValue> arrayItems() const;
    // The array's storage (shared by copies until one is written); null for
    // other kinds.
    const TScriptArray *arrayData() const { return m_array.get(); }

    QVariant toVariant() const;
    static TScriptValue fromVariant(const QVariant &value);

private:
    void detachArray();

    Kind m_kind = Empty;
    union {
        qint64 m_int = 0;
        double m_float;
    };
    QString m_text;
    std::shared_ptr<TScriptArray> m_array;
    std::shared_ptr<TScriptObject> m_object;
};

// Arguments as a called function sees them: by-reference parameters point at
// the caller's variable, the others at copies.
using TScriptArgs = std::vector<TScriptValue *>;

struct TScriptArray
{
    int low = 0;
    std::vector<TScriptValue> items;
};

// Texts and number formats of the script library: the program's formatting
// (date separator ".", time separator ":", thousands blank). Numbers put
// into SQL need the point, so the decimal separator is "." unless set.
struct TScriptFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(' ');
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
};
TScriptFormatSettings &ScriptFormatSettings();

// Text forms the library shares with the value rules.
QString ScriptFloatToStr(double value);
QString ScriptDateTimeToStr(double days);
// Reads a number written with either separator; false when it is none.
bool ScriptTextToDouble(const QString &text, double &value);
bool ScriptTextToInt(const QString &text, qint64 &value);
// QString::number(value, format, precision) for 'f', 'e' and 'E', quick for
// any precision.
QString ScriptNumberText(double value, char format, int precision);
// Delphi-style FormatDateTime and FormatFloat patterns.
QString ScriptFormatDateTime(const QString &format, double days);
QString ScriptFormatFloat(const QString &format, double value);
// Reads a date (and time) in the short date format; false when it is none.
bool ScriptTextToDateTime(const QString &text, double &days);
