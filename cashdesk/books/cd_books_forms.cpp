/*
 * Builds three grid windows and one record card, and puts them into the form registries. Each
 * grid's constructor hands its record and list classes to the base and then adds columns, whose
 * order is the order of the calls. Lists are picked by number: the window's nested behaviour reads
 * the list number and the filter value, runs a named SQL file for the numbers it knows and leaves
 * the others to the base. Text searches pass through the window's FindByValue, so a direct caller
 * and the behaviour get the same list. The card transactions grid also keeps an operations object,
 * which opens the record card.
 */
#include "books/cd_books_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_operations.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "kassabooks/fin_kassa_books.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "rates/ref_currency.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Both numbers are handed on unchanged as the book to open. UnitsBook serves the services grid
// alone; CurrencyBook serves that grid and the currency field of the transaction card, so a change
// to it reaches both.
constexpr int UnitsBook = 7011;
constexpr int CurrencyBook = 6009;

// The conversion follows Unicode, so Cyrillic is covered as well: "нал" becomes "НАЛ".
QString UpperText(const QVariant &value)
{
    return Variant::ToString(value).toUpper();
}

// L is a template argument because ListBySQLFile needs the list type at compile time, while the
// record class travels as a value. The name must be the variable that the SQL file expects, such
// as aName. Callers pass the raw value; the upper-casing is done here once for all the searches.
template<class L>
TPDList *LikeList(TDMSession *session, const TPDClass &pdClass, const QString &query, const QString &name,
                  const QVariant &value)
{
    return ListBySQLFile<L>(session, pdClass, query, {{name, UpperText(value)}}, true);
}

// A grid column as a button that picks a record of a book into the row's
// identifier field.
void MakePickColumn(TFormBaseCxGridNSI *form, int column, int book, const QString &idField, const QString &shown)
{
    TGridView *grid = form->Grid();
    SetGridColumnKind(grid, column, TGridColumnKind::Button);
    grid->SetColumnReadOnly(column, false, false);
    // The signal belongs to the grid and not to one column. In the services grid two columns are
    // set up this way, so a click on the unit button reaches both handlers, and the column test
    // lets one of them through. The lambda copies its arguments because it outlives this call, and
    // with the form as context the connection ends when the form does.
    QObject::connect(grid, &TGridView::columnButtonClicked, form, [=](int clicked, int) {
        if (clicked != column || form->IsReadOnly())
            return;
        // Qt does not support an exception leaving a slot, so the picking runs inside Guarded.
        Guarded([&] {
            PickReferenceValue(form->GetSession(), form->ListController().GridDataSet(), book, idField, shown, 0,
                               QString(), QString(), false);
        });
    });
}

} // namespace

// --- "Услуги" ---

QString TFormScsSpUslugi::GetRevision()
{
    // The marker is appended to the base's text before the stripping, so the base's own
    // "Revision:" and "$" go too. A base text of "$Revision:1.5$" would give "1.51.3": the numbers
    // follow each other with no separator.
    QString text = TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.3$");
    text.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    text.remove(QLatin1Char('$'));
    return text;
}

// The last base argument is the dialog class. It is null here, while the card transactions window
// passes its card.
TFormScsSpUslugi::TFormScsSpUslugi(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdScsSpUslugi::Class(), &TpdScsSpUslugiList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Услуги"));
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("НДС, %"), QStringLiteral("PercentNds")}});
    // The dotted names are fields of referenced objects. They are declared on the dataset before
    // the columns that show them are added.
    DeclareListFields(ListController().Dataset(), &TpdScsSpUslugi::staticMetaObject,
                      {QStringLiteral("Ediz.NameShort"), QStringLiteral("Currency.Kod")});
    // The columns are added in several calls so that the two pick columns land between the plain
    // ones: name, VAT, unit, sum, currency, commission. AddDesignedColumn returns the new column's
    // index, which MakePickColumn needs to recognise its own clicks. The picked identifier goes to
    // EdizId, while the cell shows Ediz.NameShort.
    MakePickColumn(this, AddDesignedColumn(QStringLiteral("Ед. изм."), QStringLiteral("Ediz.NameShort")), UnitsBook,
                   QStringLiteral("EdizId"), QStringLiteral("Ediz.NameShort"));
    AddColumns({{QStringLiteral("Сумма"), QStringLiteral("PSum")}});
    MakePickColumn(this, AddDesignedColumn(QStringLiteral("Вал."), QStringLiteral("Currency.Kod")), CurrencyBook,
                   QStringLiteral("CurrencyId"), QStringLiteral("Currency.Kod"));
    AddColumns({{QStringLiteral("Ком., %"), QStringLiteral("PercentTax")}});
}

void TFormScsSpUslugi::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The handler already on the dataset is copied before the assignment below replaces it.
    // Without the copy, the check set by the base would be lost.
    auto inherited = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        // With no current object, or one of another class, the cast gives null and the service's
        // own check is skipped. An exception from CheckBeforePost is not caught here and passes to
        // whoever posts the record.
        if (auto *service = dynamic_cast<TpdScsSpUslugi *>(ListController().CurrentObject()))
            service->CheckBeforePost();
    };
}

// The numbers 8 and 9 are repeated in TBehaviour::CreateNumberedList. A new search number has to
// be added in both places, or the list window will pass it to the base.
TPDList *TFormScsSpUslugi::FindByValue(int listNumber, const QVariant &value)
{
    switch (listNumber) {
    case 8:
        return LikeList<TpdScsSpUslugiList>(GetSession(), TpdScsSpUslugi::Class(), QStringLiteral("CreateLikeName"),
                                            QStringLiteral("aName"), value);
    case 9:
        return LikeList<TpdScsSpUslugiList>(GetSession(), TpdScsSpUslugi::Class(), QStringLiteral("CreateLikeKod"),
                                            QStringLiteral("aKod"), value);
    default: return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    }
}

// Turns the list number of the window into a query. Numbers with no case here fall to the base
// behaviour.
class TFormScsSpUslugi::TBehaviour : public TFormBehaviour<TFormScsSpUslugi, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        const QVariant filter = Owner().FilterValue();
        switch (List().ListNumber) {
        // The filter value is a currency identifier here and goes to the script as it is; the
        // upper-casing of the text searches does not apply.
        case 1:
            return ListBySQLFile<TpdScsSpUslugiList>(List().Session(), TpdScsSpUslugi::Class(),
                                                     QStringLiteral("CreateForProforma"),
                                                     {{QStringLiteral("aCurrencyID"), filter}}, true);
        case 8:
        case 9: return Owner().FindByValue(List().ListNumber, filter);
        default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
        }
    }
};

// TBehaviour is only declared in the header, so this function has to stand below its definition,
// where the class is complete.
std::unique_ptr<TListBehaviour> TFormScsSpUslugi::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- "Типы оплат" ---

TFormTypePay::TFormTypePay(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdTypePay::Class(), &TpdTypePayList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Типы оплат"));
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("Код"), QStringLiteral("Code")},
                {QStringLiteral("Кр. название"), QStringLiteral("ShortName")}});
    TGridView *grid = Grid();
    // The cell shows a name while the field holds a number. The lookup items pair each position in
    // TypeAddInfNames with its name, 0 with the first, so reordering that list would change what
    // stored numbers are shown as.
    const int addInf = AddDesignedColumn(QStringLiteral("Доп. информация"), QStringLiteral("TypeAddInf.ValueIndex"));
    // This is a copy of the column's settings. Changes to it reach the grid through UpdateColumn
    // further down.
    TGridColumn column = grid->Column(addInf);
    column.Kind = TGridColumnKind::Lookup;
    column.Items.clear();
    const QStringList &names = TpdTypePay::TypeAddInfNames();
    for (int i = 0; i < names.size(); ++i)
        column.Items << TGridLookupItem{i, names.at(i)};
    grid->UpdateColumn(addInf, column);
    for (const auto &[caption, field] : {std::pair{"Созд. инвойс", "IsCreateInvoice"},
                                         {"Тип чека", "TypeKassaCheck"},
                                         {"Не подтв. оплату по типам", "IsConfirmPay"},
                                         {"в XML", "ExpXml"},
                                         {"Доб. в инвойс", "IsAddInInvoice"}}) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        TGridColumn check = grid->Column(index);
        // Four of the five fields are flags, shown as a box that is ticked when the field holds 1.
        // TypeKassaCheck is shown as a number.
        if (QLatin1String(field) != QLatin1String("TypeKassaCheck")) {
            check.Kind = TGridColumnKind::Check;
            check.CheckedValue = 1;
        } else {
            check.Kind = TGridColumnKind::Number;
        }
        grid->UpdateColumn(index, check);
    }
}

// Columns are found by field name and not by index, so adding or moving a column does not break
// the rule. Both visibility and the read-only state are set in either direction for the four
// listed fields. The other columns, ExpXml and IsAddInInvoice among them, keep their state for
// everybody.
void TFormTypePay::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    const bool admin = ListServices().IsAdministrator();
    TGridView *grid = Grid();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        const QString field = grid->Column(i).FieldName;
        if (field.compare(QLatin1String("TypeKassaCheck"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("IsConfirmPay"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("IsCreateInvoice"), Qt::CaseInsensitive) == 0 ||
            field.compare(QLatin1String("TypeAddInf.ValueIndex"), Qt::CaseInsensitive) == 0) {
            grid->SetColumnVisible(i, admin);
            grid->SetColumnReadOnly(i, !admin);
        }
    }
}

TPDList *TFormTypePay::FindByValue(int listNumber, const QVariant &value)
{
    // Number 3 is also tested in TBehaviour below, and the two have to stay equal.
    if (listNumber != 3)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    return LikeList<TpdTypePayList>(GetSession(), TpdTypePay::Class(), QStringLiteral("CreateLikeShortName"),
                                    QStringLiteral("aName"), value);
}

class TFormTypePay::TBehaviour : public TFormBehaviour<TFormTypePay, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber == 3)
            return Owner().FindByValue(3, Owner().FilterValue());
        return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
};

std::unique_ptr<TListBehaviour> TFormTypePay::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- "Карты" ---

TFormScsSpCreditCheck::TFormScsSpCreditCheck(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdScsSpCreditCheck::Class(), &TpdScsSpCreditCheckList::Class(),
                         &TFormScsSpCreditCheckDlg::Class())
{
    setWindowTitle(QStringLiteral("Карты"));
    DeclareListFields(ListController().Dataset(), &TpdScsSpCreditCheck::staticMetaObject,
                      {QStringLiteral("Currency.Kod")});
    AddColumns({{QStringLiteral("Номер"), QStringLiteral("NumCreditCheck")},
                {QStringLiteral("Код авториз."), QStringLiteral("ApprovalCode")},
                {QStringLiteral("Дата"), QStringLiteral("DatOper")},
                {QStringLiteral("Валюта"), QStringLiteral("Currency.Kod")},
                {QStringLiteral("Сумма"), QStringLiteral("PsumCurr")},
                {QStringLiteral("Остаток"), QStringLiteral("PsumOstCurr")}});
    // The form action shows the current transaction read-only.
    OnViewRecord = [this] { Operations()->ViewRecord(); };
}

// The destructor is defined here because the header only declares TOperationsDlg, and unique_ptr
// needs the complete type to delete it.
TFormScsSpCreditCheck::~TFormScsSpCreditCheck() = default;

TOperationsDlg *TFormScsSpCreditCheck::Operations()
{
    TOperationsDlg *operations = ListOperations(m_operations, this, TFormScsSpCreditCheckDlg::Class());
    // The filter value is copied at every call, so a command that asks for the object again works
    // with the present filter and not with the one from its creation.
    operations->Value = FilterValue();
    return operations;
}

class TFormScsSpCreditCheck::TBehaviour : public TFormBehaviour<TFormScsSpCreditCheck, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The transactions of the user's working period; the period's dates go
    // into the script as values, quoted there.
    QString WhereCondition() override
    {
        // In packed mode the relative name is used as it is; otherwise the file is looked up below
        // the reports folder.
        const QString file = QStringLiteral("SQL\\scs_sp_credit_check\\FilterByPeriod.sql");
        const QString date = QStringLiteral("yyyy-MM-dd");
        // The script's text is appended directly to the base condition, with nothing put between
        // them, so the file itself must begin with whatever joins the two. The pattern keeps year,
        // month and day, so a time of day in the period's bounds is dropped.
        return TFormBaseCxGridNSI::TBehaviour::WhereCondition() +
               RunSQLScriptFile(PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file,
                                QVariantList{QStringLiteral("DatBeg"), QStringLiteral("DatEnd")},
                                QVariantList{GetDateWPeriodBegin().toQDateTime().date().toString(date),
                                             GetDateWPeriodEnd().toQDateTime().date().toString(date)});
    }

    TPDList *CreateNumberedList() override
    {
        // List 1 takes the filter value as text, cuts the blanks around it and turns it into a
        // currency identifier.
        if (List().ListNumber == 1)
            return CreateCreditCheckListByCurrency(List().Session(),
                                                   StrToID(Variant::ToString(Owner().FilterValue()).trimmed()));
        return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }

    // Both commands fetch the object through Operations(), which also refreshes its filter value
    // before the card opens.
    void EditRecord() override { ListEditCommand(&Owner(), Owner().Operations()); }
    void InsertRecord(bool copy) override { ListInsertCommand(&Owner(), Owner().Operations(), copy); }
};

std::unique_ptr<TListBehaviour> TFormScsSpCreditCheck::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- "Транзакция" ---

TFormScsSpCreditCheckDlg::TFormScsSpCreditCheckDlg(QWidget *owner) : TdlgBaseDetailsDB(owner)
{
    setWindowTitle(QStringLiteral("Транзакция"));
    auto *layout = new QVBoxLayout(ClientArea());
    struct TRow
    {
        const char *caption;
        const char *field;
        int kind; // 0 text, 1 date, 2 amount, 3 currency pick
    };
    // Builds one titled group: a row of label and editor for each entry, all bound to the card's
    // head dataset. The kind number chooses the editor class, with plain text for 0. The group is
    // returned so that the caller can reach its editors.
    const auto addGroup = [&](const char *title, std::initializer_list<TRow> rows) {
        auto *group = new QGroupBox(QString::fromUtf8(title), ClientArea());
        auto *grid = new QGridLayout(group);
        int row = 0;
        for (const TRow &r : rows) {
            TqrbDBEdit *edit = nullptr;
            switch (r.kind) {
            case 1: edit = new TqrbcxDBDateEdit(group); break;
            case 2: edit = new TqrbDBCurrencyEdit(group); break;
            case 3: {
                // The button editor works on two fields: the chosen record's identifier goes to
                // CurrencyID, while the editor itself shows Currency.Kod.
                auto *pick = new TqrbcxDBButtonEdit(group);
                pick->SetSelectFieldID(QStringLiteral("CurrencyID"));
                pick->SelectTreeNum = CurrencyBook;
                pick->SetSelectFieldRefresh(QStringLiteral("Currency.Kod"));
                edit = pick;
                break;
            }
            default: edit = new TqrbcxDBEdit(group); break;
            }
            const QString field = QString::fromLatin1(r.field);
            // The object name is "ed" and the field name without dots: Currency.Kod gives
            // edCurrencyKod. The dots are removed from a copy, because remove() changes the string
            // in place and the full name is still needed for SetDataField.
            edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
            edit->SetDataSource(DatasetHead());
            edit->SetDataField(field);
            grid->addWidget(new QLabel(QString::fromUtf8(r.caption), group), row, 0);
            grid->addWidget(edit, row, 1);
            ++row;
        }
        layout->addWidget(group);
        return group;
    };
    addGroup("Описание", {{"Номер", "NumCreditCheck", 0},
                          {"Код авториз.", "ApprovalCode", 0},
                          {"Дата", "DatOper", 1},
                          {"Валюта", "Currency.Kod", 3},
                          {"Сумма", "PsumCurr", 2}});
    QGroupBox *assist =
        addGroup("Данные ассист",
                 {{"Заказ №", "OrderNumber", 0}, {"Подтв.", "ConfirmationDate", 1}, {"Тип", "TransactionType", 0}});
    // Found by the name that addGroup made from the field. If the field were renamed there, the
    // test would skip the hint without an error.
    if (auto *confirmed = assist->findChild<QWidget *>(QStringLiteral("edConfirmationDate")))
        confirmed->setToolTip(QStringLiteral("Дата подтверждения"));
    addGroup("Карта", {{"Тип", "CardType", 0},
                       {"Подтип", "CardSubtype", 0},
                       {"Страна", "CountryCode", 0},
                       {"Банк", "Bankissuer", 0}});
}

// The search key is the visible title and it covers nested children. Null comes back when no group
// bears the title, so a changed caption changes what callers find.
QGroupBox *TFormScsSpCreditCheckDlg::Group(const QString &title) const
{
    for (QGroupBox *group : findChildren<QGroupBox *>())
        if (group->title() == title)
            return group;
    return nullptr;
}

// Each class is looked up by name before it is registered, so a second call adds nothing. The
// transaction card goes to the registry of dialogs and is looked up there.
void RegisterCashDeskBooks()
{
    if (!FindFormClass(TFormScsSpUslugi::Class().ClassName()))
        RegisterFormClass(TFormScsSpUslugi::Class(), QStringLiteral("Услуги"));
    if (!FindFormClass(TFormTypePay::Class().ClassName()))
        RegisterFormClass(TFormTypePay::Class(), QStringLiteral("Типы оплат"));
    if (!FindFormClass(TFormScsSpCreditCheck::Class().ClassName()))
        RegisterFormClass(TFormScsSpCreditCheck::Class(), QStringLiteral("Карты"));
    if (!FindDialogForm(TFormScsSpCreditCheckDlg::Class().ClassName(), true))
        RegisterDialogForm(TFormScsSpCreditCheckDlg::Class(), QStringLiteral("Транзакция"));
}
