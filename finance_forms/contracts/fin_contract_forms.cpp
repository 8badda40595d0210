/*
 * Shows contracts as a list with folders, edits one in a card and offers them to a filter frame.
 * The list turns its number and filter value into an SQL condition; a number without a condition
 * gives an empty list. The folders' edit value goes along with the edit and insert commands, and a
 * new card takes a numeric parameter as its counterparty. The counterparty line is not bound to
 * the dataset: it reports picking, typing and opening through callbacks, the card changes the
 * contract, and the name is then written back into the line.
 */
#include "contracts/fin_contract_forms.h"

#include "contracts/fin_contract.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_operations.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_folders.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "record_dataset.h"
#include "reference_pickers.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// The picker, the organisation's card and the search by typed text all use this number, so an
// identifier from one is valid in the others.
constexpr int ContractOrgBook = 6001;
constexpr int ContractArticleBook = 12015;

// An element of a filter value given as a list; a single value is element 0.
QVariant ContractFilterElement(const QVariant &value, int index)
{
    // An index past the end of the list gives an invalid QVariant, as does index 1 of a single
    // value. For the list [7, D] index 1 is D; for a plain 7 it is invalid.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// The identifier of a filter element: a number whatever the caller handed,
// so that it goes into a condition as nothing but digits.
QString ContractFilterID(const QVariant &value, int index = 0)
{
    return IDToStr(StrToID(Variant::ToString(ContractFilterElement(value, index))));
}

QString ContractOrgEitherSide(const QString &id)
{
    // The brackets are needed because callers append further terms with "and", which binds tighter
    // than "or". For 7 the text is "(org_id = 7 or org_kontr_id = 7)".
    return QStringLiteral("(org_id = ") + id + QStringLiteral(" or org_kontr_id = ") + id + QLatin1Char(')');
}

TDateTime ContractFilterDate(const QVariant &value, int index)
{
    // Tries the framework's own date type first, then Qt's two, and reads anything else as a day
    // number. A missing element converts to 0 and so gives the zero date.
    const QVariant element = ContractFilterElement(value, index);
    if (element.canConvert<TDateTime>() && element.typeId() == qMetaTypeId<TDateTime>())
        return element.value<TDateTime>();
    if (element.typeId() == QMetaType::QDate)
        return TDateTime::fromDate(element.toDate());
    if (element.typeId() == QMetaType::QDateTime)
        return TDateTime::fromQDateTime(element.toDateTime());
    return TDateTime(element.toDouble());
}

// The editors show their object again after the dialog changed it itself.
void ShowContractChanged(TDataSet *data)
{
    // Nothing changes between the two calls: enabling the controls again is what makes the bound
    // editors read the object anew.
    data->DisableControls();
    data->EnableControls();
}

} // namespace

// --- the list ---

TFormFinContractParented::TFormFinContractParented(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdContract::Class());
    ListController().SetListClass(&TpdContractList::Class());
    setWindowTitle(QStringLiteral("Основания"));
    // The dotted paths into referenced records are declared as fields before the columns that use
    // them. A new dotted column in the table below needs its path added here as well.
    DeclareListFields(
        ListController().Dataset(), &TpdContract::staticMetaObject,
        {QStringLiteral("OrgKontr.Name"), QStringLiteral("Currency.Kod"), QStringLiteral("FinArticle.ShortName")});
    // The kind column that the folders replace by their image column.
    const int kind = AddDesignedColumn(QStringLiteral("Вид"), QStringLiteral("TypeZap"));
    TGridColumn kindColumn = Grid()->Column(kind);
    // Column() was read into a copy, so the name reaches the grid through UpdateColumn.
    kindColumn.Name = QStringLiteral("DBGridTypeZap111");
    Grid()->UpdateColumn(kind, kindColumn);
    static const std::pair<const char *, const char *> columns[] = {
        {"Код", "Kod"},
        {"Название", "Name"},
        {"Клиент", "OrgKontr.Name"},
        {"Тип", "Rem"},
        {"№", "NumContract"},
        {"Дата", "Dat"},
        {"Валюта", "Currency.Kod"},
        {"Сумма", "PSum"},
        {"Окончание", "DatEnd"},
        {"Закрытие", "DatClose"},
        {"Фин. статья", "FinArticle.ShortName"},
    };
    for (const auto &[caption, field] : columns) {
        // The captions are Cyrillic and are read as UTF-8; the field names are plain ASCII, for
        // which Latin-1 is enough.
        const int column = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        Grid()->SetColumnReadOnly(column, true, false);
    }
    // Newest contracts first. The column is looked up by field, so its place in the table above
    // does not matter.
    Grid()->SortBy(Grid()->FindColumn(QStringLiteral("Dat")), Qt::DescendingOrder);
}

TFormFinContractParented::~TFormFinContractParented() = default;

QVariant TFormFinContractParented::ListFilterValue() const
{
    // Without grid parameters the result is an invalid QVariant, which the callers pass on as no
    // filter.
    TParamsCxGrid *params = GridParams();
    return params ? params->FilterValue : QVariant();
}

QString TFormFinContractParented::NumberedCondition(TDMSession *session, int listNumber, const QVariant &filter)
{
    // Gives the SQL condition for a list number, or an empty text for a number it does not know;
    // CreateNumberedList relies on that empty text. Lists 2, 3 and 4 match the organisation on
    // either side of the contract, list 5 as the counterparty alone, and 13 ignores the filter
    // value.
    switch (listNumber) {
    case 2:
    case 3:
    case 4: return ContractOrgEitherSide(ContractFilterID(filter));
    case 5: return QStringLiteral("org_kontr_id = ") + ContractFilterID(filter);
    case 13: return QStringLiteral("type_zap > 0");
    case 14: {
        // The filter is a pair of organisation and date. The contract must have begun by that date
        // and not have ended before it. With 7 and D, a contract ending on D still counts.
        const QString date =
            QLatin1Char('\'') + session->DateToStrSession(ContractFilterDate(filter, 1)) + QLatin1Char('\'');
        // An end date may be absent as null or as the zero date, and either one means the contract
        // has no end.
        const QString zero = QLatin1Char('\'') + session->DateToStrSession(TDateTime()) + QLatin1Char('\'');
        return ContractOrgEitherSide(ContractFilterID(filter)) + QStringLiteral(" and dat_beg <= ") + date +
               QStringLiteral(" and (dat_end is null or dat_end = ") + zero + QStringLiteral(" or dat_end >= ") + date +
               QLatin1Char(')');
    }
    default: return QString();
    }
}

TOperationsDlg *TFormFinContractParented::Operations()
{
    TOperationsDlg *operations = ListOperations(m_operations, this, TFormFinContractParentedDlg::Class());
    // Refreshed at every call, because the folders' value can change while the operations object
    // is kept. Before the first show there are no folders and the value is invalid.
    operations->Value = m_folders ? m_folders->EditValue : QVariant();
    return operations;
}

class TFormFinContractParented::TBehaviour : public TFormBehaviour<TFormFinContractParented, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        const int number = List().ListNumber;
        QString condition = NumberedCondition(List().Session(), number, Owner().ListFilterValue());
        // An unknown number must not list the whole table, so the condition that is never true
        // gives an empty list of the right class.
        if (condition.isEmpty())
            return TPDList::CreateByFilter<TpdContractList>(List().Session(), QStringLiteral("1=0"),
                                                            &TpdContract::Class());
        TParamsCxGrid *params = Owner().GridParams();
        // The extra condition applies to list 13 alone. It goes in brackets, so an "or" inside it
        // cannot widen the part before it.
        if (number == 13 && params && !params->Condition.isEmpty())
            condition += QStringLiteral(" and (") + params->Condition + QLatin1Char(')');
        return TPDList::CreateByFilter<TpdContractList>(List().Session(), condition, &TpdContract::Class());
    }
    // The card edits, views and copies; a new record comes through the folders.
    void EditRecord() override { ListEditCommand(&Owner(), Owner().Operations()); }
    void InsertRecord(bool copy) override { ListInsertCommand(&Owner(), Owner().Operations(), copy); }
};

std::unique_ptr<TListBehaviour> TFormFinContractParented::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFinContractParented::FormShow()
{
    // The folders are made at the first show, when the list number and filter are known, and kept
    // for later shows. They are attached after the base has shown the list.
    if (!m_folders) {
        m_folders = std::make_unique<TFormBaseParent>(this);
        m_folders->ItemDialogClass = &TFormFinContractParentedDlg::Class();
        // A list of one organisation's contracts offers it to a new one.
        const int number = ListController().ListNumber;
        if (number == 2 || number == 16)
            m_folders->EditValue = ListFilterValue();
    }
    TFormBaseDBGrid::FormShow();
    m_folders->AttachToListForm();
}

// --- the counterparty editor ---

TContractOrgLine::TContractOrgLine(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edOrgKontr"));
    m_edit->setToolTip(QStringLiteral("Введите шаблон для поиска"));
    m_edit->setPlaceholderText(QStringLiteral("Введите шаблон для поиска"));
    m_pick = new QToolButton(this);
    m_pick->setObjectName(QStringLiteral("btOrgKontrPick"));
    m_pick->setText(QStringLiteral("..."));
    m_card = new QToolButton(this);
    m_card->setObjectName(QStringLiteral("btOrgKontrCard"));
    m_card->setText(QStringLiteral("К"));
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_pick);
    layout->addWidget(m_card);
    // An unset callback makes the button do nothing, so the line can be used with only some of
    // them assigned.
    connect(m_pick, &QToolButton::clicked, this, [this] {
        if (OnPick)
            Guarded([this] { OnPick(); });
    });
    connect(m_card, &QToolButton::clicked, this, [this] {
        if (OnCard)
            Guarded([this] { OnCard(); });
    });
    // QLineEdit sends this signal on Enter and when the focus leaves, whether or not the text
    // changed. The Typed test keeps simply passing through the field from starting a lookup.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (Typed() && OnTyped)
            Guarded([this] { OnTyped(m_edit->text()); });
    });
}

void TContractOrgLine::SetText(const QString &text)
{
    // Remembers the text the program put in, which Typed compares with the present one. Setting
    // text any other way would make it look typed by the user.
    m_shown = text;
    m_edit->setText(text);
}

void TContractOrgLine::SetReadOnly(bool readOnly)
{
    // The card button stays enabled, so the organisation can still be opened where it may not be
    // changed.
    m_edit->setReadOnly(readOnly);
    m_pick->setEnabled(!readOnly);
}

bool TContractOrgLine::Typed() const
{
    // A change typed and then undone by hand equals the shown text again and does not count.
    return !m_edit->isReadOnly() && m_edit->text() != m_shown;
}

// --- the card ---

TFormFinContractParentedDlg::TFormFinContractParentedDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Основание"));

    QGridLayout *document = AddGroup(QStringLiteral("Документ"));
    int column = 0;
    // Captions go to row 0 and editors to row 1 of the same column, so the counter moves on after
    // the editor is placed.
    for (const auto &[caption, field] :
         {std::pair{"Тип", "Rem"}, std::pair{"№", "NumContract"}, std::pair{"Дата", "Dat"}, std::pair{"Код", "Num"}}) {
        document->addWidget(new QLabel(QString::fromUtf8(caption), ClientArea()), 0, column);
        // The date gets a date editor; for the other fields null is passed, which leaves the
        // choice to CreateEdit.
        TqrbDBEdit *edit = qstrcmp(field, "Dat") == 0 ? new TqrbcxDBDateEdit(ClientArea()) : nullptr;
        document->addWidget(CreateEdit(QString::fromLatin1(field), edit), 1, column++);
    }

    QGridLayout *name = AddGroup(QStringLiteral("Название"));
    name->addWidget(CreateEdit(QStringLiteral("Name")), 0, 0);
    TqrbDBEdit *fullName = CreateEdit(QStringLiteral("ContractName"));
    fullName->SetReadOnly(true);
    name->addWidget(fullName, 1, 0);

    QGridLayout *description = AddGroup(QStringLiteral("Описание"));
    description->addWidget(new QLabel(QStringLiteral("Тип клиента"), ClientArea()), 0, 0);
    auto *formula = new TqrbcxDBPickEdit(ClientArea());
    formula->setObjectName(QStringLiteral("edFormulaOrg"));
    formula->addItems(TpdContract::FormulaOrgNames());
    formula->SetDataSource(DatasetHead());
    formula->SetDataField(QStringLiteral("FormulaOrg"));
    description->addWidget(formula, 0, 1);
    description->addWidget(new QLabel(QStringLiteral("Клиент"), ClientArea()), 1, 0);
    m_org = new TContractOrgLine(ClientArea());
    m_org->setObjectName(QStringLiteral("OrgKontrLine"));
    // The line itself does not change the contract. Each callback ends in a method of the card,
    // which writes the organisation and shows its name again.
    m_org->OnPick = [this] { PickOrg(); };
    m_org->OnCard = [this] { OpenOrgCard(); };
    m_org->OnTyped = [this](const QString &text) { TypeOrgName(text); };
    description->addWidget(m_org, 1, 1);
    description->addWidget(new QLabel(QStringLiteral("Статья учета"), ClientArea()), 2, 0);
    description->addWidget(
        CreatePickEdit(QStringLiteral("FinArticleID"), QStringLiteral("FinArticleShortName"), ContractArticleBook), 2,
        1);

    SetupCurrencyLookup(
        AddLookup(QStringLiteral("Валюта"), QStringLiteral("CurrencyID"), QStringLiteral("CurrencyKod")));
    for (const auto &[caption, field] :
         {std::pair{"Сумма", "PSum"}, std::pair{"% НДС", "PercentNds"}, std::pair{"Сумма НДС", "PSumNds"}})
        AddEdit(QString::fromUtf8(caption), QString::fromLatin1(field))->setProperty("floatField", true);

    QGridLayout *terms = AddGroup(QStringLiteral("Сроки"));
    column = 0;
    for (const auto &[caption, field] :
         {std::pair{"С", "DatBeg"}, std::pair{"По", "DatEnd"}, std::pair{"Дата закрытия", "DatClose"}}) {
        terms->addWidget(new QLabel(QString::fromUtf8(caption), ClientArea()), 0, column);
        terms->addWidget(CreateEdit(QString::fromLatin1(field), new TqrbcxDBDateEdit(ClientArea())), 1, column++);
    }

    QGridLayout *content = AddGroup(QStringLiteral("Содержание"));
    auto *memo = new TqrbcxDBMemo(ClientArea());
    memo->setObjectName(QStringLiteral("edText"));
    memo->SetDataSource(DatasetHead());
    memo->SetDataField(QStringLiteral("Text"));
    content->addWidget(memo, 0, 0);
}

TpdContract *TFormFinContractParentedDlg::Contract() const
{
    // Null when there is no working copy or it is of another class; the methods below test for it.
    return dynamic_cast<TpdContract *>(WorkingCopy());
}

void TFormFinContractParentedDlg::OpenEditing()
{
    TFormNsiDlg::OpenEditing();
    TpdContract *contract = Contract();
    if (!contract || GetEditMode() != emAdd)
        return;
    bool numeric = false;
    // A parameter of 42, or the text "42", sets organisation 42. An invalid or non-numeric one
    // leaves the counterparty as it is. Opening an existing contract does not get this far.
    const double value = GetParamValue().toDouble(&numeric);
    if (numeric && GetParamValue().isValid())
        contract->SetOrgKontrID(TObjectID::fromInt(qint64(value)));
}

void TFormFinContractParentedDlg::AfterOpenEditing()
{
    TFormNsiDlg::AfterOpenEditing();
    TpdContract *contract = Contract();
    // An appendix belongs to its contract's counterparty.
    m_org->SetReadOnly(GetEditMode() == emView || !contract || !contract->ParentId().isNull());
    // The line is not bound to the dataset, so it needs its text set separately from the refresh
    // of the bound editors.
    ShowOrg();
    ShowContractChanged(DatasetHead());
}

void TFormFinContractParentedDlg::ShowOrg()
{
    TpdContract *contract = Contract();
    // SetText also records the name as the shown one, so after this call nothing counts as typed.
    m_org->SetText(contract ? contract->OrgKontrName() : QString());
}

void TFormFinContractParentedDlg::PickOrg()
{
    TpdContract *contract = Contract();
    if (!contract)
        return;
    TSelectParams params;
    // KeyValue works both ways: it goes in as the present organisation and comes back as the
    // chosen one. A cancelled choice leaves the contract untouched.
    params.KeyValue = IDToStr(contract->OrgKontrID());
    params.Session = GetSession();
    if (!SelectFromReferenceBook(ContractOrgBook, params))
        return;
    contract->SetOrgKontrID(StrToID(Variant::ToString(params.KeyValue)));
    // Other editors may show values that depend on the organisation, so they are refreshed
    // together with the line.
    ShowContractChanged(DatasetHead());
    ShowOrg();
}

void TFormFinContractParentedDlg::OpenOrgCard()
{
    TpdContract *contract = Contract();
    if (!contract || contract->OrgKontrID().isNull())
        return;
    EditObjectByDialogName(GetSession(), ContractOrgBook, QStringLiteral("TFormOrgDlg"), contract->OrgKontrID());
    // The name may have been edited in the organisation's card, so it is read from the contract
    // again.
    ShowOrg();
}

void TFormFinContractParentedDlg::TypeOrgName(const QString &text)
{
    TpdContract *contract = Contract();
    if (!contract)
        return;
    // The book looks the text up as a bound value.
    contract->SetOrgKontrID(
        ResolveReferenceID(GetSession(), ContractOrgBook, 9, text, contract->OrgKontrID(), QVariant(), true));
    ShowContractChanged(DatasetHead());
    // The typed pattern is replaced by the name the contract now holds, whatever the lookup
    // returned. The text then equals the shown one, so leaving the field does not look it up a
    // second time.
    ShowOrg();
}

bool TFormFinContractParentedDlg::ValidateInput()
{
    TpdContract *contract = Contract();
    if (!contract || GetEditMode() == emView)
        return true;
    // The test looks at the identifier and not at the text in the line, so a name typed but not
    // looked up does not count as filled in. View mode passes, as nothing is to be saved.
    if (contract->OrgKontrID().isNull()) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Организация не заполнена."), TMsgKind::Error);
        return false;
    }
    return true;
}

bool TFormFinContractParentedDlg::ControlKey(QKeyEvent *event)
{
    // Enter without modifiers acts as the OK button while the focus is in this window or nowhere.
    // In a QPlainTextEdit it has to make a new line, so that case and every other key go to the
    // base.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    if (event->type() != QEvent::KeyPress || !enter || event->modifiers() != Qt::NoModifier ||
        (focus && focus != this && !isAncestorOf(focus)) || qobject_cast<QPlainTextEdit *>(focus))
        return TFormNsiDlg::ControlKey(event);
    // A counterparty typed and not yet looked up is looked up first.
    if (m_org && m_org->Typed())
        Guarded([this] { TypeOrgName(m_org->Edit()->text()); });
    // Comes after the lookup, because ValidateInput checks the identifier the lookup sets.
    // Returning true reports the key as handled.
    btnOkClick();
    return true;
}

// --- the filter frame ---

TFinFrameContract::TFinFrameContract(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("Договор"));
}

const TPDListClass &TFinFrameContract::GetPDListClass() const
{
    return TpdContractList::Class();
}

const TPDClass &TFinFrameContract::GetPDObjectClass() const
{
    return TpdContract::Class();
}

QString TFinFrameContract::GetDisplayText(TPDObject *record) const
{
    auto *contract = dynamic_cast<TpdContract *>(record);
    // A record of another class, or none, is left to the base frame's text.
    return contract ? contract->ContractName() : TFrameBaseFilter::GetDisplayText(record);
}

void RegisterContractForms()
{
    // The flag lives as long as the program, so later calls return at once and the two forms are
    // registered a single time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormFinContractParented::Class(), QStringLiteral("Основания"));
    RegisterDialogForm(TFormFinContractParentedDlg::Class(), QStringLiteral("Договор"));
}
