/*
 * Keeps a tree of objects in which parents own their children, and passes the modified flag up
 * through it. Free() detaches an object before freeing its children, and FreeAllChildren relies on
 * that detaching to empty the list. The text table and the pick object build on the sorted table
 * and the tree.
 */
#include "fwobject.h"

TFWObject::TFWObject() = default;

TFWObject::~TFWObject()
{
    // Objects should end through Free(); a plain delete still leaves the tree whole.
    if (m_parent) {
        if (m_parent->m_kids)
            m_parent->m_kids->list.removeOne(this);
        m_parent = nullptr;
    }
    FreeAllChildren();
}

const QList<TFWObject *> &TFWObject::NoChildren()
{
    static const QList<TFWObject *> none;
    return none;
}

void TFWObject::FreeAllChildren()
{
    // Each Free() takes the child out of this list through SetParent(nullptr), so an override of
    // SetParent must still detach it or the loop never ends.
    while (m_kids && !m_kids->list.isEmpty())
        m_kids->list.first()->Free();
}

void TFWObject::Free()
{
    if (m_freeing)
        return;
    m_freeing = true;
    BeforeDestruction();
    SetParent(nullptr);
    FreeAllChildren();
    delete this;
}

// ChildRemoved runs while the child is still listed; ChildAdded runs when it is already listed but
// Parent() still returns the old parent.
void TFWObject::SetParent(TFWObject *newParent)
{
    if (newParent == m_parent)
        return;
    if (m_parent) {
        m_parent->ChildRemoved(this);
        m_parent->Kids().list.removeOne(this);
    }
    if (newParent) {
        newParent->Kids().list.append(this);
        newParent->ChildAdded(this);
    }
    m_parent = newParent;
}

TFWObject *TFWObject::AddChild(TFWObject *child)
{
    child->SetParent(this);
    return child;
}

TFWObject *TFWObject::RemoveChild(TFWObject *child)
{
    if (!Children().contains(child))
        throw Exception(QStringLiteral("Child not found"));
    child->SetParent(nullptr);
    return child;
}

// Only true travels upwards; clearing the flag affects this object alone and raises no OnChange.
void TFWObject::SetModified(bool value)
{
    m_modified = value;
    if (!value)
        return;
    if (OnChange)
        OnChange(this);
    if (m_parent)
        m_parent->SetModified(true);
}

TFWObject *TFWObject::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        throw Exception(QStringLiteral("Invalid position") + QString::number(index));
    return m_kids->list.at(index);
}

void TFWObject::FreeChildren()
{
    FreeAllChildren();
}

void TStringHash::SetValue(const QString &key, const QString &value)
{
    int where = 0;
    const int index = IndexOf(key, where);
    if (where == Found) {
        if (value.isEmpty())
            RemoveAt(index);
        else
            m_entries[index].value = value;
        return;
    }
    // The failed lookup has reset m_lastHit to -1, so shifting the entries here leaves no stale
    // hit.
    InsertAt(index, key, value);
}

TPickObject *TPickObject::CreateWithNames(TFWObject *parent, const QStringList &names)
{
    return Create<TPickObject>(parent, names);
}

QString TPickObject::GetName() const
{
    return m_valueIndex >= 0 && m_valueIndex < m_names.size() ? m_names.at(m_valueIndex) : QString();
}

void TPickObject::SetName(const QString &value)
{
    const int index = IndexOfText(value, m_names);
    if (index < 0)
        throw Exception(QStringLiteral("Недопустимое значение"));
    const int old = m_valueIndex;
    // OnSetName runs after the change, even when the index stays the same; a direct call of
    // SetValueIndex does not raise it.
    SetValueIndex(index);
    if (OnSetName)
        OnSetName(old, index);
}

void TPickObject::SetValueIndex(int value)
{
    if (value == m_valueIndex)
        return;
    m_valueIndex = value;
    SetModified(true);
}
