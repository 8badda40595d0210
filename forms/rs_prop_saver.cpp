/*
 * Keeps chosen property values of a window's components, and the window's placement, in a storage,
 * driven by a list of text lines. Loads and saves start from direct calls, from owner window
 * events seen by an event filter, or from OwnerDestroying. Both directions run inside Bracketed,
 * which selects the storage section, and parse each line into the shared m_line. ResolvePath then
 * turns a published or custom path into an object and a property name; LoadPublished and
 * SavePublished convert between Qt types and storage values. The root section and the property
 * list have to be set before the first load or save.
 */
#include "rs_prop_saver.h"

#include "fw_types.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDataStream>
#include <QMdiSubWindow>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QTimer>

// ---------------------------------------------------------------------------
// Property lines

void TrsProperty::Parse(const QString &line)
{
    *this = TrsProperty();
    QString text = line;
    QString flags;
    const qsizetype n = text.size();
    // The flags are recognised by position alone: a comma fourth from the end means three letters,
    // fifth from the end means four. "Edit1.Text,abc,EPD" gives flags "EPD" and leaves
    // "Edit1.Text,abc,", whose last comma tells the next step that the path has ended.
    if (n >= 4 && text.at(n - 4) == QLatin1Char(',')) {
        flags = text.right(3);
        text.chop(3);
    } else if (n >= 5 && text.at(n - 5) == QLatin1Char(',')) {
        flags = text.right(4);
        text.chop(4);
    }
    if (text.endsWith(QLatin1Char(','))) {
        // The path stops at the first comma and the default runs to the last one, so a default may
        // itself contain commas. For "Edit1.Text,abc," first is 10 and the length 15, so mid(11,
        // 3) yields "abc". With "Edit1.Text," the first comma is also the last and the default
        // stays empty.
        const qsizetype first = text.indexOf(QLatin1Char(','));
        Path = text.left(first);
        if (first < text.size() - 1) {
            DefaultValue = text.mid(first + 1, text.size() - first - 2);
            // One pair of enclosing quotes is removed; quotes inside the default are kept as they
            // are.
            if (DefaultValue.size() >= 2 && DefaultValue.startsWith(QLatin1Char('"'))
                && DefaultValue.endsWith(QLatin1Char('"')))
                DefaultValue = DefaultValue.mid(1, DefaultValue.size() - 2);
        }
    } else {
        Path = text;
    }
    if (flags.isEmpty())
        return;
    // The enabled and encrypted letters must be capitals, while kind and direction are taken in
    // either case. An unknown kind or direction letter keeps the P or D set by the reset at the
    // top.
    Enabled = flags.at(0) == QLatin1Char('E');
    const QChar kind = flags.at(1).toUpper();
    if (kind == QLatin1Char('P') || kind == QLatin1Char('C') || kind == QLatin1Char('U') || kind == QLatin1Char('V'))
        Kind = kind;
    const QChar direction = flags.at(2).toUpper();
    if (direction == QLatin1Char('D') || direction == QLatin1Char('R') || direction == QLatin1Char('W'))
        Direction = direction;
    Encrypted = flags.size() == 4 && flags.at(3) == QLatin1Char('C');
}

// ---------------------------------------------------------------------------
// Sets

QString SetToText(const QMetaEnum &metaEnum, int value)
{
    // Only keys with exactly one bit take part, so a zero key or a key that combines several bits
    // is left out. With keys a=1, b=2 and ab=3, the value 3 becomes "[a,b]" and the value 0
    // becomes "[]".
    QStringList names;
    int named = 0; // a bit with several names is shown by its first one
    for (int i = 0; i < metaEnum.keyCount(); ++i) {
        const int bit = metaEnum.value(i);
        if (bit != 0 && (bit & (bit - 1)) == 0 && (value & bit) == bit && !(named & bit)) {
            names.append(QString::fromLatin1(metaEnum.key(i)));
            named |= bit;
        }
    }
    return QStringLiteral("[%1]").arg(names.join(QLatin1Char(',')));
}

// Reverses SetToText. The brackets are optional and spaces around names are ignored, so "[a, b]"
// and "a,b" give the same set; empty text gives 0.
int TextToSet(const QMetaEnum &metaEnum, const QString &text)
{
    QString body = text;
    if (body.startsWith(QLatin1Char('[')) && body.endsWith(QLatin1Char(']')))
        body = body.mid(1, body.size() - 2);
    int result = 0;
    if (body.isEmpty())
        return result;
    for (const QString &name : body.split(QLatin1Char(','))) {
        bool ok = false;
        const int bit = metaEnum.keyToValue(name.trimmed().toLatin1().constData(), &ok);
        // An unknown member is dropped rather than turned into a stray bit.
        if (ok)
            result |= bit;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Custom properties

QVariant TrsAddInProperties::GetProperty(QObject *, QObject *, const QString &)
{
    // An invalid variant tells SaveProperties that there is no value, so a provider that does not
    // override this has its lines removed from the storage.
    return QVariant();
}

void TrsAddInProperties::SetProperty(QObject *, QObject *, const QString &, const QVariant &) {}

// ---------------------------------------------------------------------------
// Saver

namespace {

bool isStringList(const QMetaProperty &p)
{
    return p.metaType() == QMetaType::fromType<QStringList>();
}

// The types listed here are stored as one floating-point TDateTime value; LoadPublished and
// SavePublished both rely on this list to agree on that form.
bool isDateKind(int typeId)
{
    return typeId == QMetaType::QDate || typeId == QMetaType::QDateTime || typeId == QMetaType::QTime ||
           typeId == qMetaTypeId<TDateTime>();
}

QStringList splitLines(const QString &text)
{
    // "\r\n" has to come first among the alternatives, otherwise a Windows line end would count as
    // two breaks and add an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // A break at the end closes the last line and does not start another: "a\r\nb\r\n" gives two
    // lines. Empty text gives an empty list, not a list with one empty string.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Properties of an object as a stream of (name, value) pairs: the whole
// component or a value object kept as bytes.
QByteArray writeObjectStream(const QObject *object)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QMetaObject *meta = object->metaObject();
    QList<QPair<QString, QVariant>> items;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // The object name is left out because components are found by it; loading a stream must
        // not rename its target.
        if (!p.isWritable() || !p.isStored() || qstrcmp(p.name(), "objectName") == 0)
            continue;
        QVariant v = p.read(object);
        // Enum values are written as plain integers, so they need no stream operators of their
        // own. Other types without such operators are skipped, since they could not be written.
        if (p.isEnumType())
            v = v.toInt();
        else if (!v.metaType().hasRegisteredDataStreamOperators())
            continue;
        items.append({QString::fromLatin1(p.name()), v});
    }
    // The count goes first because readObjectStream uses it to know how many name and value pairs
    // follow.
    out << qint32(items.size());
    for (const auto &[name, value] : items)
        out << name << value;
    return bytes;
}

void readObjectStream(QObject *object, const QByteArray &bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    // The status is tested before each pair and again after reading it, so truncated bytes end the
    // loop and a half-read value is not applied. Pairs read before that point stay applied.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        QVariant value;
        in >> name >> value;
        if (in.status() == QDataStream::Ok)
            object->setProperty(name.toLatin1().constData(), value);
    }
}

QByteArray variantBytes(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Streaming the QVariant, not the bare value, records the type along with the data, so
    // LoadPublished can read it back without knowing the type beforehand.
    out << value;
    return bytes;
}

// Property names are matched without regard to case, so that lists written
// with capitalised names ("Checked", "Text") find Qt's lower-case properties.
int propertyIndex(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    const QByteArray latin = name.toLatin1();
    const int exact = meta->indexOfProperty(latin.constData());
    if (exact >= 0)
        return exact;
    // Reached only without an exact match. Going backwards meets the properties of the most
    // derived class first, so they win over base class names that differ only in case.
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        if (qstricmp(meta->property(i).name(), latin.constData()) == 0)
            return i;
    }
    return -1;
}

} // namespace

// The search starts at the given owner itself, so a widget passed in is used directly. Without a
// widget in the chain, m_ownerIsForm stays false, which limits the load and save moments that can
// be chosen and rules out placement.
TrsPropSaver::TrsPropSaver(QObject *owner) : TrsStorageClient(owner)
{
    for (QObject *o = owner; o; o = o->parent()) {
        if (o->isWidgetType()) {
            m_owner = o;
            m_ownerIsForm = true;
            break;
        }
    }
    if (!m_owner)
        m_owner = owner;
}

TrsPropSaver::~TrsPropSaver()
{
    // A non-visual owner has no window events: its saver saves as it goes.
    if (!m_ownerIsForm && m_whenSave == wsOnDestroy)
        SaveHook();
    // m_owner is a QPointer: when it is null the owner is already gone and there is no filter left
    // to remove.
    if (m_filtering && m_owner)
        m_owner->removeEventFilter(this);
}

void TrsPropSaver::SetRootSection(const QString &section)
{
    m_rootSection = section;
    // The section is kept as given, while the prefix gets a backslash at each end: "Main" becomes
    // "\Main\". An empty section gives a single "\", the same as the initial value.
    QString prefix = section;
    if (!prefix.startsWith(QLatin1Char('\\')))
        prefix.prepend(QLatin1Char('\\'));
    if (!prefix.endsWith(QLatin1Char('\\')))
        prefix.append(QLatin1Char('\\'));
    m_encryptPrefix = prefix;
}

void TrsPropSaver::SetWhenLoad(TrsPropSaverLoad value)
{
    // Moments that depend on window events are refused silently for an owner that is not a widget,
    // and the former setting stays. The next check leaves a saver without any owner with manual
    // loading only.
    if (!m_ownerIsForm && value != wlManual && value != wlOnCreate)
        return;
    if (!m_owner && value != wlManual)
        return;
    m_whenLoad = value;
    // Arms the load on Polish again, so a Polish event that arrives after this call can load even
    // if an earlier one already did.
    m_polished = false;
    UpdateFilter();
}

void TrsPropSaver::SetWhenSave(TrsPropSaverSave value)
{
    if (!m_ownerIsForm && value != wsManual && value != wsOnDestroy)
        return;
    if (!m_owner && value != wsManual)
        return;
    m_whenSave = value;
    UpdateFilter();
}

void TrsPropSaver::UpdateFilter()
{
    // One filter serves both loading and saving, so it stays installed until both are manual.
    // m_filtering mirrors whether it is installed and must change together with it.
    const bool want = m_owner && m_ownerIsForm && (m_whenLoad != wlManual || m_whenSave != wsManual);
    if (want == m_filtering)
        return;
    if (want)
        m_owner->installEventFilter(this);
    else
        m_owner->removeEventFilter(this);
    m_filtering = want;
    if (want && m_whenLoad == wlOnCreate && !m_ownerIsForm)
        QTimer::singleShot(0, this, [this] { LoadHook(); });
}

bool TrsPropSaver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_owner)
        return false;
    switch (event->type()) {
    case QEvent::Polish:
        // m_polished limits this to one load, so another Polish event does not overwrite what the
        // user has changed since.
        if (m_whenLoad == wlOnCreate && !m_polished) {
            m_polished = true;
            LoadHook();
        }
        break;
    case QEvent::Show:
        // Spontaneous show events come from the window system, for example when a minimised window
        // is restored; loading then would discard the current values.
        if (m_whenLoad == wlOnShow && !event->spontaneous())
            LoadHook();
        break;
    case QEvent::WindowActivate:
        if (m_whenLoad == wlOnActivate)
            LoadHook();
        break;
    case QEvent::WindowDeactivate:
        if (m_whenSave == wsOnDeactivate)
            SaveHook();
        break;
    case QEvent::Hide:
        // A spontaneous hide, such as minimising, is not the program hiding the form, so it
        // triggers no save.
        if (event->spontaneous())
            break;
        if (m_whenSave == wsOnHide || (m_whenSave == wsOnClose && m_closing)) {
            m_closing = false;
            SaveHook();
        }
        break;
    case QEvent::Close:
        if (m_whenSave == wsOnClose) {
            // The form decides first: an accepted close hides it, and the
            // save follows then; a refused close saves nothing. The event
            // goes on to the form's other watchers untouched.
            m_closing = true;
            // The timer fires once an event loop runs again and clears the mark left by a refused
            // close. Without it, a later plain hide() would be taken for the end of that close and
            // would save.
            QTimer::singleShot(0, this, [this] { m_closing = false; });
        }
        break;
    default:
        break;
    }
    // Returning false lets each event continue to the window; the saver only observes.
    return false;
}

// For a widget owner the destructor does not save, so this call is what makes wsOnDestroy work. It
// must come before the components are destroyed: SaveProperties deletes the stored value of a
// published line whose path no longer resolves.
void TrsPropSaver::OwnerDestroying()
{
    if (m_whenSave == wsOnDestroy)
        SaveHook();
}

// m_active is checked only in the two hooks. It switches off automatic loads and saves, while
// direct calls to LoadProperties and SaveProperties still run.
void TrsPropSaver::LoadHook()
{
    if (m_active)
        Guarded([this] { LoadProperties(); });
}

void TrsPropSaver::SaveHook()
{
    // Without an owner no published path resolves, and SaveProperties would delete those stored
    // values instead of keeping them, hence the early return.
    if (!m_active || !m_owner)
        return;
    Guarded([this] { SaveProperties(); });
}

// A plain name is looked up below the owner. A name such as "Form2.Edit1" is split at the first
// dot and looked up below the top-level widget with that object name; the first widget that
// matches decides the result, even if it has no such component.
QObject *TrsPropSaver::FindComponentByName(const QString &name) const
{
    if (name.isEmpty() || !m_owner)
        return nullptr;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return m_owner->findChild<QObject *>(name);
    const QString formName = name.left(dot);
    const QString component = name.mid(dot + 1);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == formName)
            return w->findChild<QObject *>(component);
    }
    return nullptr;
}

bool TrsPropSaver::ResolvePath(const QString &path, QObject *&target, QString &propName) const
{
    target = nullptr;
    propName.clear();
    if (path.isEmpty() || !m_owner)
        return false;
    const QStringList names = path.split(QLatin1Char('.'));
    QObject *object = m_owner;
    if (names.size() == 1) {
        // A property of the owner takes precedence over a component of the same name. If neither
        // exists, the owner and the name are still returned as resolved; custom providers receive
        // that name, while LoadPublished and SavePublished reject it because it has no property
        // index.
        if (propertyIndex(object, names[0]) < 0) {
            if (QObject *component = object->findChild<QObject *>(names[0])) {
                target = component;
                return true;
            }
        }
        target = object;
        propName = names[0];
        return true;
    }
    // Walks every name but the last. For "Edit1.Text", "Edit1" is normally no property of the
    // owner, so findChild supplies the object and "Text" is left as the property name.
    for (int i = 0; i + 1 < names.size(); ++i) {
        const int index = propertyIndex(object, names[i]);
        QObject *next = nullptr;
        // Only a property that holds a QObject pointer can be stepped through; a value property
        // falls back to the child search. A null pointer ends the walk at once, without trying a
        // child of the same name.
        if (index >= 0 && (object->metaObject()->property(index).metaType().flags() & QMetaType::PointerToQObject)) {
            next = object->metaObject()->property(index).read(object).value<QObject *>();
            if (!next)
                return false;
        } else {
            next = object->findChild<QObject *>(names[i]);
        }
        if (!next)
            return false;
        object = next;
    }
    target = object;
    propName = names.last();
    return true;
}

void TrsPropSaver::LoadPublished(QObject *target, const QString &propName, const TrsValue &value)
{
    const QMetaObject *meta = target->metaObject();
    const int index = propertyIndex(target, propName);
    if (index < 0)
        return;
    const QMetaProperty p = meta->property(index);
    const int typeId = p.metaType().id();
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        if (e.isFlag()) {
            // A set is accepted either as an integer bit mask or as the bracketed names that
            // SavePublished writes.
            p.write(target, value.type == rvInteger ? value.AsInteger() : TextToSet(e, value.AsString()));
        } else {
            bool ok = false;
            const int v = e.keyToValue(value.AsString().toLatin1().constData(), &ok);
            // An unknown name leaves the property as it is.
            if (ok)
                p.write(target, v);
        }
        return;
    }
    switch (typeId) {
    case QMetaType::Bool: {
        // Text other than True or False leaves the property unchanged instead of counting as
        // false.
        const QString text = value.AsString();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            p.write(target, true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            p.write(target, false);
        return;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
        p.write(target, value.AsInteger());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        p.write(target, value.AsFloat());
        return;
    case QMetaType::QString:
        p.write(target, value.AsString());
        return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        p.write(target, value.AsInt64());
        return;
    case QMetaType::QVariant:
        p.write(target, value.AsVariant());
        return;
    default:
        break;
    }
    if (isDateKind(typeId)) {
        const TDateTime dt(value.AsFloat());
        if (typeId == qMetaTypeId<TDateTime>())
            p.write(target, QVariant::fromValue(dt));
        else if (typeId == QMetaType::QDate)
            p.write(target, dt.date());
        else if (typeId == QMetaType::QTime)
            p.write(target, dt.time());
        else
            p.write(target, dt.toQDateTime());
        return;
    }
    if (isStringList(p)) {
        p.write(target, splitLines(value.AsString()));
        return;
    }
    if (p.metaType().flags() & QMetaType::PointerToQObject) {
        // If the named component cannot be found, the present reference is kept and not set to
        // null.
        if (QObject *component = FindComponentByName(value.AsString()))
            p.write(target, QVariant::fromValue(component));
        return;
    }
    // Value objects (sizes, fonts, colours...) come back from their bytes.
    if (value.type == rvBinary) {
        QDataStream in(value.bytes);
        QVariant v;
        in >> v;
        if (in.status() == QDataStream::Ok)
            p.write(target, v);
    }
}

// Fills value with the form LoadPublished expects. A false result means there is nothing to store,
// and SaveProperties then deletes the value already stored for that line.
bool TrsPropSaver::SavePublished(QObject *target, const QString &propName, TrsValue &value)
{
    const QMetaObject *meta = target->metaObject();
    const int index = propertyIndex(target, propName);
    if (index < 0)
        return false;
    const QMetaProperty p = meta->property(index);
    const QVariant v = p.read(target);
    const int typeId = p.metaType().id();
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const int ordinal = v.toInt();
        // Enums are stored by key name, so renumbering them does not disturb stored values, but
        // renaming a key does. An ordinal without a key becomes empty text, which matches no key
        // on loading.
        value = TrsValue::FromString(e.isFlag() ? SetToText(e, ordinal) : QString::fromLatin1(e.valueToKey(ordinal)));
        return true;
    }
    switch (typeId) {
    case QMetaType::Bool:
        value = TrsValue::FromString(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        value = TrsValue::FromInteger(v.toInt());
        return true;
    case QMetaType::QChar:
        // A character is kept as its UTF-16 code, so 'A' is stored as 65.
        value = TrsValue::FromInteger(v.toChar().unicode());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        value = TrsValue::FromFloat(v.toDouble());
        return true;
    case QMetaType::QString:
        value = TrsValue::FromString(v.toString());
        return true;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        value = TrsValue::FromInt64(v.toLongLong());
        return true;
    case QMetaType::QVariant:
        value = TrsValue::FromVariant(v);
        return true;
    default:
        break;
    }
    if (isDateKind(typeId)) {
        TDateTime dt;
        if (typeId == qMetaTypeId<TDateTime>())
            dt = v.value<TDateTime>();
        else if (typeId == QMetaType::QDate)
            dt = TDateTime::fromDate(v.toDate());
        else if (typeId == QMetaType::QTime)
            dt = TDateTime::fromTime(v.toTime());
        else
            dt = TDateTime::fromQDateTime(v.toDateTime());
        value = TrsValue::FromFloat(dt.value());
        return true;
    }
    if (isStringList(p)) {
        value = TrsValue::FromString(v.toStringList().join(QStringLiteral("\r\n")));
        return true;
    }
    if (p.metaType().flags() & QMetaType::PointerToQObject) {
        const QObject *component = v.value<QObject *>();
        if (!component)
            return false;
        QString name = component->objectName();
        // A component of another form is named with its form.
        bool ours = false;
        // The component belongs to this owner when the owner appears anywhere above it, so its
        // plain name is enough for FindComponentByName. Otherwise the name gets a prefix, as in
        // "Form2.Edit1".
        for (const QObject *o = component->parent(); o; o = o->parent())
            ours = ours || o == m_owner;
        if (!ours) {
            if (const QWidget *w = qobject_cast<const QWidget *>(component))
                name = w->window()->objectName() + QLatin1Char('.') + name;
            else if (component->parent())
                name = component->parent()->objectName() + QLatin1Char('.') + name;
        }
        value = TrsValue::FromString(name);
        return true;
    }
    if (!v.metaType().hasRegisteredDataStreamOperators())
        return false;
    value = TrsValue::FromBinary(variantBytes(v));
    return true;
}

void TrsPropSaver::Bracketed(const Event &before, const Event &after, const std::function<void(TrsStorage *)> &body)
{
    // The before event runs ahead of the Storage() call, so a handler still has the chance to
    // assign the storage.
    if (before)
        before(this);
    auto finish = [&] {
        if (after)
            after(this);
    };
    TrsStorage *storage = Storage();
    if (!storage) {
        finish();
        return;
    }
    try {
        storage->SetRootSection(m_rootSection);
        body(storage);
    } catch (...) {
        // The after event fires once on either route: the normal call below lies outside the try
        // block, so an exception thrown by the handler there does not fire it again.
        finish();
        throw;
    }
    finish();
}

void TrsPropSaver::LoadProperties()
{
    Bracketed(OnBeforeLoad, OnAfterLoad, [this](TrsStorage *storage) {
        for (const QString &line : std::as_const(m_properties)) {
            m_line.Parse(line);
            if (!m_line.Enabled || m_line.Direction == QLatin1Char('W') || m_line.Path.isEmpty())
                continue;
            TrsValue value;
            // A stored value wins over the line's default. With neither, the line is skipped and
            // the property keeps its present value.
            if (const TrsValue *stored = storage->ReadValue(m_line.Path))
                value = *stored;
            else if (!m_line.DefaultValue.isEmpty())
                value = TrsValue::FromString(m_line.DefaultValue);
            else
                continue;
            QObject *target = nullptr;
            QString propName;
            if (m_line.Kind == QLatin1Char('P')) {
                if (!ResolvePath(m_line.Path, target, propName))
                    continue;
                if (OnSetProperty) {
                    // The handler receives a copy of the value, and only allow is read back;
                    // changes to v do not reach the property.
                    QVariant v = value.AsVariant();
                    bool allow = true;
                    OnSetProperty(this, target, propName, v, allow);
                    if (!allow)
                        continue;
                }
                // The fields are matched to items by position. "50,80,120" on a collection of two
                // sets both items and adds a third; on a collection of four it sets three and
                // deletes the last. Empty text means no fields and empties the collection.
                if (auto *collection = qobject_cast<TrsCollection *>(target)) {
                    const QString text = value.AsString();
                    const QStringList fields = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
                    collection->BeginUpdate();
                    for (int i = 0; i < fields.size(); ++i) {
                        QObject *item = i < collection->Count() ? collection->Item(i) : collection->Add();
                        if (item)
                            LoadPublished(item, propName, TrsValue::FromString(fields[i]));
                    }
                    // Surplus items are removed from the end, so the items already filled keep
                    // their indexes.
                    while (collection->Count() > fields.size())
                        collection->Delete(collection->Count() - 1);
                    collection->EndUpdate();
                } else if (propName.isEmpty()) {
                    if (value.type == rvBinary)
                        readObjectStream(target, value.bytes);
                } else {
                    LoadPublished(target, propName, value);
                }
            } else if (m_line.Kind == QLatin1Char('C')) {
                if (m_custom && ResolvePath(m_line.Path, target, propName))
                    m_custom->SetProperty(this, target, propName, value.AsVariant());
            } else if (m_line.Kind == QLatin1Char('U')) {
                // Lines of kind U are not resolved: the handler gets the path as written and
                // decides what it means.
                if (OnSetUserProperty) {
                    QVariant v = value.AsVariant();
                    OnSetUserProperty(this, m_line.Path, v);
                }
            }
        }
        // Placement comes after the property lines, so it overrides a size or position that one of
        // them has just set.
        if (m_options.testFlag(poStoreFormPlacement)) {
            if (const TrsValue *placement = storage->ReadValue(QStringLiteral("FormPlacement")))
                SetFormPlacement(placement->AsString());
        }
    });
}

void TrsPropSaver::SaveProperties()
{
    Bracketed(OnBeforeSave, OnAfterSave, [this](TrsStorage *storage) {
        for (const QString &line : std::as_const(m_properties)) {
            m_line.Parse(line);
            // A load-only line is passed over before anything is written, so its stored value
            // survives. A disabled line goes on and ends in the delete branch.
            if (m_line.Direction == QLatin1Char('R') || m_line.Path.isEmpty())
                continue;
            bool has = false;
            TrsValue value;
            QObject *target = nullptr;
            QString propName;
            if (m_line.Enabled && m_line.Kind == QLatin1Char('P') && ResolvePath(m_line.Path, target, propName)) {
                bool allow = true;
                if (OnGetProperty) {
                    // A whole component has an empty property name and so no index; the handler
                    // then sees an invalid variant but can still veto the line.
                    const int index = propertyIndex(target, propName);
                    QVariant v = index < 0 ? QVariant() : target->metaObject()->property(index).read(target);
                    OnGetProperty(this, target, propName, v, allow);
                }
                if (allow) {
                    if (auto *collection = qobject_cast<TrsCollection *>(target)) {
                        QStringList fields;
                        for (int i = 0; i < collection->Count(); ++i) {
                            TrsValue item;
                            if (collection->Item(i) && SavePublished(collection->Item(i), propName, item))
                                fields.append(item.AsString());
                            else
                                fields.append(QString());
                        }
                        value = TrsValue::FromString(fields.join(QLatin1Char(',')));
                        has = true;
                    } else if (propName.isEmpty()) {
                        value = TrsValue::FromBinary(writeObjectStream(target));
                        has = true;
                    } else {
                        has = SavePublished(target, propName, value);
                    }
                }
            } else if (m_line.Enabled && m_line.Kind == QLatin1Char('C')) {
                if (m_custom && ResolvePath(m_line.Path, target, propName)) {
                    const QVariant v = m_custom->GetProperty(this, target, propName);
                    has = v.isValid();
                    value = TrsValue::FromVariant(v);
                }
            } else if (m_line.Enabled && m_line.Kind == QLatin1Char('U')) {
                if (OnGetUserProperty) {
                    QVariant v;
                    OnGetUserProperty(this, m_line.Path, v);
                    has = v.isValid();
                    value = TrsValue::FromVariant(v);
                }
            }
            // A value equal to the default need not be stored, because loading takes it from the
            // line: with "Edit1.Text,abc,EPD" the text "abc" is removed from the storage and comes
            // back from DefaultValue. The comparison is by exact text, so a default of "true" does
            // not equal a stored "True".
            if (has && !m_options.testFlag(poStoreDefValues) && value.AsString() == m_line.DefaultValue)
                has = false;
            if (has) {
                storage->WriteValue(m_line.Path, value);
                if (m_line.Encrypted) {
                    const QString key = m_encryptPrefix + m_line.Path;
                    bool listed = false;
                    for (const QString &k : storage->EncryptKeys()) {
                        // Keys are compared without regard to case, and with or without the
                        // leading backslash: "\Main\Edit1.Text" also matches "main\edit1.text".
                        // This keeps repeated saves from adding the same key again.
                        if (k.compare(key, Qt::CaseInsensitive) == 0 || k.compare(key.mid(1), Qt::CaseInsensitive) == 0)
                            listed = true;
                    }
                    if (!listed)
                        storage->AddEncryptKey(key);
                }
            } else {
                // Reached by disabled, vetoed and unresolved lines, by kind V, by missing
                // providers or handlers, and by values equal to an unstored default. Deleting
                // keeps an outdated value from returning on the next load.
                storage->DeleteValue(m_line.Path);
            }
        }
        if (m_options.testFlag(poStoreFormPlacement))
            storage->WriteString(QStringLiteral("FormPlacement"), GetFormPlacement());
    });
}

// ---------------------------------------------------------------------------
// Window placement

QWidget *TrsPropSaver::PlacementWidget() const
{
    if (!m_ownerIsForm || !m_owner)
        return nullptr;
    // The cast is valid because m_ownerIsForm is set only for an owner that reported itself as a
    // widget. Inside an MDI area it is the surrounding subwindow that has the position and state,
    // so that one is used.
    auto *form = static_cast<QWidget *>(m_owner.data());
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QString TrsPropSaver::GetFormPlacement() const
{
    QWidget *w = PlacementWidget();
    if (!w)
        return QString();
    int flags = 0;
    int show = 1;
    if (w->isMinimized()) {
        show = 2;
        if (qobject_cast<QMdiSubWindow *>(w))
            flags |= 1; // the minimised position is set too
    } else if (w->isMaximized()) {
        show = 3;
    }
    // For a minimised or maximised window the normal geometry is stored, so leaving that state
    // after a load returns to the former size. If Qt has no valid normal geometry, the current one
    // is used.
    QRect r = (w->isMinimized() || w->isMaximized()) ? w->normalGeometry() : w->geometry();
    if (!r.isValid())
        r = w->geometry();
    // The last two fields are left plus width and top plus height, one more than QRect's right()
    // and bottom(). A normal window at 100,50 sized 640 by 480 gives
    // "0,1,-1,-1,-1,-1,100,50,740,530", and SetFormPlacement gets the size back as 740 - 100 and
    // 530 - 50.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(flags)
        .arg(show)
        .arg(-1)
        .arg(-1)
        .arg(-1)
        .arg(-1)
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height());
}

void TrsPropSaver::SetFormPlacement(const QString &text)
{
    QWidget *w = PlacementWidget();
    if (!w)
        return;
    // Text without exactly ten fields is ignored as a whole, including the empty text that
    // GetFormPlacement returns when there is no window.
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 10)
        return;
    int numbers[10];
    for (int i = 0; i < 10; ++i)
        numbers[i] = TrsValue::FromString(fields[i]).AsInteger();
    const QRect normal(QPoint(numbers[6], numbers[7]), QSize(numbers[8] - numbers[6], numbers[9] - numbers[7]));
    // The minimised and maximised states are cleared before the geometry is set, so the rectangle
    // applies to the normal window; the stored state is added afterwards.
    Qt::WindowStates state = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    w->setWindowState(state);
    // An empty or reversed rectangle is not applied and does not mark the placement as restored,
    // but the show command below still takes effect.
    if (normal.width() > 0 && normal.height() > 0) {
        w->setGeometry(normal);
        m_placementRestored = true;
    }
    // GetFormPlacement writes 1, 2 or 3; 6 and 7 are accepted as minimised too, and other numbers
    // leave the window in its normal state.
    switch (numbers[1]) {
    case 2:
    case 6:
    case 7:
        w->setWindowState(state | Qt::WindowMinimized);
        break;
    case 3:
        // Takes effect when the window is shown; a hidden window stays hidden.
        w->setWindowState(state | Qt::WindowMaximized);
        break;
    default:
        break;
    }
    w->update();
}
