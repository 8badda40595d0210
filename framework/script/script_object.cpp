/*
 * Gives scripts access to objects by upper-case name, through properties, indexed properties and
 * methods. The base class knows no names and answers false, and derived classes override what they
 * support, so false means an unknown name, while a bad index or argument count throws an
 * Exception. FindScriptClass returns a class object, and its Create method builds a string list or
 * an error object. A string list works through one pointer, to the host's list or to its own, so a
 * script's changes to a host list land there at once.
 */
#include "script_object.h"

#include "fw_errors.h"

// The defaults leave the output argument untouched, so a class without indexed properties, such as
// the error object below, needs no override for them.
bool TScriptObject::GetProperty(const QString &, TScriptValue &)
{
    return false;
}

bool TScriptObject::SetProperty(const QString &, const TScriptValue &)
{
    return false;
}

bool TScriptObject::GetIndexed(const QString &, const TScriptValue &, TScriptValue &)
{
    return false;
}

bool TScriptObject::SetIndexed(const QString &, const TScriptValue &, const TScriptValue &)
{
    return false;
}

bool TScriptObject::CallMethod(const QString &, std::vector<TScriptValue> &, TScriptValue &)
{
    return false;
}

namespace {

// The comparison is exact, so "Count" does not match "COUNT". Case folding has to happen before a
// name arrives here.
bool Is(const QString &name, const char *upper)
{
    return name == QLatin1String(upper);
}

// Callers test the count and then read args[0] with no else branch. That is sound because this
// function always throws.
[[noreturn]] void ArgumentCount(const QString &method)
{
    throw Exception(QStringLiteral("Неверное число параметров метода %1").arg(method));
}

} // namespace

// Accepts 0 to size - 1, so an empty list has no valid index. The test runs on the 64-bit value
// before narrowing: 4294967296 is refused here, while as an int it could wrap to 0 and pass.
int TScriptStringList::CheckedIndex(const TScriptValue &index) const
{
    const qint64 i = index.toInt();
    if (i < 0 || i >= m_list->size())
        throw Exception(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
    return int(i);
}

QString TScriptStringList::ToCommaText(const QStringList &list)
{
    QStringList parts;
    for (const QString &item : list) {
        // An empty item is written as two quotes, which keeps a list of one empty item apart from
        // an empty list, whose text is empty.
        bool quote = item.isEmpty();
        for (const QChar c : item) {
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString q = item;
            // Inner quotes are doubled before the outer pair is added, so 5" pipe becomes "5""
            // pipe" and FromCommaText can undo it.
            q.replace(QLatin1Char('"'), QLatin1String("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

// Blanks outside quotes separate items just as commas do, so a b,"c d" gives the three items a, b
// and c d.
QStringList TScriptStringList::FromCommaText(const QString &text)
{
    QStringList result;
    const int n = int(text.size());
    int i = 0;
    auto skipBlanks = [&]() {
        while (i < n && text.at(i).unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // Inside quotes a doubled quote stands for one character and a single quote
                    // ends the item. Without a closing quote the item runs to the end of the text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        result.append(item);
        skipBlanks();
        // For ,a the first pass reads an empty item and stops at the comma. Stepping over the
        // comma here is what moves the loop on to a.
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // A trailing comma announces one more item that the loop would not reach, so a, gives
            // a and an empty item.
            if (i >= n)
                result.append(QString());
        }
    }
    return result;
}

bool TScriptStringList::GetProperty(const QString &name, TScriptValue &value)
{
    if (Is(name, "COUNT")) {
        value = TScriptValue(qint64(m_list->size()));
    } else if (Is(name, "TEXT")) {
        QString text;
        // The last line gets a line end too, so a and b give a\r\nb\r\n. SetProperty drops that
        // final break again.
        for (const QString &line : *m_list)
            text += line + QLatin1String("\r\n");
        value = TScriptValue(text);
    } else if (Is(name, "COMMATEXT")) {
        value = TScriptValue(ToCommaText(*m_list));
    } else {
        return false;
    }
    return true;
}

bool TScriptStringList::SetProperty(const QString &name, const TScriptValue &value)
{
    if (Is(name, "TEXT")) {
        QString text = value.toString();
        // The pair must be replaced before the lone \r, or each \r\n would turn into two breaks
        // and add an empty line.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // One final break closes the last line and is not a line of its own: a\nb\n gives two
        // lines, and a\n\n gives a and an empty line.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        *m_list = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    } else if (Is(name, "COMMATEXT")) {
        *m_list = FromCommaText(value.toString());
    } else {
        return false;
    }
    return true;
}

bool TScriptStringList::GetIndexed(const QString &name, const TScriptValue &index, TScriptValue &value)
{
    if (name.isEmpty() || Is(name, "STRINGS")) {
        value = TScriptValue(m_list->at(CheckedIndex(index)));
        return true;
    }
    if (Is(name, "NAMES")) {
        const QString line = m_list->at(CheckedIndex(index));
        const int eq = int(line.indexOf(QLatin1Char('=')));
        value = TScriptValue(eq < 0 ? QString() : line.left(eq));
        return true;
    }
    // The first line whose part before the first '=' matches the key wins, ignoring case. For
    // a=b=c the value is b=c. A key that is not found gives an empty string, not an error.
    if (Is(name, "VALUES")) {
        const QString key = index.toString();
        value = TScriptValue(QString());
        for (const QString &line : *m_list) {
            const int eq = int(line.indexOf(QLatin1Char('=')));
            if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
                value = TScriptValue(line.mid(eq + 1));
                break;
            }
        }
        return true;
    }
    return false;
}

bool TScriptStringList::SetIndexed(const QString &name, const TScriptValue &index, const TScriptValue &value)
{
    if (name.isEmpty() || Is(name, "STRINGS")) {
        (*m_list)[CheckedIndex(index)] = value.toString();
        return true;
    }
    if (Is(name, "VALUES")) {
        const QString key = index.toString();
        for (int i = 0; i < m_list->size(); ++i) {
            const QString &line = m_list->at(i);
            const int eq = int(line.indexOf(QLatin1Char('=')));
            if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
                // An empty value deletes the line, and for a key that is not there it changes
                // nothing. The return right after matters, since removal shifts the later indexes.
                if (value.toString().isEmpty())
                    m_list->removeAt(i);
                else
                    (*m_list)[i] = key + QLatin1Char('=') + value.toString();
                return true;
            }
        }
        if (!value.toString().isEmpty())
            m_list->append(key + QLatin1Char('=') + value.toString());
        return true;
    }
    return false;
}

// Add and IndexOf write result. The other methods leave it as the caller passed it.
bool TScriptStringList::CallMethod(const QString &name, std::vector<TScriptValue> &args, TScriptValue &result)
{
    const size_t n = args.size();
    if (Is(name, "ADD")) {
        if (n != 1)
            ArgumentCount(QStringLiteral("Add"));
        m_list->append(args[0].toString());
        result = TScriptValue(qint64(m_list->size() - 1));
    } else if (Is(name, "INSERT")) {
        if (n != 2)
            ArgumentCount(QStringLiteral("Insert"));
        const qint64 i = args[0].toInt();
        // An index equal to the size is allowed and appends, which is why CheckedIndex is not used
        // here.
        if (i < 0 || i > m_list->size())
            throw Exception(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
        m_list->insert(int(i), args[1].toString());
    } else if (Is(name, "DELETE")) {
        if (n != 1)
            ArgumentCount(QStringLiteral("Delete"));
        m_list->removeAt(CheckedIndex(args[0]));
    } else if (Is(name, "CLEAR")) {
        m_list->clear();
    } else if (Is(name, "INDEXOF")) {
        if (n != 1)
            ArgumentCount(QStringLiteral("IndexOf"));
        // The platform's string lists compare without regard to case.
        const QString key = args[0].toString();
        result = TScriptValue(qint64(-1));
        for (int i = 0; i < m_list->size(); ++i) {
            if (m_list->at(i).compare(key, Qt::CaseInsensitive) == 0) {
                result = TScriptValue(qint64(i));
                break;
            }
        }
    } else if (Is(name, "FREE") || Is(name, "DESTROY")) {
        // Memory is reclaimed when the last reference goes; a host list stays the host's.
    } else {
        return false;
    }
    return true;
}

namespace {

// Message can be read and written. Free is accepted and does nothing, so the object lives as long
// as something refers to it.
class TScriptErrorObject : public TScriptObject
{
public:
    explicit TScriptErrorObject(QString message) : m_message(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("Exception"); }
    bool GetProperty(const QString &name, TScriptValue &value) override
    {
        if (!Is(name, "MESSAGE"))
            return false;
        value = TScriptValue(m_message);
        return true;
    }
    bool SetProperty(const QString &name, const TScriptValue &value) override
    {
        if (!Is(name, "MESSAGE"))
            return false;
        m_message = value.toString();
        return true;
    }
    bool CallMethod(const QString &name, std::vector<TScriptValue> &, TScriptValue &) override
    {
        return Is(name, "FREE");
    }

private:
    QString m_message;
};

// Stands for a class name in a script, so that TStringList.Create is an ordinary method call on
// this object.
class TScriptClassObject : public TScriptObject
{
public:
    explicit TScriptClassObject(QString name) : m_name(std::move(name)) {}
    QString ClassName() const override { return m_name; }
    bool CallMethod(const QString &name, std::vector<TScriptValue> &args, TScriptValue &result) override
    {
        if (!Is(name, "CREATE"))
            return false;
        if (m_name == QLatin1String("TStringList")) {
            if (!args.empty())
                ArgumentCount(QStringLiteral("Create"));
            // The list is built in place because its m_list points into the object itself. A
            // copied object would still point at the source's items.
            result = TScriptValue::MakeObject(std::make_shared<TScriptStringList>());
        } else {
            if (args.size() != 1)
                ArgumentCount(QStringLiteral("Create"));
            result = TScriptValue::MakeObject(MakeScriptException(args[0].toString()));
        }
        return true;
    }

private:
    QString m_name;
};

} // namespace

std::shared_ptr<TScriptObject> MakeScriptException(const QString &message)
{
    return std::make_shared<TScriptErrorObject>(message);
}

// Each call makes a new class object, so compare ClassName and not pointers.
std::shared_ptr<TScriptObject> FindScriptClass(const QString &upperName)
{
    if (upperName == QLatin1String("TSTRINGLIST"))
        return std::make_shared<TScriptClassObject>(QStringLiteral("TStringList"));
    if (upperName == QLatin1String("EXCEPTION"))
        return std::make_shared<TScriptClassObject>(QStringLiteral("Exception"));
    return nullptr;
}
