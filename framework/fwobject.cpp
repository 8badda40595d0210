#include "fwobject.h"

TFWObject::TFWObject()
{
    m_childIterator.SetList(&m_children);
}

TFWObject::~TFWObject()
{
    // Objects should end through Free(); a plain delete still leaves the tree whole.
    if (m_parent) {
        m_parent->m_children.removeOne(this);
        m_parent = nullptr;
    }
    while (!m_children.isEmpty())
        m_children.first()->Free();
}

void TFWObject::Free()
{
    if (m_freeing)
        return;
    m_freeing = true;
    BeforeDestruction();
    SetParent(nullptr);
    while (!m_children.isEmpty())
        m_children.first()->Free();
    delete this;
}

void TFWObject::SetParent(TFWObject *newParent)
{
    if (newParent == m_parent)
        return;
    if (m_parent) {
        m_parent->ChildRemoved(this);
        m_parent->m_children.removeOne(this);
    }
    if (newParent) {
        newParent->m_children.append(this);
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
    if (!m_children.contains(child))
        throw Exception(QStringLiteral("Child not found"));
    child->SetParent(nullptr);
    return child;
}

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
    if (index < 0 || index >= m_children.size())
        throw Exception(QStringLiteral("Invalid position") + QString::number(index));
    return m_children.at(index);
}

void TFWObject::FreeChildren()
{
    while (!m_children.isEmpty())
        m_children.first()->Free();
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
