/*
 * Shows the folder tree of financial articles and serves it to other forms as a source of choices.
 * The list number decides in CreateNumberedList which articles are loaded, and the opener's filter
 * value carries either one identifier or a typed text with a sign. Rows inserted by hand are
 * prefilled from their folder through the dataset's AfterInsert event.
 */
#include "articles/fin_article_forms.h"

#include "articles/fin_article.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "sql/sql_file_list.h"
#include "txt/fw_codepage.h"

namespace {

QVariant ArticleOpenerFilter(const TFormBaseCxGrid *form)
{
    // Without grid parameters the result is an invalid variant, which the numbered lists read as
    // an empty filter.
    const TParamsCxGrid *params = form->GridParams();
    return params ? params->FilterValue : QVariant();
}

// Lets a plain value stand for a list of one: "abc" gives "abc" at index 0 and nothing at index 1,
// while ["abc", 2] gives 2 at index 1. An index past the end gives an invalid variant.
QVariant ArticleFilterElement(const QVariant &value, int index)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

} // namespace

TFormFinArticle::TFormFinArticle(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdArticle::Class());
    ListController().SetListClass(&TpdArticleList::Class());
    setWindowTitle(QStringLiteral("Финансовые статьи"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    const int sign = AddDesignedColumn(QStringLiteral("Знак"), QStringLiteral("SignStr"));
    // Column returns a copy, so the changes count only after UpdateColumn. The empty first item
    // lets the user clear the sign.
    TGridColumn signs = Grid()->Column(sign);
    signs.Kind = TGridColumnKind::Lookup;
    for (const QString &name : {QString(), TpdArticle::IncomeText, TpdArticle::ExpenseText})
        signs.Items.append({name, name, -1});
    Grid()->UpdateColumn(sign, signs);
}

void TFormFinArticle::FormCreate()
{
    TFormBaseSpr::FormCreate();
    TPDListDataset *data = ListController().Dataset();
    // The handler already set is kept and runs first; a plain assignment would lose it. Done after
    // the base FormCreate, so a handler installed there is chained too.
    data->AfterInsert = [this, previous = data->AfterInsert](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        InitNewRow(dataSet);
    };
}

void TFormFinArticle::InitNewRow(TDataSet *data)
{
    TField *parent = data->FindField(QStringLiteral("ParentId"));
    if (!parent)
        return;
    // A row without a parent folder, or a dataset without the field, is left untouched.
    const TObjectID folderID = IDFromValue(parent->AsVariant());
    if (folderID.isNull())
        return;
    // The folder is read from the database rather than from the grid, so it need not be among the
    // loaded rows.
    TFWPtr<TpdArticle> folder(TFWObject::Create<TpdArticle>(GetSession()));
    folder->Load(folderID);
    data->FieldByName(QStringLiteral("SignStr"))->SetAsString(folder->SignStr());
    // The code is computed from the folder's children at the moment of insertion and is not
    // reserved by this call.
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(folder->NextChildKod());
}

TPDList *TFormFinArticle::FindByValue(int listNumber, const QVariant &value)
{
    // Only list 5 is a look-up of its own; other numbers go to the base.
    if (listNumber != 5)
        return TFormBaseSpr::FindByValue(listNumber, value);
    bool ok = false;
    // The value ["rent", "2"] searches for "RENT" with sign 2. A bare "rent" has no second
    // element, so the sign is passed as 0, as it is for text that is no number.
    const int sign = Variant::ToString(ArticleFilterElement(value, 1)).trimmed().toInt(&ok);
    return ListBySQLFile<TpdArticleList>(
        GetSession(), TpdArticle::Class(), QStringLiteral("CreateLikeName"),
        {{QStringLiteral("aName"), UpperCp1251(Variant::ToString(ArticleFilterElement(value, 0)))},
         {QStringLiteral("aSign"), ok ? sign : 0}},
        true);
}

TObjectID TFormFinArticle::AddNotFoundValue(const QVariant &, const QVariant &)
{
    FormMessage(QStringLiteral("Внимание"), QStringLiteral("Статья с таким словом не найдена"), TMsgKind::Warning);
    // The empty identifier tells the caller that no article was created.
    return TObjectID();
}

// Chooses the rows by list number. Lists 4 and 5 read the opener's filter, list 3 the current tree
// folder, and a number not handled here gets the base form's list.
class TFormFinArticle::TBehaviour : public TFormBehaviour<TFormFinArticle, TFormBaseSpr::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: articles outside the budget; 3: the income articles of the tree's
    // folder; 4: the article of the filter's identifier (none: empty);
    // 5: the typed look-up of the filter value.
    TPDList *CreateNumberedList() override
    {
        TDMSession *session = List().Session();
        const QVariant filter = ArticleOpenerFilter(&Owner());
        switch (List().ListNumber) {
        case 2: return TpdArticleList::CreateNotInBudget(session);
        case 3: return TpdArticleList::CreateIncomeOfParent(session, Owner().TreeFolderID());
        case 4: return OneArticle(session, StrToID(Variant::ToString(filter).trimmed()));
        // Goes through FindByValue, so opening the list and typing a value use the same search.
        case 5: return Owner().FindByValue(5, filter);
        default: return TFormBaseSpr::TBehaviour::CreateNumberedList();
        }
    }

private:
    // The identifier goes into the condition as the number it parsed to.
    static TPDList *OneArticle(TDMSession *session, TObjectID id)
    {
        // An empty identifier becomes the condition "0=1", which matches no row, so the list opens
        // empty instead of showing the whole book; identifier 12 gives "fin_article_id = 12".
        const QString condition =
            id.isNull() ? QStringLiteral("0=1") : QStringLiteral("fin_article_id = ") + IDToStr(id);
        return TPDList::CreateByFilter<TpdArticleList>(session, condition, &TpdArticle::Class());
    }
};

std::unique_ptr<TListBehaviour> TFormFinArticle::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterArticleForms()
{
    // The flag makes later calls do nothing.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormFinArticle::Class(), QStringLiteral("Финансовые статьи"));
}
