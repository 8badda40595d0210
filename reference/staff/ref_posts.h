/*
 * Declares a post, its list and its mapper. The name serves as the key, so setting the key,
 * loading by it and showing it all work on the same text. The lookup by name runs through IDMPost,
 * which the mapper implements.
 */
#pragma once

// Posts (job titles).

#include "nsi/ref_nsi.h"

class TpdPost : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdPost, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Должности"); }
    // The number by which the employee's dialog opens this book.
    static int GetTreeNodeID() { return 6023; }

    QString Name() const { return m_name; }
    // The key of a post: offered to the referenced-object rule first.
    void SetName(const QString &value) { SetStringValue(m_name, value, true); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }

    // The key is the name and not post_id, so renaming a post changes its key.
    QVariant GetKeyValue() const override { return m_name; }
    // Goes through SetName so that a key set this way follows the same reference rule as a name.
    void SetKeyValue(const QVariant &value) override { SetName(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;
    bool GetPropertyCaption(const QString &name, QString &caption) const override;

protected:
    TpdPost() = default;

private:
    QString m_name;
    QString m_nameFull;
    QString m_rem;
};

class TpdPostList : public TTypedPDList<TpdPost>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdPostList, TPDList)

protected:
    TpdPostList() = default;
};

// The lookup TpdPost needs from its mapper; it only opens the select, and the caller fetches.
class IDMPost
{
public:
    virtual ~IDMPost() = default;
    virtual void SelectByName(const QString &name) = 0;
};

class TSQLpdPost : public TdmBaseNsi, public IDMPost
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdPost)

public:
    void SelectByName(const QString &name) override;

protected:
    explicit TSQLpdPost(TDMSession *session);
};

// Has to run before posts are loaded, as it pairs TpdPost with its mapper.
void RegisterPosts();
