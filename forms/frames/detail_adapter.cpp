/*
 * Docks a detail widget below a list form's grid and keeps it in step with the current row. Attach
 * swaps the form's refresh, edit, scroll and save-settings handlers for its own, which call the
 * saved originals and then do the detail's part. Detach puts the handlers and the widgets back, so
 * the form must still exist when it runs. A checkable menu item holds whether the detail is shown,
 * and its state is stored per sheet.
 */
#include "detail_adapter.h"

#include "fw_errors.h"
#include "grid/grid_view.h"
#include "rs_storage.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const char *const ShowDetailItemName = "pmIsShow";
// Zero-based, used when the menu has no "Отменить выделение": the item becomes the sixth entry, or
// the last one if the menu has five entries or fewer.
const int ShowDetailItemPosition = 5;

} // namespace

TDetailAdapter::TDetailAdapter(TFormBaseCxGrid *listForm, bool readOnly) : m_listForm(listForm), m_readOnly(readOnly)
{
    // The other methods use m_listForm without a check, so a null form is refused here.
    if (!listForm)
        throw Exception(QStringLiteral("Нет формы списка для окна режимов"));
}

TDetailAdapter::~TDetailAdapter()
{
    // Virtual calls made from here no longer reach a derived class, which is why
    // TObjectFrameAdapter detaches in its own destructor. After that this call does nothing.
    Detach();
}

void TDetailAdapter::Detach()
{
    if (!m_attached)
        return;
    // Cleared before the work starts, so a second call, such as the one from the base destructor,
    // returns at once.
    m_attached = false;
    TFormBaseCxGrid *form = m_listForm;
    // The list gets the handlers back that the adapter took over.
    form->SetAfterScroll(m_savedAfterScroll);
    for (auto it = m_savedActions.cbegin(); it != m_savedActions.cend(); ++it)
        form->SetActionHandler(TFormBaseCxGrid::TListAction(it.key()), it.value());
    form->OnSaveSettings = m_savedOnSaveSettings;
    delete m_showDetailItem.data();
    if (m_detail)
        ReleaseDetail();
    // The grid and the sheet tabs go back where they were, before the panels
    // holding them go: the form frees them itself.
    if (m_outerPanel) {
        auto *layout = qobject_cast<QVBoxLayout *>(form->ClientArea()->layout());
        const int at = layout ? layout->indexOf(m_outerPanel) : -1;
        if (layout && at >= 0) {
            // Inserting a widget also takes it out of the inner panel. With the outer panel at 0,
            // the grid goes to 0 and the tabs to 1, and the outer panel moves to 2 until it is
            // deleted below.
            layout->insertWidget(at, form->GridPanel(), 1);
            layout->insertWidget(at + 1, form->ListSet());
        }
    }
    delete m_innerPanel.data();
    delete m_splitter.data();
    delete m_outerPanel.data();
}

void TDetailAdapter::ReleaseDetail()
{
    delete m_detail.data();
}

QList<TFormBaseCxGrid::TListAction> TDetailAdapter::TakenActions() const
{
    using A = TFormBaseCxGrid::TListAction;
    // Refresh must stay out of this list: Attach takes it separately, and wrapping it again would
    // overwrite its saved handler with the adapter's own, which would then call itself without
    // end.
    return {A::Delete, A::Insert, A::Edit};
}

bool TDetailAdapter::DetailShown() const
{
    // False as well before CreateShowDetailItem has run, since there is no item yet.
    return m_showDetailItem && m_showDetailItem->isChecked();
}

QString TDetailAdapter::CheckedPath(const QString &sheetCaption)
{
    return QStringLiteral("\\Config\\") + sheetCaption + QStringLiteral("\\pmIsShow.Checked");
}

void TDetailAdapter::Attach()
{
    using A = TFormBaseCxGrid::TListAction;
    TFormBaseCxGrid *form = m_listForm;
    // The refresh first: the frame keeps the list's own for itself.
    const TFormBaseCxGrid::TListActionHandler refresh =
        form->SetActionHandler(A::Refresh, [this](QObject *sender) { AdapterRefresh(sender); });
    m_savedActions.insert(int(A::Refresh), refresh);
    m_attached = true;
    RefreshTaken(refresh);

    BuildPanels();
    DetailPlaced();

    for (A action : TakenActions()) {
        m_savedActions.insert(int(action), form->SetActionHandler(action, [this, action](QObject *sender) {
            WrappedAction(action, sender);
        }));
    }
    m_savedAfterScroll = form->SetAfterScroll([this](TDataSet *dataSet) { Scrolled(dataSet); });

    CreateShowDetailItem();
    // Setting the check in code does not emit triggered, so the stored state has to be applied to
    // the widget by hand.
    ShowDetail(m_showDetailItem->isChecked());

    m_savedOnSaveSettings = form->OnSaveSettings;
    form->OnSaveSettings = [this](TFormBaseCxGrid *sender) { SaveSettings(sender); };

    // Comes last because the hook may refresh the detail, which needs the menu item to exist for
    // DetailShown.
    AfterAttach();
}

void TDetailAdapter::BuildPanels()
{
    TFormBaseCxGrid *form = m_listForm;
    QWidget *client = form->ClientArea();
    auto *layout = qobject_cast<QVBoxLayout *>(client->layout());
    QWidget *grid = form->GridPanel();

    m_outerPanel = new QWidget(client);
    m_outerPanel->setObjectName(QStringLiteral("OuterPanel"));
    auto *outer = new QVBoxLayout(m_outerPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    // The grid's place is read before the grid moves into the inner panel; afterwards the layout
    // would no longer find it.
    const int at = layout ? layout->indexOf(grid) : -1;
    if (layout)
        layout->insertWidget(at < 0 ? layout->count() : at, m_outerPanel, 1);

    // The splitter parts the grid's panel from the detail below it.
    m_splitter = new QSplitter(Qt::Vertical, m_outerPanel);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setHandleWidth(10);
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter);

    m_innerPanel = new QWidget(m_splitter);
    m_innerPanel->setObjectName(QStringLiteral("InnerPanel"));
    auto *inner = new QVBoxLayout(m_innerPanel);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(grid, 1);
    inner->addWidget(form->ListSet());
    m_splitter->addWidget(m_innerPanel);

    QWidget *detail = m_detail;
    detail->setParent(m_splitter, Qt::Widget);
    // A quarter of the list's width, as the detail's first size; the splitter
    // then gives it the whole width below the grid.
    detail->resize(qRound(form->width() / 4.0), DetailHeight() > 0 ? DetailHeight() : detail->sizeHint().height());
    m_splitter->addWidget(detail);
    // Extra height goes to the grid when the form grows, while the detail keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    const int total = qMax(form->height(), 1);
    const int height = detail->height();
    // A form 600 high with a detail of 150 starts as 450 and 150; the grid's share never falls
    // below 1, even if the detail is taller than the form.
    m_splitter->setSizes({qMax(total - height, 1), height});
}

QString TDetailAdapter::SheetCaption(bool firstWhenNone) const
{
    QTabBar *tabs = m_listForm->ListSet();
    if (!tabs || tabs->count() == 0)
        return QString();
    if (tabs->currentIndex() >= 0)
        return tabs->tabText(tabs->currentIndex());
    // The null string means that there is no sheet to name, and both callers test for it before
    // they touch the storage.
    return firstWhenNone ? tabs->tabText(0) : QString();
}

void TDetailAdapter::CreateShowDetailItem()
{
    TFormBaseCxGrid *form = m_listForm;
    QMenu *menu = form->MainMenu();
    auto *item = new QAction(QStringLiteral("Окно режимов"), menu);
    item->setObjectName(QString::fromLatin1(ShowDetailItemName));
    item->setCheckable(true);
    item->setChecked(true);
    // The state kept for the selected sheet; a sheet without one keeps the detail hidden.
    const QString sheet = SheetCaption(false);
    // With no current sheet nothing is read and the item stays checked, so the detail starts
    // visible.
    if (!sheet.isNull())
        item->setChecked(form->rsStorage->ReadBool(CheckedPath(sheet), false));

    const QList<QAction *> items = menu->actions();
    QAction *before = nullptr;
    for (QAction *existing : items) {
        if (existing->text() == QStringLiteral("Отменить выделение")) {
            before = existing;
            break;
        }
    }
    if (!before && items.size() > ShowDetailItemPosition)
        before = items.at(ShowDetailItemPosition);
    menu->insertAction(before, item);
    // The item's check has already changed when triggered fires, so RefreshDetail sees the new
    // state and fills a detail that has just been shown.
    QObject::connect(item, &QAction::triggered, menu, [this](bool checked) {
        Guarded([&] {
            ShowDetail(checked);
            RefreshDetail();
        });
    });
    m_showDetailItem = item;
}

void TDetailAdapter::ShowDetail(bool shown)
{
    if (m_detail)
        m_detail->setVisible(shown);
}

void TDetailAdapter::AdapterRefresh(QObject *sender)
{
    TFormBaseCxGrid *form = m_listForm;
    // The detail follows once, after the list's refresh, not at every row it passes.
    {
        TDataSet::TDataSetNotify bound = form->SetAfterScroll(nullptr);
        m_refreshing = true;
        // The guard puts the scroll handler back even if the list's refresh throws; in that case
        // the detail is not refreshed.
        auto restore = qScopeGuard([&] {
            form->SetAfterScroll(bound);
            m_refreshing = false;
        });
        // value() gives an empty handler when none was saved, and the test skips it.
        if (const auto &saved = m_savedActions.value(int(TFormBaseCxGrid::TListAction::Refresh)))
            saved(sender);
    }
    RefreshDetail();
}

void TDetailAdapter::WrappedAction(TFormBaseCxGrid::TListAction action, QObject *sender)
{
    Q_UNUSED(sender);
    TFormBaseCxGrid *form = m_listForm;
    TDataSet::TDataSetNotify bound = form->SetAfterScroll(nullptr);
    // This guard lasts to the end of the method, so the scroll handler is still off while
    // RefreshDetail runs, unlike in AdapterRefresh, where it is back by then.
    auto restore = qScopeGuard([&] { form->SetAfterScroll(bound); });
    if (const auto &saved = m_savedActions.value(int(action)))
        saved(form);
    RefreshDetail();
}

void TDetailAdapter::Scrolled(TDataSet *dataSet)
{
    // The list's own handler runs first and outside Guarded, so an exception from it goes on to
    // the caller and the detail is left as it was.
    if (m_savedAfterScroll)
        m_savedAfterScroll(dataSet);
    // A detail that cannot load reports it; the list moves on.
    Guarded([this] { RefreshDetail(); });
}

void TDetailAdapter::SaveSettings(TFormBaseCxGrid *form)
{
    if (m_savedOnSaveSettings)
        m_savedOnSaveSettings(form);
    if (!m_showDetailItem)
        return;
    // With no sheet selected the state is written under the first one; with no sheets at all
    // nothing is written.
    const QString sheet = SheetCaption(true);
    if (!sheet.isNull())
        form->rsStorage->WriteBool(CheckedPath(sheet), m_showDetailItem->isChecked());
}
