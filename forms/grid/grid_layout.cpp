/*
 * Turns a grid layout into named string entries and back, so that a storage and a text file share
 * one format. Saving flattens the layout with ToEntries, then writes each entry as a storage value
 * or as an escaped line under its section header. For loading, each medium supplies a lookup
 * function, through which FromEntries pulls the fields, checking numbers against their ranges. A
 * field added to the layout needs the same name in both ToEntries and FromEntries, or it is lost
 * on a round trip.
 */
#include "grid_layout.h"

#include "fw_errors.h"
#include "rs_storage.h"

#include <QFile>
#include <QSaveFile>

#include <functional>

namespace {

const QString kGridSection = QStringLiteral("Grid");
const QString kVersion = QStringLiteral("1");

// The layout as (section, name, value) entries: one shape for both media.
struct Entry
{
    QString Section;
    QString Name;
    QString Value;
};

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Entries of one section must stay together, because ToText starts a new header whenever the
// section changes. The Columns and Bands counts tell FromEntries how many numbered sections to
// read: three columns give Column0 to Column2.
QList<Entry> ToEntries(const TGridLayout &layout)
{
    QList<Entry> out;
    out << Entry{kGridSection, QStringLiteral("Version"), kVersion}
        << Entry{kGridSection, QStringLiteral("ShowBands"), Flag(layout.ShowBands)}
        << Entry{kGridSection, QStringLiteral("ShowFooter"), Flag(layout.ShowFooter)}
        << Entry{kGridSection, QStringLiteral("MultiSelect"), Flag(layout.MultiSelect)}
        << Entry{kGridSection, QStringLiteral("Columns"), QString::number(layout.Columns.size())}
        << Entry{kGridSection, QStringLiteral("Bands"), QString::number(layout.Bands.size())};
    for (int i = 0; i < layout.Columns.size(); ++i) {
        const TGridLayoutColumn &c = layout.Columns.at(i);
        const QString s = QStringLiteral("Column") + QString::number(i);
        out << Entry{s, QStringLiteral("Name"), c.Name} << Entry{s, QStringLiteral("Band"), QString::number(c.Band)}
            << Entry{s, QStringLiteral("Position"), QString::number(c.Position)}
            << Entry{s, QStringLiteral("Width"), QString::number(c.Width)}
            << Entry{s, QStringLiteral("Visible"), Flag(c.Visible)}
            << Entry{s, QStringLiteral("SortIndex"), QString::number(c.SortIndex)}
            << Entry{s, QStringLiteral("SortOrder"), QString::number(int(c.SortOrder))}
            << Entry{s, QStringLiteral("GroupIndex"), QString::number(c.GroupIndex)}
            << Entry{s, QStringLiteral("Footer"), QString::number(int(c.Footer))};
        // The presence of the entry stands for HasFilter, so a filter that is set but empty stays
        // distinct from no filter.
        if (c.HasFilter)
            out << Entry{s, QStringLiteral("Filter"), c.Filter};
    }
    for (int i = 0; i < layout.Bands.size(); ++i) {
        const TGridLayoutBand &b = layout.Bands.at(i);
        const QString s = QStringLiteral("Band") + QString::number(i);
        out << Entry{s, QStringLiteral("Caption"), b.Caption} << Entry{s, QStringLiteral("Visible"), Flag(b.Visible)}
            << Entry{s, QStringLiteral("Fixed"), QString::number(int(b.Fixed))};
    }
    return out;
}

[[noreturn]] void Malformed(const QString &detail)
{
    throw Exception(QStringLiteral("Неверный формат настройки таблицы: ") + detail);
}

// Reads the entries back; lookup answers false for a missing entry.
TGridLayout FromEntries(const std::function<bool(const QString &, const QString &, QString &)> &lookup)
{
    auto text = [&](const QString &section, const QString &name, const QString &def) {
        QString value;
        return lookup(section, name, value) ? value : def;
    };
    // A missing entry gives the default; one that is present must be a whole number from low to
    // high. A Width of -5 in Column0 raises with the detail "Column0.Width = -5".
    auto number = [&](const QString &section, const QString &name, int def, int low, int high) {
        QString value;
        if (!lookup(section, name, value))
            return def;
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < low || n > high)
            Malformed(section + QLatin1Char('.') + name + QStringLiteral(" = ") + value);
        return n;
    };
    auto flag = [&](const QString &section, const QString &name, bool def) {
        return number(section, name, def ? 1 : 0, 0, 1) == 1;
    };
    QString version;
    // The version is checked before the other entries are read, and it is the one entry whose
    // absence raises.
    if (!lookup(kGridSection, QStringLiteral("Version"), version))
        Malformed(QStringLiteral("нет раздела ") + kGridSection);
    if (version.trimmed() != kVersion)
        Malformed(QStringLiteral("версия ") + version);

    TGridLayout layout;
    layout.ShowBands = flag(kGridSection, QStringLiteral("ShowBands"), true);
    layout.ShowFooter = flag(kGridSection, QStringLiteral("ShowFooter"), false);
    layout.MultiSelect = flag(kGridSection, QStringLiteral("MultiSelect"), false);
    const int columns = number(kGridSection, QStringLiteral("Columns"), 0, 0, 10000);
    const int bands = number(kGridSection, QStringLiteral("Bands"), 0, 0, 10000);
    for (int i = 0; i < columns; ++i) {
        const QString s = QStringLiteral("Column") + QString::number(i);
        TGridLayoutColumn c;
        c.Name = text(s, QStringLiteral("Name"), QString());
        c.Band = number(s, QStringLiteral("Band"), 0, -1, 10000);
        c.Position = number(s, QStringLiteral("Position"), -1, -1, 10000);
        c.Width = number(s, QStringLiteral("Width"), 0, 0, 100000);
        c.Visible = flag(s, QStringLiteral("Visible"), true);
        c.SortIndex = number(s, QStringLiteral("SortIndex"), -1, -1, 10000);
        // The range check runs before the cast to an enum, here and for Footer and Fixed, so a new
        // enum value also needs a higher bound.
        c.SortOrder = Qt::SortOrder(number(s, QStringLiteral("SortOrder"), 0, 0, 1));
        c.GroupIndex = number(s, QStringLiteral("GroupIndex"), -1, -1, 10000);
        c.Footer = TGridSummaryKind(number(s, QStringLiteral("Footer"), 0, 0, 5));
        c.HasFilter = lookup(s, QStringLiteral("Filter"), c.Filter);
        layout.Columns << c;
    }
    for (int i = 0; i < bands; ++i) {
        const QString s = QStringLiteral("Band") + QString::number(i);
        TGridLayoutBand b;
        b.Caption = text(s, QStringLiteral("Caption"), QString());
        b.Visible = flag(s, QStringLiteral("Visible"), true);
        b.Fixed = TGridFixedKind(number(s, QStringLiteral("Fixed"), 0, 0, 2));
        layout.Bands << b;
    }
    return layout;
}

// Values keep their line: backslash, CR and LF are escaped.
QString Escape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // The backslash is escaped too, or a typed backslash followed by n would read back as a
        // line feed: C:\new is written as C:\\new.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        QChar c = value.at(i);
        // Pairs are consumed from left to right: in \\n the two backslashes give one and the n
        // stays a letter. A backslash before some other character is dropped, and one at the very
        // end of the value is kept.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            c = n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : n;
        }
        out += c;
    }
    return out;
}

QString StoragePath(const QString &section, const QString &sub, const QString &name)
{
    return section + QLatin1Char('\\') + sub + QLatin1Char('\\') + name;
}

} // namespace

void TGridLayout::SaveToStorage(TrsStorage &storage, const QString &section) const
{
    // Old values go first: a layout that lost a filter would otherwise leave its Filter entry
    // behind, which would read back as a filter that is set.
    storage.EraseSection(section);
    for (const Entry &e : ToEntries(*this))
        storage.WriteString(StoragePath(section, e.Section, e.Name), e.Value);
}

bool TGridLayout::LoadFromStorage(TrsStorage &storage, const QString &section)
{
    // The Version value tells whether a layout was saved here. Without it the object stays as it
    // was; if FromEntries raises, the assignment never happens, so the old layout survives then
    // too.
    if (!storage.ValueExists(StoragePath(section, kGridSection, QStringLiteral("Version"))))
        return false;
    *this = FromEntries([&](const QString &sub, const QString &name, QString &value) {
        const QString path = StoragePath(section, sub, name);
        if (!storage.ValueExists(path))
            return false;
        value = storage.ReadString(path, QString());
        return true;
    });
    return true;
}

QByteArray TGridLayout::ToText() const
{
    QString out;
    QString section;
    for (const Entry &e : ToEntries(*this)) {
        if (e.Section != section) {
            section = e.Section;
            out += QLatin1Char('[') + section + QStringLiteral("]\n");
        }
        out += e.Name + QLatin1Char('=') + Escape(e.Value) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

// Collects the lines into a hash first, so sections and names may come in any order and unknown
// ones are ignored. When a name repeats within a section, the last value wins.
TGridLayout TGridLayout::FromText(const QByteArray &bytes)
{
    QHash<QString, QString> values;
    QString section;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // Accepts CR LF line ends. A carriage return inside a value was escaped by ToText, so this
        // cuts nothing from it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // The first equals sign splits the line, so a value may hold more of them: Filter=a=b
        // gives the name Filter and the value a=b. An empty name, or an entry before the first
        // section header, raises with the line number counted from 1.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq <= 0 || section.isEmpty())
            Malformed(QStringLiteral("строка ") + QString::number(n + 1));
        // Neither part can hold a line feed once the text is split into lines, so it keeps section
        // and name apart in the key.
        values.insert(section + QLatin1Char('\n') + line.left(eq), Unescape(line.mid(eq + 1)));
    }
    return FromEntries([&](const QString &sub, const QString &name, QString &value) {
        auto it = values.constFind(sub + QLatin1Char('\n') + name);
        if (it == values.constEnd())
            return false;
        value = it.value();
        return true;
    });
}

void TGridLayout::SaveToFile(const QString &path) const
{
    QSaveFile file(path);
    // The target is replaced only by commit; when opening or writing fails, the chain stops before
    // it and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToText()) < 0 || !file.commit())
        throw Exception(QStringLiteral("Ошибка сохранения в ") + path);
}

TGridLayout TGridLayout::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + path);
    return FromText(file.readAll());
}
