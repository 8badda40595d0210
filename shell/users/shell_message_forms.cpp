/*
 * Builds two list forms over the stored messages and their recipient rows, plus a dialog for one
 * message. Each list constructor binds its data classes first, then declares the fields reached
 * through references, and AddColumns lays out the grid before later calls look columns up by field
 * name. Viewing, editing and inserting in the journal all go through Operations, which ties the
 * list to the dialog. Sending runs from the action through SendExecute to SendMessageToAddressee,
 * which writes recipient rows and leaves the commit to its caller. RegisterShellMessageForms makes
 * both lists known by class name and supplies their task-tree nodes.
 */
#include "users/shell_message_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_operations.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "users/shell_messages.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"
#include "../public/shell_users.h"
#include "fw_unit_of_work.h"

#include <QAction>
#include <QFormLayout>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

namespace {

// Tree number handed to each user pick here: the dialog's addressee field and the name columns of
// both lists.
constexpr int UsersBook = 6060;
// All users and groups of the users' book.
constexpr int AllUsersAndGroupsList = 4;

// One row of a column table. The pointers are kept as given, so they must outlive the AddColumns
// call; string literals do.
struct TColumnDef
{
    // Read as UTF-8, since the captions are Cyrillic; the field name below is read as Latin-1 and
    // must stay plain ASCII.
    const char *caption;
    const char *field;
    // Zero-based position in the band list given to AddColumns; in the journal 1 means
    // "Сообщения".
    int band;
    bool visible;
};

// The bands by caption and the columns placed in them; addColumn designs a
// column of the form.
void AddColumns(TGridView *grid, const std::function<int(const QString &, const QString &)> &addColumn,
                const QStringList &bands, std::initializer_list<TColumnDef> columns)
{
    // Only the missing bands are added, so a grid that already has one gets one more for a list of
    // two. The next loop then captions old and new bands alike.
    for (int i = grid->BandCount(); i < bands.size(); ++i)
        grid->AddBand(TGridBand{});
    for (int i = 0; i < bands.size(); ++i) {
        TGridBand band = grid->Band(i);
        band.Caption = bands.at(i);
        grid->SetBand(i, band);
    }
    for (const TColumnDef &def : columns) {
        const QString field = QString::fromLatin1(def.field);
        // The index returned here is good only until MoveColumn, which may shift positions. The
        // column is therefore found again by field name before its visibility is set.
        const int column = addColumn(QString::fromUtf8(def.caption), field);
        grid->MoveColumn(column, def.band);
        const int placed = grid->FindColumn(field);
        TGridColumn value = grid->Column(placed);
        // A column with false here still exists in the grid with its field; it just starts hidden.
        value.Visible = def.visible;
        grid->UpdateColumn(placed, value);
    }
    // The row number heads the band "№".
    TGridColumn number = grid->Column(0);
    // Column 0 is renamed only if it really is the row number; otherwise it keeps its caption.
    if (number.Kind == TGridColumnKind::RowNumber) {
        number.Caption = QStringLiteral("п/п");
        grid->UpdateColumn(0, number);
    }
}

} // namespace

// The null identifier is tested before UserGet, so a message without an addressee returns 0
// without resolving the reference. Group members are taken as listed, with no filter on kind or
// deletion, which is why the member count equals the rows written: a group of three gives three
// rows and 3, an empty group gives 0.
int SendMessageToAddressee(TpdKorvelMessage *message)
{
    TDMSession *session = message->GetSession();
    TpdUserGroup *addressee = message->UserGetId().isNull() ? nullptr : message->UserGet();
    if (!addressee || !addressee->HasID())
        return 0;
    if (!addressee->IsGroup()) {
        // A user addressee reads the message himself, as the engine's
        // sender has it.
        AddMessageRecipient(session, message->GetID(), addressee->GetID());
        return 1;
    }
    TpdUserGroupList *members = addressee->Members();
    for (int i = 0; i < members->GetCount(); ++i)
        AddMessageRecipient(session, message->GetID(), members->GetItem(i)->GetID());
    return members->GetCount();
}

// --- the dialog ---

TFormKorvelMessageDlg::TFormKorvelMessageDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Сообщения"));
    auto *layout = new QFormLayout(ClientArea());
    auto addEdit = [this, layout](const QString &caption, const QString &field) {
        auto *edit = new TqrbcxDBEdit(ClientArea());
        // Object names are "ed" plus the field without dots, so "FilePath" becomes "edFilePath"
        // and a dotted path would still give a plain name.
        edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        layout->addRow(caption, edit);
        return edit;
    };
    addEdit(QStringLiteral("Дата"), QStringLiteral("Dat"));
    addEdit(QStringLiteral("Описание"), QStringLiteral("Info"));
    auto *sign = new TqrbcxDBCheckEdit(ClientArea());
    sign->setObjectName(QStringLiteral("edSign"));
    sign->SetDataSource(DatasetHead());
    sign->SetDataField(QStringLiteral("Sign"));
    layout->addRow(QStringLiteral("Обработать"), sign);
    addEdit(QStringLiteral("Файл"), QStringLiteral("FilePath"));
    // The edit shows the name through the UserGet reference, but a choice is stored in UserGetId;
    // the two fields have to stay paired.
    m_addressee = new TqrbcxDBButtonEdit(ClientArea());
    m_addressee->setObjectName(QStringLiteral("edUserGet"));
    m_addressee->SetDataSource(DatasetHead());
    m_addressee->SetDataField(QStringLiteral("UserGet.Name"));
    m_addressee->SetSelectFieldID(QStringLiteral("UserGetId"));
    m_addressee->SelectTreeNum = UsersBook;
    m_addressee->SelectPDListNum = AllUsersAndGroupsList;
    // The whole record follows the new addressee.
    m_addressee->SetSelectFieldRefresh(QStringLiteral("*"));
    layout->addRow(QStringLiteral("Кому"), m_addressee);
    m_content = new TqrbcxDBMemo(ClientArea());
    m_content->setObjectName(QStringLiteral("edContent"));
    m_content->SetDataSource(DatasetHead());
    m_content->SetDataField(QStringLiteral("Content"));
    // setPlainText fires textChanged again from inside this handler. The nested call finds exactly
    // 2000 characters and does nothing, so the recursion ends there. Pasting 2100 characters keeps
    // the first 2000. The limit is the width of the CONTENT column and must change together with
    // it.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        // Up to the column's 2000 characters.
        const QString text = m_content->toPlainText();
        if (text.size() > 2000) {
            QTextCursor cursor = m_content->textCursor();
            m_content->setPlainText(text.left(2000));
            // Replacing the text would otherwise leave the caret at the start; textCursor returned
            // a copy, so the move takes effect only through setTextCursor.
            cursor.movePosition(QTextCursor::End);
            m_content->setTextCursor(cursor);
        }
    });
    layout->addRow(QStringLiteral("Содержание "), m_content);
}

// --- the journal ---

TFormKorvelMessage::TFormKorvelMessage(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelMessage::Class());
    ListController().SetListClass(&TpdKorvelMessageList::Class());
    setWindowTitle(QStringLiteral("Журнал сообщений"));
    // "UserGet.Name" is a path through a reference and not a property of the message class, so it
    // is declared by name beside the class's own properties.
    DeclareListFields(ListController().Dataset(), &TpdKorvelMessage::staticMetaObject,
                      {QStringLiteral("UserGet.Name")});
    const auto addColumn = [this](const QString &caption, const QString &field) {
        return AddDesignedColumn(caption, field);
    };
    AddColumns(Grid(), addColumn, {QStringLiteral("№"), QStringLiteral("Сообщения")},
               {{"Тип", "Gtype", 1, true},
                {"Дата", "Dat", 1, true},
                {"Кому", "UserGet.Name", 1, true},
                {"Описание", "Info", 1, true},
                {"Обработать", "Sign", 1, true},
                {"Прочитать", "DatProc", 1, true},
                {"Присоединенный файл", "FilePath", 1, true},
                {"Изменено", "ChangeTime", 1, true},
                {"Содержание", "Content", 1, true},
                {"Владелец", "Owner", 1, false},
                {"ID", "ID", 1, false}});
    // The kind as its picture with its description, the processing flag as a check.
    const QStyle::StandardPixmap kindPictures[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical,
                                                   QStyle::SP_MessageBoxWarning, QStyle::SP_DialogApplyButton};
    // The picture order is part of the mapping below: the last number of each item is a position
    // in this list. A Gtype of 2 reads "Warning" and shows the third picture, the warning icon. A
    // new kind needs both an item and a picture.
    QList<QIcon> kindImages;
    for (const QStyle::StandardPixmap picture : kindPictures)
        kindImages << style()->standardIcon(picture);
    Grid()->SetImages(kindImages);
    const int kind = Grid()->FindColumn(QStringLiteral("Gtype"));
    // Column settings are changed on a local copy and reach the grid only through UpdateColumn.
    TGridColumn kindColumn = Grid()->Column(kind);
    kindColumn.Kind = TGridColumnKind::Image;
    kindColumn.Items = {{0, QStringLiteral("Info"), 0},
                        {1, QStringLiteral("Error"), 1},
                        {2, QStringLiteral("Warning"), 2},
                        {3, QStringLiteral("OK"), 3}};
    Grid()->UpdateColumn(kind, kindColumn);
    const int sign = Grid()->FindColumn(QStringLiteral("Sign"));
    TGridColumn signColumn = Grid()->Column(sign);
    signColumn.Kind = TGridColumnKind::Check;
    Grid()->UpdateColumn(sign, signColumn);
    PickOnGridButton(this, Grid()->FindColumn(QStringLiteral("UserGet.Name")), UsersBook, QStringLiteral("UserGetId"),
                     QStringLiteral("UserGet.Name"));
    // With no current record, as in an empty journal, the view command does nothing.
    OnViewRecord = [this] {
        if (ListController().CurrentObject())
            Operations()->ViewRecord();
    };
    // One action serves both toolbar and menu, so disabling it disables both entries. Either place
    // may be absent, hence the two tests below.
    m_send = new QAction(QStringLiteral("Отправить сообщение"), this);
    m_send->setObjectName(QStringLiteral("btSend"));
    connect(m_send, &QAction::triggered, this, [this] { Guarded([this] { SendExecute(); }); });
    if (ToolButtonsPanel())
        ToolButtonsPanel()->addAction(m_send);
    if (MainMenu())
        MainMenu()->addAction(m_send);
}

// Defined here because the header only forward-declares TOperationsDlg, and destroying the
// unique_ptr member needs the complete type.
TFormKorvelMessage::~TFormKorvelMessage() = default;

// The holder m_operations is passed on each call, so the view, edit and insert commands share the
// same dialog operations.
TOperationsDlg *TFormKorvelMessage::Operations()
{
    return ListOperations(m_operations, this, TFormKorvelMessageDlg::Class());
}

// The record commands go through the message dialog.
class TFormKorvelMessage::TBehaviour : public TFormBehaviour<TFormKorvelMessage, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void EditRecord() override { ListEditCommand(&Owner(), Owner().Operations()); }
    void InsertRecord(bool copy) override { ListInsertCommand(&Owner(), Owner().Operations(), copy); }
};

// Replaces the standard list behaviour with the nested class above; without it, editing and
// inserting would bypass Operations.
std::unique_ptr<TListBehaviour> TFormKorvelMessage::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormKorvelMessage::SendExecute()
{
    // The cast yields null both when no record is current and when the object is of another class;
    // the command then ends silently.
    auto *message = dynamic_cast<TpdKorvelMessage *>(ListController().CurrentObject());
    if (!message)
        return;
    // The rows are written inside RunSave with the list's own AutoCommit setting. The confirmation
    // follows it, so an exception leaving RunSave suppresses the text.
    RunSave(message->GetSession(), ListController().AutoCommit(), [message] { SendMessageToAddressee(message); });
    ShowMsg(QStringLiteral("Сообщение отправлено."));
}

// --- the history ---

TFormMessageRecipient::TFormMessageRecipient(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelMessageRecipient::Class());
    ListController().SetListClass(&TpdKorvelMessageRecipientList::Class());
    setWindowTitle(QStringLiteral("История сообщений"));
    // All three paths go through the row's two references: the reader's name, and the content and
    // title of the message it belongs to.
    DeclareListFields(ListController().Dataset(), &TpdKorvelMessageRecipient::staticMetaObject,
                      {QStringLiteral("UserRecipient.Name"), QStringLiteral("KorvelMessage.Content"),
                       QStringLiteral("KorvelMessage.Info")});
    const auto addColumn = [this](const QString &caption, const QString &field) {
        return AddDesignedColumn(caption, field);
    };
    // Band 1 holds the dates, band 2 the reader and the message, band 3 the service columns.
    // Within band 1 the processing date starts hidden.
    AddColumns(
        Grid(), addColumn,
        {QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Сообшение"), QStringLiteral("Дополнительно")},
        {{"Получения", "Dat", 1, true},
         {"Обработки", "DatProc", 1, false},
         {"Получатель", "UserRecipient.Name", 2, true},
         {"Сообщение", "KorvelMessage.Content", 2, true},
         {"Описание", "KorvelMessage.Info", 2, true},
         {"Изменено", "ChangeTime", 2, true},
         {"Владелец", "Owner", 3, true},
         {"ID", "ID", 3, true}});
    // Owner and ID are marked visible, but their whole band is hidden, so showing the band brings
    // both up at once.
    TGridBand extra = Grid()->Band(3);
    extra.Visible = false;
    Grid()->SetBand(3, extra);
    PickOnGridButton(this, Grid()->FindColumn(QStringLiteral("UserRecipient.Name")), UsersBook,
                     QStringLiteral("UserRecipientID"), QStringLiteral("UserRecipient.Name"));
    // The journal serves as the book to pick a message from. The semicolon separates two display
    // fields, since both content and title depend on the chosen KorvelMessageID.
    PickOnGridButton(this, Grid()->FindColumn(QStringLiteral("KorvelMessage.Content")), TFormKorvelMessage::GetTreeID(),
                     QStringLiteral("KorvelMessageID"), QStringLiteral("KorvelMessage.Content;KorvelMessage.Info"));
}

void RegisterShellMessageForms()
{
    // The lookup first keeps a repeated call from registering the same form class twice.
    if (!FindFormClass(QStringLiteral("TFormKorvelMessage")))
        RegisterFormClass(TFormKorvelMessage::Class(), QStringLiteral("Сообщения"));
    if (!FindFormClass(QStringLiteral("TFormMessageRecipient")))
        RegisterFormClass(TFormMessageRecipient::Class(), QStringLiteral("Сообщения пользователей"));
    QString script;
    // The form names must match the registered class names, and the numbers the GetTreeID values
    // of the forms. For 6126 the first argument is -6126 and the last two are 6126.
    for (const auto &[num, name, form] : {std::tuple{6126, "Журнал сообщений", "TFormKorvelMessage"},
                                          std::tuple{6127, "История сообщений", "TFormMessageRecipient"}})
        script += TreeNodeInsertSQL(-num, AdministrationFolderID, QString::fromUtf8(name),
                                    QStringLiteral("korvel_.bpl"), QString::fromLatin1(form), num, num);
    RegisterSchemaScript(QStringLiteral("shell.forms.messages"), 269, script);
}
