/*
 * Pairs a class with its mapper under one lock, so the registry test and the set of mapped classes
 * are checked and changed together.
 */
#include "entries_classes.h"

#include "sql/sql_session.h"

#include <QMutex>
#include <QSet>

void RegisterEntryClass(const TPDClass &pdClass, const TDMClass &dmClass, const QString &caption)
{
    static QMutex lock;
    static QSet<const TPDClass *> mapped;
    QMutexLocker locker(&lock);
    if (FindPDClass(pdClass.ClassName()) != &pdClass)
        RegisterPDClass(pdClass, caption);
    if (!mapped.contains(&pdClass)) {
        mapped.insert(&pdClass);
        TSQLObjectFactory::Instance()->RegisterClasses(pdClass, dmClass);
    }
}
