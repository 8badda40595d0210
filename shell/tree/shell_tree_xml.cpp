/*
 * Writes a tree node with its subtree as XML and reads such XML back as new nodes. Nesting of the
 * tree elements is what carries parentage, since no node's own identifier is written; on import
 * each node is saved before its children, which take its new identifier as parent. A condition
 * travels by its code and is looked up again by node number and code. Processes pass through the
 * hooks of TreeProcessXmlHooks, and a hook that is not set leaves them out. ImportNodeXml puts the
 * whole reading into one transaction.
 */
#include "tree/shell_tree_xml.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QLocale>

const QString TreeXmlFileFilter = QStringLiteral("Файлы XML (*.xml)|*.xml");

// The one shared set of hooks, created on the first call, so it can be filled during start-up
// whatever the order in which static objects are built. The reference is writable: hooks are
// installed by assigning to its members.
TTreeProcessXmlHooks &TreeProcessXmlHooks()
{
    static TTreeProcessXmlHooks hooks;
    return hooks;
}

// The extension is recognised in any case: "Tasks.XML" stays as it is, while "tasks" becomes
// "tasks.xml".
QString TreeXmlFileName(const QString &chosen)
{
    if (chosen.contains(QLatin1String(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

namespace {

QString IntText(qint64 value)
{
    return QString::number(value);
}

// The order as the workstation writes numbers.
QString OrderText(double order)
{
    // The decimal sign follows the locale of the exporting machine: with a Russian locale an order
    // of 12.5 is written as 12,5.
    QString text = XmlFormatFloat(order);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

// Answers a null identifier when there is no session that runs SQL, the code is empty or no
// condition matches. ReadNodeXml stores that as it comes, so a node with an unknown condition is
// still imported, without one.
TObjectID FindTreeConditionId(TDMSession *session, int treeNum, const QString &code)
{
    // The service session is preferred; the caller's session serves only when there is none.
    TDMSession *lookup = ServiceSession() ? ServiceSession() : session;
    if (!lookup || !lookup->RunsSQL() || code.isEmpty())
        return TObjectID();
    std::unique_ptr<TSQLQuery> query(lookup->CreateQuery());
    TSQLParams params;
    params.SetValue(QStringLiteral("num"), treeNum);
    params.SetValue(QStringLiteral("code"), code);
    lookup->ExecuteSQL(query.get(),
                       QStringLiteral("select flow_condition_id from flow_condition "
                                      "where tree_num = :num and code = :code"),
                       &params, nullptr);
    if (query->IsEmpty())
        return TObjectID();
    query->First();
    return IDFromValue(query->RawValue(0));
}

void WriteNodeXml(const TXmlNode &parent, TpdTree *node, int depth)
{
    const TXmlNode tree = XmlAddElement(parent, QStringLiteral("tree"));
    XmlAddElementText(tree, QStringLiteral("Name"), node->Name());
    XmlAddElementText(tree, QStringLiteral("Num"), IntText(node->Num()));
    XmlAddElementText(tree, QStringLiteral("Dll"), node->Dll());
    XmlAddElementText(tree, QStringLiteral("Form"), node->Form());
    XmlAddElementText(tree, QStringLiteral("IconID"), IDToStr(node->IconID()));
    XmlAddElementText(tree, QStringLiteral("FilterName"), node->FilterName());
    XmlAddElementText(tree, QStringLiteral("FilterSQL"), node->FilterSQL());
    // The condition object is checked as well as its identifier, so an identifier without a loaded
    // object gives an empty text.
    XmlAddElementText(tree, QStringLiteral("Condition"),
                      node->ConditionID().isNull() || !node->Condition() ? QString() : node->Condition()->Code());
    XmlAddElementText(tree, QStringLiteral("SyncUrl"), node->SyncURL());
    XmlAddElementText(tree, QStringLiteral("HelpUrl"), node->HelpURL());
    XmlAddElementText(tree, QStringLiteral("Order"), OrderText(node->Order()));
    XmlAddElementText(tree, QStringLiteral("Description"), node->Description());
    XmlAddElementText(tree, QStringLiteral("ShowToolbar"), IntText(node->ShowToolbar()));
    XmlAddElementText(tree, QStringLiteral("IsClone"), IntText(node->IsClone()));
    // ReadNodeXml looks for elements named "process" directly under this one, so the hook has to
    // write them there under that name to have them read back.
    if (const auto &write = TreeProcessXmlHooks().WriteProcesses)
        write(node->GetSession(), node->GetID(), tree);
    TpdTreeList *children = node->Children();
    for (int i = 0; i < children->GetCount(); ++i)
        WriteNodeXml(tree, children->GetItem(i), depth + 1);
}

TXmlNode NodeXmlDocument(TpdTree *node)
{
    const TXmlNode document = XmlNewDocument(QStringLiteral("root"));
    WriteNodeXml(document.documentElement(), node, 1);
    return document;
}

// Saves the tree elements directly under element, each with its subtree, and answers the
// identifier of the last one on this level. For siblings A (with a child C) and B that is B's; the
// results of the inner calls are dropped. Without any tree element it is null.
TObjectID ReadNodeXml(TDMSession *session, const TXmlNode &element, TObjectID parentId, const TNodeXmlSource &source)
{
    TObjectID last;
    for (const TXmlNode &tree : XmlChildElements(element, QStringLiteral("tree"))) {
        TFWPtr<TpdTree> node(TFWObject::Create<TpdTree>(session));
        const auto text = [&](const char *name) { return XmlGetElementText(tree, QLatin1String(name)); };
        // Text that is empty or not a whole number becomes 0.
        const auto number = [&](const char *name) { return text(name).trimmed().toInt(); };
        node->SetName(text("Name"));
        node->SetDll(text("Dll"));
        node->SetForm(text("Form"));
        node->SetFilterName(text("FilterName"));
        node->SetSyncURL(text("SyncUrl"));
        node->SetHelpURL(text("HelpUrl"));
        node->SetDescription(text("Description"));
        node->SetNum(number("Num"));
        node->SetShowToolbar(number("ShowToolbar"));
        node->SetIsClone(number("IsClone"));
        node->SetOrder(XmlTextToFloat(text("Order")));
        node->SetIconID(StrToID(text("IconID").trimmed()));
        const QString filterSQL = text("FilterSQL");
        // A filter from outside is kept only if confirmFilterSQL exists and agrees; otherwise the
        // node is imported with an empty one. The order of the tests means that no question is
        // asked for a blank filter or a source that is not outside.
        const bool keepFilter = !source.outside || filterSQL.trimmed().isEmpty() ||
                                (source.confirmFilterSQL && source.confirmFilterSQL(node->Name(), filterSQL));
        node->SetFilterSQL(keepFilter ? filterSQL : QString());
        // The lookup uses the node's number, so SetNum has to come before it.
        node->SetConditionID(FindTreeConditionId(session, node->Num(), text("Condition")));
        node->SetParentID(parentId);
        // Saved before processes and children are read, because both are given this node's
        // identifier.
        node->Save();
        const TObjectID id = node->GetID();
        if (const auto &read = TreeProcessXmlHooks().ReadProcess) {
            for (const TXmlNode &process : XmlChildElements(tree, QStringLiteral("process")))
                read(session, process, id);
        }
        ReadNodeXml(session, tree, id, source);
        last = id;
    }
    return last;
}

// Throws when the data cannot be parsed. The name of the root element is not checked, only the
// tree elements under it count.
TObjectID ImportNodeXml(TDMSession *session, const QByteArray &data, TObjectID parentId, const TNodeXmlSource &source)
{
    QString error;
    const TXmlNode document = XmlLoadFromData(data, &error);
    if (document.isNull())
        throw Exception(QStringLiteral("Ошибка чтения XML: ") + error);
    const TXmlNode root = document.documentElement();
    if (root.isNull())
        return TObjectID();
    TTransactionGuard transaction(session);
    const TObjectID last = ReadNodeXml(session, root, parentId, source);
    // Reached only when every node was read and saved; an exception on the way skips it and leaves
    // the transaction to the guard.
    transaction.Commit();
    return last;
}
