/*
 * Supplies shared payment-kind texts and a callback that does nothing.
 */
#include "books/fin_common.h"

const QStringList &ContractPayKindNames()
{
    static const QStringList names{QStringLiteral("По факту"), QStringLiteral("Предоплата")};
    return names;
}

void EmptyProc() {}
