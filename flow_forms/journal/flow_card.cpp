#include "journal/flow_card.h"

#include "journal/flow_card_steps.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "document/flow_pd_doc_cur.h"
#include "document/flow_pd_doc_numdat.h"
#include "journal/flow_print.h"
#include "form_dialogs.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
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
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

namespace {

QVariant IdVariant(TObjectID id)
{
    return QVariant::fromValue(id.toInt());
}

} // namespace

// --- TFormFlowCxDocNumDatDlg ---

TFormFlowCxDocNumDatDlg::TFormFlowCxDocNumDatDlg(QWidget *owner)
    : TFormBaseCxGridDlg(owner), m_date(new TqrbcxDBDateEdit(PanelHead())),
      m_number(new TqrbcxDBButtonEdit(PanelHead())), m_print(new QPushButton(QStringLiteral("Печать"), ButtonPanel()))
{
    setWindowTitle(QStringLiteral("Документ"));
    auto *layout = new QFormLayout(PanelHead());
    layout->setObjectName(QStringLiteral("HeadLayout"));
    m_date->setObjectName(QStringLiteral("edDat"));
    m_date->setToolTip(QStringLiteral("Дата документа"));
    m_date->SetDataSource(DatasetHead());
    m_date->SetDataField(QStringLiteral("Dat"));
    layout->addRow(QStringLiteral("Дата"), m_date);
    m_number->setObjectName(QStringLiteral("edNum"));
    m_number->SetDataSource(DatasetHead());
    m_number->SetDataField(QStringLiteral("Num"));
    layout->addRow(QStringLiteral("Номер"), m_number);
    if (!m_number->Buttons().isEmpty()) {
        QAction *next = m_number->Buttons().first();
        next->setToolTip(QStringLiteral("Сгенерировать следующий номер"));
        QObject::disconnect(next, &QAction::triggered, nullptr, nullptr);
        connect(next, &QAction::triggered, this, [this] { Guarded([this] { NextNumberExecute(); }); });
    }
    auto *nextKey = new QAction(m_number);
    nextKey->setObjectName(QStringLiteral("aNextNumber"));
    nextKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    nextKey->setShortcutContext(Qt::WidgetShortcut);
    m_number->addAction(nextKey);
    connect(nextKey, &QAction::triggered, this, [this] { Guarded([this] { NextNumberExecute(); }); });

    m_print->setObjectName(QStringLiteral("btPrint"));
    m_print->setToolTip(QStringLiteral("Печать документа"));
    m_print->setAutoDefault(false);
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        buttons->insertWidget(0, m_print);
    auto *print = new QAction(QStringLiteral("Печать"), this);
    print->setObjectName(QStringLiteral("aPrintDoc"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setShortcutContext(Qt::WindowShortcut);
    addAction(print);
    connect(print, &QAction::triggered, this, [this] { Guarded([this] { PrintDocumentExecute(); }); });
    connect(m_print, &QPushButton::clicked, print, &QAction::trigger);

    const int state = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"), true);
    TGridColumn column = Grid()->Column(state);
    column.Kind = TGridColumnKind::Image;
    Grid()->UpdateColumn(state, column);

    // The refresh action reads the lines the card's way.
    SetActionHandler(TListAction::Refresh, [this](QObject *) { RefreshLines(true); });
    // The line commands keep the head lock in step.
    TDataSet::TDataSetNotify cancelled = ListController().Dataset()->AfterCancel;
    ListController().Dataset()->AfterCancel = [this, cancelled](TDataSet *dataSet) {
        if (cancelled)
            cancelled(dataSet);
        UpdateHeadLock();
    };
    // The column command opens the column settings of the process's file.
    if (QAction *columns = Action(QStringLiteral("btColumnSet"))) {
        QObject::disconnect(columns, &QAction::triggered, nullptr, nullptr);
        connect(columns, &QAction::triggered, this, [this] { Guarded([this] { ColumnSetExecute(); }); });
    }
}

TFormFlowCxDocNumDatDlg::~TFormFlowCxDocNumDatDlg()
{
    // The grid leaves the line query before the query goes.
    if (m_linesQuery && ListController().GridDataSet() == m_linesQuery.get()) {
        m_linesQuery->AfterScroll = nullptr;
        ListController().SetGridDataSet(ListController().Dataset());
    }
}

QString TFormFlowCxDocNumDatDlg::GetRevision()
{
    QString text = TFormBaseCxGridDlg::GetRevision() + QStringLiteral("$Revision:1.16$");
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

TpdFlowDocDatNum *TFormFlowCxDocNumDatDlg::GetDocument() const
{
    return dynamic_cast<TpdFlowDocDatNum *>(WorkingCopy());
}

const TPDClass *TFormFlowCxDocNumDatDlg::GetRowPDClass() const
{
    TpdFlowDocDatNum *doc = GetDocument();
    const TPDClass *lineClass = doc ? doc->LineClass() : nullptr;
    return lineClass ? lineClass : TFormBaseCxGridDlg::GetRowPDClass();
}

void TFormFlowCxDocNumDatDlg::SetLineDocumentID()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).SetLineDocumentID();
}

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
    if (m_columns)
        return m_columns.get();
    const QString file = ColumnFileName();
    if (file.isEmpty() || !SharedFilePresent(file))
        return TFormBaseCxGridDlg::GetColumnList();
    try {
        m_columns.reset(TpdReportColumnList::CreateFromFile(GetSession(), file));
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка чтения файла ") + file + QLatin1Char('\n') + e.message());
    }
    m_columns->Sort(QStringLiteral("Num"));
    return m_columns.get();
}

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
    params.KeyField = QStringLiteral("ID");
    params.AutoCommit = true;
    params.FilterValue = file;
    params.ListNumber = 3;
    SelectFromReferenceBook(6115, params);
}

void TFormFlowCxDocNumDatDlg::OpenEditing()
{
    TFormBaseCxGridDlg::OpenEditing();
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc)
        return;
    TFormTreeNode *node = EditParams() ? EditParams()->TreeNode : nullptr;
    const int mode = GetEditMode();
    if (mode == emAdd || mode == emCopy) {
        TFlowCardSteps(this, doc).GiveNewDocumentDefaults(node, UseAutoNumber(), true);
        ShowNumber();
    }

    const int state = Grid()->FindColumn(QStringLiteral("ConditionID"));
    TGridColumn column = Grid()->Column(state);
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

    if (RefreshLinesOnOpen() && !ListController().SQLMode)
        LoadList();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + doc->ProcessStatusName());
}

bool TFormFlowCxDocNumDatDlg::ApplyChanges()
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (!doc)
        return TFormBaseCxGridDlg::ApplyChanges();
    TFlowCardSteps(this, doc).SaveSteps(UseAutoNumber(), PanelHead());
    return TFormBaseCxGridDlg::ApplyChanges();
}

void TFormFlowCxDocNumDatDlg::ShowNumber()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).ShowHead(PanelHead());
}

void TFormFlowCxDocNumDatDlg::NextNumberExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).NextNumber(PanelHead());
}

void TFormFlowCxDocNumDatDlg::PrintDocumentExecute()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).Print(GetPrintParams());
}

void TFormFlowCxDocNumDatDlg::UpdateHeadLock()
{
    if (GetEditMode() == emView || IsReadOnly())
        return;
    SetHeadReadOnly(TFlowCardSteps(this, GetDocument()).HeadLocked(LockHeadWhenLinesExist()));
}

void TFormFlowCxDocNumDatDlg::LoadList()
{
    TpdFlowDocDatNum *doc = GetDocument();
    if (ListController().SQLMode) {
        if (SharedFilePresent(GetSQLFileName()))
            RunLinesQuery();
        UpdateHeadLock();
        return;
    }
    if (!doc) {
        TFormBaseCxGridDlg::LoadList();
        UpdateHeadLock();
        return;
    }
    TFlowCardSteps(this, doc).LoadLines();
    BuildLineColumns();
    UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::RunLinesQuery()
{
    QStringList values;
    AddSQLParams(values);
    if (!m_linesQuery)
        m_linesQuery.reset(ListController().NewSessionQuery());
    // The card's lines take no list filter: the script sees Filter as Null.
    OpenSQLFileByPathParams(GetSession(), GetRowPDClass(), m_linesQuery.get(), &values, QVariant::fromValue(nullptr),
                            QStringLiteral("Filter"), GetSQLFileName());
    ListController().SetGridDataSet(m_linesQuery.get());
}

void TFormFlowCxDocNumDatDlg::RefreshLines(bool fromAction)
{
    if (!ListController().SQLMode) {
        LoadList();
        return;
    }
    // The query's parameters are the shown card's.
    if (!FirstShowDone)
        return;
    TDataSet *before = ListController().GridDataSet();
    const bool disable = !Grid()->Model()->FilterActive();
    if (disable)
        before->DisableControls();
    const QVariant kept = ListController().CurrentID();
    {
        auto enable = qScopeGuard([before, disable] {
            if (disable)
                before->EnableControls();
        });
        if (fromAction) {
            GetSession()->ClearCaches();
            LoadList();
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
    // The grid knows the lines' fields only once it shows them.
    if (m_columnsBuilt || !FirstShowDone || ListController().SQLMode || !ListController().Dataset()->Active())
        return;
    m_columnsBuilt = true;
    const QString file = ColumnFileName();
    if (!file.isEmpty() && SharedFilePresent(file))
        CreateGridColumns({Grid()}, GetColumnList(), GetBandList(), ListServices().IsAdministrator());
    else
        Grid()->CreateDefaultColumns();
}

void TFormFlowCxDocNumDatDlg::AddSQLParams(QStringList &params)
{
    TpdFlowDocDatNum *doc = GetDocument();
    params << QStringLiteral("DocID") << (doc ? IDToStr(doc->GetID()) : QStringLiteral("0"));
    ListController().AddSessionSQLParams(params);

    const TListUserValues user = ListServices().UserValues();
    auto date = [](TDateTime value) {
        return QVariant::fromValue(value.value() == UnsetWorkDate ? TDateTime() : value);
    };
    SQLFileParams.Clear();
    SQLFileParams.Ensure(TFieldType::Float, QStringLiteral("DocID"))->Value =
        doc ? QVariant(doc->GetID().toDouble()) : QVariant();
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodBegin"))->Value = date(user.PeriodBegin);
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodEnd"))->Value = date(user.PeriodEnd);
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWork"))->Value = date(user.DateWork);
    const std::pair<const char *, TObjectID> ids[] = {{"CurrentMolID", user.MolId},
                                                      {"CurrentPdrID", user.PdrId},
                                                      {"CurrentOrg", user.OrgId},
                                                      {"BaseCurrencyID", user.BaseCurrencyId},
                                                      {"CurrentUserID", user.UserId}};
    for (const auto &[name, id] : ids)
        SQLFileParams.Ensure(TFieldType::Float, QString::fromLatin1(name))->Value = id.toDouble();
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
    if (states->GetCount() == 0)
        return;
    line->SetConditionID(states->Item(0)->GetID());
    ListController().Dataset()->RewriteFields();
}

void TFormFlowCxDocNumDatDlg::InsertExecute(bool copy)
{
    const int before = ListController().Dataset()->Active() ? ListController().Dataset()->RecordCount() : 0;
    TFormBaseCxGridDlg::InsertExecute(copy);
    if (!ListController().Dataset()->Active() || ListController().Dataset()->RecordCount() == before)
        return;
    SetLineDocumentID();
    GiveLineState(copy ? TpdCondition::tcCopied : TpdCondition::tcInserted);
    if (!copy) {
        if (TPDObject *line = ListController().Dataset()->GetCurrentObject())
            line->InitNew();
    }
    UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::DeleteExecute()
{
    TFormBaseCxGridDlg::DeleteExecute();
    UpdateHeadLock();
}

void TFormFlowCxDocNumDatDlg::FormShow()
{
    TFormBaseCxGridDlg::FormShow();
    BuildLineColumns();
    // The lines of an SQL-mode card come from its query once it is shown.
    if (ListController().SQLMode && !ListController().GridDataSet()->Active())
        RefreshLines(true);
    if (ListController().SQLMode)
        UpdateHeadLock();
}

// --- TFormFlowCxDocCurDlg ---

TFormFlowCxDocCurDlg::TFormFlowCxDocCurDlg(QWidget *owner)
    : TFormFlowCxDocNumDatDlg(owner), m_course(new TqrbcxDBEdit(PanelHead())),
      m_currency(new TqrbDBLookupEdit(PanelHead()))
{
    auto *layout = static_cast<QFormLayout *>(PanelHead()->layout());
    m_course->setObjectName(QStringLiteral("edCourse"));
    m_course->setAlignment(Qt::AlignRight);
    m_course->SetDataSource(DatasetHead());
    m_course->SetDataField(QStringLiteral("Course"));
    layout->addRow(QStringLiteral("Курс"), m_course);
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    m_currency->SetDataSource(DatasetHead());
    m_currency->SetDataFieldID(QStringLiteral("CurrencyId"));
    m_currency->DataFieldName = QStringLiteral("Currency.Kod");
    layout->addRow(QStringLiteral("Валюта"), m_currency);
    TqrbEditCore::TEditorEvent exit = m_currency->OnExit();
    m_currency->OnExit() = [this, exit](QObject *sender) {
        if (exit)
            exit(sender);
        ApplyColumnCurrencies();
    };
}

void TFormFlowCxDocCurDlg::ApplyColumnCurrencies()
{
    if (TpdFlowDocDatNum *doc = GetDocument())
        TFlowCardSteps(this, doc).ApplyColumnCurrencies();
}

void TFormFlowCxDocCurDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    SetupCurrencyLookup(m_currency);
}

bool TFormFlowCxDocCurDlg::ApplyChanges()
{
    if (auto *doc = dynamic_cast<TpdFlowDocCur *>(GetDocument()))
        doc->RecalcTotals();
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

void TFormFlowCxDocCurDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    ApplyColumnCurrencies();
}
