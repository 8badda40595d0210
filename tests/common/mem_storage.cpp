/*
 * Keeps tables, sequences and locks in one shared TMemDatabase and puts sessions and a generic
 * mapper on top of it. The mapper turns a domain object into a TMemRow through its meta-properties
 * and hands it to the session, which takes a lock, journals the previous row and changes the
 * shared table at once. Other sessions therefore see a write before it is committed: commit only
 * forgets the journal, while rollback replays it. Queries copy the matching rows into the mapper,
 * and FetchRecord then hands them out one by one.
 */
#include "mem_storage.h"

#include <QMetaProperty>
#include <QRegularExpression>

// --- TMemSession ---

void TMemSession::AfterConstruction()
{
    TDMSession::AfterConstruction();
    // The session keeps the database that is current now. Replacing the current one later affects
    // new sessions only, and the shared pointer keeps this one alive.
    Database = TMemObjectFactory::CurrentDatabase();
}

void TMemSession::BeforeDestruction()
{
    TDMSession::BeforeDestruction();
    // An unfinished transaction ends with the session.
    if (Database)
        UndoJournal();
}

void TMemSession::Commit()
{
    TDMSession::Commit();
    // The rows are already in the shared tables, so committing means dropping the means to undo
    // them and letting other sessions write them.
    m_journal.clear();
    ReleaseLocks();
}

void TMemSession::Rollback()
{
    TDMSession::Rollback();
    UndoJournal();
}

void TMemSession::UndoJournal()
{
    // Undone from the newest entry to the oldest, because one row may have several entries. After
    // an insert and an update of row 5, the update's entry puts the inserted row back and the
    // insert's entry then removes it; in the opposite order the row would survive.
    for (int i = int(m_journal.size()) - 1; i >= 0; --i) {
        const Undo &u = m_journal.at(i);
        if (u.existed)
            Database->tables[u.table][u.id] = u.row;
        else
            Database->tables[u.table].remove(u.id);
    }
    // With the journal empty, a second call, such as the one at destruction after a rollback,
    // changes no row.
    m_journal.clear();
    ReleaseLocks();
}

TObjectID TMemSession::GetSequenceValue(const QString &name, int increment)
{
    ++Database->sequenceCalls;
    // Names are case-insensitive, and a sequence used for the first time starts from 0. Steps are
    // not journalled, so a rollback does not give the values back.
    qint64 &value = Database->sequences[name.toUpper()];
    value += qint64(increment) * TObjectID::Scale;
    // Taken before the hook runs, since the hook may move the same sequence through another
    // session.
    const TObjectID result = TObjectID::fromRaw(value);
    if (Database->afterSequenceCall) {
        // The hook is detached before it is called, so it fires once per installation, and a
        // sequence call made inside it does not enter it again.
        auto hook = std::move(Database->afterSequenceCall);
        Database->afterSequenceCall = nullptr;
        hook();
    }
    return result;
}

void TMemSession::ReleaseSequenceValue(const QString &name, TObjectID value, int increment)
{
    qint64 &current = Database->sequences[name.toUpper()];
    // Steps back only while the released value is still the latest. With a step of 10, releasing
    // 20 returns the sequence from 20 to 10, but if another client has moved it to 30 it stays
    // there.
    if (current == value.raw())
        current -= qint64(increment) * TObjectID::Scale;
}

void TMemSession::SetSequenceValue(const QString &name, TObjectID value)
{
    Database->sequences[name.toUpper()] = value.raw();
}

QString TMemSession::DateToStrSession(TDateTime date)
{
    return QStringLiteral("'") + date.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("'");
}

QString TMemSession::DateTimeToStrSession(TDateTime dateTime)
{
    return QStringLiteral("'") + dateTime.toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
        + QStringLiteral("'");
}

namespace {
QString LockKey(const QString &table, TObjectID id)
{
    return table + QLatin1Char(':') + QString::number(id.raw());
}
} // namespace

// Reports a conflict by an exception, where LockRow returns a code. A session may take its own
// lock again.
void TMemSession::TakeWriteLock(const QString &table, TObjectID id)
{
    const QString key = LockKey(table, id);
    const TMemSession *holder = Database->locks.value(key);
    if (holder && holder != this)
        throw Exception(QStringLiteral("lock conflict on no wait transaction: ") + key);
    Database->locks.insert(key, this);
}

void TMemSession::ReleaseLocks()
{
    // Erasing already yields the next iterator, so the loop advances by itself only past the locks
    // of other sessions.
    for (auto it = Database->locks.begin(); it != Database->locks.end();) {
        if (it.value() == this)
            it = Database->locks.erase(it);
        else
            ++it;
    }
}

void TMemSession::WriteRow(const QString &table, const TMemRow &row, bool insert)
{
    auto &rows = Database->tables[table];
    const bool existed = rows.contains(row.id.raw());
    // The checks and the lock come before any change, so a write that throws leaves the table, the
    // journal and the write log as they were.
    if (insert && existed)
        throw Exception(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint on table ") + table
                        + QStringLiteral(", ID ") + IDToStr(row.id));
    if (!insert && !existed)
        return; // an UPDATE of a missing record changes nothing
    TakeWriteLock(table, row.id);
    Database->writes << (insert ? QStringLiteral("insert ") : QStringLiteral("update ")) + table
            + QLatin1Char(' ') + IDToStr(row.id);
    // The old row must be copied here, before the insert below overwrites it; existed tells the
    // undo whether to restore it or to remove the record.
    m_journal.append({table, row.id.raw(), existed, existed ? rows.value(row.id.raw()) : TMemRow()});
    rows.insert(row.id.raw(), row);
}

void TMemSession::RemoveRow(const QString &table, TObjectID id)
{
    auto &rows = Database->tables[table];
    if (!rows.contains(id.raw()))
        return;
    TakeWriteLock(table, id);
    Database->writes << QStringLiteral("delete ") + table + QLatin1Char(' ') + IDToStr(id);
    m_journal.append({table, id.raw(), true, rows.value(id.raw())});
    rows.remove(id.raw());
}

// The order of checks decides the answer: a missing row, then another session's lock, then a newer
// change time. Only a row that passes them all is locked, and an equal change time passes.
int TMemSession::LockRow(const QString &table, TObjectID id, TDateTime loadedChangeTime)
{
    const auto &rows = Database->tables[table];
    auto it = rows.constFind(id.raw());
    if (it == rows.constEnd())
        return lrNotFound;
    const QString key = LockKey(table, id);
    const TMemSession *holder = Database->locks.value(key);
    if (holder && holder != this)
        return lrFailed;
    if (it->changeTime > loadedChangeTime)
        return lrChanged;
    Database->locks.insert(key, this);
    return lrLocked;
}

// --- TMemObject ---

QString TMemObject::GetTableName()
{
    if (!PDClass())
        return ClassName().mid(1);
    // TpdUserGroup gives the table usergroup. The prefix is compared with its case.
    QString name = PDClass()->ClassName();
    if (name.startsWith(QLatin1String("Tpd")))
        name = name.mid(3);
    return name.toLower();
}

TMemRow TMemObject::RowOf(const TPDObject *object) const
{
    TMemRow row;
    row.id = object->GetID();
    row.owner = object->GetOwner();
    row.changeTime = object->GetChangeTime();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (IsMappedProperty(p))
            row.values.insert(QString::fromLatin1(p.name()), p.readOnGadget(object));
    }
    return row;
}

// The identifier is left alone: LoadRecord searches by the one already in the object, and
// FetchRecord sets it before calling this.
void TMemObject::FillFrom(TPDObject *object, const TMemRow &row) const
{
    object->SetOwner(row.owner);
    object->SetChangeTime(row.changeTime);
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!IsMappedProperty(p))
            continue;
        const QVariant value = row.values.value(QString::fromLatin1(p.name()));
        // A column missing from the row reads as the type's empty value.
        p.writeOnGadget(object, value.isValid() ? value : QVariant(p.metaType()));
    }
}

bool TMemObject::LoadRecord(TPDObject *object)
{
    ++Db().recordReads;
    const auto &rows = Db().tables[GetTableName()];
    auto it = rows.constFind(object->GetID().raw());
    if (it == rows.constEnd())
        return false;
    FillFrom(object, *it);
    return true;
}

void TMemObject::InsertRecord(TPDObject *object)
{
    // Fails before the session is reached, so no lock or journal entry is left. With a count of 2
    // the next two inserts throw and the third is written.
    if (Db().failInserts > 0) {
        --Db().failInserts;
        throw Exception(QStringLiteral("insert failed"));
    }
    Mem()->WriteRow(GetTableName(), RowOf(object), true);
}

void TMemObject::UpdateRecord(TPDObject *object)
{
    Mem()->WriteRow(GetTableName(), RowOf(object), false);
}

void TMemObject::DeleteRecord(TPDObject *object)
{
    Mem()->RemoveRow(GetTableName(), object->GetID());
}

TObjectID TMemObject::GetNextID()
{
    if (IncObjectID == 0)
        IncObjectID = DefaultIncObjectID;
    QString name;
    // For the table usergroup the sequences are OBJECTID, shared by the classes with setting 0,
    // then OBJECTID_usergroup for 1 and S_USERGROUP for other values. The session folds the case.
    if (UseSeparateID == 0)
        name = QStringLiteral("OBJECTID");
    else if (UseSeparateID == 1)
        name = QStringLiteral("OBJECTID_") + GetTableName();
    else
        name = QStringLiteral("S_") + GetTableName().toUpper();
    return Session()->GetSequenceValue(name, IncObjectID);
}

bool TMemObject::FetchRecord(TPDObject *object)
{
    if (m_position >= m_result.size())
        return false;
    const TMemRow row = m_result.at(m_position++);
    SetObjectID(object, row.id);
    FillFrom(object, row);
    return true;
}

// Copies the rows whose fields all equal the given values, in ascending order of raw identifier.
// With no fields each row matches, and a field without a value is compared with an empty variant.
// Later writes do not alter an opened result.
void TMemObject::OpenMatching(const QStringList &fields, const QVariantList &values)
{
    ++Db().opens;
    m_result.clear();
    m_position = 0;
    const auto &rows = Db().tables[GetTableName()];
    for (const TMemRow &row : rows) {
        bool match = true;
        for (int i = 0; i < fields.size() && match; ++i) {
            const QString &field = fields.at(i);
            const QVariant value = i < values.size() ? values.at(i) : QVariant();
            // The identifier has its own member in the row and is compared from there, not from
            // the property values.
            if (field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
                match = Variant::Equals(QVariant::fromValue(row.id), value);
                continue;
            }
            QVariant stored;
            for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it) {
                if (it.key().compare(field, Qt::CaseInsensitive) == 0) {
                    stored = it.value();
                    break;
                }
            }
            match = Variant::Equals(stored, value);
        }
        if (match)
            m_result.append(row);
    }
}

void TMemObject::OpenAll()
{
    OpenMatching({}, {});
}

void TMemObject::OpenWhere(const QString &condition)
{
    if (condition.trimmed().isEmpty()) {
        OpenAll();
        return;
    }
    // The small subset of SQL conditions the tests use: column = literal,
    // joined with AND.
    static const QRegularExpression andSplit(QStringLiteral("\\s+and\\s+"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A term is a name, an equals sign and either a quoted string, with inner quotes doubled, or a
    // number. Anything else makes the whole condition throw before a query is opened.
    static const QRegularExpression term(QStringLiteral("^\\s*(\\w+)\\s*=\\s*('(?:[^']|'')*'|[-+]?[0-9.]+)\\s*$"));
    QStringList fields;
    QVariantList values;
    for (const QString &part : condition.split(andSplit)) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            throw Exception(QStringLiteral("Условие не поддерживается: ") + condition);
        fields << m.captured(1);
        const QString literal = m.captured(2);
        // Quoted text loses its outer quotes and its doubled ones, so 'it''s' becomes it's.
        // Unquoted literals are compared as doubles.
        if (literal.startsWith(QLatin1Char('\'')))
            values << literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else
            values << literal.toDouble();
    }
    OpenMatching(fields, values);
}

void TMemObject::InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values)
{
    QStringList fields;
    for (const QString &f : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields << f.trimmed();
    OpenMatching(fields, values);
}

int TMemObject::LockRecord(TPDObject *object)
{
    return Mem()->LockRow(GetTableName(), object->GetID(), object->GetChangeTime());
}

// --- TMemObjectFactory ---

std::shared_ptr<TMemDatabase> &TMemObjectFactory::CurrentDatabase()
{
    // Returned by reference so that a caller can put a fresh database in its place.
    static std::shared_ptr<TMemDatabase> database = std::make_shared<TMemDatabase>();
    return database;
}

const TDMSessionClass &TMemObjectFactory::GetSessionClass() const
{
    static const TDMSessionClassOf<TMemSession> sessionClass;
    return sessionClass;
}
