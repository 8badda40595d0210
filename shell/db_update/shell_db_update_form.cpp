/*
 * Shows the program's and the database's versions and, in developer mode, a grid of structure
 * differences whose statements can be run or saved. The list comes from the behaviour's
 * CreateDefaultList; the update commands cut a row's text with Parts, pass the pieces one by one
 * to Execute and then refresh the list. Statements that ran are gathered in m_successLog, which
 * lives as long as the form and is written to a file on closing if the check box is set. The
 * buttons are connected to the public ...Execute methods, so these can also be called directly.
 */
#include "db_update/shell_db_update_form.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_monitor.h"
#include "db/db_schema.h"
#include "form_console.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update_diff.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "sql/sql_session.h"
#include "fw_unit_of_work.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A caption and its value take two neighbouring grid columns, so a second pair in the same row
// starts at column 2. The value's text can be selected with the mouse for copying.
QLabel *AddValue(QGridLayout *layout, int row, int column, const QString &caption, const char *name, QWidget *owner)
{
    layout->addWidget(new QLabel(caption, owner), row, column);
    auto *value = new QLabel(owner);
    value->setObjectName(QLatin1String(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value, row, column + 1);
    return value;
}

QPushButton *AddButton(QHBoxLayout *layout, const QString &caption, const char *name, QWidget *owner)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

// Writes UTF-8 with CR LF after each line, the last one included: "A", "B" becomes "A\r\nB\r\n".
// An existing file is replaced, not appended to. False means the file did not open or took fewer
// bytes than given; the callers turn that into an exception.
bool WriteLines(const QString &fileName, const QStringList &lines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    return file.write(bytes) == bytes.size();
}

} // namespace

TFormKorvelDBUpdate::TFormKorvelDBUpdate(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelDBUpdate::Class());
    ListController().SetListClass(&TpdKorvelDBUpdateList::Class());
    setWindowTitle(QStringLiteral("Обновление базы данных"));
    auto *panel = new QWidget(ClientArea());
    panel->setObjectName(QStringLiteral("pnlVersions"));
    auto *outer = new QVBoxLayout(panel);
    auto *values = new QGridLayout;
    outer->addLayout(values);
    lblPrgVersion = AddValue(values, 0, 0, QStringLiteral("Версия программы"), "lblPrgVersion", panel);
    lblPrgBuild = AddValue(values, 0, 2, QStringLiteral("Build программы"), "lblPrgBuild", panel);
    lblDbVersion = AddValue(values, 1, 0, QStringLiteral("Версия базы"), "lblDbVersion", panel);
    lblDbBuild = AddValue(values, 1, 2, QStringLiteral("Build базы"), "lblDbBuild", panel);
    values->addWidget(new QLabel(QStringLiteral("Log"), panel), 2, 0);
    lblLog = new QLabel(panel);
    lblLog->setObjectName(QStringLiteral("lblLog"));
    values->addWidget(lblLog, 2, 1, 1, 3);
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    btUpdateVersion = AddButton(buttons, QStringLiteral("Обновить № версии"), "btUpdateVersion", panel);
    btUpdate = AddButton(buttons, QStringLiteral("Обновить"), "btUpdate", panel);
    btUpdateAll = AddButton(buttons, QStringLiteral("Обновить все"), "btUpdateAll", panel);
    btSaveToFile = AddButton(buttons, QStringLiteral("Сохранить в файл"), "btSaveToFile", panel);
    cbSaveLog = new QCheckBox(QStringLiteral("Сохранить лог"), panel);
    cbSaveLog->setObjectName(QStringLiteral("cbSaveLog"));
    buttons->addWidget(cbSaveLog);
    buttons->addStretch(1);
    // The cast is unchecked: the client area's layout has to be a QVBoxLayout. Index 0 puts the
    // panel above what the base form has already placed there.
    static_cast<QVBoxLayout *>(ClientArea()->layout())->insertWidget(0, panel);

    // Each command runs inside Guarded, because Qt does not support exceptions thrown out of a
    // slot, and the commands do throw.
    connect(btUpdateVersion, &QPushButton::clicked, this, [this] { Guarded([this] { StoreVersionExecute(); }); });
    connect(btUpdate, &QPushButton::clicked, this, [this] { Guarded([this] { UpdateSelectedExecute(); }); });
    connect(btUpdateAll, &QPushButton::clicked, this, [this] { Guarded([this] { UpdateAllExecute(); }); });
    connect(btSaveToFile, &QPushButton::clicked, this, [this] { Guarded([this] { SaveToFileExecute(); }); });

    TPDListDataset *data = ListController().Dataset();
    // The fields come before the grid columns below, which refer to them by name. A field the
    // dataset already has is left as it is; the added ones are read-only, since a row is a
    // computed proposal and not data to edit.
    for (const char *field : {"Table", "Sql", "TypeObject.Name", "Info"}) {
        if (!data->FindField(QLatin1String(field)))
            data->AddField(QLatin1String(field), TFieldType::String)->SetReadOnly(true);
    }
    TGridView *grid = Grid();
    const std::pair<const char *, const char *> columns[] = {
        {"Таблица", "Table"}, {"SQL", "Sql"}, {"Тип изменения", "TypeObject.Name"}, {"Описание", "Info"}};
    for (const auto &[caption, field] : columns)
        AddDesignedColumn(QString::fromUtf8(caption), QLatin1String(field));
    grid->SetPreviewColumn(grid->FindColumn(QStringLiteral("Sql")));
    grid->SetMultiSelect(true);
    // Only the default: OnShowErrors is public, so a caller can replace it and receive the text
    // without a modal window.
    OnShowErrors = [this](const QString &text) {
        std::unique_ptr<TFormBase> window(TFormBaseMessage::Class().CreateKeyed(this, QString()));
        static_cast<TFormBaseMessage *>(window.get())->mText->setPlainText(text);
        window->exec();
    };
}

class TFormKorvelDBUpdate::TBehaviour : public TFormBehaviour<TFormKorvelDBUpdate, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Developer mode: the differences; otherwise an empty list.
    TPDList *CreateDefaultList() override;
};

std::unique_ptr<TListBehaviour> TFormKorvelDBUpdate::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Outside developer mode the mappers are not compared with the database at all; the form then
// serves only to show and store versions.
TPDList *TFormKorvelDBUpdate::TBehaviour::CreateDefaultList()
{
    if (!DeveloperMode)
        return TpdKorvelDBUpdateList::CreateEmpty(List().Session());
    return TpdKorvelDBUpdateList::CreateDifferences(List().Session());
}

QString TFormKorvelDBUpdate::LogFileName()
{
    return ProgramFilePath(
        QStringLiteral("update_") + QString(GetProgramVersion()).replace(QLatin1Char('.'), QLatin1Char('_')) +
        QStringLiteral("_BUILD_") + QString(GetProgramBuild()).replace(QLatin1Char('.'), QLatin1Char('_')) +
        QStringLiteral(".log"));
}

// Without developer mode the grid and the commands that work on its rows are hidden, while the
// version labels, btUpdateVersion and the log check box stay. Grouping by kind is done only if the
// column is found, as FindColumn gives a negative index otherwise.
void TFormKorvelDBUpdate::FormShow()
{
    TFormBaseCxGrid::FormShow();
    ShowVersions();
    const bool developer = DeveloperMode;
    Grid()->setVisible(developer);
    btUpdate->setVisible(developer);
    btUpdateAll->setVisible(developer);
    btSaveToFile->setVisible(developer);
    ListSet()->setVisible(developer);
    if (developer && TFormBaseCxGrid::Grid()->FindColumn(QStringLiteral("TypeObject.Name")) >= 0)
        Grid()->GroupBy(Grid()->FindColumn(QStringLiteral("TypeObject.Name")));
}

void TFormKorvelDBUpdate::ShowVersions()
{
    lblPrgVersion->setText(GetProgramVersion());
    lblPrgBuild->setText(GetProgramBuild());
    lblDbVersion->setText(GetConstStr(QStringLiteral("OLD_VER_NUM")));
    lblDbBuild->setText(GetConstStr(QStringLiteral("OLD_VER_BUILD")));
    lblLog->setText(LogFileName());
}

// Number and build are set inside one RunSave, so they are saved as a pair. The labels are filled
// again afterwards from the constants themselves, not from the values just passed.
void TFormKorvelDBUpdate::StoreVersionExecute()
{
    RunSave(GetSession(), ListController().AutoCommit(), [] {
        SetConstStr(QStringLiteral("OLD_VER_NUM"), GetProgramVersion());
        SetConstStr(QStringLiteral("OLD_VER_BUILD"), GetProgramBuild());
    });
    ShowVersions();
}

// Expects a single statement, as Parts delivers it. The SQL monitor gets the text before the run,
// so a statement that fails is reported there too. Without a session that runs SQL nothing
// happens.
void TFormKorvelDBUpdate::Execute(const QString &sql)
{
    TDMSession *session = GetSession();
    if (!session || !session->RunsSQL())
        return;
    SQLMonitorReport(session, sql);
    session->ExecAutonomous(sql);
}

// The split goes by the character alone, so ";" may stand only between statements. Blank pieces
// are dropped: "A; ;B;" gives "A" and "B". The pieces are not trimmed.
QStringList TFormKorvelDBUpdate::Parts(const QString &sql)
{
    QStringList parts;
    for (const QString &part : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            parts << part;
    }
    return parts;
}

void TFormKorvelDBUpdate::UpdateSelectedExecute()
{
    QList<TpdKorvelDBUpdate *> chosen;
    TPDList *list = ListController().Dataset()->PDList();
    for (int row : ListController().SelectedRows()) {
        // A selected row number is used only if the list exists and has that index; an item of
        // another class is passed over by the cast.
        if (list && row >= 0 && row < list->GetCount())
            if (auto *item = dynamic_cast<TpdKorvelDBUpdate *>(list->GetItem(row)))
                chosen << item;
    }
    // The list is refreshed on failure as well, because the statements before the failing one have
    // already taken effect. The refresh waits until the loop is over, since chosen holds plain
    // pointers to the list's items.
    try {
        for (TpdKorvelDBUpdate *item : chosen) {
            for (const QString &part : Parts(item->Sql())) {
                Execute(part);
                m_successLog << item->Sql();
            }
        }
    } catch (...) {
        RefreshExecute(true);
        throw;
    }
    RefreshExecute(true);
}

void TFormKorvelDBUpdate::UpdateAllExecute()
{
    auto *list = dynamic_cast<TpdKorvelDBUpdateList *>(ListController().LoadedList());
    if (!list)
        return;
    QStringList errors;
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdKorvelDBUpdate *item = list->Item(i);
        // Kinds 2 and 3, new columns and references, are passed over; they can be run through the
        // selected-rows command.
        if (item->Kind() >= dukNewColumn)
            continue;
        try {
            // The engine runs one statement at a time: a new table's script
            // (table, key, references) goes part by part.
            for (const QString &part : Parts(item->Sql()))
                Execute(part);
            // Reached only when all parts of the row ran. After a failed part the rest of that row
            // is skipped, its error is collected and the loop goes on with the next row.
            m_successLog << item->Sql();
        } catch (const EAbort &) {
            // An abort ends the whole command instead of joining the collected errors.
            throw;
        } catch (const Exception &error) {
            errors << QStringLiteral("/********** SQL *********/\r\n") + item->Sql()
                   << QStringLiteral("/********** ERROR *********/") << error.message();
        }
    }
    if (!errors.isEmpty() && OnShowErrors)
        OnShowErrors(errors.join(QStringLiteral("\r\n")));
    RefreshExecute(true);
}

// Takes every row of the loaded list, whatever its kind or selection.
void TFormKorvelDBUpdate::SaveToFileExecute()
{
    auto *list = dynamic_cast<TpdKorvelDBUpdateList *>(ListController().LoadedList());
    if (!list)
        return;
    QString fileName = SelectSaveFileName(QStringLiteral("Текст (*.txt)|*.txt"));
    if (fileName.isEmpty())
        return;
    // Only a name without a suffix is completed: "changes" becomes "changes.txt", while "v1.2"
    // already has the suffix "2" and stays.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    QStringList lines;
    for (int i = 0; i < list->GetCount(); ++i)
        lines << list->Item(i)->Sql() + QLatin1Char(';');
    if (!WriteLines(fileName, lines))
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName);
}

// The log is written before the base class handles the closing, while the form's members are still
// there. With no statement logged, no file is made.
void TFormKorvelDBUpdate::closeEvent(QCloseEvent *event)
{
    if (!m_successLog.isEmpty() && cbSaveLog->isChecked())
        Guarded([this] {
            if (!WriteLines(LogFileName(), m_successLog))
                throw Exception(QStringLiteral("Не удалось записать файл ") + LogFileName());
        });
    TFormBaseCxGrid::closeEvent(event);
}

void RegisterShellDbUpdateForm()
{
    RegisterShellDbUpdateClasses();
    // The check lets this function run twice without registering the form class again.
    if (!FindFormClass(QStringLiteral("TFormKorvelDBUpdate")))
        RegisterFormClass(TFormKorvelDBUpdate::Class(), QStringLiteral("Обновление базы данных"));
    // The number 6116 repeats GetTreeID(), and the class name repeats the registered one; a change
    // to either has to be made in both places.
    RegisterSchemaScript(QStringLiteral("shell.forms.dbupdate"), 268,
                         TreeNodeInsertSQL(-6116, AdministrationFolderID, QStringLiteral("Обновление базы данных"),
                                           TFormKorvelDBUpdate::GetPackageName(), QStringLiteral("TFormKorvelDBUpdate"),
                                           6116, 6116));
}
