/*
 * Runs the card of one flow document: a head panel bound to the document's working copy above a
 * grid of its lines. Opening gives a new document its defaults and loads the lines, either from
 * the document's own list or, in SQL mode of the cx grid, from a query that the card owns and
 * hands to the grid. Saving first runs the document's checks and changes, then the base dialog's
 * saving; printing goes through the same saving outside view mode. Line loads, inserts, deletes
 * and cancels each end by recomputing the head lock. The currency card adds totals, a currency
 * picker and column formats on top of these steps.
 */
#include "journal/flow_card.h"

#include "dataset/pd_list_dataset.h"
#include "document/flow_pd_doc_cur.h"
#include "document/flow_pd_doc_numdat.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "lang_texts.h"
#include "list/grid_builders.h"
#include "list/list_services.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "select_builders.h"
#include "settings/fw_report_column.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

namespace {

// Narrows the identifier to an int inside a QVariant, the form in which the update procedures and
// the state column's items receive it.
QVariant IdVariant(TObjectID id)
{
    return QVariant::fromValue(id.toInt());
}

// Errors of the save steps read as the base dialog's save errors.
template<class F>
void AsSaveError(F &&step)
{
    // EAbort passes through untouched, so an abort never turns into a save error. Other exceptions
    // are rethrown with the save text in front: a check failing with "No lines" reads as
    // sMs_Error_Save, a line break, then "No lines".
    try {
        step();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(sMs_Error_Save + QLatin1Char('\n') + e.message());
    }
}

// The light yellow of read-only information fields.
const QColor InfoColour(0xFF, 0xFF, 0xE1);

// A read-only information field: painted light yellow, and held in a box of
// its own so that the head's read-only switch never makes it editable.
QWidget *InfoField(TqrbDBEdit *editor)
{
    editor->SetReadOnly(true);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, InfoColour);
    editor->setPalette(palette);
    // The box starts under the editor's present parent, and adding the editor to the layout moves
    // it into the box. The caller must therefore put the returned box, not the editor, into the
    // head row.
    auto *box = new QWidget(editor->parentWidget());
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    return box;
}

// The editor's button and Alt+Down (the key action named keyName) run the
// handler instead of the editor's picker.
void TakeOverButton(QWidget *form, TqrbDBButtonEdit *edit, const QString &keyName, std::function<void()> handler)
{
    if (!edit->Buttons().isEmpty()) {
        QAction *button = edit->Buttons().first();
        // Drops all receivers of the button's triggered signal, otherwise the editor's picker
        // would run along with the handler. It has to come before the connect below, which it
        // would undo as well.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        // This lambda takes its own copy of the handler, because the key action further down moves
        // the original away. The form is the context object, so the connection ends with the form.
        QObject::connect(button, &QAction::triggered, form, [handler] { Guarded(handler); });
    }
    auto *key = new QAction(edit);
    key->setObjectName(keyName);
    key->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // The key works only while this very editor has the focus, so several editors of one head can
    // each own Alt+Down without the shortcut becoming ambiguous.
    key->setShortcutContext(Qt::WidgetShortcut);
    edit->addAction(key);
    QObject::connect(key, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
}

// Editable in the edit modes: the dialog's read-only switch leaves it alone.
void Tag(QWidget *editor)
{
    editor->setProperty("tag", 1);
}

// After the editor's own exit handler, the action runs.
template<class Editor>
void RunAfterExit(Editor *editor, std::function<void()> action)
{
    // The present handler is copied out before OnExit is overwritten; calling it first lets the
    // action see whatever the editor did on leaving. Wrapping an editor twice would run both
    // actions, the earlier one first.
    TqrbEditCore::TEditorEvent exit = editor->OnExit();
    editor->OnExit() = [exit, action = std::move(action)](QObject *sender) {
        if (exit)
            exit(sender);
        action();
    };
}

// The values the card's line query file binds: the document and the user's
// working period, date and identifiers.
void AddCardLineParams(TSQLParams &params, TpdFlowDocDatNum *doc)
{
    const TListUserValues user = ListServices().UserValues();
    // Without a document the parameter still exists but holds an empty value, so the query file
    // can bind DocID in either case.
    params.Ensure(TFieldType::Float, QStringLiteral("DocID"))->Value =
        doc ? QVariant(doc->GetID().toDouble()) : QVariant();
    AddWorkDateParams(params, user);
    const std::pair<const char *, TObjectID> ids[] = {{"CurrentMolID", user.MolId},
                                                      {"CurrentPdrID", user.PdrId},
                                                      {"CurrentOrg", user.OrgId},
                                                      {"BaseCurrencyID", user.BaseCurrencyId},
                                                      {"CurrentUserID", user.UserId}};
    for (const auto &[name, id] : ids)
        params.Ensure(TFieldType::Float, QString::fromLatin1(name))->Value = id.toDouble();
}

} // namespace

// --- TFormFlowCxDocNumDatDlg ---

TFormFlowCxDocNumDatDlg::TFormFlowCxDocNumDatDlg(QWidget *owner, const TListGeneration &generation)
    : TFormBaseCxGridDlg(owner, generation)
{
    setWindowTitle(QStringLiteral("Документ"));
    // The head's editors are made in the order of their rows, which is their tab order.
    if (OlderGeneration()) {
        m_process = new TqrbDBButtonEdit(PanelHead());
        m_type = new TqrbDBEdit(PanelHead());
        m_number = new TqrbDBButtonEdit(PanelHead());
        m_date = new TqrbDBDateEdit(PanelHead());
    } else {
        m_date = new TqrbcxDBDateEdit(PanelHead());
        m_number = new TqrbcxDBButtonEdit(PanelHead());
    }
    // Made after the head's editors, so it follows them in the tab order although it is later put
    // first in the button panel.
    m_print = new QPushButton(QStringLiteral("Печать"), ButtonPanel());
    auto *layout = new QFormLayout(PanelHead());
    layout->setObjectName(QStringLiteral("HeadLayout"));

    m_date->setObjectName(QStringLiteral("edDat"));
    m_date->SetDataSource(DatasetHead());
    m_date->SetDataField(QStringLiteral("Dat"));
    m_number->setObjectName(QStringLiteral("edNum"));
    m_number->SetDataSource(DatasetHead());
    m_number->SetDataField(QStringLiteral("Num"));
    // The number button asks the document for its next number in both generations; only the way
    // the editors are built differs.
    TakeOverButton(this, m_number, QStringLiteral("aNextNumber"), [this] { NextNumberExecute(); });
    if (OlderGeneration()) {
        layout->setLabelAlignment(Qt::AlignLeft);
        m_process->setObjectName(QStringLiteral("edFlowProcess"));
        m_process->SetDataSource(DatasetHead());
        m_process->SetDataField(QStringLiteral("FlowProcessName"));
        TakeOverButton(this, m_process, QStringLiteral("aChooseProcess"), [this] { ChooseProcessExecute(); });
        AddHeadRow(QStringLiteral("Бизнес процесс"), m_process);
        // The record's fields are its own properties: the type is the process's, read through the document.
        m_type->setObjectName(QStringLiteral("edFlowType"));
        m_type->SetDataSource(DatasetHead());
        m_type->SetDataField(QStringLiteral("DocTypeName"));
        Tag(m_type);
        AddHeadRow(QStringLiteral("Тип документа"), InfoField(m_type));
        AddHeadRow(QStringLiteral("Документ №"), m_number);
        AddHeadRow(QStringLiteral("Дата"), m_date);
    } else {
        m_date->setToolTip(QStringLiteral("Дата документа"));
        AddHeadRow(QStringLiteral("Дата"), m_date);
        if (!m_number->Buttons().isEmpty())
            m_number->Buttons().first()->setToolTip(QStringLiteral("Сгенерировать следующий номер"));
        AddHeadRow(QStringLiteral("Номер"), m_number);
    }

    m_print->setObjectName(QStringLiteral("btPrint"));
    m_print->setAutoDefault(false);
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        buttons->insertWidget(0, m_print);
    if (OlderGeneration()) {
        connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintDocumentExecute(); }); });
    } else {
        m_print->setToolTip(QStringLiteral("Печать документа"));
        auto *print = new QAction(QStringLiteral("Печать"), this);
        print->setObjectName(QStringLiteral("aPrintDoc"));
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        print->setShortcutContext(Qt::WindowShortcut);
        addAction(print);
        connect(print, &QAction::triggered, this, [this] { Guarded([this] { PrintDocumentExecute(); }); });
        // The button fires the action instead of the handler, so a click and Ctrl+P share one path
        // and one guard.
        connect(m_print, &QPushButton::clicked, print, &QAction::trigger);
    }

    if (!OlderGeneration()) {
        // The lines' states; their items come with the node on opening.
        const int state = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"), true);
        // The column comes back as a copy, so the change of kind takes effect only through
        // UpdateColumn.
        TGridColumn column = Grid()->Column(state);
        column.Kind = TGridColumnKind::Image;
        Grid()->UpdateColumn(state, column);
        // The column command opens the column settings of the process's file.
        if (QAction *columns = Action(QStringLiteral("btColumnSet"))) {
            // The inherited handler is removed first, otherwise one click would open the list's
            // own column settings as well as those of the process's file.
            QObject::disconnect(columns, &QAction::triggered, nullptr, nullptr);
            connect(columns, &QAction::triggered, this, [this] { Guarded([this] { ColumnSetExecute(); }); });
        }
    }

    // The refresh action reads the lines the card's way.
    SetActionHandler(TListAction::Refresh, [this](QObject *) { RefreshLines(true); });
    // The line commands keep the head lock in step; a cancelled line may take the last line away.
    TDataSet::TDataSetNotify cancelled = ListController().Dataset()->AfterCancel;
    // The earlier AfterCancel handler is kept and called first, then the lock is recomputed.
    // Example: the first line is being added and then cancelled, the grid is empty again, and the
    // head becomes editable.
    ListController().Dataset()->AfterCancel = [this, cancelled](TDataSet *dataSet) {
        if (cancelled)
            cancelled(dataSet);
        UpdateHeadLock();
    };
}

// Members are destroyed after this body but before the base dialog, so the grid would otherwise
// keep pointing at a deleted query. AfterScroll is cleared first so that no scroll callback runs
// during the switch to the object dataset.
TFormFlowCxDocNumDatDlg::~TFormFlowCxDocNumDatDlg()
{
    // The grid leaves the line query before the query goes.
    if (m_linesQuery && ListController().GridDataSet() == m_linesQuery.get()) {
        m_linesQuery->AfterScroll = nullptr;
        ListController().SetGridDataSet(ListController().Dataset());
    }
}

// Removes the marks wherever they stand and in any letter case: "$Revision:1.16$" becomes "1.16".
// The dollar signs go separately, so text joined from several revisions is cleaned in one pass.
QString TFormFlowCxDocNumDatDlg::PlainRevision(QString text)
{
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

QString TFormFlowCxDocNumDatDlg::GetRevision()
{
    return PlainRevision(TFormBaseCxGridDlg::GetRevision() + QStringLiteral("$Revision:1.16$"));
}

void TFormFlowCxDocNumDatDlg::AddHeadRow(const QString &caption, QWidget *editor)
{
    if (OlderGeneration())
        Tag(editor);
    static_cast<QFormLayout *>(PanelHead()->layout())->addRow(caption, editor);
}

// Null when there is no working copy or it is of another class; callers test for that before using
// the document.
TpdFlowDocDatNum *TFormFlowCxDocNumDatDlg::GetDocument() const
{
    return dynamic_cast<TpdFlowDocDatNum *>(WorkingCopy());
}

std::unique_ptr<TListBehaviour> TFormFlowCxDocNumDatDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The line class comes from the document, so the same card serves documents with different kinds
// of lines. Without a document, or when it names no line class, the base list's row class is used.
const TPDClass *TFormFlowCxDocNumDatDlg::TBehaviour::RowClass() const
{
    TpdFlowDocDatNum *doc = Owner().GetDocument();
    const TPDClass *lineClass = doc ? doc->LineClass() : nullptr;
    return lineClass ? lineClass : TListBehaviour::RowClass();
}

// The values are appended as name and value pairs. The cx grid's card replaces the base list's
// parameters with the document and the session; with no document DocID is "0", so the text always
// has a number to insert.
void TFormFlowCxDocNumDatDlg::TBehaviour::AddSQLParams(QStringList &params)
{
    if (Owner().OlderGeneration()) {
        TListBehaviour::AddSQLParams(params);
        return;
    }
    TpdFlowDocDatNum *doc = Owner().GetDocument();
    params << QStringLiteral("DocID") << (doc ? IDToStr(doc->GetID()) : QStringLiteral("0"));
    List().AddSessionSQLParams(params);
}

// Picks the source of the rows. In SQL mode the cx grid's card runs its query, and only if the
// query file is present. Otherwise a document's own lines are shown through the object dataset.
// With no document the cx grid's card falls back to the base list, while the DB grid's card loads
// nothing. The lock is recomputed on every path, since each may change whether lines exist.
void TFormFlowCxDocNumDatDlg::TBehaviour::LoadList()
{
    TpdFlowDocDatNum *doc = Owner().GetDocument();
    // The DB grid's card shows the document's own lines whatever its list files say.
    if (List().SQLMode && !Owner().OlderGeneration()) {
        if (SharedFilePresent(SQLFileName()))
            Owner().RunLinesQuery();
    } else if (doc) {
        TPDListDataset *lines = List().Dataset();
        // The dataset is closed before its list is exchanged and opened afterwards; the columns
        // come last because building them needs an active dataset.
        lines->Close();
        lines->SetPDList(doc->GetLines());
        lines->Open();
        Owner().BuildLineColumns();
    } else if (!Owner().OlderGeneration()) {
        TListBehaviour::LoadList();
    }
    Owner().UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::TBehaviour::InsertRecord(bool copy)
{
    // The count tells whether the base insert really added a line. With 3 lines before and 3
    // after, nothing was added, and the steps below must not run, as they would change the line
    // that happens to be current.
    const int before = List().Dataset()->Active() ? List().Dataset()->RecordCount() : 0;
    TListBehaviour::InsertRecord(copy);
    if (!List().Dataset()->Active() || List().Dataset()->RecordCount() == before)
        return;
    Owner().SetLineDocumentID();
    // The DB grid's card shows no line states.
    if (!Owner().OlderGeneration())
        Owner().GiveLineState(copy ? TpdCondition::tcCopied : TpdCondition::tcInserted);
    // Only a fresh line is initialised; a copied line skips this step. It comes after the
    // document's identifier and the state are set.
    if (!copy) {
        if (TPDObject *line = List().Dataset()->GetCurrentObject())
            line->InitNew();
    }
    Owner().UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::TBehaviour::DeleteRecords()
{
    TListBehaviour::DeleteRecords();
    Owner().UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::SetLineDocumentID()
{
    TpdFlowDocDatNum *doc = GetDocument();
    auto *line = dynamic_cast<TpdFlowLineDatNum *>(ListController().Dataset()->GetCurrentObject());
    if (doc && line)
        line->SetDocId(doc->GetID());
}

// Gives an empty string when there is no document, no process, or a process without form settings,
// and callers take that as "use the list's own columns". In packed mode the name is used as it
// stands; otherwise a name such as "a.txt" becomes the reports folder, a backslash and "a.txt".
QString TFormFlowCxDocNumDatDlg::ColumnFileName() const
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc || doc->FlowProcessInID().isNull())
        return QString();
    const QString name = doc->FlowProcessIn()->FormSettings();
    if (name.isEmpty())
        return QString();
    return PackedMode ? name : ReportsFolder + QStringLiteral("\\") + name;
}

TpdReportColumnList *TFormFlowCxDocNumDatDlg::GetColumnList()
{
    // The DB grid's card keeps the columns of its own list files.
    if (OlderGeneration())
        return TFormBaseCxGridDlg::GetColumnList();
    // The list is read once and kept for the life of the card, which owns it; callers get a plain
    // pointer and must not delete it. The fallback lists of the base dialog are not kept here, so
    // the file is looked for again on the next call.
    if (m_columns)
        return m_columns.get();
    const QString file = ColumnFileName();
    if (file.isEmpty() || !SharedFilePresent(file))
        return TFormBaseCxGridDlg::GetColumnList();
    try {
        // The reset happens only after the file has been read. If reading throws, m_columns stays
        // null and the next call tries the file again.
        m_columns.reset(TpdReportColumnList::CreateFromFile(GetSession(), file));
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка чтения файла ") + file + QLatin1Char('\n') + e.message());
    }
    m_columns->Sort(QStringLiteral("Num"));
    return m_columns.get();
}

// Uses the same test as GetColumnList, so the command opens the settings of the source the columns
// are taken from: the process's file when it is present, otherwise the list's own settings.
void TFormFlowCxDocNumDatDlg::ColumnSetExecute()
{
    const QString file = ColumnFileName();
    if (file.isEmpty() || !SharedFilePresent(file)) {
        OpenSettingsBook(6115);
        return;
    }
    // The column settings book takes a file by its path in list 3 (list 2
    // would read the text as a settings name and open another file).
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.AutoCommit = true;
    params.FilterValue = file;
    params.ListNumber = 3;
    SelectFromReferenceBook(6115, params);
}

// The base opening must come first, as it provides the working copy that the rest relies on.
// Defaults are given before the lines are loaded, and the state items are filled before the rows
// that use them appear. Without a document nothing beyond the base opening happens.
void TFormFlowCxDocNumDatDlg::OpenEditing()
{
    TFormBaseCxGridDlg::OpenEditing();
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc)
        return;
    const bool dbGrid = OlderGeneration();
    const int mode = GetEditMode();
    // The DB grid's card leaves a copy the date and number the controller
    // gave it, and dates an added document anew whatever it carries.
    if (mode == emAdd || (mode == emCopy && !dbGrid)) {
        // The second argument is true for the cx grid's card, which keeps a date already present,
        // and false for the DB grid's card, which overwrites it.
        GiveNewDocumentDefaults(doc, !dbGrid);
        ShowHead();
    }
    if (!dbGrid)
        FillLineStates();
    // An SQL-mode cx card reads its lines from its query once shown.
    if (dbGrid || (RefreshLinesOnOpen() && !ListController().SQLMode))
        ListController().LoadList();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + doc->ProcessStatusName());
}

void TFormFlowCxDocNumDatDlg::GiveNewDocumentDefaults(TpdFlowDocDatNum *doc, bool keepDate)
{
    TFormTreeNode *node = EditParams() ? EditParams()->TreeNode : nullptr;
    // A date value of 0 or less counts as no date. With keepDate a copy dated 45000 keeps its date
    // and one with 0 takes the working date; without keepDate both take the working date.
    if (!keepDate || doc->Dat().value() <= 0)
        doc->SetDat(GetDateWork());
    // Documents that allow duplicate numbers are not numbered here. The same pair of conditions
    // guards the uniqueness question on saving.
    if (UseAutoNumber() && !doc->AllowsDuplicateNumber())
        doc->SetNum(doc->GetNextNumber());
    if (node && !node->ConditionID().isNull())
        doc->SetConditionID(node->ConditionID());
    doc->SaveKeepingModified();
}

void TFormFlowCxDocNumDatDlg::FillLineStates()
{
    TFormTreeNode *node = EditParams() ? EditParams()->TreeNode : nullptr;
    const int state = Grid()->FindColumn(QStringLiteral("ConditionID"));
    TGridColumn column = Grid()->Column(state);
    // The items are rebuilt from nothing, so filling the column again does not double the states.
    // Without a node the column is left empty and hidden.
    column.Items.clear();
    column.Visible = node != nullptr;
    if (node) {
        TFWPtr<TpdConditionList> states(
            ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByTreeNumLine"),
                                            {{QStringLiteral("TreeNum"), node->Num()}}, true));
        for (int i = 0; i < states->GetCount(); ++i) {
            TpdCondition *item = states->Item(i);
            column.Items << TGridLookupItem{IdVariant(item->GetID()), item->Name(), item->IconIndex()};
        }
    }
    Grid()->UpdateColumn(state, column);
}

// The document's own steps run before the base saving. An exception from them leaves this method
// at once, so the base saving is not reached.
bool TFormFlowCxDocNumDatDlg::ApplyChanges()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        RunSaveSteps(doc);
    return TFormBaseCxGridDlg::ApplyChanges();
}

// The document is written first, so that the checks and update procedures, which get its
// identifier, run after that write. The number is looked at last, when the checks have passed.
void TFormFlowCxDocNumDatDlg::RunSaveSteps(TpdFlowDocDatNum *doc)
{
    AsSaveError([&] {
        doc->SaveKeepingModified();
        QString messages;
        doc->RunChecks(1, messages);
        doc->RunUpdateDocProcs(1, IdVariant(doc->GetID()));
    });
    // The conditions run from cheap to costly, and the user is asked only when the number is
    // really taken for that date. Yes stores the next number and writes the document a second
    // time; with another answer the saving goes on with the number as entered.
    if (UseAutoNumber() && !doc->AllowsDuplicateNumber() && doc->NumberExists(doc->Num(), doc->Dat()) &&
        FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Номер документа не уникален. Подобрать следующий?"),
                TMsgKind::Confirmation, mbYes | mbNo) == mrYes) {
        doc->SetNum(doc->GetNextNumber());
        ShowHead();
        AsSaveError([&] { doc->SaveKeepingModified(); });
    }
}

// The search goes through nested widgets too, so it also finds editors that InfoField has put into
// a box. Editors without a data source are passed over, since they have no field to reload from.
void TFormFlowCxDocNumDatDlg::ShowHead()
{
    if (!DatasetHead()->Active())
        return;
    for (TqrbDBEdit *edit : PanelHead()->findChildren<TqrbDBEdit *>()) {
        if (edit->Core().DataSource())
            edit->Core().Reload();
    }
}

// Changes only the working copy and the shown head; nothing is written until the card is saved or
// printed.
void TFormFlowCxDocNumDatDlg::NextNumberExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument()) {
        doc->SetNum(doc->GetNextNumber());
        ShowHead();
    }
}

void TFormFlowCxDocNumDatDlg::ChooseProcessExecute()
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc || !DatasetHead()->Active())
        return;
    const QString form = doc->FlowProcessInID().isNull() ? QString() : doc->FlowProcessIn()->Form();
    // The picker is narrowed by the document's class name and the form of its present process;
    // with no process yet, the form is an empty string. It writes both the identifier and the name
    // into the head dataset, and ShowHead then refreshes the fields that depend on the process,
    // such as the document type.
    PickReferenceValueFiltered(GetSession(), DatasetHead(), 6032, QStringLiteral("FlowProcessInID"),
                               QStringLiteral("FlowProcessName"), 15, QVariantList{doc->GetClass().ClassName(), form},
                               QString(), false);
    ShowHead();
}

void TFormFlowCxDocNumDatDlg::PrintDocumentExecute()
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc)
        return;
    if (GetEditMode() != emView) {
        // The flag is remembered because saving may change it, and is put back below, so that
        // printing alone does not alter whether the card counts as modified.
        const bool modified = doc->Modified();
        bool saved = false;
        try {
            // Input that fails validation is not saved at all. A false result, an abort and an
            // error all lead to the same question, and only Yes goes on to print.
            saved = ValidateInput() && ApplyChanges();
        } catch (const EAbort &) {
            saved = false;
        } catch (const Exception &) {
            saved = false;
        }
        if (!saved &&
            FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Документ не может быть сохранен. Печатать?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        doc->SetModified(modified);
        // If saving took the head dataset out of its edit state, it is put back so that the user
        // can go on editing after the print.
        if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
            DatasetHead()->Edit();
    }
    QString messages;
    // These steps of kind 2 run in view mode as well, where the saving above is skipped. An
    // exception here stops the method before the print.
    doc->RunChecks(2, messages);
    doc->RunUpdateDocProcs(2, IdVariant(doc->GetID()));
    PrintFlowDoc(doc, false, false, GetPrintParams(), TObjectID(), 0);
}

void TFormFlowCxDocNumDatDlg::UpdateHeadLock()
{
    // In view mode or on a read-only card the head's state belongs to the dialog; going on could
    // unlock the head when there are no lines.
    if (GetEditMode() == emView || IsReadOnly())
        return;
    // Asks the dataset the grid shows, not the object dataset, so the lock also follows the rows
    // of the line query in SQL mode.
    TDataSet *lines = ListController().GridDataSet();
    const bool hasLines = lines && lines->Active() && !lines->IsEmpty();
    SetHeadReadOnly(LockHeadWhenLinesExist() && hasLines);
}

void TFormFlowCxDocNumDatDlg::RunLinesQuery()
{
    // Two sets of parameters go to the query file: the text pairs from AddSQLParams and the typed
    // values from AddCardLineParams.
    QStringList values;
    ListController().AddSQLParams(values);
    TSQLParams params;
    AddCardLineParams(params, GetDocument());
    // The query is created once and reused by later runs, so the grid keeps the same dataset
    // object from one refresh to the next.
    if (!m_linesQuery)
        m_linesQuery.reset(ListController().NewSessionQuery());
    // The card's lines take no list filter: the script sees Filter as Null.
    OpenSQLFileByPath(GetSession(), ListController().RowClass(), m_linesQuery.get(), &values,
                      QVariant::fromValue(nullptr), QStringLiteral("Filter"), ListController().SQLFileName(), &params);
    ListController().SetGridDataSet(m_linesQuery.get());
}

void TFormFlowCxDocNumDatDlg::RefreshLines(bool fromAction)
{
    if (!ListController().SQLMode || OlderGeneration()) {
        ListController().LoadList();
        return;
    }
    // The query's parameters are the shown card's.
    if (!FirstShowDone)
        return;
    // This pointer is kept because loading may give the grid another dataset: on the first run the
    // object dataset is replaced by the query. The guard must enable the controls of the dataset
    // that was disabled here, not of the new one.
    TDataSet *before = ListController().GridDataSet();
    const bool disable = !Grid()->Model()->FilterActive();
    if (disable)
        before->DisableControls();
    // The current row's identifier is read before the rows are reloaded, as the position is lost
    // with them. The inner block ends before LocateID, so the controls are enabled again by the
    // time the row is looked for.
    const QVariant kept = ListController().CurrentID();
    {
        auto enable = qScopeGuard([before, disable] {
            if (disable)
                before->EnableControls();
        });
        if (fromAction) {
            GetSession()->ClearCaches();
            // An action clears the session's caches and runs the query anew with current
            // parameters. Otherwise the rows are only closed and reopened, and an object dataset
            // that has no list is left alone.
            ListController().LoadList();
        } else if (TDataSet *rows = ListController().GridDataSet();
                   rows != ListController().Dataset() || ListController().Dataset()->PDList()) {
            rows->Close();
            rows->Open();
        }
    }
    if (!kept.isNull())
        ListController().LocateID(kept);
    if (HasRecordCard)
        Grid()->RecordCardTimer()->start();
    UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::BuildLineColumns()
{
    // The DB grid's card keeps its designed columns and stored layout; the cx
    // grid knows the lines' fields only once it shows them.
    if (OlderGeneration() || m_columnsBuilt || !FirstShowDone || ListController().SQLMode ||
        !ListController().Dataset()->Active())
        return;
    // Set before the columns are made, so later loads do not rebuild them and undo the user's
    // changes. Calls that come too early return above without setting it, which lets FormShow
    // build the columns later.
    m_columnsBuilt = true;
    const QString file = ColumnFileName();
    if (!file.isEmpty() && SharedFilePresent(file))
        CreateGridColumns({Grid()}, GetColumnList(), GetBandList(), ListServices().IsAdministrator());
    else
        Grid()->CreateDefaultColumns();
}

void TFormFlowCxDocNumDatDlg::GiveLineState(int type)
{
    auto *line = dynamic_cast<TpdFlowLineDatNum *>(ListController().Dataset()->GetCurrentObject());
    TFormTreeNode *node = EditParams() ? EditParams()->TreeNode : nullptr;
    if (!line || !node)
        return;
    TFWPtr<TpdConditionList> states(
        ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByType"),
                                        {{QStringLiteral("TreeNum"), node->Num()},
                                         {QStringLiteral("type"), type},
                                         {QStringLiteral("typeobject"), int(TpdCondition::toDocumentLine)}},
                                        true));
    // With several fitting states the first one of the result is taken; with none the line keeps
    // the state it has.
    if (states->GetCount() == 0)
        return;
    line->SetConditionID(states->Item(0)->GetID());
    // The state was set on the object itself, so the dataset has to take the fields over again for
    // the grid to show it.
    ListController().Dataset()->RewriteFields();
}

// Does the work that had to wait for the first show: BuildLineColumns and, in SQL mode,
// RefreshLines both return early before it. The query is run only if the grid's dataset is not
// open yet, so showing the card again does not read the lines twice.
void TFormFlowCxDocNumDatDlg::FormShow()
{
    TFormBaseCxGridDlg::FormShow();
    if (OlderGeneration())
        return;
    BuildLineColumns();
    // The lines of an SQL-mode card come from its query once it is shown.
    if (ListController().SQLMode && !ListController().GridDataSet()->Active())
        RefreshLines(true);
    if (ListController().SQLMode)
        UpdateHeadLock();
}

// --- TFormFlowCxDocCurDlg ---

TFormFlowCxDocCurDlg::TFormFlowCxDocCurDlg(QWidget *owner, const TListGeneration &generation)
    : TFormFlowCxDocNumDatDlg(owner, generation)
{
    // The base constructor has already made its rows, so the currency rows come below them and
    // later in the tab order.
    if (OlderGeneration()) {
        m_currencyCode = new TqrbDBButtonEdit(PanelHead());
        m_course = new TqrbDBEdit(PanelHead());
        // The code is the referenced currency's: the editor shows it and picks the identifier.
        m_currencyCode->setObjectName(QStringLiteral("edCurrency"));
        TakeOverButton(this, m_currencyCode, QStringLiteral("aChooseCurrency"), [this] { ChooseCurrencyExecute(); });
        RunAfterExit(m_currencyCode, [this] { ApplyColumnCurrencies(); });
        AddHeadRow(QStringLiteral("Валюта"), m_currencyCode);
    } else {
        m_course = new TqrbcxDBEdit(PanelHead());
        m_currency = new TqrbDBLookupEdit(PanelHead());
    }
    m_course->setObjectName(QStringLiteral("edCourse"));
    m_course->SetDataSource(DatasetHead());
    m_course->SetDataField(QStringLiteral("Course"));
    if (OlderGeneration()) {
        // The rate is only information here, so tabbing through the head passes over it.
        m_course->setFocusPolicy(Qt::NoFocus);
        Tag(m_course);
        AddHeadRow(QStringLiteral("Курс"), InfoField(m_course));
        return;
    }
    m_course->setAlignment(Qt::AlignRight);
    AddHeadRow(QStringLiteral("Курс"), m_course);
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    m_currency->SetDataSource(DatasetHead());
    m_currency->SetDataFieldID(QStringLiteral("CurrencyId"));
    m_currency->DataFieldName = QStringLiteral("Currency.Kod");
    AddHeadRow(QStringLiteral("Валюта"), m_currency);
    // Leaving the lookup formats the money columns again, so they follow a currency changed in the
    // head.
    RunAfterExit(m_currency, [this] { ApplyColumnCurrencies(); });
}

// Only currency columns bound to a field and tagged 2 or 3 are touched. A currency that rounds to
// 2 passes 2 to CurrencyDisplayFormat; a missing currency passes no value, which leaves the choice
// to that function.
void TFormFlowCxDocCurDlg::ApplyColumnCurrencies()
{
    auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument());
    if (!doc)
        return;
    TGridView *grid = Grid();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TGridColumn column = grid->Column(i);
        if (column.Kind != TGridColumnKind::Currency || column.FieldName.isEmpty())
            continue;
        TpdCurrency *currency = nullptr;
        if (column.Tag == 2)
            currency = doc->CurrencyId().isNull() ? nullptr : doc->Currency();
        else if (column.Tag == 3)
            currency = doc->GetNationalCurrency();
        else
            continue;
        column.Format = CurrencyDisplayFormat(currency ? std::optional<int>(currency->RoundTo()) : std::nullopt);
        grid->UpdateColumn(i, column);
    }
    // Reopening makes the rows be read again under the new formats. Lines that are not open yet
    // stay closed.
    if (TDataSet *lines = ListController().GridDataSet(); lines && lines->Active()) {
        lines->Close();
        lines->Open();
    }
}

// The code editor is bound to no field, so its text has to be set by hand whenever the currency
// may have changed; no document or no currency gives an empty text.
void TFormFlowCxDocCurDlg::ShowCurrency()
{
    auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument());
    m_currencyCode->setText(doc && !doc->CurrencyId().isNull() ? doc->Currency()->Kod() : QString());
}

// The cx grid's card stops after preparing its lookup, because its money columns are formatted in
// FormShow.
void TFormFlowCxDocCurDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    if (!OlderGeneration()) {
        SetupCurrencyLookup(m_currency);
        return;
    }
    // The DB grid's columns are there from the start.
    ShowCurrency();
    ApplyColumnCurrencies();
}

// The totals are recomputed first, so that the checks and the write in the base card's save steps
// work with the current sums.
bool TFormFlowCxDocCurDlg::ApplyChanges()
{
    if (auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument()))
        doc->RecalcTotals();
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

void TFormFlowCxDocCurDlg::ChooseCurrencyExecute()
{
    if (!m_currencyCode || !DatasetHead()->Active())
        return;
    // CurrencyId is given as both the identifier and the shown field, since the code is not taken
    // from the head dataset. ShowCurrency then fetches the code from the document, and ShowHead
    // reloads the bound editors, the rate among them. The columns are formatted when the editor is
    // left.
    PickReferenceValueFiltered(GetSession(), DatasetHead(), 6009, QStringLiteral("CurrencyId"),
                               QStringLiteral("CurrencyId"), 0, QVariant(), QString(), false);
    ShowCurrency();
    ShowHead();
}

void TFormFlowCxDocCurDlg::FormShow()
{
    // The base step has to come first: it builds the line columns and opens the query, which the
    // formatting then goes through and reopens.
    TFormFlowCxDocNumDatDlg::FormShow();
    // The cx grid's line columns exist only once the card is shown.
    if (!OlderGeneration())
        ApplyColumnCurrencies();
}
