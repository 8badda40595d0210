#include "form_head_db_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "frames/frame_grid_base.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "grid/db_grid.h"
#include "list/list_services.h"
#include "reference_pickers.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

TFormBaseDBGridDlg::TFormBaseDBGridDlg(QWidget *owner)
    : TFormBaseDBGrid(owner), m_panelHead(new QGroupBox(ClientArea())), m_head(this, m_panelHead)
{
    m_panelHead->setObjectName(QStringLiteral("PanelHead"));
    if (auto *layout = qobject_cast<QBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, m_panelHead);
    m_head.AddActions([this] { SaveExecute(); });

    // Cancel drops the lines' pending edit before the dialog closes.
    disconnect(CancelButton(), nullptr, this, nullptr);
    connect(CancelButton(), &QPushButton::clicked, this, [this] { Guarded([this] { CancelClick(); }); });
    // A double click on a line views it; it never chooses or edits it here.
    disconnect(Grid(), &TGridView::rowDoubleClicked, this, nullptr);
    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { DBGridDblClick(); }); });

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
            const QList<QAction *> items = menu->actions();
            const int at = int(items.indexOf(multi));
            if (at >= 0 && at + 1 < items.size() && items.at(at + 1)->isSeparator())
                items.at(at + 1)->setVisible(false);
        }
    }
    if (QAction *showPD = Action(QStringLiteral("aShowPD"))) {
        disconnect(showPD, SIGNAL(triggered(bool)), this, nullptr);
        connect(showPD, &QAction::triggered, this, [this] { Guarded([this] { ShowPDClick(); }); });
    }
}

void TFormBaseDBGridDlg::FormCreate()
{
    TFormBaseDBGrid::FormCreate();
    ListSet()->hide();
}

void TFormBaseDBGridDlg::FormShow()
{
    TFormBaseDBGrid::FormShow();
    ListSet()->hide();
    for (QWidget *target : {static_cast<QWidget *>(m_panelHead), static_cast<QWidget *>(this)}) {
        QPalette palette = target->palette();
        palette.setColor(QPalette::Window, SchemeColor);
        target->setPalette(palette);
        target->setAutoFillBackground(true);
    }
    ToolButtonsPanel()->hide();
    const TEditStyleController *style = StyleController();
    for (QWidget *control : m_panelHead->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (style && StyledEditorClasses().contains(QString::fromLatin1(control->metaObject()->className())))
            control->setProperty("styleController", style->Name);
    }
}

const QStringList &TFormBaseDBGridDlg::StyledEditorClasses()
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

void TFormBaseDBGridDlg::SetHeadReadOnly(bool readOnly)
{
    m_head.SetReadOnly(readOnly);
}

void TFormBaseDBGridDlg::SaveExecute()
{
    if (m_head.SaveHead())
        FormMessage(QStringLiteral("Информация"), QStringLiteral("Документ сохранен."));
}

void TFormBaseDBGridDlg::FocusToGridExecute()
{
    m_head.ToggleFocus();
}

void TFormBaseDBGridDlg::CancelClick()
{
    m_head.CancelPendingLine();
    done(erCancelled);
}

void TFormBaseDBGridDlg::DBGridDblClick()
{
    if (OnViewRecord && CurrentObject())
        OnViewRecord();
}

void TFormBaseDBGridDlg::ShowPDClick()
{
    TPDObject *line = CurrentObject();
    if (!line)
        return;
    if (!ListServices().IsAdministrator())
        throw Exception(TFrameGridBase::AdminOnlyText());
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.FilterValue = QVariantList{QString::fromLatin1(line->GetClass().MetaObject()->className()),
                                      QString::fromLatin1(metaObject()->className())};
    TDescribedGridScope described(Grid());
    SelectFromReferenceBook(6113, params);
}

int ShowGridDialogEx(const TFormClass &dialogClass, TPDObject *object, const QVariant &value, int mode,
                     TDMSession *session, TFWObject *link)
{
    return ShowEditDialogInSession(dialogClass, object, mode, session, value, link);
}

int ShowGridDialog(const TFormClass &dialogClass, TPDObject *object, int mode, TDMSession *session, TFWObject *link)
{
    return ShowGridDialogEx(dialogClass, object, QVariant(), mode, session, link);
}

TFormBaseGridDetails::TFormBaseGridDetails(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    setWindowTitle(QStringLiteral("FormBaseGridDetails"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
}

TFormBaseGridDetailsDB::TFormBaseGridDetailsDB(QWidget *owner) : TFormBaseDBGridDlg(owner)
{
    setWindowTitle(QStringLiteral("FormBaseGridDetailsDB"));
}

TFormBaseEQGrid::TFormBaseEQGrid(QWidget *owner) : TFormBaseList(owner)
{
    setWindowTitle(QStringLiteral("FormBaseEQGrid"));
}
