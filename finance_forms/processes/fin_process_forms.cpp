/*
 * Extends the process list and the process card with finance settings. The list adds a command
 * that opens a reference book filtered by the current process, and names the finance card as its
 * dialog. The card adds a panel of data-bound editors whose buttons pick a record or a file, write
 * the choice into the head dataset and reopen the head so that the editors show it. Registration
 * also puts this list on its tree node.
 */
#include "processes/fin_process_forms.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "processes/fin_process.h"
#include "process/flow_process_frames.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString ListCaption = QStringLiteral("Бизнес операции");
// Reference book numbers, handed to the selection calls as they stand. TypeCalcBook serves both
// the "Проводки" command and the card's calculation type.
constexpr int TypeCalcBook = 12019;
constexpr int ArticleBook = 12015;

} // namespace

// --- TFormProcessInFin ---

TFormProcessInFin::TFormProcessInFin(QWidget *owner)
    : TFormProcessIn(owner, &TpdFinProcessIn::Class(), &TpdFinProcessInList::Class())
{
    setWindowTitle(ListCaption);

    m_entries = new QAction(QStringLiteral("Проводки"), this);
    m_entries->setObjectName(QStringLiteral("pmEntries"));
    m_entries->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(m_entries, &QAction::triggered, this, [this] { Guarded([this] { EntriesClick(); }); });
    // Adding the action to the form itself keeps the shortcut working even when there is no main
    // menu to put it in.
    addAction(m_entries);
    if (MainMenu())
        MainMenu()->addAction(m_entries);
}

void TFormProcessInFin::FormCreate()
{
    TFormProcessIn::FormCreate();
    // The processes' own band keeps its name under the list's caption.
    TGridBand band = Grid()->Band(0);
    band.Caption = QStringLiteral("Бизнес процессы");
    Grid()->SetBand(0, band);
}

const TFormClass &TFormProcessInFin::GetDialogClass() const
{
    return TFormFlowProcessInDlgFin::Class();
}

// Does nothing without a current process or for one that has no identifier yet, since there would
// be nothing to filter by. The selection's result is not used, so the process itself stays
// unchanged.
void TFormProcessInFin::EntriesClick()
{
    TPDObject *process = ListController().CurrentObject();
    if (!process || !process->HasID())
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id");
    params.FilterValue = process->GetID().toDouble();
    SelectFromReferenceBook(TypeCalcBook, params);
}

// --- TFormFlowProcessInDlgFin ---

TFormFlowProcessInDlgFin::TFormFlowProcessInDlgFin(QWidget *owner) : TFormFlowProcessInDlg(owner)
{
    setObjectName(QStringLiteral("FormFlowProcessInDlgFin"));
    // The finance card names its pages by the kind of procedure.
    QTabWidget *pages = Pages();
    // Pages are found by their frame rather than by position, so the order of the tabs may change.
    // A frame that is not among the pages gives index -1, which setTabText ignores.
    for (auto [frame, caption] : {std::pair<QWidget *, const char *>{FrameClose(), "Процедуры закрытия"},
                                  std::pair<QWidget *, const char *>{FrameExport(), "Процедуры экспорта"},
                                  std::pair<QWidget *, const char *>{FrameCheck(), "Процедуры проверки"}})
        pages->setTabText(pages->indexOf(frame), QString::fromUtf8(caption));
    // The button of "Код подразделения" does nothing in this card.
    FrameExport()->PicksOrgKod = false;

    m_panel = new QWidget(ClientArea());
    m_panel->setObjectName(QStringLiteral("pnlFinance"));
    auto *grid = new QGridLayout(m_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Binds one editor to a field of the head dataset and puts it with its label on the next line
    // of the grid. The shared row counter makes the order of the calls the order on screen.
    auto place = [&](const QString &name, const QString &caption, const QString &field, TqrbDBEdit *editor) {
        editor->setObjectName(name);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        auto *label = new QLabel(caption, m_panel);
        label->setBuddy(editor);
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row, 1);
        ++row;
    };
    // The editor shows the name field, but its button writes the identifier field. The button's
    // lambda copies bookNum and idField because it runs long after this constructor has returned.
    auto book = [&](const QString &name, const QString &caption, const QString &shown, const QString &idField,
                    int bookNum) {
        place(name, caption, shown, NewOwnPickEdit(m_panel, [this, bookNum, idField] { PickBook(bookNum, idField); }));
    };
    book(QStringLiteral("edpTypeCalc"), QStringLiteral("Тип финансового расчета"), QStringLiteral("TypeCalcName"),
         QStringLiteral("TypeCalcId"), TypeCalcBook);
    book(QStringLiteral("edpArticle"), QStringLiteral("Фин. статья"), QStringLiteral("ArticleName"),
         QStringLiteral("ArticleID"), ArticleBook);
    place(QStringLiteral("edpFormSettings"), QStringLiteral("Настройка колонок"), QStringLiteral("FormSettings"),
          NewOwnPickEdit(m_panel, [this] { PickColumnSettings(); }));
    // The cast is unchecked, so it relies on the client area being laid out by a QVBoxLayout.
    static_cast<QVBoxLayout *>(ClientArea()->layout())->addWidget(m_panel);
}

// Null when the card holds no process or one of another class; PickColumnSettings then stops
// before it asks for a file.
TpdFinProcessIn *TFormFlowProcessInDlgFin::FinProcess() const
{
    return dynamic_cast<TpdFinProcessIn *>(Process());
}

void TFormFlowProcessInDlgFin::PickBook(int bookNum, const QString &idField)
{
    // The head is re-read here, keeping the chosen identifier with what the
    // user typed, before the editors show the chosen record's name.
    PickReferenceValue(GetSession(), DatasetHead(), bookNum, idField, QString(), 0, QString(), QString(), false);
    ReopenHead();
}

void TFormFlowProcessInDlgFin::PickColumnSettings()
{
    if (!FinProcess())
        return;
    const QString folder = GetReportsFolder();
    const QString file = ProcessFileDialogs().OpenFile(this, folder, QStringLiteral("*.column|*.column"));
    if (file.isEmpty())
        return;
    // The journals read the file from the reports folder by this name.
    const QString name = QDir(folder).relativeFilePath(QFileInfo(file).absoluteFilePath());
    // With the folder "D:\Reports", the file "D:\Reports\cash\a.column" is stored as
    // "cash/a.column", while "D:\Other\a.column" becomes "../Other/a.column" and is refused. A
    // file on another drive stays absolute and is refused too. The empty folder needs its own
    // test, because QDir would take it for the current directory.
    if (folder.isEmpty() || name.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(name))
        throw Exception(QStringLiteral("Файл настройки колонок должен находиться в папке отчетов ") + folder);
    // The dataset has to be in edit mode before the field is set, but an edit already under way is
    // continued, so other values entered in the head are kept.
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    DatasetHead()->FieldByName(QStringLiteral("FormSettings"))->SetAsVariant(name);
    ReopenHead();
}

// --- registration ---

void RegisterFinanceProcessForms()
{
    // The flag guards the tree node as well as the two classes, so a repeated call does not
    // replace a form class that was given to the node in the meantime.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormProcessInFin::Class(), ListCaption);
    RegisterFormClass(TFormFlowProcessInDlgFin::Class(), QStringLiteral("Бизнес операция"));
    // The engine's node of the processes shows them with their finance settings.
    SetTreeNodeFormClass(TFormProcessInFin::GetTreeID(), &TFormProcessInFin::Class());
}
