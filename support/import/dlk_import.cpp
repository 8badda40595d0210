/*
 * Fetches counterparties and demands from a web service and writes them into the local database.
 * Run drives both imports: it requests a packet, unpacks it into the working folder, passes the
 * XML files there to ImportFile and packs the processed copies into the archive. A TDlkImport
 * subclass supplies the request type, the element names and the writing of one record. Records are
 * matched to local ones mainly by the service's GUID, so a repeated import updates instead of
 * duplicating. Start has to run before the first Import, because it loads the nodes and states
 * that the records are given. One file is one transaction, and an error ends the run with a
 * message to the current user.
 */
#include "import/dlk_import.h"

#include "db/db_schema.h"
#include "desk/dlk_desk.h"
#include "exchange/flow_web_common.h"
#include "fw_context.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_books.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "net/fw_service_client.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"
#include "support_schema.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <memory>

using namespace WebService;

// A unit of its own in a unity build: its helpers keep to this namespace.
namespace DlkImportRun {

const QString OrgsCaption = QStringLiteral("Получение организаций");
const QString DemandsCaption = QStringLiteral("Получение заявок");
// The TreeNum under which State looks up the demand states and creates missing ones.
constexpr int DemandsNode = 19005;

// The organisation parameters a counterparty brings, by code, in the order
// they are written; the first two come from elements of other names.
const QList<QPair<QString, QString>> OrgParams = {
    {QStringLiteral("FULL_NAME"), QStringLiteral("ORGNAME")},
    {QStringLiteral("ADRESS"), QStringLiteral("MAILADDRESS")},
    {QStringLiteral("PHONE"), QStringLiteral("PHONE")},
    {QStringLiteral("FAX"), QStringLiteral("FAX")},
    {QStringLiteral("EMAIL"), QStringLiteral("EMAIL")},
    {QStringLiteral("URL"), QStringLiteral("URL")},
    {QStringLiteral("LOCKED"), QStringLiteral("LOCKED")},
    {QStringLiteral("EDITOR"), QStringLiteral("EDITOR")},
    {QStringLiteral("DATE_EDITED"), QStringLiteral("DATE_EDITED")},
    {QStringLiteral("IS_DELETED"), QStringLiteral("IS_DELETED")},
    {QStringLiteral("DESCRIPTION"), QStringLiteral("DESCRIPTION")},
    {QStringLiteral("VIEW_IN_CLIENTS"), QStringLiteral("VIEW_IN_CLIENTS")},
    {QStringLiteral("IMG_FILE_NAME"), QStringLiteral("IMG_FILE_NAME")},
    {QStringLiteral("AUTHOR"), QStringLiteral("AUTHOR")},
    {QStringLiteral("DATE_CREATED"), QStringLiteral("DATE_CREATED")},
    {QStringLiteral("INFORM_BEFORE"), QStringLiteral("INFORM_BEFORE")},
    {QStringLiteral("DATE_ACTIVE_TO"), QStringLiteral("DATE_ACTIVE_TO")},
    {QStringLiteral("DATE_SERVICE_TO"), QStringLiteral("DATE_SERVICE_TO")},
};

QString Text(const TXmlNode &node, const QString &name)
{
    return XmlGetElementText(node, name);
}

QString Id(const TXmlNode &node)
{
    return XmlGetAttribute(node, QStringLiteral("ID"));
}

// The identifier a record is found again by: a record without one would
// be matched to any local record that has none.
QString RecordId(const TXmlNode &node)
{
    // Trimming serves the test alone; the identifier is returned as received, so lookups and
    // stored values use the same text.
    const QString id = Id(node);
    if (id.trimmed().isEmpty())
        throw Exception(QStringLiteral("Элемент ") + node.name() + QStringLiteral(" не содержит атрибута ID"));
    return id;
}

// Gives the first child of that name, or a null node when there is none, which callers can test
// with isNull.
TXmlNode Child(const TXmlNode &node, const QString &name)
{
    const QList<TXmlNode> found = XmlChildElements(node, name);
    return found.isEmpty() ? TXmlNode() : found.first();
}

// An absent group element gives an empty list, so the loops over offices, users and comments do
// nothing for a record without them.
QList<TXmlNode> Children(const TXmlNode &node, const QString &group, const QString &name)
{
    const TXmlNode parent = Child(node, group);
    return parent.isNull() ? QList<TXmlNode>() : XmlChildElements(parent, name);
}

// Loaded by the filter when found, else a new object; found tells which.
template<class T>
TFWPtr<T> Found(TDMSession *session, const QString &fields, const QVariantList &values, bool *found = nullptr)
{
    // On a miss the caller gets a new, unsaved object whose key fields are not filled in from the
    // filter. A caller that wants the record kept must set those fields and call Save; Org relies
    // on the missing identifier instead.
    TFWPtr<T> object(TFWObject::Create<T>(session));
    const bool loaded = object->LoadByFilterValues(fields, values);
    if (found)
        *found = loaded;
    return object;
}

// Gives a null identifier when the session has no user. The result is passed along with the
// messages on success and on failure.
TObjectID CurrentUserID()
{
    TpdUserGroup *user = SessionUser();
    return user ? user->GetID() : TObjectID();
}

// --- the run ---

// What one procedure imports: its texts and its records.
class TDlkImport
{
public:
    // The session has to be the context's job session: ImportFile opens its transaction on that
    // one, and the records written through m_session are meant to be committed with it.
    explicit TDlkImport(TDMSession *session) : m_session(session) {}
    virtual ~TDlkImport() = default;
    virtual QString Caption() const = 0;
    // Sent to the service as the kind of data requested.
    virtual QString DataType() const = 0;
    virtual QString FailureLine() const = 0;
    // Looked up as "/" plus this name, so a file with another document element is refused before a
    // transaction is opened.
    virtual QString RootName() const = 0;
    // Names the direct children of the root that are passed one by one to Import.
    virtual QString RecordName() const = 0;
    // Before the first file.
    virtual void Start() {}
    // Writes one record element; answers the progress caption.
    virtual QString Import(const TXmlNode &record) = 0;

protected:
    TDMSession *m_session;
};

// An error reply is the service's error element; a Base64 zip packet, an
// empty answer or any other text is data, even when it holds "error".
bool IsErrorReply(const QString &answer)
{
    // Tested before parsing, so a packet is not put through the XML parser.
    if (answer.isEmpty() || IsBase64ZipPacket(answer))
        return false;
    QString reason;
    const TXmlNode document = XmlLoadFromText(answer, &reason);
    // The path matches a document element named error and no deeper one:
    // <DEMANDS><error/></DEMANDS> still counts as data. Text that is not XML gives a null document
    // and is not an error reply either.
    return !document.isNull() && !XmlSelectNode(document, QStringLiteral("/error")).isNull();
}

QString PacketPath(const QString &archive, const QString &transactNum)
{
    // The number names a file of ours.
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    // One to 64 letters, digits, underscores or hyphens are accepted. Slashes and dots are
    // refused, so the name stays inside the archive folder; "15_a" becomes "xml_15_a.zip". An
    // empty number is refused too.
    if (!plainNumber.match(transactNum).hasMatch())
        throw Exception(QStringLiteral("Недопустимый номер пакета \"") + transactNum + QLatin1Char('"'));
    return QDir(LocalFilePath(archive)).filePath(QStringLiteral("xml_") + transactNum + QStringLiteral(".zip"));
}

void WritePacket(const QString &packet, const QString &answer)
{
    // The file is closed when this function returns, so the packet is complete on disk before Run
    // unpacks it.
    QFile file(packet);
    if (!file.open(QIODevice::WriteOnly) || file.write(Base64DecodeBytes(answer.toLatin1())) < 0)
        throw Exception(QStringLiteral("Не удалось записать архив ") + packet);
}

// Imports one file of the working folder in its own transaction; its archive
// copy is kept in copies.
void ImportFile(const TSessionContext &context, TDlkImport &import, const QString &file, const QString &archive,
                QStringList &copies)
{
    QString reason;
    // Parsing and the root check come first, so a broken file fails before the transaction and the
    // wait window are started.
    const TXmlNode document = XmlLoadFromData(ReadFile(file), &reason);
    if (document.isNull())
        throw Exception(QStringLiteral("Файл ") + QFileInfo(file).fileName() +
                        QStringLiteral(" не является документом XML: ") + reason);
    const TXmlNode root = XmlSelectNode(document, QLatin1Char('/') + import.RootName());
    if (root.isNull())
        throw Exception(QStringLiteral("Файл ") + QFileInfo(file).fileName() +
                        QStringLiteral(" не содержит элемента ") + import.RootName());
    TDMSession *job = context.Job();
    // Covers the records of one file: an exception in a record leaves this function before Commit,
    // and the file stays in the working folder because RemoveFile comes after the loop. Files
    // committed earlier in the run are not affected.
    TTransactionGuard transaction(job);
    FlowShowWaitWindow();
    // Hides the wait window when an exception leaves the loop as well, not just at the normal end.
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    const QList<TXmlNode> records = XmlChildElements(root, import.RecordName());
    for (int i = 0; i < records.size(); ++i) {
        const QString caption = import.Import(records.at(i));
        // The percentage counts from the record's index, so three records report 0, 33 and 67. The
        // call after the loop resets the progress.
        Progress(context, caption, int(std::lround(i * 100.0 / records.size())), i);
    }
    Progress(context, QString(), 0, 0);
    const QString copy = QDir(LocalFilePath(archive)).filePath(QFileInfo(file).fileName());
    // The parsed document is saved instead of copying the file, because Import may have added
    // elements to it.
    XmlSaveToFile(document, copy);
    RemoveFile(file);
    copies << copy;
    transaction.Commit();
}

// Returns true after a complete run, also when the service had nothing to send. It returns false
// without a login, with an unreachable service or after an exception; of these, a missing login is
// the one that gives no notice.
bool Run(const TSessionContext &context, const QString &url, const QString &path, TDlkImport &import)
{
    const TServiceAccount account = Account();
    if (account.login.isEmpty())
        return false;
    const TServiceJobGuard running;
    // An unreachable service gives a tray hint and ends here, before the session is touched or a
    // message is written.
    if (!IsUrlReachable(url, 15)) {
        ShowTrayHint(import.Caption(),
                     import.FailureLine() + CRLF + QStringLiteral("Web-сервис ") + url +
                         QStringLiteral(" в настоящий момент не доступен.") + CRLF +
                         QStringLiteral("Повторите попытку позже."),
                     ErrorIcon);
        return false;
    }
    TDMSession *job = context.Job();
    // A background run shows no database dialog: the failure is reported.
    const bool silent = job->SilentErrors;
    job->SilentErrors = true;
    // Placed outside the try block, so the old value comes back after the catch block has
    // finished. The failure message is therefore written with database dialogs still suppressed.
    const auto restore = qScopeGuard([&] { job->SilentErrors = silent; });
    try {
        QString answer;
        QString transactNum;
        CreateServiceClient(url)->GetData(account.login, account.password, import.DataType(), answer, transactNum);
        // Must come before the answer is treated as a packet: an error text would otherwise be
        // decoded from Base64 and written to the archive.
        if (IsErrorReply(answer))
            throw Exception(GetServiceErrorText(answer));
        CheckFolder(path);
        const QString archive = ArchiveFolder();
        import.Start();
        // Both stay empty when the service sends nothing; the repacking below tests packet to see
        // whether there is an archive to replace.
        QString packet;
        QString key;
        if (!answer.isEmpty()) {
            // Read at run time, never kept: the archives' password.
            key = PacketKey(QStringLiteral("SN2"), QStringLiteral("Ключ2"));
            // The path is built first, so an unacceptable packet number stops the run before a
            // file is written.
            packet = PacketPath(archive, transactNum);
            WritePacket(packet, answer);
            UnpackPacket(packet, path, key);
            StampFiles(path, 1);
        }
        QStringList copies;
        // Goes through the folder's files, not a list of what was just unpacked. A file left by a
        // failed run is therefore tried again, even if this answer was empty.
        for (const QString &file : XmlFiles(path))
            ImportFile(context, import, file, archive, copies);
        // The received packet is replaced under the same name and with the same key by an archive
        // of the processed documents. With no processed files it is simply removed.
        if (!packet.isEmpty() && QFileInfo::exists(packet)) {
            RemoveFile(packet);
            if (!copies.isEmpty())
                ZipFileList(packet, copies, key);
        }
        for (const QString &copy : std::as_const(copies))
            RemoveFile(copy);
        return true;
    } catch (const Exception &e) {
        // By now the failed file's guard has been unwound, so the message needs a transaction of
        // its own; written inside the file's, it would be lost along with the records.
        TTransactionGuard notice(job);
        SendKorvelMessage(import.Caption(), QStringLiteral("Ошибка ") + e.message(), 1, 0, TDateTime::Now(),
                          CurrentUserID());
        notice.Commit();
        return false;
    }
}

// --- counterparties ---

class TContragentsImport : public TDlkImport
{
public:
    using TDlkImport::TDlkImport;
    QString Caption() const override { return OrgsCaption; }
    QString DataType() const override { return QStringLiteral("GetContragents"); }
    QString FailureLine() const override { return QStringLiteral("Ошибка получение организаций."); }
    QString RootName() const override { return QStringLiteral("CONTRAGENTS"); }
    QString RecordName() const override { return QStringLiteral("CONTRAGENT"); }

    // Loads what the records of the run share, so the tree nodes and the state are not looked up
    // again for each counterparty.
    void Start() override
    {
        m_root.reset(TpdOrgTree::CreateRoot(m_session));
        m_web.reset(TFWObject::Create<TpdOrgTree>(m_session));
        // Resetting the pointer turns "not found" into null, which Import tests before it makes
        // the second link.
        if (!m_web->LoadByKeyValue(QStringLiteral("Web")))
            m_web.reset();
        // Without such a condition the identifier is null, and new records are saved with no
        // state.
        TpdCondition *state = TpdCondition::GetForNsiImport(m_session, 0);
        m_state = state ? state->GetID() : TObjectID();
    }

    QString Import(const TXmlNode &record) override
    {
        const QString guid = RecordId(record);
        bool found = false;
        auto org = Found<TpdOrg>(m_session, QStringLiteral("GUID"), {guid}, &found);
        org->SetGUID(guid);
        org->SetName(Text(record, QStringLiteral("NAME")));
        org->SetKod(Text(record, QStringLiteral("CODE")));
        // Saved before the rest because parameters, tree links and offices refer to the
        // organisation by its identifier, which a new one needs first.
        org->Save();
        // The first name of a pair is the XML element and the second the parameter code, so the
        // text of FULL_NAME is written to ORGNAME.
        for (const auto &param : OrgParams)
            WriteParam(org.get(), param.second, Text(record, param.first));
        // Root link, Web link and state belong to a first import. An update leaves them as they
        // are, so a state changed locally survives the next run.
        if (!found) {
            if (!m_root->GetID().isNull())
                Link(org->GetID(), m_root->GetID());
            // Without a node "Web" the root link is the only one.
            if (m_web)
                Link(org->GetID(), m_web->GetID());
            org->SetConditionID(m_state);
            org->Save();
        }
        // Unlike the links above, the group is linked on updates too, so a counterparty that gains
        // a group later still gets its place in the tree.
        const QString group = Text(record, QStringLiteral("GROUPS"));
        if (!group.isEmpty())
            LinkGroup(org->GetID(), group);
        for (const TXmlNode &office : Children(record, QStringLiteral("OFFICES"), QStringLiteral("OFFICE")))
            ImportOffice(org->GetID(), office);
        const QString subject =
            found ? QStringLiteral("Обновление организации ") : QStringLiteral("Добавление организации ");
        SendKorvelMessage(subject,
                          org->Name() +
                              (found ? QStringLiteral(" успешно обновлена.") : QStringLiteral(" успешно загружена.")),
                          0, 0, TDateTime::Now(), CurrentUserID());
        return subject + org->Name();
    }

private:
    // The open value of the parameter is rewritten, or a value appended.
    void WriteParam(TpdOrg *org, const QString &code, const QString &text)
    {
        // Closed values are passed over and stay unchanged. Codes are compared without regard to
        // case, and the first open match ends the search.
        TpdOrgParamsValuesList *values = org->GetParamsValues();
        for (int i = 0; i < values->GetCount(); ++i) {
            TpdOrgParamsValues *row = values->Item(i);
            if (row->IsClosed() == 0 && row->ParamKod().compare(code, Qt::CaseInsensitive) == 0) {
                row->SetFvalue(text);
                row->Save();
                return;
            }
        }
        TFWPtr<TpdOrgParams> param(TPDObject::CreateByKeyValue<TpdOrgParams>(m_session, code));
        // An unknown code stops the import of the whole file. The definitions from
        // ParamDefinitionRows, added at registration, have to be in the database for this lookup
        // to succeed.
        if (param->GetID().isNull())
            throw Exception(QStringLiteral("Не найден параметр организации с кодом ") + code);
        auto *row = static_cast<TpdOrgParamsValues *>(values->Append());
        row->SetOrgId(org->GetID());
        row->SetOrgParamsId(param->GetID());
        row->SetFvalue(text);
        row->Save();
    }

    // Looks for the pair first, so linking an organisation again to the same node saves the
    // existing link instead of adding another.
    void Link(TObjectID org, TObjectID tree)
    {
        auto link = Found<TpdOrgTreeRef>(m_session, QStringLiteral("OrgID;TreeID"),
                                         {QVariant::fromValue(org), QVariant::fromValue(tree)});
        link->SetOrgID(org);
        link->SetTreeID(tree);
        link->Save();
    }

    void LinkGroup(TObjectID org, const QString &name)
    {
        TFWPtr<TpdOrgTree> node(TFWObject::Create<TpdOrgTree>(m_session));
        if (!node->LoadByKeyValue(name)) {
            // The group's name becomes both code and name of the new node. The node is saved
            // before Link needs its identifier.
            node->SetKod(name);
            node->SetName(name);
            // Under the root: a second node without a parent would be a
            // second root of the tree.
            if (!m_root->GetID().isNull())
                node->SetParentID(m_root->GetID());
            node->Save();
        }
        Link(org, node->GetID());
    }

    void ImportOffice(TObjectID org, const TXmlNode &office)
    {
        const QString guid = RecordId(office);
        auto pdr = Found<TpdDlkClientPdr>(m_session, QStringLiteral("GUID"), {guid});
        pdr->SetOrgId(org);
        pdr->SetGUID(guid);
        pdr->SetName(Text(office, QStringLiteral("NAME")));
        pdr->SetKod(Text(office, QStringLiteral("CODE")));
        // The office's own text is kept as a list with one entry per line.
        pdr->SetParams(office.text().split(QLatin1Char('\n')));
        // Set on each import, also for an existing office, whereas an organisation gets its state
        // when first added.
        pdr->SetConditionID(m_state);
        // The office must have its identifier before its users are written, since they refer to
        // it.
        pdr->Save();
        for (const TXmlNode &user : Children(office, QStringLiteral("USERS"), QStringLiteral("USER")))
            ImportUser(pdr.get(), user);
    }

    void ImportUser(TpdDlkClientPdr *pdr, const TXmlNode &user)
    {
        const QString guid = RecordId(user);
        auto employee = Found<TpdDlkClientEmployes>(m_session, QStringLiteral("GUID"), {guid});
        // The organisation is taken from the office, so a user and his office agree on it, and a
        // user who has moved follows his new office.
        employee->SetOrgId(pdr->OrgId());
        employee->SetDlkClientPdrId(pdr->GetID());
        employee->SetGUID(guid);
        employee->SetUserLoginWeb(Text(user, QStringLiteral("NAME")));
        employee->SetUserPassWeb(Text(user, QStringLiteral("PASS")));
        // The parts are joined as last, first and second name. Trimming removes the space left at
        // an end when the first or last part is missing.
        employee->SetFioUser((Text(user, QStringLiteral("LAST_NAME")) + QLatin1Char(' ') +
                              Text(user, QStringLiteral("FIRST_NAME")) + QLatin1Char(' ') +
                              Text(user, QStringLiteral("SECOND_NAME")))
                                 .trimmed());
        employee->SetTel(Text(user, QStringLiteral("PHONE")));
        const QString local = Text(user, QStringLiteral("EMAIL_LOC"));
        // EMAIL_LOC has priority; EMAIL is used when it is empty.
        employee->SetEMail(local.isEmpty() ? Text(user, QStringLiteral("EMAIL")) : local);
        employee->SetUserLoginC(Text(user, QStringLiteral("CLIENT_LOGIN")));
        employee->SetUserPassC(Text(user, QStringLiteral("CLIENT_PASSWORD")));
        employee->SetIpAdr(Text(user, QStringLiteral("CONNECT_INFO")));
        employee->SetConditionID(m_state);
        employee->Save();
    }

    // Filled by Start. It may lack an identifier, so its users test GetID before linking or
    // setting a parent.
    TFWPtr<TpdOrgTree> m_root;
    // Null when the tree has no node "Web".
    TFWPtr<TpdOrgTree> m_web;
    TObjectID m_state;
};

// --- demands ---

class TDemandsImport : public TDlkImport
{
public:
    using TDlkImport::TDlkImport;
    QString Caption() const override { return DemandsCaption; }
    QString DataType() const override { return QStringLiteral("GetDemands"); }
    QString FailureLine() const override { return QStringLiteral("Ошибка получение заявок."); }
    QString RootName() const override { return QStringLiteral("DEMANDS"); }
    QString RecordName() const override { return QStringLiteral("DEMAND"); }

    void Start() override
    {
        // If no closed state is configured, the identifier is null and Import skips no demand.
        m_closed = ConstTextToId(GetUserOrConstStr(QStringLiteral("DLK_DEMAND_CONDITION_CLOSED_ID")));
        m_process = ConstTextToId(GetUserOrConstStr(QStringLiteral("DLK_DEMAND_DOC_FLOW_PROC_ID")));
    }

    QString Import(const TXmlNode &record) override
    {
        // Absent references are added empty, so the archived copy has them too.
        for (const char *name :
             {"PARTITIONS", "BASE_NSI_DEMAND_STATUSES", "BASE_NSI_PROJECT", "SENDER_ORG", "SENDER_OFFICE_NAME"})
            if (Child(record, QLatin1String(name)).isNull())
                XmlAddElement(record, QLatin1String(name));
        const QString guid = RecordId(record);
        bool found = false;
        auto demand = Found<TpdDlkDemandDoc>(m_session, QStringLiteral("Guid"), {guid}, &found);
        // A demand closed here is left entirely alone, comments included, even if the service
        // sends newer data. The empty caption is what ImportFile then shows as progress.
        if (found && !m_closed.isNull() && demand->ConditionID() == m_closed)
            return QString();
        // Loaded before the logins of recipient and comment authors are resolved, because Employee
        // searches this list.
        m_users.reset(TpdUserGroupList::CreateEvery(m_session));
        demand->SetGuid(guid);
        demand->SetDBody(Text(record, QStringLiteral("TEXT")));
        demand->SetDat(DlkServiceDate(Text(record, QStringLiteral("DATE_CREATED"))));
        bool number = false;
        // A numeric identifier doubles as the demand's number: "12345" gives 12345, while "a-17"
        // gives 0.
        const double num = guid.toDouble(&number);
        demand->SetNum(number ? num : 0);
        demand->SetFlowProcessInID(m_process);
        demand->SetProcessStatusID(TObjectID::fromInt(5));
        demand->SetInfo(Text(record, QStringLiteral("DESCRIPTION")));
        // The first save gives a new demand the identifier its comments refer to; the references
        // set after it are stored by the second save below.
        demand->Save();
        demand->SetBaseNsiPartitionID(BaseNsi(QStringLiteral("DLK_PARTITIONS"), Child(record, "PARTITIONS")));
        // The element names are easily confused: BASE_NSI_DEMAND_STATUSES supplies the priority,
        // BASE_NSI_DEMAND_STATES the state.
        demand->SetBaseNsiPriorityID(
            BaseNsi(QStringLiteral("DLK_PRIORITY"), Child(record, QStringLiteral("BASE_NSI_DEMAND_STATUSES"))));
        demand->SetConditionID(State(Text(record, QStringLiteral("BASE_NSI_DEMAND_STATES"))));
        demand->SetTaskId(Task(Child(record, QStringLiteral("BASE_NSI_PROJECT"))));
        // Resolved before the office, because an office created by Pdr is assigned to this
        // organisation.
        const TObjectID org = Org(Id(Child(record, QStringLiteral("SENDER_ORG"))));
        demand->SetOrgId(org);
        const TObjectID pdr = Pdr(Text(record, QStringLiteral("SENDER_OFFICE_NAME")), org);
        demand->SetDlkClientPdrId(pdr);
        const TObjectID recipient = Employee(Text(record, QStringLiteral("RECIPIENT_USER_NAME")));
        // An empty or unknown login keeps the employee the demand already has.
        if (!recipient.isNull())
            demand->SetEmployesID(recipient);
        demand->SetDlkClientEmployesId(Author(Text(record, QStringLiteral("AUTHOR")), pdr));
        const QList<TXmlNode> comments = Children(record, QStringLiteral("COMMENTS"), QStringLiteral("COMMENT"));
        for (int j = 0; j < comments.size(); ++j)
            ImportComment(demand->GetID(), j, comments.at(j));
        // Has to follow the comments, since the dates are taken from the demand's lines.
        RaiseDates(demand.get());
        demand->RecalcManHoursFact();
        demand->Save();
        // Converted to a whole number so that the text shows no fraction or exponent.
        const QString number_ = QString::number(qint64(demand->Num()));
        const QString title = found ? QStringLiteral("Обновление заявки ") : QStringLiteral("Добавление заявки ");
        ShowTrayHint(title,
                     number_ + (found ? QStringLiteral(" успешно обновлена.") : QStringLiteral(" успешно загружена.")),
                     InfoIcon);
        return title + number_;
    }

private:
    // A member named Child hides the namespace function within this class, so both argument types
    // need a forwarding overload; the qualified name keeps the call from returning to the member.
    TXmlNode Child(const TXmlNode &node, const char *name) const
    {
        return DlkImportRun::Child(node, QLatin1String(name));
    }
    TXmlNode Child(const TXmlNode &node, const QString &name) const { return DlkImportRun::Child(node, name); }

    // A record of the base reference book found by its GUID, named by the
    // element's text; none for an element without an identifier.
    TObjectID BaseNsi(const QString &table, const TXmlNode &element)
    {
        // Table and GUID together form the key, so the same GUID in two reference books gives two
        // records. A renamed entry takes its new name from the element on the next import.
        const QString guid = Id(element);
        if (guid.isEmpty())
            return TObjectID();
        auto record = Found<TpdFormBaseNsi>(m_session, QStringLiteral("TableName;GUID"), {table, guid});
        record->SetTableName(table);
        record->SetGUID(guid);
        record->SetName(element.text());
        record->Save();
        return record->GetID();
    }

    TObjectID State(const QString &name)
    {
        if (name.isEmpty())
            return TObjectID();
        auto state = Found<TpdCondition>(m_session, QStringLiteral("TypeObject.ValueIndex;TreeNum;Name"),
                                         {0, DemandsNode, name});
        // States are matched by name within the demand node. A found one is used unchanged; a
        // missing one is created, so a new state of the service needs no preparation here.
        if (state->GetID().isNull()) {
            state->SetName(name);
            state->SetTreeNum(DemandsNode);
            state->Save();
        }
        return state->GetID();
    }

    // Finds or creates the task by its GUID and renames it to the element's text; an element
    // without an identifier gives no task.
    TObjectID Task(const TXmlNode &element)
    {
        const QString guid = Id(element);
        if (guid.isEmpty())
            return TObjectID();
        auto task = Found<TpdTask>(m_session, QStringLiteral("GUID"), {guid});
        task->SetGUID(guid);
        task->SetName(element.text());
        task->Save();
        return task->GetID();
    }

    TObjectID Org(const QString &guid)
    {
        if (guid.isEmpty())
            return TObjectID();
        // Nothing is created here: an organisation not yet imported gives a null identifier, and
        // the demand stays without one. Counterparties should therefore be imported before
        // demands.
        return Found<TpdOrg>(m_session, QStringLiteral("GUID"), {guid})->GetID();
    }

    TObjectID Pdr(const QString &name, TObjectID org)
    {
        if (name.isEmpty())
            return TObjectID();
        auto pdr = Found<TpdDlkClientPdr>(m_session, QStringLiteral("Name"), {name});
        // An existing office keeps its organisation; the one passed in is used for a new office.
        if (pdr->GetID().isNull()) {
            pdr->SetName(name);
            pdr->SetOrgId(org);
            pdr->Save();
        }
        return pdr->GetID();
    }

    // The employee of the last user or group with that service login.
    TObjectID Employee(const QString &login)
    {
        // Stays null for an empty or unknown login, which callers take as leave the field alone.
        TObjectID employee;
        if (login.isEmpty())
            return employee;
        for (int i = 0; i < m_users->GetCount(); ++i) {
            auto *user = static_cast<TpdUserGroup *>(m_users->GetItem(i));
            if (user->ServerLogin().compare(login, Qt::CaseInsensitive) == 0)
                employee = user->MolID();
        }
        return employee;
    }

    // Finds or creates the client employee by web login. With an office known, his organisation is
    // taken from it; without one, the organisation is left unchanged while the office reference is
    // cleared.
    TObjectID Author(const QString &login, TObjectID pdrId)
    {
        if (login.isEmpty())
            return TObjectID();
        auto author = Found<TpdDlkClientEmployes>(m_session, QStringLiteral("UserLoginWeb"), {login});
        author->SetUserLoginWeb(login);
        if (!pdrId.isNull()) {
            TFWPtr<TpdDlkClientPdr> pdr(TPDObject::CreateById<TpdDlkClientPdr>(m_session, pdrId));
            author->SetOrgId(pdr->OrgId());
        }
        author->SetDlkClientPdrId(pdrId);
        author->Save();
        return author->GetID();
    }

    void ImportComment(TObjectID demand, int j, const TXmlNode &comment)
    {
        const QString guid = RecordId(comment);
        auto line = Found<TpdDlkDemandLine>(m_session, QStringLiteral("GUID"), {guid});
        line->SetDocId(demand);
        line->SetGUID(guid);
        // Positions follow the order in the file and start at 1, so they are renumbered on each
        // import.
        line->SetNumPoz(j + 1);
        line->SetWorkInfo(Text(comment, QStringLiteral("TEXT")));
        line->SetManHoursPlan(DlkServiceHours(Text(comment, QStringLiteral("WORK_TIME_PLAN"))));
        line->SetManHoursFact(DlkServiceHours(Text(comment, QStringLiteral("WORK_TIME_FACT"))));
        const TDateTime dat = DlkServiceDate(Text(comment, QStringLiteral("DATE_CREATED")));
        line->SetDat(dat);
        // Set before the attempt, so the value survives when the conversion throws. The creation
        // date above has no such fallback: if it is broken, the exception stops the whole file.
        TDateTime work = dat;
        try {
            work = DlkServiceDate(Text(comment, QStringLiteral("DATE_WORK")));
        } catch (const Exception &) {
            // A missing or broken working date is the comment's own date.
        }
        line->SetDatFact(work);
        line->SetDatPlan(dat);
        const TObjectID author = Employee(Text(comment, QStringLiteral("AUTHOR")));
        if (!author.isNull())
            line->SetEmployesId(author);
        line->Save();
    }

    // Moves the demand's dates forward, not back. Planned for day 5 with lines for days 3 and 9,
    // it becomes day 9; with lines for days 1 and 2 it stays at day 5.
    static void RaiseDates(TpdDlkDemandDoc *demand)
    {
        TpdFlowLineDatNumList *lines = demand->GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdDlkDemandLine *>(lines->GetItem(i));
            if (line->DatPlan() > demand->DatPlan())
                demand->SetDatPlan(line->DatPlan());
        }
        // The actual date is raised separately, because the latest planned and the latest actual
        // date may come from different lines.
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdDlkDemandLine *>(lines->GetItem(i));
            if (line->DatFact() > demand->DatFact())
                demand->SetDatFact(line->DatFact());
        }
    }

    TObjectID m_closed;
    TObjectID m_process;
    TFWPtr<TpdUserGroupList> m_users;
};

// The parameter definitions the counterparties bring that a new database
// does not have yet (ORGNAME, MAILADDRESS and EMAIL come with the
// organisations' own rows): texts, attached to no group.
QString ParamDefinitionRows()
{
    // Row order matters: identifier and order number are computed from the position, so a row
    // inserted in the middle would change those after it. Additions belong at the end.
    const QList<QPair<const char *, const char *>> rows = {
        {"PHONE", "Телефон"},
        {"FAX", "Факс"},
        {"URL", "Сайт"},
        {"LOCKED", "Заблокирована"},
        {"EDITOR", "Изменил"},
        {"DATE_EDITED", "Дата изменения"},
        {"IS_DELETED", "Удалена"},
        {"DESCRIPTION", "Описание"},
        {"VIEW_IN_CLIENTS", "Показывать в клиентах"},
        {"IMG_FILE_NAME", "Файл изображения"},
        {"AUTHOR", "Автор"},
        {"DATE_CREATED", "Дата создания"},
        {"INFORM_BEFORE", "Предупреждать за"},
        {"DATE_ACTIVE_TO", "Активна до"},
        {"DATE_SERVICE_TO", "Обслуживание до"},
    };
    QString script;
    int n = 0;
    for (const auto &row : rows) {
        ++n;
        // For the first row n is 1, giving identifier -1450201 and order number 101; the fifteenth
        // gets -1450215 and 115.
        script += QStringLiteral("INSERT INTO org_params (org_params_id, owner, changetime, kod, name_rus, fl_close, "
                                 "num_for_kod, order_num, type_edit, fl_readonly, fl_composite) VALUES (%1, "
                                 "'ADMINISTRATOR', CURRENT_TIMESTAMP, '%2', '%3', 0, 0, %4, 11, 0, 0);\n")
                      .arg(-1450200 - n)
                      .arg(QString::fromUtf8(row.first), QString::fromUtf8(row.second))
                      .arg(100 + n);
    }
    return script;
}

} // namespace DlkImportRun

// Tries the formats in turn and takes the first that fits. The H form admits a one-digit hour such
// as 9:07:00, the third a time without seconds. A date alone is accepted last; other text,
// including an empty one, throws.
TDateTime DlkServiceDate(const QString &text)
{
    const QString value = text.trimmed();
    for (const char *format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy hh:mm"}) {
        const QDateTime dt = QDateTime::fromString(value, QLatin1String(format));
        if (dt.isValid())
            return TDateTime::fromQDateTime(dt);
    }
    const QDate date = QDate::fromString(value, QStringLiteral("dd.MM.yyyy"));
    if (date.isValid())
        return TDateTime::fromDate(date);
    throw Exception(QLatin1Char('\'') + text + QStringLiteral("' не является правильной датой и временем"));
}

double DlkServiceHours(const QString &text)
{
    QString value = text;
    value.remove(QRegularExpression(QStringLiteral("\\s")));
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double hours = value.toDouble(&ok);
    return ok && std::isfinite(hours) ? hours : 0;
}

// The unused parameters belong to the signature that RegisterProc takes. The import object lives
// for one call, so no nodes or states carry over to the next run.
bool GetContragents(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    DlkImportRun::TContragentsImport import(context.Job());
    return DlkImportRun::Run(context, url, path, import);
}

// Differs from GetContragents in the import class alone; the run itself is shared.
bool GetDemands(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    Q_UNUSED(userGroupID);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    DlkImportRun::TDemandsImport import(context.Job());
    return DlkImportRun::Run(context, url, path, import);
}

void RegisterDlkImportProcedures()
{
    // Registers the rows that WriteParam depends on, placed by its order number after
    // SupportDataOrder.
    RegisterSchemaScript(QStringLiteral("support.import.data"), SupportDataOrder + 3,
                         DlkImportRun::ParamDefinitionRows());
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.9$");
    // The registered name is the key of the procedure in the registry; the caption is the same
    // text that heads its hints and messages.
    registry->RegisterProc(QStringLiteral("GetContragents"), &GetContragents, DlkImportRun::OrgsCaption,
                           &TPDObject::Class(), revision);
    registry->RegisterProc(QStringLiteral("GetDemands"), &GetDemands, DlkImportRun::DemandsCaption, &TPDObject::Class(),
                           revision);
}
