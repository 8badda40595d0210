/*
 * Converts organisations to an XML tree and merges such a tree back into a session. Both
 * directions rely on the same shape: root, then reference elements marked TpdOrg, then one item
 * per organisation with its parameter values, groups and bank accounts. Import first matches an
 * item to a stored organisation and adds one only when nothing matches, then merges the item's
 * details into it. A single importer serves all items of a file, so a group created for one is
 * reused by the next, and one transaction covers them all.
 */
#include "org/ref_org_xml.h"

#include "bank/ref_bank_xml.h"

#include "fw_dm.h"
#include "fw_ptr.h"
#include "org/ref_org.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"

// --- export ---

QByteArray OrgsXmlData(const TXmlNode &document)
{
    return XmlSaveToData(document, true);
}

// Returns an empty node, not an empty document, when no identifiers are given or none of them is
// found, so callers must check the result. Items follow the order of the loaded list, not that of
// ids.
TXmlNode ExportOrgsXml(TDMSession *session, const QList<TObjectID> &ids)
{
    // An empty list would give the invalid condition "org_id in ()".
    if (ids.isEmpty())
        return TXmlNode();
    QStringList texts;
    for (TObjectID id : ids)
        texts << IDToStr(id);
    // Identifiers 5 and 8 give "org_id in (5,8)".
    const TFWPtr<TpdOrgList> orgs(TPDList::CreateByFilter<TpdOrgList>(
        session, QStringLiteral("org_id in (") + texts.join(QLatin1Char(',')) + QLatin1Char(')'), &TpdOrg::Class()));
    if (orgs->GetCount() == 0)
        return TXmlNode();

    auto document = XmlNewDocument(QStringLiteral("root"));
    const TXmlNode reference = XmlAddElement(document.documentElement(), QStringLiteral("reference"));
    // ImportOrgsXml skips any reference element without this mark.
    XmlSetAttribute(reference, QStringLiteral("TpdObject"), QStringLiteral("TpdOrg"));
    for (int i = 0; i < orgs->GetCount(); ++i) {
        TpdOrg *org = orgs->Item(i);
        const TXmlNode item = XmlAddElement(reference, QStringLiteral("item"));
        XmlSetAttribute(item, QStringLiteral("id"), IDToStr(org->GetID()));
        // Import tries the guid first and falls back on the id, so both are written.
        XmlSetAttribute(item, QStringLiteral("guid"), org->GUID());
        XmlAddElementText(item, QStringLiteral("name"), org->Name());
        XmlAddElementText(item, QStringLiteral("kod"), org->Kod());
        // Country and city travel as names because import finds them by name in its own database.
        XmlAddElementText(item, QStringLiteral("country"), org->CountryName());
        XmlAddElementText(item, QStringLiteral("city"), org->CityName());

        TpdOrgParamsValuesList *values = org->GetParamsValues();
        for (int v = 0; v < values->GetCount(); ++v) {
            TpdOrgParamsValues *value = values->Item(v);
            // Empty values are left out, so importing the file leaves the target's value for that
            // parameter as it was. An organisation with no filled values gets no params element at
            // all.
            if (value->Fvalue().isEmpty())
                continue;
            const TXmlNode param = XmlAddElementText(XmlFindOrAddElement(item, QStringLiteral("params")),
                                                     QStringLiteral("param"), value->Fvalue());
            XmlSetAttribute(param, QStringLiteral("name"), value->ParamKod());
        }

        TpdOrgTreeRefList *refs = org->GetTreeRefs();
        for (int r = 0; r < refs->GetCount(); ++r) {
            TpdOrgTree *group = refs->Item(r)->OrgTree();
            // The group goes out by name, with the attributes import needs to create it where it
            // does not exist. Its parent is not written.
            const TXmlNode tree = XmlAddElementText(XmlFindOrAddElement(item, QStringLiteral("treeref")),
                                                    QStringLiteral("tree"), group->Name());
            XmlSetAttribute(tree, QStringLiteral("code"), QString::number(group->Code()));
            XmlSetAttribute(tree, QStringLiteral("people"), QString::number(group->People()));
            XmlSetAttribute(tree, QStringLiteral("settaccount"), QString::number(group->SettAccount()));
            XmlSetAttribute(tree, QStringLiteral("group"), QString::number(group->Group()));
        }
        ExportOrgBankAccs(org, item);
    }
    return document;
}

// --- import ---

namespace {

// A missing or non-numeric attribute counts as 0: " 7 " gives 7, "x" gives 0.
int IntAttribute(const TXmlNode &element, const QString &name)
{
    bool ok = false;
    const int value = XmlGetAttribute(element, name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Identifier of the country or city of that name; 0 when there is none.
template<class T>
TObjectID FindByName(TDMSession *session, const QString &name)
{
    if (name.isEmpty())
        return TObjectID();
    TFWPtr<T> found(TFWObject::Create<T>(session));
    return found->LoadByName(name) ? found->GetID() : TObjectID();
}

// Holds what the items of one import share. Create it once per import, not per item: the
// constructor loads the whole group list, and ImportGroup extends that list as it adds groups.
class TOrgImporter
{
public:
    explicit TOrgImporter(TDMSession *session) : m_session(session), m_accounts(session)
    {
        m_condition = TpdCondition::GetForNsiImport(session, TpdOrg::GetTreeNodeID());
        m_root.reset(TpdOrgTree::CreateRoot(session));
        m_groups.reset(TPDList::CreateAll<TpdOrgTreeList>(session, &TpdOrgTree::Class()));
    }

    // Returns the identifier of the matched or new organisation and sets added to tell which it
    // was. The organisation is saved before its values, groups and accounts are handled, because
    // their rows refer to its identifier.
    TObjectID ImportItem(const TXmlNode &item, bool &added)
    {
        TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(m_session));
        const QString guid = XmlGetAttribute(item, QStringLiteral("guid"));
        const QString sourceId = XmlGetAttribute(item, QStringLiteral("id"));
        const QString name = XmlGetElementText(item, QStringLiteral("name"));
        const QString kod = XmlGetElementText(item, QStringLiteral("kod"));
        const QString country = XmlGetElementText(item, QStringLiteral("country"));
        const QString city = XmlGetElementText(item, QStringLiteral("city"));

        bool found = false;
        // Keys are tried from guid through source id and code to name, and the first hit wins.
        // Empty keys are skipped so that they cannot match a row whose field is empty.
        if (!guid.isEmpty())
            found = org->LoadByFilterValues(QStringLiteral("GUID"), {guid});
        if (!found && !sourceId.isEmpty())
            found = org->LoadByFilterValues(QStringLiteral("GUID"), {sourceId});
        if (!found && !kod.isEmpty())
            found = org->LoadByKod(kod);
        if (!found && !name.isEmpty())
            found = org->LoadByName(name);

        bool save = false;
        added = !found;
        if (!found) {
            // Without a guid the source id is stored in its place, which lets a repeated import
            // find the row: an item with id 17 is saved with GUID "17", and the second lookup
            // above matches it next time.
            org->SetGUID(guid.isEmpty() ? sourceId : guid);
            org->SetName(name);
            org->SetKod(kod);
            org->SetCountryID(FindByName<TpdCountry>(m_session, country));
            org->SetCityID(FindByName<TpdCity>(m_session, city));
            if (m_condition)
                org->SetConditionID(m_condition->GetID());
            save = true;
        }
        // Fills a gap only: a country already set is kept, as are the name and code of a matched
        // organisation. The city below follows the same rule.
        if (org->CountryID().isNull()) {
            const TObjectID id = FindByName<TpdCountry>(m_session, country);
            if (!id.isNull()) {
                org->SetCountryID(id);
                save = true;
            }
        }
        if (org->CityID().isNull()) {
            const TObjectID id = FindByName<TpdCity>(m_session, city);
            if (!id.isNull()) {
                org->SetCityID(id);
                save = true;
            }
        }
        // A matched organisation that gained neither country nor city is not written.
        if (save) {
            org->SetModified(true);
            org->Save();
        }

        for (const TXmlNode &params : XmlChildElements(item, QStringLiteral("params")))
            for (const TXmlNode &param : XmlChildElements(params, QStringLiteral("param")))
                ImportValue(org.get(), XmlGetAttribute(param, QStringLiteral("name")), param.text());
        for (const TXmlNode &treeref : XmlChildElements(item, QStringLiteral("treeref")))
            for (const TXmlNode &tree : XmlChildElements(treeref, QStringLiteral("tree")))
                ImportGroup(org.get(), tree);
        m_accounts.ImportItem(org.get(), item);
        return org->GetID();
    }

private:
    // Overwrites the first value row with this parameter code, or appends a row when there is
    // none. The file identifies parameters by code alone.
    void ImportValue(TpdOrg *org, const QString &code, const QString &text)
    {
        TpdOrgParamsValuesList *values = org->GetParamsValues();
        for (int i = 0; i < values->GetCount(); ++i) {
            TpdOrgParamsValues *row = values->Item(i);
            if (row->ParamKod() == code) {
                row->SetFvalue(text);
                row->Save();
                return;
            }
        }
        TFWPtr<TpdOrgParams> param(TFWObject::Create<TpdOrgParams>(m_session));
        param->LoadByKeyValue(code);
        auto *row = static_cast<TpdOrgParamsValues *>(values->Append());
        row->SetOrgId(org->GetID());
        row->SetOrgParamsId(param->GetID());
        row->SetFvalue(text);
        row->SetModified(true);
        row->Save();
    }

    // Groups are matched by exact name, case included. The code and flags in the file serve only
    // to create a group; an existing one keeps its own.
    void ImportGroup(TpdOrg *org, const TXmlNode &tree)
    {
        const QString name = tree.text();
        TpdOrgTree *group = nullptr;
        for (int i = 0; i < m_groups->GetCount() && !group; ++i)
            if (m_groups->Item(i)->Name() == name)
                group = m_groups->Item(i);
        if (!group) {
            // Appending to the shared list lets later items find this group instead of creating it
            // again.
            group = static_cast<TpdOrgTree *>(m_groups->Append());
            group->SetName(name);
            group->SetCode(IntAttribute(tree, QStringLiteral("code")));
            // The file names no parent, so a new group goes directly under the root.
            group->SetParentID(m_root->GetID());
            group->SetUserGroupsId(EveryoneId());
            group->SetPeople(IntAttribute(tree, QStringLiteral("people")));
            group->SetSettAccount(IntAttribute(tree, QStringLiteral("settaccount")));
            group->SetGroup(IntAttribute(tree, QStringLiteral("group")));
            group->SetModified(true);
            group->Save();
        }
        TFWPtr<TpdOrgTreeRef> ref(TPDObject::CreateByFilterValues<TpdOrgTreeRef>(
            m_session, QStringLiteral("OrgID;TreeID"),
            {QVariant::fromValue(org->GetID()), QVariant::fromValue(group->GetID())}));
        // Adds the link only if the pair is not stored yet, so importing the same file twice does
        // not double the membership.
        if (!ref->HasID()) {
            ref->SetOrgID(org->GetID());
            ref->SetTreeID(group->GetID());
            ref->Save();
        }
    }

    // Looked up when the first group is created and kept for the following ones.
    TObjectID EveryoneId()
    {
        if (m_everyone.isNull()) {
            TFWPtr<TpdUserGroup> group(
                TPDObject::CreateByKeyValue<TpdUserGroup>(m_session, QStringLiteral("EVERYONE")));
            m_everyone = group->GetID();
        }
        return m_everyone;
    }

    TDMSession *m_session;
    // May be null; ImportItem then leaves the condition of a new organisation unset.
    TpdCondition *m_condition = nullptr;
    TFWPtr<TpdOrgTree> m_root;
    TFWPtr<TpdOrgTreeList> m_groups;
    TObjectID m_everyone;
    TBankAccImporter m_accounts;
};

} // namespace

TOrgImportResult ImportOrgsXml(TDMSession *session, const QByteArray &data)
{
    TOrgImportResult result;
    const TXmlNode document = XmlLoadFromData(data);
    const TXmlNode root = document.documentElement();
    QList<TXmlNode> items;
    if (root.name() == QLatin1String("root"))
        for (const TXmlNode &reference : XmlChildElements(root, QStringLiteral("reference")))
            if (XmlGetAttribute(reference, QStringLiteral("TpdObject")) == QLatin1String("TpdOrg"))
                items << XmlChildElements(reference, QStringLiteral("item"));
    // Returns before a transaction is opened, leaving the summary unset, when the root or
    // reference elements do not fit.
    if (items.isEmpty())
        return result;

    // The import is committed as a whole: a failure rolls it back.
    TTransactionGuard transaction(session);
    {
        // The inner block destroys the importer and the objects it holds before the commit.
        TOrgImporter importer(session);
        for (const TXmlNode &item : items) {
            bool added = false;
            // Ends up as the organisation of the file's last item, whether added or matched.
            result.lastId = importer.ImportItem(item, added);
            ++result.items;
            if (added)
                ++result.added;
        }
    }
    // Three items of which one is new give the counts 3 and 1 on two lines.
    result.summary = QStringLiteral("Всего организаций ") + QString::number(result.items) + QStringLiteral("\r\n")
                     + QStringLiteral("Добавлено новых ") + QString::number(result.added);
    transaction.Commit();
    return result;
}
