/*
 * Sets up the journal, the card and the printed form of the financial document register. Closing a
 * register in the journal runs the inherited close, loads the register again by its id and starts
 * the export queue if it has left work. The card holds month and year outside the data-bound
 * editors: OpenEditing takes them from the register's first day, a change merely marks the
 * register modified, and ApplyChanges writes them back as a period. The registration function at
 * the end enters the forms and hands over the script with the print entry.
 */
#include "findoc/fin_findoc_forms.h"

#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "exchange/flow_export_queue.h"
#include "finance_schema.h"
#include "findoc/fin_findoc.h"
#include "findoc/fin_findoc_dm.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "model/flow_ui.h"
#include "print/fin_doc_print.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"

#include <QComboBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QSpinBox>

#include <exception>

namespace {

const QString ReestrCaption = QStringLiteral("Экспорт финансовых документов");

} // namespace

// --- the journal ---

TFormFinDocReestr::TFormFinDocReestr(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(ReestrCaption);
    ListController().SetObjectClass(&TpdFinDocReestr::Class());
    ListController().SetListClass(&TpdFinDocReestrList::Class());
    struct TReestrColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TReestrColumn columns[] = {
        {"Изменен", "ChangeTime", K::DateTime},
        {"Владелец", "Owner", K::Text},
        {"Номер", "Num", K::Number},
        {"Дата", "Dat", K::Date},
        {"С", "DatBegin", K::Date},
        {"По", "DatEnd", K::Date},
        {"Примечание", "Info", K::Text},
        {"Месяц", "Month", K::Text},
        {"Год", "Year", K::Number},
    };
    TGridView *grid = Grid();
    for (const TReestrColumn &c : columns) {
        // Captions are Cyrillic and need UTF-8 decoding; the field names are plain ASCII, so
        // Latin-1 is enough.
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = grid->Column(index);
        // The column here is a copy: kind and read-only flag reach the grid through UpdateColumn.
        column.Kind = c.kind;
        column.ReadOnly = true;
        grid->UpdateColumn(index, column);
    }
}

QString TFormFinDocReestr::GetRevision()
{
    // The marks are stripped from the joined text, so the parent's are removed too; this journal's
    // part shrinks from "$Revision:1.3$" to "1.3".
    QString text = TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.3$");
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

void TFormFinDocReestr::FinishWorkExecute()
{
    FlowShowWaitWindow();
    // The guard hides the wait window on every way out, including the rethrow at the end.
    const auto hide = qScopeGuard([] { FlowHideWaitWindow(); });
    // The register of the row the close starts on: the list may move on
    // once the closed register leaves its tab.
    TObjectID registerID;
    // With no current document the id stays null, and the export check after the close is skipped.
    if (TFWPtr<TpdFlowDoc> current(LoadCurrentDocument()); current)
        registerID = current->GetID();
    // An error is held back until the list has been read again, then thrown on to the caller.
    std::exception_ptr failure;
    try {
        TFormFlowcxDoc2::FinishWorkExecute();
        if (!registerID.isNull()) {
            // The status is taken from a freshly loaded register, as the close may have changed
            // it. A register still in work, for instance after a close that did not go through,
            // does not start the queue.
            TFWPtr<TpdFinDocReestr> closed(TPDObject::CreateById<TpdFinDocReestr>(GetSession(), registerID));
            if (closed->ProcessStatusID() != FlowStatus::InWork)
                RunExportQueue(GetSession());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    RefreshExecute(true);
    if (failure)
        std::rethrow_exception(failure);
}

// --- the card ---

TFormFinDocReestrDlg::TFormFinDocReestrDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(ReestrCaption);
    m_month = new QComboBox(PanelHead());
    m_month->setObjectName(QStringLiteral("cbMonth"));
    m_month->addItems(TpdFinDocReestr::MonthNames());
    AddHeadRow(QStringLiteral("Месяц"), m_month);
    // Connected after the items are added: filling an empty box selects its first entry, which is
    // not an edit.
    connect(m_month, &QComboBox::currentIndexChanged, this, [this] { MarkModified(true); });

    m_year = new QSpinBox(PanelHead());
    m_year->setObjectName(QStringLiteral("seYear"));
    // The range is set before the signal is connected, because it lifts the spin box's initial 0
    // to 1900. Unlike the month, a later change of year counts even while the card is hidden.
    m_year->setRange(1900, 2999);
    AddHeadRow(QStringLiteral("Год"), m_year);
    connect(m_year, &QSpinBox::valueChanged, this, [this] { MarkModified(false); });

    m_condition = new QComboBox(PanelHead());
    m_condition->setObjectName(QStringLiteral("cbCondition"));
    AddHeadRow(QStringLiteral("Состояние"), m_condition);
    // The activated signal comes from the user's choice alone, so selecting the current state in
    // FillConditions does not write it back to the register.
    connect(m_condition, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            if (TpdFinDocReestr *reg = Register())
                reg->SetConditionID(IDFromValue(m_condition->itemData(index)));
        });
    });

    auto *info = new TqrbcxDBEdit(PanelHead());
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(DatasetHead());
    info->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), info);

    // A register has no lines.
    GridPanel()->hide();
}

TpdFinDocReestr *TFormFinDocReestrDlg::Register() const
{
    // Null when the card has no document or one of another class; callers test for it.
    return dynamic_cast<TpdFinDocReestr *>(GetDocument());
}

void TFormFinDocReestrDlg::MarkModified(bool onlyVisible)
{
    // With onlyVisible set, a change made before the card is on screen is not taken for an edit.
    if (onlyVisible && !isVisible())
        return;
    if (TpdFinDocReestr *reg = Register())
        reg->SetModified(true);
}

void TFormFinDocReestrDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdFinDocReestr *reg = Register();
    if (!reg)
        return;
    const int mode = GetEditMode();
    if (mode == emAdd) {
        reg->SetDat(GetDateWork());
        reg->SetDatBegin(GetDateWork());
        if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
            DatasetHead()->Edit();
        ShowHead();
    }
    // An empty first day falls back to the working date. For 15 March 2024 the month box gets
    // index 3 - 1 = 2 and the year box 2024.
    const TDateTime begin = reg->DatBegin().isEmpty() ? GetDateWork() : reg->DatBegin();
    {
        // Signals are blocked because showing the stored period must not mark the register
        // modified.
        const QSignalBlocker month(m_month);
        const QSignalBlocker year(m_year);
        m_month->setCurrentIndex(begin.date().month() - 1);
        m_year->setValue(begin.date().year());
    }
    const bool view = mode == emView;
    for (QWidget *editor :
         {static_cast<QWidget *>(m_month), static_cast<QWidget *>(m_year), static_cast<QWidget *>(m_condition)})
        editor->setEnabled(!view);
    FillConditions();
}

void TFormFinDocReestrDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    FillConditions();
}

void TFormFinDocReestrDlg::FillConditions()
{
    const QSignalBlocker block(m_condition);
    // Runs both on opening and on showing the card; clearing first keeps the states from being
    // listed twice.
    m_condition->clear();
    TFWPtr<TpdConditionList> states(
        ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByTreeNumAll"),
                                        {{QStringLiteral("TreeNum"), TFormFinDocReestr::GetTreeID()}}));
    for (int i = 0; i < states->GetCount(); ++i) {
        TpdCondition *state = states->Item(i);
        m_condition->addItem(state->Name(), QVariant::fromValue(state->GetID().toInt()));
        // The default user role already holds the state's id, so the icon index goes into the next
        // role.
        m_condition->setItemData(i, state->IconIndex(), Qt::UserRole + 1);
    }
    TpdFinDocReestr *reg = Register();
    // The id is converted to int exactly as when the items were added, so that findData can match
    // it. A register without a state, or with one not in the list, gives -1 and an empty box.
    m_condition->setCurrentIndex(reg && !reg->ConditionID().isNull()
                                     ? m_condition->findData(QVariant::fromValue(reg->ConditionID().toInt()))
                                     : -1);
}

bool TFormFinDocReestrDlg::ValidateInput()
{
    TpdFinDocReestr *reg = Register();
    // The date is checked before the inherited validation, which is not reached when the date is
    // missing.
    if (reg && reg->Dat().isEmpty()) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Не заполнена дата документа."), TMsgKind::Error);
        return false;
    }
    return TFormFlowCxDocNumDatDlg::ValidateInput();
}

bool TFormFinDocReestrDlg::ApplyChanges()
{
    // The period must be on the register before the inherited apply runs. Box indexes start at 0
    // and months at 1, so index 2 is passed as month 3.
    if (TpdFinDocReestr *reg = Register())
        reg->SetPeriod(m_year->value(), m_month->currentIndex() + 1);
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

// --- the printed register ---

TFormFinDocReestrPrint::TFormFinDocReestrPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(ReestrCaption);
}

QString FinDocReestrPrintEntrySQL()
{
    // The form's class name and the template path are plain text here: renaming the class means
    // changing this string as well.
    return PrintEntrySeedSQL(QStringLiteral("id = %1").arg(FinDocReestrProcessID), ReestrCaption,
                             QStringLiteral("TFormFinDocReestrPrint"),
                             QStringLiteral("TFormFinDocReestrPrint\\FinDocReestr.frf"));
}

void RegisterFinDocReestrForms()
{
    // Each registry is asked for the class name first, so a repeated call adds no second entry.
    // The printed form goes into two registries, as a report and as an ordinary form.
    if (!FindFormClass(TFormFinDocReestr::Class().ClassName()))
        RegisterFormClass(TFormFinDocReestr::Class(), ReestrCaption);
    if (!FindDocDialogForm(TFormFinDocReestrDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinDocReestrDlg::Class(), ReestrCaption);
    // Print entries find the form by name.
    if (!FindReportForm(TFormFinDocReestrPrint::Class().ClassName()))
        RegisterFlowReportForm(TFormFinDocReestrPrint::Class(), ReestrCaption);
    if (!FindFormClass(TFormFinDocReestrPrint::Class().ClassName()))
        RegisterFormClass(TFormFinDocReestrPrint::Class(), ReestrCaption);
    // After the register's process.
    RegisterSchemaScript(QStringLiteral("finance_forms.findoc.print"), FinanceDocumentsDataOrder + 10,
                         FinDocReestrPrintEntrySQL());
}
