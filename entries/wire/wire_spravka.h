/*
 * Declares a statement document with a journal order, a responsible employee, an account and a
 * currency of its own, plus the mapper that adds these to the base statement's columns. Each
 * reference is kept as an ID with a record pointer beside it: the setter changes the ID, and the
 * getter resolves the record from it when asked.
 */
#pragma once

// The accounting statement of the entries: a statement whose lines are
// entries typed in by hand. It makes no primary documents when closed.

#include "rates/ref_currency.h"
#include "spravka/fin_spravka.h"
#include "staff/ref_employes.h"

class TpdWireBalanceArticle;

class TpdWireSpravkaDoc : public TpdFinSpravkaDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdWireSpravkaDoc, TpdFinSpravkaDoc)
    Q_PROPERTY(QString JournalOrder READ JournalOrder WRITE SetJournalOrder)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdWireBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Справка"); }

    QString JournalOrder() const { return m_journalOrder; }
    void SetJournalOrder(const QString &value) { SetStringValue(m_journalOrder, value); }
    TObjectID MolId() const { return m_molId; }
    // The ID and the record pointer go in together, so that a new ID is not left paired with the
    // record of the old one. The other reference setters follow the same rule.
    void SetMolId(TObjectID value) { SetRefIDValue(m_molId, m_mol, value); }
    TpdEmployes *Mol();
    TObjectID BalanceArticleID() const { return m_articleId; }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(m_articleId, m_article, value); }
    TpdWireBalanceArticle *BalanceArticle() { return GetRefObject(m_article, m_articleId); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(m_currencyId, m_currency, value); }
    TpdCurrency *Currency();

    bool UsePrimaryDoc() const override { return false; }
    // Defined in the source file, which lets this header do without the entry class's own header.
    const TPDClass *LineClass() override;

protected:
    TpdWireSpravkaDoc() = default;

private:
    QString m_journalOrder;
    TObjectID m_molId;
    // Starts out null and is filled through Mol(), so read the record there and not from this
    // field.
    TPDObject *m_mol = nullptr;
    TObjectID m_articleId;
    TpdWireBalanceArticle *m_article = nullptr;
    TObjectID m_currencyId;
    TPDObject *m_currency = nullptr;
};

class TdmWireSpravkaDoc : public TdmFinSpravkaDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmWireSpravkaDoc)

protected:
    explicit TdmWireSpravkaDoc(TDMSession *session) : TdmFinSpravkaDoc(session) {}
    // Adds to the base class's columns, so an override further down must call this one too.
    void DeclareColumns() override;
};

void RegisterWireSpravka();
void UnregisterWireSpravka();
