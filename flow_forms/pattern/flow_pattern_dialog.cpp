/*
 * Edits one process pattern: dataset-bound fields on top and a chart below that is display-only
 * until a double click opens the scheme editor. OpenEditing fills the chart from the pattern's
 * stored bytes; EditChart changes the chart in memory and marks the form modified; ApplyChanges
 * turns blocks and links into pattern objects, writes the bytes back and then lets the base save.
 * Until ApplyChanges runs, the pattern therefore still holds the old scheme.
 */
#include "pattern/flow_pattern_dialog.h"

#include "editors/qrb_base.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "pattern/flow_chart.h"
#include "pattern/flow_chart_editor.h"
#include "pattern/flow_pattern_forms.h"
#include "pattern/flow_pd_pattern.h"
#include "form_registry.h"
#include "record_dataset.h"
#include "reference_pickers.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QVBoxLayout>

namespace {

constexpr int UserGroupBook = 6060;

} // namespace

TFormFlowPatternDlg::TFormFlowPatternDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Бизнес процесс"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *top = new QFrame(ClientArea());
    top->setObjectName(QStringLiteral("pnTop"));
    auto *form = new QFormLayout(top);
    auto edit = [&](const QString &name, const QString &caption, const QString &field) {
        auto *editor = new TqrbcxDBEdit(top);
        editor->setObjectName(name);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        editor->setMaximumWidth(250);
        form->addRow(caption, editor);
        return editor;
    };
    edit(QStringLiteral("edName"), QStringLiteral("Название"), QStringLiteral("Name"));
    edit(QStringLiteral("edInfo"), QStringLiteral("Примечание"), QStringLiteral("Info"));
    m_userGroup = new TqrbcxDBButtonEdit(top);
    m_userGroup->setObjectName(QStringLiteral("edUserGroup"));
    m_userGroup->SetDataSource(DatasetHead());
    m_userGroup->SetDataField(QStringLiteral("UserGroup"));
    m_userGroup->setMaximumWidth(100);
    connect(m_userGroup->Buttons().first(), &QAction::triggered, this,
            [this] { Guarded([this] { PickUserGroup(); }); });
    form->addRow(QStringLiteral("Доступен для"), m_userGroup);
    layout->addWidget(top);

    m_chart = new TFlowChart(ClientArea());
    m_chart->setObjectName(QStringLiteral("FlowChart"));
    // The dialog only shows the scheme; it is drawn in the editor.
    m_chart->CanDelete = false;
    m_chart->CanDrag = false;
    m_chart->CanSelect = false;
    // Mouse events of a scroll area arrive at its viewport, so the filter sits there and not on
    // the chart itself.
    m_chart->viewport()->installEventFilter(this);
    layout->addWidget(m_chart, 1);
    resize(700, 500);
}

TpdFlowPattern *TFormFlowPatternDlg::Pattern() const
{
    return dynamic_cast<TpdFlowPattern *>(WorkingCopy());
}

void TFormFlowPatternDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    m_chart->Clear();
    if (TpdFlowPattern *pattern = Pattern()) {
        // Bytes of another format or cut short leave the chart empty.
        if (!m_chart->LoadFromBytes(pattern->Chart()))
            m_chart->Clear();
    }
}

// The order matters: StorePatternScheme works on the blocks first, their CustomData is copied back
// into the chart, and only then are the bytes taken, so the stored chart carries the same values.
// The base call comes last so that it saves the updated pattern. In view mode the scheme is left
// untouched.
bool TFormFlowPatternDlg::ApplyChanges()
{
    TpdFlowPattern *pattern = Pattern();
    if (pattern && GetEditMode() != emView) {
        QList<TSchemeBlock> blocks;
        for (TFlowBlock *block : m_chart->Blocks())
            blocks << TSchemeBlock{block->CustomData(), block->Text()};
        QList<TSchemeLink> links;
        // An end that is not attached to a block is written as -1; a link from the block with
        // index 2 to nothing becomes {2, -1}.
        for (TFlowLink *link : m_chart->Links())
            links << TSchemeLink{link->Source() ? link->Source()->Index() : -1,
                                 link->Target() ? link->Target()->Index() : -1};
        StorePatternScheme(pattern, blocks, links);
        // The blocks remember their pattern objects in the stored chart.
        for (int i = 0; i < blocks.size(); ++i)
            m_chart->Block(i)->SetCustomData(blocks.at(i).CustomData);
        pattern->SetChart(m_chart->SaveToBytes());
    }
    return TFormBaseDB::ApplyChanges();
}

void TFormFlowPatternDlg::PickUserGroup()
{
    if (IsReadOnly() || GetEditMode() == emView)
        return;
    TDataSet *head = DatasetHead();
    TSelectParams params;
    // Groups are picked and stored by name: the field's value goes in as the key, and the choice
    // comes back in the same member.
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = head->FieldByName(QStringLiteral("UserGroup"))->AsVariant();
    params.AutoCommit = true;
    params.Session = GetSession();
    if (!SelectFromReferenceBook(UserGroupBook, params))
        return;
    // The picker may give back a list, of which the first entry is taken; an empty list ends up as
    // an empty string in the field.
    QVariant value = params.KeyValue;
    if (value.typeId() == QMetaType::QVariantList)
        value = value.toList().value(0);
    if (!head->IsEditing())
        head->Edit();
    head->FieldByName(QStringLiteral("UserGroup"))->SetAsString(value.toString());
    RefreshEditFields(this, head, QStringLiteral("1"), false, QString());
}

void TFormFlowPatternDlg::EditChart()
{
    if (IsReadOnly() || GetEditMode() == emView)
        return;
    if (!EditFlowChart(GetSession(), m_chart, QStringLiteral("Бизнес процесс")))
        return;
    // The chart is not bound to the dataset, so a confirmed change has to be flagged by hand on
    // the pattern and the form.
    if (TpdFlowPattern *pattern = Pattern())
        pattern->SetModified(true);
    MarkModified();
}

bool TFormFlowPatternDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is swallowed even in view mode, where EditChart returns at once.
    if (watched == m_chart->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Guarded([this] { EditChart(); });
        return true;
    }
    return TFormBaseDB::eventFilter(watched, event);
}

void RegisterPatternDialog()
{
    if (!FindFormClass(TFormFlowPatternDlg::Class().ClassName()))
        RegisterFormClass(TFormFlowPatternDlg::Class(), QStringLiteral("Бизнес процесс"));
}
