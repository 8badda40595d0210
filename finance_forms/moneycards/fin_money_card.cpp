/*
 * Implements the card that edits a money document: a head of bound editors, a grid of payment
 * lines, and the commands that spread the document's sum over those lines. OpenEditing prepares
 * the document and shows it; line commands change a line and then call ReloadLines, which also
 * refreshes the sum not yet distributed. Saving goes through ValidateInput and ApplyChanges, and a
 * successful save stores the defaults for the next new document. The cards for transfers, several
 * currencies, bank statements and bank accounts derive from this one, add rows or columns, and
 * extend its virtual steps. A few free functions hold the head commands that the cash cards share.
 */
#include "moneycards/fin_money_card.h"
#include "moneydoc/fin_money_columns.h"
#include "moneycards/fin_money_card_parts.h"

#include "books/fin_common.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "rs_storage.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "sql/sql_object.h"
#include "staff/ref_pdr.h"
#include "sql/sql_file_list.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <cmath>

// GiveStoredDefaults reads these keys and StoreDefaults writes them. The payment way is kept as an
// integer and the other three as identifier text, so both methods must treat a key in the same
// way.
const QString TFormFinMoneyDoc2OrgDlg::KeyTypeOpl = QStringLiteral("\\Config\\TypeOpl");
const QString TFormFinMoneyDoc2OrgDlg::KeyFinBalanceKod = QStringLiteral("\\Config\\FinBalanceKod");
const QString TFormFinMoneyDoc2OrgDlg::KeyFinBalanceMolKod = QStringLiteral("\\Config\\FinBalanceMolKod");
const QString TFormFinMoneyDoc2OrgDlg::KeyFinArticleID = QStringLiteral("\\Config\\FinArticleID");

namespace {

// Reference book numbers, given to the editors as SelectTreeNum and to SelectFromReferenceBook.
constexpr int CardBookOrg = 6001;
constexpr int CardBookCurrency = 6009;
constexpr int CardBookEmployes = 6038;
constexpr int CardBookMol = 6039;
constexpr int CardBookBankAcc = 6046;
constexpr int CardBookLedger = 12002;
constexpr int CardBookContract = 12003;
constexpr int CardBookFoundation = 12014;
constexpr int CardBookArticle = 12015;
// Equal to TFormFinDebt::GetTreeID, so this book is the debt table and its list numbers are the
// cases of CreateDebtList.
constexpr int CardBookDebts = 12032;
constexpr int CardBookDocAnalytics = 12039;
constexpr int CardBookMoneyDocs = 12058;
// The contracts book's lists: by an organisation, by a filter array led by it.
constexpr int CardContractsOfOrgList = 2;
constexpr int CardContractsByFilterList = 3;

// The captions are also lookup keys: ApplyBalanceMode finds these bands by them, so creating and
// hiding must use the same text.
const QString CardBandDebt = QStringLiteral("Оплачиваемый документ");
const QString CardBandSaldo = QStringLiteral("Сальдо по операции");

// Brings a single key and a list of keys to one form. Null identifiers are dropped, while order
// and duplicates stay: 12, null, 15 gives 12 and 15, and callers may take first() once the list is
// not empty.
QList<TObjectID> CardPickedIds(const QVariant &value)
{
    QList<TObjectID> ids;
    const QVariantList values = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (const QVariant &item : values) {
        const TObjectID id = IDFromValue(item);
        if (!id.isNull())
            ids << id;
    }
    return ids;
}

} // namespace

// --- building ---

TFormFinMoneyDoc2OrgDlg::TFormFinMoneyDoc2OrgDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Расчёты в валюте операции"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    BuildHead();
    BuildLineColumns();
    // The debt's and the account's columns read through those records.
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdFinMoneyLine2Org::staticMetaObject, Grid());

    m_new = new QPushButton(QStringLiteral("Новый"), ButtonPanel());
    m_new->setObjectName(QStringLiteral("btNew"));
    // In a dialog Qt makes push buttons auto-default, and Enter in an editor could then press this
    // one.
    m_new->setAutoDefault(false);
    if (auto *buttons = qobject_cast<QBoxLayout *>(ButtonPanel()->layout()))
        buttons->insertWidget(0, m_new);
    auto *next = new QAction(QStringLiteral("Новый"), this);
    next->setObjectName(QStringLiteral("aNewDoc"));
    next->setShortcut(QKeySequence(Qt::Key_PageDown));
    next->setShortcutContext(Qt::WindowShortcut);
    addAction(next);
    connect(next, &QAction::triggered, this, [this] { Guarded([this] { NewDocumentExecute(); }); });
    // The button only triggers the action, so a click and PageDown take the same guarded path.
    connect(m_new, &QPushButton::clicked, next, &QAction::trigger);

    // The action has no caption and is put in no menu here; the key combination is its way in. It
    // shows or hides the cbX box, which starts hidden.
    auto *toggleX = new QAction(this);
    toggleX->setObjectName(QStringLiteral("aToggleX"));
    toggleX->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    toggleX->setShortcutContext(Qt::WindowShortcut);
    addAction(toggleX);
    connect(toggleX, &QAction::triggered, this, [this] { Guarded([this] { ToggleXExecute(); }); });

    m_prepay = new QAction(QStringLiteral("Разнести предоплату"), this);
    m_prepay->setObjectName(QStringLiteral("aDistributePrepay"));
    if (MainMenu())
        MainMenu()->addAction(m_prepay);
    connect(m_prepay, &QAction::triggered, this, [this] { Guarded([this] { DistributePrepayExecute(); }); });

    // The grid's button columns: the debt, the contracts, the article and the account.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        Guarded([this, column] {
            // The column is recognised by its field and not by its index, so moving or adding
            // columns does not redirect a button. Fields not listed are ignored here, which lets a
            // derived card connect a handler of its own for another column.
            const QString field = Grid()->Column(column).FieldName;
            if (field == QLatin1String("MoneyControl.FlowProcessIn.Name"))
                PickDebts();
            else if (field == QLatin1String("ContractName"))
                PickLineContract(false);
            else if (field == QLatin1String("EnclosureName"))
                PickLineContract(true);
            else if (field == QLatin1String("FinArticleShortName"))
                PickLineArticle();
            else if (field == QLatin1String("FinBalance.Kod"))
                PickLineAccount();
        });
    });
    // Connected after the base's own handler, so that when the base reports
    // the grid entered this still holds the widget the focus came from.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { m_focusBefore = now; });
}

// Adds a head row whose editor shows shownField while the picked identifier goes into idField. The
// object name matters as well: derived cards find edOrg and edOrgSobstv by it to change their
// button or caption.
TqrbDBButtonEdit *TFormFinMoneyDoc2OrgDlg::AddBookRow(const QString &name, const QString &caption,
                                                      const QString &shownField, const QString &idField, int bookNum,
                                                      int listNum)
{
    auto *editor = new TqrbcxDBButtonEdit(PanelHead());
    editor->setObjectName(name);
    editor->SelectTreeNum = bookNum;
    editor->SelectPDListNum = listNum;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(shownField);
    AddHeadRow(caption, editor);
    return editor;
}

TqrbDBEdit *TFormFinMoneyDoc2OrgDlg::AddTextRow(const QString &name, const QString &caption, const QString &field,
                                                bool readOnly)
{
    auto *editor = new TqrbcxDBEdit(PanelHead());
    editor->setObjectName(name);
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(field);
    editor->SetReadOnly(readOnly);
    AddHeadRow(caption, editor);
    return editor;
}

void TFormFinMoneyDoc2OrgDlg::BuildHead()
{
    m_psum = AddTextRow(QStringLiteral("edPsum"), QStringLiteral("Сумма"), QStringLiteral("Psum"));
    // The sum is one side of the undistributed rest, so leaving the editor recalculates it.
    RunAfterExitOf(m_psum, [this] { RecalcRest(); });
    m_org = AddBookRow(QStringLiteral("edOrg"), QStringLiteral("Клиент"), QStringLiteral("Org.Name"),
                       QStringLiteral("OrgId"), CardBookOrg);
    // The second button opens the organisation's card.
    QAction *orgCard = m_org->AddButton(QStringLiteral("Карточка организации"));
    connect(orgCard, &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdFinMoneyDoc2 *doc = MoneyDoc();
            // Without a counterparty there is no card to open; an unregistered card form likewise
            // does nothing.
            if (!doc || doc->OrgId().isNull())
                return;
            if (const TFormClass *card = FindDialogForm(QStringLiteral("TFormOrgDlg"), true))
                ReferenceFormServices().ExecuteEditDialog(*card, doc->Org(), 1, QVariant());
        });
    });
    // Runs whenever the editor is left, even if nothing was typed; TypeMoneyDocCounterparty
    // compares the names and does nothing for an unchanged one.
    m_org->OnExit() = [this](QObject *) { Guarded([this] { CounterpartyTyped(m_org->text()); }); };
    AddBookRow(QStringLiteral("edCurrency"), QStringLiteral("Вал"), QStringLiteral("Currency.Kod"),
               QStringLiteral("CurrencyId"), CardBookCurrency);
    AddBookRow(QStringLiteral("edOrgSobstv"), QStringLiteral("Касса"), QStringLiteral("OrgSobstv.Name"),
               QStringLiteral("OrgSobstvID"), CardBookOrg, 2);
    m_article = AddBookRow(QStringLiteral("edFinArticle"), QStringLiteral("Фин.ст."),
                           QStringLiteral("FinArticle.ShortName"), QStringLiteral("FinArticleID"), CardBookArticle);
    m_article->OnExit() = [this](QObject *) { Guarded([this] { ArticleTyped(m_article->text()); }); };
    // The article stands outside the accountant's group but belongs to the same set of controls,
    // which KeepControlEditable passes on when it decides what may still be edited.
    m_accountingControls << m_article;
    auto *typeOpl = new TqrbcxDBEdit(PanelHead());
    typeOpl->setObjectName(QStringLiteral("edTypeOpl"));
    typeOpl->SetDataSource(DatasetHead());
    typeOpl->SetDataField(QStringLiteral("TypeOpl"));
    AddHeadRow(QStringLiteral("Тип"), typeOpl);
    AddTextRow(QStringLiteral("edCourse"), QStringLiteral("Курс"), QStringLiteral("Course"));
    AddBookRow(QStringLiteral("edMolTgt"), QStringLiteral("Кассир"), QStringLiteral("MolTgt.Name"),
               QStringLiteral("MolTgtId"), CardBookMol, 2);

    m_balance = new QCheckBox(QStringLiteral("Баланс"), PanelHead());
    m_balance->setObjectName(QStringLiteral("cbDistrib"));
    AddHeadRow(QString(), m_balance);
    // Qt emits clicked for the user's action and not for setChecked, so ShowDocument can set the
    // tick without marking the document as modified.
    connect(m_balance, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([this, on] {
            if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
                doc->SetDistrib(on ? QStringLiteral("T") : QStringLiteral("F"));
                MarkModified();
            }
            ApplyBalanceMode();
        });
    });

    m_foundation = AddTextRow(QStringLiteral("edFoundation"), QStringLiteral("Основ."), QStringLiteral("Foundation"));
    auto *foundation = new QPushButton(QStringLiteral("Основ."), PanelHead());
    foundation->setObjectName(QStringLiteral("btFoundation"));
    foundation->setAutoDefault(false);
    AddHeadRow(QString(), foundation);
    connect(foundation, &QPushButton::clicked, this, [this] { Guarded([this] { FoundationExecute(); }); });

    m_x = new QCheckBox(QStringLiteral("X"), PanelHead());
    m_x->setObjectName(QStringLiteral("cbX"));
    m_x->setVisible(false);
    AddHeadRow(QString(), m_x);
    connect(m_x, &QCheckBox::clicked, this, [this](bool on) {
        if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
            doc->SetX(on ? 1 : 0);
            MarkModified();
        }
    });
    AddTextRow(QStringLiteral("edRem"), QStringLiteral("Прим."), QStringLiteral("Rem"));

    // The accountant's group.
    auto *group = new QGroupBox(QStringLiteral("Бухгалтерия"), PanelHead());
    group->setObjectName(QStringLiteral("gbAccountant"));
    auto *groupLayout = new QFormLayout(group);
    // The counterpart of AddBookRow for the accountant's group: the editor gets the group as its
    // parent and layout, and is added to m_accountingControls. An editor created here without that
    // last step would not be covered by KeepControlEditable.
    const auto accountBook = [&](const QString &name, const QString &caption, const QString &shown,
                                 const QString &idField, int bookNum) {
        auto *editor = new TqrbcxDBButtonEdit(group);
        editor->setObjectName(name);
        editor->SelectTreeNum = bookNum;
        editor->SetSelectFieldID(idField);
        editor->SetSelectFieldRefresh(QStringLiteral("1"));
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(shown);
        groupLayout->addRow(caption, editor);
        m_accountingControls << editor;
        return editor;
    };
    const auto accountText = [&](const QString &name, const QString &caption, const QString &field, bool readOnly) {
        auto *editor = new TqrbcxDBEdit(group);
        editor->setObjectName(name);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        editor->SetReadOnly(readOnly);
        groupLayout->addRow(caption, editor);
        m_accountingControls << editor;
        return editor;
    };
    accountBook(QStringLiteral("edFinBalance"), QStringLiteral("Дт"), QStringLiteral("FinBalance.Kod"),
                QStringLiteral("FinBalanceID"), CardBookLedger);
    accountBook(QStringLiteral("edFinBalanceMol"), QStringLiteral("Кт"), QStringLiteral("FinBalanceMol.Kod"),
                QStringLiteral("FinBalanceMolID"), CardBookLedger);
    accountBook(QStringLiteral("edFinAnalytics"), QStringLiteral("Доп. аналитика"), QStringLiteral("FinAnalytics.Name"),
                QStringLiteral("FinAnalyticsID"), CardBookDocAnalytics);
    accountText(QStringLiteral("edWireKurs"), QStringLiteral("Курс"), QStringLiteral("WireKurs"), true);
    accountText(QStringLiteral("edPSumCurr"), QStringLiteral("НДЕ"), QStringLiteral("PSumCurr"), false);
    auto *nde = new QPushButton(QStringLiteral("НДЕ"), group);
    nde->setObjectName(QStringLiteral("btNde"));
    nde->setAutoDefault(false);
    groupLayout->addRow(QString(), nde);
    m_accountingControls << nde;
    connect(nde, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcNdeExecute(); }); });
    accountText(QStringLiteral("edDatWire"), QStringLiteral("Дата"), QStringLiteral("DatWire"), false);
    // Kept so that OpenEditing can show or hide the whole group at once, according to
    // IsAccountant.
    m_accountant = group;
    AddHeadRow(QString(), group);

    AddTextRow(QStringLiteral("edPSumOst"), QStringLiteral("Не разнесено"), QStringLiteral("PSumOst"), true);
    // The rest is built by hand because a label, an editor and a button share one row; keeping the
    // container lets OpenEditing hide all three together.
    auto *rest = new QWidget(PanelHead());
    rest->setObjectName(QStringLiteral("pnCashRest"));
    auto *restLayout = new QHBoxLayout(rest);
    restLayout->setContentsMargins(0, 0, 0, 0);
    auto *restEdit = new TqrbcxDBEdit(rest);
    restEdit->setObjectName(QStringLiteral("edSumInKassa"));
    restEdit->SetDataSource(DatasetHead());
    restEdit->SetDataField(QStringLiteral("SumInKassa"));
    restEdit->SetReadOnly(true);
    restLayout->addWidget(new QLabel(QStringLiteral("Остаток"), rest));
    restLayout->addWidget(restEdit);
    auto *restButton = new QPushButton(QStringLiteral("..."), rest);
    restButton->setObjectName(QStringLiteral("btCashRest"));
    restButton->setAutoDefault(false);
    restLayout->addWidget(restButton);
    connect(restButton, &QPushButton::clicked, this, [this] { Guarded([this] { CashRestExecute(); }); });
    m_cashRestRow = rest;
    AddHeadRow(QString(), rest);
}

// Empties the document object and fills it again as a new document, so the card can go on with the
// same object. With a null start it stays blank.
void RestartFromStart(TpdFlowDocDatNum *doc, TPDObject *start)
{
    doc->Clear();
    doc->GetLines()->Clear();
    if (start)
        doc->GetDMObject()->CopyObject(doc, start, start->metaObject());
    // The starting object's lines are not the new document's.
    doc->GetLines()->Clear();
    // Dropped after the copy, whatever identifier the copy left, so that Save does not write over
    // the earlier record. The document is marked modified before saving for the same purpose: it
    // has to be stored as new.
    doc->SetID(TObjectID());
    doc->SetModified(true);
    doc->Save();
}

void TFormFinMoneyDoc2OrgDlg::RunAfterExitOf(TqrbDBEdit *editor, const std::function<void()> &after)
{
    ChainEditorExit(editor, after);
}

void TFormFinMoneyDoc2OrgDlg::BuildLineColumns()
{
    TGridView *grid = Grid();
    const auto band = [grid](const QString &caption) {
        TGridBand value;
        value.Caption = caption;
        return grid->AddBand(value);
    };
    const auto column = [this, grid](int bandIndex, const QString &caption, const QString &field,
                                     TGridColumnKind kind = TGridColumnKind::Text, bool visible = true,
                                     TGridSummaryKind footer = TGridSummaryKind::None) {
        // Column returns a copy that UpdateColumn writes back; the index is returned for callers
        // that need the column again.
        const int index = AddDesignedColumn(caption, field);
        TGridColumn value = grid->Column(index);
        value.Band = bandIndex;
        value.Kind = kind;
        value.Visible = visible;
        value.FooterSummary = footer;
        grid->UpdateColumn(index, value);
        return index;
    };
    // The base's state column stays in the first band.
    const int debt = band(CardBandDebt);
    column(debt, QStringLiteral("Дата"), QStringLiteral("MoneyControl.DatInvoice"), TGridColumnKind::Date);
    // A button column works only if its field name is one of those tested in the constructor's
    // click handler.
    column(debt, QStringLiteral("№"), QStringLiteral("MoneyControl.FlowProcessIn.Name"), TGridColumnKind::Button);
    column(debt, QStringLiteral("Номер"), QStringLiteral("MoneyControl.NumDoc"), TGridColumnKind::Text, false);
    const int paid = band(QStringLiteral("Оплачено"));
    // Two columns share this caption, PsumIn and PsumOut. The card uses PsumOut for direction 2
    // and PsumIn otherwise, and ShowDocument hands the direction to ShowDirectionColumns.
    column(paid, QStringLiteral("Сумма"), QStringLiteral("PsumIn"), TGridColumnKind::Currency, true,
           TGridSummaryKind::Sum);
    column(paid, QStringLiteral("Сумма"), QStringLiteral("PsumOut"), TGridColumnKind::Currency, true,
           TGridSummaryKind::Sum);
    const int distribution = band(QStringLiteral("Разноска"));
    column(distribution, QStringLiteral("К-т"), QStringLiteral("FinBalance.Kod"), TGridColumnKind::Button);
    column(distribution, QStringLiteral("Период"), QStringLiteral("Dat"), TGridColumnKind::Date);
    column(distribution, QStringLiteral("Курс"), QStringLiteral("KursForNde"), TGridColumnKind::Number);
    column(distribution, QStringLiteral("НДЕ"), QStringLiteral("PsumNde"), TGridColumnKind::Currency, true,
           TGridSummaryKind::Sum);
    const int saldo = band(CardBandSaldo);
    column(saldo, QStringLiteral("Конечное"), QStringLiteral("MoneyControlSum"), TGridColumnKind::Currency);
    column(saldo, QStringLiteral("Начальное"), QStringLiteral("PsumMoneyControlIn"), TGridColumnKind::Currency, true,
           TGridSummaryKind::Sum);
    const int analytics = band(QStringLiteral("Аналитика"));
    column(analytics, QStringLiteral("Фин.ст."), QStringLiteral("FinArticleShortName"), TGridColumnKind::Button);
    column(analytics, QStringLiteral("Инфо"), QStringLiteral("Info"));
    column(analytics, QStringLiteral("Код"), QStringLiteral("AddInfo"));
    // Hidden at first, like the next one, yet both keep their branch in the click handler for when
    // they are shown.
    column(analytics, QStringLiteral("Договор"), QStringLiteral("EnclosureName"), TGridColumnKind::Button, false);
    column(analytics, QStringLiteral("Основание"), QStringLiteral("ContractName"), TGridColumnKind::Button, false);
    const int other = band(QStringLiteral("Прочее"));
    column(other, QStringLiteral("ID"), QStringLiteral("ID"), TGridColumnKind::Number, false, TGridSummaryKind::Count);
    column(other, QStringLiteral("Владелец"), QStringLiteral("Owner"));
    column(other, QStringLiteral("Изменено"), QStringLiteral("ChangeTime"), TGridColumnKind::DateTime);
    grid->SetShowBands(true);
    grid->SetShowFooter(true);
}

std::unique_ptr<TListBehaviour> TFormFinMoneyDoc2OrgDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- helpers ---

TpdFinMoneyDoc2 *TFormFinMoneyDoc2OrgDlg::MoneyDoc() const
{
    // Null both when there is no document and when it is of another type, which is why callers
    // test the result before using it.
    return dynamic_cast<TpdFinMoneyDoc2 *>(GetDocument());
}

TpdFinMoneyLine2Org *TFormFinMoneyDoc2OrgDlg::CurrentLine() const
{
    return CurrentMoneyLine(ListController());
}

int TFormFinMoneyDoc2OrgDlg::Column(const QString &fieldName) const
{
    return Grid()->FindColumn(fieldName);
}

void TFormFinMoneyDoc2OrgDlg::SetColumnVisible(const QString &fieldName, bool visible)
{
    ShowGridColumn(Grid(), fieldName, visible);
}

void TFormFinMoneyDoc2OrgDlg::SetBandVisible(const QString &caption, bool visible)
{
    ShowGridBand(Grid(), caption, visible);
}

TrsStorage *TFormFinMoneyDoc2OrgDlg::ConfigStorage()
{
    // Opened under the form's key when the form was made.
    return rsStorage;
}

QList<TObjectID> TFormFinMoneyDoc2OrgDlg::PickIds(int bookNum, const QVariant &filter, const QVariant &current,
                                                  int listNum)
{
    // KeyValue works both ways: it goes in as the current choice and comes back with what was
    // picked.
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = listNum;
    params.FilterValue = filter;
    params.KeyValue = current;
    // A cancelled book gives an empty list, the same as a confirmed choice with no usable
    // identifier, so callers need only one check.
    if (!SelectFromReferenceBook(bookNum, params))
        return {};
    return CardPickedIds(params.KeyValue);
}

TObjectID TFormFinMoneyDoc2OrgDlg::GetDebtCurrencyId()
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    return line ? line->CurrencyId() : TObjectID();
}

int TFormFinMoneyDoc2OrgDlg::GetDkTypeCode()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // Without a document the code is that of direction 1.
    return DkTypeCode(doc ? doc->GetDirection() : 1);
}

void TFormFinMoneyDoc2OrgDlg::RecalcRest()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    RefreshUnallocatedRest(doc);
    // The rest is set on the document itself, so the head has to be shown again before its editor
    // displays it.
    ShowHead();
}

void TFormFinMoneyDoc2OrgDlg::ReloadLines(TObjectID locate)
{
    ReloadMoneyLines(ListController(), locate);
    // Each reload refreshes the rest too, so a command that changed sums and reloads need not call
    // RecalcRest.
    RecalcRest();
}

// --- opening and showing ---

void TFormFinMoneyDoc2OrgDlg::GiveStoredDefaults(TpdFinMoneyDoc2 *doc)
{
    TrsStorage *storage = ConfigStorage();
    TDMSession *session = GetSession();
    GiveOwnOrganisation(session, doc);
    if (doc->CurrencyId().isNull())
        doc->SetCurrencyId(GetBaseCurrencyId());
    // A key never written gives nothing: identifier 1 would be whatever
    // record happens to carry it, not a default; the payment way stays the
    // document's own.
    const auto storedId = [storage](const QString &key) {
        return storage->ValueExists(key) ? StrToID(storage->ReadString(key, QString())) : TObjectID();
    };
    // A stored payment way replaces the document's own, while the stored accounts below only fill
    // gaps. With 9 stored, an account already set to 7 stays 7, but an article set to 7 becomes 9.
    if (storage->ValueExists(KeyTypeOpl))
        doc->SetTypeOpl(storage->ReadInteger(KeyTypeOpl, 1));
    if (doc->FinBalanceID().isNull())
        doc->SetFinBalanceID(storedId(KeyFinBalanceKod));
    if (doc->FinBalanceMolID().isNull())
        doc->SetFinBalanceMolID(storedId(KeyFinBalanceMolKod));
    if (const TObjectID article = storedId(KeyFinArticleID); !article.isNull())
        doc->SetFinArticleID(article);
    // The condition covers both tests before the choice: "T" when automatic distribution is on or
    // the box is hidden within the card. isVisibleTo looks only at hiding below the card, so it
    // answers properly before the card itself is on screen, where isVisible would be false.
    doc->SetDistrib(GetAutoDistrib(session) || !m_balance->isVisibleTo(this) ? QStringLiteral("T")
                                                                             : QStringLiteral("F"));
}

void TFormFinMoneyDoc2OrgDlg::StoreDefaults(TpdFinMoneyDoc2 *doc)
{
    // Called only after a successful save, so an abandoned document does not change what the next
    // one starts with.
    TrsStorage *storage = ConfigStorage();
    storage->WriteInteger(KeyTypeOpl, doc->TypeOpl());
    storage->WriteString(KeyFinBalanceKod, IDToStr(doc->FinBalanceID()));
    storage->WriteString(KeyFinBalanceMolKod, IDToStr(doc->FinBalanceMolID()));
    storage->WriteString(KeyFinArticleID, IDToStr(doc->FinArticleID()));
    storage->Save();
}

void TFormFinMoneyDoc2OrgDlg::OpenEditing()
{
    TFormFlowCxDocNumDatDlg::OpenEditing();
    // Taken after the base's opening, since a document of another type, or none, leaves nothing to
    // prepare.
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // The starting object is cloned once, at the first opening and before the defaults are given.
    // NewDocumentExecute comes through here again for later documents, and they must start from
    // the same clone and not from the document just entered.
    if (!m_start) {
        if (TParamsEdit *params = EditParams(); params && params->EditObject)
            m_start.reset(params->EditObject->Clone());
    }
    if (GetEditMode() == emAdd)
        GiveStoredDefaults(doc);
    // Only direction 2 unlocks the sum here; for other directions the editor keeps the state it
    // already has.
    if (doc->GetDirection() == 2)
        m_psum->SetReadOnly(false);
    m_accountant->setVisible(IsAccountant());
    m_prepay->setEnabled(GetEditMode() != emView);
    m_cashRestRow->setVisible(ShowsCashRest());
    // The cash rest is calculated only when its row is shown, and before ShowHead, so that the
    // head displays the fresh figure.
    if (ShowsCashRest())
        doc->SetSumInKassa(doc->CalcCashRest());
    ShowHead();
    ShowDocument();
}

void TFormFinMoneyDoc2OrgDlg::FormShow()
{
    // The base shows the form first. AfterDocOpened comes last, once ShowDocument has set columns
    // and ticks; NewDocumentExecute keeps the same order.
    TFormFlowCxDocNumDatDlg::FormShow();
    Guarded([this] {
        ShowDocument();
        AfterDocOpened();
    });
}

void TFormFinMoneyDoc2OrgDlg::ShowDocument()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    ShowDirectionColumns(Grid(), doc->GetDirection() == 1);
    // The boxes are set before ApplyBalanceMode, because that method reads the tick and not the
    // document.
    m_balance->setChecked(doc->Distributes());
    m_x->setChecked(doc->X() == 1);
    ApplyBalanceMode();
}

void TFormFinMoneyDoc2OrgDlg::ApplyBalanceMode()
{
    const bool on = m_balance->isChecked();
    const bool accountant = IsAccountant();
    // The account column is for an accountant with the balance off; with the balance on the two
    // debt bands take its place. The two rate columns depend on the accountant's right alone.
    SetColumnVisible(QStringLiteral("FinBalance.Kod"), !on && accountant);
    SetColumnVisible(QStringLiteral("PsumNde"), accountant);
    SetColumnVisible(QStringLiteral("KursForNde"), accountant);
    // The lines' mode follows the tick together with the columns, so what the grid shows and how
    // the document treats its lines stay in step.
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->SetLinesMode(on ? MoneyLinesMode::Normal : MoneyLinesMode::Program);
    SetBandVisible(CardBandDebt, on);
    SetBandVisible(CardBandSaldo, on);
}

bool TFormFinMoneyDoc2OrgDlg::KeepControlEditable(const QString &controlName) const
{
    // The name may be a head control's or, as in PickLineAccount, a grid field's.
    return KeepsAccountingEditable(MoneyDoc(), m_accountingControls, controlName);
}

// --- lines ---

void TFormFinMoneyDoc2OrgDlg::GridEnter()
{
    // Coming back from a picker or a question is no entering: the sum offer
    // would otherwise ask again each time its own question closes.
    const QWidget *from = m_focusBefore;
    // Entering counts only when the focus comes from another widget of this window outside the
    // grid. A null or foreign widget, as after a switch from another window, does not count, and
    // the flag stops a second entry while EnterLines is still running its questions.
    if (!m_enteringLines && from && from->window() == window() && !Grid()->isAncestorOf(from)) {
        m_enteringLines = true;
        Guarded([this] { EnterLines(); });
        m_enteringLines = false;
    }
    TFormFlowCxDocNumDatDlg::GridEnter();
}

// Brings the lines up to date with the head when the user moves from it into the grid.
void TFormFinMoneyDoc2OrgDlg::EnterLines()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    doc->OfferSumRecalc();
    ReloadLines();
    // A first line is created only without distribution: with it AddLine would open the debt
    // picker, and merely entering the grid should not do that. A zero sum starts no line either.
    if (doc->MoneyLines().isEmpty() && !doc->Distributes() && doc->Psum() != 0)
        AddLine();
}

// Creates a line, fills it from the document and stores it. The caller must have checked the
// document and saved it, since the line takes the document's identifier. A null debt gives a plain
// line.
TpdFinMoneyLine2Org *TFormFinMoneyDoc2OrgDlg::NewSavedLine(TObjectID moneyControlId)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->InitNew();
    line->SetCurrencyId(doc->CurrencyId());
    line->FillArticleFromDoc();
    // The contract of the line that was current when AddLine ran; the extra lines made by
    // PickDebts reuse it.
    line->SetContractId(m_rememberedContract);
    if (!moneyControlId.isNull()) {
        // The debt is set last, so AfterDebtPicked works on a line that already has its currency,
        // article and contract, and Save stores the result of both.
        line->SetMoneyControlId(moneyControlId);
        AfterDebtPicked(line);
    }
    line->Save();
    return line;
}

void TFormFinMoneyDoc2OrgDlg::AddLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    TPDListDataset *lines = ListController().Dataset();
    // Posts a value still being typed in the grid before the lines are reloaded.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    TpdFinMoneyLine2Org *current = CurrentLine();
    // Read before BeforeNewLine, because the bank card adds a line and reloads there, which can
    // change the current line.
    m_rememberedContract = current ? current->ContractId() : TObjectID();
    BeforeNewLine();
    // A line refers to its document by identifier, so a new document is saved first.
    if (!doc->HasID())
        doc->SaveKeepingModified();
    TpdFinMoneyLine2Org *line = NewSavedLine(TObjectID());
    const TObjectID id = line->GetID();
    ReloadLines(id);
    UpdateHeadLock();
    // With distribution on, the empty line goes straight to the debt picker, which either fills it
    // or, on cancel, removes it.
    if (doc->Distributes())
        PickDebts();
}

void TFormFinMoneyDoc2OrgDlg::TBehaviour::InsertRecord(bool copy)
{
    // Only copying keeps the base's way; a plain insertion goes through the card, so that saving
    // the document and picking debts are not skipped.
    if (copy) {
        TFormFlowCxDocNumDatDlg::TBehaviour::InsertRecord(copy);
        return;
    }
    m_card->AddLine();
}

void TFormFinMoneyDoc2OrgDlg::TBehaviour::DeleteRecords()
{
    TFormFlowCxDocNumDatDlg::TBehaviour::DeleteRecords();
    // The rest is recalculated after the deletion, when the removed sums no longer count.
    m_card->RecalcRest();
}

void TFormFinMoneyDoc2OrgDlg::PickDebts()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    // List 7 of the debt table; the array below must keep the order that case 7 of CreateDebtList
    // reads, from the counterparty in element 0 to the document's X in element 7.
    params.ListNumber = 7;
    params.MultiSelect = true;
    params.FilterValue = QVariantList{doc->OrgId().toDouble(),
                                      0,
                                      GetDebtCurrencyId().toDouble(),
                                      0,
                                      GetDkTypeCode(),
                                      GetDebtFilterText(),
                                      QString(),
                                      doc->X()};
    // Taken before the picker and the extra lines, so the reload can return to the line the user
    // started from.
    const TObjectID lineId = line->GetID();
    if (!SelectFromReferenceBook(CardBookDebts, params)) {
        // An empty line goes; a line with a debt stays as it is.
        if (line->StoredMoneyControlId().isNull()) {
            line->Delete();
            // Gone from the storage: out of the document's lines too.
            line->Free();
            ReloadLines();
        }
        return;
    }
    const QList<TObjectID> picked = CardPickedIds(params.KeyValue);
    // A confirmed choice without identifiers changes nothing; unlike a cancelled one, it does not
    // delete an empty line.
    if (picked.isEmpty())
        return;
    line->SetModified(true);
    line->Save();
    line->SetMoneyControlId(picked.first());
    AfterDebtPicked(line);
    line->Save();
    // The first debt has gone into the current line and each further one gets a line of its own:
    // picks 12, 15 and 18 put 12 here and add two lines.
    for (int i = 1; i < picked.size(); ++i)
        NewSavedLine(picked.at(i));
    ReloadLines(lineId);
    // Leaves the located line in edit state, so the user can go on typing into it.
    if (ListController().Dataset()->Active())
        ListController().Dataset()->Edit();
}

void TFormFinMoneyDoc2OrgDlg::DistributePrepayExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    if (!doc->HasID())
        doc->SaveKeepingModified();
    TpdFinMoneyLine2Org *line = CurrentLine();
    // The current line is reused only while both its sums are zero; a line that already carries
    // money is left alone and a new one is appended.
    if (!line || line->PsumIn() != 0 || line->PsumOut() != 0)
        line = nullptr;
    if (!line) {
        line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetDocId(doc->GetID());
    }
    // Marked as prepayment before InitNew, so the initialisation already finds the mark.
    line->SetIsPrePay(true);
    line->InitNew();
    line->FillArticleFromDoc();
    line->SetDocId(doc->GetID());
    // The rest is taken while this line's own sums are still zero, so the line receives all that
    // is undistributed: with a rest of 300 it gets 300.
    doc->SetPSumOst(doc->CalcPSumOst());
    const double rest = doc->PSumOst();
    // The line's own record follows from its sum (see the line).
    line->SetPsumCur(doc->Psum());
    // The same side rule as in the grid: PsumOut for direction 2, PsumIn otherwise.
    if (doc->GetDirection() == 2)
        line->SetPsumOut(rest);
    else
        line->SetPsumIn(rest);
    line->Save();
    ReloadLines(line->GetID());
}

void TFormFinMoneyDoc2OrgDlg::PickLineContract(bool enclosure)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line || GetEditMode() == emView)
        return;
    QList<TObjectID> picked;
    if (enclosure) {
        // A paid debt brings its own contract.
        if (!line->StoredMoneyControlId().isNull())
            return;
        // List 3 expects an array that begins with the organisation, followed by process name,
        // date, currency and number; the other branch uses list 2, which takes the organisation
        // alone.
        const QVariantList filter{doc->OrgId().toDouble(), doc->FlowProcessName(), QVariant::fromValue(doc->Dat()),
                                  doc->CurrencyId().toDouble(), doc->NumStr()};
        picked = PickIds(CardBookContract, filter, line->ContractId().toDouble(), CardContractsByFilterList);
    } else {
        picked =
            PickIds(CardBookContract, doc->OrgId().toDouble(), line->ContractId().toDouble(), CardContractsOfOrgList);
    }
    if (picked.isEmpty())
        return;
    line->SetContractId(picked.first());
    line->Save();
    // The contract is already saved at this point: a differing currency only warns, and a contract
    // without a currency gives no warning.
    if (TpdContract *contract = line->Contract();
        contract && !contract->CurrencyID().isNull() && contract->CurrencyID() != doc->CurrencyId())
        FormMessage(QStringLiteral("Внимание"), QStringLiteral("Валюта договора не совпадает с валютой выписки!"),
                    TMsgKind::Warning);
    ReloadLines(line->GetID());
}

// Shared by the article and currency columns. The getter supplies the current value for the picker
// and the setter takes the choice, so the two pointers must name the same field of the line.
void TFormFinMoneyDoc2OrgDlg::PickIntoLine(int bookNum, TObjectID (TpdFinMoneyLine2Org::*get)() const,
                                           void (TpdFinMoneyLine2Org::*set)(TObjectID))
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!line || GetEditMode() == emView)
        return;
    const QList<TObjectID> picked = PickIds(bookNum, QVariant(), (line->*get)().toDouble());
    if (picked.isEmpty())
        return;
    (line->*set)(picked.first());
    line->Save();
    ReloadLines(line->GetID());
}

void TFormFinMoneyDoc2OrgDlg::PickLineArticle()
{
    PickIntoLine(CardBookArticle, &TpdFinMoneyLine2Org::FinArticleID, &TpdFinMoneyLine2Org::SetFinArticleID);
}

void TFormFinMoneyDoc2OrgDlg::PickLineAccount()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    // A closed document keeps its accounts editable.
    if (!doc || !line || (GetEditMode() == emView && !KeepControlEditable(QStringLiteral("FinBalance.Kod"))))
        return;
    const QList<TObjectID> picked = PickIds(CardBookLedger, QVariant(), line->FinBalanceID().toDouble());
    if (picked.isEmpty())
        return;
    TPDListDataset *lines = ListController().Dataset();
    // Unlike PickIntoLine this does not call Save itself: the account is set while the dataset is
    // in edit state, and ValidateInput posts an edit still open at saving.
    if (!lines->IsEditing())
        lines->Edit();
    line->SetFinBalanceID(picked.first());
    if (doc->FinBalanceID().isNull()) {
        // The lines then carry the accounts: the line is stored at once.
        const TObjectID id = line->GetID();
        // The identifier is taken before the reload and finds the line again; the dataset is then
        // put back into edit state.
        ReloadLines(id);
        lines->Edit();
    }
}

// --- head commands ---

void TFormFinMoneyDoc2OrgDlg::CounterpartyTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // MarkModified follows only a real change, but the head is shown again in either case, so a
    // name that was not found gives way to the document's counterparty.
    if (TypeMoneyDocCounterparty(GetSession(), doc, text))
        MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2OrgDlg::ArticleTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The direction code goes along to the article lookup. As with the counterparty, the head is
    // shown again even when nothing was accepted.
    if (TypeMoneyDocArticle(GetSession(), doc, text, GetDkTypeCode()))
        MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2OrgDlg::FoundationExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    const int picked = PickMoneyDocFoundation(GetSession(), doc);
    // Zero means that nothing was picked; any other value is the length of the inserted name.
    if (picked == 0)
        return;
    MarkModified();
    ShowHead();
    // Puts the cursor behind the inserted name and its space: after "Аванс", five letters, it
    // stands at 6, where the earlier text begins.
    m_foundation->setCursorPosition(picked + 1);
}

// --- head commands shared with the cash cards ---

bool TypeMoneyDocCounterparty(TDMSession *session, TpdFinMoneyDoc2 *doc, const QString &text)
{
    // The result tells the caller whether the document changed. Clearing the text clears the
    // counterparty and counts as a change only if there was one.
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        const bool had = !doc->OrgId().isNull();
        doc->SetOrgId(TObjectID());
        return had;
    }
    // Leaving the editor with the current name untouched ends here, without a search.
    if (!doc->OrgId().isNull() && doc->Org()->Name() == typed)
        return false;
    // No match warns and keeps the old counterparty, exactly one is taken without asking, and
    // several open the book filtered by the typed text. TFWPtr holds the found list until the
    // function returns.
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(session, typed));
    if (found->GetCount() == 0) {
        FormMessage(QStringLiteral("Внимание"), QStringLiteral("Организация ") + typed + QStringLiteral(" не найдена"),
                    TMsgKind::Warning);
        return false;
    }
    if (found->GetCount() == 1) {
        doc->SetOrgId(found->GetItem(0)->GetID());
        return true;
    }
    TSelectParams params;
    params.Session = session;
    params.KeyField = QStringLiteral("ID");
    params.FilterValue = typed;
    if (!SelectFromReferenceBook(CardBookOrg, params))
        return false;
    const QList<TObjectID> picked = CardPickedIds(params.KeyValue);
    if (picked.isEmpty())
        return false;
    doc->SetOrgId(picked.first());
    return true;
}

bool TypeMoneyDocArticle(TDMSession *session, TpdFinMoneyDoc2 *doc, const QString &text, int dkCode)
{
    const QString typed = text.trimmed();
    // Unlike the counterparty, an emptied article is not removed: blank text, like the current
    // name, changes nothing.
    if (typed.isEmpty() || (!doc->FinArticleID().isNull() && doc->FinArticle()->ShortName() == typed))
        return false;
    const TObjectID id = ResolveReferenceValue(session, CardBookArticle, 0, typed, doc->FinArticleID(), dkCode, false);
    // A name that cannot be resolved and one that leads to the same article both count as no
    // change.
    if (id.isNull() || id == doc->FinArticleID())
        return false;
    doc->SetFinArticleID(id);
    return true;
}

int PickMoneyDocFoundation(TDMSession *session, TpdFinMoneyDoc2 *doc)
{
    TSelectParams params;
    params.Session = session;
    // The key asked for is the name, so KeyValue brings back text and not an identifier.
    params.KeyField = QStringLiteral("name");
    if (!SelectFromReferenceBook(CardBookFoundation, params))
        return 0;
    const QString name = params.KeyValue.toString();
    if (name.isEmpty())
        return 0;
    const QString current = doc->Foundation();
    // The picked name goes in front of what is there: "Аванс" before "по счету" gives "Аванс по
    // счету", and 5 is returned for placing the cursor.
    doc->SetFoundation(current.isEmpty() ? name : name + QLatin1Char(' ') + current);
    return int(name.size());
}

void TFormFinMoneyDoc2OrgDlg::RecalcNdeExecute()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        doc->RecalcLineRates(true);
        // The recalculation works on the document's lines, so the grid shows the new rates only
        // after a reload.
        ReloadLines();
    }
}

void TFormFinMoneyDoc2OrgDlg::CashRestExecute()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        // The same calculation as at opening, repeated on request, since the figure may have moved
        // while the card was open.
        doc->SetSumInKassa(doc->CalcCashRest());
        ShowHead();
    }
}

void TFormFinMoneyDoc2OrgDlg::ToggleXExecute()
{
    m_x->setVisible(!m_x->isVisible());
}

// --- saving ---

bool TFormFinMoneyDoc2OrgDlg::ValidateInput()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return true;
    TPDListDataset *lines = ListController().Dataset();
    // A sum still being typed in the grid must be posted first, or the rest below would be worked
    // out without it.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    doc->SetModified(true);
    // Rounded before it is compared with zero, because binary fractions leave tails: 0.1 + 0.2 -
    // 0.3 is not exactly 0 and would raise a question for nothing.
    const double rest = RoundTo5(doc->CalcPSumOst());
    doc->SetPSumOst(rest);
    // Yes means going back, so the callers return false on it; no accepts the difference and lets
    // the saving continue.
    const auto back = [](const QString &text) {
        return FormAsk(QStringLiteral("Внимание"), text + QStringLiteral("\rВернуться к редактированию?"),
                       TMsgKind::Warning, mbYes | mbNo) == mrYes;
    };
    if (rest > 0 && back(QStringLiteral("Разнесена не вся сумма!")))
        return false;
    if (rest < 0 && back(QStringLiteral("Сумма по линиям докумета не может превышать сумму по документу!")))
        return false;
    // An exception and not a question: a document without a cashier cannot be saved whatever the
    // user answers.
    if (doc->MolTgtId().isNull())
        throw Exception(QStringLiteral("Не задан кассир. Документ создать невозможно."));
    return true;
}

bool TFormFinMoneyDoc2OrgDlg::ApplyChanges()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (doc) {
        for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
            // Lines without a currency take the document's before the totals are recalculated and
            // the document is saved.
            if (line->CurrencyId().isNull()) {
                line->SetCurrencyId(doc->CurrencyId());
                line->Save();
            }
        }
        doc->RecalcTotals();
    }
    const bool saved = TFormFlowCxDocNumDatDlg::ApplyChanges();
    // The defaults are written only once the base has reported success.
    if (saved && doc)
        StoreDefaults(doc);
    return saved;
}

void TFormFinMoneyDoc2OrgDlg::NewDocumentExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    try {
        // Unsaved work is checked and saved before the object is emptied; a refusal at either step
        // leaves the current document on the card.
        if (IsModified() || doc->Modified()) {
            if (!ValidateInput() || !ApplyChanges())
                return;
        }
        TDMSession *session = GetSession();
        // The finished document is committed before the same object is cleared and used again for
        // the next.
        session->Commit();
        RestartFromStart(doc, m_start.get());
        // The mode has to be set before OpenEditing, which gives the stored defaults only when
        // adding. Those were written by the save, so an article used in the last document is
        // offered in the next.
        SetEditMode(emAdd);
        OpenEditing();
        ListController().LoadList();
        AfterDocOpened();
    } catch (const EAbort &) {
        // EAbort is passed on; other exceptions are shown to the user here.
        throw;
    } catch (const Exception &e) {
        FormMessage(QStringLiteral("Ошибка"), e.message(), TMsgKind::Error);
    }
}

// --- the transfer card ---

TFormFinMoneyDoc2DlgTransfer::TFormFinMoneyDoc2DlgTransfer(QWidget *owner) : TFormFinMoneyDoc2OrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Переброска денег"));
    // Replaces the class set by the base constructor, which has already run.
    ListController().SetObjectClass(&TpdFinMoneyDoc2Transfer::Class());
    TqrbDBButtonEdit *parent =
        AddBookRow(QStringLiteral("edMoneyDocParent"), QStringLiteral("Аннулировано"), QStringLiteral("OrgNumDat"),
                   QStringLiteral("MoneyDocParentID"), CardBookMoneyDocs);
    parent->SetReadOnly(true);
    // first() must not be called on an empty list, so an editor without buttons is left as it is.
    if (!parent->Buttons().isEmpty()) {
        QAction *button = parent->Buttons().first();
        button->setVisible(false);
        // Null receiver and slot cut every connection of this signal, including the editor's own
        // picking; otherwise both pickers would run.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { PickParentExecute(); }); });
    }
}

void TFormFinMoneyDoc2DlgTransfer::PickParentExecute()
{
    // Straight into the document: the head's record knows only the fields
    // its editors show, not the parent's identifier and number.
    auto *doc = dynamic_cast<TpdFinMoneyDoc2Transfer *>(MoneyDoc());
    if (!doc || GetEditMode() == emView)
        return;
    const QList<TObjectID> picked = PickIds(CardBookMoneyDocs, QVariant(), doc->MoneyDocParentId().toDouble());
    if (picked.isEmpty())
        return;
    doc->SetMoneyDocParentId(picked.first());
    // The document was changed past the head's record, so the modification has to be marked by
    // hand.
    MarkModified();
    ShowHead();
}

// --- the multi-currency card ---

TFormFinMoneyDoc3OrgDlg::TFormFinMoneyDoc3OrgDlg(QWidget *owner) : TFormFinMoneyDoc2OrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Расчёты в разных валютах"));
    // Found by the caption that BuildLineColumns gave it in the base constructor; the two texts
    // must stay equal.
    const int band = Grid()->FindBand(QStringLiteral("Разноска"));
    for (const auto &[caption, field] :
         {std::pair{QStringLiteral("Сумма вал."), QStringLiteral("PsumCur")},
          std::pair{QStringLiteral("Вал"), QStringLiteral("Currency.Kod")},
          std::pair{QStringLiteral("Вал. долга"), QStringLiteral("MoneyControl.Currency.Kod")}}) {
        const int index = AddDesignedColumn(caption, field);
        TGridColumn column = Grid()->Column(index);
        column.Band = band;
        // Only the line's own currency gets a button; the debt's currency and the sum are just
        // shown.
        if (field == QLatin1String("Currency.Kod"))
            column.Kind = TGridColumnKind::Button;
        Grid()->UpdateColumn(index, column);
    }
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        // A second handler on the same signal. The base's handler has no branch for this field, so
        // one click opens one picker, and the exact comparison leaves out
        // MoneyControl.Currency.Kod.
        if (Grid()->Column(column).FieldName == QLatin1String("Currency.Kod"))
            Guarded([this] { PickLineCurrency(); });
    });
}

void TFormFinMoneyDoc3OrgDlg::ApplyBalanceMode()
{
    TFormFinMoneyDoc2OrgDlg::ApplyBalanceMode();
    // Must follow the base call, which hides the account column when the balance is on or the user
    // is no accountant; this card shows it in each case.
    SetColumnVisible(QStringLiteral("FinBalance.Kod"), true);
}

void TFormFinMoneyDoc3OrgDlg::PickLineCurrency()
{
    PickIntoLine(CardBookCurrency, &TpdFinMoneyLine2Org::CurrencyId, &TpdFinMoneyLine2Org::SetCurrencyId);
}

// --- the bank-statement card ---

TFormFinMoneyDoc2BankDlg::TFormFinMoneyDoc2BankDlg(QWidget *owner) : TFormFinMoneyDoc2OrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Разноска банковской выписки"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2Bank::Class());
    AddBookRow(QStringLiteral("edBankAcc"), QStringLiteral("р/сч"), QStringLiteral("BankAcc.BankAcc"),
               QStringLiteral("BankAccId"), CardBookBankAcc, 5);
    AddBookRow(QStringLiteral("edBankAccOrg"), QStringLiteral("р/сч клиента"), QStringLiteral("BankAccOrg.BankAcc"),
               QStringLiteral("BankAccOrgId"), CardBookBankAcc, 5);
    AddTextRow(QStringLiteral("edBankKod"), QStringLiteral("Код банка"), QStringLiteral("BankAccOrgBankKod"));
    m_rateNds = AddTextRow(QStringLiteral("edRateNds"), QStringLiteral("НДС"), QStringLiteral("RateNds"));
    m_psumNds = AddTextRow(QStringLiteral("edPsumNds"), QStringLiteral("Сумма НДС"), QStringLiteral("PsumNds"));
    m_net = new QLabel(PanelHead());
    m_net->setObjectName(QStringLiteral("lbSumWithoutNds"));
    AddHeadRow(QStringLiteral("Сумма без НДС"), m_net);
    // All three editors feed the net sum. The document's sum belongs to the base card and is found
    // by its object name.
    for (TqrbDBEdit *editor : {m_rateNds, m_psumNds, PanelHead()->findChild<TqrbDBEdit *>(QStringLiteral("edPsum"))})
        RunAfterExitOf(editor, [this] { RefreshNetSum(); });
    PrintButton()->setVisible(false);
}

double TFormFinMoneyDoc2BankDlg::SumWithoutNds() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // A sum of 1200 with 200 of tax gives 1000, shown as 1000.00; without a document the result is
    // 0.
    return doc ? doc->Psum() - doc->PsumNds() : 0;
}

void TFormFinMoneyDoc2BankDlg::RefreshNetSum()
{
    m_net->setText(QString::number(SumWithoutNds(), 'f', 2));
}

void TFormFinMoneyDoc2BankDlg::OpenEditing()
{
    TFormFinMoneyDoc2OrgDlg::OpenEditing();
    auto *doc = dynamic_cast<TpdFinMoneyDoc2Bank *>(MoneyDoc());
    if (!doc)
        return;
    // Runs after the base has given the stored defaults, so the payment way is set to 1 over a
    // remembered one.
    if (GetEditMode() == emAdd) {
        doc->SelectSingleOwnBankAcc();
        doc->SetTypeOpl(1);
        // Saved at once, so that the document is already stored when BeforeNewLine adds its tax
        // line; AddLine calls that ahead of its own save.
        doc->SaveKeepingModified();
    }
    // Only an empty own organisation is filled, and only if there is a current one.
    if (doc->OrgSobstvID().isNull() && doc->CurrentOrg())
        doc->SetOrgSobstvID(doc->CurrentOrg()->GetID());
    ShowPayerCaption();
    // The base has already shown the head, but the values set above came later.
    ShowHead();
    RefreshNetSum();
}

void TFormFinMoneyDoc2BankDlg::FormShow()
{
    TFormFinMoneyDoc2OrgDlg::FormShow();
    // Showing puts the designed captions back.
    ShowPayerCaption();
}

void TFormFinMoneyDoc2BankDlg::ShowPayerCaption()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    auto *layout = qobject_cast<QFormLayout *>(PanelHead()->layout());
    QWidget *own = PanelHead()->findChild<QWidget *>(QStringLiteral("edOrgSobstv"));
    // The caption belongs to the form layout and is reached through the row's editor. Without that
    // layout or editor the pointer is null and the caption stays.
    auto *label = layout && own ? qobject_cast<QLabel *>(layout->labelForField(own)) : nullptr;
    if (doc && label)
        label->setText(doc->GetDirection() == 2 ? QStringLiteral("Плат.") : QStringLiteral("Касса"));
}

void TFormFinMoneyDoc2BankDlg::ApplyBalanceMode()
{
    TFormFinMoneyDoc2OrgDlg::ApplyBalanceMode();
    const bool on = BalanceBox()->isChecked();
    // Rate and tax sum can be edited only while the balance is off, the same state in which
    // BeforeNewLine adds the tax line.
    m_rateNds->SetReadOnly(on);
    m_psumNds->SetReadOnly(on);
}

void TFormFinMoneyDoc2BankDlg::BeforeNewLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || BalanceBox()->isChecked())
        return;
    // Called by AddLine before it appends the user's own line. The flag is true for direction 1,
    // and the reload shows the tax line and refreshes the rest.
    doc->AddNdsLine(doc->GetDirection() == 1);
    ReloadLines();
}

bool TFormFinMoneyDoc2BankDlg::ValidateInput()
{
    auto *doc = dynamic_cast<TpdFinMoneyDoc2Bank *>(MoneyDoc());
    // Checked ahead of the base's questions, so the user is not asked about the rest of a document
    // that cannot be saved anyway.
    if (doc && doc->BankAccId().isNull())
        throw Exception(QStringLiteral("Не указан собственный банковский счет!"));
    return TFormFinMoneyDoc2OrgDlg::ValidateInput();
}

// --- the bank-account cards ---

TFormFinMoneyDoc2OrgBankDlg::TFormFinMoneyDoc2OrgBankDlg(QWidget *owner, bool counterpartyAccount)
    : TFormFinMoneyDoc2OrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Движение по расчетному счету"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2BankCredit::Class());
    // Exactly one account row is added: the counterparty's account or the document's own, as the
    // creator of the card chooses.
    if (counterpartyAccount)
        AddBookRow(QStringLiteral("edBankAccOrg"), QStringLiteral("р/сч"), QStringLiteral("BankAccOrg.BankAcc"),
                   QStringLiteral("BankAccOrgId"), CardBookBankAcc, 5);
    else
        AddBookRow(QStringLiteral("edBankAcc"), QStringLiteral("р/сч"), QStringLiteral("BankAcc.BankAcc"),
                   QStringLiteral("BankAccId"), CardBookBankAcc, 5);
}

TFormFinMoneyDoc2OrgBankEmployesDlg::TFormFinMoneyDoc2OrgBankEmployesDlg(QWidget *owner)
    : TFormFinMoneyDoc2OrgBankDlg(owner, false)
{
    setWindowTitle(QStringLiteral("Расчеты с сотрудниками с банковского счета"));
    AddTextRow(QStringLiteral("edEmployes"), QStringLiteral("Сотрудник"), QStringLiteral("Employes"));
    // The organisation's first button is taken over for the employees' book: its old connections
    // are cut, so that only PickEmployeeExecute answers.
    if (auto *org = PanelHead()->findChild<TqrbDBButtonEdit *>(QStringLiteral("edOrg"));
        org && !org->Buttons().isEmpty()) {
        QAction *button = org->Buttons().first();
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { PickEmployeeExecute(); }); });
    }
}

void TFormFinMoneyDoc2OrgBankEmployesDlg::PickEmployeeExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    TSelectParams params;
    params.Session = GetSession();
    // Three key fields bring back a list in the same order: 0 is the identifier, 1 the name, 2 the
    // passport.
    params.KeyField = QStringLiteral("id;name;passport");
    params.KeyValue = doc->Employes();
    if (!SelectFromReferenceBook(CardBookEmployes, params))
        return;
    const QVariantList values = params.KeyValue.toList();
    // A shorter list would make the at() calls below run past its end.
    if (values.size() < 3)
        return;
    doc->SetEmployes(values.at(1).toString());
    // The passport text replaces whatever the remark held.
    doc->SetRem(values.at(2).toString());
    MarkModified();
    ShowHead();
}

// --- registration ---

void RegisterMoneyCards()
{
    // The first card stands for all six: if it is registered the rest are taken to be so too. It
    // should therefore not be registered on its own elsewhere, or the others would be skipped.
    if (FindDocDialogForm(QStringLiteral("TFormFinMoneyDoc2OrgDlg"), true))
        return;
    RegisterDocDialogForm(TFormFinMoneyDoc2OrgDlg::Class(), QStringLiteral("Расчеты по валюте"));
    RegisterDocDialogForm(TFormFinMoneyDoc2DlgTransfer::Class(), QStringLiteral("Переброска денег"));
    RegisterDocDialogForm(TFormFinMoneyDoc3OrgDlg::Class(), QStringLiteral("Разноска по валютам"));
    RegisterDocDialogForm(TFormFinMoneyDoc2BankDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc2OrgBankDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc2OrgBankEmployesDlg::Class(), QString());
}
