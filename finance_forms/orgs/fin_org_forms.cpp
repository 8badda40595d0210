/*
 * Builds four list forms for finance reference data and enters them in the form registry. Each
 * constructor declares dataset fields, adds grid columns bound to them by field name and connects
 * the picker buttons, while the FormCreate and FormShow overrides make the changes that come after
 * the base form's own step. The list controller ties a form together: pickers and key handling
 * write to its dataset, and checks read the same row as a typed object through CurrentObject. The
 * own-organisation and bank forms put their check in front of the dataset's BeforePost handler.
 * The two analytics forms add no check here, and the second one also filters the table's key
 * presses.
 */
#include "orgs/fin_org_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "orgs/fin_analytics.h"
#include "orgs/fin_bank_serv.h"
#include "orgs/fin_main_org.h"
#include "reference_pickers.h"

#include <QEvent>
#include <QKeyEvent>

namespace {

// Book numbers of the pickers.
constexpr int OrgBookNum = 6001;
constexpr int CurrencyBookNum = 6009;
constexpr int SequenceBookNum = 6040;
constexpr int EmployeeBookNum = 6003;
constexpr int BankAccountBookNum = 6046;

// Column() is read into a local copy here and in the helpers below, so a changed property reaches
// the grid only through UpdateColumn; without that last call the change is lost.
void SetOrgColumnKind(TGridView *grid, int column, TGridColumnKind kind)
{
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
}

// A check column of 1 (checked) and 0, so that unchecking stores 0.
void MakeOneZeroColumn(TGridView *grid, int column)
{
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Check;
    value.CheckedValue = 1;
    value.UncheckedValue = 0;
    grid->UpdateColumn(column, value);
}

// A hidden column Tab does not stop at.
void HideInfoColumn(TGridView *grid, int column)
{
    TGridColumn value = grid->Column(column);
    value.Visible = false;
    value.Focusable = false;
    value.ReadOnly = true;
    grid->UpdateColumn(column, value);
}

// Every column of the owner and the change time: read-only, Tab passes them.
void MakeInfoColumns(TGridView *grid)
{
    for (int column = 0; column < grid->ColumnCount(); ++column) {
        TGridColumn value = grid->Column(column);
        // compare() gives 0 on a match, so a column is skipped only when it matches neither name.
        // Case is ignored, so "OWNER" is locked as well, and a grid with neither column is left as
        // it is.
        if (value.FieldName.compare(QLatin1String("Owner"), Qt::CaseInsensitive) != 0 &&
            value.FieldName.compare(QLatin1String("ChangeTime"), Qt::CaseInsensitive) != 0)
            continue;
        value.Focusable = false;
        value.ReadOnly = true;
        grid->UpdateColumn(column, value);
    }
}

// A name the dataset doesn't have is passed over without an error, so a misspelt field shows up
// only as a missing label. Field names go through Latin-1, but the Cyrillic labels need fromUtf8.
void SetFieldLabels(TDataSet *data, std::initializer_list<std::pair<const char *, const char *>> labels)
{
    for (const auto &[field, label] : labels)
        if (TField *column = data->FindField(QString::fromLatin1(field)))
            column->SetDisplayLabel(QString::fromUtf8(label));
}

// The form's own step before what the event did so far.
void CheckFirst(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify first)
{
    // The capture copies the old handler before the assignment replaces it; capturing the event by
    // reference would make the lambda call itself. If the first step throws, the previous handler
    // isn't run. Repeated calls stack up, with the step added last running first.
    event = [first, previous = event](TDataSet *data) {
        first(data);
        if (previous)
            previous(data);
    };
}

} // namespace

// --- TFormMainOrg ---

TFormMainOrg::TFormMainOrg(QWidget *owner) : TFormBaseCxGrid(owner)
{
    // The rows are TpdMainOrg objects held in a TpdMainOrgList. The two dotted names in the
    // declaration below reach into linked objects, so the grid can show an organisation's name and
    // a currency's code while the pickers work with OrgId and CurrencyID.
    ListController().SetObjectClass(&TpdMainOrg::Class());
    ListController().SetListClass(&TpdMainOrgList::Class());
    setWindowTitle(QStringLiteral("Собственные организации"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdMainOrg::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("Currency.Kod")});
    // Labels are set after the declaration, because SetFieldLabels looks each field up and skips
    // those it can't find.
    SetFieldLabels(data, {{"ID", "Идентификатор"},
                          {"Org.Name", "Организация"},
                          {"ChangeTime", "Время изменения"},
                          {"Owner", "Владелец"},
                          {"StorageNum", "№ склада"},
                          {"UseNds", "НДС"},
                          {"Currency.Kod", "Валюта"},
                          {"TypeMessage", "Несовпадение типов Б/Ч"},
                          {"NumPrice", "Прейскурант"},
                          {"NumPriceOpt", "Прейскурант опт"},
                          {"Course", "Курс"},
                          {"Dostavka", "Доставка (дней)"},
                          {"UseVed", "ВЭД"}});
    TGridView *grid = Grid();
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Идентификатор"), QStringLiteral("ID")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("Org.Name")), OrgBookNum,
                     QStringLiteral("OrgId"), QStringLiteral("OrgId"));
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")));
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner")));
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("№ склада"), QStringLiteral("StorageNum")),
                     TGridColumnKind::Number);
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("НДС"), QStringLiteral("UseNds")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod")), CurrencyBookNum,
                     QStringLiteral("CurrencyID"), QStringLiteral("CurrencyID"));
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("Несовпадение типов Б/Ч"), QStringLiteral("TypeMessage")));
    // Both price columns get a plain button instead of PickOnGridButton, since they keep a
    // sequence's name and not an identifier. Their clicks are served by the handler connected at
    // the end of the constructor.
    for (const auto &[caption, field] :
         {std::pair{"Прейскурант", "NumPrice"}, std::pair{"Прейскурант опт", "NumPriceOpt"}}) {
        const int column = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        SetOrgColumnKind(grid, column, TGridColumnKind::Button);
        grid->SetColumnReadOnly(column, false, false);
    }
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Course")),
                     TGridColumnKind::Number);
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("Доставка (дней)"), QStringLiteral("Dostavka")),
                     TGridColumnKind::Number);
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("ВЭД"), QStringLiteral("UseVed")));
    // The signal comes for the grid's other button columns too, so the handler lets through only
    // the two price fields. It goes by field name, not by index, and the same name tells
    // PickSequenceName where to store the result. A read-only form ignores the click.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        if (IsReadOnly() || (field != QLatin1String("NumPrice") && field != QLatin1String("NumPriceOpt")))
            return;
        Guarded([&] { PickSequenceName(field); });
    });
}

// Null when the list has no current object or it is of another class, so callers test the result
// before using it.
TpdMainOrg *TFormMainOrg::CurrentOrg() const
{
    return dynamic_cast<TpdMainOrg *>(ListController().CurrentObject());
}

void TFormMainOrg::PickSequenceName(const QString &field)
{
    // The pick goes by the book's Name instead of an identifier. The one field is passed for both
    // field arguments, because the text is all that the row keeps.
    PickReferenceValueByKey(GetSession(), ListController().GridDataSet(), SequenceBookNum, QStringLiteral("Name"),
                            field, field, 0, QString(), QString(), false);
}

void TFormMainOrg::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // Hooked after the base FormCreate, so a handler the base has set by then is kept and runs
    // second. Hooking first would let a plain assignment in the base drop this check. With no
    // current organisation the check is skipped and the earlier handler still runs.
    CheckFirst(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        if (TpdMainOrg *org = CurrentOrg())
            org->CheckUnique();
    });
}

void TFormMainOrg::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // ListSet() can be null, so it is tested before it is hidden.
    if (ListSet())
        ListSet()->hide();
    Grid()->SetShowFooter(false);
}

// --- TFormBankService ---

TFormBankService::TFormBankService(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBankServ::Class(), &TpdBankServList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Настройка банка"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdBankServ::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("BankAcc.BankAcc"), QStringLiteral("Currency.Kod"),
                       QStringLiteral("BalanceArticle.Kod"), QStringLiteral("TypeZapDataSet.Name"),
                       QStringLiteral("Mol.Name")});
    // The kind is chosen by its text in the grid.
    TField *kind = data->FieldByName(QStringLiteral("TypeZapDataSet.Name"));
    // Both the grid's list and SetKind write the kind through this text field, so it must not stay
    // read-only.
    kind->SetReadOnly(false);
    kind->SetTag(1);
    TGridView *grid = Grid();
    const int org = AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("Org.Name"));
    PickOnGridButton(this, org, OrgBookNum, QStringLiteral("OrgID"), QStringLiteral("OrgID"));
    // The account column has its own click handler instead of PickOnGridButton, because the choice
    // depends on the row's organisation and also changes the kind.
    const int account = AddDesignedColumn(QStringLiteral("Р/c"), QStringLiteral("BankAcc.BankAcc"));
    SetOrgColumnKind(grid, account, TGridColumnKind::Button);
    grid->SetColumnReadOnly(account, false, false);
    const int currency = AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"));
    PickOnGridButton(this, currency, CurrencyBookNum, QStringLiteral("CurrencyID"), QStringLiteral("CurrencyID"));
    const int ledger = AddDesignedColumn(QStringLiteral("Бух. счет"), QStringLiteral("BalanceArticle.Kod"));
    // The semicolon separates two field names, so this pick concerns the account's code as well as
    // its identifier. The book number comes from the class itself, not from the constants above.
    PickOnGridButton(this, ledger, TpdBalanceArticle::GetTreeNodeID(), QStringLiteral("BalanceArticleId"),
                     QStringLiteral("BalanceArticleId;BalanceArticleKod"));
    const int type = AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("TypeZapDataSet.Name"));
    // Only the column kind is set here; the list of choices is filled in FormShow.
    SetOrgColumnKind(grid, type, TGridColumnKind::Lookup);
    const int mol = AddDesignedColumn(QStringLiteral("Сотрудник"), QStringLiteral("Mol.Name"));
    PickOnGridButton(this, mol, EmployeeBookNum, QStringLiteral("MolID"), QStringLiteral("MolID"));
    // Places the columns in the order of the list: organisation 0, account 1, currency 2, ledger
    // account 3, kind 4, employee 5. The loop and the click handler below go on using the indices
    // from AddDesignedColumn after the moves, so they rely on an index naming a column and not its
    // place on screen.
    int position = 0;
    for (int column : {org, account, currency, ledger, type, mol})
        grid->MoveColumn(column, 0, position++);
    connect(grid, &TGridView::columnButtonClicked, this, [this, account](int column, int) {
        if (column != account || IsReadOnly())
            return;
        Guarded([this] { PickBankAccount(); });
    });
}

TpdBankServ *TFormBankService::CurrentService() const
{
    return dynamic_cast<TpdBankServ *>(ListController().CurrentObject());
}

// Puts the row into editing first if it isn't there yet, then writes the kind as its text, the
// same field the grid's list edits. PickBankAccount therefore starts an edit even before its
// picker opens.
void TFormBankService::SetKind(int kind)
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->IsEditing())
        data->Edit();
    data->FieldByName(QStringLiteral("TypeZapDataSet.Name"))->SetAsString(TpdBankServ::TypeZapNames().value(kind));
}

void TFormBankService::PickBankAccount()
{
    TpdBankServ *service = CurrentService();
    if (!service)
        return;
    // The organisation's identifier is the filter value of the picker below, so there is nothing
    // to choose from until it is set.
    if (service->OrgID().isNull())
        throw Exception(QStringLiteral("Не указана организация"));
    // The kind is set to Cash before the pick and judged again after it. A row that ends without
    // an account stays Cash; a row that ends with one, newly picked or kept after a cancelled
    // pick, becomes Bank. Both results meet the first rule of CheckService.
    SetKind(TpdBankServ::Cash);
    PickReferenceValueFiltered(GetSession(), ListController().GridDataSet(), BankAccountBookNum,
                               QStringLiteral("BankAccId"), QStringLiteral("BankAccId"), 1, IDToStr(service->OrgID()),
                               QString(), false);
    if (!service->BankAccId().isNull())
        SetKind(TpdBankServ::Bank);
}

// Stops at the first broken rule, so the user sees one message per attempt and the order decides
// which. The row itself isn't changed. The first rule ties kind to account: Bank without an
// account and Cash with one are both refused.
void TFormBankService::CheckService(TpdBankServ *service)
{
    const bool hasAccount = !service->BankAccId().isNull();
    if ((service->TypeZap() == TpdBankServ::Bank && !hasAccount) ||
        (service->TypeZap() == TpdBankServ::Cash && hasAccount))
        throw Exception(QStringLiteral("Выбран неправильный тип"));
    if (service->BalanceArticleId().isNull())
        throw Exception(QStringLiteral("Не заполнено поле Бух.Счет"));
    // hasAccount is tested first, so BankAcc() is dereferenced only when the row has an account
    // identifier. This comes before the empty-currency test: a row with an account in some
    // currency but no currency of its own gets this message, not the next one.
    if (hasAccount && service->BankAcc()->CurrencyId() != service->CurrencyID())
        throw Exception(QStringLiteral("Указанной валюты нет в списке расчетного счета"));
    if (service->CurrencyID().isNull())
        throw Exception(QStringLiteral("Не указана валюта"));
    if (service->OrgID().isNull())
        throw Exception(QStringLiteral("Не указана организация"));
}

void TFormBankService::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // As in TFormMainOrg, hooked after the base FormCreate so that the base's handler is kept
    // behind the check. An exception from CheckService leaves before that handler is called.
    CheckFirst(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        if (TpdBankServ *service = CurrentService())
            CheckService(service);
    });
}

void TFormBankService::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    if (ListSet())
        ListSet()->setTabText(0, QStringLiteral("Все"));
    // The column is found again by field name, since its index was local to the constructor. A
    // negative result means the grid has no such column, and there is nothing to fill.
    const int index = Grid()->FindColumn(QStringLiteral("TypeZapDataSet.Name"));
    if (index < 0)
        return;
    TGridColumn column = Grid()->Column(index);
    column.Kind = TGridColumnKind::Lookup;
    // Cleared first, so that showing the form again doesn't add the same choices twice.
    column.Items.clear();
    // Both parts of an item are the same text, because the column edits the kind's name and not
    // its number.
    for (const QString &name : {QStringLiteral("Касса"), QStringLiteral("Банк")})
        column.Items.append(TGridLookupItem{name, name});
    Grid()->UpdateColumn(index, column);
}

// --- analytics ---

TFormFinAnalitica::TFormFinAnalitica(QWidget *owner)
    : TFormBaseNSI(owner, &TpdFinAnalitica::Class(), &TpdFinAnaliticaList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Дополнительные аналитики"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdFinAnalitica::staticMetaObject, {});
    SetFieldLabels(data, {{"Owner", "Владелец"}, {"ChangeTime", "Изменен"}});
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("FType"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Изменен"), QStringLiteral("ChangeTime"));
}

void TFormFinAnalitica::FormShow()
{
    TFormBaseNSI::FormShow();
    // Done after the base FormShow, so the pass covers the columns the grid has once the base step
    // is over.
    MakeInfoColumns(Grid());
}

TFormFinAnalytics::TFormFinAnalytics(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdFinAnalytics::Class());
    ListController().SetListClass(&TpdFinAnalyticsList::Class());
    setWindowTitle(QStringLiteral("Дополнительные аналитики"));
    TPDListDataset *data = ListController().Dataset();
    // Five fields get their type by hand before the class is declared: length 32 for Owner, 100
    // for the three texts in the loop, and a date-time for ChangeTime.
    data->AddField(QStringLiteral("Owner"), TFieldType::String, 32);
    data->AddField(QStringLiteral("ChangeTime"), TFieldType::DateTime);
    for (const char *field : {"Kod", "Name", "Ftype"})
        data->AddField(QString::fromLatin1(field), TFieldType::String, 100);
    const QString articleName = QStringLiteral("FinArticle.ShortName");
    DeclareListFields(data, &TpdFinAnalytics::staticMetaObject, {articleName});
    SetFieldLabels(data, {{"Owner", "Владелец"}, {"ChangeTime", "Время изменения"}});
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("Ftype"));
    // The index is kept because ClearArticleKey compares it with the table's current column.
    m_articleColumn = AddDesignedColumn(QStringLiteral("Фин. аналитика"), articleName);
    PickOnGridButton(this, m_articleColumn, TpdArticle::GetTreeNodeID(), QStringLiteral("FinArticleID"), articleName);
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"));
    // The filter sits on the inner table, so eventFilter sees its key presses before the table
    // handles them.
    Grid()->Table()->installEventFilter(this);
}

bool TFormFinAnalytics::ClearArticleKey(int key, int column)
{
    TDataSet *data = ListController().GridDataSet();
    // All the conditions must hold: the article column, one of the two keys, and a dataset already
    // in editing. The key never starts an edit by itself, so on a row that is only being browsed
    // nothing is cleared.
    if (column != m_articleColumn || (key != Qt::Key_Backspace && key != Qt::Key_Delete) || !data || !data->IsEditing())
        return false;
    auto *analytic = dynamic_cast<TpdFinAnalytics *>(ListController().CurrentObject());
    if (!analytic)
        return false;
    // The key is emptied in both the dataset field and the object, so that the two agree. The
    // column shows FinArticle.ShortName, not the field written here, so a repaint is asked for as
    // well.
    data->FieldByName(QStringLiteral("FinArticleID"))->Clear();
    analytic->SetFinArticleID(TObjectID());
    Grid()->Table()->viewport()->update();
    return true;
}

bool TFormFinAnalytics::eventFilter(QObject *watched, QEvent *event)
{
    // The key goes on to the common list handling after the article is cleared.
    if (watched == Grid()->Table() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The result isn't used, as the event goes to the base filter either way. With no current
        // cell Qt gives column -1, which doesn't match the article column's index set in the
        // constructor.
        Guarded([&] { ClearArticleKey(key->key(), Grid()->Table()->currentIndex().column()); });
    }
    return TFormBaseDBGrid::eventFilter(watched, event);
}

void TFormFinAnalytics::FormShow()
{
    TFormBaseDBGrid::FormShow();
    Grid()->SetShowGroupPanel(false);
    MakeInfoColumns(Grid());
}

void RegisterOrgFinanceForms()
{
    // The static flag lives as long as the program, so only the first call registers and later
    // ones return at once. The two analytics forms share one title and are told apart by class.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormMainOrg::Class(), QStringLiteral("Собственные организации"));
    RegisterFormClass(TFormBankService::Class(), QStringLiteral("Настройка банка"));
    RegisterFormClass(TFormFinAnalitica::Class(), QStringLiteral("Дополнительные аналитики"));
    RegisterFormClass(TFormFinAnalytics::Class(), QStringLiteral("Дополнительные аналитики"));
}
