#include "sql_sequences_book.h"

#include "sql_session.h"

TdmSequences::TdmSequences(TDMSession *session) : TSQLObject3(session)
{
    CreateParam(&TpdSequences::staticMetaObject, QStringLiteral("Name"), 0, 100);
    CreateParam(&TpdSequences::staticMetaObject, QStringLiteral("FValue"), 0, 18);
}

const TPDClass &SequencesBookClass()
{
    static bool registered = false;
    if (!registered) {
        RegisterPDClass(TpdSequences::Class(), TpdSequences::GetClassCaption());
        registered = true;
    }
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    if (!factory->GetDMClass(TpdSequences::Class()))
        factory->RegisterClasses(TpdSequences::Class(), TdmSequences::Class());
    return TpdSequences::Class();
}
