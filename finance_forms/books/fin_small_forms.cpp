/*
 * Sets up three reference lists: discount types, foundations and line types of primary documents.
 * Each constructor ties its form to an object class and a list class and lays out the columns;
 * later steps adjust what the base form has done by then. The discount form adds the most: its
 * behaviour chooses the rows by list number and filter value, a hook on the dataset refuses a row
 * without a kind, and showing the form fills the choice of kinds.
 */
#include "books/fin_small_forms.h"

#include "books/fin_small_books.h"
#include "dataset/pd_list_dataset.h"
#include "form_fit.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "sql/sql_file_list.h"

#include <QMdiSubWindow>
#include <QShowEvent>

namespace {

// An element of a filter value given as a list; a single value is element 0.
QVariant FilterElement(const QVariant &value, int index)
{
    // An index past the end of the list gives an invalid QVariant rather than a failure, so a
    // filter that is too short reads as a missing value.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

TObjectID FilterID(const QVariant &value, int index = 0)
{
    return StrToID(Variant::ToString(FilterElement(value, index)));
}

// A whole number of a filter value; 0 for anything else.
int FilterNumber(const QVariant &value, int index = 0)
{
    bool ok = false;
    // The value goes through its text, so a number and its string form read alike: " 4 " gives 4,
    // while "4.5" or an empty value gives 0.
    const int number = Variant::ToString(FilterElement(value, index)).trimmed().toInt(&ok);
    return ok ? number : 0;
}

// Moves the designed columns of the fields to the front of the first band, in order.
void PutFirst(TGridView *grid, const QStringList &fields)
{
    int position = 0;
    for (const QString &field : fields)
        grid->MoveColumn(grid->FindColumn(field), 0, position++);
}

} // namespace

// --- TFormFinDiscountType ---

TFormFinDiscountType::TFormFinDiscountType(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinDiscountType::Class(), &TpdFinDiscountTypeList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Типы скидок"));
    DeclareListFields(ListController().Dataset(), &TpdFinDiscountType::staticMetaObject,
                      {QStringLiteral("DiscountType.Name")});
    // The kind is chosen by its text in the grid.
    TField *kind = ListController().Dataset()->FieldByName(QStringLiteral("DiscountType.Name"));
    // The field has to accept writes, since the lookup that FormShow puts on this column stores
    // the chosen name through it.
    kind->SetReadOnly(false);
    kind->SetTag(1);
    AddColumns({{QStringLiteral("Тип"), QStringLiteral("DiscountType.Name")},
                {QStringLiteral("Описание"), QStringLiteral("Description")}});
    const int sum = AddDesignedColumn(QStringLiteral("Сумма"), QStringLiteral("PSum"));
    // This is a copy of the column; the new kind and format reach the grid only through
    // UpdateColumn. The format groups thousands and shows up to six decimals without trailing
    // zeros.
    TGridColumn money = Grid()->Column(sum);
    money.Kind = TGridColumnKind::Currency;
    money.Format = QStringLiteral(",0.######");
    Grid()->UpdateColumn(sum, money);
    AddDesignedColumn(QStringLiteral("%"), QStringLiteral("Percent"));
    // Comes after all four columns exist, because PutFirst looks each one up by its field. They
    // take positions 0 to 3 in the order given.
    PutFirst(Grid(), {QStringLiteral("DiscountType.Name"), QStringLiteral("Description"), QStringLiteral("PSum"),
                      QStringLiteral("Percent")});
}

class TFormFinDiscountType::TBehaviour : public TFormBehaviour<TFormFinDiscountType, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: the types of the organisation's groups; 3: the types of a kind a
    // work grants; 4: the types of a kind.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormFinDiscountType::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Lists 2 and 4 use a single filter value or the first element of a list, while list 3 needs two
// elements, the kind and then the work. A filter of [3, 120] binds TypeID to 3 and RabotyID to
// 120; a plain 3 still gives the kind but leaves the work without a value. Other list numbers go
// to the base behaviour.
TPDList *TFormFinDiscountType::TBehaviour::CreateNumberedList()
{
    const QVariant filter = Owner().FilterValue();
    switch (List().ListNumber) {
    case 2:
        return ListBySQLFile<TpdFinDiscountTypeList>(List().Session(), TpdFinDiscountType::Class(),
                                                     QStringLiteral("CreateByOrgID"),
                                                     {{QStringLiteral("aOrgID"), IDValue(FilterID(filter))}}, true);
    case 3:
        return ListBySQLFile<TpdFinDiscountTypeList>(List().Session(), TpdFinDiscountType::Class(),
                                                     QStringLiteral("CreateByRaboty"),
                                                     {{QStringLiteral("TypeID"), FilterNumber(filter, 0)},
                                                      {QStringLiteral("RabotyID"), IDValue(FilterID(filter, 1))}},
                                                     true);
    case 4: return TpdFinDiscountTypeList::CreateByKind(List().Session(), FilterNumber(filter));
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

void TFormFinDiscountType::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    TPDListDataset *data = ListController().Dataset();
    // The lambda copies the present handler before the assignment replaces it, so a handler set by
    // the base FormCreate still runs, after the check on the kind. Assigning without that copy
    // would drop it.
    data->BeforePost = [this, inherited = data->BeforePost](TDataSet *dataSet) {
        auto *type = dynamic_cast<TpdFinDiscountType *>(ListController().CurrentObject());
        // Value index 0 stands for no kind chosen. The exception leaves the handler before the
        // inherited one is called, and a current object of another class, or none, skips the
        // check.
        if (type && type->DiscountType()->ValueIndex() == 0)
            throw Exception(QStringLiteral("Поле тип не может быть пустым"));
        if (inherited)
            inherited(dataSet);
    };
}

void TFormFinDiscountType::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    const int index = Grid()->FindColumn(QStringLiteral("DiscountType.Name"));
    if (index < 0)
        return;
    TGridColumn column = Grid()->Column(index);
    column.Kind = TGridColumnKind::Lookup;
    column.Items.clear();
    // Each name serves as both the stored value and the shown text, because the column edits
    // DiscountType.Name and not the index of the kind. The items are cleared first, so showing the
    // form again does not double them.
    for (const QString &name : TpdFinDiscountType::DiscountTypeNames())
        column.Items.append(TGridLookupItem{name, name});
    Grid()->UpdateColumn(index, column);
}

// --- TFormFinFoundation ---

TFormFinFoundation::TFormFinFoundation(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinFoundation::Class(), &TpdFinFoundationList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Основания"));
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")}});
    Grid()->SetColumnVisible(Grid()->FindColumn(QStringLiteral("Kod")), false);
}

void TFormFinFoundation::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // Repeated after the base FormShow so that the column ends up hidden whatever that call did to
    // the columns.
    Grid()->SetColumnVisible(Grid()->FindColumn(QStringLiteral("Kod")), false);
}

// Centres the window once, on its first show by the program; spontaneous events come from the
// window system and are passed over. In an MDI area the subwindow is moved, as it carries the
// frame, and a form embedded in another widget stays where it is.
void TFormFinFoundation::showEvent(QShowEvent *event)
{
    TFormBaseCxGridNSI::showEvent(event);
    if (event->spontaneous() || m_centred)
        return;
    QWidget *window = this;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window = sub;
    else if (!isWindow())
        return;
    if (window->isMaximized() || window->isMinimized())
        return;
    // Set only past the checks above, so a window first shown maximised can still be centred at a
    // later show.
    m_centred = true;
    const QRect area = WindowWorkArea(window);
    const QSize size = window->frameGeometry().size();
    // Half the frame's size is taken off the centre of the area: for an area of 1000 by 800 at 0,0
    // the centre is 499,399, and a window of 400 by 300 goes to 299,249.
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// --- TFormPrimaryDocArticle ---

TFormPrimaryDocArticle::TFormPrimaryDocArticle(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdPrimaryDocArticle::Class());
    ListController().SetListClass(&TpdPrimaryDocArticleList::Class());
    setWindowTitle(QStringLiteral("Типы линий П/Д"));
    TPDListDataset *data = ListController().Dataset();
    // These two text fields are added by hand with their own lengths, ahead of the ones declared
    // from the class's meta-object.
    data->AddField(QStringLiteral("Name"), TFieldType::String, 250);
    data->AddField(QStringLiteral("Owner"), TFieldType::String, 32);
    DeclareListFields(data, &TpdPrimaryDocArticle::staticMetaObject, {});
    static const std::pair<const char *, const char *> labels[] = {
        {"ID", "ИД"},
        {"Kod", "Код"},
        {"ShortName", "Сокращение"},
        {"Name", "Название"},
        {"ParentId", "Родитель"},
        {"Owner", "Владелец"},
        {"ChangeTime", "Время изменения"},
    };
    for (const auto &[field, label] : labels)
        if (TField *column = data->FindField(QString::fromLatin1(field)))
            column->SetDisplayLabel(QString::fromUtf8(label));
    const int kod = AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    const int shortName = AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    // Both columns go to band 1, the code first and the short name after it.
    Grid()->MoveColumn(kod, 1, 0);
    Grid()->MoveColumn(shortName, 1, 1);
}

void RegisterSmallFinanceForms()
{
    // The flag makes a repeated call return at once, so no class is registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormFinDiscountType::Class(), QString());
    RegisterFormClass(TFormFinFoundation::Class(), QStringLiteral("Основания"));
    RegisterFormClass(TFormPrimaryDocArticle::Class(), QStringLiteral("Типы линий П/Д"));
}
