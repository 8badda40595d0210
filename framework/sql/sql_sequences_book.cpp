/*
 * Supplies the mapper of the `sequences` table and decides which class's mapper serves it. An
 * installed class wins; otherwise the minimal one is registered on demand and returned.
 */
#include "sql_sequences_book.h"

#include "sql_session.h"

TdmSequenceBook::TdmSequenceBook(TDMSession *session) : TSQLObject3(session)
{
    CreateParam(&TpdSequenceBook::staticMetaObject, QStringLiteral("Name"), 0, 100);
    CreateParam(&TpdSequenceBook::staticMetaObject, QStringLiteral("FValue"), 0, 18);
}

namespace {
const TPDClass *g_bookClass = nullptr;
}

void SetSequencesBookClass(const TPDClass *pdClass)
{
    g_bookClass = pdClass;
}

const TPDClass &SequencesBookClass()
{
    if (g_bookClass)
        return *g_bookClass;
    static bool registered = false;
    if (!registered) {
        RegisterPDClass(TpdSequenceBook::Class(), TpdSequenceBook::GetClassCaption());
        registered = true;
    }
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Asked on every call that gets here, so a mapper already registered for the class is kept.
    if (!factory->GetDMClass(TpdSequenceBook::Class()))
        factory->RegisterClasses(TpdSequenceBook::Class(), TdmSequenceBook::Class());
    return TpdSequenceBook::Class();
}
