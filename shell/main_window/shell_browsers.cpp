/*
 * Fills two class trees and a family of read-only grids with what the program has registered, and
 * makes these windows known to the form registry and the navigation tree. The trees are rebuilt
 * whole on show and on refresh by a shared builder that puts each class under its parents. In the
 * grids the list behaviour turns the list number and filter value into a call of the form's
 * CreateItems, and viewing a row goes through ViewExecute to the form's ViewItem. From the
 * PD-classes grid that leads to the description form, which takes the class name as its filter
 * value.
 */
#include "main_window/shell_browsers.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "reference_pickers.h"
#include "session/shell_class_info.h"
#include "main_window/shell_main_window.h"
#include "main_window/shell_monitor.h"
#include "main_window/shell_registry_items.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"
#include "db/db_schema.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Fields of the list's dataset: the named properties of the class with their
// own types, then property paths shown as text.
void DeclareFields(TDataSet *dataset, const QMetaObject *meta, const QStringList &names,
                   const QStringList &textPaths = {})
{
    for (const QString &name : names) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        // A name that is no property of the class gives index -1 and is declared as text instead
        // of being rejected.
        const TFieldType type = index < 0 ? TFieldType::String : TPDListDataset::FieldTypeOf(meta->property(index));
        dataset->AddField(name, type)->SetReadOnly(true);
    }
    for (const QString &path : textPaths)
        dataset->AddField(path, TFieldType::String)->SetReadOnly(true);
}

// A tree of classes under their parents: a missing parent is added first,
// no class twice.
class TClassTreeBuilder
{
public:
    // The describe callback runs once for each item created, missing parents included, so whatever
    // it looks up must be in place before AddRoot or Add is called.
    TClassTreeBuilder(QTreeWidget *tree, std::function<void(QTreeWidgetItem *, const QString &)> describe)
        : m_tree(tree), m_describe(std::move(describe))
    {}

    // Unlike Add, this does not look for an existing item of the name, so it is called once,
    // before the chains that end in the root.
    QTreeWidgetItem *AddRoot(const QString &name)
    {
        auto *item = new QTreeWidgetItem(m_tree);
        item->setText(0, name);
        m_describe(item, name);
        m_items.insert(name, item);
        return item;
    }

    // chain: the class's name first, then its ancestors up to (not beyond) the root.
    void Add(const QStringList &chain)
    {
        QTreeWidgetItem *parent = nullptr;
        // Walks from the oldest ancestor down to the class itself. With A already in the tree, the
        // chain {C, B, A} finds A at i = 2, creates B under A at i = 1 and C under B at i = 0.
        for (int i = chain.size() - 1; i >= 0; --i) {
            const QString &name = chain.at(i);
            if (QTreeWidgetItem *found = m_items.value(name)) {
                parent = found;
                continue;
            }
            // Without a parent found so far, the name becomes a further top-level item; a chain
            // that ends in the root's name avoids this.
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, name);
            m_describe(item, name);
            m_items.insert(name, item);
            parent = item;
        }
    }

    // Null for an unknown name. The items belong to the tree, so the result is good only until the
    // tree is cleared.
    QTreeWidgetItem *Find(const QString &name) const { return m_items.value(name); }

private:
    QTreeWidget *m_tree;
    std::function<void(QTreeWidgetItem *, const QString &)> m_describe;
    QHash<QString, QTreeWidgetItem *> m_items;
};

QTreeWidget *MakeTree(QWidget *owner, const QStringList &headers)
{
    // Installs the owner's layout, so it is called once per form and before anything else is added
    // to layout().
    auto *tree = new QTreeWidget(owner);
    tree->setObjectName(QStringLiteral("Tree"));
    tree->setHeaderLabels(headers);
    auto *layout = new QVBoxLayout(owner);
    layout->addWidget(tree);
    return tree;
}

QString FocusedName(QTreeWidget *tree)
{
    return tree->currentItem() ? tree->currentItem()->text(0) : QString();
}

// Selects by name, because the items from before the rebuild are gone. If the name is empty or its
// class is no longer listed, the builder finds nothing and no item is made current.
void Refocus(QTreeWidget *tree, const TClassTreeBuilder &builder, const QString &name)
{
    tree->expandAll();
    if (QTreeWidgetItem *item = builder.Find(name))
        tree->setCurrentItem(item);
}

} // namespace

void ShowFormBare(const TFormClass &formClass, QWidget *owner)
{
    // The unique_ptr frees the form when this function ends, also when exec throws. Deletion on
    // close has to be off for that reason: otherwise closing the window would delete the form a
    // second time.
    std::unique_ptr<TFormBase> form(formClass.CreateBare(owner));
    form->DetachShowHandler();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // The form has a parent widget, so the window flag is what guarantees a window of its own
    // instead of a child drawn inside the owner.
    form->setWindowFlag(Qt::Window);
    form->exec();
}

// --- class browser ---

TFormClassBrowser::TFormClassBrowser(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Class Browser"));
    m_tree = MakeTree(this, {QStringLiteral("ClassName"), QStringLiteral("Название класса"),
                             QStringLiteral("Описание класса"), QStringLiteral("Версия")});
    auto *refresh = new QAction(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("aRefresh"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, [this] { Guarded([this] { RefreshTree(); }); });
    addAction(refresh);
    // With this policy Qt builds the context menu from the tree's own actions, which is why the
    // action is added to the tree as well as to the form.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->addAction(refresh);
}

void TFormClassBrowser::FormShow()
{
    TFormBase::FormShow();
    RefreshTree();
}

void TFormClassBrowser::RefreshTree()
{
    // Taken before clear(), which deletes the items and with them the current one.
    const QString focused = FocusedName(m_tree);
    m_tree->clear();
    QHash<QString, const TPDClass *> classes;
    for (const TPDClass *pdClass : GetPDClassList())
        classes.insert(pdClass->ClassName(), pdClass);
    // The root is added by hand, so that AddRoot finds its description even if the class list does
    // not contain it.
    classes.insert(TPDObject::Class().ClassName(), &TPDObject::Class());
    TClassTreeBuilder builder(m_tree, [&](QTreeWidgetItem *item, const QString &name) {
        const TPDClass *pdClass = classes.value(name);
        // A chain comes from the meta objects and may pass through a class absent from the class
        // list; such a parent shows its name only. The lookup relies on ClassName() and the meta
        // object's name being spelled alike.
        if (!pdClass)
            return;
        item->setText(1, pdClass->GetClassCaption());
        // The list caption is read from an instance, not from the class, so each refresh creates
        // an object for every described class.
        TFWPtr<TPDObject> sample(pdClass->Create(MainSession));
        item->setText(2, sample->GetListCaption());
        item->setText(3, GetRevisionNumber(*pdClass));
    });
    builder.AddRoot(TPDObject::Class().ClassName());
    for (const TPDClass *pdClass : GetPDClassList()) {
        QStringList chain;
        // Collects the names from the class up to and including TPDObject: for B derived from A
        // derived from TPDObject the chain is {B, A, TPDObject}. The last name then finds the item
        // made by AddRoot.
        for (const QMetaObject *meta = pdClass->MetaObject(); meta; meta = meta->superClass()) {
            chain << QString::fromLatin1(meta->className());
            if (meta == &TPDObject::staticMetaObject)
                break;
        }
        // For a class outside TPDObject the walk runs past the break to the last meta object, and
        // its chain would start a second top-level branch, so it is dropped.
        if (pdClass->InheritsFrom(TPDObject::Class()))
            builder.Add(chain);
    }
    Refocus(m_tree, builder, focused);
}

// --- form browser ---

TFormFormBrowser::TFormFormBrowser(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Form Browser"));
    m_tree = MakeTree(this, {QStringLiteral("ClassName"), QStringLiteral("Узел дерева")});
    auto *show = new QPushButton(QStringLiteral("Показать"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    connect(show, &QPushButton::clicked, this, [this] { Guarded([this] { ShowExecute(); }); });
    // The layout exists because MakeTree has already run; the button goes below the tree.
    layout()->addWidget(show);
    auto *refresh = new QAction(QStringLiteral("Обновить"), this);
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, [this] { Guarded([this] { RefreshTree(); }); });
    addAction(refresh);
}

void TFormFormBrowser::FormShow()
{
    TFormBase::FormShow();
    RefreshTree();
}

void TFormFormBrowser::RefreshTree()
{
    const QString focused = FocusedName(m_tree);
    m_tree->clear();
    // Starts empty and is filled as the chains are collected. The callback holds it by reference,
    // so it is declared before the builder.
    QHash<QString, const TFormClass *> classes;
    TClassTreeBuilder builder(m_tree, [&](QTreeWidgetItem *item, const QString &name) {
        const TFormClass *formClass = classes.value(name);
        // The tree number is asked only of classes derived from TFormBase; the "TForm" item has no
        // class behind it and leaves the column blank.
        if (formClass && formClass->InheritsFrom(TFormBase::Class()))
            item->setText(1, QString::number(formClass->GetTreeID()));
    });
    builder.AddRoot(QStringLiteral("TForm"));
    // Both registries feed the same builder, so parents common to forms and dialogs appear once.
    for (TFormClassRegistry *registry : {&FormClassRegistry(), &DocDialogFormRegistry()}) {
        // Held while one registry is walked and released before the next is locked. The describe
        // callback runs under this lock too.
        QMutexLocker locker(&registry->Lock());
        for (const TFormClass *formClass : registry->Classes()) {
            QStringList chain;
            for (const TFormClass *c = formClass; c; c = c->ParentClass()) {
                // Each ancestor is recorded before builder.Add, since Add calls the callback for
                // missing parents as well as for the class itself.
                classes.insert(c->ClassName(), c);
                chain << c->ClassName();
            }
            // Closes every chain with the root's name; without it the topmost form class would
            // stand beside "TForm" instead of under it.
            chain << QStringLiteral("TForm");
            builder.Add(chain);
        }
    }
    Refocus(m_tree, builder, focused);
}

void TFormFormBrowser::ShowExecute()
{
    const QString name = FocusedName(m_tree);
    // The ordinary form registry is asked first, then the dialogs. Nothing is shown when neither
    // knows the name, as when no item is focused.
    const TFormClass *formClass = FindFormClass(name);
    if (!formClass)
        formClass = FindDocDialogForm(name, true);
    if (formClass)
        ShowFormBare(*formClass, this);
}

// --- grid browsers ---

TFormKorvelObjectBase::TFormKorvelObjectBase(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelObject::Class());
    ListController().SetListClass(&TpdKorvelObjectList::Class());
    ListController().ListNumber = 1;
    // "TypeObject.Name" is passed separately because it is a path through another object, not a
    // property of TpdKorvelObject, and so is declared as text.
    DeclareFields(ListController().Dataset(), &TpdKorvelObject::staticMetaObject,
                  {QStringLiteral("ID"), QStringLiteral("TreeNum"), QStringLiteral("Name"), QStringLiteral("PDClass"),
                   QStringLiteral("Info"), QStringLiteral("LibraryName"), QStringLiteral("Version"),
                   QStringLiteral("Table")},
                  {QStringLiteral("TypeObject.Name")});
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("PD класс"), QStringLiteral("PDClass"));
    AddDesignedColumn(QStringLiteral("Таблица"), QStringLiteral("Table"));
    AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info"));
    AddDesignedColumn(QStringLiteral("Версия"), QStringLiteral("Version"));
    AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("TypeObject.Name"));
    // Hidden by default; the procedures and objects browsers show it again in their FormShow.
    ShowColumn(QStringLiteral("TypeObject.Name"), false);
    // Registered items are read, never written.
    for (TListAction action : {TListAction::Insert, TListAction::Edit, TListAction::Delete, TListAction::Copy}) {
        // The empty handler takes the action's work away, and hiding the item takes it out of
        // sight. ListAction may return null, hence the check.
        SetActionHandler(action, {});
        if (QAction *item = ListAction(action))
            item->setVisible(false);
    }
    // The form action and the viewing of a record both end in ViewExecute, so a descendant only
    // overrides ViewItem.
    SetActionHandler(TListAction::Form, [this](QObject *) { ViewExecute(); });
    OnViewRecord = [this] { ViewExecute(); };
    m_notInUseAction = new QAction(QStringLiteral("Только неиспользуемые"), this);
    m_notInUseAction->setObjectName(QStringLiteral("aNotInUse"));
    m_notInUseAction->setCheckable(true);
    connect(m_notInUseAction, &QAction::triggered, this,
            [this](bool checked) { Guarded([this, checked] { SetNotInUse(checked); }); });
    MainMenu()->addAction(m_notInUseAction);
}

std::unique_ptr<TListBehaviour> TFormKorvelObjectBase::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormKorvelObjectBase::TBehaviour::CreateNumberedList()
{
    TParamsCxGrid *params = List().Params();
    // List number 0 counts as 1, so descendants never receive 0. Without list parameters the
    // filter is an invalid QVariant.
    return Owner().CreateItems(List().ListNumber == 0 ? 1 : List().ListNumber,
                               params ? params->FilterValue : QVariant());
}

TpdKorvelObjectList *TFormKorvelObjectBase::CreateItems(int, const QVariant &)
{
    return nullptr;
}

void TFormKorvelObjectBase::SetNotInUse(bool value)
{
    // The flag is set before the refresh because the CreateItems overrides read it through
    // NotInUse(). Checking the action here does not call this method again: setChecked emits
    // toggled, while the connection is to triggered.
    m_notInUse = value;
    m_notInUseAction->setChecked(value);
    RefreshExecute(true);
}

TpdKorvelObject *TFormKorvelObjectBase::CurrentItem() const
{
    // Null when there is no current object or it is of another class; ViewExecute then does
    // nothing.
    return dynamic_cast<TpdKorvelObject *>(ListController().CurrentObject());
}

void TFormKorvelObjectBase::ViewExecute()
{
    if (TpdKorvelObject *item = CurrentItem())
        ViewItem(item);
}

void TFormKorvelObjectBase::FormShow()
{
    TFormBaseDBGrid::FormShow();
    const int column = Grid()->FindColumn(QStringLiteral("TypeObject.Name"));
    if (column >= 0) {
        // Column is copied, changed and handed back through UpdateColumn. The items are cleared
        // first, so showing the form again does not list the kinds twice.
        TGridColumn type = Grid()->Column(column);
        type.Items.clear();
        for (const QString &name : KorvelKindNames())
            type.Items << TGridLookupItem{name, name, -1};
        Grid()->UpdateColumn(column, type);
    }
}

// Raises instead of returning null, because callers pass the result on as the class to list for,
// and null there is what the unfiltered lists pass: a mistyped name would otherwise list
// everything.
const TPDClass *TFormKorvelObjectBase::RequiredClass(const QVariant &name)
{
    const QString className = Variant::ToString(name);
    const TPDClass *pdClass = FindPDClass(className);
    if (!pdClass)
        throw Exception(QStringLiteral("ПД объект ") + className + QStringLiteral(" не найден."));
    return pdClass;
}

void TFormKorvelObjectBase::ShowColumn(const QString &field, bool visible)
{
    const int column = Grid()->FindColumn(field);
    if (column >= 0)
        Grid()->SetColumnVisible(column, visible);
}

TpdKorvelObjectList *TFormKorvelFormDlg::CreateItems(int listNumber, const QVariant &filter)
{
    // For list 2 the filter value is a domain class name; any other number ignores the filter.
    if (listNumber == 2)
        return TpdKorvelObjectList::CreateDialogs(GetSession(), RequiredClass(filter), NotInUse());
    return TpdKorvelObjectList::CreateDialogs(GetSession(), nullptr, NotInUse());
}

void TFormKorvelFormDlg::ViewItem(TpdKorvelObject *item)
{
    if (item->FormClassRef())
        ShowFormBare(*item->FormClassRef(), this);
}

TFormKorvelMdi::TFormKorvelMdi(QWidget *owner) : TFormKorvelObjectBase(owner)
{
    // The base constructor has already declared these fields and added the common columns, so
    // these two come after them. The objects browser inherits them.
    AddDesignedColumn(QStringLiteral("Узел дерева"), QStringLiteral("TreeNum"));
    AddDesignedColumn(QStringLiteral("Библиотека"), QStringLiteral("LibraryName"));
}

TpdKorvelObjectList *TFormKorvelMdi::CreateItems(int listNumber, const QVariant &)
{
    // List 2 differs from the others only in the flag given to CreateForms; the filter value is
    // not used.
    return TpdKorvelObjectList::CreateForms(GetSession(), listNumber == 2, NotInUse());
}

void TFormKorvelMdi::ViewItem(TpdKorvelObject *item)
{
    // An item with a tree number is opened through its node in the main window, and one without is
    // created here and run modally. A node that cannot be found raises an error and does not fall
    // back to the second way.
    if (item->TreeNum() != 0) {
        IFormServices *services = FormServices();
        TFormTreeNode *node = services ? services->FindTreeNodeByNum(item->TreeNum()) : nullptr;
        if (!node)
            throw Exception(QStringLiteral("Данной формы нет в дереве."));
        if (TMainForm *window = TMainForm::Instance())
            window->OpenTreeNode(node);
        return;
    }
    if (!item->FormClassRef())
        return;
    // The browser's form opens in the browser's own session.
    std::unique_ptr<TFormBase> form(item->FormClassRef()->CreateKeyed(nullptr, QStringLiteral("DEF"), GetSession()));
    // The form has no owner and is freed by the unique_ptr, so it must not delete itself on close.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->exec();
}

TpdKorvelObjectList *TFormKorvelReport::CreateItems(int listNumber, const QVariant &filter)
{
    // Only the listing is overridden here: ViewItem stays the empty one of the base, so viewing a
    // report row does nothing.
    if (listNumber == 2)
        return TpdKorvelObjectList::CreateReports(GetSession(), RequiredClass(filter), NotInUse());
    return TpdKorvelObjectList::CreateReports(GetSession(), nullptr, NotInUse());
}

TFormKorvelPDs::TFormKorvelPDs(QWidget *owner) : TFormKorvelObjectBase(owner)
{
    NotInUseAction()->setText(QStringLiteral("Только неиспользуемые документы"));
}

void TFormKorvelPDs::FormShow()
{
    TFormKorvelObjectBase::FormShow();
    ShowColumn(QStringLiteral("PDClass"), false);
}

TpdKorvelObjectList *TFormKorvelPDs::CreateItems(int listNumber, const QVariant &filter)
{
    // An unknown class lists every class here.
    const TPDClass *pdClass = listNumber == 2 ? FindPDClass(Variant::ToString(filter)) : nullptr;
    return TpdKorvelObjectList::CreatePDClasses(GetSession(), pdClass, NotInUse());
}

void TFormKorvelPDs::ViewItem(TpdKorvelObject *item)
{
    // 6113 is the tree number of TFormKorvelPdInfo. List number 1 is required, since that form
    // raises an error for any other, and the filter is the bare class name, which it accepts in
    // place of an array.
    TSelectParams params;
    params.Session = GetSession();
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.FilterValue = item->Name();
    SelectFromReferenceBook(6113, params);
}

void TFormKorvelProcs::FormShow()
{
    TFormKorvelObjectBase::FormShow();
    ShowColumn(QStringLiteral("TypeObject.Name"), true);
}

TpdKorvelObjectList *TFormKorvelProcs::CreateItems(int listNumber, const QVariant &filter)
{
    if (listNumber == 2) {
        // The filter is a pair of kind and class name. value() tolerates a short list: a missing
        // kind becomes 0, which is not the -1 the unfiltered list passes.
        const QVariantList pair = filter.toList();
        const int kind = pair.value(0).toInt();
        return TpdKorvelObjectList::CreateProcedures(GetSession(), kind, NotInUse(), RequiredClass(pair.value(1)));
    }
    return TpdKorvelObjectList::CreateProcedures(GetSession(), -1, NotInUse(), nullptr);
}

TpdKorvelObjectList *TFormKorvelObject::CreateItems(int listNumber, const QVariant &filter)
{
    // Only list 1 is replaced; other numbers list forms as the MDI browser does, and viewing is
    // inherited from it as well.
    if (listNumber == 1)
        return TpdKorvelObjectList::CreateAllKinds(GetSession(), NotInUse());
    return TFormKorvelMdi::CreateItems(listNumber, filter);
}

void TFormKorvelObject::FormShow()
{
    TFormKorvelMdi::FormShow();
    ShowColumn(QStringLiteral("TypeObject.Name"), true);
}

bool TFormKorvelObject::IsFlaggedRow(const QString &pdClass, const QString &info)
{
    // ("TPDObject", "Orders") and ("TpdOrder", "") are flagged, ("TpdOrder", "Orders") is not.
    return pdClass.isEmpty() || pdClass == QStringLiteral("TPDObject") || info.isEmpty();
}

// Once loaded, the flagged rows (IsFlaggedRow) are written in red.
class TFormKorvelObject::TBehaviour : public TFormBehaviour<TFormKorvelObject, TFormKorvelObjectBase::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void LoadList() override;
};

std::unique_ptr<TListBehaviour> TFormKorvelObject::CreateBehaviour()
{
    // TBehaviour here is this class's own, which hides the base's of the same name. It derives
    // from that one, so the lists are still created through CreateItems.
    return std::make_unique<TBehaviour>(this);
}

void TFormKorvelObject::TBehaviour::LoadList()
{
    TFormKorvelObjectBase::TBehaviour::LoadList();
    TDataSet *data = List().GridDataSet();
    // The callback reads the values when the grid asks for a row's colours, so it keeps the
    // dataset pointer and must not be used after the dataset is gone. It checks Active() because
    // the dataset may be closed by then.
    Owner().Grid()->SetRowColors([data](int row) -> QPair<QColor, QColor> {
        if (!data || !data->Active())
            return {};
        const QString pdClass = data->ValueAt(row, data->FieldByName(QStringLiteral("PDClass"))).toString();
        const QString info = data->ValueAt(row, data->FieldByName(QStringLiteral("Info"))).toString();
        // The first colour is the background, left unset here, and the second is the text.
        if (IsFlaggedRow(pdClass, info))
            return {QColor(), QColor(Qt::red)};
        return {};
    });
}

// --- class description ---

TFormKorvelPdInfo::TFormKorvelPdInfo(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelInfo::Class());
    ListController().SetListClass(&TpdKorvelInfoList::Class());
    setWindowTitle(QStringLiteral("Корвел3 - описание пд-объекта"));
    // CreateNumberedList refuses 2, so a form opened without a chosen class reports that instead
    // of showing an empty description. Callers with a class set 1.
    ListController().ListNumber = 2;
    AddDesignedColumn(QStringLiteral("Поде ПД"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Поле БД"), QStringLiteral("DBName"));
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Info"));
    AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("PropType"));
    AddDesignedColumn(QStringLiteral("Группа"), QStringLiteral("GridBand"));
    AddDesignedColumn(QStringLiteral("Колонка"), QStringLiteral("GridColumn"));
    AddDesignedColumn(QStringLiteral("Значение"), QStringLiteral("PropValue"));
    for (TListAction action : {TListAction::Insert, TListAction::Edit, TListAction::Delete, TListAction::Copy}) {
        SetActionHandler(action, {});
        if (QAction *item = ListAction(action))
            item->setVisible(false);
    }
}

void TFormKorvelPdInfo::FormCreate()
{
    TFormBaseDBGrid::FormCreate();
    // Taken at creation, while the scope that names the grid is in force. The QPointer turns null
    // if that grid is destroyed before a later reload.
    m_describedGrid = TDescribedGridScope::Current();
}

QString TFormKorvelPdInfo::DescriptionCaption(const QString &className, const QString &table, const QString &formName,
                                              const QVariant &number)
{
    // For ("TpdOrder", "Orders", "TFormOrders", 3) the prefix is followed by "TpdOrder (Orders)
    // Форма: TFormOrders 3". Empty parts are left out, but a number of 0 is a valid value and is
    // shown.
    QString caption = QStringLiteral("Корвел3 - описание пд-объекта: ") + className;
    if (!table.isEmpty())
        caption += QStringLiteral(" (") + table + QLatin1Char(')');
    if (!formName.isEmpty())
        caption += QStringLiteral(" Форма: ") + formName;
    if (number.isValid())
        caption += QLatin1Char(' ') + Variant::ToString(number);
    return caption;
}

// List 1 describes the class the filter value names, and the caption says
// which; the columns without a value in any row are hidden.
class TFormKorvelPdInfo::TBehaviour : public TFormBehaviour<TFormKorvelPdInfo>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override;
    void LoadList() override;
};

std::unique_ptr<TListBehaviour> TFormKorvelPdInfo::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormKorvelPdInfo::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber != 1)
        throw Exception(QStringLiteral("Пд класс не выбран."));
    TParamsCxGrid *params = List().Params();
    const QVariant filter = params ? params->FilterValue : QVariant();
    // The PD-classes browser names the class alone; the lists name class,
    // form and number.
    QVariantList parts;
    // An array is used as it is, for example {"TpdOrder", "TFormOrders", 3}; a single value
    // becomes a one-element list, and an empty filter leaves no parts and so no class.
    if (Variant::IsArray(filter))
        parts = filter.toList();
    else if (!Variant::IsEmpty(filter))
        parts = {filter};
    // value() gives an invalid QVariant for a missing part, whereas at() needs the index to exist,
    // which is why the number below is guarded by size().
    const QString className = Variant::ToString(parts.value(0));
    const TPDClass *pdClass = parts.isEmpty() ? nullptr : FindPDClass(className);
    const QString table = MapperTableOf(List().Session(), pdClass);
    // An unknown class name is not repeated in the caption, although the form name and number
    // still are.
    Owner().setWindowTitle(DescriptionCaption(pdClass ? className : QString(), table, Variant::ToString(parts.value(1)),
                                              parts.size() > 2 ? parts.at(2) : QVariant()));
    return TpdKorvelInfoList::CreateForClass(List().Session(), pdClass, Owner().m_describedGrid.data());
}

void TFormKorvelPdInfo::TBehaviour::LoadList()
{
    TListBehaviour::LoadList();
    TDataSet *data = List().GridDataSet();
    if (!data || !data->Active())
        return;
    // The optional columns show only when some row has a value in them.
    for (const QString &field : {QStringLiteral("DBName"), QStringLiteral("GridColumn"), QStringLiteral("GridBand"),
                                 QStringLiteral("PropValue")}) {
        const TField *f = data->FieldByName(field);
        bool any = false;
        // Stops at the first row with a value. With no rows at all the flag stays false, and all
        // the optional columns are hidden.
        for (int row = 0; row < data->RecordCount() && !any; ++row)
            any = !data->ValueAt(row, f).toString().isEmpty();
        const int column = Owner().Grid()->FindColumn(field);
        // Sets the visibility both ways, so a column hidden by one load returns when a later one
        // has values for it.
        if (column >= 0)
            Owner().Grid()->SetColumnVisible(column, any);
    }
    // Money green: the properties the list's form fills.
    Owner().Grid()->SetRowColors([data](int row) -> QPair<QColor, QColor> {
        // No null check is needed in here: the method has already returned if there was no
        // dataset.
        if (data->Active() && data->ValueAt(row, data->FieldByName(QStringLiteral("FoundInForm"))).toBool())
            return {QColor(192, 220, 192), QColor()};
        return {};
    });
}

void RegisterShellBrowsers()
{
    const QString noCaption;
    const std::pair<const TFormClass *, QString> forms[] = {
        {&TFormClassBrowser::Class(), noCaption},
        {&TFormFormBrowser::Class(), noCaption},
        {&TFormKorvelFormDlg::Class(), QStringLiteral("Корвел3 - диалоговые формы")},
        {&TFormKorvelMdi::Class(), QStringLiteral("Корвел3 - MDI формы")},
        {&TFormKorvelReport::Class(), QStringLiteral("Корвел3 - печатные формы")},
        {&TFormKorvelPDs::Class(), QStringLiteral("Корвел3 - ПД-классы")},
        {&TFormKorvelProcs::Class(), QStringLiteral("Корвел3 - процедуры")},
        {&TFormKorvelObject::Class(), QStringLiteral("Корвел3 - объекты")},
        {&TFormKorvelPdInfo::Class(), QStringLiteral("Корвел3 - описание пд-объекта")},
    };
    for (const auto &[formClass, caption] : forms) {
        // A class already in the registry keeps its registration and caption, so a repeated call
        // does not add it twice.
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, caption);
    }
    RegisterShellRegistryItems();
    RegisterShellClassInfo();
    RegisterShellMonitor();

    // The administrator's nodes of a new database.
    struct TNode
    {
        int num;
        const char *name;
        const char *form;
    };
    // The form is tied to its node by class name as text, so renaming a class means changing it
    // here too. For the forms of this document the number equals GetTreeID(), as 6100 does for
    // TFormKorvelMdi.
    static const TNode nodes[] = {
        {6100, "Корвел3 - MDI формы", "TFormKorvelMdi"},
        {6101, "Корвел3 - ПД-классы", "TFormKorvelPDs"},
        {6102, "Корвел3 - процедуры", "TFormKorvelProcs"},
        {6103, "Корвел3 - диалоговые формы", "TFormKorvelFormDlg"},
        {6104, "Корвел3 - объекты", "TFormKorvelObject"},
        {6106, "Class Browser", "TFormClassBrowser"},
        {6107, "Монитор запросов к базе", "TFormMonitor"},
        {6109, "Form Browser", "TFormFormBrowser"},
        {6111, "Корвел3 - печатные формы", "TFormKorvelReport"},
        {6113, "Корвел3 - описание пд-объекта", "TFormKorvelPdInfo"},
        {1002, "Номера справочников", "TFormDictionaryNum"},
    };
    QString script;
    // The number is used three times, negated in the first argument: 6100 gives -6100 there and
    // 6100 in the last two. Names are decoded as UTF-8 because they contain Cyrillic; the class
    // names are plain ASCII.
    for (const TNode &node : nodes)
        script += TreeNodeInsertSQL(-node.num, AdministrationFolderID, QString::fromUtf8(node.name),
                                    QStringLiteral("korvel_.bpl"), QString::fromLatin1(node.form), node.num, node.num);
    // All the inserts are joined first and registered as one script under one name.
    RegisterSchemaScript(QStringLiteral("shell.forms.browsers"), 269, script);
}
