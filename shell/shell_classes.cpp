/*
 * Makes both registrations repeatable: one remembers the classes it has handled, by address and
 * under a lock, the other asks the factory first.
 */
#include "shell_classes.h"

#include "sql/sql_session.h"

#include <QMutex>
#include <QSet>

void RegisterClassOnce(const TPDClass &pdClass, const QString &caption)
{
    static QMutex lock;
    static QSet<const TPDClass *> registered;
    QMutexLocker locker(&lock);
    if (registered.contains(&pdClass))
        return;
    RegisterPDClass(pdClass, caption);
    registered.insert(&pdClass);
}

void RegisterSQLMapper(const TPDClass &pdClass, const TDMClass &dmClass)
{
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // A mapper already known for the class stays, so the first registration wins.
    if (!factory->GetDMClass(pdClass))
        factory->RegisterClasses(pdClass, dmClass);
}
