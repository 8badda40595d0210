#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>

// Identifier of a stored object: a fixed-point number with four decimals held
// as the identifier multiplied by 10 000. Identifiers are whole numbers; 0 means
// the object has not been stored yet.
class TObjectID
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr TObjectID() = default;
    static constexpr TObjectID fromRaw(qint64 raw) { return TObjectID(raw); }
    static constexpr TObjectID fromInt(qint64 id) { return TObjectID(id * Scale); }

    constexpr qint64 raw() const { return m_raw; }
    // The whole part (identifiers have no fraction).
    constexpr qint64 toInt() const { return m_raw / Scale; }
    constexpr double toDouble() const { return double(m_raw) / Scale; }
    constexpr bool isNull() const { return m_raw == 0; }
    constexpr explicit operator bool() const { return m_raw != 0; }

    constexpr auto operator<=>(const TObjectID &) const = default;

private:
    constexpr explicit TObjectID(qint64 raw) : m_raw(raw) {}
    qint64 m_raw = 0;
};

inline size_t qHash(TObjectID id, size_t seed = 0) noexcept
{
    return ::qHash(id.raw(), seed);
}

// The number in general format: no decimal point for a whole identifier.
QString IDToStr(TObjectID id);
// A decimal text (either separator); 0 when the text is not a number.
TObjectID StrToID(const QString &text);

// The object's identifier, or def for a null object. Works with any class that
// has GetID().
template<class T>
TObjectID ObjectIDDef(const T *object, TObjectID def)
{
    return object ? object->GetID() : def;
}

// Date and time as days since 30.12.1899 (fraction = time of day). 0 means
// "no date", which lists, mappers and dialogs rely on.
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    constexpr double value() const { return m_days; }
    constexpr bool isEmpty() const { return m_days == 0.0; }

    static TDateTime fromQDateTime(const QDateTime &dt);
    static TDateTime fromDate(const QDate &date);
    static TDateTime fromTime(const QTime &time);
    QDateTime toQDateTime() const;
    QDate date() const;
    QTime time() const;

    static TDateTime Now();

    constexpr auto operator<=>(const TDateTime &) const = default;

private:
    double m_days = 0.0;
};

// Date-only and time-only kinds: the same number, told apart so that lists,
// datasets and editors show and store them as dates or as times.
class TDate : public TDateTime
{
public:
    using TDateTime::TDateTime;
    constexpr TDate(TDateTime dt) : TDateTime(dt.value()) {}
    static TDate Today();
};

class TTime : public TDateTime
{
public:
    using TDateTime::TDateTime;
    constexpr TTime(TDateTime dt) : TDateTime(dt.value()) {}
};

Q_DECLARE_METATYPE(TObjectID)
Q_DECLARE_METATYPE(TDateTime)
Q_DECLARE_METATYPE(TDate)
Q_DECLARE_METATYPE(TTime)

// "dd.MM.yyyy" and "dd.MM.yyyy hh:mm:ss"; empty for the empty date.
QString DateToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);

// Index of text in list compared without regard to case (Cyrillic too); -1 when absent.
int IndexOfText(const QString &text, const QStringList &list);
inline QString IfThenStr(bool condition, const QString &a, const QString &b = QString())
{
    return condition ? a : b;
}
inline double IfThenFloat(bool condition, double a, double b = 0.0)
{
    return condition ? a : b;
}

// "$Revision:1.11$" -> "1.11": every "Revision:" and "$" removed, any case.
QString GetRevisionNumber(const QString &revisionText);
