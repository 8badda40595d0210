/*
 * Shows how the pack holding a typed blank number was divided, as a tree read from the database on
 * each switch to the report page. BuildTree picks one root, AddPack descends through its parts,
 * and FillNode writes the texts and icon of each node; PaintNodes and UpdateActions then bring the
 * colours and the correction actions in line. The nodes keep no pack objects, so a correction goes
 * through Correct, which reloads the focused pack by the identifier in its ID column and lets a
 * callback change both the pack and the node within a transaction.
 */
#include "report_forms/bso_pack_tree_report.h"

#include "docs/bso_doc.h"
#include "form_services.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "list/list_services.h"
#include "packs/bso_obj.h"
#include "report_forms/bso_number_reports.h"
#include "report_forms/bso_report_shared.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Keeps the image index beside the icon, because a QIcon cannot tell which image it was chosen
// for.
constexpr int ImageRole = Qt::UserRole + 1;

// Adding the action to the grid serves two ends: the grid's ActionsContextMenu policy lists it in
// the context menu, and its shortcut works only while the grid or a child of it has the focus, so
// Ctrl+Delete in a number editor does not reach a pack.
QAction *AddGridAction(QTreeWidget *grid, const QString &name, const QString &caption, const QKeySequence &key)
{
    auto *action = new QAction(caption, grid);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(action);
    return action;
}

} // namespace

QString BsoPackRangeText(double start, double end)
{
    return BsoNumberText(start) + QLatin1Char('-') + BsoNumberText(end);
}

TFormBsoRepNumMovement::TFormBsoRepNumMovement(QWidget *owner) : TFormBaseReportBase(owner)
{
    setWindowTitle(QStringLiteral("Перемещения БСО"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    auto *settings = new QWidget;
    settings->setObjectName(QStringLiteral("TabSheetSetting"));
    auto *settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(AddBsoNumberEditors(this, edKodAvia, edNum));
    settingsLayout->addStretch();
    PageControl1->addTab(settings, QStringLiteral("Настройка"));

    Grid = new QTreeWidget;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(ColumnCount);
    Grid->setHeaderLabels({QStringLiteral("Пачка бланков"), QStringLiteral("Поступила"), QStringLiteral("ID"),
                           QStringLiteral("Владелец бланков"), QStringLiteral("Расформирована"),
                           QStringLiteral("Док-т расформирования")});
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    aDel = AddGridAction(Grid, QStringLiteral("aDel"), QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_D));
    aClearData = AddGridAction(Grid, QStringLiteral("aClearData"), QStringLiteral("Очистить дату расформирования"),
                               QKeySequence(Qt::CTRL | Qt::Key_Delete));
    aSetData = AddGridAction(Grid, QStringLiteral("aSetData"), QStringLiteral("Установить дату расформирования"),
                             QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(aDel, &QAction::triggered, this, [this] { DeleteFocused(); });
    connect(aClearData, &QAction::triggered, this, [this] { ClearIssueDate(); });
    connect(aSetData, &QAction::triggered, this, [this] { SetIssueDate(); });
    // The current node decides both the blue font and whether the actions are enabled, so both are
    // refreshed when it changes.
    connect(Grid, &QTreeWidget::currentItemChanged, this, [this] {
        PaintNodes();
        UpdateActions();
    });
    auto *report = new QWidget;
    report->setObjectName(QStringLiteral("TabSheetReport"));
    auto *reportLayout = new QVBoxLayout(report);
    reportLayout->addWidget(Grid);
    PageControl1->addTab(report, QStringLiteral("Отчет"));
    // Connected after both pages are in place, so the page change caused by the first addTab is
    // not handled.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
    UpdateActions();
}

TFormBsoRepNumMovement::~TFormBsoRepNumMovement() = default;

// The page is recognised by its object name, so the order of the tabs may change but the name may
// not. The tree is rebuilt on every arrival, whatever DataStale says.
void TFormBsoRepNumMovement::PageControl1Change(int index)
{
    if (PageControl1->widget(index)->objectName() != QLatin1String("TabSheetReport"))
        return;
    try {
        BuildTree();
    } catch (const Exception &e) {
        ShowUserMessage(QStringLiteral("Ошибка"), e.message(), TMsgKind::Error);
    }
}

double TFormBsoRepNumMovement::Number() const
{
    // The mask shows an untouched editor as its blanks.
    if (edNum->text().trimmed().isEmpty())
        return 0;
    // A double holds the ten digits of the mask exactly, as they stay far below 2^53, so the range
    // test in FillNode suffers no rounding.
    return BsoNumberOfText(edNum->text());
}

void TFormBsoRepNumMovement::BuildTree()
{
    Grid->setUpdatesEnabled(false);
    // With the grid's signals blocked, clearing and filling do not run the currentItemChanged
    // handler on a half-built tree.
    const QSignalBlocker blocker(Grid);
    Grid->clear();
    try {
        const double number = Number();
        auto roots = MakeOwned(TpdBSOObjList::CreateRootsByNumber(GetSession(), number));
        // The roots are chosen by number alone; other airlines' blanks may
        // share it.
        const QString code = edKodAvia->text().trimmed();
        for (int i = 0; i < roots->GetCount(); ++i) {
            TpdBSOObj *root = roots->Item(i);
            // An empty code accepts the first root found; a typed one must equal the root's code
            // once both are trimmed.
            if (!code.isEmpty() && root->KodAvia().trimmed() != code)
                continue;
            AddPack(root, new QTreeWidgetItem(Grid), number);
            // One root is shown at most, even if several fit.
            break;
        }
    } catch (...) {
        // A failure halfway leaves an empty tree rather than a partial one, and drawing must be
        // switched on again before the exception goes on to PageControl1Change, which shows it.
        Grid->clear();
        Grid->setUpdatesEnabled(true);
        throw;
    }
    Grid->expandAll();
    Grid->setUpdatesEnabled(true);
    DataStale = false;
    // The blocked signals have skipped the usual refresh, so it is done by hand here.
    PaintNodes();
    UpdateActions();
}

// Recursion ends at a pack without parts. Each level holds its own list of parts until its subtree
// is finished, so the pack passed down stays alive while its children are read.
void TFormBsoRepNumMovement::AddPack(TpdBSOObj *pack, QTreeWidgetItem *node, double number)
{
    FillNode(node, pack, number);
    auto parts = MakeOwned(TpdBSOObjList::CreateByParent(GetSession(), pack));
    for (int i = 0; i < parts->GetCount(); ++i)
        AddPack(parts->Item(i), new QTreeWidgetItem(node), number);
}

void TFormBsoRepNumMovement::FillNode(QTreeWidgetItem *node, TpdBSOObj *pack, double number)
{
    node->setText(colBlankPack, BsoPackRangeText(pack->StartNum(), pack->EndNum()));
    node->setText(colDateEnt, DateToStr(pack->DatIn()));
    node->setText(colID, IDToStr(pack->GetID()));
    // A person takes precedence over an organisation; a pack with neither counts as written off,
    // and PaintNodes later recognises it by this very text.
    QString owner = WrittenOffText();
    if (!pack->MolID().isNull())
        owner = pack->MolName();
    else if (!pack->OrgID().isNull())
        owner = pack->OrgName();
    node->setText(colOwner, owner);
    node->setText(colDateDest, DateToStr(pack->DatOut()));
    if (!pack->DocOutID().isNull()) {
        TpdBSODoc *doc = pack->DocOut();
        // A document without a registration number leaves the column empty.
        if (doc && doc->NumReg() != 0)
            node->setText(colDocDest, QStringLiteral("№ ") + QString::number(doc->NumReg()) + QLatin1Char(' ') +
                                          doc->FlowProcessName());
    }
    // Both ends belong to the pack. For number 150, a pack 100-199 split into 100-149 and 150-199
    // marks the root and the second part with ImageNumber, and the first part with ImagePack.
    const int image = number >= pack->StartNum() && number <= pack->EndNum() ? ImageNumber : ImagePack;
    node->setData(colBlankPack, ImageRole, image);
    node->setIcon(colBlankPack, QApplication::style()->standardIcon(image == ImageNumber ? QStyle::SP_DialogApplyButton
                                                                                         : QStyle::SP_FileIcon));
}

int TFormBsoRepNumMovement::NodeImage(const QTreeWidgetItem *node)
{
    return node->data(colBlankPack, ImageRole).toInt();
}

void TFormBsoRepNumMovement::PaintNodes()
{
    QTreeWidgetItem *focused = Grid->currentItem();
    for (QTreeWidgetItemIterator it(Grid); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // Default brushes wipe the colours of an earlier pass, for instance the blue font of a
        // node that has lost the focus.
        QBrush background;
        QBrush font;
        if (node->childCount() > 0) {
            background = QColor(Qt::yellow);
            if (node == focused)
                font = QColor(Qt::blue);
        }
        // Tested last so that red and white win over the yellow of a divided pack and the blue of
        // the focused one.
        if (node->text(colOwner) == WrittenOffText()) {
            background = QColor(Qt::red);
            font = QColor(Qt::white);
        }
        for (int column = 0; column < ColumnCount; ++column) {
            node->setBackground(column, background);
            node->setForeground(column, font);
        }
    }
}

bool TFormBsoRepNumMovement::MayCorrect() const
{
    IListServices &services = ListServices();
    if (services.IsAdministrator())
        return true;
    TFormTreeNode *node = TreeNode();
    // A form that has no tree node of its own looks its node up by number, so that the node's
    // administrators keep their right.
    if (!node && FormServices())
        node = FormServices()->FindTreeNodeByNum(GetTreeID());
    return node && services.IsTreeNodeAdmin(node);
}

void TFormBsoRepNumMovement::UpdateActions()
{
    const bool enabled = Grid->currentItem() && MayCorrect();
    for (QAction *action : {aDel, aClearData, aSetData})
        action->setEnabled(enabled);
}

// Reads the pack afresh by the text of the ID column, so that column must keep the form written by
// IDToStr in FillNode.
TFWPtr<TpdBSOObj> TFormBsoRepNumMovement::FocusedPack()
{
    QTreeWidgetItem *node = Grid->currentItem();
    if (!node)
        return nullptr;
    TFWPtr<TpdBSOObj> pack(static_cast<TpdBSOObj *>(TpdBSOObj::Class().Create(GetSession())));
    pack->Load(StrToID(node->text(colID)));
    return pack;
}

void TFormBsoRepNumMovement::Correct(const std::function<bool(TpdBSOObj *, QTreeWidgetItem *)> &change)
{
    QTreeWidgetItem *node = Grid->currentItem();
    if (!node)
        return;
    try {
        // The correction methods are public and can be called past a disabled action, so the right
        // is checked here too.
        if (!MayCorrect())
            throw Exception(QStringLiteral("Недостаточно прав для выполнения операции"));
        TTransactionGuard guard(GetSession());
        TFWPtr<TpdBSOObj> pack = FocusedPack();
        // A callback returning false, as when the user declines a deletion, leaves without Commit.
        if (!change(pack.get(), node))
            return;
        guard.Commit();
    } catch (const Exception &e) {
        ShowUserMessage(QStringLiteral("Ошибка"), e.message(), TMsgKind::Error);
    }
}

void TFormBsoRepNumMovement::DeleteFocused()
{
    Correct([this](TpdBSOObj *pack, QTreeWidgetItem *node) {
        if (AskUser(QStringLiteral("Предупреждение"), QStringLiteral("Бланки будут удалены. Продолжить?"),
                    TMsgKind::Warning, mbYes | mbNo, mbNo) != mrYes)
            return false;
        pack->Delete();
        delete node;
        // Deleting the node takes its subtree along, and a parent that has lost its last part must
        // drop the yellow of a divided pack.
        PaintNodes();
        UpdateActions();
        return true;
    });
}

void TFormBsoRepNumMovement::ClearIssueDate()
{
    Correct([](TpdBSOObj *pack, QTreeWidgetItem *node) {
        pack->SetDatOut(TDateTime());
        pack->Save();
        // Writing the one cell spares a rebuild, which would lose the current node.
        node->setText(colDateDest, QString());
        return true;
    });
}

void TFormBsoRepNumMovement::SetIssueDate()
{
    Correct([](TpdBSOObj *pack, QTreeWidgetItem *node) {
        // The issue date is taken from the registration date of the document that created the
        // pack; without such a document the date becomes empty, as in ClearIssueDate.
        TpdBSODoc *created = pack->DocCreateID().isNull() ? nullptr : pack->DocCreate();
        pack->SetDatOut(created ? created->DatReg() : TDateTime());
        pack->Save();
        node->setText(colDateDest, DateToStr(pack->DatOut()));
        return true;
    });
}

void RegisterBsoPackTreeReport()
{
    // The tree nodes are registered once per process, while the form class is registered on each
    // call, so it can come back after UnregisterBsoPackTreeReport.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        RegisterBsoReportNodes(QStringLiteral("blanks.reports.packtree"),
                               BsoReportNodeSQL(QStringLiteral("Перемещения БСО"),
                                                QStringLiteral("TFormBsoRepNumMovement"),
                                                TFormBsoRepNumMovement::GetTreeID(), 51));
    }
    RegisterBsoReportForms({&TFormBsoRepNumMovement::Class()});
}

void UnregisterBsoPackTreeReport()
{
    UnregisterBsoReportForms({&TFormBsoRepNumMovement::Class()});
}
