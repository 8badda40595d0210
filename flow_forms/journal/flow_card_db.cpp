/*
 * Two document dialogs over a grid of the document's lines: one with process, type, number and
 * date in its head, and a derived one that adds currency and course. The constructors lay out the
 * head rows and route buttons and actions to the dialogs' own handlers, which fetch the document
 * behind the working copy and pass it to a short-lived TFlowCardSteps that does the work. Opening
 * loads the lines before the head lock is computed; inserting, deleting or cancelling a line
 * computes it again. Saving runs the document's steps before the base dialog's own saving.
 */
#include "journal/flow_card_db.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "journal/flow_card_steps.h"
#include "document/flow_pd_doc_cur.h"
#include "document/flow_pd_doc_numdat.h"
#include "record_dataset.h"
#include "reference_pickers.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>

namespace {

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
    // The box takes the editor's present parent, which must be read before addWidget moves the
    // editor into the box. The caller puts the returned box, not the editor, into the head row.
    auto *box = new QWidget(editor->parentWidget());
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    return box;
}

// The editor's button and Alt+Down run the handler instead of the editor's picker.
void TakeOverButton(QWidget *form, TqrbDBButtonEdit *edit, std::function<void()> handler)
{
    if (!edit->Buttons().isEmpty()) {
        QAction *button = edit->Buttons().first();
        // Every connection of the button goes, the editor's own picker included; otherwise one
        // click would run both the picker and the handler. An editor without buttons gets the key
        // alone.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        QObject::connect(button, &QAction::triggered, form, [handler] { Guarded(handler); });
    }
    auto *key = new QAction(edit);
    key->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // The key works while this editor itself has the focus, so several editors of one head can
    // share Alt+Down without ambiguity.
    key->setShortcutContext(Qt::WidgetShortcut);
    edit->addAction(key);
    QObject::connect(key, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
}

// Editable in the edit modes: the dialog's read-only switch leaves it alone.
void Tag(QWidget *editor)
{
    editor->setProperty("tag", 1);
}

} // namespace

// --- TFormFlowDocNumDatDlg ---

TFormFlowDocNumDatDlg::TFormFlowDocNumDatDlg(QWidget *owner)
    : TFormBaseDBGridDlg(owner), m_process(new TqrbDBButtonEdit(PanelHead())), m_type(new TqrbDBEdit(PanelHead())),
      m_number(new TqrbDBButtonEdit(PanelHead())), m_date(new TqrbDBDateEdit(PanelHead())),
      m_print(new QPushButton(QStringLiteral("Печать"), ButtonPanel()))
{
    setWindowTitle(QStringLiteral("Документ"));
    // The form layout must stand before the first AddHeadRow, which casts the panel's layout
    // without a check.
    auto *layout = new QFormLayout(PanelHead());
    layout->setObjectName(QStringLiteral("HeadLayout"));
    layout->setLabelAlignment(Qt::AlignLeft);

    m_process->setObjectName(QStringLiteral("edFlowProcess"));
    m_process->SetDataSource(DatasetHead());
    m_process->SetDataField(QStringLiteral("FlowProcessName"));
    TakeOverButton(this, m_process, [this] { ChooseProcessExecute(); });
    AddHeadRow(QStringLiteral("Бизнес процесс"), m_process);

    // The record's fields are its own properties: the type is the process's, read through the document.
    m_type->setObjectName(QStringLiteral("edFlowType"));
    m_type->SetDataSource(DatasetHead());
    m_type->SetDataField(QStringLiteral("DocTypeName"));
    Tag(m_type);
    AddHeadRow(QStringLiteral("Тип документа"), InfoField(m_type));

    m_number->setObjectName(QStringLiteral("edNum"));
    m_number->SetDataSource(DatasetHead());
    m_number->SetDataField(QStringLiteral("Num"));
    TakeOverButton(this, m_number, [this] { NextNumberExecute(); });
    AddHeadRow(QStringLiteral("Документ №"), m_number);

    m_date->setObjectName(QStringLiteral("edDat"));
    m_date->SetDataSource(DatasetHead());
    m_date->SetDataField(QStringLiteral("Dat"));
    AddHeadRow(QStringLiteral("Дата"), m_date);

    m_print->setObjectName(QStringLiteral("btPrint"));
    m_print->setAutoDefault(false);
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        buttons->insertWidget(0, m_print);
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintDocumentExecute(); }); });

    SetActionHandler(TListAction::Refresh, [this](QObject *) { RefreshLinesExecute(); });
    // A cancelled line may take the last line away.
    TDataSet::TDataSetNotify cancelled = ListController().Dataset()->AfterCancel;
    // The dataset's earlier handler is kept in the capture and runs first, so the lock is computed
    // from the state it leaves.
    ListController().Dataset()->AfterCancel = [this, cancelled](TDataSet *dataSet) {
        if (cancelled)
            cancelled(dataSet);
        UpdateHeadLock();
    };
}

void TFormFlowDocNumDatDlg::AddHeadRow(const QString &caption, QWidget *editor)
{
    Tag(editor);
    static_cast<QFormLayout *>(PanelHead()->layout())->addRow(caption, editor);
}

QString TFormFlowDocNumDatDlg::GetRevision()
{
    QString text = TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.3$");
    // Cuts the marker down to its number: $Revision:1.3$ loses the word, then the signs, and
    // leaves 1.3. The inherited text passes through the same cuts.
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

// Null when the working copy is no numbered document; callers test for it before use, or hand it
// to steps that read the card alone.
TpdFlowDocDatNum *TFormFlowDocNumDatDlg::GetDocument() const
{
    return dynamic_cast<TpdFlowDocDatNum *>(WorkingCopy());
}

// The document decides the class of its lines; the base dialog's answer stands in while there is
// no document or it names none.
const TPDClass *TFormFlowDocNumDatDlg::GetRowPDClass() const
{
    TpdFlowDocDatNum *doc = GetDocument();
    const TPDClass *lineClass = doc ? doc->LineClass() : nullptr;
    return lineClass ? lineClass : TFormBaseDBGridDlg::GetRowPDClass();
}

void TFormFlowDocNumDatDlg::RefreshLinesExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).LoadLines();
}

void TFormFlowDocNumDatDlg::SetLineDocumentID()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).SetLineDocumentID();
}

void TFormFlowDocNumDatDlg::OpenEditing()
{
    TFormBaseDBGridDlg::OpenEditing();
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc)
        return;
    // A copy keeps the date and number the controller gave it.
    if (GetEditMode() == emAdd) {
        // Defaults come after the base opening, so the editors may already show older values and
        // ShowHead has to reload them. With keepDate false the working date replaces any date.
        TFlowCardSteps(this, doc).GiveNewDocumentDefaults(EditParams() ? EditParams()->TreeNode : nullptr,
                                                          UseAutoNumber(), false);
        TFlowCardSteps(this, doc).ShowHead(PanelHead());
    }
    LoadList();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + doc->ProcessStatusName());
}

bool TFormFlowDocNumDatDlg::ApplyChanges()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).SaveSteps(UseAutoNumber(), PanelHead());
    return TFormBaseDBGridDlg::ApplyChanges();
}

void TFormFlowDocNumDatDlg::LoadList()
{
    // The lines come first: the lock asks the grid's dataset whether it holds rows.
    RefreshLinesExecute();
    UpdateHeadLock();
}

void TFormFlowDocNumDatDlg::UpdateHeadLock()
{
    // Leaving early keeps a viewed or read-only card closed: the call below with false would open
    // its head for editing.
    if (GetEditMode() == emView || IsReadOnly())
        return;
    SetHeadReadOnly(TFlowCardSteps(this, GetDocument()).HeadLocked(LockHeadWhenLinesExist()));
}

void TFormFlowDocNumDatDlg::InsertExecute(bool copy)
{
    // The row count tells whether the base really added a line: 3 before and 4 after goes on, 3
    // and 3 means the insert was given up and nothing more is done. A closed dataset counts as 0.
    const int before = ListController().Dataset()->Active() ? ListController().Dataset()->RecordCount() : 0;
    TFormBaseDBGridDlg::InsertExecute(copy);
    if (!ListController().Dataset()->Active() || ListController().Dataset()->RecordCount() == before)
        return;
    SetLineDocumentID();
    // A copied line skips InitNew so that it keeps the values it was copied with; a new one
    // already has the document's identifier when InitNew runs.
    if (!copy) {
        if (TPDObject *line = ListController().Dataset()->GetCurrentObject())
            line->InitNew();
    }
    UpdateHeadLock();
}

void TFormFlowDocNumDatDlg::DeleteExecute()
{
    TFormBaseDBGridDlg::DeleteExecute();
    UpdateHeadLock();
}

void TFormFlowDocNumDatDlg::PrintDocumentExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).Print(GetPrintParams());
}

void TFormFlowDocNumDatDlg::NextNumberExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).NextNumber(PanelHead());
}

void TFormFlowDocNumDatDlg::ChooseProcessExecute()
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc || !DatasetHead()->Active())
        return;
    // The null test comes first, as FlowProcessIn is read only for a document that has a process.
    // The form and the document's class narrow the processes offered.
    const QString form = doc->FlowProcessInID().isNull() ? QString() : doc->FlowProcessIn()->Form();
    PickReferenceValueFiltered(DatasetHead(), 6032, QStringLiteral("FlowProcessInID"),
                               QStringLiteral("FlowProcessName"), 15, QVariantList{doc->GetClass().ClassName(), form},
                               QString(), false);
    TFlowCardSteps(this, doc).ShowHead(PanelHead());
}

// --- TFormFlowDocCurDlg ---

TFormFlowDocCurDlg::TFormFlowDocCurDlg(QWidget *owner)
    : TFormFlowDocNumDatDlg(owner), m_currency(new TqrbDBButtonEdit(PanelHead())), m_course(new TqrbDBEdit(PanelHead()))
{
    // The code is the referenced currency's: the editor shows it and picks the identifier.
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    TakeOverButton(this, m_currency, [this] { ChooseCurrencyExecute(); });
    TqrbEditCore::TEditorEvent exit = m_currency->OnExit();
    m_currency->OnExit() = [this, exit](QObject *sender) {
        if (exit)
            exit(sender);
        ApplyColumnCurrencies();
    };
    AddHeadRow(QStringLiteral("Валюта"), m_currency);

    m_course->setObjectName(QStringLiteral("edCourse"));
    m_course->SetDataSource(DatasetHead());
    m_course->SetDataField(QStringLiteral("Course"));
    m_course->setFocusPolicy(Qt::NoFocus);
    Tag(m_course);
    AddHeadRow(QStringLiteral("Курс"), InfoField(m_course));
}

void TFormFlowDocCurDlg::ApplyColumnCurrencies()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).ApplyColumnCurrencies();
}

// The currency editor is given no data source, so ShowHead passes it over and its text must be
// written here; it is empty for a document without a currency.
void TFormFlowDocCurDlg::ShowCurrency()
{
    auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument());
    m_currency->setText(doc && !doc->CurrencyId().isNull() ? doc->Currency()->Kod() : QString());
}

void TFormFlowDocCurDlg::OpenEditing()
{
    TFormFlowDocNumDatDlg::OpenEditing();
    ShowCurrency();
    ApplyColumnCurrencies();
}

bool TFormFlowDocCurDlg::ApplyChanges()
{
    // Totals are recalculated before the base steps store the document, so the stored record
    // carries them.
    if (auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument()))
        doc->RecalcTotals();
    return TFormFlowDocNumDatDlg::ApplyChanges();
}

void TFormFlowDocCurDlg::ChooseCurrencyExecute()
{
    if (!DatasetHead()->Active())
        return;
    // Key and shown field are both CurrencyId, so the pick changes the identifier alone and the
    // code's text has to follow through ShowCurrency.
    PickReferenceValueFiltered(DatasetHead(), 6009, QStringLiteral("CurrencyId"), QStringLiteral("CurrencyId"), 0,
                               QVariant(), QString(), false);
    ShowCurrency();
    TFlowCardSteps(this, GetDocument()).ShowHead(PanelHead());
}
