/*
 * Ties the statement to its line class, resolves its employee and currency records from their IDs,
 * and maps its own fields to columns. Registration pairs the object class with its mapper.
 */
#include "wire/wire_spravka.h"

#include "entries_classes.h"
#include "shell_session.h"
#include "wire/wire.h"

const TPDClass *TpdWireSpravkaDoc::LineClass()
{
    return &TpdWire::Class();
}

TpdEmployes *TpdWireSpravkaDoc::Mol()
{
    // The pointer is held as the base type, and the cast relies on the class passed here being the
    // one the record is made with.
    return static_cast<TpdEmployes *>(GetRefObject(TpdEmployes::Class(), m_mol, m_molId));
}

TpdCurrency *TpdWireSpravkaDoc::Currency()
{
    return static_cast<TpdCurrency *>(GetRefObject(TpdCurrency::Class(), m_currency, m_currencyId));
}

void TdmWireSpravkaDoc::DeclareColumns()
{
    // The base statement's columns are declared first, and the four below extend them.
    TdmFinSpravkaDoc::DeclareColumns();
    const QMetaObject *pd = &TpdWireSpravkaDoc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("JournalOrder"), 0, 250, QString(), QStringLiteral("journal_order"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("bal_art_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
}

void RegisterWireSpravka()
{
    RegisterEntryClass(TpdWireSpravkaDoc::Class(), TdmWireSpravkaDoc::Class(), TpdWireSpravkaDoc::GetClassCaption());
}

void UnregisterWireSpravka()
{
    UnregisterPDClass(TpdWireSpravkaDoc::Class());
}
