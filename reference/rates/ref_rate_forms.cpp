/*
 * Lets the user browse, add and edit currency rates and their types. The overview grid is
 * read-only: its insert action opens the day dialog inside a transaction, and its form action
 * opens the details grid for one currency and rate type, passing both as a filter pair. The
 * details grid edits rates in place and fills new rows from that pair. The day dialog keeps a
 * single list of rows, m_rows, which the grid shows, the type picker updates and ApplyChanges
 * saves.
 */
#include "rates/ref_rate_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "rates/ref_rate_import_dlg.h"
#include "rates/ref_rates.h"
#include "staff/ref_staff_forms.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include "editors/qrb_edits.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QToolButton>

namespace {

// A button column that picks a record of a book into the target field.
void PickOnButton(TFormBaseCxGrid *form, int column, int bookNum, const QString &targetField,
                  const QString &refreshField)
{
    // A column is read as a copy, so a change takes effect only through UpdateColumn.
    TGridColumn button = form->Grid()->Column(column);
    button.Kind = TGridColumnKind::Button;
    form->Grid()->UpdateColumn(column, button);
    // The grid has one signal for all its button columns, and each call here adds a handler, so
    // the handler must check the column. Captures are by value because the strings passed in are
    // gone by the time of a click. With the form as context, the connection ends with it.
    QObject::connect(form->Grid(), &TGridView::columnButtonClicked, form, [=](int clicked, int) {
        if (clicked != column || form->IsReadOnly())
            return;
        Guarded([&] {
            PickReferenceValue(form->GetSession(), form->ListController().GridDataSet(), bookNum, targetField,
                               refreshField, 0, QString(), QString(), false);
        });
    });
}

// Reads one element of the opening filter, which may be a list or a single value. With {"-840",
// 2}, index 0 gives "-840" and index 1 gives 2. A single value counts as element 0. An index past
// the end, or a form without parameters, gives an invalid QVariant, not an error.
QVariant FilterElement(const TFormBaseCxGrid *form, int index)
{
    const TParamsCxGrid *params = form->GridParams();
    if (!params)
        return QVariant();
    const QVariant value = params->FilterValue;
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// Turns a bound of zero or less into a default TDateTime, so that an unset end of the period has
// one single form.
TDateTime PeriodBound(TDateTime date)
{
    return date.value() > 0 ? date : TDateTime();
}

} // namespace

// --- TFormCurrencyKurs ---

TFormCurrencyKurs::TFormCurrencyKurs(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdCurrencyKurs::Class());
    ListController().SetListClass(&TpdCurrencyKursList::Class());
    setWindowTitle(QStringLiteral("Курсы валют"));
    // The dotted paths lead into the linked rate type and are named in addition to the class's own
    // properties, as two columns below bind to them.
    DeclareListFields(ListController().Dataset(), &TpdCurrencyKurs::staticMetaObject,
                      {QStringLiteral("KursType.Name"), QStringLiteral("KursType.Info")});
    AddDesignedColumn(QStringLiteral("Код ISO"), QStringLiteral("CurrencyKod"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("CurrencyName"));
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    AddDesignedColumn(QStringLiteral("Коэф."), QStringLiteral("Koef"));
    AddDesignedColumn(QStringLiteral("Курс в НДЕ"), QStringLiteral("Kurs"));
    // The base rate keeps its column but starts hidden.
    const int base = AddDesignedColumn(QStringLiteral("Курс к баз."), QStringLiteral("KursBase"));
    TGridColumn hidden = Grid()->Column(base);
    hidden.Visible = false;
    Grid()->UpdateColumn(base, hidden);
    AddDesignedColumn(QStringLiteral("Тип курса"), QStringLiteral("KursType.Name"));
    AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("KursType.Info"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Изменено"), QStringLiteral("ChangeTime"));
}

void TFormCurrencyKurs::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    if (TreeNode() && !TreeNode()->Name().isEmpty())
        setWindowTitle(TreeNode()->Name());
    // The base class sets up its handlers first, then these three are emptied: a rate is not
    // changed from this grid, but in the details that the form action opens.
    SetActionHandler(TListAction::Edit, {});
    SetActionHandler(TListAction::Delete, {});
    SetActionHandler(TListAction::Copy, {});
    SetActionHandler(TListAction::Form, [this](QObject *) { DetailsExecute(); });
    if (QAction *form = ListAction(TListAction::Form))
        form->setText(QStringLiteral("Курсы по валюте"));
    QAction *import = MainMenu()->addAction(QStringLiteral("Импорт курсов"));
    import->setObjectName(QStringLiteral("aImportKurs"));
    connect(import, &QAction::triggered, this, [this] { Guarded([this] { ImportExecute(); }); });
    // Bars typing into cells; the actions are dealt with separately above and in
    // UpdateListActions.
    SetCxGridReadOnly(true);
}

void TFormCurrencyKurs::UpdateListActions()
{
    // The base class goes first because it recomputes the states and could enable these items
    // again.
    TFormBaseCxGrid::UpdateListActions();
    for (TListAction action : {TListAction::Edit, TListAction::Delete, TListAction::Copy}) {
        if (QAction *item = ListAction(action))
            item->setEnabled(false);
    }
}

class TFormCurrencyKurs::TBehaviour : public TFormBehaviour<TFormCurrencyKurs, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // CreateLastOnDate for the working date, or 700000 without one.
    TPDList *CreateDefaultList() override;
    // The day's rates through the dialog; OK commits, else rolls back.
    void InsertRecord(bool copy) override;
};

std::unique_ptr<TListBehaviour> TFormCurrencyKurs::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormCurrencyKurs::TBehaviour::CreateDefaultList()
{
    const TDateTime work = GetDateWork();
    // A working date of zero or less counts as not set.
    return TpdCurrencyKursList::CreateLastOnDate(List().Session(), work.value() > 0 ? work : TDateTime(700000));
}

// The copy flag is ignored: the dialog enters rates for a whole day, so there is no single record
// to copy.
void TFormCurrencyKurs::TBehaviour::InsertRecord(bool)
{
    TDMSession *session = List().Session();
    // OK commits what the dialog stored; anything else rolls it back.
    TTransactionGuard transaction(session);
    if (!ExecuteDayRates(session))
        return;
    transaction.Commit();
    // Refreshes after the commit, so the grid reads the stored rates.
    Owner().RefreshExecute(false);
}

void TFormCurrencyKurs::DetailsExecute()
{
    auto *rate = dynamic_cast<TpdCurrencyKurs *>(ListController().CurrentObject());
    if (!rate)
        return;
    // Remembered before the reload, which may replace the current object, so that the cursor can
    // return to the same row at the end.
    const QVariant id = ListController().CurrentID();
    TSelectParams params;
    params.ListNumber = 1;
    // The order is a contract with TFormCurrencyDetails: element 0 is the currency, element 1 the
    // type code, and list number 1 selects its editable mode. A dollar rate of type 2 passes
    // {"-840", 2} with the identifiers of a new database.
    params.FilterValue = QVariantList{IDToStr(rate->CurrencyID()), rate->KursTypeKod()};
    params.Session = GetSession();
    SelectFromReferenceBook(TFormCurrencyDetails::GetTreeID(), params);
    // Rates may have been added or deleted in the details, whatever the way they were closed.
    RefreshExecute(false);
    ListController().LocateID(id);
}

void TFormCurrencyKurs::ImportExecute()
{
    auto *form = static_cast<TFormKursImport *>(TFormKursImport::Class().CreateKeyed(this, QString()));
    // The dialog deletes itself once closed, so the pointer must not be used after exec.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->SetSession(GetSession());
    form->exec();
    RefreshExecute(false);
}

// --- TFormCurrencyDetails ---

TFormCurrencyDetails::TFormCurrencyDetails(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdCurrencyKurs::Class());
    ListController().SetListClass(&TpdCurrencyKursList::Class());
    setWindowTitle(QStringLiteral("Курсы валют"));
    DeclareListFields(ListController().Dataset(), &TpdCurrencyKurs::staticMetaObject,
                      {QStringLiteral("KursType.Name")});
    AddDesignedColumn(QStringLiteral("Код ISO"), QStringLiteral("CurrencyKod"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("CurrencyName"));
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    const int koef = AddDesignedColumn(QStringLiteral("Коэф."), QStringLiteral("Koef"));
    // The coefficient is not typed here; a new row takes it from the currency in the AfterInsert
    // handler.
    Grid()->SetColumnReadOnly(koef, true, true);
    const int kurs = AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Kurs"));
    TGridColumn number = Grid()->Column(kurs);
    number.Kind = TGridColumnKind::Number;
    number.Format = QStringLiteral(",0.##");
    Grid()->UpdateColumn(kurs, number);
    // The pick stores KursTypeID; the last argument names the fields that show the choice and so
    // need refreshing.
    PickOnButton(this, AddDesignedColumn(QStringLiteral("Тип курса"), QStringLiteral("KursType.Name")),
                 TpdKursType::GetTreeNodeID(), QStringLiteral("KursTypeID"),
                 QStringLiteral("KursType.Name;KursTypeKod"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Изменено"), QStringLiteral("ChangeTime"));
}

TObjectID TFormCurrencyDetails::FilterCurrencyId() const
{
    return StrToID(Variant::ToString(FilterElement(this, 0)));
}

int TFormCurrencyDetails::FilterKursTypeKod() const
{
    // A missing second element converts to 0.
    return FilterElement(this, 1).toInt();
}

class TFormCurrencyDetails::TBehaviour : public TFormBehaviour<TFormCurrencyDetails, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Only the opening parameters' condition: no owner condition of the node.
    QString WhereCondition() override;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormCurrencyDetails::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormCurrencyDetails::TBehaviour::WhereCondition()
{
    const TParamsCxGrid *params = Owner().GridParams();
    // The brackets keep a condition containing OR in one piece when it is joined to others with
    // AND. "0=0" is true for every row and so filters nothing, while still being valid where a
    // condition is expected.
    if (params && !params->Condition.isEmpty())
        return QStringLiteral("(") + params->Condition + QLatin1Char(')');
    return QStringLiteral("0=0");
}

TPDList *TFormCurrencyDetails::TBehaviour::CreateNumberedList()
{
    // Other numbers get no list from here; FormShow makes the grid read-only for them.
    if (List().ListNumber != 1)
        return nullptr;
    // The period comes from the user's settings, the currency and the type code from the opening
    // filter.
    const TListUserValues user = ListServices().UserValues();
    return TpdCurrencyKursList::CreateForPeriod(List().Session(), Owner().FilterKursTypeKod(),
                                                PeriodBound(user.PeriodBegin), PeriodBound(user.PeriodEnd),
                                                Owner().FilterCurrencyId());
}

// Finds the date for a new rate. The rate type is known only by its code, so a temporary rate is
// given the currency and the code, and FindKursType resolves them to an identifier. That call has
// to follow both setters and precede the reading of KursTypeID.
TDateTime TFormCurrencyDetails::NextKursDate()
{
    TFWPtr<TpdCurrencyKurs> probe(TFWObject::Create<TpdCurrencyKurs>(GetSession()));
    probe->SetLoading(true);
    probe->SetCurrencyID(FilterCurrencyId());
    probe->SetKursTypeKod(FilterKursTypeKod());
    probe->SetLoading(false);
    probe->FindKursType();
    TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(GetSession(), FilterCurrencyId()));
    return currency->GetNextKursDate(probe->KursTypeID());
}

void TFormCurrencyDetails::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // The earlier handler is copied before it is replaced, then called from the new one; dropping
    // the copy would lose whatever the base class installed. The same pattern is used for the
    // other two events below.
    auto beforePost = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, beforePost](TDataSet *data) {
        // The test comes before the earlier handler, so a duplicate date throws and that handler
        // is never reached.
        if (auto *rate = dynamic_cast<TpdCurrencyKurs *>(ListController().CurrentObject()); rate && !rate->IsUnique())
            throw Exception(QStringLiteral("На эту дату найден курс"));
        if (beforePost)
            beforePost(data);
    };
    auto afterInsert = ListController().Dataset()->AfterInsert;
    ListController().Dataset()->AfterInsert = [this, afterInsert](TDataSet *data) {
        // Runs first so that the values set below are not overwritten by it.
        if (afterInsert)
            afterInsert(data);
        auto *rate = dynamic_cast<TpdCurrencyKurs *>(ListController().CurrentObject());
        if (!rate)
            return;
        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(GetSession(), FilterCurrencyId()));
        rate->SetKursTypeKod(FilterKursTypeKod());
        rate->SetCurrencyID(FilterCurrencyId());
        rate->SetDat(NextKursDate());
        rate->SetKoef(currency->Koef());
        // The base currency is worth 1 in itself. The null test matters when no currency was
        // found: a null identifier must not match a base currency that is also null.
        if (!currency->GetID().isNull() && currency->GetID() == GetBaseCurrencyId())
            rate->SetKursBase(1);
        // Posting at once puts the prepared row through the uniqueness test, and Edit then reopens
        // it so that the user can type the rate straight away.
        data->Post();
        data->Edit();
    };
    auto afterDelete = ListController().Dataset()->AfterDelete;
    ListController().Dataset()->AfterDelete = [this, afterDelete](TDataSet *data) {
        if (afterDelete)
            afterDelete(data);
        // Queued, so the list is reloaded only after the deletion has returned to the event loop;
        // a direct call would replace the rows while the dataset is still working on them. The
        // call is dropped if the form is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { RefreshExecute(false); }); }, Qt::QueuedConnection);
    };
}

void TFormCurrencyDetails::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // Without list number 1 the form was not opened for a currency and type, and new rows take
    // both from that filter.
    if (ListController().ListNumber != 1)
        SetCxGridReadOnly(true);
}

// --- TFormKursType ---

TFormKursType::TFormKursType(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKursType::Class());
    ListController().SetListClass(&TpdKursTypeList::Class());
    setWindowTitle(QStringLiteral("Типы курсов"));
    DeclareListFields(
        ListController().Dataset(), &TpdKursType::staticMetaObject,
        {QStringLiteral("Currency.Kod"), QStringLiteral("TypeOper.Name"), QStringLiteral("TypeOperFin.Name")});
    // These two fields are edited through a linked path, so they are opened for writing here for
    // the pick lists that FormShow attaches.
    for (const QString &path : {QStringLiteral("TypeOper.Name"), QStringLiteral("TypeOperFin.Name")})
        ListController().Dataset()->FieldByName(path)->SetReadOnly(false);
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    PickOnButton(this, AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod")),
                 TpdCurrency::GetTreeNodeID(), QStringLiteral("CurrencyId"), QStringLiteral("Currency.Kod"));
    // Typed directly, unlike the currency beside it, which is picked from its book.
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Задача"), QStringLiteral("Task"));
    AddDesignedColumn(QStringLiteral("Тип операции"), QStringLiteral("TypeOper.Name"));
    AddDesignedColumn(QStringLiteral("Продажа/Покупка"), QStringLiteral("TypeOperFin.Name"));
    AddDesignedColumn(QStringLiteral("Info"), QStringLiteral("Info"));
}

class TFormKursType::TBehaviour : public TFormBehaviour<TFormKursType, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // No numbered lists are offered, whatever number the form is opened with.
    TPDList *CreateNumberedList() override { return nullptr; }
};

std::unique_ptr<TListBehaviour> TFormKursType::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormKursType::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // The two pick lists: their names, each list starting with the empty one.
    for (const auto &[field, names] :
         {std::pair{QStringLiteral("TypeOper.Name"), TpdKursType::TypeOperNames()},
          std::pair{QStringLiteral("TypeOperFin.Name"), TpdKursType::TypeOperFinNames()}}) {
        const int index = Grid()->FindColumn(field);
        // A grid without this column is skipped, and the other pick list is still set up.
        if (index < 0)
            continue;
        TGridColumn column = Grid()->Column(index);
        column.Kind = TGridColumnKind::Lookup;
        // Emptied first, so that showing the form again does not double the choices.
        column.Items.clear();
        // The name serves as both members of the item, since the column is bound to the name and
        // not to a code.
        for (const QString &name : names)
            column.Items.append(TGridLookupItem{name, name});
        Grid()->UpdateColumn(index, column);
    }
}

// --- TFormCurrencyKursDayAdd ---

TFormCurrencyKursDayAdd::TFormCurrencyKursDayAdd(QWidget *owner) : TFormBaseGridDetails(owner)
{
    ListController().SetObjectClass(&TpdCurrencyKurs::Class());
    ListController().SetListClass(&TpdCurrencyKursList::Class());
    setWindowTitle(QStringLiteral("Ежедневные курсы валют"));
    auto *head = new QHBoxLayout(PanelHead());
    head->addWidget(new QLabel(QStringLiteral("Курсы валют на"), PanelHead()));
    EdDat = new TqrbDBDateEdit(PanelHead());
    EdDat->setObjectName(QStringLiteral("EdDat"));
    head->addWidget(EdDat);
    head->addWidget(new QLabel(QStringLiteral("Тип курса"), PanelHead()));
    edKursType = new QLineEdit(PanelHead());
    edKursType->setObjectName(QStringLiteral("edKursType"));
    // The text only mirrors m_kursTypeId; choosing goes through the button, so the two cannot
    // drift apart by typing.
    edKursType->setReadOnly(true);
    head->addWidget(edKursType, 1);
    edKursTypeButton = new QToolButton(PanelHead());
    edKursTypeButton->setObjectName(QStringLiteral("edKursTypeButton"));
    edKursTypeButton->setText(QStringLiteral("..."));
    head->addWidget(edKursTypeButton);
    connect(edKursTypeButton, &QToolButton::clicked, this, [this] { Guarded([this] { PickKursType(); }); });

    DeclareListFields(ListController().Dataset(), &TpdCurrencyKurs::staticMetaObject, {QStringLiteral("KursType.Kod")});
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("CurrencyKod"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("CurrencyName"));
    const int kurs = AddDesignedColumn(QStringLiteral("Курс в НДЕ"), QStringLiteral("Kurs"));
    TGridColumn number = Grid()->Column(kurs);
    number.Kind = TGridColumnKind::Number;
    number.Format = QStringLiteral(",0.#####");
    Grid()->UpdateColumn(kurs, number);
    const int type = AddDesignedColumn(QStringLiteral("Тип курса"), QStringLiteral("KursType.Kod"));
    // The pick button is set before the copy below is taken. The other way round, writing the
    // older copy back would undo the button kind.
    PickOnButton(this, type, TpdKursType::GetTreeNodeID(), QStringLiteral("KursTypeID"),
                 QStringLiteral("KursType.Kod"));
    TGridColumn hidden = Grid()->Column(type);
    hidden.Visible = false;
    Grid()->UpdateColumn(type, hidden);
}

void TFormCurrencyKursDayAdd::FormCreate()
{
    TFormBaseGridDetails::FormCreate();
    // With no working date the edit stays empty, and ValidateInput then asks for one.
    EdDat->SetDate(GetDateWork().value() > 0 ? GetDateWork() : TDateTime());
    // Must precede the first loading of the list, because CreateDefaultList builds the rows with
    // the type stored here.
    SetKursType(DefaultKursTypeId(GetSession()));
    // A posted row is no longer told apart by its temporary number.
    auto beforePost = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, beforePost](TDataSet *data) {
        if (beforePost)
            beforePost(data);
        // A number below the row count is taken for a temporary one: among 30 rows, 12 is cleared
        // and 30 is kept. The test on m_rows covers a post before the rows are built.
        if (auto *row = dynamic_cast<TpdCurrencyKurs *>(ListController().CurrentObject());
            row && m_rows && row->GetID().toInt() < m_rows->GetCount())
            row->SetID(TObjectID());
        MarkModified();
    };
    // A typed value marks the dialog at once, before its row is posted.
    for (int i = 0; i < ListController().Dataset()->FieldCount(); ++i) {
        TField *field = ListController().Dataset()->Field(i);
        // The field's previous handler is copied into the closure and runs first, so nothing
        // already attached is lost.
        field->OnChange = [this, onChange = field->OnChange](TField *changed) {
            if (onChange)
                onChange(changed);
            MarkModified();
        };
    }
}

bool TFormCurrencyKursDayAdd::IsModified() const
{
    // The rows have their own flag because the base class's answer alone may not cover changes
    // made in the grid; either one is enough.
    return m_rowsChanged || TFormBaseGridDetails::IsModified();
}

void TFormCurrencyKursDayAdd::MarkModified()
{
    m_rowsChanged = true;
    TFormBaseGridDetails::MarkModified();
}

void TFormCurrencyKursDayAdd::AfterOpenEditing()
{
    TFormBaseGridDetails::AfterOpenEditing();
    // Opening for editing again keeps the rows already there, along with the rates typed into
    // them.
    if (!m_rows)
        ListController().LoadList();
}

class TFormCurrencyKursDayAdd::TBehaviour : public TFormBehaviour<TFormCurrencyKursDayAdd, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The rows, built once.
    TPDList *CreateDefaultList() override;
};

std::unique_ptr<TListBehaviour> TFormCurrencyKursDayAdd::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Returns the same list at every load, so a refresh of the grid does not discard typed rates.
// SetKursType and ApplyChanges work on this very list through m_rows.
TPDList *TFormCurrencyKursDayAdd::TBehaviour::CreateDefaultList()
{
    if (!Owner().m_rows)
        Owner().m_rows = CreateDayRateRows(List().Session(), Owner().m_kursTypeId);
    return Owner().m_rows;
}

void TFormCurrencyKursDayAdd::SetKursType(TObjectID id)
{
    m_kursTypeId = id;
    // The type is loaded just to show its name; the identifier is what the rows store.
    TFWPtr<TpdKursType> type(TPDObject::CreateById<TpdKursType>(GetSession(), id));
    edKursType->setText(type->Name());
    // Rows already built are switched to the new type one by one. Before that there is nothing to
    // change, as CreateDefaultList passes the stored identifier when it builds them.
    if (m_rows) {
        for (int i = 0; i < m_rows->GetCount(); ++i)
            m_rows->Item(i)->SetKursTypeID(id);
    }
}

void TFormCurrencyKursDayAdd::PickKursType()
{
    TSelectParams params;
    // KeyValue works both ways: it positions the book on the current type and brings back the
    // choice. Cancelling leaves the type and the modified mark alone.
    params.KeyValue = QVariant::fromValue(m_kursTypeId);
    params.Session = GetSession();
    if (!SelectFromReferenceBook(TpdKursType::GetTreeNodeID(), params))
        return;
    // The book may answer with a list of keys or a single key; of a list, the first is used.
    const QVariant value =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue;
    SetKursType(StrToID(Variant::ToString(value)));
    MarkModified();
}

bool TFormCurrencyKursDayAdd::ValidateInput()
{
    // The date is one for all rows, so it is checked here and not row by row.
    if (EdDat->Date().value() > 0)
        return true;
    FormMessage(QStringLiteral("Error"), QStringLiteral("Не введена дата!"), TMsgKind::Error);
    return false;
}

bool TFormCurrencyKursDayAdd::ApplyChanges()
{
    // A row still being edited is posted first, otherwise the last typed rate would be missing
    // from the list that is saved.
    if (ListController().Dataset()->State() != TDataSetState::Browse)
        ListController().Dataset()->Post();
    if (m_rows)
        SaveDayRates(GetSession(), m_rows, EdDat->Date());
    // A failure is reported by an exception, not by the result. What is written here becomes
    // permanent only when InsertRecord commits.
    return true;
}

bool ExecuteDayRates(TDMSession *session)
{
    // The edit dialog needs an object to open, though the rates saved come from m_rows. The
    // parameters hold a bare pointer to it, so it has to live until ExecuteEditDialog returns.
    TFWPtr<TpdCurrencyKurs> rate(TFWObject::Create<TpdCurrencyKurs>(session));
    TParamsKurs params;
    params.EditObject = rate.get();
    params.EditMode = emAdd;
    params.Session = session;
    // Any outcome other than erSaved is false, and InsertRecord then leaves its transaction
    // uncommitted.
    return ExecuteEditDialog(TFormCurrencyKursDayAdd::Class(), &params) == erSaved;
}

// Registers the three list forms. The day dialog is not among them: ExecuteDayRates opens it by
// its class.
void RegisterRateForms()
{
    RegisterFormClass(TFormCurrencyKurs::Class(), QStringLiteral("Курсы валют"));
    RegisterFormClass(TFormCurrencyDetails::Class(), QStringLiteral("Курсы валют"));
    RegisterFormClass(TFormKursType::Class(), QStringLiteral("Типы курсов"));
}
