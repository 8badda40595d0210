/*
 * Builds the cards for bank payment documents: TFormBankDocDlg is the base, and the currency
 * order, payment request and cash request cards reshape its controls in their constructors.
 * Editors are bound to the head dataset, while pick and typing handlers change the working
 * document directly, then call MarkModified and ShowHead to refresh the editors. Reference books
 * are reached mainly through BankPickIds and ResolveReferenceID. Two grid frames show lines
 * belonging to the document and report stored rows back to the card. OpenEditing must run its base
 * part before a document can be read; ValidateInput and then ApplyChanges precede saving.
 */
#include "payment_forms/bank_doc_dlg.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_dialect.h"
#include "docs/bank_pd_doc.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "orgs/fin_bank_serv.h"
#include "bank/ref_bank_acc.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Book numbers handed to the picker, resolver and card helpers; the list number passed beside them
// selects the kind of list and with it the shape of the filter, so the two change together.
constexpr int BookOrgs = 6001;
constexpr int BookBankAccounts = 6046;
constexpr int BookBanks = 6021;
constexpr int BookFoundations = 12014;
constexpr int BookCorrAccounts = 46007;
constexpr int BookGeneric = 1000;
constexpr int BookEmployees = 6004;
constexpr int BookContracts = 12003;
constexpr int BookCurrencies = 6009;
// The contracts of one counterparty.
constexpr int ContractsOfOrgList = 2;

const char *const DuplicateNumberText =
    "Документ с этим номером в этом нумераторе за контрольный период уже существует";

// Identifiers go to pickers and filters as numbers.
QVariant IdVariant(TObjectID id)
{
    // A double holds whole numbers exactly up to 2 to the power 53, which bounds the identifiers
    // that can travel this way.
    return id.toDouble();
}

// A length setting: the user's value, else the common one, else 2000.
int LengthSetting(const QString &code)
{
    bool ok = false;
    const int value = GetUserOrConstStr(code).trimmed().toInt(&ok);
    // Zero, negative and non-numeric settings count as unset: 150 with spaces around it gives 150,
    // while 0 and abc give 2000.
    return ok && value > 0 ? value : 2000;
}

// Accepts a single key or a list of keys and drops null ones, so an empty result means that
// nothing usable was picked. The order of the picks is kept.
QList<TObjectID> PickedIds(const QVariant &value)
{
    QList<TObjectID> ids;
    const QVariantList values = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (const QVariant &v : values) {
        const TObjectID id = IDFromValue(v);
        if (!id.isNull())
            ids << id;
    }
    return ids;
}

// One column of a card's line grid; the button column is picked into.
struct TLineColumn
{
    // Captions are decoded as UTF-8 and may be Cyrillic, field names as Latin-1 and may not.
    const char *caption;
    const char *field;
    TGridColumnKind kind = TGridColumnKind::Text;
    bool readOnly = false;
};

// The frame's one band with its columns; a press of the button of
// buttonField runs pick. A new row is given to prepare, and a stored row
// tells the card its document changed.
void SetUpLineFrame(TFrameBaseGrid *frame, std::initializer_list<TLineColumn> columns, const QString &buttonField,
                    const std::function<void()> &pick, const std::function<void()> &prepare)
{
    TGridView *grid = frame->Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    for (const TLineColumn &c : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(c.caption);
        column.FieldName = QString::fromLatin1(c.field);
        column.Kind = c.kind;
        column.ReadOnly = c.readOnly;
        grid->AddColumn(column);
    }
    // Any button column reports here with its index; only the named field starts the pick. The
    // frame is the context object, so the connection ends with it.
    QObject::connect(grid, &TGridView::columnButtonClicked, frame, [grid, buttonField, pick](int column, int) {
        if (grid->Column(column).FieldName == buttonField)
            Guarded(pick);
    });
    TPDListDataset *data = frame->Dataset();
    // The handler the dataset already had is captured before being replaced and runs first;
    // dropping it would lose whatever it prepares in a new row.
    data->OnNewRecord = [prepare, inherited = data->OnNewRecord](TDataSet *dataSet) {
        if (inherited)
            inherited(dataSet);
        prepare();
    };
    data->AfterPost = [frame, inherited = data->AfterPost](TDataSet *dataSet) {
        if (inherited)
            inherited(dataSet);
        // ParentRefresh is read at each post and not captured, since the card assigns it only
        // after the frame is built.
        if (frame->ParentRefresh)
            frame->ParentRefresh(frame);
    };
}

// The head holds the document's own values only: an editor of a value
// reached through a reference ("Org.Name") reads it from the document.
void ShowThroughReference(TqrbDBEdit *edit, const QString &path, const std::function<TPDObject *()> &document)
{
    // A path without a dot is a field of the head, which the editor shows by itself.
    if (!path.contains(QLatin1Char('.')))
        return;
    // The previous ShowValue is kept and used whenever the head has the field or there is no
    // document with an ID. Otherwise a path such as BankSrc.Bank.City.Name is walked from the
    // current document at every show, so replacing the reference and reloading is enough to update
    // the text.
    edit->Core().ShowValue = [edit, path, document, show = edit->Core().ShowValue](TField *field) {
        if (field || !document() || !document()->HasID()) {
            show(field);
            return;
        }
        const QVariant value = GetPropValueByPath(document(), path);
        // A TDateTime is recognised by its registered type and shown as a date; other values use
        // their plain text form.
        edit->setText(value.typeId() == qMetaTypeId<TDateTime>() ? DateToStr(value.value<TDateTime>())
                                                                 : value.toString());
    };
}

} // namespace

// KeyValue goes in as the record to stand on and comes back as the choice. A cancelled picker and
// an empty choice both give an empty list, which callers test before taking the first ID.
QList<TObjectID> BankPickIds(TDMSession *session, int bookNum, int listNum, const QVariant &filter,
                             const QVariant &current, bool multi)
{
    TSelectParams params;
    params.Session = session;
    params.ListNumber = listNum;
    params.FilterValue = filter;
    params.KeyValue = current;
    params.MultiSelect = multi;
    if (!SelectFromReferenceBook(bookNum, params))
        return {};
    return PickedIds(params.KeyValue);
}

// The panel must already have a layout, as the button is added to it without a check. F9 is the
// shortcut, and print runs inside Guarded.
QPushButton *AddBankPrintButton(QWidget *panel, const std::function<void()> &print)
{
    auto *button = new QPushButton(QStringLiteral("Печать"), panel);
    button->setObjectName(QStringLiteral("BitBtnPrint"));
    button->setShortcut(QKeySequence(Qt::Key_F9));
    panel->layout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, panel, [print] { Guarded(print); });
    return button;
}

// Gives SQL text, not a value: a row with Kod 10 and Name Import shows as 10 <Import>, one with an
// empty or null Name as 10. Without a session the || form is used.
QString BankNsiCodeNameExpression(TDMSession *session)
{
    // Microsoft's server joins texts with "+", the others with "||".
    const bool plus = session && session->Dialect().GetKind() == TSQLDialect::MSSQL;
    const QString op = plus ? QStringLiteral(" + ") : QStringLiteral(" || ");
    return QStringLiteral("case when coalesce(Name,'')<>'' then Kod") + op + QStringLiteral("' <'") + op +
           QStringLiteral("Name") + op + QStringLiteral("'>' else Kod end");
}

// --- transaction-passport lines ---

TFrameDocCurDetails::TFrameDocCurDetails(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameDocCurDetails"));
    // A new line belongs to the shown order.
    SetUpLineFrame(
        this,
        {{"Номер", "PsNumber", TGridColumnKind::Button},
         {"Дата", "PsDate"},
         {"Код товара, услуг", "GoodsCode"},
         {"Частная сумма в вал.", "Amount"},
         {"Код платежа", "PaymentCode"}},
        QStringLiteral("PsNumber"), [this] { PickPassportNumber(); },
        [this] {
            // The order is looked up when a row is added, so the frame can be built before it has
            // one; with no order shown the row stays unlinked.
            if (auto *line = dynamic_cast<TpdBankPdDocCurDetails *>(Dataset()->GetCurrentObject()); line && m_order)
                line->SetPdDocId(m_order->GetID());
        });
}

// Detaches the old list before anything else, so a null order leaves the grid empty. The list
// comes from the order, which must therefore remain alive while it is shown.
void TFrameDocCurDetails::ShowOrder(TpdBankPdDocCur *order)
{
    m_order = order;
    Dataset()->SetPDList(nullptr);
    if (!order)
        return;
    Dataset()->SetPDList(order->DetailList());
    if (!Dataset()->Active())
        Dataset()->Open();
}

// Puts the name of a picked reference record into the current line. Nothing happens without a
// current line, in a read-only frame or on a cancelled pick.
void TFrameDocCurDetails::PickPassportNumber()
{
    auto *line = dynamic_cast<TpdBankPdDocCurDetails *>(Dataset()->GetCurrentObject());
    if (!line || IsReadOnly())
        return;
    TDMSession *session = m_order ? m_order->GetSession() : nullptr;
    const QList<TObjectID> ids = BankPickIds(session, BookGeneric, 0, QStringLiteral("BANK_DETAILS"));
    if (ids.isEmpty())
        return;
    TFWPtr<TpdFormBaseNsi> record(TPDObject::CreateById<TpdFormBaseNsi>(session, ids.first()));
    // Written through the row's edit, so that a line being typed stays.
    if (!Dataset()->IsEditing())
        Dataset()->Edit();
    line->SetPsNumber(record->Name());
    // The post ends the row's edit and, through AfterPost, tells the card that its document
    // changed.
    Dataset()->Post();
}

// --- contract links ---

TFrameBankDocContracts::TFrameBankDocContracts(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameBankDocContracts"));
    // A new row is a link of the shown document, its VAT rounded as the
    // document's currency rounds.
    SetUpLineFrame(
        this,
        {{"Договор", "ContractName", TGridColumnKind::Button, true},
         {"Фин. статья", "FinArticleName", TGridColumnKind::Text, true},
         {"Сумма", "PsumCur", TGridColumnKind::Currency},
         {"НДС, %", "PercentNds", TGridColumnKind::Number},
         {"Сумма НДС", "PsumNds", TGridColumnKind::Currency}},
        QStringLiteral("ContractName"), [this] { PickContract(); },
        [this] {
            // New links take the currency's rounding here and loaded ones in ShowLinks; both
            // places must agree so that the links of one document round alike.
            TpdBankDocAndFinContract *link = CurrentLink();
            if (!link || !m_doc)
                return;
            link->SetPdDocId(m_doc->GetID());
            if (!m_doc->CurrencyId().isNull())
                link->SetRndTo(m_doc->Currency()->RoundTo());
        });
}

TFrameBankDocContracts::~TFrameBankDocContracts()
{
    // The list belongs to the card, which may free it first.
    Dataset()->SetPDList(nullptr);
}

// Calling it with nulls releases the list; the card does so before deleting the list, in
// OpenEditing and in its destructor. The frame deletes neither the document nor the links.
void TFrameBankDocContracts::ShowLinks(TpdBankPdDoc *doc, TpdBankDocAndFinContractList *links)
{
    m_doc = doc;
    Dataset()->SetPDList(nullptr);
    if (!doc || !links)
        return;
    // Rounding is 0 when the document has no currency. The links get it before the grid receives
    // the list.
    const int rndTo = doc->CurrencyId().isNull() ? 0 : doc->Currency()->RoundTo();
    for (int i = 0; i < links->GetCount(); ++i)
        links->Item(i)->SetRndTo(rndTo);
    Dataset()->SetPDList(links);
    if (!Dataset()->Active())
        Dataset()->Open();
}

// Null when the grid is closed or its current object is not a link, so callers can use it as their
// check.
TpdBankDocAndFinContract *TFrameBankDocContracts::CurrentLink() const
{
    return Dataset()->Active() ? dynamic_cast<TpdBankDocAndFinContract *>(Dataset()->GetCurrentObject()) : nullptr;
}

// Offers only the contracts of the document's recipient, with the present contract preselected,
// and writes the first pick through the row's edit. The post then reaches LinesChanged by way of
// ParentRefresh.
void TFrameBankDocContracts::PickContract()
{
    TpdBankDocAndFinContract *link = CurrentLink();
    if (!link || !m_doc || IsReadOnly())
        return;
    const QList<TObjectID> ids = BankPickIds(m_doc->GetSession(), BookContracts, ContractsOfOrgList,
                                             IdVariant(m_doc->OrgId()), IdVariant(link->ContractId()));
    if (ids.isEmpty())
        return;
    if (!Dataset()->IsEditing())
        Dataset()->Edit();
    link->SetContractId(ids.first());
    Dataset()->Post();
}

// --- the national order ---

TFormBankDocDlg::TFormBankDocDlg(QWidget *owner) : TdlgBaseDetailsDB(owner)
{
    // The controls are complete when this constructor returns, which the derived cards count on:
    // their constructors find, hide and extend them. Values come later, in OpenEditing.
    setObjectName(QStringLiteral("FormBankDocDlg"));
    setWindowTitle(Caption());
    BuildControls();
    // Runs on every way of closing that goes through done, so an unused number is returned whether
    // the card is cancelled by button or by closing the window.
    connect(this, &QDialog::finished, this, [this](int result) { Guarded([&] { GiveNumberBack(result); }); });
    // Cancel first ends an edit of a link row.
    disconnect(CancelButton(), &QPushButton::clicked, this, nullptr);
    // Any earlier connection of the button to the card is cut first; otherwise both would run.
    connect(CancelButton(), &QPushButton::clicked, this, [this] { Guarded([this] { CancelExecute(); }); });
}

TFormBankDocDlg::~TFormBankDocDlg()
{
    // The grid lets go of the list before it is deleted; the reverse order would leave the dataset
    // with a dangling pointer. Deleting a null list is harmless.
    m_contractsFrame->ShowLinks(nullptr, nullptr);
    delete m_contracts;
}

// Null when there is no working copy or it is of another class, so handlers check the result
// before using it.
TpdBankPdDoc *TFormBankDocDlg::Document() const
{
    return dynamic_cast<TpdBankPdDoc *>(WorkingCopy());
}

// The page must carry a QFormLayout, as the cast is unchecked. A dotted field is shown through the
// working copy, which is fetched anew each time and not captured.
TqrbDBEdit *TFormBankDocDlg::AddEdit(QWidget *page, const QString &name, const QString &caption, const QString &field,
                                     bool readOnly)
{
    auto *edit = new TqrbcxDBEdit(page);
    edit->setObjectName(name);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    ShowThroughReference(edit, field, [this] { return WorkingCopy(); });
    static_cast<QFormLayout *>(page->layout())->addRow(caption, edit);
    return edit;
}

// Like AddEdit, but the caller still has to connect the buttons; where a typed value is to be
// resolved it also sets OnExit.
TqrbDBButtonEdit *TFormBankDocDlg::AddButtonEdit(QWidget *page, const QString &name, const QString &caption,
                                                 const QString &field)
{
    auto *edit = new TqrbcxDBButtonEdit(page);
    edit->setObjectName(name);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    ShowThroughReference(edit, field, [this] { return WorkingCopy(); });
    static_cast<QFormLayout *>(page->layout())->addRow(caption, edit);
    return edit;
}

// Object names given here are used elsewhere through findChild: edSumma and edNum for the focus,
// pnPlat and edNumPlat among the parts derived cards hide. Renaming one means changing the lookup
// too.
void TFormBankDocDlg::BuildControls()
{
    auto *layout = new QVBoxLayout(ClientArea());
    const auto formPage = [](QWidget *parent) {
        auto *page = new QWidget(parent);
        new QFormLayout(page);
        return page;
    };
    auto *head = formPage(ClientArea());
    layout->addWidget(head);
    AddEdit(head, QStringLiteral("edDat"), QStringLiteral("Дата"), QStringLiteral("Dat"));
    AddEdit(head, QStringLiteral("edNum"), QStringLiteral("№"), QStringLiteral("Num"));
    auto *express = new TqrbcxDBCheckEdit(head);
    express->setObjectName(QStringLiteral("cbExpress"));
    express->setText(QStringLiteral("Срочный"));
    express->SetDataSource(DatasetHead());
    express->SetDataField(QStringLiteral("Express"));
    // The field holds "T" or "F", not a truth value.
    express->Core().ShowValue = [express](TField *field) {
        // Only T counts as checked; F, any other text and a missing field all show as unchecked.
        express->setChecked(field && field->AsString() == QLatin1String("T"));
    };
    express->Core().TakeValue = [express] {
        return QVariant(express->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    };
    m_express = express;
    static_cast<QFormLayout *>(head->layout())->addRow(QString(), express);
    auto *currency =
        AddButtonEdit(head, QStringLiteral("edCurrency"), QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"));
    for (QAction *button : currency->Buttons())
        connect(button, &QAction::triggered, this, [this] {
            Guarded([this] {
                if (TpdBankPdDoc *doc = Document())
                    PickCurrency(doc->CurrencyId(), [doc](TObjectID id) { doc->SetCurrencyId(id); });
            });
        });

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(m_pages);
    m_payerPage = new QWidget(m_pages);
    auto *payerLayout = new QVBoxLayout(m_payerPage);
    m_pages->addTab(m_payerPage, QStringLiteral("Плательщик"));

    auto *payer = new QGroupBox(QStringLiteral("Плательщик"), m_payerPage);
    payer->setObjectName(QStringLiteral("gbPayer"));
    new QFormLayout(payer);
    payerLayout->addWidget(payer);
    auto *payerName = AddButtonEdit(payer, QStringLiteral("edpOrgCurrentName"), QStringLiteral("Организация"),
                                    QStringLiteral("OrgCurrent.Name"));
    payerName->SetReadOnly(true);
    payerName->setProperty("pickHandler", true);
    auto *srcAcc = AddButtonEdit(payer, QStringLiteral("edpSrcOrgAccount"), QStringLiteral("Расчетный счет"),
                                 QStringLiteral("BankSrc.BankAcc"));
    srcAcc->setToolTip(QStringLiteral("Введите шаблон номера для поиска"));
    auto *srcBank = AddButtonEdit(payer, QStringLiteral("edSrcBankName"), QStringLiteral("Банк"),
                                  QStringLiteral("BankSrc.Bank.Name"));
    AddEdit(payer, QStringLiteral("edSrcBankCity"), QStringLiteral("В городе"),
            QStringLiteral("BankSrc.Bank.City.Name"), true);
    AddEdit(payer, QStringLiteral("edSrcBankKod"), QStringLiteral("Код банка"), QStringLiteral("BankSrc.Bank.Kod"),
            true);
    AddEdit(payer, QStringLiteral("edBalanceArticle"), QStringLiteral("Счет (К-т)"),
            QStringLiteral("BalanceArticle.Kod"), true);

    m_recipientGroup = new QGroupBox(QStringLiteral("Получатель"), m_payerPage);
    m_recipientGroup->setObjectName(QStringLiteral("gbRecipient"));
    new QFormLayout(m_recipientGroup);
    payerLayout->addWidget(m_recipientGroup);
    auto *orgName = AddButtonEdit(m_recipientGroup, QStringLiteral("edpOrgName"), QStringLiteral("Организация"),
                                  QStringLiteral("Org.Name"));
    AddEdit(m_recipientGroup, QStringLiteral("edOrgUNN"), QStringLiteral("УНП"), QStringLiteral("Org.UNN"), true);
    auto *tgtAcc = AddButtonEdit(m_recipientGroup, QStringLiteral("edpTgtOrgAccount"), QStringLiteral("Расчетный счет"),
                                 QStringLiteral("BankTgt.BankAcc"));
    auto *tgtBank = AddButtonEdit(m_recipientGroup, QStringLiteral("edTgtBankName"), QStringLiteral("Банк"),
                                  QStringLiteral("BankTgt.Bank.Name"));

    m_ndsGroup = new QGroupBox(QStringLiteral("НДС"), m_payerPage);
    m_ndsGroup->setObjectName(QStringLiteral("gbNds"));
    new QFormLayout(m_ndsGroup);
    payerLayout->addWidget(m_ndsGroup);
    AddEdit(m_ndsGroup, QStringLiteral("edPercentNds"), QStringLiteral("%"), QStringLiteral("PercentNds"));
    AddEdit(m_ndsGroup, QStringLiteral("edNds"), QStringLiteral("Сумма"), QStringLiteral("Nds"));
    auto *sumRow = formPage(m_payerPage);
    payerLayout->addWidget(sumRow);
    AddEdit(sumRow, QStringLiteral("edSumma"), QStringLiteral("Сумма платежа"), QStringLiteral("Summa"));

    const auto paramsPage = [this](const QString &title, const QString &name) {
        auto *table = new QTableWidget(0, 2, m_pages);
        table->setObjectName(name);
        table->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
        table->horizontalHeader()->setStretchLastSection(true);
        m_pages->addTab(table, title);
        return table;
    };
    // Both tables stay empty until one of their tabs is opened; currentChanged then fills them for
    // the organisations the document has at that moment.
    m_payerParams = paramsPage(QStringLiteral("Параметры плательщика"), QStringLiteral("tvPayerParams"));
    m_recipientParams = paramsPage(QStringLiteral("Параметры получателя"), QStringLiteral("tvRecipientParams"));
    m_recipientParamsPage = m_recipientParams;
    connect(m_recipientParams, &QTableWidget::cellChanged, this,
            [this](int row, int column) { Guarded([&] { RecipientParamEdited(row, column); }); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        const QWidget *page = m_pages->widget(index);
        if (page == m_payerParams || page == m_recipientParams)
            Guarded([this] { RefreshParams(); });
    });

    m_purposePages = new QTabWidget(ClientArea());
    m_purposePages->setObjectName(QStringLiteral("pgcPurpose"));
    layout->addWidget(m_purposePages);
    m_purposePage = new QWidget(m_purposePages);
    auto *purposeLayout = new QVBoxLayout(m_purposePage);
    m_purposePages->addTab(m_purposePage, QStringLiteral("Назначение платежа"));
    connect(m_purposePages, &QTabWidget::currentChanged, this, [this](int index) {
        // Back on the purpose, the sum is typed next.
        if (index == 0 && GetEditMode() != emView)
            if (auto *sum = findChild<QWidget *>(QStringLiteral("edSumma")))
                sum->setFocus();
    });
    auto *plat = formPage(m_purposePage);
    plat->setObjectName(QStringLiteral("pnPlat"));
    purposeLayout->addWidget(plat);
    AddEdit(plat, QStringLiteral("edNumPlat"), QStringLiteral("Очередность"), QStringLiteral("NumPlat"));
    AddEdit(plat, QStringLiteral("edKodPlat"), QStringLiteral("Код"), QStringLiteral("KodPlat"));
    AddEdit(plat, QStringLiteral("edTermPlat"), QStringLiteral("Срок"), QStringLiteral("TermPlat"));
    m_description = new TqrbcxDBMemo(m_purposePage);
    m_description->setObjectName(QStringLiteral("edDescription"));
    m_description->SetDataSource(DatasetHead());
    m_description->SetDataField(QStringLiteral("Description"));
    purposeLayout->addWidget(m_description);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // Text past the maximum is cut; at the maximum the focus moves on.
        const QString text = m_description->toPlainText();
        // Cutting sets the text and so re-enters this handler: with a limit of 2000 and 2010
        // characters pasted, the nested call sees exactly 2000 and cuts nothing, which is what
        // keeps it from looping.
        if (text.size() > m_descriptionLength) {
            m_description->setPlainText(text.left(m_descriptionLength));
            m_description->moveCursor(QTextCursor::End);
            return;
        }
        // The focus test keeps a text of full length that is merely loaded from moving the focus.
        if (m_description->hasFocus() && text.size() == m_descriptionLength)
            focusNextChild();
    });
    m_extraPage = formPage(m_purposePage);
    m_extraPage->setObjectName(QStringLiteral("pnExtra"));
    purposeLayout->addWidget(m_extraPage);
    auto *foundation = AddButtonEdit(m_extraPage, QStringLiteral("edFoundation"), QStringLiteral("Основание"),
                                     QStringLiteral("Foundation"));
    auto *transfer = AddButtonEdit(m_extraPage, QStringLiteral("edAcctransfer"),
                                   QStringLiteral("Комиссию списать со счета"), QStringLiteral("AccTransfer.BankAcc"));
    transfer->SetReadOnly(true);
    m_perevod = new TqrbcxDBPickEdit(m_extraPage);
    m_perevod->setObjectName(QStringLiteral("edPerevodZaShet"));
    m_perevod->SetDataSource(DatasetHead());
    m_perevod->SetDataField(QStringLiteral("PerevodZaShetName"));
    static_cast<QFormLayout *>(m_extraPage->layout())->addRow(QStringLiteral("Расходы по переводу"), m_perevod);
    AddEdit(m_extraPage, QStringLiteral("edUnnThird"), QStringLiteral("УНП третьего лица"), QStringLiteral("UnnThird"));
    m_descriptionAdd = new TqrbcxDBMemo(m_extraPage);
    m_descriptionAdd->setObjectName(QStringLiteral("edDescriptionAdd"));
    m_descriptionAdd->SetDataSource(DatasetHead());
    m_descriptionAdd->SetDataField(QStringLiteral("DescriptionAdd"));
    static_cast<QFormLayout *>(m_extraPage->layout())->addRow(QStringLiteral("Комментарии"), m_descriptionAdd);
    AddEdit(m_extraPage, QStringLiteral("edMol"), QStringLiteral("Добавил"), QStringLiteral("Mol.Name"), true);

    m_contractsFrame = new TFrameBankDocContracts(m_purposePages);
    m_purposePages->addTab(m_contractsFrame, QStringLiteral("Договоры"));
    // The frame's delete action is redirected to the card, which asks first and marks the document
    // as changed.
    m_contractsFrame->SetHandler(QStringLiteral("aDelete"), [this] { DeleteContractExecute(); });
    m_contractsFrame->ParentRefresh = [this](QObject *) { LinesChanged(); };

    AddBankPrintButton(ButtonPanel(), [this] { PrintExecute(); });
    auto *save = new QAction(this);
    save->setObjectName(QStringLiteral("aSave"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Added to the window itself, so Ctrl+S does not depend on which control of the card has the
    // focus.
    addAction(save);
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { SaveExecute(); }); });

    // Connects the buttons an edit has at the time of the call. For the recipient this must come
    // before AddButton below, or the card button would also open the organisation picker.
    const auto onButton = [this](TqrbDBButtonEdit *edit, void (TFormBankDocDlg::*handler)()) {
        for (QAction *button : edit->Buttons())
            connect(button, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    onButton(payerName, &TFormBankDocDlg::PayerPicked);
    onButton(srcAcc, &TFormBankDocDlg::PayerAccountPicked);
    onButton(orgName, &TFormBankDocDlg::RecipientPicked);
    // The second button opens the recipient's own card.
    connect(orgName->AddButton(QStringLiteral("Карточка организации")), &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdBankPdDoc *doc = Document();
            if (doc && !doc->OrgId().isNull())
                EditObjectByDialogName(Session(), BookOrgs, QStringLiteral("TFormOrgDlg"), doc->OrgId());
            // The organisation's card may have changed values shown here, so the editors are read
            // again.
            ShowHead();
        });
    });
    onButton(tgtAcc, &TFormBankDocDlg::RecipientAccountPicked);
    onButton(transfer, &TFormBankDocDlg::CommissionAccountPicked);
    onButton(foundation, &TFormBankDocDlg::FoundationPicked);
    onButton(srcBank, &TFormBankDocDlg::PayerBankExecute);
    onButton(tgtBank, &TFormBankDocDlg::RecipientBankExecute);
    // Typed text is resolved on leaving the field. The payer organisation has no such handler,
    // since its edit is read-only and changes by picking alone.
    srcAcc->OnExit() = [this, srcAcc](QObject *) { Guarded([&] { PayerAccountTyped(srcAcc->text()); }); };
    orgName->OnExit() = [this, orgName](QObject *) { Guarded([&] { RecipientTyped(orgName->text()); }); };
    tgtAcc->OnExit() = [this, tgtAcc](QObject *) { Guarded([&] { RecipientAccountTyped(tgtAcc->text()); }); };
}

// The limit is needed before the document arrives, because the text handler cuts whatever is
// longer. For the additional text the limit goes to the tooltip and the maxLength property.
void TFormBankDocDlg::ApplyLengthLimits()
{
    m_descriptionLength = LengthSetting(DescriptionLengthSetting());
    const int addLength = LengthSetting(DescriptionAddLengthSetting());
    m_description->setToolTip(PurposeHintStart() + QString::number(m_descriptionLength) + QStringLiteral(" символов)"));
    m_descriptionAdd->setToolTip(QStringLiteral("Дополнительные комментарии (макс. размер ") +
                                 QString::number(addLength) + QStringLiteral(" символов)"));
    m_description->setProperty("maxLength", m_descriptionLength);
    m_descriptionAdd->setProperty("maxLength", addLength);
}

void TFormBankDocDlg::FormShow()
{
    TdlgBaseDetailsDB::FormShow();
}

// The handlers change the document object and end here so that the editors show it. Edits, memos,
// pick lists and check boxes bound to a data source are reloaded, those added by derived cards
// included; unbound ones are skipped, and nothing happens while the head is closed.
void TFormBankDocDlg::ShowHead()
{
    if (!DatasetHead()->Active())
        return;
    for (TqrbDBEdit *edit : findChildren<TqrbDBEdit *>())
        if (edit->Core().DataSource())
            edit->Core().Reload();
    for (TqrbDBMemo *memo : findChildren<TqrbDBMemo *>())
        if (memo->Core().DataSource())
            memo->Core().Reload();
    for (TqrbDBPickEdit *pick : findChildren<TqrbDBPickEdit *>())
        if (pick->Core().DataSource())
            pick->Core().Reload();
    for (TqrbDBCheckEdit *check : findChildren<TqrbDBCheckEdit *>())
        if (check->Core().DataSource())
            check->Core().Reload();
}

// Order matters: limits and pick names are ready before the base opens the document, defaults are
// written after it, and the links are read last, by the ID of the document. Derived cards call
// this and then add their own values.
void TFormBankDocDlg::OpenEditing()
{
    ApplyLengthLimits();
    m_perevod->clear();
    m_perevod->addItems(TpdBankPdDoc::PerevodZaShetNames());
    BeforeOpenDocument();
    TdlgBaseDetailsDB::OpenEditing();
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    const int mode = GetEditMode();
    if (mode == emAdd || mode == emCopy) {
        // A new or copied document takes the next number at once; GiveNumberBack returns it if the
        // card closes unsaved. Format g with 15 digits writes 1234567 in full, where the default 6
        // digits would turn it into an exponent.
        doc->SetNum(QString::number(doc->GetNextNumber(), 'g', 15));
        doc->SetDat(GetDateWork());
        doc->Save();
        MarkModified();
    }
    // Editing an older document fills in a missing payer organisation or Mol as well, but does not
    // replace one already set.
    if (mode != emView) {
        if (doc->OrgCurrentId().isNull())
            doc->SetOrgCurrentId(GetOrgId());
        if (doc->MolId().isNull())
            doc->SetMolId(GetMolId());
    }
    if (mode == emAdd) {
        doc->SetCurrencyId(GetCurrencyId());
        // The first parameter, if there is one, is taken as the ID of the balance article; an
        // empty list or a null ID leaves the article alone.
        const QVariantList parent = GetParamValue().toList();
        if (!parent.isEmpty() && !IDFromValue(parent.first()).isNull())
            doc->SetBalanceArticleId(IDFromValue(parent.first()));
        TFWPtr<TpdOrgBankAccList> accounts(
            TpdOrgBankAccList::CreateByOrgCurrency(Session(), doc->OrgCurrentId(), doc->CurrencyId()));
        // Only a single account is an unambiguous default; with none or several the account is
        // left for the user to choose.
        if (accounts->GetCount() == 1) {
            TpdOrgBankAcc *account = accounts->Item(0);
            doc->SetBankSrcId(account->GetID());
            if (!account->CurrencyId().isNull())
                doc->SetCurrencyId(account->CurrencyId());
        }
        // ValidateInput refuses 0 here, so a new document begins with a value that passes. The
        // cash request hides this field and depends on the default.
        doc->SetPerevodZaShet(1);
    }
    // If the card is opened again, the old list is first released by the grid, then deleted, and
    // only then replaced.
    m_contractsFrame->ShowLinks(nullptr, nullptr);
    delete m_contracts;
    m_contracts = TpdBankDocAndFinContractList::CreateByPdDoc(Session(), doc->GetID());
    m_contractsFrame->ShowLinks(doc, m_contracts);
    TFrameBaseGrid::SetFrameGridReadOnly(m_contractsFrame, IsReadOnly());
    ShowHead();
}

// Keeps account, currency and balance article in step. With an account, currency and article
// follow from it; without one, the first account of the payer in the document's currency is taken.
// Callers change the account first and leave marking and redrawing to this method.
void TFormBankDocDlg::SyncPayerAccount()
{
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    if (!doc->BankSrcId().isNull()) {
        TpdOrgBankAcc *account = doc->BankSrc();
        if (!account->CurrencyId().isNull())
            doc->SetCurrencyId(account->CurrencyId());
        TFWPtr<TpdBankServList> services(CreateBankServListOfAccount(Session(), account->GetID()));
        if (services->GetCount() > 0)
            doc->SetBalanceArticleId(services->Item(0)->BalanceArticleId());
    } else {
        const TObjectID first =
            TpdOrgBankAccList::GetFirstIdByOrgCurrency(Session(), doc->OrgCurrentId(), doc->CurrencyId());
        if (!first.isNull())
            doc->SetBankSrcId(first);
    }
    MarkModified();
    ShowHead();
}

// The payer's accounts in the current currency are offered; SyncPayerAccount then sets what
// depends on the choice.
void TFormBankDocDlg::PayerAccountPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    const QList<TObjectID> ids = BankPickIds(Session(), BookBankAccounts, 2,
                                             QVariantList{IdVariant(doc->OrgCurrentId()), IdVariant(doc->CurrencyId())},
                                             IdVariant(doc->BankSrcId()));
    if (ids.isEmpty())
        return;
    doc->SetBankSrcId(ids.first());
    SyncPayerAccount();
}

// Text equal to the present account is ignored, so merely passing through the field changes
// nothing, and an emptied field does not clear the account. If the resolver returns null,
// SyncPayerAccount falls back to the payer's first account in the currency.
void TFormBankDocDlg::PayerAccountTyped(const QString &text)
{
    TpdBankPdDoc *doc = Document();
    const QString typed = text.trimmed();
    if (!doc || IsReadOnly() || typed.isEmpty() || (!doc->BankSrcId().isNull() && doc->BankSrc()->BankAcc() == typed))
        return;
    const TObjectID id = ResolveReferenceID(Session(), BookBankAccounts, 6,
                                            QVariantList{typed, QString(), IdVariant(doc->OrgCurrentId())},
                                            doc->BankSrcId(), QVariant(), false);
    doc->SetBankSrcId(id);
    SyncPayerAccount();
}

void TFormBankDocDlg::PayerPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    // The setting is the filter for the list of organisations; empty or non-numeric text becomes
    // 0.
    const double filter = GetUserOrConstStr(QStringLiteral("TFormBankDocDlg_OrgCurrentID")).toDouble();
    const QList<TObjectID> ids = BankPickIds(Session(), BookOrgs, 1, filter, IdVariant(doc->OrgCurrentId()));
    if (ids.isEmpty())
        return;
    doc->SetOrgCurrentId(ids.first());
    TFWPtr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrg(Session(), doc->OrgCurrentId()));
    if (accounts->GetCount() == 1)
        doc->SetBankSrcId(accounts->Item(0)->GetID());
    else if (accounts->GetCount() == 0)
        doc->SetBankSrcId(TObjectID());
    MarkModified();
    ShowHead();
}

// Replaces recipient and account together. Exactly one account in the document's currency is taken
// over; with none or several the account is cleared, so one of the previous recipient cannot
// remain.
void TFormBankDocDlg::SetRecipient(TObjectID orgId)
{
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    doc->SetOrgId(orgId);
    TFWPtr<TpdOrgBankAccList> accounts(
        TpdOrgBankAccList::CreateByOrgCurrency(Session(), doc->OrgId(), doc->CurrencyId()));
    doc->SetBankTgtId(accounts->GetCount() == 1 ? accounts->Item(0)->GetID() : TObjectID());
    MarkModified();
    ShowHead();
}

void TFormBankDocDlg::RecipientPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    const QList<TObjectID> ids = BankPickIds(Session(), BookOrgs, 1, RecipientPickerFilter(), IdVariant(doc->OrgId()));
    if (ids.isEmpty())
        return;
    SetRecipient(ids.first());
}

void TFormBankDocDlg::RecipientTyped(const QString &text)
{
    TpdBankPdDoc *doc = Document();
    const QString typed = text.trimmed();
    if (!doc || IsReadOnly() || typed.isEmpty() || (!doc->OrgId().isNull() && doc->Org()->Name() == typed))
        return;
    const TObjectID id = ResolveReferenceID(Session(), BookOrgs, 9, typed, doc->OrgId(), QVariant(), false);
    // The same organisation came back, for instance from a part of its name: the editor gets the
    // full name again and the account stays, which SetRecipient might have cleared.
    if (id == doc->OrgId())
        return ShowHead();
    SetRecipient(id);
}

void TFormBankDocDlg::RecipientAccountPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    // The filter has the same three places as in RecipientAccountTyped, where the first holds the
    // typed number; here it is empty and the recipient narrows the list.
    const QList<TObjectID> ids =
        BankPickIds(Session(), BookBankAccounts, RecipientAccountList(),
                    QVariantList{QString(), QString(), IdVariant(doc->OrgId())}, IdVariant(doc->BankTgtId()));
    if (ids.isEmpty())
        return;
    doc->SetBankTgtId(ids.first());
    MarkModified();
    ShowHead();
}

// The list number comes from RecipientAccountList, as for the pick, so typing and picking search
// the same list.
void TFormBankDocDlg::RecipientAccountTyped(const QString &text)
{
    TpdBankPdDoc *doc = Document();
    const QString typed = text.trimmed();
    if (!doc || IsReadOnly() || typed.isEmpty() || (!doc->BankTgtId().isNull() && doc->BankTgt()->BankAcc() == typed))
        return;
    doc->SetBankTgtId(ResolveReferenceID(Session(), BookBankAccounts, RecipientAccountList(),
                                         QVariantList{typed, QString(), IdVariant(doc->OrgId())}, doc->BankTgtId(),
                                         QVariant(), false));
    MarkModified();
    ShowHead();
}

// The target is passed in as a function, so one method serves the document currency and the
// conversion currency of the currency order. A cancelled pick leaves set uncalled.
void TFormBankDocDlg::PickCurrency(TObjectID current, const std::function<void(TObjectID)> &set)
{
    if (IsReadOnly())
        return;
    const QList<TObjectID> ids = BankPickIds(Session(), BookCurrencies, 0, QVariant(), IdVariant(current));
    if (ids.isEmpty())
        return;
    set(ids.first());
    MarkModified();
    ShowHead();
}

void TFormBankDocDlg::OpenBankCard(TObjectID bankId)
{
    // The bank's card may change what the document shows of it.
    EditReferenceRecordByID(Session(), BookBanks, bankId);
    ShowHead();
}

void TFormBankDocDlg::PayerBankExecute()
{
    TpdBankPdDoc *doc = Document();
    if (doc && !doc->BankSrcId().isNull())
        OpenBankCard(doc->BankSrc()->BankId());
}

void TFormBankDocDlg::RecipientBankExecute()
{
    TpdBankPdDoc *doc = Document();
    if (doc && !doc->BankTgtId().isNull())
        OpenBankCard(doc->BankTgt()->BankId());
}

// Offers the payer's accounts, as the commission is charged to one of them.
void TFormBankDocDlg::CommissionAccountPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    const QList<TObjectID> ids =
        BankPickIds(Session(), BookBankAccounts, 1, IdVariant(doc->OrgCurrentId()), IdVariant(doc->AccTransferId()));
    if (ids.isEmpty())
        return;
    doc->SetAccTransferId(ids.first());
    MarkModified();
    ShowHead();
}

// The document keeps the text of the foundation and not a reference: KeyField is name, so the
// picker returns names. BankPickIds cannot be used here, as it turns results into IDs.
void TFormBankDocDlg::FoundationPicked()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly())
        return;
    TSelectParams params;
    params.Session = Session();
    params.KeyField = QStringLiteral("name");
    if (!SelectFromReferenceBook(BookFoundations, params))
        return;
    // A list result gives its first entry, and an empty list an invalid value that becomes empty
    // text.
    const QVariant picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue;
    doc->SetFoundation(picked.toString());
    MarkModified();
    ShowHead();
}

// Column 0 holds the parameter name and, under UserRole, the ID of the value record that
// RecipientParamEdited needs to write a change back. Column 1 holds the value.
void TFormBankDocDlg::FillParams(QTableWidget *table, TObjectID orgId, bool editable)
{
    // Filling cells emits cellChanged as typing does; the flag keeps RecipientParamEdited from
    // saving values that were only just read.
    m_fillingParams = true;
    table->setRowCount(0);
    if (!orgId.isNull()) {
        TFWPtr<TpdOrgParamsValuesList> values(ListBySQLFile<TpdOrgParamsValuesList>(
            Session(), TpdOrgParamsValues::Class(), QStringLiteral("CreateByOrgID"),
            {{QStringLiteral("OrgId"), IdVariant(orgId)}}, true));
        table->setRowCount(values->GetCount());
        for (int i = 0; i < values->GetCount(); ++i) {
            TpdOrgParamsValues *value = values->Item(i);
            auto *name =
                new QTableWidgetItem(value->OrgParamsId().isNull() ? QString() : value->OrgParams()->NameRus());
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            name->setData(Qt::UserRole, IdVariant(value->GetID()));
            auto *text = new QTableWidgetItem(value->Fvalue());
            if (!editable)
                text->setFlags(text->flags() & ~Qt::ItemIsEditable);
            table->setItem(i, 0, name);
            table->setItem(i, 1, text);
        }
    }
    m_fillingParams = false;
}

void TFormBankDocDlg::RefreshParams()
{
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    // Only the recipient's values can be edited, and only in an editable card; the payer's are for
    // viewing.
    FillParams(m_payerParams, doc->OrgCurrentId(), false);
    FillParams(m_recipientParams, doc->OrgId(), !IsReadOnly());
}

// An edited value goes straight to the organisation's own parameter record and not into the
// payment document. Changes in the name column are ignored.
void TFormBankDocDlg::RecipientParamEdited(int row, int column)
{
    if (m_fillingParams || column != 1)
        return;
    const TObjectID id = IDFromValue(m_recipientParams->item(row, 0)->data(Qt::UserRole));
    TFWPtr<TpdOrgParamsValues> value(TPDObject::CreateById<TpdOrgParamsValues>(Session(), id));
    value->SetFvalue(m_recipientParams->item(row, 1)->text());
    value->Save();
    MarkModified();
}

bool TFormBankDocDlg::ValidateInput()
{
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return false;
    if (doc->NumberExists(doc->Num(), doc->Dat()))
        FormMessage(QStringLiteral("Ошибка"), QString::fromUtf8(DuplicateNumberText), TMsgKind::Error);
    // Zero means the bearer of the transfer costs was not chosen, and saving stops here.
    if (doc->PerevodZaShet() == 0) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Необходимо указать 'Расходы по переводу'"),
                    TMsgKind::Error);
        return false;
    }
    return TdlgBaseDetailsDB::ValidateInput();
}

// Cleans up the contract rows before the base class applies the changes: posts a row still being
// typed, removes links without a contract, then returns the grid to the row it stood on.
bool TFormBankDocDlg::ApplyChanges()
{
    if (m_contracts) {
        TPDListDataset *rows = m_contractsFrame->Dataset();
        if (rows->Active() && rows->IsEditing())
            rows->Post();
        const TObjectID current = m_contractsFrame->CurrentID();
        // A link without a contract is dropped.
        rows->DisableControls();
        // The guard switches the controls on again when the block ends, also after an exception,
        // so the grid cannot stay frozen.
        auto enable = qScopeGuard([rows] { rows->EnableControls(); });
        // Runs from the end, so that a removed link does not shift the ones still to be checked.
        for (int i = m_contracts->GetCount() - 1; i >= 0; --i) {
            TpdBankDocAndFinContract *link = m_contracts->Item(i);
            if (link->ContractId().isNull()) {
                link->Delete();
                link->Free();
            }
        }
        // The links were removed directly and not through the dataset, so it reads the list again
        // before the row is located.
        if (rows->Active())
            rows->Refresh();
        m_contractsFrame->LocateID(current);
    }
    return TdlgBaseDetailsDB::ApplyChanges();
}

// Needs an editable card, a current link and the user's consent; once a row is dropped or deleted,
// LinesChanged marks the document.
void TFormBankDocDlg::DeleteContractExecute()
{
    if (IsReadOnly() || !m_contractsFrame->CurrentLink())
        return;
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить договор?"), TMsgKind::Confirmation, mbYes | mbNo) !=
        mrYes)
        return;
    TPDListDataset *rows = m_contractsFrame->Dataset();
    // A row being typed is dropped as it stands; a stored one goes from the database.
    if (rows->IsEditing() && rows->State() == TDataSetState::Insert)
        rows->Cancel();
    else {
        // An edit of a stored row is given up before the delete, as its half-typed values are of
        // no further use.
        if (rows->IsEditing())
            rows->Cancel();
        rows->Delete();
    }
    LinesChanged();
}

void TFormBankDocDlg::LinesChanged()
{
    // The lines are stored with the document: it counts as changed, so that
    // OK keeps them and Cancel takes them back.
    if (TpdBankPdDoc *doc = Document())
        doc->SetModified(true);
    MarkModified();
}

// The first press during a row edit only takes back that row; the next one closes the card with
// erCancelled, and the finished signal then leads to GiveNumberBack.
void TFormBankDocDlg::CancelExecute()
{
    TPDListDataset *rows = m_contractsFrame->Dataset();
    if (rows->Active() && rows->IsEditing()) {
        rows->Cancel();
        return;
    }
    done(erCancelled);
}

// Returns the number only for a new or copied document that was neither saved nor committed and
// has a process. If number 125 was taken on opening, Cancel gives it back, while Cancel after
// Ctrl+S keeps it, as m_committed is set.
void TFormBankDocDlg::GiveNumberBack(int result)
{
    const int mode = GetEditMode();
    TpdBankPdDoc *doc = Document();
    if (result == erSaved || m_committed || (mode != emAdd && mode != emCopy) || !doc ||
        doc->FlowProcessInID().isNull())
        return;
    // Another give-back of the same number (the process's own) finds the
    // sequence moved on and changes nothing.
    doc->ReleaseNumber();
}

QVariant TFormBankDocDlg::RecipientPickerFilter() const
{
    // The base card passes the setting as a number; the currency order has its own version, which
    // passes it as text.
    return GetUserOrConstStr(QStringLiteral("TFormBankDocDlg_OrgID")).toDouble();
}

// Saves without closing the card. Validation and the clean-up of the contract rows come first, and
// a refusal by either ends here, before the save and the commit.
void TFormBankDocDlg::SaveExecute()
{
    TpdBankPdDoc *doc = Document();
    if (!doc || IsReadOnly() || !ValidateInput() || !ApplyChanges())
        return;
    doc->Save();
    // Comes before m_committed is set: if the commit throws, closing the card can still give the
    // number back.
    Session()->Commit();
    // The committed document keeps its number whatever closes the card.
    m_committed = true;
    if (TParamsEdit *params = EditParams())
        params->DialogSaved = true;
    // The head goes back into edit mode, as the card stays open for further changes.
    DatasetHead()->Edit();
    ShowHead();
    FormMessage(QStringLiteral("Информация"), QStringLiteral("Документ сохранен."));
}

// RunCheckAllSql comes first, then unsaved changes are offered for saving. Answering No still
// prints, from the working document as it stands; a failed validation prints nothing.
void TFormBankDocDlg::PrintExecute()
{
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    doc->RunCheckAllSql();
    if (!IsReadOnly() && IsModified()) {
        if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Сохранить изменения в документе?"),
                    TMsgKind::Confirmation, mbYes | mbNo) == mrYes) {
            if (!ValidateInput() || !ApplyChanges())
                return;
            MarkModified();
            DatasetHead()->Edit();
        }
    }
    PrintFlowDoc(doc, false, false, QVariant(), TObjectID(), 0);
}

// --- the currency order ---

TFormBankDocCurrDlg::TFormBankDocCurrDlg(QWidget *owner) : TFormBankDocDlg(owner)
{
    // Reshapes the finished base card: the VAT group and four payment fields are hidden, and
    // currency, correspondent account, conversion, extra data and passport parts are added. Edits
    // are only hidden, not removed, so base code that reaches them still works.
    setObjectName(QStringLiteral("FormBankDocCurrDlg"));
    setWindowTitle(Caption());
    NdsGroup()->hide();
    for (const char *name : {"edNumPlat", "edKodPlat", "edTermPlat", "edUnnThird"})
        if (auto *edit = findChild<QWidget *>(QString::fromLatin1(name))) {
            edit->hide();
            // The label is a separate widget in the form layout and has to be hidden along with
            // its edit.
            if (auto *label = static_cast<QFormLayout *>(edit->parentWidget()->layout())->labelForField(edit))
                label->hide();
        }
    auto *payer = PayerPage();
    auto *currency = new QWidget(payer);
    new QFormLayout(currency);
    payer->layout()->addWidget(currency);
    const auto pickEdit = [&](const QString &name, const QString &caption, const QString &field) {
        auto *edit = new TqrbcxDBPickEdit(currency);
        edit->setObjectName(name);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        static_cast<QFormLayout *>(currency->layout())->addRow(caption, edit);
        return edit;
    };
    m_language = pickEdit(QStringLiteral("edDocLangName"), QStringLiteral("Язык"), QStringLiteral("DocLangName"));
    m_docType = pickEdit(QStringLiteral("edDocTypeName"), QStringLiteral("Тип"), QStringLiteral("DocTypeName"));
    m_dispatch = new QComboBox(currency);
    m_dispatch->setObjectName(QStringLiteral("cbVidPlat"));
    m_dispatch->addItems({QStringLiteral("почта"), QStringLiteral("телеграф"), QStringLiteral("электронно")});
    static_cast<QFormLayout *>(currency->layout())->addRow(QStringLiteral("Вид платежа"), m_dispatch);
    // The combo index is one less than the stored value: index 0 is stored as 1, index 2 as 3. The
    // activated signal comes from the user alone, so setting the index in OpenEditing does not
    // mark the document as changed.
    connect(m_dispatch, &QComboBox::activated, this, [this](int index) {
        if (TpdBankPdDoc *doc = Document()) {
            doc->SetVidPlat(index + 1);
            MarkModified();
        }
    });
    AddEdit(currency, QStringLiteral("edSrcBankCountry"), QStringLiteral("Код страны"),
            QStringLiteral("BankSrc.Bank.Country.Kod"), true);
    AddEdit(currency, QStringLiteral("edOrgCountry"), QStringLiteral("Код страны"), QStringLiteral("Org.Country.Kod"),
            true);
    AddEdit(currency, QStringLiteral("edTgtBankCountry"), QStringLiteral("Код страны"),
            QStringLiteral("BankTgt.Bank.Country.Kod"), true);
    AddEdit(currency, QStringLiteral("edTgtBankSwift"), QStringLiteral("SWIFT"), QStringLiteral("BankTgt.Bank.Swift"),
            true);

    auto *corr = new QGroupBox(QStringLiteral("Корреспондентский счет"), payer);
    corr->setObjectName(QStringLiteral("gbCorr"));
    new QFormLayout(corr);
    payer->layout()->addWidget(corr);
    auto *corrAcc = AddButtonEdit(corr, QStringLiteral("edBankAccCorrAccCorr"), QStringLiteral("Счет"),
                                  QStringLiteral("BankAccCorr.AccCorr"));
    for (QAction *button : corrAcc->Buttons())
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { CorrAccountPicked(); }); });
    corrAcc->OnExit() = [this, corrAcc](QObject *) { Guarded([&] { CorrAccountTyped(corrAcc->text()); }); };
    auto *corrBank =
        AddButtonEdit(corr, QStringLiteral("edCorrBankName"), QStringLiteral("Корреспондент банка получателя"),
                      QStringLiteral("BankAccCorr.BankCorr.NameEng"));
    for (QAction *button : corrBank->Buttons())
        connect(button, &QAction::triggered, this, [this] {
            Guarded([this] {
                TpdBankPdDocCur *order = Order();
                // The correspondent bank is reached through the account, so there is nothing to
                // open until an account is chosen.
                if (order && !order->BankAccCorrID().isNull())
                    OpenBankCard(order->BankAccCorr()->BankCorrID());
            });
        });

    auto *konv = new QGroupBox(QStringLiteral("Конверсия"), payer);
    konv->setObjectName(QStringLiteral("gbKonv"));
    new QFormLayout(konv);
    payer->layout()->addWidget(konv);
    auto *konvCurrency = AddButtonEdit(konv, QStringLiteral("edCurrencyKonv"), QStringLiteral("Валюта"),
                                       QStringLiteral("CurrencyKonv.Kod"));
    for (QAction *button : konvCurrency->Buttons())
        connect(button, &QAction::triggered, this, [this] {
            Guarded([this] {
                if (TpdBankPdDocCur *order = Order())
                    PickCurrency(order->CurrencyKonvID(), [order](TObjectID id) { order->SetCurrencyKonvID(id); });
            });
        });
    AddEdit(konv, QStringLiteral("edKursKonv"), QStringLiteral("Курс"), QStringLiteral("KursKonv"));
    AddEdit(konv, QStringLiteral("edPSumKonv"), QStringLiteral("Сумма"), QStringLiteral("PSumKonv"));

    auto *extra = new QWidget(PurposePages());
    extra->setObjectName(QStringLiteral("tsExtra"));
    new QFormLayout(extra);
    PurposePages()->addTab(extra, QStringLiteral("Дополнительно"));
    AddEdit(extra, QStringLiteral("edInfo1"), QStringLiteral("Номер и дата таможенной декларации"),
            QStringLiteral("Info1"));
    AddEdit(extra, QStringLiteral("edInfo6"), QStringLiteral("Дата и номер разрешения"), QStringLiteral("Info6"));
    auto *codes = new QGroupBox(QStringLiteral("Коды"), extra);
    codes->setObjectName(QStringLiteral("gbCodes"));
    new QFormLayout(codes);
    static_cast<QFormLayout *>(extra->layout())->addRow(codes);
    AddEdit(codes, QStringLiteral("edInfo2"), QStringLiteral("Страны рег.пост."), QStringLiteral("Info2"))
        ->setToolTip(QStringLiteral("Код страны нерезидента - контрагента по договору"));
    AddEdit(codes, QStringLiteral("edInfo8"), QStringLiteral("В/э платежа"), QStringLiteral("Info8"));
    AddEdit(codes, QStringLiteral("edInfo3"), QStringLiteral("Вал. договора"), QStringLiteral("Info3"));
    AddEdit(codes, QStringLiteral("edKodVO"), QStringLiteral("VO"), QStringLiteral("KodVO"));
    // SelectFieldName is left out here, as its SQL depends on the server; OpenEditing sets it from
    // the session.
    const auto nsiEdit = [&](const QString &name, const QString &caption, const QString &field, const char *kind) {
        auto *edit = new TqrbcxDBNsiEdit(extra);
        edit->setObjectName(name);
        edit->SetDataSource(DatasetHead());
        edit->SelectFieldID = field;
        edit->SelectPDClass = QStringLiteral("TpdFormBaseNsi");
        // The kind is a constant of the program, never typed text.
        edit->SelectFilter = QStringLiteral("table_name = '") + QString::fromLatin1(kind) + QLatin1Char('\'');
        static_cast<QFormLayout *>(extra->layout())->addRow(caption, edit);
        return edit;
    };
    m_paymentCode = nsiEdit(QStringLiteral("edBaseNsiPaymenCode"), QStringLiteral("Признак оплаты"),
                            QStringLiteral("BaseNsiPaymenCodeID"), "BANK_DOC_PAYMENT_CODE");
    m_rgCode = nsiEdit(QStringLiteral("edBaseNsiRgCode"), QStringLiteral("Код поступления товаров"),
                       QStringLiteral("BaseNsiRgCodeID"), "BANK_DOC_RG_CODE");

    m_details = new TFrameDocCurDetails(PurposePages());
    // Stored passport lines mark the document as changed, just as contract rows do.
    m_details->ParentRefresh = [this](QObject *) { LinesChanged(); };
    PurposePages()->addTab(m_details, QStringLiteral("Паспорт сделки"));
}

// Null when the working copy is not a currency document; the correspondent account, conversion and
// passport lines are reached through this class.
TpdBankPdDocCur *TFormBankDocCurrDlg::Order() const
{
    return dynamic_cast<TpdBankPdDocCur *>(WorkingCopy());
}

void TFormBankDocCurrDlg::OpenEditing()
{
    // Both code editors get their SQL expression before the base opens the head.
    const QString expression = BankNsiCodeNameExpression(GetSession());
    m_paymentCode->SelectFieldName = expression;
    m_rgCode->SelectFieldName = expression;
    TFormBankDocDlg::OpenEditing();
    TpdBankPdDocCur *order = Order();
    if (!order)
        return;
    // A new order starts with 3, the last entry of the dispatch list.
    if (GetEditMode() == emAdd)
        order->SetVidPlat(3);
    // These lists are filled after the base has already shown the head, which is why ShowHead runs
    // again at the end.
    m_language->clear();
    m_language->addItems(TpdBankPdDocCur::DocLangNames());
    m_docType->clear();
    m_docType->addItems(TpdBankPdDocCur::DocTypeNames());
    // A stored 0 gives index -1, and the combo then shows no choice.
    m_dispatch->setCurrentIndex(int(order->VidPlat()) - 1);
    m_details->ShowOrder(order);
    for (TqrbDBNsiEdit *edit : {m_paymentCode, m_rgCode}) {
        // Read in the card's own session: the codes of the kind, shown with their names.
        std::unique_ptr<TSQLQuery> rows = GetSession()->CreateQuery();
        GetSession()->ExecuteSQL(rows.get(),
                                 NsiEditListSQL(NsiTableOf(GetSession(), edit->SelectPDClass), edit->SelectFieldName,
                                                edit->SelectFilter, QString()),
                                 nullptr, nullptr);
        edit->FillItems(rows.get(), DatasetHead());
    }
    ShowHead();
}

QVariant TFormBankDocCurrDlg::RecipientPickerFilter() const
{
    return GetUserOrConstStr(QStringLiteral("TFormBankDocCurrDlg_OrgID"));
}

void TFormBankDocCurrDlg::FormShow()
{
    // The base is shown first, then the number gets the focus if the card is not opened for
    // viewing.
    TFormBankDocDlg::FormShow();
    if (GetEditMode() != emView)
        if (auto *num = findChild<QWidget *>(QStringLiteral("edNum")))
            num->setFocus();
}

void TFormBankDocCurrDlg::CorrAccountPicked()
{
    TpdBankPdDocCur *order = Order();
    if (!order || IsReadOnly())
        return;
    // The list is narrowed to the bank of the recipient's account; with no account yet a null ID
    // is passed.
    const TObjectID bank = order->BankTgtId().isNull() ? TObjectID() : order->BankTgt()->BankId();
    const QList<TObjectID> ids = BankPickIds(GetSession(), BookCorrAccounts, 2, IdVariant(bank));
    if (ids.isEmpty())
        return;
    order->SetBankAccCorrID(ids.first());
    MarkModified();
    ShowHead();
}

// Resolves typed text within the recipient's bank. An unchanged or empty text is ignored, so
// leaving the field does not by itself alter the order.
void TFormBankDocCurrDlg::CorrAccountTyped(const QString &text)
{
    TpdBankPdDocCur *order = Order();
    const QString typed = text.trimmed();
    if (!order || IsReadOnly() || typed.isEmpty() ||
        (!order->BankAccCorrID().isNull() && order->BankAccCorr()->AccCorr() == typed))
        return;
    const TObjectID bank = order->BankTgtId().isNull() ? TObjectID() : order->BankTgt()->BankId();
    order->SetBankAccCorrID(ResolveReferenceID(GetSession(), BookCorrAccounts, 1, QVariantList{typed, IdVariant(bank)},
                                               order->BankAccCorrID(), QVariant(), false));
    MarkModified();
    ShowHead();
}

// --- the payment request ---

TFormBankDocDlgTr::TFormBankDocDlgTr(QWidget *owner) : TFormBankDocDlg(owner)
{
    // Turns the base card into a payment request: the first tab is renamed, the urgent mark and
    // VAT are hidden, and a choice of acceptance is added to the extra page.
    setObjectName(QStringLiteral("FormBankDocDlgTr"));
    setWindowTitle(Caption());
    Pages()->setTabText(0, QStringLiteral("Получатель"));
    ExpressEdit()->hide();
    NdsGroup()->hide();
    m_accept = new QComboBox(ExtraPage());
    m_accept->setObjectName(QStringLiteral("cbAcept"));
    m_accept->addItems({QStringLiteral("предварительный акцепт"), QStringLiteral("последующий акцепт"),
                        QStringLiteral("без акцепта")});
    static_cast<QFormLayout *>(ExtraPage()->layout())->addRow(QStringLiteral("Акцепт"), m_accept);
    connect(m_accept, &QComboBox::activated, this, [this](int index) { AcceptChanged(index); });
}

void TFormBankDocDlgTr::OpenEditing()
{
    TFormBankDocDlg::OpenEditing();
    TpdBankPdDoc *doc = Document();
    if (!doc)
        return;
    // The index equals the stored value here, 0 to 2, without the shift by one used for VidPlat.
    m_accept->setCurrentIndex(doc->TypeAkcept());
    if (GetEditMode() == emCopy && !doc->BankReestrID().isNull()) {
        // A copy is in no register.
        doc->SetBankReestrID(TObjectID());
        doc->SetInfoText(QString());
        // The base OpenEditing has already saved the copy, so the cleared values are saved as
        // well.
        doc->Save();
    }
}

void TFormBankDocDlgTr::AcceptChanged(int index)
{
    TpdBankPdDoc *doc = Document();
    // An index outside 0 to 2, such as -1 for no choice, is not stored.
    if (!doc || index < 0 || index > 2)
        return;
    doc->SetTypeAkcept(index);
    MarkModified();
}

// --- the request for cash ---

TFormBankDocRequestDlg::TFormBankDocRequestDlg(QWidget *owner) : TFormBankDocDlg(owner)
{
    // A request for cash shows no recipient and no contracts. The tabs are removed from view, but
    // removeTab does not delete their widgets, so base methods that fill the parameter table and
    // the contract grid keep working on them.
    setObjectName(QStringLiteral("FormBankDocRequestDlg"));
    setWindowTitle(Caption());
    RecipientGroup()->hide();
    Pages()->removeTab(Pages()->indexOf(RecipientParamsPage()));
    PurposePages()->setTabText(0, QStringLiteral("Назначение операции"));
    PurposePages()->removeTab(PurposePages()->indexOf(ContractsFrame()));
    // Both panels must exist, as hide is called without a check; pnPlat is found by the name the
    // base gave it.
    for (QWidget *panel : {findChild<QWidget *>(QStringLiteral("pnPlat")), ExtraPage()})
        panel->hide();
    m_employee = new QGroupBox(QStringLiteral("Фамилия сотрудника"), PayerPage());
    m_employee->setObjectName(QStringLiteral("gbEmployee"));
    new QFormLayout(m_employee);
    PayerPage()->layout()->addWidget(m_employee);
    auto *employee = AddButtonEdit(m_employee, QStringLiteral("edMolCur"), QStringLiteral("Сотрудник"),
                                   QStringLiteral("MolCur.Name"));
    for (QAction *button : employee->Buttons())
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { EmployeePicked(); }); });
    AddEdit(m_employee, QStringLiteral("edDocIssue"), QStringLiteral("Кем выдан"),
            QStringLiteral("MolCur.People.DocIssue"), true);
    AddEdit(m_employee, QStringLiteral("edDocType"), QStringLiteral("Тип"), QStringLiteral("MolCur.People.DocType"),
            true);
    AddEdit(m_employee, QStringLiteral("edPassport"), QStringLiteral("№"), QStringLiteral("MolCur.People.Passport"),
            true);
    AddEdit(m_employee, QStringLiteral("edDocDat"), QStringLiteral("Дата выдачи"),
            QStringLiteral("MolCur.People.DocDat"), true);
    // Together with the label that follows, this reads as a number of sheets. The currency order
    // shows the same field Info6 as the date and number of a permit.
    AddEdit(m_employee, QStringLiteral("edInfo6"), QStringLiteral("На"), QStringLiteral("Info6"));
    static_cast<QFormLayout *>(m_employee->layout())->addRow(new QLabel(QStringLiteral("листах"), m_employee));
    AddEdit(m_employee, QStringLiteral("edInfo5"), QStringLiteral("Приложение"), QStringLiteral("Info5"));
}

void TFormBankDocRequestDlg::EmployeePicked()
{
    // The employee is set through the currency document class, which the request for cash uses
    // too; with another class the pick does nothing.
    auto *request = dynamic_cast<TpdBankPdDocCur *>(Document());
    if (!request || IsReadOnly())
        return;
    const QList<TObjectID> ids = BankPickIds(Session(), BookEmployees, 0, QVariant(), IdVariant(request->MolCurId()));
    if (ids.isEmpty())
        return;
    // Set on the document, not through a refresh of the head: the card
    // must still know the document changed when OK is pressed.
    request->SetMolCurId(ids.first());
    MarkModified();
    ShowHead();
}

void RegisterBankDocDialogs()
{
    const struct
    {
        const TFormClass &form;
        QString caption;
    } dialogs[] = {{TFormBankDocDlg::Class(), TFormBankDocDlg::Caption()},
                   {TFormBankDocCurrDlg::Class(), TFormBankDocCurrDlg::Caption()},
                   {TFormBankDocDlgTr::Class(), TFormBankDocDlgTr::Caption()},
                   {TFormBankDocRequestDlg::Class(), TFormBankDocRequestDlg::Caption()}};
    // A class name already registered is left alone, so calling this twice adds nothing and an
    // earlier registration wins.
    for (const auto &d : dialogs)
        if (!FindDocDialogForm(d.form.ClassName(), true))
            RegisterDocDialogForm(d.form, d.caption);
}
