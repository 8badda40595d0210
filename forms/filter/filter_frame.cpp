/*
 * Runs a list's filter panel: parameters are read from the definition file, a layout builds their
 * editors, saved values are loaded, and the filter script turns the values into the list's
 * condition. The base frame works on whatever Rows() returns, so the grid, placed-editor and tree
 * layouts share saving, script and button handling. The file names and owner must be set before
 * BuildFilter, and SaveAndRelease must run while the layout still exists. A change of value sets
 * FilterChanged, which a successful GetFilterCondition resets.
 */
#include "filter_frame.h"

#include "filter_object.h"
#include "fw_dm.h"
#include "filter_picks.h"
#include "form_base.h"
#include "list/list_services.h"
#include "list_settings.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "sql/sql_params.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// --- TcxFrameFilter ---

TcxFrameFilter::TcxFrameFilter(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new QWidget(this);
    layout->addWidget(m_client, 1);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ButtonPanel"));
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(2, 2, 2, 2);
    m_ok = new QPushButton(QStringLiteral("OK"), panel);
    m_ok->setToolTip(QStringLiteral("Применить фильтры"));
    m_close = new QPushButton(QStringLiteral("Закрыть"), panel);
    m_close->setToolTip(QStringLiteral("Скрыть панель фильтра"));
    m_clear = new QPushButton(QStringLiteral("Очистить"), panel);
    m_clear->setToolTip(QStringLiteral("Очистить все фильтры"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    layout->addWidget(panel);
    // The handlers run inside Guarded because they can raise, for instance when the refresh builds
    // the condition and the script does not compile. OKClick and ClearClick are virtual, so a
    // layout's override is reached through these same connections.
    connect(m_ok, &QPushButton::clicked, this, [this] { Guarded([this] { OKClick(); }); });
    connect(m_close, &QPushButton::clicked, this, [this] { Guarded([this] { CloseClick(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { ClearClick(); }); });
}

// Rows() must not be called here: the layout that implements it is already destroyed. Saving
// therefore belongs in SaveAndRelease, which runs earlier.
TcxFrameFilter::~TcxFrameFilter()
{
    m_scriptLists.clear();
    m_params.reset();
}

// The list is read once and kept, so changing ParamsFileName after the first call has no effect.
// The frame owns the result; callers and rows merely borrow it.
TpdReportInfoLineList *TcxFrameFilter::GetParams()
{
    if (!m_params)
        m_params.reset(TpdReportInfoLineList::CreateFromFile(ListSession(), ParamsFileName));
    return m_params.get();
}

// Values are saved first, because the companions freed at the end hold the picks and identifiers
// of the reference rows. Nothing is written without a values file name or before the rows have
// received their parameters.
void TcxFrameFilter::SaveAndRelease()
{
    if (!ValuesFileName.isEmpty() && Rows().Params())
        SaveFilterValues(Rows(), ValuesFileName);
    m_script.Clear();
    m_scriptLists.clear();
    Rows().FreeCompanions();
}

void TcxFrameFilter::BuildFilter()
{
    GetParams();
}

// The flag is put back to what it was, not simply reset, so a change made before loading stays
// marked.
void TcxFrameFilter::LoadSavedValues()
{
    // Restoring the values is no change of the filter.
    const bool wasChanged = FilterChanged;
    LoadFilterValues(Rows(), ValuesFileName);
    FilterChanged = wasChanged;
}

// The script text is read again on each call, so an edited script file takes effect at the next
// refresh. A missing file or a compile error raises.
QString TcxFrameFilter::GetFilterCondition(TSQLParams &params)
{
    if (!FileOrPackExists(ScriptFileName))
        throw Exception(QStringLiteral("Файл ") + ScriptFileName + QStringLiteral(" не найден!"));
    const QString text = ReadSharedText(ScriptFileName);
    m_script.Clear();
    m_script.SetText(text);
    // The variables must be in place before Compile, since the script text refers to them. The
    // lists handed over are kept in m_scriptLists, a member, so they outlive this call.
    SetFilterVariables(Rows(), m_script, m_scriptLists, params);
    if (!m_script.Compile())
        throw Exception(m_script.ErrorMsg());
    m_script.Execute();
    QString result = m_script.ResultText();
    // Users type "*" as the wildcard while SQL LIKE expects "%": "ab*" becomes "ab%". The
    // replacement covers the whole result, so a star can't reach the SQL in any other role either.
    result.replace(QLatin1Char('*'), QLatin1Char('%'));
    // Reached only when nothing was raised; after a failure the filter still counts as changed.
    FilterChanged = false;
    return result;
}

// The list is enabled before the refresh, because it may not load while it waits for the filter to
// be applied or closed.
void TcxFrameFilter::OKClick()
{
    if (!OwnerForm)
        return;
    OwnerForm->SetListEnabled(true);
    OwnerForm->RefreshList();
}

// Closing also releases the list: a user who hides the panel without applying it must still get
// data. Without an owner the panel is just hidden.
void TcxFrameFilter::CloseClick()
{
    hide();
    if (!OwnerForm)
        return;
    OwnerForm->SetListEnabled(true);
    OwnerForm->RefreshList();
    OwnerForm->FocusGrid();
}

// Dispatches by parameter kind, then by the layout behind Rows(), since single picks need the
// concrete type. The tree layout matches neither cast for rpReference, so it handles that kind
// before calling here.
void TcxFrameFilter::ButtonPressed(int param, int button)
{
    TFilterRows &rows = Rows();
    switch (rows.Kind(param)) {
    case rpReference:
        if (auto *model = dynamic_cast<TFilterGridModel *>(&rows))
            PickFilterRowObject(*model, param);
        else if (auto *controls = dynamic_cast<TFilterControls *>(&rows))
            PickFilterControlObject(*controls, param);
        break;
    case rpReferenceMulti:
        if (auto *controls = dynamic_cast<TFilterControls *>(&rows))
            PickFilterControlObjects(*controls, param, button, ListSession());
        else
            PickFilterRowObjects(rows, param, button, ListSession());
        break;
    case rpURL:
    case rpFile: {
        const QString path = ChooseFilterFile(rows.Text(param));
        // An empty path means nothing was chosen; the row keeps its value and no change is
        // announced.
        if (!path.isEmpty()) {
            rows.SetText(param, path);
            rows.ChangeValue(param);
        }
        break;
    }
    default:
        break;
    }
}

// --- TcxFrameFilterGrid ---

TcxFrameFilterGrid::TcxFrameFilterGrid(QWidget *parent) : TcxFrameFilter(parent)
{
    setObjectName(QStringLiteral("cxFrameFilterGrid"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TFilterGrid(ClientArea());
    layout->addWidget(m_grid);
    m_grid->OnButton = [this](int param, int button) { ButtonPressed(param, button); };
    connect(m_grid->Model(), &TFilterGridModel::valueChanged, this, [this] {
        // The change is marked before the check, so the mark stands even if the check raises.
        MarkChanged();
        Guarded([this] { CheckRequiredFilterRows(*m_grid->Model(), true); });
    });
    // A name typed into a reference-book row is looked up in its book.
    connect(m_grid->Model(), &TFilterGridModel::textEdited, this,
            [this](int param) { Guarded([this, param] { ResolveFilterRowText(*m_grid->Model(), param); }); });
    // Leaving the grid (not for one of its own editors) checks the required rows.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Focus passing between the grid and its cell editors counts as staying inside. A null
        // widget counts as outside, so switching to another application also triggers the check.
        const auto inGrid = [this](QWidget *w) { return w && (w == m_grid || m_grid->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now) && m_grid->Model()->Count() > 0)
            Guarded([this] { CheckRequiredFilterRows(*m_grid->Model(), true); });
    });
}

// The rows must exist before saved values can be loaded into them, and the required rows are
// checked last so that restored values count. Missing ones are marked here without hints.
void TcxFrameFilterGrid::BuildFilter()
{
    TcxFrameFilter::BuildFilter();
    TFilterGridModel &model = *m_grid->Model();
    model.BuildRows(GetParams(), ListSession());
    LoadSavedValues();
    if (model.Count() > 0)
        CheckRequiredFilterRows(model, false);
}

QString TcxFrameFilterGrid::GetFilterCaption()
{
    return GetFilterRowsCaption(Rows());
}

QVariant TcxFrameFilterGrid::GetFilterValue(const QString &name)
{
    return GetFilterRowValue(Rows(), name);
}

void TcxFrameFilterGrid::OKClick()
{
    // The check below reads the model, so a value still being typed has to reach it first. If a
    // required row is empty, the list is neither enabled nor refreshed.
    m_grid->setCurrentIndex(QModelIndex()); // commits an open editor
    if (CheckRequiredFilterRows(*m_grid->Model(), true))
        TcxFrameFilter::OKClick();
}

void TcxFrameFilterGrid::ClearClick()
{
    ClearFilterGrid(*m_grid->Model());
    MarkChanged();
}

// --- TcxFrameFilterControl ---

TcxFrameFilterControl::TcxFrameFilterControl(QWidget *parent) : TcxFrameFilter(parent)
{
    setObjectName(QStringLiteral("cxFrameFilterControl"));
    m_controls = new TFilterControls(this);
    m_controls->OnButton = [this](int param, int button) { ButtonPressed(param, button); };
    connect(m_controls, &TFilterControls::valueChanged, this, [this] { MarkChanged(); });
    m_settings = new QPushButton(QStringLiteral("Настройка"), ClearButton()->parentWidget());
    // The panel's layout already ends in a stretch, so this button lands at the right edge, apart
    // from the other three.
    ClearButton()->parentWidget()->layout()->addWidget(m_settings);
    m_settings->hide();
}

TcxFrameFilterControl::~TcxFrameFilterControl()
{
    // The editors go before the client area that holds them.
    delete m_controls;
}

// The base class reads the values out of the editors, so these may be freed only afterwards.
void TcxFrameFilterControl::SaveAndRelease()
{
    TcxFrameFilter::SaveAndRelease();
    m_controls->FreeControls();
}

void TcxFrameFilterControl::BuildFilter()
{
    TcxFrameFilter::BuildFilter();
    m_settings->setVisible(ListServices().DeveloperMode());
    TpdReportInfoLineList *params = GetParams();
    m_controls->BuildControls(params, ClientArea(), ListSession());
    LoadSavedValues();
    // The height follows the lowest editor: Tops of 10 and 40 give 40 + 75 = 115. Without
    // parameters it is 75.
    int bottom = 0;
    for (int i = 0; i < params->GetCount(); ++i)
        bottom = std::max(bottom, params->GetReportInfoLine(i)->Top());
    setFixedHeight(bottom + 75);
}

void TcxFrameFilterControl::ActivateFilter()
{
    // Editor() gives null for an index outside the list, so a filter without parameters is fine
    // here.
    if (QWidget *first = m_controls->Editor(0))
        first->setFocus();
    // With this setting on, the values loaded by BuildFilter are dropped again and the panel
    // starts empty.
    if (UseDefaultSettings)
        ClearFilterControlValues(*m_controls);
}

QString TcxFrameFilterControl::GetFilterCaption()
{
    return GetFilterRowsCaption(Rows());
}

void TcxFrameFilterControl::ClearClick()
{
    ClearFilterControlValues(*m_controls);
    MarkChanged();
}

// --- TFrameFilterControl ---

TFrameFilterControl::TFrameFilterControl(QWidget *parent) : TcxFrameFilterControl(parent)
{
    setObjectName(QStringLiteral("FrameFilterControl"));
    OKButton()->setText(QStringLiteral("ОК"));
}

// The inherited build has already set its own height and perhaps shown the settings button, so
// both are overridden afterwards. A largest Top of 40 gives 90 here instead of 115.
void TFrameFilterControl::BuildFilter()
{
    TcxFrameFilterControl::BuildFilter();
    SettingsButton()->hide();
    int bottom = 0;
    for (int i = 0; i < GetParams()->GetCount(); ++i)
        bottom = std::max(bottom, GetParams()->GetReportInfoLine(i)->Top());
    setFixedHeight(bottom + 50);
}

// --- TFrameFilterGrid ---

TFrameFilterGrid::TFrameFilterGrid(QWidget *parent) : TcxFrameFilter(parent)
{
    setObjectName(QStringLiteral("FrameFilterGrid"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(ClientArea());
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    OKButton()->setText(QStringLiteral("ОК"));
    // Adding the buttons to this layout moves them out of the standard panel, which is hidden
    // below; left there, they would vanish with it.
    topLayout->addWidget(OKButton());
    topLayout->addWidget(CloseButton());
    m_label = new QLabel(top);
    topLayout->addWidget(m_label, 1);
    layout->addWidget(top);
    ClearButton()->hide();
    ClearButton()->parentWidget()->hide();
    m_list = new TFilterTreeList(ClientArea());
    m_list->SetValueLabel(m_label);
    layout->addWidget(m_list, 1);
    m_list->OnButton = [this](int param, int button) {
        // Single picks need the tree's own routine, as ButtonPressed knows only the grid model and
        // the placed editors for this kind.
        if (m_list->Kind(param) == rpReference)
            PickFilterTreeObject(*m_list, param);
        else
            ButtonPressed(param, button);
    };
    connect(m_list, &TFilterTreeList::valueChanged, this, [this] { MarkChanged(); });
}

void TFrameFilterGrid::BuildFilter()
{
    TcxFrameFilter::BuildFilter();
    m_list->BuildRows(GetParams(), ListSession());
    LoadSavedValues();
    // Five parameters give 20 * 5 + 30 = 130.
    setFixedHeight(20 * m_list->Count() + 30);
}

// --- factory ---

TcxFrameFilter *CreateFilterFrame(const TListSettingsFiles &files, const QString &formClassName, IFilterOwner *owner,
                                  QWidget *parent)
{
    TcxFrameFilter *frame = nullptr;
    switch (files.FilterKind()) {
    case 1:
        frame = new TcxFrameFilterGrid(parent);
        frame->ParamsFileName = files.FilterFile();
        break;
    case 2:
        frame = new TcxFrameFilterControl(parent);
        frame->ParamsFileName = files.FilterControlFile();
        break;
    default:
        // Callers must expect null: a list without a filter has no frame.
        return nullptr;
    }
    // The owner also supplies the session for drop-down lists, so it has to be set before
    // BuildFilter.
    frame->OwnerForm = owner;
    frame->ScriptFileName = files.FilterSQLFile();
    frame->ValuesFileName = FilterValuesFileName(formClassName);
    frame->hide();
    return frame;
}

void InstallFilterPickHook()
{
    // Both generations pick through PickReferenceValue.
    InstallReferencePickHook();
    // Copied after the install call so that both hooks hold the same picker; a later change of
    // ReferencePickHook would not carry over.
    DBReferencePickHook = ReferencePickHook;
}

void RemoveFilterPickHook()
{
    DBReferencePickHook = nullptr;
}
