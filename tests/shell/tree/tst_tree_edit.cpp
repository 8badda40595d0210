// The administrator's editing of the task tree on Firebird and the offscreen
// platform: the pop-up menu, node XML files and addresses, copies and
// filter clones with their rights, branch deletion with its rights check,
// and moving nodes by dragging.
#include "tree_edit_fixture.h"

#include "fw_exchange_db.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "tree/shell_tree_drag.h"
#include "tree/shell_tree_xml.h"
#include "sql/sd_session.h"

#include <QDropEvent>
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// An unreadable file gives an empty string rather than an error, so a missing export shows up in
// the test as a document that does not parse.
QString ReadFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Serves one body to every GET on 127.0.0.1.
class TFakeNodeServer : public QObject
{
public:
    // Answers come from lambdas run by the event loop, so a request is served only while the
    // calling code lets events run. The body is kept as bytes because Content-Length counts bytes,
    // and a Cyrillic letter takes two in UTF-8.
    explicit TFakeNodeServer(QByteArray body) : m_body(std::move(body))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop takes every waiting connection; nextPendingConnection() returns null once
            // the queue is empty.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // TCP may deliver a request in pieces, so the answer waits for the blank line
                    // that ends the headers. The buffer belongs to the server, not to the socket,
                    // so requests must come one after another; two interleaved ones would mix.
                    m_buffer += socket->readAll();
                    if (!m_buffer.contains("\r\n\r\n"))
                        return;
                    m_buffer.clear();
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    // Closes only after the bytes still waiting have been written, so the client
                    // gets the whole body.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system choose a free one, so parallel runs do not collide; Url() reads
        // the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/nodes.xml").arg(m_server.serverPort()); }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_buffer;
};

} // namespace

// Follows one menu through its states: paste disabled until something is copied, the developer
// submenu tied to a global flag, and items disabled after another user logs in. The order matters:
// the copy has to exist before the login to show that it does not keep paste enabled.
TEST_F(TreeEditTest, PopupMenuCarriesTheItemsWithTheirShortcutsForAdministrators)
{
    QMenu *menu = editor->PopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("pmTree"));
    const QList<std::pair<const char *, const char *>> shortcuts = {
        {"btAdd", "Ins"}, {"btAddFromDict", "Ctrl+Ins"}, {"btAddReport", "Alt+Ins"}, {"miTreeDelete", "Del"},
        {"btEdit", "F3"}, {"pmFind", "Ctrl+F"},          {"aRefresh", "Ctrl+R"},     {"btProcess", "Ctrl+F3"}};
    for (const auto &[name, keys] : shortcuts) {
        QAction *action = window->Action(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(keys))) << name;
    }
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << action->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Импортировать из web")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Копировать путь")));

    // An administrator's menu; "Вставить узел" waits for a copy.
    EXPECT_TRUE(window->Action(QStringLiteral("btAddReport"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("btPasteTree"))->isEnabled());
    Select(101);
    editor->CopyTreeClick();
    EXPECT_TRUE(window->Action(QStringLiteral("btPasteTree"))->isEnabled());

    // "Разработчик" shows only in developer mode.
    auto *developer = menu->findChild<QMenu *>(QStringLiteral("miDeveloper"));
    ASSERT_NE(developer, nullptr);
    DeveloperMode = false;
    // The submenu's visibility is worked out when the menu is about to show, so the signal is
    // emitted by hand after each change of the flag; the menu itself is not opened.
    emit menu->aboutToShow();
    EXPECT_FALSE(developer->menuAction()->isVisible());
    DeveloperMode = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(developer->menuAction()->isVisible());
    DeveloperMode = false;

    // Another user's menu stays disabled.
    LogInAs(QStringLiteral("ANNA"));
    EXPECT_FALSE(window->Action(QStringLiteral("btAddReport"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("btPasteTree"))->isEnabled());
}

TEST_F(TreeEditTest, NodeFileKeepsTheLayoutAndComesBackUnderAnotherNode)
{
    // A Russian default locale makes the comma the decimal separator, and the Order value in the
    // file depends on it: 2.5 is written as 2,5.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Select(101);
    const QString chosen = dir.filePath(QStringLiteral("nodes"));
    // The scripted dialog returns a name without an extension, so the file found below proves that
    // the export appends .xml.
    editor->Dialogs().SaveFileName = [&](const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("Файлы XML (*.xml)|*.xml"));
        return chosen;
    };
    editor->ExportFileClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString file = chosen + QStringLiteral(".xml");
    EXPECT_EQ(notices, QStringList{QStringLiteral("Экспорт узлов|Сохранено в  ") + file + QStringLiteral("|1")});

    const TXmlNode document = XmlLoadFromData(ReadFile(file).toUtf8());
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(document.documentElement().name(), QStringLiteral("root"));
    const QList<TXmlNode> trees = XmlChildElements(document.documentElement(), QStringLiteral("tree"));
    // Only the chosen node stands directly under root. Its child ПКО за день is nested as a tree
    // element of its own, the last in the list of names below.
    ASSERT_EQ(trees.size(), 1);
    QStringList names;
    for (const TXmlNode &child : XmlChildElements(trees.first()))
        names << child.name();
    EXPECT_EQ(names, (QStringList{"Name", "Num", "Dll", "Form", "IconID", "FilterName", "FilterSQL", "Condition",
                                  "SyncUrl", "HelpUrl", "Order", "Description", "ShowToolbar", "IsClone", "tree"}));
    EXPECT_EQ(XmlGetElementText(trees.first(), QStringLiteral("Order")), QStringLiteral("2,5"))
        << "the workstation's decimal separator";
    // The state goes out as its code, PAID, and is looked up by that code on reading, which gives
    // 900 in condition_id again. The icon goes out as the plain identifier 7.
    EXPECT_EQ(XmlGetElementText(trees.first(), QStringLiteral("Condition")), QStringLiteral("PAID"));
    EXPECT_EQ(XmlGetElementText(trees.first(), QStringLiteral("IconID")), QStringLiteral("7"));
    EXPECT_EQ(XmlGetElementText(trees.first(), QStringLiteral("tree/Name")), QStringLiteral("ПКО за день"));

    // Read back under "Банк".
    Select(104);
    editor->Dialogs().OpenFileName = [&](const QString &) { return file; };
    editor->ImportFileClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Named() looks for the name under one parent, so the original under 100 does not count here.
    const QList<qint64> imported = Named(QStringLiteral("ПКО"), 104);
    ASSERT_EQ(imported.size(), 1);
    const qint64 id = imported.first();
    EXPECT_EQ(Stored(id, QStringLiteral("num")), QStringLiteral("8001"));
    EXPECT_EQ(Stored(id, QStringLiteral("form")), QStringLiteral("TFormPko"));
    EXPECT_EQ(Stored(id, QStringLiteral("dll")), QStringLiteral("sprstd_.bpl"));
    EXPECT_EQ(Stored(id, QStringLiteral("filter_name")), QStringLiteral("DAY"));
    EXPECT_EQ(Stored(id, QStringLiteral("description")), QStringLiteral("приход"));
    // The text 2,5 is parsed back to the number 2.5, so writing and reading agree on the
    // separator.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select forder from tree where tree_id = %1").arg(id)).toDouble(), 2.5);
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from tree where tree_id = %1").arg(id)).toInt(), 900);
    EXPECT_EQ(Scalar(QStringLiteral("select icon_id from tree where tree_id = %1").arg(id)).toInt(), 7);
    EXPECT_EQ(Named(QStringLiteral("ПКО за день"), id).size(), 1);
    // The tree shows again with the node imported last selected.
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(id));
}

// "Экспортировать" packs the branch into an exchange archive made from an
// empty exchange database that a missing template is first made for, with
// the program's schema and so a task tree of its own; "Импортировать" of
// that archive copies the branch, state included, under the selected node.
TEST_F(TreeEditTest, ExchangeArchiveCarriesABranchUnderAnotherNode)
{
    const QString exchangeDir = dir.filePath(QStringLiteral("DB"));
    SetExchangeProgramFolder(dir.path());
    SetExchangeDatabaseAccount(params.userName, params.password);
    SetExchangeTemplateMaker([](const QString &archive) { CreateExchangeTemplate(archive, true); });
    auto *exchange = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    exchange->Params = {QStringLiteral("USER NAME=") + params.userName, QStringLiteral("PASSWORD=") + params.password,
                        QStringLiteral("REMOTE DATABASE=") + exchangeDir + QStringLiteral("/expimp.gdb")};
    SetExchangeDatabase(exchange, exchangeDir + QLatin1Char('/'));
    // Runs even when an assertion returns early. The global pointer is cleared before the session
    // is freed, so the exchange code cannot reach a dead session in between.
    const auto cleanup = qScopeGuard([exchange] {
        SetExchangeDatabase(nullptr, QString());
        SetExchangeTemplateMaker(nullptr);
        SetExchangeProgramFolder(QString());
        exchange->Free();
    });

    Select(101);
    Trigger("miExport");
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The export names the archive itself, so the test finds it by listing the folder. The
    // template made on the way is a zip in the same place and is taken out before the count.
    QStringList archives = QDir(dir.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    archives.removeAll(ExchangeTemplateName);
    ASSERT_EQ(archives.size(), 1) << archives.join(' ').toStdString();

    Select(104);
    editor->Dialogs().OpenFileName = [&](const QString &) { return dir.filePath(archives.first()); };
    Trigger("miImport");
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<qint64> imported = Named(QStringLiteral("ПКО"), 104);
    ASSERT_EQ(imported.size(), 1);
    const qint64 id = imported.first();
    EXPECT_EQ(Stored(id, QStringLiteral("form")), QStringLiteral("TFormPko"));
    // The archive comes from another database, yet the state has to end up as the one this
    // database already holds, 900.
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from tree where tree_id = %1").arg(id)).toInt(), 900);
    EXPECT_EQ(Named(QStringLiteral("ПКО за день"), id).size(), 1);
    EXPECT_EQ(Named(QStringLiteral("ПКО"), 100).size(), 1) << "the exported branch stays where it was";
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(id));
}

TEST_F(TreeEditTest, FileNamesGetTheExtensionUnlessTheyContainIt)
{
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("nodes")), QStringLiteral("nodes.xml"));
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("nodes.xml")), QStringLiteral("nodes.xml"));
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("nodes.XML")), QStringLiteral("nodes.XML"));
    // The extension is looked for anywhere in the name and without regard to case: a.xml.bak
    // already contains .xml, so nothing is added.
    EXPECT_EQ(TreeXmlFileName(QStringLiteral("a.xml.bak")), QStringLiteral("a.xml.bak"));
}

// Three nodes in one document cover a comma with spaces, a point and no value at all. A gap or an
// unknown code is no error: the node is still created, and the column stays empty or zero.
TEST_F(TreeEditTest, ReadingTakesEitherSeparatorAndLeavesWhatIsMissingEmpty)
{
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"
                       "<tree><Name>Первый</Name><Num>8001</Num><Order> 1 234,5 </Order><Condition>NOPE</Condition>"
                       "<IconID>x</IconID></tree>"
                       "<tree><Name>Второй</Name><Num>8001</Num><Order>0.25</Order><Condition>PAID</Condition></tree>"
                       "<tree><Name>Пустой</Name></tree></root>")
            .toUtf8();
    // The result is the identifier of the last top-level node, here Пустой.
    const TObjectID last = ImportNodeXml(session, xml, TObjectID::fromInt(104));
    // value(0) gives 0 when no node was found, so the one assertion below covers all three.
    const qint64 first = Named(QStringLiteral("Первый"), 104).value(0);
    const qint64 second = Named(QStringLiteral("Второй"), 104).value(0);
    const qint64 empty = Named(QStringLiteral("Пустой"), 104).value(0);
    ASSERT_TRUE(first && second && empty);
    EXPECT_EQ(last, TObjectID::fromInt(empty));
    // Spaces around and inside the number are dropped and the comma is read as the decimal point:
    // " 1 234,5 " becomes 1234.5.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select forder from tree where tree_id = %1").arg(first)).toDouble(),
                     1234.5);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select forder from tree where tree_id = %1").arg(second)).toDouble(), 0.25);
    // A null column converts to 0, so 0 here means that no state was stored.
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from tree where tree_id = %1").arg(first)).toInt(), 0)
        << "no state of that code";
    EXPECT_EQ(Scalar(QStringLiteral("select condition_id from tree where tree_id = %1").arg(second)).toInt(), 900);
    // The icon text x is no number and leaves the column without a value in the same way.
    EXPECT_EQ(Scalar(QStringLiteral("select icon_id from tree where tree_id = %1").arg(first)).toInt(), 0);
    EXPECT_EQ(Stored(empty, QStringLiteral("num")), QStringLiteral("0"));
    EXPECT_EQ(Stored(empty, QStringLiteral("form")), QString());
}

TEST_F(TreeEditTest, AFailedReadLeavesNothingOfItsNodes)
{
    // Both failures below are measured against this count: neither may change it.
    const int before = Rows(QStringLiteral("tree"));
    Select(104);
    // A document that does not parse.
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<root><tree><Name>Обрыв</Name></tree>");
    }
    editor->Dialogs().OpenFileName = [&](const QString &) { return broken; };
    Trigger("btImportFile");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("tree")), before);

    // One that fails halfway: the second node's process cannot be stored.
    const QString half = dir.filePath(QStringLiteral("half.xml"));
    {
        QFile file(half);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The process element sits in the nested node Два, so reading has already passed Один when
        // the hook throws. Without a rollback that first node would remain.
        file.write("<root><tree><Name>Один</Name><tree><Name>Два</Name><process/></tree></tree>"
                   "<tree><Name>Три</Name></tree></root>");
    }
    // ReadProcess is a global hook that the import calls for a process element; throwing from it
    // makes the import fail in the middle.
    TreeProcessXmlHooks().ReadProcess = [](TDMSession *, const TXmlNode &, TObjectID) {
        throw Exception(QStringLiteral("процесс не записан"));
    };
    // Set up right after the hook, so that a failing assertion below cannot leave it to later
    // tests.
    const auto restore = qScopeGuard([] { TreeProcessXmlHooks().ReadProcess = nullptr; });
    editor->Dialogs().OpenFileName = [&](const QString &) { return half; };
    Trigger("btImportFile");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last(), QStringLiteral("процесс не записан"));
    EXPECT_EQ(Rows(QStringLiteral("tree")), before);
    // The count could miss rows still uncommitted in the session. The commit would make such
    // leftovers visible, so the second count proves that the import rolled them back.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree")), before) << "nothing left in the open transaction either";
}

TEST_F(TreeEditTest, NodesFromTheWebKeepAFilterConditionOnlyWhenConfirmed)
{
    // The condition closes one bracket and opens another, so spliced into a query it would be true
    // for each row. The question has to show this text, so that the user can judge it before it is
    // stored.
    TFakeNodeServer server(QStringLiteral("<?xml version=\"1.0\"?><root>"
                                          "<tree><Name>Из сети</Name><Num>8004</Num>"
                                          "<FilterSQL>1=1) or (1=1</FilterSQL></tree></root>")
                               .toUtf8());
    // The import takes the address from the node's sync_url. It is written straight to the table,
    // so the loaded tree does not know it until the reload.
    Direct(QStringLiteral("update tree set sync_url = '%1' where tree_id = 104").arg(server.Url()));
    editor->ReloadTree(TObjectID::fromInt(104));
    Select(104);

    // No drops only the condition: the node itself is still created, with an empty filter_sql.
    dialogs.answers = {mrNo};
    editor->ImportWebClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(server.requests, 1);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().contains(QStringLiteral("1=1) or (1=1")));
    QList<qint64> ids = Named(QStringLiteral("Из сети"), 104);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(Stored(ids.first(), QStringLiteral("filter_sql")), QString());

    // The first import may have moved the selection, and the target is the selected node, so 104
    // is selected again.
    Select(104);
    dialogs.answers = {mrYes};
    editor->ImportWebClick();
    ids = Named(QStringLiteral("Из сети"), 104);
    ASSERT_EQ(ids.size(), 2);
    // The second import adds another node instead of replacing the first; ids.last() relies on
    // Named() listing the newest last.
    EXPECT_EQ(Stored(ids.last(), QStringLiteral("filter_sql")), QStringLiteral("1=1) or (1=1"));
}

TEST_F(TreeEditTest, PasteCopiesTheSubtreeWithRightsUnderTheNodeOrBesideItself)
{
    // Copying only notes the node, and the subtree is read when it is pasted. The last part of the
    // test depends on this: a node deleted after it was copied pastes nothing.
    Select(101);
    editor->CopyTreeClick();
    Select(104);
    editor->PasteTreeClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<qint64> copies = Named(QStringLiteral("ПКО (copy)"), 104);
    ASSERT_EQ(copies.size(), 1);
    const qint64 copy = copies.first();
    EXPECT_EQ(Named(QStringLiteral("ПКО за день (copy)"), copy).size(), 1);
    // A pasted node is a plain copy and no filter, so is_clone stays 0, unlike the result of
    // CloneTreeClick().
    EXPECT_EQ(Stored(copy, QStringLiteral("is_clone")), QStringLiteral("0"));
    // The rights row of the source with its two additional rights.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"),
                   QStringLiteral("tree_id = %1 and group_id = 20 and fadmin = '1'").arg(copy)),
              1);
    // Additional rights hang on the rights row, not on the node, so the copies must name the id of
    // the new rights row as parent_id. Rows still pointing at the source's rights would not be
    // found here.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("parent_id = (select id from tree_rights where tree_id = %1)").arg(copy)),
              2);
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(copy));

    // Pasted on the copied node itself: a sibling.
    Select(101);
    editor->PasteTreeClick();
    EXPECT_EQ(Named(QStringLiteral("ПКО (copy)"), 100).size(), 1);

    // A copied node deleted meanwhile pastes nothing.
    Select(102);
    editor->CopyTreeClick();
    // The row goes without the program's knowledge, so the object cache is cleared too; otherwise
    // the paste could still find node 102 there.
    Direct(QStringLiteral("delete from tree where tree_id = 102"));
    ObjectCacheClear();
    // Counted after the deletion, so the comparison covers the paste alone.
    const int rows = Rows(QStringLiteral("tree"));
    Select(104);
    editor->PasteTreeClick();
    EXPECT_EQ(Rows(QStringLiteral("tree")), rows);
}

// A clone takes the node's rights but none of its children, so ПКО за день stays below the
// original alone. Both ends carry is_clone 1 afterwards: the new child and the node it was made
// from.
TEST_F(TreeEditTest, FilterCloneIsAChildWithoutChildrenAndMarksTheNode)
{
    Select(101);
    editor->CloneTreeClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<qint64> clones = Named(QStringLiteral("ПКО (filtered)"), 101);
    ASSERT_EQ(clones.size(), 1);
    EXPECT_EQ(Stored(clones.first(), QStringLiteral("is_clone")), QStringLiteral("1"));
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("parent_id = %1").arg(clones.first())), 0);
    EXPECT_EQ(Stored(101, QStringLiteral("is_clone")), QStringLiteral("1"));
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = %1").arg(clones.first())), 1);
}

TEST_F(TreeEditTest, NameAndPathGoToTheClipboard)
{
    Select(102);
    editor->CopyNameClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ПКО за день"));
    // The path joins the names from the root down to the node with backslashes. The root's name is
    // read from the loaded tree, so the check does not depend on its text.
    editor->CopyPathClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              TaskTreeRoot()->Name() + QStringLiteral("\\Касса\\ПКО\\ПКО за день"));
}

TEST_F(TreeEditTest, NodesComeFromTheEditDialogAndThePickedRows)
{
    Select(104);
    // The scripted dialog renames and saves the node it is given. Its result 1 means accepted,
    // while the 2 used further down means cancelled.
    editor->Dialogs().EditNode = [](TpdTree *node, int mode) {
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(node->Name(), QStringLiteral("New node"));
        node->SetName(QStringLiteral("Новый"));
        node->Save();
        return 1;
    };
    editor->AddClick();
    EXPECT_EQ(Named(QStringLiteral("Новый"), 104).size(), 1);
    // A cancelled dialog leaves nothing.
    Select(104);
    editor->Dialogs().EditNode = [](TpdTree *, int) { return 2; };
    editor->AddClick();
    // The search is for the default name, since the cancelled dialog did not rename the node.
    EXPECT_EQ(Named(QStringLiteral("New node"), 104).size(), 0);

    Select(104);
    // The picker returns one list of values for each chosen row, in the order of the requested
    // fields: Банки becomes the name, F1 the filter name and 6021 the node number.
    editor->Dialogs().PickRows = [](int num, const QString &fields) {
        EXPECT_EQ(num, 6999);
        EXPECT_EQ(fields, QStringLiteral("Name;FilterName;TreeNum"));
        return QList<QVariantList>{{QStringLiteral("Банки"), QStringLiteral("F1"), 6021},
                                   {QStringLiteral("Валюты"), QString(), 6009}};
    };
    editor->AddNsiClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const qint64 banks = Named(QStringLiteral("Банки"), 104).value(0);
    ASSERT_NE(banks, 0);
    // Form and module are not among the picked fields; the editor supplies them itself.
    EXPECT_EQ(Stored(banks, QStringLiteral("form")), QStringLiteral("TFormBaseNSI2"));
    EXPECT_EQ(Stored(banks, QStringLiteral("dll")), QStringLiteral("form_.bpl"));
    EXPECT_EQ(Stored(banks, QStringLiteral("filter_name")), QStringLiteral("F1"));
    EXPECT_EQ(Stored(banks, QStringLiteral("num")), QStringLiteral("6021"));
    const qint64 rates = Named(QStringLiteral("Валюты"), 104).value(0);
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(rates)) << "the last one made";

    Select(104);
    editor->Dialogs().PickRows = [](int num, const QString &fields) {
        EXPECT_EQ(num, 6114);
        EXPECT_EQ(fields, QStringLiteral("FormName;Name;ID"));
        return QList<QVariantList>{{QStringLiteral("TFormReportX"), QStringLiteral("Отчёт X"), 42}};
    };
    editor->AddReportClick();
    const qint64 report = Named(QStringLiteral("Отчёт X"), 104).value(0);
    ASSERT_NE(report, 0);
    // The picked identifier 42 is stored negated as the node number, -42.
    EXPECT_EQ(Stored(report, QStringLiteral("num")), QStringLiteral("-42"));
    EXPECT_EQ(Scalar(QStringLiteral("select icon_id from tree where tree_id = %1").arg(report)).toInt(), 3);

    // A cancelled pick creates nothing.
    const int rows = Rows(QStringLiteral("tree"));
    // An empty list is how the picker reports a cancel.
    editor->Dialogs().PickRows = [](int, const QString &) { return QList<QVariantList>{}; };
    editor->AddFromDictClick();
    EXPECT_EQ(Rows(QStringLiteral("tree")), rows);
}

TEST_F(TreeEditTest, BranchDeleteAsksChecksEveryNodesRightsAndDeletesBottomUp)
{
    // ANNA is no administrator, so her deletions go through the rights check on the whole branch.
    // Rights on the selected node alone do not suffice: 100 is refused because of 103 below it,
    // while 101 with its child 102 passes.
    LogInAs(QStringLiteral("ANNA"));
    const int before = Rows(QStringLiteral("tree"));
    // Cancelled.
    Select(101);
    dialogs.answers = {mrCancel};
    editor->DeleteClick();
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Подтверждение: Удалить злемент?")});
    EXPECT_EQ(Rows(QStringLiteral("tree")), before);

    // ANNA administers "Касса" but not "РКО" below it, nor "Банк": her own
    // name passing the framework's owner check is no right to delete.
    for (qint64 id : {100, 104}) {
        Select(id);
        dialogs.answers = {mrOk};
        // Messages pile up over the loop, so they are cleared before each try and the comparison
        // sees one refusal only.
        dialogs.messages.clear();
        editor->DeleteClick();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral(
                                        "Информация: У Вас нет прав для удаления этого узла или одного из дочерних")})
            << id;
        EXPECT_EQ(Rows(QStringLiteral("tree")), before);
    }

    // "ПКО" and "ПКО за день" with the rights row and its additional rights.
    Select(101);
    dialogs.answers = {mrOk};
    dialogs.messages.clear();
    editor->DeleteClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Rights go together with their nodes: no rights row 2 and no additional rights are left. The
    // total falls by exactly two, for 101 and 102.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("tree_id in (101, 102)")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("id = 2")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree")), before - 2);
    // The tree window has to follow the table: no item is left for the deleted node.
    EXPECT_EQ(window->TreeView()->ItemOf(TObjectID::fromInt(101)), nullptr);
}

// The branch of 100 holds the same node 103 that stopped ANNA, so this shows that the check does
// not hold an administrator back. Node 104 lies outside the branch and has to stay.
TEST_F(TreeEditTest, AdministratorsDeleteAnyBranch)
{
    Select(100);
    dialogs.answers = {mrOk};
    editor->DeleteClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("tree_id between 100 and 103")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id between 100 and 103")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("tree_id = 104")), 1);
}

TEST_F(TreeEditTest, DropRulesRefuseTheNodeItsParentAndItsDescendants)
{
    // All four nodes are taken from one loaded tree, so their parent links lead to each other and
    // the rules can compare them.
    TaskTreeRoot()->LoadSubtree();
    TpdTree *cash = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(100));
    TpdTree *pko = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(101));
    TpdTree *day = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(102));
    TpdTree *bank = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(104));
    struct Case
    {
        TpdTree *dragged;
        TpdTree *target;
        bool administrator;
        bool possible;
    };
    // The cases in turn: another branch is allowed, but only to an administrator; the node itself,
    // its present parent and a node below it are refused; a grandparent is allowed, as day leaves
    // pko for cash; no target is refused.
    for (const Case &c : {Case{pko, bank, true, true}, Case{pko, bank, false, false}, Case{pko, pko, true, false},
                          Case{pko, cash, true, false}, Case{cash, day, true, false}, Case{day, cash, true, true},
                          Case{pko, nullptr, true, false}})
        EXPECT_EQ(CanDropTreeNode(c.dragged, c.target, c.administrator), c.possible)
            << c.dragged->Name().toStdString() << " -> " << (c.target ? c.target->Name().toStdString() : "none");
}

TEST_F(TreeEditTest, DraggingMovesANodeButNoFilter)
{
    // Item positions depend on the layout, so the window gets a size and is shown, even on the
    // offscreen platform.
    window->resize(800, 600);
    window->show();
    auto *drag = window->findChild<TShellTreeDrag *>();
    ASSERT_NE(drag, nullptr);
    TShellTreeWindow *view = window->TreeView();
    const auto dropOn = [&](qint64 id) {
        // visualItemRect() is empty for an item in a collapsed branch, so the branches are opened
        // before the position is taken.
        view->expandAll();
        QTreeWidgetItem *item = view->ItemOf(TObjectID::fromInt(id));
        const QPoint pos = view->visualItemRect(item).center();
        QMimeData data;
        // The type is the one Qt's item views use for dragged rows. The content is a dummy,
        // because the node being dragged is the one noted by StartDrag().
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("item"));
        // The application delivers moves and the drop to the widget the drag entered.
        QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        // Read before the drop, because acceptance of the move tells whether the target is
        // allowed. The drop is sent either way, so a refused target also has to leave the table
        // unchanged.
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(pos), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        return accepted;
    };

    Select(101);
    // StartDrag() takes the selected node, so Select() has to come first.
    drag->StartDrag();
    EXPECT_FALSE(dropOn(102)) << "onto its own child";
    EXPECT_EQ(Stored(101, QStringLiteral("parent_id")), QStringLiteral("100"));
    Select(101);
    drag->StartDrag();
    EXPECT_EQ(drag->DraggedNode(), TObjectID::fromInt(101));
    EXPECT_TRUE(dropOn(104));
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Stored(101, QStringLiteral("parent_id")), QStringLiteral("104"));
    // Only the moved node gets another parent; its child 102 stays attached to 101 and moves
    // along.
    EXPECT_EQ(Stored(102, QStringLiteral("parent_id")), QStringLiteral("101"));
    EXPECT_EQ(view->SelectedNode()->ID(), TObjectID::fromInt(101));

    // The flag is set straight in the table, so the tree is reloaded before the drag looks at the
    // node.
    Direct(QStringLiteral("update tree set is_clone = 1 where tree_id = 103"));
    editor->ReloadTree(TObjectID::fromInt(103));
    Select(103);
    drag->StartDrag();
    // Whether the move was accepted is left unchecked; what counts is the error shown and the
    // unchanged parent.
    dropOn(104);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Запрещено перемещать фильтр.")});
    EXPECT_EQ(Stored(103, QStringLiteral("parent_id")), QStringLiteral("100"));

    // Another user's drag is no drag.
    errors.clear();
    LogInAs(QStringLiteral("ANNA"));
    Select(102);
    drag->StartDrag();
    // For a user who is no administrator StartDrag() notes no node, so the drop that follows has
    // nothing to move.
    EXPECT_TRUE(drag->DraggedNode().isNull());
    EXPECT_FALSE(dropOn(100));
    EXPECT_EQ(Stored(102, QStringLiteral("parent_id")), QStringLiteral("101"));
}

TEST_F(TreeEditTest, PastedIntoItsOwnBranchTheCopyIsCopiedOnce)
{
    // Node 100 is pasted under 102, a node of its own branch, so the copy lands inside the subtree
    // being copied. The nodes to copy must be settled before new ones appear, or the copy would
    // take itself in again and again.
    Select(100);
    editor->CopyTreeClick();
    Select(102);
    editor->PasteTreeClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QList<qint64> copies = Named(QStringLiteral("Касса (copy)"), 102);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("name = 'Касса (copy)'")), 1);
    // Nodes 100 to 103 give four copies; a fifth would mean that the copying had entered its own
    // result.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("name like '%(copy)'")), 4);
}

TEST_F(TreeEditTest, ProcessesFollowTheValuesAndAreBoundToTheNewNodes)
{
    QList<QPair<QString, qint64>> read;
    // The writing hook adds one element for node 101 alone; the reading hook notes the text and
    // the node it is given. The guard is declared after the list that the reading hook refers to,
    // so the hooks are reset before the list goes away.
    TreeProcessXmlHooks().WriteProcesses = [](TDMSession *, TObjectID nodeId, const TXmlNode &tree) {
        if (nodeId == TObjectID::fromInt(101))
            XmlAddElementText(tree, QStringLiteral("process"), QStringLiteral("P101"));
    };
    TreeProcessXmlHooks().ReadProcess = [&](TDMSession *, const TXmlNode &process, TObjectID nodeId) {
        read << qMakePair(process.text(), nodeId.toInt());
    };
    const auto restore = qScopeGuard([] { TreeProcessXmlHooks() = {}; });
    TaskTreeRoot()->LoadSubtree();
    const TXmlNode document = NodeXmlDocument(FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(101)));
    const TXmlNode tree = XmlSelectNode(document, QStringLiteral("/root/tree"));
    QStringList names;
    for (const TXmlNode &child : XmlChildElements(tree))
        names << child.name();
    // Thirteen value elements, Name to ShowToolbar, come before IsClone, so mid(13) starts there.
    // Processes have to stand between the values and the nested nodes.
    EXPECT_EQ(names.mid(13), (QStringList{"IsClone", "process", "tree"}));
    // The nested node 102 has no process, since the writing hook gets the identifier of the node
    // being written and adds nothing for this one.
    EXPECT_EQ(XmlChildElements(XmlSelectNode(tree, QStringLiteral("tree")), QStringLiteral("process")).size(), 0);

    ImportNodeXml(session, XmlSaveToData(document), TObjectID::fromInt(104));
    const qint64 copy = Named(QStringLiteral("ПКО"), 104).value(0);
    ASSERT_NE(copy, 0);
    // A single entry, and its node is the new copy rather than 101: the import passes on the
    // identifier it has just given out, not one from the file.
    EXPECT_EQ(read, (QList<QPair<QString, qint64>>{{QStringLiteral("P101"), copy}}));
}
