/*
 * Builds a dialog that edits one record in a head panel above a grid of its lines, in two variants
 * chosen by OlderGeneration(). The constructor puts the panel on top of the client area, registers
 * the head's shortcuts and replaces the base form's handlers for cancel, double click and stored
 * data with its own. Saving, focus switching and dropping a pending line are passed on to m_head,
 * which works on this form through a pointer. In OpenEditing, FormCreate and FormShow the base
 * class runs first, and the steps here then adjust what it left.
 */
#include "form_head_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "frames/frame_grid_base.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "script/shared_data.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

// m_head takes m_panelHead, so the panel has to be declared before it in the class: members are
// initialised in the order of their declaration.
TFormBaseCxGridDlg::TFormBaseCxGridDlg(QWidget *owner, const TListGeneration &generation)
    : TFormBaseCxGrid(owner, generation), m_panelHead(new QGroupBox(ClientArea())), m_head(this, m_panelHead)
{
    m_panelHead->setObjectName(QStringLiteral("PanelHead"));
    if (auto *layout = qobject_cast<QBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, m_panelHead);

    if (OlderGeneration()) {
        m_head.AddActions([this] { SaveHeadExecute(); });
    } else {
        m_btSave = new QPushButton(QStringLiteral("Сохранить"), ButtonPanel());
        m_btSave->setObjectName(QStringLiteral("btSave"));
        m_btSave->setToolTip(QStringLiteral("Сохранить документ"));
        // Enter in an editor must not press this button, as it could with an auto-default button
        // in a dialog.
        m_btSave->setAutoDefault(false);
        if (auto *layout = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
            layout->insertWidget(0, m_btSave);
        QAction *save = m_head.AddActions([this] { SaveHeadExecute(); });
        // The button triggers the action, so a click and Ctrl+S take the same guarded path.
        connect(m_btSave, &QPushButton::clicked, save, &QAction::trigger);
    }

    // Cancel drops the lines' pending edit before the dialog closes.
    disconnect(CancelButton(), nullptr, this, nullptr);
    connect(CancelButton(), &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
    // A double click on a line views it; it never chooses or edits it here.
    disconnect(Grid(), &TGridView::rowDoubleClicked, this, nullptr);
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { DBGridDblClick(); }); });
    // The stored data of a line, not of the list's class, and for administrators only.
    if (QAction *showPD = Action(QStringLiteral("aShowPD"))) {
        disconnect(showPD, SIGNAL(triggered(bool)), this, nullptr);
        connect(showPD, &QAction::triggered, this, [this] { Guarded([this] { ShowPDClick(); }); });
    }
    if (OlderGeneration())
        AdaptToDBGrid();
}

void TFormBaseCxGridDlg::AdaptToDBGrid()
{
    // A document's lines are no list of their own to pick from or exchange.
    for (const char *name : {"pmMultiSelect", "pmProcessExport", "pdProcessImport"}) {
        if (QAction *action = Action(QString::fromLatin1(name))) {
            action->setVisible(false);
            action->setEnabled(false);
        }
    }
    if (QAction *multi = Action(QStringLiteral("pmMultiSelect"))) {
        // ... and the separator that follows it.
        if (auto *menu = qobject_cast<QMenu *>(multi->associatedObjects().value(0))) {
            // With the menu entries A, pmMultiSelect, separator, B the action is at 1 and entry 2
            // is hidden. When the next entry is not a separator, or there is none, the menu stays
            // as it is.
            const QList<QAction *> items = menu->actions();
            const int at = int(items.indexOf(multi));
            if (at >= 0 && at + 1 < items.size() && items.at(at + 1)->isSeparator())
                items.at(at + 1)->setVisible(false);
        }
    }
}

void TFormBaseCxGridDlg::SetHeadReadOnly(bool readOnly)
{
    m_head.SetReadOnly(readOnly);
}

void TFormBaseCxGridDlg::OpenEditing()
{
    TFormBaseCxGrid::OpenEditing();
    if (OlderGeneration())
        return;
    // ApplyReadOnly and not SetHeadReadOnly: the latter does nothing while the flag is already
    // false, even if the controls themselves were locked in another way.
    if (GetEditMode() == emCopy)
        m_head.ApplyReadOnly(false);
    SetMultiSelect(true);
}

void TFormBaseCxGridDlg::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    if (OlderGeneration())
        ListSet()->hide();
}

void TFormBaseCxGridDlg::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // No toolbar until the user opens it.
    ToolButtonsPanel()->hide();
    if (!OlderGeneration()) {
        // A copy is a new document: its head stays editable whatever the
        // dialog's read-only rules did to the other controls.
        if (GetEditMode() == emCopy)
            m_head.ApplyReadOnly(false);
        return;
    }
    ListSet()->hide();
    for (QWidget *target : {static_cast<QWidget *>(m_panelHead), static_cast<QWidget *>(this)}) {
        QPalette palette = target->palette();
        palette.setColor(QPalette::Window, SchemeColor);
        target->setPalette(palette);
        // Without this a child widget such as the panel would not fill itself with its own window
        // colour.
        target->setAutoFillBackground(true);
    }
    const TEditStyleController *style = StyleController();
    for (QWidget *control : m_panelHead->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Only an exact class name matches, so a subclass must be listed itself, and controls
        // nested deeper in the panel are not reached. The property holds the style's name, not the
        // style.
        if (style && StyledEditorClasses().contains(QString::fromLatin1(control->metaObject()->className())))
            control->setProperty("styleController", style->Name);
    }
}

const QStringList &TFormBaseCxGridDlg::StyledEditorClasses()
{
    static const QStringList classes{
        QStringLiteral("TqrbEdit"),
        QStringLiteral("TqrbMaskEdit"),
        QStringLiteral("TqrbMemo"),
        QStringLiteral("TqrbDateEdit"),
        QStringLiteral("TqrbButtonEdit"),
        QStringLiteral("TqrbCheckEdit"),
        QStringLiteral("TqrbTimeEdit"),
        QStringLiteral("TqrbCurrencyEdit"),
        QStringLiteral("TqrbDBDateEdit"),
        QStringLiteral("TqrbDBButtonEdit"),
        QStringLiteral("TqrbDBEdit"),
        QStringLiteral("TqrbDBTimeEdit"),
        QStringLiteral("TqrbDBMemo"),
        QStringLiteral("TqrbDBMaskEdit"),
        QStringLiteral("TqrbDBButtonEditLabeled"),
        QStringLiteral("TqrbDBEditLabeled"),
        QStringLiteral("TqrbDBDateEditLabeled"),
        QStringLiteral("TqrbDBTimeEditLabeled"),
        QStringLiteral("TqrbDBPickEdit"),
        QStringLiteral("TqrbDBPickEditLabeled"),
        QStringLiteral("TqrbDBCheckEdit"),
        QStringLiteral("TqrbDBMemoLabeled"),
        QStringLiteral("TqrbDBMaskEditLabeled"),
        QStringLiteral("TqrbDBCurrencyEdit"),
        QStringLiteral("TqrbDBCurrencyEditLabeled"),
        QStringLiteral("TqrbDBNsiEdit"),
    };
    return classes;
}

void TFormBaseCxGridDlg::SaveHeadExecute()
{
    if (OlderGeneration()) {
        if (m_head.SaveHead())
            FormMessage(QStringLiteral("Информация"), QStringLiteral("Документ сохранен."));
        return;
    }
    TRecordDataset *head = DatasetHead();
    // Ctrl+S with no open edit or no change ends silently. SaveHead leaves the head in editing
    // again, so a later change can be saved in the same way.
    if (!head || !head->IsEditing() || !IsModified())
        return;
    if (!m_head.SaveHead())
        return;
    ShowTrayHint(QStringLiteral("Сохранение документа"), QStringLiteral("Документ сохранен"), 1);
}

void TFormBaseCxGridDlg::FocusToGridExecute()
{
    m_head.ToggleFocus();
}

void TFormBaseCxGridDlg::CancelClick()
{
    m_head.CancelPendingLine();
    done(erCancelled);
}

void TFormBaseCxGridDlg::DBGridDblClick()
{
    if (OnViewRecord && ListController().CurrentObject())
        OnViewRecord();
}

void TFormBaseCxGridDlg::ShowPDClick()
{
    TPDObject *line = ListController().CurrentObject();
    if (!line)
        return;
    // With no current line the command has already ended, whoever the user is. The exception
    // passes into Guarded when the action calls this; a direct caller has to expect it.
    if (!ListServices().IsAdministrator())
        throw Exception(TFrameGridBase::AdminOnlyText());
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ReadOnly = true;
    params.ListNumber = 1;
    // The two values go by position: the class of the line first, then the class of this form.
    params.FilterValue = QVariantList{QString::fromLatin1(line->GetClass().MetaObject()->className()),
                                      QString::fromLatin1(metaObject()->className())};
    // This object lives until the method returns, so it spans the whole selection call; an unnamed
    // temporary would be gone before it.
    TDescribedGridScope described(Grid());
    SelectFromReferenceBook(6113, params);
}
