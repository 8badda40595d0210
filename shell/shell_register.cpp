/*
 * Enters domain classes in the class registry and pairs them with mapper classes in the SQL object
 * factory, skipping what is already entered.
 */
#include "shell_register.h"

#include "sql/sql_session.h"

#include <QMutex>
#include <QSet>

void ListShellClass(const TPDClass &pdClass, const QString &caption)
{
    static QMutex lock;
    static QSet<const TPDClass *> listed;
    // Held through RegisterPDClass, so a second caller returns only after the class is listed.
    QMutexLocker locker(&lock);
    if (!listed.contains(&pdClass)) {
        listed.insert(&pdClass);
        RegisterPDClass(pdClass, caption);
    }
}

void RegisterShellClass(const TPDClass &pdClass, const TDMClass &dmClass, const QString &caption)
{
    if (!caption.isEmpty())
        ListShellClass(pdClass, caption);
    // The factory is made anew after it was released: register again then.
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    if (!factory->GetDMClass(pdClass))
        factory->RegisterClasses(pdClass, dmClass);
}
