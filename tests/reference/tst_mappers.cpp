// Checks of every class in the class registry that an SQL mapper stores: the
// structure check agrees with the table a new database gets, and every
// published property survives a save and a load in another session. A class
// registered later is covered by these tests as it is.

#include "ref_fixture.h"

#include "sql/sql_object.h"

#include <QMetaProperty>

namespace {

// The scalar published properties of an object's class (object-valued
// properties are sub-objects and references, kept by their identifiers).
QList<QMetaProperty> ScalarProperties(const TPDObject *object)
{
    QList<QMetaProperty> result;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!QByteArray(property.typeName()).endsWith('*'))
            result << property;
    }
    return result;
}

// A value of the property's type that no new object holds: one digit for
// texts (it fits any column and is the same upper-cased or trimmed), others
// by kind.
QVariant FilledValue(const QMetaProperty &property, int index)
{
    const QString digit = QString::number(index % 9 + 1);
    const QByteArray type = property.typeName();
    if (type == "QString")
        return digit;
    if (type == "int")
        return 1;
    if (type == "double")
        return 2.0; // counters are doubles kept in integer columns
    if (type == "bool")
        return true;
    if (type == "TObjectID")
        return QVariant::fromValue(TObjectID()); // references stay empty: their targets have foreign keys
    if (type == "TDateTime")
        return QVariant::fromValue(TDateTime::fromDate(QDate(2026, 3, 1)));
    if (type == "QByteArray")
        return QByteArray("\x01\x02", 2);
    if (type == "QStringList")
        return QStringList{digit};
    return QVariant();
}

std::string Text(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return IDToStr(value.value<TObjectID>()).toStdString();
    if (value.metaType() == QMetaType::fromType<TDateTime>())
        return DateTimeToStr(value.value<TDateTime>()).toStdString();
    return value.toString().toStdString();
}

class MapperCheck : public RefTest
{
protected:
    // Every registered class whose mapper in the session is an SQL mapper
    // with a table (a mapper base registered for an abstract class has none).
    QList<const TPDClass *> SQLMappedClasses()
    {
        QList<const TPDClass *> classes;
        for (const TPDClass *pdClass : GetPDClassList()) {
            auto *mapper = dynamic_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass, true));
            if (mapper && !mapper->GetTableName().isEmpty())
                classes << pdClass;
        }
        return classes;
    }
};

} // namespace

TEST_F(MapperCheck, EveryMappedTableAgreesWithItsMapperOnANewDatabase)
{
    const QList<const TPDClass *> classes = SQLMappedClasses();
    QStringList names;
    for (const TPDClass *pdClass : classes)
        names << pdClass->ClassName();
    ASSERT_TRUE(names.contains(QStringLiteral("TpdCountry")) && names.contains(QStringLiteral("TpdOrg")))
        << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("TpdObjectParent"))) << "a mapper base without a table";
    for (const TPDClass *pdClass : classes)
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
}

// The properties a class declares held in memory only ("MemoryOnly", names
// separated by commas): they are published but no column keeps them.
bool MemoryOnly(const QMetaObject *meta, const char *property)
{
    const int index = meta->indexOfClassInfo("MemoryOnly");
    if (index < 0)
        return false;
    const QList<QByteArray> names = QByteArray(meta->classInfo(index).value()).split(',');
    return names.contains(QByteArray(property));
}

TEST_F(MapperCheck, EveryMappedClassKeepsEveryPropertyThroughSaveAndReload)
{
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    for (const TPDClass *pdClass : SQLMappedClasses()) {
        const std::string name = pdClass->ClassName().toStdString();
        TPDObject *object = pdClass->Create(session);
        const QList<QMetaProperty> properties = ScalarProperties(object);
        int index = 0;
        for (const QMetaProperty &property : properties) {
            if (!property.isWritable() || property.propertyIndex() < TPDObject::staticMetaObject.propertyCount())
                continue;
            const QVariant value = FilledValue(property, index++);
            ASSERT_TRUE(value.isValid()) << name << "." << property.name() << ": no test value for "
                                         << property.typeName();
            property.writeOnGadget(object, value);
        }
        ui.dialogs.clear();
        try {
            object->Save();
            session->Commit();
        } catch (const std::exception &error) {
            ADD_FAILURE() << name << " is not saved: " << error.what() << " "
                          << ui.dialogs.join(QStringLiteral("; ")).toStdString();
            continue;
        }
        TPDObject *reloaded = nullptr;
        try {
            reloaded = pdClass->CreateById(other, object->GetID());
        } catch (const std::exception &error) {
            ADD_FAILURE() << name << " is not loaded: " << error.what() << " "
                          << ui.dialogs.join(QStringLiteral("; ")).toStdString();
            continue;
        }
        for (const QMetaProperty &property : properties) {
            if (MemoryOnly(object->metaObject(), property.name()))
                continue;
            const QVariant saved = property.readOnGadget(object);
            const QVariant loaded = property.readOnGadget(reloaded);
            EXPECT_EQ(Text(loaded), Text(saved)) << name << "." << property.name();
        }
        reloaded->Free();
        object->Free();
    }
}
