/*
 * Implements the key lookups, the objects made on first use and the saving of a document with its
 * lines. A document builds its list on the first Lines() call; Load and LoadByKeyValue free it
 * when another document is about to be read, so the next call builds a new one. Save passes the
 * document's identifier to the lines before the inherited save runs.
 */
#include "test_domain.h"

QStringList &TestHookLog()
{
    static QStringList log;
    return log;
}

void TpdTestOrg::SetName(const QString &value)
{
    // The setter comes first in the condition, so the value is stored while the object is still
    // loading and only the counting waits for an idle object.
    if (SetStringValue(m_name, value) && IsIdle())
        ++nameSideEffects;
}

bool TpdTestOrg::LoadByKeyValue(const QVariant &value)
{
    if (Variant::Equals(GetKeyValue(), value))
        return true;
    return LoadByFilterValues(QStringLiteral("Kod"), {Variant::ToString(value)});
}

bool TpdTestDoc::LoadByKeyValue(const QVariant &value)
{
    if (Variant::Equals(GetKeyValue(), value))
        return true;
    if (m_lines) {
        m_lines->Free();
        m_lines = nullptr;
    }
    return LoadByFilterValues(QStringLiteral("Num"), {Variant::ToString(value)});
}

TPickObject *TpdTestItem::State()
{
    if (!m_state)
        m_state = TPickObject::CreateWithNames(
            this, {QStringLiteral("Черновик"), QStringLiteral("Принят"), QStringLiteral("Закрыт")});
    return m_state;
}

TpdTestLineList *TpdTestDoc::Lines()
{
    if (!m_lines) {
        if (HasID())
            m_lines = TPDList::CreateByFilterValues<TpdTestLineList>(this, {QVariant::fromValue(GetID())},
                                                                     QStringLiteral("DocID"),
                                                                     &TpdTestLine::Class());
        else
            m_lines = TPDList::CreateFromDM<TpdTestLineList>(this, nullptr, &TpdTestLine::Class());
    }
    return m_lines;
}

void TpdTestDoc::Load(TObjectID id)
{
    // Reloading the same identifier keeps the list object; a different one frees it, or Lines()
    // would go on returning the former document's lines.
    if (m_lines && id != GetID()) {
        m_lines->Free();
        m_lines = nullptr;
    }
    inherited::Load(id);
}

void TpdTestDoc::Save()
{
    // The document is written before its lines: one save step for both.
    TSaveScope scope(SessionOrNull());
    if (GetModified() && !HasID()) {
        // The document needs its identifier before its lines are written.
        GetDMObject()->WriteObject(this, false);
    }
    // The member is tested instead of calling Lines(), which would build a list just to save a
    // document whose lines nobody asked for.
    if (m_lines && HasID()) {
        for (int i = 0; i < m_lines->GetCount(); ++i) {
            TpdTestLine *line = m_lines->Line(i);
            if (line->DocID() != GetID())
                line->SetDocID(GetID());
        }
    }
    inherited::Save();
    scope.Done();
}

void RegisterTestClasses(TDMObjectFactory *factory, const TDMClass &dm)
{
    factory->RegisterClasses(TpdTestOrg::Class(), dm);
    factory->RegisterClasses(TpdTestItem::Class(), dm);
    factory->RegisterClasses(TpdTestLine::Class(), dm);
    factory->RegisterClasses(TpdTestDoc::Class(), dm);
}
