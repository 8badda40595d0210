/*
 * Runs the dialogs in which a contract is registered, with its counterparty, finance terms,
 * appendices, balance and price lines. A contract record works together with a finance contract:
 * the finance one is saved first and its identifier is then written into the contract, both on
 * opening and on applying. Editors are bound to the head dataset by field name and get object
 * names derived from those fields, by which later code finds and locks them. One dialog is built
 * from tab pages and extended with a price-line tab, for goods or for services, while the card
 * reuses its helpers over a flat set of groups. The grid frames need their session before they are
 * shown a contract, and they detach the old list before replacing it. Changes to price lines come
 * back to the dialog through OnLinesChanged, which decides which fields of the contract are
 * locked.
 */
#include "contracts/inv_contract_forms.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "entcontracts/fin_ent_contract.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "grid/grid_view.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "journal/flow_print.h"
#include "list/list_grid_fields.h"
#include "list/list_services.h"
#include "contracts/fin_contract.h"
#include "contracts/fin_contract_forms.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"
#include "org/ref_org_frames.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_params.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace {

constexpr int OrgBook = 6001;
// The most picks of a free number before the card gives up.
constexpr int NumberPicks = 100;
// The client type under which the contract buys from the counterparty.
const QString SupplierText = QStringLiteral("Поставщик");
// The generic reference book and its list of the book named by the filter value.
constexpr int GenericBook = 1000;
constexpr int GenericBookByName = 2;
// The journal's list of a counterparty's main contracts.
constexpr int MainContractsList = 2;
// The node through which the appendices open in their dialog.
constexpr int EnclosureNode = 6038;
// The price grid shows the names of a line's references; their buttons pick
// the identifiers.
const QString UnitField = QStringLiteral("Ediz.NameShort");
const QString CurrencyField = QStringLiteral("Currency.Kod");
const QString DiscountTypeField = QStringLiteral("DiscountType.Description");
const QString TypeCostField = QStringLiteral("TypeCost.Name");
const QString ServiceField = QStringLiteral("FinUslugi.Name");

// The counterparty's card, in the contract dialog's own session.
void EditOrgCard(TDMSession *session, TObjectID org)
{
    const TFormClass *card = FindDialogForm(QStringLiteral("TFormOrgDlg"));
    // The object is held here for as long as the dialog runs, since the parameters carry only a
    // plain pointer to it.
    TFWPtr<TpdOrg> object(TPDObject::CreateById<TpdOrg>(session, org));
    TParamsEdit params;
    params.EditObject = object.get();
    params.EditMode = emEdit;
    params.Session = session;
    ExecuteEditDialog(*card, &params);
}

} // namespace

// Opens a file with the program the system associates with it. A blank path, a missing file and a
// folder all raise the same "not found" error; a refusal by the system raises another one.
void OpenAttachment(const QString &path)
{
    const QFileInfo file(path.trimmed());
    if (path.trimmed().isEmpty() || !file.exists() || !file.isFile())
        throw Exception(QStringLiteral("Файл не найден: ") + path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        throw Exception(QStringLiteral("Не удалось открыть файл: ") + path);
}

// --- "Договор" ---

TFormFinEntContractNewDlg::TFormFinEntContractNewDlg(QWidget *owner)
    : TFormFinEntContractNewDlg(owner, TLayoutKind::Pages)
{}

// With the Card layout the client area is left empty for the derived dialog to fill, and no pages
// are built. The page methods therefore test m_pages, and other methods test the editors that only
// the paged dialog has.
TFormFinEntContractNewDlg::TFormFinEntContractNewDlg(QWidget *owner, TLayoutKind layout) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Договор"));
    m_print = new QPushButton(QStringLiteral("Печать"), ButtonPanel());
    m_print->setObjectName(QStringLiteral("btPrint"));
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintClick(); }); });
    if (layout == TLayoutKind::Pages)
        BuildPages();
}

void TFormFinEntContractNewDlg::BuildPages()
{
    auto *layout = new QVBoxLayout(ClientArea());
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(m_pages);
    // These three pages get form layouts, which the Add helpers need, and are fetched again by
    // caption through Page. The tabs that hold a frame are made separately with a plain vertical
    // layout.
    for (const char *caption : {"Регистрация", "Справочная информация", "Для печати"}) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QString::fromUtf8(caption));
        new QFormLayout(page);
        m_pages->addTab(page, QString::fromUtf8(caption));
    }
    QWidget *registration = Page(QStringLiteral("Регистрация"));
    m_org = AddPicker(registration, QStringLiteral("Организация-контрагент"), QStringLiteral("Org.Name"), OrgBook,
                      QStringLiteral("OrgId"));
    WireOrgEdit();
    AddPicker(registration, QStringLiteral("Подразделение-исполнитель"), QStringLiteral("Pdr.Name"), 6002,
              QStringLiteral("PdrId"));
    AddEdit(registration, QStringLiteral("№ исх."), QStringLiteral("Num"));
    AddDate(registration, QStringLiteral("от"), QStringLiteral("DatReg"));
    AddDate(registration, QStringLiteral("Действует с"), QStringLiteral("DatBeg"));
    AddDate(registration, QStringLiteral("по"), QStringLiteral("DatEnd"));
    TqrbDBButtonEdit *parent =
        AddPicker(registration, QStringLiteral("Основной договор"), QStringLiteral("ParentContract.DatNum"), 18004,
                  QStringLiteral("ParentContractId"));
    // The main contracts of the counterparty; the picked one hands over its
    // counterparty, account and basis, so that every field is shown again.
    parent->SelectPDListNum = MainContractsList;
    parent->SelectPDListValue = QStringLiteral("OrgId");
    parent->SetSelectFieldRefresh(QStringLiteral("1"));
    parent->OnExit() = [this](QObject *) { Guarded([this] { ParentContractLeft(); }); };
    AddEdit(registration, QStringLiteral("Почтовый адрес (фактический)"), QStringLiteral("MailAddressFact"));
    AddEdit(registration, QStringLiteral("Данные для контакта"), QStringLiteral("InfoContact"));
    AddEdit(registration, QStringLiteral("Примечание"), QStringLiteral("Rem"));
    // The contract types are one book of the generic reference book, named
    // by the list's filter value rather than by a field of the record.
    TqrbDBButtonEdit *type = AddPicker(registration, QStringLiteral("Тип"), QStringLiteral("ContractType.Kod"), 0,
                                       QStringLiteral("ContractTypeID"));
    // The picker was given book 0, so AddPicker set up no book for its button and this handler
    // does the choosing.
    connect(type->Buttons().first(), &QAction::triggered, this, [this] { Guarded([this] { ContractTypeClick(); }); });
    TqrbDBButtonEdit *attachment =
        AddPicker(registration, QStringLiteral("Файл"), QStringLiteral("Attachment"), 0, QString());
    // The editor's own button chooses the file: the field names no book.
    QAction *choose = attachment->Buttons().first();
    choose->setToolTip(QStringLiteral("Выбрать файл"));
    connect(choose, &QAction::triggered, this, [this, attachment] {
        // The button does nothing while the contract is only viewed or when there is no working
        // copy to take the path.
        if (GetEditMode() == emView || !Contract())
            return;
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Файл"), QString(),
                                                          QStringLiteral("Файлы rtf (*.rtf);;Все файлы (*.*)"));
        if (!file.isEmpty()) {
            // At most 250 characters of the path are stored; the editor is then filled from the
            // object, so it shows what was kept.
            Contract()->SetAttachment(file.left(250));
            attachment->setText(Contract()->Attachment());
        }
    });
    auto *open = new QPushButton(QStringLiteral("Открыть файл"), registration);
    open->setObjectName(QStringLiteral("btOpenFile"));
    connect(open, &QPushButton::clicked, this, [this] { Guarded([this] { OpenFileClick(); }); });
    AddRow(registration, QString(), open);

    auto *params = new QWidget(m_pages);
    params->setObjectName(QStringLiteral("Реквизиты контрагента"));
    auto *paramsLayout = new QVBoxLayout(params);
    m_orgParams = new TFrameOrgParams(params);
    m_orgParams->SetReadOnly(true);
    connect(m_orgParams->Grid(), &TGridView::rowDoubleClicked, this,
            [this] { Guarded([this] { OrgParamsDblClick(); }); });
    paramsLayout->addWidget(m_orgParams);
    // Inserted as the second tab, which moves the later ones by one. For this reason pages are
    // found by caption or by widget, not by a fixed index.
    m_pages->insertTab(1, params, QStringLiteral("Реквизиты контрагента"));

    QWidget *terms = Page(QStringLiteral("Справочная информация"));
    AddEdit(terms, QStringLiteral("Номер"), QStringLiteral("Contract.Num"));
    AddEdit(terms, QStringLiteral("Тип"), QStringLiteral("Contract.Rem"));
    AddEdit(terms, QStringLiteral("№ договора"), QStringLiteral("Contract.NumContract"));
    AddDate(terms, QStringLiteral("Дата"), QStringLiteral("Contract.Dat"));
    AddEdit(terms, QStringLiteral("Наименование"), QStringLiteral("Contract.Name"));
    AddEdit(terms, QStringLiteral("Код"), QStringLiteral("Contract.Kod"))->SetReadOnly(true);
    AddDate(terms, QStringLiteral("Договор действует с"), QStringLiteral("Contract.DatBeg"));
    AddDate(terms, QStringLiteral("по"), QStringLiteral("Contract.DatEnd"));
    AddDate(terms, QStringLiteral("Дата закрытия"), QStringLiteral("Contract.DatClose"));
    for (const auto &[caption, field] :
         {std::pair{"Сумма", "Contract.PSum"}, std::pair{"Сумма НДС", "Contract.PSumNds"},
          std::pair{"% НДС", "Contract.PercentNds"}}) {
        TqrbDBEdit *sum = AddEdit(terms, QString::fromUtf8(caption), QString::fromLatin1(field));
        sum->setProperty("floatField", true);
        // Leaving any of the three amounts re-reads the record and then redraws the total with
        // tax, which is not a field of the record and would otherwise keep its old value.
        sum->OnExit() = [this](QObject *) { Guarded([this] { SumLeft(); }); };
    }
    // A plain edit without a data field: its text is written only by ShowSumWithNds.
    m_sumWithNds = new QLineEdit(terms);
    m_sumWithNds->setObjectName(QStringLiteral("edSumWithNds"));
    m_sumWithNds->setReadOnly(true);
    AddRow(terms, QStringLiteral("Сумма с НДС"), m_sumWithNds);
    AddEdit(terms, QStringLiteral("Содержание"), QStringLiteral("Contract.Text"));
    m_clientType = new TqrbcxDBPickEdit(terms);
    m_clientType->setObjectName(QStringLiteral("edContractFormulaOrg"));
    m_clientType->SetDataSource(DatasetHead());
    m_clientType->SetDataField(QStringLiteral("Contract.FormulaOrg"));
    // The choice decides which payment fields may be edited. ApplyClientType is virtual, so in the
    // dialogs with price lines the same signal also rearranges the columns of the grid.
    connect(m_clientType, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ApplyClientType(); }); });
    AddRow(terms, QStringLiteral("Тип клиента"), m_clientType);
    AddPicker(terms, QStringLiteral("Клиент"), QStringLiteral("Contract.OrgKontr.Name"), OrgBook,
              QStringLiteral("Contract.OrgKontrID"));
    AddPicker(terms, QStringLiteral("Фин. статья"), QStringLiteral("Contract.FinArticle.ShortName"), 12015,
              QStringLiteral("Contract.FinArticleID"));
    AddPicker(terms, QStringLiteral("Валюта"), QStringLiteral("Contract.Currency.Kod"), 6009,
              QStringLiteral("Contract.CurrencyID"));
    auto *delivery = new QLabel(QStringLiteral("Условия поставки"), terms);
    AddRow(terms, QString(), delivery);
    AddEdit(terms, QStringLiteral("Авансовый платеж в %"), QStringLiteral("Contract.PSumOpl"));
    AddDate(terms, QStringLiteral("Дата поставки"), QStringLiteral("Contract.DeliveDat"));
    AddEdit(terms, QStringLiteral("Оплата в течение дн."), QStringLiteral("Contract.DayPay"));

    QWidget *print = Page(QStringLiteral("Для печати"));
    AddReasonRows(print, QStringLiteral("Действует на основании"), true);
    AddEdit(print, QStringLiteral("Ф.И.О. в родительном падеже"), QStringLiteral("PersonalInfo"));
    AddEdit(print, QStringLiteral("Ф.И.О. в именительном падеже"), QStringLiteral("Director"));
    AddEdit(print, QStringLiteral("Контактное лицо"), QStringLiteral("Name"));
    AddPicker(print, QStringLiteral("Банковские реквизиты"), QStringLiteral("BankAcc.BankAcc"), 6046,
              QStringLiteral("BankAccId"));
    AddEdit(print, QStringLiteral("Адрес"), QStringLiteral("Address"));

    auto *balance = new QWidget(m_pages);
    balance->setObjectName(QStringLiteral("Текущий баланс"));
    auto *balanceLayout = new QVBoxLayout(balance);
    m_balance = TFrameBasecxGrid::Create<TFrameFinEntContractBalance>(balance);
    m_balance->setObjectName(QStringLiteral("FrameBalance"));
    balanceLayout->addWidget(m_balance);
    m_pages->addTab(balance, QStringLiteral("Текущий баланс"));

    auto *enclosures = new QWidget(m_pages);
    enclosures->setObjectName(QStringLiteral("Дополнения"));
    auto *enclosuresLayout = new QVBoxLayout(enclosures);
    m_enclosures = TFrameBasecxGrid::Create<TFrameFinEntContractEnclosures>(enclosures);
    m_enclosures->setObjectName(QStringLiteral("FrameEnclosures"));
    enclosuresLayout->addWidget(m_enclosures);
    m_pages->addTab(enclosures, QStringLiteral("Дополнения"));
    // Connected after the tabs are in place, because QTabWidget already signals a change when the
    // first tab added becomes the current one.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { Guarded([&] { PageChanged(index); }); });
}

void TFormFinEntContractNewDlg::FormShow()
{
    // The pick lists take their texts before the record shows in them.
    if (m_reason && m_reason->count() == 0)
        m_reason->addItems(TpdFinEntContract::ReasonContractNames());
    // A list is filled only while it is empty, so showing the form again does not double its
    // texts. The card has no client type edit, hence the pointer test.
    if (m_clientType && m_clientType->count() == 0)
        m_clientType->addItems(TpdContract::FormulaOrgNames());
    TFormBaseDB::FormShow();
}

// Tells whether the tab is available, not whether it is the one in front. An unknown caption, or a
// dialog without pages, counts as not shown.
bool TFormFinEntContractNewDlg::PageShown(const QString &caption) const
{
    if (!m_pages)
        return false;
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            return m_pages->isTabVisible(i);
    return false;
}

// A caption that is not found is passed over silently. That lets the base dialog switch
// "Спецификация", a tab which only the derived dialogs add.
void TFormFinEntContractNewDlg::SetPageShown(const QString &caption, bool shown)
{
    if (!m_pages)
        return;
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            m_pages->setTabVisible(i, shown);
}

// The lists behind these tabs are read when their tab is opened, and read anew at each return to
// it, so opening the dialog does not wait for the balance or the appendices.
void TFormFinEntContractNewDlg::PageChanged(int index)
{
    TpdFinEntContract *contract = Contract();
    if (!contract || index < 0)
        return;
    QWidget *page = m_pages->widget(index);
    // A page is recognised as the parent of its frame, so a frame must stay a direct child of its
    // tab page; an extra container between them would stop its data from loading.
    if (m_orgParams && page == m_orgParams->parentWidget())
        ShowOrgParams();
    else if (m_balance && page == m_balance->parentWidget())
        m_balance->ShowContract(contract->ContractId());
    else if (m_enclosures && page == m_enclosures->parentWidget())
        m_enclosures->ShowParent(contract->ContractId());
}

void TFormFinEntContractNewDlg::ParentContractLeft()
{
    TpdFinEntContract *contract = Contract();
    if (GetEditMode() == emView || !contract)
        return;
    // Price lines take their period and currency from the finance contract, so the tab is offered
    // only once the contract has the identifier of one.
    SetPageShown(QStringLiteral("Спецификация"), !contract->ContractId().isNull());
    // The counterparty may have come from the main contract.
    if (m_org)
        m_org->setText(contract->OrgId().isNull() ? QString() : contract->Org()->Name());
    ShowOrgParams();
}

bool TFormFinEntContractNewDlg::IsSupplier()
{
    TpdFinEntContract *contract = Contract();
    // Two objects are involved: the outer Contract() is the dialog's working copy, the inner one
    // its finance contract, which carries the client type.
    return contract && contract->Contract()->FormulaOrg() == SupplierText;
}

void TFormFinEntContractNewDlg::ApplyClientType()
{
    // Under the supplier type the payment term, the delivery date and the advance are locked; for
    // other types they open again unless the dialog is only viewing. The editors are found by
    // object name, and in a layout without them nothing happens.
    const bool supplier = IsSupplier();
    for (const char *name : {"edContractDayPay", "edContractDeliveDat", "edContractPSumOpl"})
        if (auto *edit = findChild<QWidget *>(QString::fromLatin1(name)))
            SetControlReadOnly(supplier || GetEditMode() == emView, edit);
}

void TFormFinEntContractNewDlg::SumLeft()
{
    ReloadRecord();
    ShowSumWithNds();
}

void TFormFinEntContractNewDlg::ReloadRecord()
{
    TRecordDataset *head = DatasetHead();
    if (head->Active() && GetEditMode() != emView) {
        // Pending input is posted first, since reopening the dataset would lose it. Edit then
        // returns the dataset to the state the user was typing in.
        if (head->IsEditing())
            head->Post();
        ReopenDataSet(head);
        head->Edit();
    }
}

void TFormFinEntContractNewDlg::ShowSumWithNds()
{
    TpdFinEntContract *contract = Contract();
    // Both parts come from the finance contract and are shown with two decimals: a sum of 1000
    // with a tax of 200 gives "1200.00".
    if (contract && m_sumWithNds)
        m_sumWithNds->setText(QString::number(contract->Contract()->PSum() + contract->Contract()->PSumNds(), 'f', 2));
}

// Creates m_reason, so it is called once per dialog. The card passes false for withNumber because
// it shows the document number in its group for the incoming registration.
void TFormFinEntContractNewDlg::AddReasonRows(QWidget *page, const QString &caption, bool withNumber)
{
    m_reason = new TqrbcxDBPickEdit(page);
    m_reason->setObjectName(QStringLiteral("edReasonContract"));
    m_reason->SetDataSource(DatasetHead());
    m_reason->SetDataField(QStringLiteral("ReasonContract.Name"));
    AddRow(page, caption, m_reason);
    if (withNumber)
        AddEdit(page, QStringLiteral("Документ №"), QStringLiteral("DocOsnNum"));
    AddDate(page, QStringLiteral("Дата основания"), QStringLiteral("DocOsnDat"));
    AddDate(page, QStringLiteral("Действует с"), QStringLiteral("DocOsnDatBeg"));
    AddDate(page, QStringLiteral("по"), QStringLiteral("DocOsnDatEnd"));
}

QWidget *TFormFinEntContractNewDlg::Page(const QString &caption) const
{
    // An unknown caption gives null, and BuildPages passes the result straight on to the Add
    // helpers, so the captions there must match the ones the tabs were made with.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            return m_pages->widget(i);
    return nullptr;
}

QWidget *TFormFinEntContractNewDlg::AddRow(QWidget *page, const QString &caption, QWidget *editor)
{
    // The cast is unchecked: page must carry a QFormLayout, as the first three tabs and the groups
    // of the card do. The tabs that hold a frame do not.
    static_cast<QFormLayout *>(page->layout())->addRow(caption, editor);
    return editor;
}

TqrbDBEdit *TFormFinEntContractNewDlg::AddEdit(QWidget *page, const QString &caption, const QString &field)
{
    auto *edit = new TqrbcxDBEdit(page);
    // The name is "ed" and the field without its dots, so "Contract.DayPay" becomes
    // "edContractDayPay". The locking code looks editors up by these names, so renaming a field
    // here also means changing the name lists there.
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    AddRow(page, caption, edit);
    return edit;
}

QWidget *TFormFinEntContractNewDlg::AddDate(QWidget *page, const QString &caption, const QString &field)
{
    auto *edit = new TqrbcxDBDateEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    return AddRow(page, caption, edit);
}

TqrbDBButtonEdit *TFormFinEntContractNewDlg::AddPicker(QWidget *page, const QString &caption, const QString &field,
                                                       int book, const QString &idField)
{
    auto *edit = new TqrbcxDBButtonEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    // With a book the button picks a record, idField taking its identifier and field being shown
    // again. With book 0 none of this is set, and the caller connects its own handler to the first
    // button.
    if (book > 0) {
        edit->SelectTreeNum = book;
        edit->SetSelectFieldID(idField);
        edit->SetSelectFieldRefresh(field);
    }
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    AddRow(page, caption, edit);
    return edit;
}

TpdFinEntContract *TFormFinEntContractNewDlg::Contract() const
{
    // Null when there is no working copy or it is of another class; the callers test for that
    // before touching the contract.
    return dynamic_cast<TpdFinEntContract *>(WorkingCopy());
}

void TFormFinEntContractNewDlg::OpenEditing()
{
    // The base call comes first, because what follows works on the contract returned by
    // Contract().
    TFormBaseDB::OpenEditing();
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return;
    const int mode = GetEditMode();
    // Viewing writes nothing: the finance contract is stored only when the
    // contract may be changed.
    if (mode != emView) {
        // The finance contract is saved before its identifier is read, so that the contract refers
        // to a stored record from the start.
        contract->Contract()->SetTypeZap(1);
        contract->Contract()->Save();
        contract->SetContractId(contract->Contract()->GetID());
    }
    if (mode == emAdd) {
        // A new contract gets its number and is stored at once, so it has an identifier to which
        // price lines can be tied before the user confirms the dialog.
        contract->SetNum(contract->GetNextNumber());
        contract->Save();
    }
    ShowOrgParams();
    // The balance is for those who administer the dialog's node.
    SetPageShown(QStringLiteral("Текущий баланс"), TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode()));
    // The session is set here because PageChanged later reads the lists through it. The appendices
    // follow the mode of the dialog, while the balance stays read-only in every mode.
    if (m_enclosures) {
        m_enclosures->SetSession(GetSession());
        m_enclosures->SetReadOnly(mode == emView);
    }
    if (m_balance) {
        m_balance->SetSession(GetSession());
        m_balance->SetReadOnly(true);
    }
    ShowSumWithNds();
    ApplyClientType();
}

void TFormFinEntContractNewDlg::ShowOrgParams()
{
    TpdFinEntContract *contract = Contract();
    const TObjectID org = contract ? contract->OrgId() : TObjectID();
    if (!m_orgParams)
        return;
    // Without a counterparty the frame is given no list, so the parameters of the previous one do
    // not stay on screen.
    m_orgParams->SetList(org.isNull() ? nullptr : TpdOrgParamsValuesList::CreateNotClosed(GetSession(), org), true);
}

void TFormFinEntContractNewDlg::OrgParamsDblClick()
{
    TpdFinEntContract *contract = Contract();
    if (!contract || contract->OrgId().isNull())
        return;
    // While viewing, the counterparty's card opens only for those who administer the dialog's
    // node; in the editing modes this test does not apply.
    if (GetEditMode() == emView && !(TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode())))
        return;
    EditOrgCard(GetSession(), contract->OrgId());
    // The contract is marked as modified even though only the counterparty's card was opened, and
    // the parameters are read again to show what may have changed there.
    contract->SetModified(true);
    ShowOrgParams();
}

// Turns a typed name into a counterparty. An empty text clears it and an unchanged name only
// brings the dependent values in line. Otherwise the name is searched: a single match is taken at
// once, several open the reference book filtered by the text, and none leads to an offer to add a
// new organisation.
void TFormFinEntContractNewDlg::OrgTyped(const QString &text)
{
    TpdFinEntContract *contract = Contract();
    if (!contract || GetEditMode() == emView)
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        contract->SetOrgId(TObjectID());
        return;
    }
    // The edit is also left without having been changed; comparing with the current name avoids a
    // new search, which could ask the user again when several names match.
    if (!contract->OrgId().isNull() && contract->Org()->Name() == typed) {
        OrgChosen();
        return;
    }
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(GetSession(), typed));
    TObjectID id;
    if (found->GetCount() == 1) {
        id = found->Item(0)->GetID();
    } else if (found->GetCount() > 1) {
        TSelectParams params;
        params.Session = GetSession();
        params.KeyField = QStringLiteral("ID");
        params.FilterValue = typed;
        // Closing the book without a choice leaves the counterparty of the contract as it was.
        if (!SelectFromReferenceBook(OrgBook, params))
            return;
        id = IDFromValue(params.KeyValue);
    } else {
        if (FormAsk(QStringLiteral("Подтверждение"),
                    QStringLiteral("Организация ") + typed + QStringLiteral(" не найдена. Добавить?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(GetSession()));
        org->SetName(typed);
        // Saved before its card is opened, since EditOrgCard loads the organisation by identifier.
        // The result of the card is not looked at, so the organisation stays stored and is
        // assigned even if the card is cancelled.
        org->Save();
        id = org->GetID();
        EditOrgCard(GetSession(), id);
    }
    contract->SetOrgId(id);
    contract->SetModified(true);
    OrgChosen();
}

void TFormFinEntContractNewDlg::WireOrgEdit()
{
    // The counterparty can arrive by two ways, typed text on leaving the edit or the button's
    // pick, and both end in OrgChosen.
    m_org->OnExit() = [this](QObject *) { Guarded([this] { OrgTyped(m_org->text()); }); };
    // After the book's pick (connected before): the finance contract's client follows.
    connect(m_org->Buttons().first(), &QAction::triggered, this, [this] { Guarded([this] { OrgChosen(); }); });
}

void TFormFinEntContractNewDlg::OrgChosen()
{
    TpdFinEntContract *contract = Contract();
    if (!contract || GetEditMode() == emView || contract->OrgId().isNull())
        return;
    // The finance contract keeps its own client identifier, which has to follow the counterparty;
    // it is set only when it differs.
    if (contract->Contract()->OrgKontrID() != contract->OrgId())
        contract->Contract()->SetOrgKontrID(contract->OrgId());
    // A partly typed name is replaced with the full name of the organisation that was found.
    if (m_org)
        m_org->setText(contract->Org()->Name());
    ShowOrgParams();
}

void TFormFinEntContractNewDlg::ContractTypeClick()
{
    if (GetEditMode() == emView || !Contract())
        return;
    // The generic book is opened on its list chosen by name, with CONTRACT_TYPE as the filter
    // value; the pick fills ContractTypeID and shows the type's code.
    PickReferenceValueFiltered(GetSession(), DatasetHead(), GenericBook, QStringLiteral("ContractTypeID"),
                               QStringLiteral("ContractType.Kod"), GenericBookByName, QStringLiteral("CONTRACT_TYPE"),
                               QString(), false);
}

void TFormFinEntContractNewDlg::OpenFileClick()
{
    // With no file attached the button does nothing, so the "not found" error of OpenAttachment is
    // seen only for a path that is there but leads to no file.
    if (TpdFinEntContract *contract = Contract(); contract && !contract->Attachment().trimmed().isEmpty())
        OpenAttachment(contract->Attachment());
}

bool TFormFinEntContractNewDlg::ApplyChanges()
{
    TpdFinEntContract *contract = Contract();
    const int mode = GetEditMode();
    if (contract && mode != emView) {
        TpdContract *finance = contract->Contract();
        // For a new or copied contract the closing date of the finance contract is set from the
        // registration date; on later edits it is left alone.
        if (mode == emAdd || mode == emCopy)
            finance->SetDatClose(contract->DatReg());
        // A negative payment term requires an advance: -5 days with an advance of 0 is refused, -5
        // with 30 passes. The check stands before the save, so a refusal leaves the finance
        // contract unsaved by this call.
        if (finance->DayPay() < 0 && finance->PSumOpl() == 0)
            throw Exception(QStringLiteral("Не заполнен авансовый платеж"));
        // The finance contract goes first so that the base class stores the contract with the
        // right identifier in it.
        finance->Save();
        contract->SetContractId(finance->GetID());
    }
    return TFormBaseDB::ApplyChanges();
}

// While editing, the contract is validated and saved before printing, so that the print matches
// the screen. If that does not succeed, the user decides whether to print anyway. In viewing mode
// it goes straight to the print.
void TFormFinEntContractNewDlg::PrintClick()
{
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return;
    if (GetEditMode() != emView) {
        const bool modified = contract->Modified();
        bool saved = false;
        try {
            saved = ValidateInput() && ApplyChanges();
        } catch (const Exception &) {
            // An Exception from the checks or from the save is not shown here; it counts as "not
            // saved" and leads to the question below.
            saved = false;
        }
        if (!saved &&
            FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Документ не может быть сохранен. Печатать?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        // The flag is put back to its value from before the print, so the save made here does not
        // change what the dialog knows about the user's edits.
        contract->SetModified(modified);
        // Saving may have ended the editing state; it is resumed so that the user can go on typing
        // after the print.
        if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
            DatasetHead()->Edit();
    }
    PrintFlowDoc(contract, false, false, QVariant(), TObjectID(), 0);
}

// --- "Карточка договора" ---

TFormFinEntContractDlg::TFormFinEntContractDlg(QWidget *owner) : TFormFinEntContractNewDlg(owner, TLayoutKind::Card)
{
    setWindowTitle(QStringLiteral("Карточка договора"));
    // The layout must exist before the first AddGroup, which adds its box to the layout of the
    // client area.
    new QVBoxLayout(ClientArea());
    QWidget *parties = AddGroup(QString());
    m_org = AddPicker(parties, QStringLiteral("Организация-контрагент"), QStringLiteral("Org.Name"), OrgBook,
                      QStringLiteral("OrgId"));
    WireOrgEdit();
    AddPicker(parties, QStringLiteral("Подразделение-исполнитель"), QStringLiteral("Pdr.Name"), 6002,
              QStringLiteral("PdrId"));
    QWidget *incoming = AddGroup(QStringLiteral("Регистрация контрагента (входящая)"));
    AddEdit(incoming, QStringLiteral("№"), QStringLiteral("DocOsnNum"));
    AddDate(incoming, QStringLiteral("от"), QStringLiteral("DatReg"));
    QWidget *period = AddGroup(QStringLiteral("Срок действия договора"));
    AddDate(period, QStringLiteral("с"), QStringLiteral("DatBeg"));
    AddDate(period, QStringLiteral("по"), QStringLiteral("DatEnd"));
    QWidget *basis = AddGroup(QStringLiteral("Действует на основании"));
    AddReasonRows(basis, QStringLiteral("Основание"), false);
    QWidget *head = AddGroup(QStringLiteral("Руководитель"));
    AddEdit(head, QStringLiteral("Ф.И.О. в родительном падеже"), QStringLiteral("PersonalInfo"));
    AddEdit(head, QStringLiteral("Ф.И.О. в именительном падеже"), QStringLiteral("Director"));
    QWidget *contact = AddGroup(QStringLiteral("Данные для контакта"));
    AddEdit(contact, QStringLiteral("Данные для контакта"), QStringLiteral("InfoContact"));
    AddEdit(contact, QStringLiteral("Фактический адрес"), QStringLiteral("MailAddressFact"));
    QWidget *bank = AddGroup(QStringLiteral("Банковские реквизиты"));
    AddPicker(bank, QStringLiteral("Счёт"), QStringLiteral("BankAcc.BankAcc"), 6046, QStringLiteral("BankAccId"));
    QWidget *own = AddGroup(QStringLiteral("Собственная регистрация (исходящая)"));
    AddEdit(own, QStringLiteral("№ исх."), QStringLiteral("Num"));
    // The registration date is one field of the record shown twice.
    auto *ownDate = static_cast<TqrbcxDBDateEdit *>(AddDate(own, QStringLiteral("от"), QStringLiteral("DatReg")));
    // AddDate gave this second editor the same name as the one in the incoming group, "edDatReg";
    // a name of its own keeps a lookup by name unambiguous.
    ownDate->setObjectName(QStringLiteral("edDatRegOwn"));
    // Connected after AddReasonRows, which creates m_reason; each new choice opens or closes the
    // fields of the basis document.
    connect(m_reason, &QComboBox::currentIndexChanged, this, [this] { ApplyReasonRules(); });
}

QWidget *TFormFinEntContractDlg::AddGroup(const QString &caption)
{
    // The form layout is what lets the Add helpers use the group in place of a tab page.
    auto *group = new QGroupBox(caption, ClientArea());
    new QFormLayout(group);
    ClientArea()->layout()->addWidget(group);
    return group;
}

// Plain Enter in the basis list jumps to the next field that makes sense for the choice: the first
// basis needs no document, so the focus goes to the contact data, and any other goes to the
// document number. Enter with Shift or Ctrl, and the other keys, are left to the base dialog.
bool TFormFinEntContractDlg::ControlKey(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && m_reason &&
        (m_reason->hasFocus() || m_reason->isAncestorOf(QApplication::focusWidget()))) {
        const bool charter = m_reason->currentText() == TpdFinEntContract::ReasonContractNames().value(0);
        // The rules are applied before the focus moves, because a field that is still disabled
        // cannot take it.
        ApplyReasonRules();
        if (QWidget *next =
                findChild<QWidget *>(charter ? QStringLiteral("edInfoContact") : QStringLiteral("edDocOsnNum")))
            next->setFocus();
        return true;
    }
    return TFormFinEntContractNewDlg::ControlKey(event);
}

void TFormFinEntContractDlg::OpenEditing()
{
    TFormFinEntContractNewDlg::OpenEditing();
    TpdFinEntContract *contract = Contract();
    if (contract && GetEditMode() == emAdd) {
        // Both dates start from the same working date, and equal dates pass the comparison in
        // ValidateInput.
        contract->SetDatBeg(GetDateWork());
        contract->SetDatReg(GetDateWork());
        const QVariant org = GetParamValue();
        if (org.isValid() && !org.isNull())
            contract->SetOrgId(IDFromValue(org));
        // Called after the counterparty is set and before the save, so that whatever it fills in
        // is stored together with the dates.
        contract->TakePdrFromLastContract();
        contract->Save();
    }
    ApplyReasonRules();
}

void TFormFinEntContractDlg::ApplyReasonRules()
{
    TpdFinEntContract *contract = Contract();
    // The pick list shows the choice before the record takes it.
    const int index = m_reason && m_reason->currentIndex() >= 0
                          ? m_reason->currentIndex()
                          : (contract ? contract->ReasonContract()->ValueIndex() : 0);
    // Position 0 stands for a basis without a document. A list with nothing selected (index -1)
    // falls back to the value in the record, and with no contract at all the fields stay closed.
    const bool basis = contract && index != 0;
    for (const char *name : {"edDocOsnNum", "edDocOsnDat", "edDocOsnDatBeg", "edDocOsnDatEnd"})
        if (auto *edit = findChild<QWidget *>(QString::fromLatin1(name))) {
            // The focus policy changes along with the enabled state, so the Tab key passes over
            // the fields that are not needed.
            edit->setEnabled(basis);
            edit->setFocusPolicy(basis ? Qt::StrongFocus : Qt::NoFocus);
        }
}

// Checks the contract before it is stored and raises an error at the first rule that fails. A
// number already in use is first replaced, with the user's consent, by the next free one. The
// dates, the basis document and the contact data are checked after that, and the base dialog's own
// checks come last.
bool TFormFinEntContractDlg::ValidateInput()
{
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return TFormFinEntContractNewDlg::ValidateInput();
    bool asked = false;
    int picks = 0;
    while (contract->NumberExists(contract->Num(), contract->DatBeg())) {
        // The question is asked once; after a yes the loop goes on picking numbers without asking
        // again, and after a no Abort ends the validation.
        if (!asked) {
            if (FormAsk(QStringLiteral("Подтверждение"),
                        QStringLiteral("Номер документа не уникален. Подобрать следующий?"), TMsgKind::Confirmation,
                        mbYes | mbNo) != mrYes)
                Abort();
            asked = true;
        }
        // A hundred numbers are tried: the counter reaches 100 with the last of them, and if that
        // one is taken too, the next pass makes it 101 and gives up instead of looping on.
        if (++picks > NumberPicks)
            throw Exception(QStringLiteral("Подобрать не удалось. Обратитесь к администратору"));
        contract->SetNum(contract->GetNextNumber());
    }
    // The picked number shows in its field.
    if (picks > 0)
        ReloadRecord();
    // The contract may begin on the day of its registration or later; only an earlier start is
    // refused.
    if (contract->DatBeg().value() < contract->DatReg().value())
        throw Exception(QStringLiteral("Дата регистрации должна быть меньше начальной даты!"));
    if (contract->DatReg().isEmpty())
        throw Exception(QStringLiteral("Не указана дата регистрации!"));
    // The same test as in ApplyReasonRules, so the document fields are demanded exactly for the
    // choices that open them.
    if (contract->ReasonContract()->ValueIndex() != 0) {
        if (contract->DocOsnNum().trimmed().isEmpty())
            throw Exception(QStringLiteral("Не указан Документ №!"));
        if (contract->DocOsnDat().isEmpty())
            throw Exception(QStringLiteral("Не указана дата основания!"));
        if (contract->DocOsnDatBeg().isEmpty())
            throw Exception(QStringLiteral("Не указана дата начала действия основания!"));
    }
    if (contract->InfoContact().trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указаны данные для контакта!"));
    return TFormFinEntContractNewDlg::ValidateInput();
}

// --- the price lines ---

namespace {

TGridColumn LineColumn(const QString &caption, const QString &field, bool readOnly = false)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.ReadOnly = readOnly;
    return column;
}

// A frame's dataset declares the record's fields and the referenced names
// its columns show ("Currency.Kod"), before its first list.
void DeclareColumnFields(TFrameBasecxGrid *frame)
{
    // Runs before a list is attached. Once the dataset has fields the call does nothing, so each
    // frame may make it every time it shows another contract.
    TPDListDataset *data = frame->Dataset();
    if (data->FieldCount() > 0)
        return;
    QStringList paths;
    // The walk starts at column 1; the other methods likewise treat an index of 0 as no data
    // column. Only dotted paths are gathered, as the record's own fields are declared from its
    // class.
    for (int c = 1; c < frame->Grid()->ColumnCount(); ++c)
        if (const QString field = frame->Grid()->Column(c).FieldName; field.contains(QLatin1Char('.')))
            paths << field;
    DeclareListFields(data, frame->GetPDObjectClass()->MetaObject(), paths);
}

// A grid frame over a list it reads itself, every column read-only.
void ReadOnlyColumns(TGridView *grid, const QList<std::tuple<const char *, const char *, const char *>> &columns,
                     bool hideFirstBand = false)
{
    QString band;
    int bandIndex = -1;
    for (const auto &[bandCaption, caption, field] : columns) {
        if (bandCaption && band != QString::fromUtf8(bandCaption)) {
            band = QString::fromUtf8(bandCaption);
            TGridBand gridBand;
            gridBand.Caption = band;
            bandIndex = grid->AddBand(gridBand);
        }
        TGridColumn column = LineColumn(QString::fromUtf8(caption), QString::fromLatin1(field), true);
        column.Band = qMax(bandIndex, 0);
        grid->AddColumn(column);
    }
    // The first band is hidden as a whole, by changing a copy and writing it back. In the balance
    // that band holds only the contract's description.
    if (hideFirstBand && grid->BandCount() > 0) {
        TGridBand first = grid->Band(0);
        first.Visible = false;
        grid->SetBand(0, first);
    }
}

} // namespace

// --- "Дополнения" ---

TFrameFinEntContractEnclosures::TFrameFinEntContractEnclosures(QWidget *owner) : TFrameBasecxGrid(owner)
{
    ReadOnlyColumns(Grid(), {{nullptr, "Код", "Kod"},
                             {nullptr, "Номер", "NumContract"},
                             {nullptr, "Дата", "Dat"},
                             {nullptr, "Название", "Name"},
                             {nullptr, "Тип", "Rem"},
                             {nullptr, "Вал.", "Currency.Kod"},
                             {nullptr, "Сумма", "PSum"},
                             {nullptr, "Окончание", "DatEnd"},
                             {nullptr, "Закрытие", "DatClose"},
                             {nullptr, "Фин. статья", "FinArticle.ShortName"}});
    const int sum = Grid()->FindColumn(QStringLiteral("PSum"));
    TGridColumn column = Grid()->Column(sum);
    column.Format = QStringLiteral(",0.00'.';-,0.00'.'");
    Grid()->UpdateColumn(sum, column);
    Grid()->SortBy(Grid()->FindColumn(QStringLiteral("Dat")), Qt::DescendingOrder);
    SetHandler(QStringLiteral("aInsert"), [this] { Guarded([this] { EditEnclosure(emAdd); }); });
    SetHandler(QStringLiteral("aEdit"), [this] { Guarded([this] { EditEnclosure(emEdit); }); });
}

TFrameFinEntContractEnclosures::~TFrameFinEntContractEnclosures()
{
    // The grid must let go of the rows before the member that owns them is destroyed.
    SetList(nullptr);
}

const TPDClass *TFrameFinEntContractEnclosures::GetPDObjectClass() const
{
    return &TpdContract::Class();
}

// The order matters: the old list is detached before it is freed by the reset, the fields are
// declared before the new list arrives, and only then is it attached. A null identifier leaves the
// grid empty.
void TFrameFinEntContractEnclosures::ShowParent(TObjectID contractId)
{
    m_parent = contractId;
    SetList(nullptr);
    DeclareColumnFields(this);
    m_rows.reset(contractId.isNull() ? nullptr : TpdContractList::CreateEnclosuresOfParents(Session(), {contractId}));
    SetList(m_rows.get());
}

int TFrameFinEntContractEnclosures::RowCount() const
{
    return m_rows ? m_rows->GetCount() : 0;
}

// Opens the finance contract card for an appendix. A new one is prepared here with the parties of
// the main contract; for editing, the current row is used.
void TFrameFinEntContractEnclosures::EditEnclosure(int mode)
{
    TFormTreeNode *node = FormServices() ? FormServices()->FindTreeNodeByNum(EnclosureNode) : nullptr;
    if (!node)
        throw Exception(QStringLiteral("Узел 6038 не найден"));
    if (m_parent.isNull() || (mode != emAdd && IsReadOnly()))
        return;
    TFWPtr<TpdContract> enclosure;
    TPDObject *edited = nullptr;
    TObjectID counterparty;
    if (mode == emAdd) {
        // The appendix is made with the main contract's parties: its
        // counterparty cannot be changed in the appendix's card.
        TFWPtr<TpdContract> main(TPDObject::CreateById<TpdContract>(Session(), m_parent));
        counterparty = main->OrgKontrID();
        // The new appendix is held by this function's pointer, whereas an edited one belongs to
        // the list of the frame. That is why edited is a plain pointer that owns nothing.
        enclosure.reset(TFWObject::Create<TpdContract>(Session()));
        enclosure->SetParentId(m_parent);
        enclosure->SetOrgKontrID(counterparty);
        enclosure->SetOrgID(main->OrgID());
        edited = enclosure.get();
    } else {
        edited = CurrentObject();
        if (!edited)
            return;
    }
    TParamsEdit params;
    params.EditObject = edited;
    params.EditMode = IsReadOnly() ? emView : mode;
    params.Session = Session();
    params.TreeNode = node;
    // Set only for a new appendix, whose card receives the counterparty of the main contract as
    // its parameter.
    if (!counterparty.isNull())
        params.ParamValue = IDValue(counterparty);
    // Result 1 means there may be something new to show, and the list is read again; after any
    // other result the rows stay as they are.
    if (ExecuteEditDialog(TFormFinContractParentedDlg::Class(), &params) == 1)
        ShowParent(m_parent);
}

// --- "Текущий баланс" ---

TFrameFinEntContractBalance::TFrameFinEntContractBalance(QWidget *owner) : TFrameBasecxGrid(owner)
{
    ReadOnlyColumns(Grid(),
                    {{"Основание", "Договор", "ContractInfo"},
                     {"Сальдо", "Д-т", "SaldoD"},
                     {"Сальдо", "К-т", "SaldoK"},
                     {"Бизнес операция", "Название", "FlowProcessIn.Name"},
                     {"Бизнес операция", "№", "NumDoc"},
                     {"Бизнес операция", "Дата", "DatInvoice"},
                     {"Бизнес операция", "Вал.", "Currency.Kod"},
                     {"Бизнес операция", "Сумма", "PsumAccount"},
                     {"Бизнес операция", "Примечание", "Info"},
                     {"Оплачено", "Дата", "DatOpl"},
                     {"Оплачено", "Сумма", "PsumOpl"}},
                    true);
    Grid()->SortBy(Grid()->FindColumn(QStringLiteral("DatInvoice")), Qt::DescendingOrder);
    const QColor readOnly(0xFF, 0xFF, 0x99);
    // All rows get the same background, and the invalid second colour leaves the text colour
    // unset.
    Grid()->SetRowColors([readOnly](int) { return qMakePair(readOnly, QColor()); });
}

TFrameFinEntContractBalance::~TFrameFinEntContractBalance()
{
    SetList(nullptr);
}

const TPDClass *TFrameFinEntContractBalance::GetPDObjectClass() const
{
    return &TpdMoneyControl::Class();
}

void TFrameFinEntContractBalance::ShowContract(TObjectID contractId)
{
    // Detach, declare, replace, attach, in the same order as for the appendices and for the same
    // reason: the grid must not point at rows that have been freed.
    SetList(nullptr);
    DeclareColumnFields(this);
    m_rows.reset(contractId.isNull()
                     ? nullptr
                     : TPDList::CreateByFilterValues<TpdMoneyControlList>(
                           Session(), {IDValue(contractId)}, QStringLiteral("ContractId"), &TpdMoneyControl::Class()));
    SetList(m_rows.get());
}

int TFrameFinEntContractBalance::RowCount() const
{
    return m_rows ? m_rows->GetCount() : 0;
}

// --- the price lines ---

TFrameFinEntAgrementPricing::TFrameFinEntAgrementPricing(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // Bands appear in the order in which they are first named here. Columns added with false are
    // hidden one by one, and three bands are hidden as a whole further down; SetFieldVisible
    // brings both back when a column is needed.
    AddLineColumn(QStringLiteral("Срок действия"), QStringLiteral("с"), QStringLiteral("DateFrom"), false);
    AddLineColumn(QStringLiteral("Срок действия"), QStringLiteral("по"), QStringLiteral("DateTo"), false);
    AddLineColumn(QStringLiteral("Описание"), QStringLiteral("Название"), QStringLiteral("Name"));
    // The column displays the name of the unit, while its button stores the identifier in EdizId;
    // the currency, discount type and price type columns work the same way.
    PickInColumn(AddLineColumn(QStringLiteral("Описание"), QStringLiteral("Ед."), UnitField), 7011,
                 QStringLiteral("EdizId"), UnitField);
    PickInColumn(AddLineColumn(QStringLiteral("Прайс"), QStringLiteral("Вал."), CurrencyField), 6009,
                 QStringLiteral("CurrencyId"), CurrencyField);
    AddLineColumn(QStringLiteral("Прайс"), QStringLiteral("Цена"), QStringLiteral("Price"));
    AddLineColumn(QStringLiteral("Скидка"), QStringLiteral("Сумма"), QStringLiteral("Discount"), false);
    PickInColumn(AddLineColumn(QStringLiteral("Скидка"), QStringLiteral("Тип"), DiscountTypeField, false), 19137,
                 QStringLiteral("DiscountTypeId"), DiscountTypeField);
    AddLineColumn(QStringLiteral("Отпуск"), QStringLiteral("Кол-во"), QStringLiteral("Quantity"));
    AddLineColumn(QStringLiteral("Отпуск"), QStringLiteral("Сумма"), QStringLiteral("PSum"));
    AddLineColumn(QStringLiteral("Прочее"), QStringLiteral("Владелец"), QStringLiteral("Owner"), false, true);
    AddLineColumn(QStringLiteral("Прочее"), QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"), false,
                  true);
    const int mark = AddLineColumn(QStringLiteral("Прочее"), QStringLiteral("X"), QStringLiteral("X"), false);
    TGridColumn markColumn = Grid()->Column(mark);
    // The mark is stored as a number, so the check box is told which values mean on and off.
    markColumn.Kind = TGridColumnKind::Check;
    markColumn.CheckedValue = 1;
    markColumn.UncheckedValue = 0;
    Grid()->UpdateColumn(mark, markColumn);
    PickInColumn(AddLineColumn(QStringLiteral("Прочее"), QStringLiteral("Тип цены"), TypeCostField, false), 19100,
                 QStringLiteral("TypeCostId"), TypeCostField);
    AddLineColumn(QStringLiteral("Прочее"), QStringLiteral("Цена"), QStringLiteral("FixedPrice"), false);
    // The hidden bands: their columns are all hidden by design.
    for (const char *band : {"Срок действия", "Скидка", "Прочее"}) {
        const int index = Grid()->FindBand(QString::fromUtf8(band));
        TGridBand hidden = Grid()->Band(index);
        hidden.Visible = false;
        Grid()->SetBand(index, hidden);
    }
    // The lambda calls aInsertExecute virtually, so the services frame's own way of adding a line
    // is reached through the same action.
    SetHandler(QStringLiteral("aInsert"), [this] { Guarded([this] { aInsertExecute(); }); });

    auto *editColumns = PopupMenu()->addMenu(QStringLiteral("Редактировать колонки"));
    editColumns->setObjectName(QStringLiteral("miEditColumns"));
    for (const char *caption : {"Прайс", "Цена", "Действует по"}) {
        QAction *item = editColumns->addAction(QString::fromUtf8(caption));
        item->setCheckable(true);
        // Switching any item works out the whole set again, so the items can be combined in any
        // order.
        connect(item, &QAction::toggled, this, [this] { ApplyEditColumns(); });
        m_editColumns << item;
    }
}

int TFrameFinEntAgrementPricing::AddLineColumn(const QString &band, const QString &caption, const QString &field,
                                               bool visible, bool readOnly)
{
    // A band is created at its first use and found by caption afterwards, so columns of one band
    // may be added at different times, as the services frame does with its own column.
    int bandIndex = Grid()->FindBand(band);
    if (bandIndex < 0) {
        TGridBand gridBand;
        gridBand.Caption = band;
        bandIndex = Grid()->AddBand(gridBand);
    }
    TGridColumn column = LineColumn(caption, field, readOnly);
    column.Band = bandIndex;
    column.Visible = visible;
    // Remembered by field name, because switching the frame between viewing and editing resets the
    // columns, and ApplyGridReadOnly has to lock these again.
    if (readOnly)
        m_designedReadOnly.insert(field);
    return Grid()->AddColumn(column);
}

void TFrameFinEntAgrementPricing::PickInColumn(int column, int book, const QString &idField, const QString &shownField)
{
    SetGridColumnKind(Grid(), column, TGridColumnKind::Button);
    // One signal serves the whole grid, and each handler answers only for the column index it
    // captured here; it relies on that index staying the same.
    connect(Grid(), &TGridView::columnButtonClicked, this, [=, this](int clicked, int) {
        // The editability is looked up at the click, so a column locked after construction does
        // not open its book.
        if (clicked != column || IsReadOnly() || !IsColumnEditable(Grid()->Column(column).FieldName))
            return;
        Guarded([&] {
            PickReferenceValue(Session(), DataSet(), book, idField, shownField, 0, QString(), QString(), false);
        });
    });
}

QAction *TFrameFinEntAgrementPricing::EditColumnItem(const QString &caption) const
{
    for (QAction *item : m_editColumns)
        if (item->text() == caption)
            return item;
    return nullptr;
}

void TFrameFinEntAgrementPricing::ApplyEditColumns()
{
    // These captions belong to the menu, not to the columns: "Цена" here means FixedPrice,
    // although the Price column is titled "Цена" as well.
    static const std::pair<const char *, const char *> items[] = {
        {"Прайс", "Price"}, {"Цена", "FixedPrice"}, {"Действует по", "DateTo"}};
    QSet<QString> checked;
    for (const auto &[caption, field] : items)
        if (QAction *item = EditColumnItem(QString::fromUtf8(caption)); item && item->isChecked())
            checked.insert(QString::fromLatin1(field));
    for (int c = 1; c < Grid()->ColumnCount(); ++c) {
        TGridColumn column = Grid()->Column(c);
        // With nothing checked, all columns can take the focus. With "Прайс" and "Действует по"
        // checked only Price and DateTo can, so the cursor moves just between the fields being
        // filled in.
        column.Focusable = checked.isEmpty() || checked.contains(column.FieldName);
        Grid()->UpdateColumn(c, column);
    }
    ApplyGridReadOnly(IsReadOnly());
}

void TFrameFinEntAgrementPricing::ApplyGridReadOnly(bool readOnly)
{
    TFrameBasecxGrid::ApplyGridReadOnly(readOnly);
    // The base class has just set the state of all columns; the owner and the time of change are
    // locked again here, even while the lines may be edited.
    for (int c = 1; c < Grid()->ColumnCount(); ++c)
        if (m_designedReadOnly.contains(Grid()->Column(c).FieldName))
            Grid()->SetColumnReadOnly(c, true, readOnly);
}

bool TFrameFinEntAgrementPricing::IsColumnEditable(const QString &field) const
{
    const int c = Grid()->FindColumn(field);
    return c > 0 && !Grid()->Column(c).ReadOnly;
}

// A column counts as shown only if its band is visible too. A band index outside the grid's range
// does not hide it.
bool TFrameFinEntAgrementPricing::IsColumnShown(const QString &field) const
{
    const int c = Grid()->FindColumn(field);
    if (c <= 0 || !Grid()->Column(c).Visible)
        return false;
    const int band = Grid()->Column(c).Band;
    return band < 0 || band >= Grid()->BandCount() || Grid()->Band(band).Visible;
}

void TFrameFinEntAgrementPricing::SetFieldVisible(const QString &field, bool visible)
{
    const int c = Grid()->FindColumn(field);
    // An unknown field is ignored, so a caller may name a column that this grid does not have.
    if (c <= 0)
        return;
    Grid()->SetColumnVisible(c, visible);
    // A shown column shows its band.
    const int band = Grid()->Column(c).Band;
    // Showing a column inside a hidden band would have no effect, so the band is opened with it.
    // Hiding a column leaves its band as it is, since other columns may still use it.
    if (visible && band >= 0 && band < Grid()->BandCount() && !Grid()->Band(band).Visible) {
        TGridBand shown = Grid()->Band(band);
        shown.Visible = true;
        Grid()->SetBand(band, shown);
    }
}

// A supplier contract shows the discount amount; other contracts show the price type and the type
// of discount instead. Since each shown column opens its band, "Скидка" becomes visible either way
// and "Прочее" only for the non-supplier case.
void TFrameFinEntAgrementPricing::ApplyClientType(bool supplier)
{
    SetFieldVisible(QStringLiteral("Discount"), supplier);
    SetFieldVisible(TypeCostField, !supplier);
    SetFieldVisible(DiscountTypeField, !supplier);
}

void TFrameFinEntAgrementPricing::ShowMarkColumn(bool shown)
{
    SetFieldVisible(QStringLiteral("X"), shown);
}

TFrameFinEntAgrementPricing::~TFrameFinEntAgrementPricing()
{
    // The grid lets go of the lines before they go.
    SetList(nullptr);
}

const TPDClass *TFrameFinEntAgrementPricing::GetPDObjectClass() const
{
    return &TpdFinEntAgreementPricing::Class();
}

// Keeps the contract as a plain pointer for later line operations, so the contract must outlive
// its use here. The line class comes from the virtual GetPDObjectClass, by which the services
// frame gets lines of its own kind from the same code.
void TFrameFinEntAgrementPricing::ShowContract(TpdFinEntContract *contract, const QString &filter)
{
    m_contract = contract;
    m_filter = filter;
    SetList(nullptr);
    DeclareColumnFields(this);
    m_lines.reset(contract ? TpdFinEntAgreementPricingList::CreateByFinEntContractId(Session(), *GetPDObjectClass(),
                                                                                     contract->GetID(), filter)
                           : nullptr);
    SetList(m_lines.get());
}

int TFrameFinEntAgrementPricing::LineCount() const
{
    return m_lines ? m_lines->GetCount() : 0;
}

// Adds a line that is filled from the contract and stored at once. The object returned belongs to
// m_lines, and the grid shows it only after SetList. Null means that no contract has been shown
// yet.
TPDObject *TFrameFinEntAgrementPricing::AppendLine()
{
    if (!m_contract || !m_lines)
        return nullptr;
    auto *line = static_cast<TpdFinEntAgreementPricing *>(m_lines->Append());
    FillNewLine(line);
    line->Save();
    LinesChanged();
    return line;
}

void TFrameFinEntAgrementPricing::FillNewLine(TpdFinEntAgreementPricing *line)
{
    line->SetFinEntContractId(m_contract->GetID());
    TpdContract *finance = m_contract->Contract();
    // A new line inherits the validity period and the currency of the finance contract; the user
    // may change them afterwards.
    line->SetDateFrom(finance->DatBeg());
    line->SetDateTo(finance->DatEnd());
    line->SetCurrencyId(finance->CurrencyID());
}

void TFrameFinEntAgrementPricing::LinesChanged()
{
    // Lines are stored on their own, so the contract would not notice the change; it is marked as
    // modified here, and the dialog is then told to review its locks.
    if (m_contract)
        m_contract->SetModified(true);
    if (OnLinesChanged)
        OnLinesChanged();
}

void TFrameFinEntAgrementPricing::DatasetAfterPost()
{
    TFrameBasecxGrid::DatasetAfterPost();
    LinesChanged();
}

void TFrameFinEntAgrementPricing::DatasetAfterDelete()
{
    TFrameBasecxGrid::DatasetAfterDelete();
    LinesChanged();
}

void TFrameFinEntAgrementPricing::aInsertExecute()
{
    // In a read-only frame the test stops before AppendLine, so nothing is created or stored.
    if (IsReadOnly() || !AppendLine())
        return;
    SetList(m_lines.get());
}

TFrameFinEntAgrementPricingUslugi::TFrameFinEntAgrementPricingUslugi(QWidget *owner)
    : TFrameFinEntAgrementPricing(owner)
{
    const int service = AddLineColumn(QStringLiteral("Описание"), QStringLiteral("Услуга"), ServiceField);
    // The service brings its unit: both names are shown again.
    PickInColumn(service, 12034, QStringLiteral("FinUslugiId"), ServiceField + QLatin1Char(';') + UnitField);
}

// For services the price column itself depends on the client type: it is shown for suppliers and
// hidden for the rest.
void TFrameFinEntAgrementPricingUslugi::ApplyClientType(bool supplier)
{
    TFrameFinEntAgrementPricing::ApplyClientType(supplier);
    SetFieldVisible(QStringLiteral("Price"), supplier);
}

// Unlike the goods frame, which stores a new line at once, this adds the line through the dataset
// and leaves it pending until the user posts or cancels it.
void TFrameFinEntAgrementPricingUslugi::aInsertExecute()
{
    TPDListDataset *data = Dataset();
    if (IsReadOnly() || !m_contract || !m_lines || !data->Active())
        return;
    // The new line waits in the grid for its service: posting it stores it,
    // cancelling it leaves nothing.
    data->Append();
    // After the append the current object is the new line; it is filled directly, without going
    // through the grid's fields.
    auto *line = dynamic_cast<TpdFinEntAgreementPricing *>(CurrentObject());
    if (!line)
        return;
    FillNewLine(line);
    // The currency is assigned again through the grid, so that the new line
    // shows its code.
    TField *currency = data->FieldByName(QStringLiteral("CurrencyId"));
    currency->SetAsVariant(currency->AsVariant());
}

void TFrameFinEntAgrementPricingUslugi::DatasetAfterCancel()
{
    TFrameFinEntAgrementPricing::DatasetAfterCancel();
    // Cancelling can take the line count back to zero, so the locks are reviewed. The contract is
    // not marked as modified, because nothing was stored.
    if (OnLinesChanged)
        OnLinesChanged();
}

const TPDClass *TFrameFinEntAgrementPricingUslugi::GetPDObjectClass() const
{
    return &TpdFinEntAgreementPricingUslugi::Class();
}

void TFrameFinEntAgrementPricingUslugi::AppendServices(const QList<TObjectID> &services)
{
    for (TObjectID service : services) {
        // AppendLine has already stored the line with the contract's values; the service is set
        // afterwards, so each line is saved a second time.
        auto *line = static_cast<TpdFinEntAgreementPricingUslugi *>(AppendLine());
        if (!line)
            return;
        line->SetFinUslugiId(service);
        line->Save();
    }
    // The list is attached again once, after all the services, instead of redrawing the grid for
    // each of them.
    SetList(m_lines.get());
}

// --- the list of goods ("Спецификация") ---

TFormFinEntContractAgreementPricingDlg::TFormFinEntContractAgreementPricingDlg(QWidget *owner)
    : TFormFinEntContractAgreementPricingDlg(owner, [](QWidget *page) -> TFrameFinEntAgrementPricing * {
          return TFrameBasecxGrid::Create<TFrameFinEntAgrementPricing>(page);
      })
{}

// The frame is made by a function passed in, since a virtual method of the derived dialog could
// not be reached from this constructor. The services dialog uses this to put its own frame on the
// same tab.
TFormFinEntContractAgreementPricingDlg::TFormFinEntContractAgreementPricingDlg(QWidget *owner,
                                                                               const TFrameMaker &makeFrame)
    : TFormFinEntContractNewDlg(owner)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("Спецификация"));
    auto *layout = new QVBoxLayout(page);
    m_lines = makeFrame(page);
    m_lines->setObjectName(QStringLiteral("FrameFinEntAgrementPricing"));
    layout->addWidget(m_lines);
    auto *marked = new QAction(QStringLiteral("Показать отмеченные"), this);
    marked->setObjectName(QStringLiteral("aX"));
    marked->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(marked, &QAction::triggered, this, [this] { Guarded([this] { ToggleMarkedClick(); }); });
    addAction(marked);
    m_pages->addTab(page, QStringLiteral("Спецификация"));
    // Each stored, deleted or cancelled line can change whether there are lines at all, and with
    // that which fields of the contract are locked.
    m_lines->OnLinesChanged = [this] { ApplyLineLocks(); };
}

QString TFormFinEntContractAgreementPricingDlg::LineFilter() const
{
    return m_showMarked ? QStringLiteral(" ") : TpdFinEntAgreementPricingList::UnmarkedFilter();
}

void TFormFinEntContractAgreementPricingDlg::OpenEditing()
{
    // The base goes first because it stores a new contract, whose identifier the price lines are
    // read by. The frame then needs its session and its mode before the contract is shown in it.
    TFormFinEntContractNewDlg::OpenEditing();
    m_lines->SetSession(GetSession());
    m_lines->SetReadOnly(GetEditMode() == emView);
    m_lines->ShowContract(Contract(), LineFilter());
    if (GetEditMode() != emView && Contract())
        SetPageShown(QStringLiteral("Спецификация"), !Contract()->ContractId().isNull());
    // Done again now that the lines are loaded; ApplyLineLocks comes last because it depends on
    // their number.
    ApplyClientType();
    ApplyLineLocks();
}

void TFormFinEntContractAgreementPricingDlg::ApplyClientType()
{
    TFormFinEntContractNewDlg::ApplyClientType();
    if (m_lines)
        m_lines->ApplyClientType(IsSupplier());
}

void TFormFinEntContractAgreementPricingDlg::ApplyLineLocks()
{
    if (GetEditMode() == emView || !Contract())
        return;
    // While there are lines, neither the client type nor the main contract may change, as the
    // columns and terms of the lines rest on them. Removing the last line opens both again. Only
    // lines admitted by the current filter are counted.
    const bool locked = m_lines->LineCount() > 0;
    for (const char *name : {"edContractFormulaOrg", "edParentContractDatNum"})
        if (auto *edit = findChild<QWidget *>(QString::fromLatin1(name)))
            SetControlReadOnly(locked, edit);
    // The counterparty comes from the main contract while there is one.
    if (m_org)
        SetControlReadOnly(!Contract()->ParentContractId().isNull(), m_org);
}

void TFormFinEntContractAgreementPricingDlg::ParentContractLeft()
{
    TFormFinEntContractNewDlg::ParentContractLeft();
    // The choice of a main contract also decides whether the counterparty can still be edited, so
    // the locks are reviewed after the base has updated the fields.
    ApplyLineLocks();
}

void TFormFinEntContractAgreementPricingDlg::ToggleMarkedClick()
{
    // The flag is switched first, since LineFilter reads it; the lines are then read again with
    // the new filter, not merely hidden in the grid.
    m_showMarked = !m_showMarked;
    m_lines->ShowMarkColumn(m_showMarked);
    m_lines->ShowContract(Contract(), LineFilter());
}

TFormFinEntContractNewDlgUslugi::TFormFinEntContractNewDlgUslugi(QWidget *owner)
    : TFormFinEntContractAgreementPricingDlg(owner, [](QWidget *page) -> TFrameFinEntAgrementPricing * {
          return TFrameBasecxGrid::Create<TFrameFinEntAgrementPricingUslugi>(page);
      })
{
    setWindowTitle(QStringLiteral("Спецификация"));
    auto *addList = new QAction(QStringLiteral("Добавить списком"), this);
    addList->setObjectName(QStringLiteral("aAddList"));
    addList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(addList, &QAction::triggered, this, [this] { Guarded([this] { AddListClick(); }); });
    addAction(addList);
    SetPageShown(QStringLiteral("Дополнения"), false);
}

void TFormFinEntContractNewDlgUslugi::OpenEditing()
{
    TFormFinEntContractAgreementPricingDlg::OpenEditing();
    // The base hides this tab for a contract without a finance contract; here it is the main part
    // of the dialog, so it is shown again after the base has run.
    SetPageShown(QStringLiteral("Спецификация"), true);
    SetPageShown(QStringLiteral("Для печати"), ListServices().IsAdministrator());
}

TFrameFinEntAgrementPricingUslugi *TFormFinEntContractNewDlgUslugi::Lines() const
{
    // The cast holds because the constructor of this dialog passes a maker that creates this very
    // frame class.
    return static_cast<TFrameFinEntAgrementPricingUslugi *>(m_lines);
}

void TFormFinEntContractNewDlgUslugi::AddListClick()
{
    if (GetEditMode() == emView || !Contract())
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.MultiSelect = true;
    if (!SelectFromReferenceBook(12034, params))
        return;
    // A multiple choice may come back as a list or as one value; both are brought to a list before
    // the identifiers are read.
    const QVariantList picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    QList<TObjectID> services;
    for (const QVariant &id : picked)
        services << IDFromValue(id);
    // The lines are stored as they are appended, so a list added this way does not wait for the
    // dialog to be confirmed.
    Lines()->AppendServices(services);
}

void RegisterServiceContractForms()
{
    // Each class is looked up by name before it is registered, so calling this again does not
    // enter a dialog twice.
    if (!FindDocDialogForm(TFormFinEntContractAgreementPricingDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractAgreementPricingDlg::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractNewDlgUslugi::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractNewDlgUslugi::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractNewDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractNewDlg::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractDlg::Class(), QStringLiteral("Таможенный договор"));
}
