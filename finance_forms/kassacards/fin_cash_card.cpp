/*
 * Cards for cash documents: a head of editors bound to the money document, over a grid of the
 * lines its sum is spread across. The common card builds both and holds the commands; the pay
 * sheet builds on it, and the external payments card builds on the pay sheet, mostly by rebinding
 * or hiding rows and overriding small hooks. Opening loads the document's state into the head and
 * then locks the parts that existing lines depend on. Typed and picked values go into the document
 * object first, and ShowHead then redraws the editors from it. Line changes pass through the
 * dataset's post handlers, which check the amount and keep the unallocated rest current, and
 * ApplyChanges makes the last checks before the base card saves.
 */
#include "kassacards/fin_cash_card.h"

#include "books/fin_common.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "moneycards/fin_money_card.h"
#include "moneycards/fin_money_card_parts.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "model/flow_process.h"
#include "sql/sql_file_list.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// These numbers go to an editor's SelectTreeNum or straight to SelectFromReferenceBook, so each
// must match the book it is meant to open. CashBookMol serves both the cashier and the employee
// row, the cashier with list 2.
constexpr int CashBookOrg = 6001;
constexpr int CashBookPdr = 6002;
constexpr int CashBookPeople = 6038;
constexpr int CashBookMol = 6039;
constexpr int CashBookLedger = 12002;
constexpr int CashBookContract = 12003;
constexpr int CashBookArticle = 12015;
constexpr int CashBookDocAnalytics = 12039;
constexpr int CashBookKassa = 12086;
constexpr int CashHeightPaySheet = 360;

// The captions double as keys: ShowGridBand is given the caption to show or hide a band, so the
// building and the switching code have to share these constants.
const QString CashBandDebt = QStringLiteral("Оплачиваемый документ");
const QString CashBandCurrency = QStringLiteral("Обороты в валюте операции");
const QString CashBandSaldo = QStringLiteral("Сальдо по операции");

// A picker may return a list or a single value. For an empty list value(0) yields an invalid
// QVariant instead of failing, and the callers then meet a null id or an empty name.
QVariant FirstPicked(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
}

// The record a typed name stands for, looked up by the class's
// "CreateLikeName" query with the upper-cased text (and the extra bound
// values): none warns with notFound, one is taken, several go through the
// book filtered by the text. Null when nothing was taken.
TObjectID FindByTypedName(TDMSession *session, const TPDClass &pdClass, const QString &typed, const QString &notFound,
                          int bookNum)
{
    TFWPtr<TPDList> found(ListBySQLFile<TPDList>(session, pdClass, QStringLiteral("CreateLikeName"),
                                                 {{QStringLiteral("aName"), UpperCp1251(typed)}}, true));
    if (found->GetCount() == 0) {
        FormMessage(QStringLiteral("Внимание"), notFound, TMsgKind::Warning);
        return TObjectID();
    }
    if (found->GetCount() == 1)
        return found->GetItem(0)->GetID();
    TSelectParams params;
    params.Session = session;
    params.KeyField = QStringLiteral("ID");
    params.FilterValue = typed;
    // Cancelling gives the same null as finding nothing, but without a warning. Callers leave the
    // document as it was and redraw the head.
    if (!SelectFromReferenceBook(bookNum, params))
        return TObjectID();
    return IDFromValue(FirstPicked(params.KeyValue));
}

// The next number of the document's sequence among the documents of its
// currency and cashier: the numbering kept apart per currency that the
// renumbering of the money journals follows. Every value is bound.
double NextMoneyDocNumberOfCurrency(TpdFinMoneyDoc2 *doc)
{
    // Without a process or a sequence there is nothing to count within, so the document's own
    // numbering is used.
    TpdProcessIn *process = doc->FlowProcessIn();
    if (!process || process->SequenceID().isNull())
        return doc->GetNextNumber();
    TSQLParams params;
    params.SetValue(QStringLiteral("sequence"), IDValue(process->SequenceID()));
    params.SetValue(QStringLiteral("currency"), IDValue(doc->CurrencyId()));
    params.SetValue(QStringLiteral("mol"), IDValue(doc->MolTgtId()));
    // The document leaves itself out of the count. If it already holds 15 and the others reach 14,
    // asking again gives 15, not 16.
    params.SetValue(QStringLiteral("doc"), IDValue(doc->GetID()));
    auto query = doc->GetSession()->CreateQuery();
    // Null currency and null cashier are compared as 0, so documents without them form a group of
    // their own instead of dropping out of the comparison. The casts give the bound values a type
    // even when they are null.
    doc->GetSession()->ExecuteSQL(
        query.get(),
        QStringLiteral(
            "select max(d.num) from fin_money_doc d where d.flow_process_in_id in"
            " (select p.id from flow_process_in p where p.sequences_id = :sequence)"
            " and coalesce(d.currency_id, 0) = coalesce(cast(:currency as numeric(18,0)), 0)"
            " and coalesce(d.mol_tgt_id, 0) = coalesce(cast(:mol as numeric(18,0)), 0) and coalesce(d.status, 0) <> 4"
            " and d.money_doc_id <> coalesce(cast(:doc as numeric(18,0)), 0)"),
        &params, nullptr);
    query->First();
    // With no matching document max() returns null, which reads as 0, so the first number is 1.
    // The fraction is cut before adding: 17.5 gives 18, the same as 17.
    return std::floor(query->RawValue(0).toDouble()) + 1;
}

// The head's rows of the older card stay editable whatever the dialog's
// read-only switch does: the card fixes them itself.
void LockControl(QWidget *control, bool readOnly)
{
    // TqrbDBEdit has its own SetReadOnly; other editors are reached through the Qt property
    // "readOnly". A widget that has no such property would merely gain a dynamic one and stay
    // unlocked. A null control is ignored.
    if (auto *editor = dynamic_cast<TqrbDBEdit *>(control))
        editor->SetReadOnly(readOnly);
    else if (control)
        control->setProperty("readOnly", readOnly);
}

} // namespace

// --- building ---

TFormFinMoneyDoc2CashDlg::TFormFinMoneyDoc2CashDlg(QWidget *owner) : TFormFlowDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Внутренние платежи"));
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    BuildHead();
    BuildLineColumns();
    // The number button: the base's pick, then the numbering per currency.
    if (TqrbDBButtonEdit *number = NumberEdit(); number && !number->Buttons().isEmpty()) {
        QAction *button = number->Buttons().first();
        // Null receiver and method drop all connections of this signal, so the base's pick does
        // not run a second time: NextNumberExecute calls it itself.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { NextNumberExecute(); }); });
    }
    if (TqrbDBButtonEdit *currency = CurrencyCodeEdit())
        currency->SetSelectFieldRefresh(QStringLiteral("CurrencyID;Currency.Kod;Course"));
    TPDListDataset *lines = ListController().Dataset();
    // The old handler is copied into the capture before the new one is assigned, so the two chain
    // without recursion. CheckLinePost is called outside Guarded, unlike AfterLinePost below, so
    // that its exception leaves the handler and can stop the post.
    lines->BeforePost = [this, previous = lines->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        CheckLinePost();
    };
    lines->AfterPost = [this, previous = lines->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        Guarded([this] { AfterLinePost(); });
    };
}

// Creates a picker row on the head dataset: shownField is what the user reads, idField is where
// the picked key belongs. The editor is owned by its Qt parent, and the returned pointer is for
// later access only.
TqrbDBButtonEdit *TFormFinMoneyDoc2CashDlg::AddBookRow(QWidget *parent, const QString &name, const QString &caption,
                                                       const QString &shownField, const QString &idField, int bookNum,
                                                       int listNum)
{
    auto *editor = new TqrbDBButtonEdit(parent);
    editor->setObjectName(name);
    editor->SelectTreeNum = bookNum;
    editor->SelectPDListNum = listNum;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(shownField);
    // A parent other than the head panel must already have a QFormLayout, because the cast in the
    // other branch is unchecked.
    if (parent == PanelHead())
        AddHeadRow(caption, editor);
    else
        static_cast<QFormLayout *>(parent->layout())->addRow(caption, editor);
    return editor;
}

// The plain counterpart of AddBookRow, with the same rule for the parent's layout. A field that
// merely displays a calculated figure is passed with readOnly set.
TqrbDBEdit *TFormFinMoneyDoc2CashDlg::AddTextRow(QWidget *parent, const QString &name, const QString &caption,
                                                 const QString &field, bool readOnly)
{
    auto *editor = new TqrbDBEdit(parent);
    editor->setObjectName(name);
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(field);
    editor->SetReadOnly(readOnly);
    if (parent == PanelHead())
        AddHeadRow(caption, editor);
    else
        static_cast<QFormLayout *>(parent->layout())->addRow(caption, editor);
    return editor;
}

// Later methods use the editors stored here without null checks, so this has to run in the
// constructor, before opening or showing. The derived constructors rely on it too, as they rebind
// and hide rows made here.
void TFormFinMoneyDoc2CashDlg::BuildHead()
{
    QWidget *head = PanelHead();
    m_cashier = AddBookRow(head, QStringLiteral("edMolTgt"), QStringLiteral("Кассир"), QStringLiteral("MolTgt.Name"),
                           QStringLiteral("MolTgtId"), CashBookMol, 2);
    m_psum = AddTextRow(head, QStringLiteral("edPsum"), QStringLiteral("Сумма"), QStringLiteral("Psum"));
    // A new document sum changes what is left to spread, so the rest is refreshed as soon as the
    // field is left.
    ChainEditorExit(m_psum, [this] { RecalcRest(); });
    AddTextRow(head, QStringLiteral("edRem"), QStringLiteral("Прим."), QStringLiteral("Rem"));
    m_article = AddBookRow(head, QStringLiteral("edFinArticle"), QStringLiteral("Фин. ст."),
                           QStringLiteral("FinArticle.ShortName"), QStringLiteral("FinArticleID"), CashBookArticle);
    m_article->OnExit() = [this](QObject *) { Guarded([this] { ArticleTyped(m_article->text()); }); };
    // The controls gathered in this list are what KeepControlEditable passes on when it is asked
    // whether a control stays open for accounting.
    m_accountingControls << m_article;

    m_balance = new QCheckBox(QStringLiteral("Баланс"), head);
    m_balance->setObjectName(QStringLiteral("cbDistrib"));
    m_balance->setVisible(false);
    AddHeadRow(QString(), m_balance);
    // The signal is clicked, not toggled, because setChecked does not emit it. Loading a document
    // in OpenEditing therefore neither rewrites the flag nor marks the document modified.
    connect(m_balance, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([this, on] {
            if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
                doc->SetDistrib(on ? QStringLiteral("T") : QStringLiteral("F"));
                MarkModified();
            }
            BalanceToggled();
        });
    });

    m_foundation =
        AddTextRow(head, QStringLiteral("edFoundation"), QStringLiteral("Основ."), QStringLiteral("Foundation"));
    auto *foundation = new QPushButton(QStringLiteral("Основ."), head);
    foundation->setObjectName(QStringLiteral("btFoundation"));
    // In a dialog a push button is an auto-default by default, and Enter in an editor could press
    // it. The other head buttons switch this off for the same reason.
    foundation->setAutoDefault(false);
    AddHeadRow(QString(), foundation);
    connect(foundation, &QPushButton::clicked, this, [this] { Guarded([this] { FoundationExecute(); }); });

    m_x = new QCheckBox(QStringLiteral("X"), head);
    m_x->setObjectName(QStringLiteral("cbX"));
    m_x->setVisible(false);
    AddHeadRow(QString(), m_x);

    m_employee = AddBookRow(head, QStringLiteral("edMolSrc"), QStringLiteral("Ф.И.О."), QStringLiteral("MolSrc.Name"),
                            QStringLiteral("MolSrcID"), CashBookMol);
    m_employee->OnExit() = [this](QObject *) { Guarded([this] { EmployeeTyped(m_employee->text()); }); };
    if (!m_employee->Buttons().isEmpty()) {
        QAction *button = m_employee->Buttons().first();
        // The stock pick is replaced because the row can hold either an employee's id or free
        // text; EmployeeButtonExecute decides which by m_employeeIsText.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { EmployeeButtonExecute(); }); });
    }
    m_pdr = AddBookRow(head, QStringLiteral("edPdrSrc"), QStringLiteral("Подр."), QStringLiteral("PdrSrc.Name"),
                       QStringLiteral("PdrSrcId"), CashBookPdr);
    m_pdr->OnExit() = [this](QObject *) { Guarded([this] { PdrTyped(m_pdr->text()); }); };
    m_kassa = AddBookRow(head, QStringLiteral("edKassa"), QStringLiteral("Касса"), QStringLiteral("Org.Name"),
                         QStringLiteral("OrgId"), CashBookKassa);
    m_kassa->SetReadOnly(true);
    m_kassa->setVisible(false);

    auto *group = new QGroupBox(QStringLiteral("Бухгалтерия"), head);
    group->setObjectName(QStringLiteral("gbAccountant"));
    // The layout must be installed before the rows below are added, since AddBookRow and
    // AddTextRow fetch it from the group.
    new QFormLayout(group);
    // The rows are created as operands of <<, which C++17 evaluates from left to right, so their
    // order here is also their order in the group.
    m_accountingControls
        << AddBookRow(group, QStringLiteral("edFinBalance"), QStringLiteral("Д-т"), QStringLiteral("FinBalance.Kod"),
                      QStringLiteral("FinBalanceID"), CashBookLedger)
        << AddBookRow(group, QStringLiteral("edFinBalanceMol"), QStringLiteral("К-т"),
                      QStringLiteral("FinBalanceMol.Kod"), QStringLiteral("FinBalanceMolID"), CashBookLedger)
        << AddBookRow(group, QStringLiteral("edFinAnalytics"), QStringLiteral("Доп. аналитика"),
                      QStringLiteral("FinAnalytics.Name"), QStringLiteral("FinAnalyticsID"), CashBookDocAnalytics)
        << AddTextRow(group, QStringLiteral("edWireKurs"), QStringLiteral("Курс"), QStringLiteral("WireKurs"), true)
        << AddTextRow(group, QStringLiteral("edPSumCurr"), QStringLiteral("НДЕ"), QStringLiteral("PSumCurr"));
    auto *nde = new QPushButton(QStringLiteral("НДЕ"), group);
    nde->setObjectName(QStringLiteral("btNde"));
    nde->setAutoDefault(false);
    static_cast<QFormLayout *>(group->layout())->addRow(QString(), nde);
    m_accountingControls << nde;
    connect(nde, &QPushButton::clicked, this, [this] { Guarded([this] { RecalcNdeExecute(); }); });
    // Kept so that OpenEditing can show or hide the whole group, depending on IsAccountant.
    m_accountant = group;
    AddHeadRow(QString(), group);

    AddTextRow(head, QStringLiteral("edPSumOst"), QStringLiteral("Не разнесено"), QStringLiteral("PSumOst"), true);
    AddTextRow(head, QStringLiteral("edSumInKassa"), QStringLiteral("Остаток"), QStringLiteral("SumInKassa"), true);
    auto *rest = new QPushButton(QStringLiteral("Остаток"), head);
    rest->setObjectName(QStringLiteral("btCashRest"));
    rest->setAutoDefault(false);
    AddHeadRow(QString(), rest);
    connect(rest, &QPushButton::clicked, this, [this] { Guarded([this] { CashRestExecute(); }); });
}

// Creates the bands and their columns once. Which of them are seen is settled later: by direction
// in ShowDocument, by the user's role in OpenEditing, and by the balance box in the pay sheet.
void TFormFinMoneyDoc2CashDlg::BuildLineColumns()
{
    TGridView *grid = Grid();
    const auto band = [grid](const QString &caption) {
        TGridBand value;
        value.Caption = caption;
        return grid->AddBand(value);
    };
    const auto column = [this, grid](int bandIndex, const QString &caption, const QString &field,
                                     TGridColumnKind kind = TGridColumnKind::Text, bool visible = true) {
        const int index = AddDesignedColumn(caption, field);
        // This is a copy of the column, so the band, kind and visibility take effect only through
        // UpdateColumn.
        TGridColumn value = grid->Column(index);
        value.Band = bandIndex;
        value.Kind = kind;
        value.Visible = visible;
        grid->UpdateColumn(index, value);
    };
    const int debt = band(CashBandDebt);
    column(debt, QStringLiteral("Дата"), QStringLiteral("MoneyControl.DatInvoice"), TGridColumnKind::Date);
    column(debt, QStringLiteral("Тип"), QStringLiteral("MoneyControl.FlowProcessIn.Name"));
    const int distribution = band(QStringLiteral("Разноска"));
    // Two columns share this caption, one for incoming and one for outgoing amounts. ShowDocument
    // passes the direction to ShowDirectionColumns to choose between them.
    column(distribution, QStringLiteral("Сумма"), QStringLiteral("PsumIn"), TGridColumnKind::Currency);
    column(distribution, QStringLiteral("Сумма"), QStringLiteral("PsumOut"), TGridColumnKind::Currency);
    column(distribution, QStringLiteral("К-т"), QStringLiteral("FinBalance.Kod"), TGridColumnKind::Button);
    column(distribution, QStringLiteral("Период"), QStringLiteral("Dat"), TGridColumnKind::Date);
    column(distribution, QStringLiteral("Курс"), QStringLiteral("KursForNde"), TGridColumnKind::Number);
    column(distribution, QStringLiteral("НДЕ"), QStringLiteral("PsumNde"), TGridColumnKind::Currency);
    const int currency = band(CashBandCurrency);
    column(currency, QStringLiteral("Вал"), QStringLiteral("Currency.Kod"));
    column(currency, QStringLiteral("Сумма"), QStringLiteral("PsumCur"), TGridColumnKind::Currency);
    const int saldo = band(CashBandSaldo);
    column(saldo, QStringLiteral("Начальное"), QStringLiteral("PsumMoneyControlIn"), TGridColumnKind::Currency);
    column(saldo, QStringLiteral("Конечное"), QStringLiteral("MoneyControlSum"), TGridColumnKind::Currency);
    const int analytics = band(QStringLiteral("Аналитика"));
    column(analytics, QStringLiteral("Основание"), QStringLiteral("ContractName"), TGridColumnKind::Button, false);
    column(analytics, QStringLiteral("Фин. статья"), QStringLiteral("FinArticleShortName"), TGridColumnKind::Button);
    column(analytics, QStringLiteral("Инфо"), QStringLiteral("Info"));
    grid->SetShowBands(true);
    // Only the pay sheet shows the debt, currency and saldo bands.
    ShowGridBand(Grid(), CashBandDebt, false);
    ShowGridBand(Grid(), CashBandCurrency, false);
    ShowGridBand(Grid(), CashBandSaldo, false);

    // One handler serves the button columns and tells them apart by field name, so a new button
    // column needs a branch here or its click does nothing.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int columnIndex, int) {
        Guarded([this, columnIndex] {
            TpdFinMoneyDoc2 *doc = MoneyDoc();
            TpdFinMoneyLine2Org *line = CurrentLine();
            const QString field = Grid()->Column(columnIndex).FieldName;
            if (!doc || !line)
                return;
            const bool account = field == QLatin1String("FinBalance.Kod");
            // In view mode the account column alone can go on, and then only if
            // KeepControlEditable agrees.
            if (GetEditMode() == emView && !(account && KeepControlEditable(field)))
                return;
            TSelectParams params;
            params.Session = GetSession();
            params.KeyField = QStringLiteral("ID");
            int book = 0;
            if (account) {
                book = CashBookLedger;
            } else if (field == QLatin1String("FinArticleShortName")) {
                book = CashBookArticle;
            } else if (field == QLatin1String("ContractName")) {
                book = CashBookContract;
                params.ListNumber = 2;
                // The contract book is narrowed to the document's counterparty.
                params.FilterValue = doc->OrgId().toDouble();
            } else {
                return;
            }
            if (!SelectFromReferenceBook(book, params))
                return;
            const TObjectID id = IDFromValue(FirstPicked(params.KeyValue));
            // An empty pick leaves the line alone, so a value cannot be cleared by this route.
            if (id.isNull())
                return;
            // Any other field has returned above, so the last branch can only be the contract.
            if (account)
                line->SetFinBalanceID(id);
            else if (book == CashBookArticle)
                line->SetFinArticleID(id);
            else
                line->SetContractId(id);
            // The line is saved before the reload so that the reload brings back the new value.
            // Its id is passed along to put the cursor back on the same line.
            line->Save();
            ReloadLines(line->GetID());
        });
    });
}

// Grid commands reach the card through this object, which sends inserting to AddLine and refreshes
// the head after copying and deleting.
std::unique_ptr<TListBehaviour> TFormFinMoneyDoc2CashDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- helpers ---

TpdFinMoneyDoc2 *TFormFinMoneyDoc2CashDlg::MoneyDoc() const
{
    // Null when there is no document or it is of another class, which is why the callers test the
    // result before using it.
    return dynamic_cast<TpdFinMoneyDoc2 *>(GetDocument());
}

TpdFinMoneyLine2Org *TFormFinMoneyDoc2CashDlg::CurrentLine() const
{
    return CurrentMoneyLine(ListController());
}

// 1 means incoming, and other values are treated as outgoing. Without a document the answer is 1.
int TFormFinMoneyDoc2CashDlg::Direction() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc ? doc->GetDirection() : 1;
}

// Adds up just the side that matches the direction: for an incoming document with PsumIn 300 and
// 200 the result is 500, whatever PsumOut holds. Without a document or lines it is 0.
double TFormFinMoneyDoc2CashDlg::LinesSum() const
{
    double sum = 0;
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        const bool incoming = Direction() == 1;
        for (TpdFinMoneyLine2Org *line : doc->MoneyLines())
            sum += incoming ? line->PsumIn() : line->PsumOut();
    }
    return sum;
}

void TFormFinMoneyDoc2CashDlg::RecalcRest()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    RefreshUnallocatedRest(doc);
    ShowHead();
}

// The rest is derived from the lines, so reloading and recalculating are kept together. Code that
// changes lines in the model should come through here, or the head shows a stale rest.
void TFormFinMoneyDoc2CashDlg::ReloadLines(TObjectID locate)
{
    ReloadMoneyLines(ListController(), locate);
    RecalcRest();
}

// --- opening and showing ---

void TFormFinMoneyDoc2CashDlg::LockHeadByLines()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // Lines take their currency, and their balance depends on the cashier, rate and person, so
    // these head fields are fixed while a line exists. Deleting the last line opens them again,
    // because the same call is made with hasLines false.
    const bool hasLines = !doc->MoneyLines().isEmpty();
    for (QWidget *control : ControlsLockedByLines())
        LockControl(control, hasLines);
    m_balance->setEnabled(!hasLines);
    // The date is stricter in its condition: it is fixed only when there are lines and the balance
    // box is ticked.
    LockControl(DateEdit(), hasLines && m_balance->isChecked());
}

// A derived card with further head fields that lines depend on extends this list, as the external
// payments card does with its counterparty.
QList<QWidget *> TFormFinMoneyDoc2CashDlg::ControlsLockedByLines() const
{
    return {m_cashier, CurrencyCodeEdit(), CourseEdit(), m_employee, m_kassa};
}

void TFormFinMoneyDoc2CashDlg::OpenEditing()
{
    TFormFlowDocCurDlg::OpenEditing();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    TDMSession *session = GetSession();
    m_accountant->setVisible(IsAccountant());
    ShowGridColumn(Grid(), QStringLiteral("PsumNde"), IsAccountant());
    ShowGridColumn(Grid(), QStringLiteral("FinBalance.Kod"), IsAccountant());
    doc->SetSumInKassa(doc->CalcCashRest());
    // Program mode makes CheckLinePost hold the lines within the document sum. It is the starting
    // mode for all the cards here; the pay sheet changes it afterwards if its box is ticked.
    doc->SetLinesMode(MoneyLinesMode::Program);
    // These defaults are for a new document only; an existing one keeps its stored values.
    if (GetEditMode() == emAdd) {
        GiveOwnOrganisation(session, doc);
        doc->SetTypeOpl(0);
        doc->SetDistrib(GetAutoDistrib(session) ? QStringLiteral("T") : QStringLiteral("F"));
        // The currency once more, so that its rate and dependent values are taken again.
        const TObjectID currency = doc->CurrencyId();
        // Passing through null makes the second call a real change, where setting the same id
        // again might be taken as none.
        doc->SetCurrencyId(TObjectID());
        doc->SetCurrencyId(currency);
    }
    m_balance->setChecked(doc->Distributes());
    m_balance->setEnabled(GetEditMode() != emView);
    m_x->setChecked(doc->X() == 1);
    ShowHead();
    // This comes after the box was enabled above, because it disables the box again when the
    // document already has lines.
    LockHeadByLines();
}

void TFormFinMoneyDoc2CashDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    Guarded([this] { ShowDocument(); });
}

void TFormFinMoneyDoc2CashDlg::ShowDocument()
{
    // Left until the form is shown, after the base's own FormShow has run.
    ShowDirectionColumns(Grid(), Direction() == 1);
}

bool TFormFinMoneyDoc2CashDlg::KeepControlEditable(const QString &controlName) const
{
    return KeepsAccountingEditable(MoneyDoc(), m_accountingControls, controlName);
}

// --- lines ---

void TFormFinMoneyDoc2CashDlg::GridEnter()
{
    // EnterLines can open a question or reload the grid, and focus coming back would enter the
    // grid again. The flag makes such a nested call skip straight to the base handler, so the
    // question is not repeated and no second line is added.
    if (!m_enteringLines && GetEditMode() != emView) {
        m_enteringLines = true;
        Guarded([this] { EnterLines(); });
        m_enteringLines = false;
    }
    TFormFlowDocCurDlg::GridEnter();
}

void TFormFinMoneyDoc2CashDlg::EnterLines()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The offer may change the document sum, so the head is redrawn before the lines are loaded.
    doc->OfferSumRecalc();
    ShowHead();
    ReloadLines();
    // An empty document gets its first line as soon as the user enters the grid, except in balance
    // mode.
    if (doc->MoneyLines().isEmpty() && !m_balance->isChecked())
        AddLine();
}

// AddLine asks this each time before it appends an ordinary line. The external payments card
// narrows the answer further.
bool TFormFinMoneyDoc2CashDlg::AddsVatLineFirst()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && doc->PsumNds() != 0;
}

void TFormFinMoneyDoc2CashDlg::AddVatLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // The VAT line goes in first, so that the ordinary line appended after it is offered only what
    // is left of the sum.
    doc->AddNdsLine(Direction() == 1);
    ReloadLines();
}

void TFormFinMoneyDoc2CashDlg::AddLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    TPDListDataset *lines = ListController().Dataset();
    // A line still being edited is posted first. If its amount is refused, the exception ends the
    // method before anything is appended.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    // The line stores the document's id, so a new document has to be saved before its first line.
    if (!doc->HasID())
        doc->SaveKeepingModified();
    if (AddsVatLineFirst())
        AddVatLine();
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->InitNew();
    doc->SetModified(true);
    // What the lines do not yet cover is offered as the new amount: with 1000 in the document and
    // 700 already spread, the line starts at 300. An amount already set on the line is kept.
    const double rest = doc->CalcPSumOst();
    if (Direction() == 1) {
        if (line->PsumIn() == 0)
            line->SetPsumIn(rest);
    } else if (line->PsumOut() == 0) {
        line->SetPsumOut(rest);
    }
    line->SetCurrencyId(doc->CurrencyId());
    line->FillArticleFromDoc();
    line->SetDat(doc->Dat());
    // Saved before the reload, so that the reloaded list contains the new line.
    line->Save();
    ReloadLines();
    LockHeadByLines();
    if (lines->Active()) {
        // The reload rebuilt the grid's position, so the cursor is moved to the end, where the
        // appended line is expected, and opened for typing. CurrentLine is fetched again instead
        // of reusing the earlier pointer.
        lines->Last();
        if (TpdFinMoneyLine2Org *last = CurrentLine())
            last->SetModified(true);
        lines->Edit();
    }
}

void TFormFinMoneyDoc2CashDlg::CopyLine()
{
    // Goes through the behaviour object, so that a copy made by this command and one made from the
    // grid both end in AfterLineCopied.
    if (GetEditMode() != emView)
        ListController().Behaviour().InsertRecord(true);
}

void TFormFinMoneyDoc2CashDlg::AfterLineCopied()
{
    TPDListDataset *lines = ListController().Dataset();
    // Posting the copy puts it through CheckLinePost at once, since a duplicated amount easily
    // exceeds the sum. If it is refused, the exception skips the steps below.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    if (lines->Active())
        lines->Edit();
    LockHeadByLines();
}

// A plain insert bypasses the base completely, because AddLine does its own appending, saving and
// reloading. A copy uses the base and then gets the card's follow-up.
void TFormFinMoneyDoc2CashDlg::TBehaviour::InsertRecord(bool copy)
{
    if (!copy) {
        m_card->AddLine();
        return;
    }
    TFormFlowDocCurDlg::TBehaviour::InsertRecord(true);
    m_card->AfterLineCopied();
}

void TFormFinMoneyDoc2CashDlg::TBehaviour::DeleteRecords()
{
    TFormFlowDocCurDlg::TBehaviour::DeleteRecords();
    // Both the rest and the head locks depend on which lines remain, so they are brought up to
    // date after the base has deleted.
    m_card->RecalcRest();
    m_card->LockHeadByLines();
}

void TFormFinMoneyDoc2CashDlg::CheckLinePost()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line)
        return;
    LockHeadByLines();
    // The hook runs before the sum test, so whatever amount a derived card fills in is there when
    // the test reads the lines.
    BeforeLinePost(line);
    // In Normal mode the amount is not limited here.
    if (doc->LinesMode() != MoneyLinesMode::Program)
        return;
    const bool incoming = Direction() == 1;
    // Both sides are rounded before comparing, otherwise floating-point noise could refuse an
    // exact match: 0.1 + 0.2 is slightly more than 0.3.
    const double total = RoundTo5(LinesSum());
    if (total <= RoundTo5(doc->Psum()))
        return;
    const double own = incoming ? line->PsumIn() : line->PsumOut();
    // The total includes this line, so total - own is what the others hold. With a document of
    // 1000 and lines of 600 and 600, the current one may keep 1000 - (1200 - 600) = 400.
    const double allowed = doc->Psum() - (total - own);
    if (incoming)
        line->SetPsumIn(allowed);
    else
        line->SetPsumOut(allowed);
    // The line has been cut to the allowed amount before this is thrown. The post stops and the
    // user sees the corrected figure, which would pass if posted again.
    throw Exception(QStringLiteral("Сумма разноски не может превышать сумму документа"));
}

// --- head commands ---

void TFormFinMoneyDoc2CashDlg::NextNumberExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // The base assigns its number first; with separate numbering switched on, that number is then
    // replaced by the next one for the currency and cashier.
    TFormFlowDocCurDlg::NextNumberExecute();
    if (GetUseDifNum(GetSession()))
        doc->SetNum(NextMoneyDocNumberOfCurrency(doc));
    ShowHead();
}

void TFormFinMoneyDoc2CashDlg::EmployeeTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // When the field is free text there is no employee to look up, and the dataset binding alone
    // carries what was typed.
    if (!doc || GetEditMode() == emView || m_employeeIsText)
        return;
    const QString typed = text.trimmed();
    // Unchanged text does not start a search each time the field is left. Empty text leaves the
    // employee as it was, unlike PdrTyped, where it clears the department. MolSrc() is reached
    // only once its id is known to be set.
    if (typed.isEmpty() || (!doc->MolSrcId().isNull() && doc->MolSrc()->Name() == typed))
        return;
    const TObjectID id =
        FindByTypedName(GetSession(), TpdEmployes::Class(), typed, typed + QStringLiteral(" не найден"), CashBookMol);
    if (!id.isNull()) {
        doc->SetMolSrcId(id);
        MarkModified();
    }
    // Redrawn even when nothing was taken, so that the stored name replaces the rejected text.
    ShowHead();
}

void TFormFinMoneyDoc2CashDlg::EmployeeButtonExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    if (m_employeeIsText) {
        // A name picked goes in front of what is written.
        params.KeyField = QStringLiteral("Name");
        if (!SelectFromReferenceBook(CashBookPeople, params))
            return;
        const QString name = FirstPicked(params.KeyValue).toString();
        if (name.isEmpty())
            return;
        const QString current = doc->Employes();
        // The picked name is joined with one space: picking "A" while the field holds "B C" gives
        // "A B C". Repeated picks therefore build up a list, the latest first.
        doc->SetEmployes(current.isEmpty() ? name : name + QLatin1Char(' ') + current);
    } else {
        params.KeyField = QStringLiteral("ID");
        // The current employee is handed to the book as its starting key.
        params.KeyValue = doc->MolSrcId().toDouble();
        if (!SelectFromReferenceBook(CashBookMol, params))
            return;
        const TObjectID id = IDFromValue(FirstPicked(params.KeyValue));
        if (id.isNull())
            return;
        doc->SetMolSrcId(id);
    }
    MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2CashDlg::PdrTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        // Cleared only if something was set, so that passing through an empty field does not mark
        // the document modified.
        if (!doc->PdrSrcId().isNull()) {
            doc->SetPdrSrcId(TObjectID());
            MarkModified();
        }
        ShowHead();
        return;
    }
    if (!doc->PdrSrcId().isNull() && doc->PdrSrc()->Name() == typed)
        return;
    const TObjectID id =
        FindByTypedName(GetSession(), TpdPdr::Class(), typed,
                        QStringLiteral("Подразделение ") + typed + QStringLiteral(" не найдено"), CashBookPdr);
    if (!id.isNull()) {
        doc->SetPdrSrcId(id);
        MarkModified();
    }
    ShowHead();
}

void TFormFinMoneyDoc2CashDlg::ArticleTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The document is marked modified only when the call reports that an article was taken; the
    // redraw follows in either case, so refused text does not linger.
    if (TypeMoneyDocArticle(GetSession(), doc, text, DkTypeCode(Direction())))
        MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2CashDlg::FoundationExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    const int picked = PickMoneyDocFoundation(GetSession(), doc);
    if (picked == 0)
        return;
    MarkModified();
    ShowHead();
    // The cursor goes just past the reported position, for example 13 when 12 is returned, so the
    // user can type on from there. It has to follow ShowHead, because refreshing the text would
    // move the cursor.
    m_foundation->setCursorPosition(picked + 1);
}

void TFormFinMoneyDoc2CashDlg::RecalcNdeExecute()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        // The rates are recalculated on the line objects, so the grid has to be reloaded to show
        // them.
        doc->RecalcLineRates(true);
        ReloadLines();
    }
}

void TFormFinMoneyDoc2CashDlg::CashRestExecute()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        // Fetches the figure afresh, since other documents may have moved cash after the card was
        // opened. It is a calculated value, so the document is not marked modified.
        doc->SetSumInKassa(doc->CalcCashRest());
        ShowHead();
    }
}

// --- saving ---

bool TFormFinMoneyDoc2CashDlg::ApplyChanges()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return TFormFlowDocCurDlg::ApplyChanges();
    TPDListDataset *lines = ListController().Dataset();
    // An open line is posted first, so that its amount counts in the checks below and is not lost
    // on saving.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    if (doc->Psum() == 0)
        throw Exception(QStringLiteral("Не заполнена сумма по документу"));
    if (doc->MolTgtId().isNull())
        throw Exception(QStringLiteral("Не заполнен кассир!"));
    doc->SetModified(true);
    const double rest = RoundTo5(doc->CalcPSumOst());
    doc->SetPSumOst(rest);
    // Outgoing documents may be raised to fit their lines: with a sum of 500 and lines of 300 and
    // 250 the rest is -50, and Yes makes the sum 550 and the rest 0. With No the saving goes on
    // unchanged.
    if (rest < 0 && Direction() != 1 &&
        FormAsk(QStringLiteral("Внимание"),
                QStringLiteral("Сумма в линиях превышает сумму документа!\rПересчитать сумму документа?"),
                TMsgKind::Warning, mbYes | mbNo) == mrYes) {
        doc->SetPsum(LinesSum());
        doc->SetPSumOst(doc->CalcPSumOst());
        ShowHead();
    }
    // Incoming documents are asked about the opposite case, money not yet spread. Yes returns
    // false before the base saves, so the user can go on editing. The rest tested is the one taken
    // above, and the direction keeps the two questions from both appearing.
    if (rest > 0 && Direction() == 1 &&
        FormAsk(QStringLiteral("Внимание"), QStringLiteral("Разнесена не вся сумма!\rВернуться к редактированю?"),
                TMsgKind::Warning, mbYes | mbNo) == mrYes)
        return false;
    if (doc->MoneyLines().isEmpty())
        doc->SaveKeepingModified();
    return TFormFlowDocCurDlg::ApplyChanges();
}

// --- the pay sheet ---

TFormFinMoneyDoc2CashMolDlg::TFormFinMoneyDoc2CashMolDlg(QWidget *owner) : TFormFinMoneyDoc2CashDlg(owner)
{
    setWindowTitle(QStringLiteral("Ведомость расчётов с сотрудниками"));
    // The base constructor has already built the head and hidden this box, so the pay sheet only
    // has to reveal it.
    BalanceBox()->setVisible(true);
    // "Ф.И.О." is free text here, its button hidden.
    m_employeeIsText = true;
    EmployeeEdit()->SetDataField(QStringLiteral("Employes"));
    if (!EmployeeEdit()->Buttons().isEmpty())
        EmployeeEdit()->Buttons().first()->setVisible(false);
    resize(width(), CashHeightPaySheet);
}

// The owner is the employee here; the external payments card answers with the counterparty
// instead. Null without a document.
TObjectID TFormFinMoneyDoc2CashMolDlg::GetDebtOwnerId()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc ? doc->MolSrcId() : TObjectID();
}

void TFormFinMoneyDoc2CashMolDlg::ApplyPaySheetMode()
{
    // The box drives the whole mode. Ticked, it shows the debt and currency bands, sets Normal
    // mode and fixes the employee field; unticked, it returns to Program mode, where CheckLinePost
    // limits the sum.
    const bool on = BalanceBox()->isChecked();
    ShowGridBand(Grid(), CashBandDebt, on);
    ShowGridBand(Grid(), CashBandCurrency, on);
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->SetLinesMode(on ? MoneyLinesMode::Normal : MoneyLinesMode::Program);
    // In view mode the field's lock is left as the card set it, so that unticking cannot open it
    // for typing.
    if (GetEditMode() != emView)
        LockControl(EmployeeEdit(), on);
}

void TFormFinMoneyDoc2CashMolDlg::OpenEditing()
{
    TFormFinMoneyDoc2CashDlg::OpenEditing();
    // Has to follow the base, which loads the box from the document and sets Program mode; run
    // earlier, the choice made here would be overwritten.
    ApplyPaySheetMode();
}

void TFormFinMoneyDoc2CashMolDlg::FormShow()
{
    TFormFinMoneyDoc2CashDlg::FormShow();
    Guarded([this] { ApplyPaySheetMode(); });
}

// In Normal mode a line that is tied to no stored money control and has no amount takes the whole
// remaining rest: 300 when 700 of 1000 is spread. Lines with an amount or a control id are left as
// they are. The caller has already checked that line is not null.
void TFormFinMoneyDoc2CashMolDlg::BeforeLinePost(TpdFinMoneyLine2Org *line)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || doc->LinesMode() == MoneyLinesMode::Program || !line->StoredMoneyControlId().isNull() ||
        line->PsumOut() != 0)
        return;
    doc->SetModified(true);
    line->SetPsumOut(doc->CalcPSumOst());
}

// --- external payments ---

TFormFinMoneyDoc2CashOrgDlg::TFormFinMoneyDoc2CashOrgDlg(QWidget *owner) : TFormFinMoneyDoc2CashMolDlg(owner)
{
    setWindowTitle(QStringLiteral("Внешние платежи"));
    QWidget *head = PanelHead();
    m_org = AddBookRow(head, QStringLiteral("edOrg"), QStringLiteral("Контрагент"), QStringLiteral("Org.Name"),
                       QStringLiteral("OrgId"), CashBookOrg);
    m_org->OnExit() = [this](QObject *) { Guarded([this] { CounterpartyTyped(m_org->text()); }); };
    // Both the shown and the key field are the text Employes, so this row stores a name rather
    // than an id. That is why its button is rewired below to a handler that picks by Name.
    m_person = AddBookRow(head, QStringLiteral("edEmployes"), QString(), QStringLiteral("Employes"),
                          QStringLiteral("Employes"), CashBookPeople);
    m_person->setVisible(false);
    m_person->OnExit() = [this](QObject *) { Guarded([this] { PersonTyped(m_person->text()); }); };
    if (!m_person->Buttons().isEmpty()) {
        QAction *button = m_person->Buttons().first();
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { PersonButtonExecute(); }); });
    }
    m_rateNds = AddTextRow(head, QStringLiteral("edRateNds"), QStringLiteral(" НДС"), QStringLiteral("RateNds"));
    m_psumNds = AddTextRow(head, QStringLiteral("edPsumNds"), QStringLiteral("(%)     "), QStringLiteral("PsumNds"));
    EmployeeEdit()->setVisible(false);
    PdrEdit()->setVisible(false);
    // Hiding an editor can leave its caption and an empty row behind, so the form rows are hidden
    // as well.
    if (auto *layout = qobject_cast<QFormLayout *>(head->layout())) {
        layout->setRowVisible(EmployeeEdit(), false);
        layout->setRowVisible(PdrEdit(), false);
        layout->setRowVisible(m_person, false);
    }
}

TObjectID TFormFinMoneyDoc2CashOrgDlg::GetDebtOwnerId()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc ? doc->OrgId() : TObjectID();
}

void TFormFinMoneyDoc2CashOrgDlg::ApplyPaySheetMode()
{
    // The inherited part sets the bands, the lines mode and the employee lock; only the
    // counterparty field is added here.
    TFormFinMoneyDoc2CashMolDlg::ApplyPaySheetMode();
    if (GetEditMode() != emView)
        LockControl(m_org, BalanceBox()->isChecked());
}

bool TFormFinMoneyDoc2CashOrgDlg::KeepControlEditable(const QString &controlName) const
{
    if (TFormFinMoneyDoc2CashMolDlg::KeepControlEditable(controlName))
        return true;
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // The VAT rate and amount stay open once the document has left the InWork status. They are
    // recognised by object name, so renaming those editors needs no change here.
    return doc && doc->ProcessStatusID() != FlowStatus::InWork &&
           (controlName == m_rateNds->objectName() || controlName == m_psumNds->objectName());
}

bool TFormFinMoneyDoc2CashOrgDlg::AddsVatLineFirst()
{
    // In balance mode no VAT line is put in front, even if the document has a VAT amount.
    return !BalanceBox()->isChecked() && TFormFinMoneyDoc2CashMolDlg::AddsVatLineFirst();
}

QList<QWidget *> TFormFinMoneyDoc2CashOrgDlg::ControlsLockedByLines() const
{
    return TFormFinMoneyDoc2CashMolDlg::ControlsLockedByLines() << m_org;
}

void TFormFinMoneyDoc2CashOrgDlg::CounterpartyTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    if (TypeMoneyDocCounterparty(GetSession(), doc, text))
        MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2CashOrgDlg::PersonTyped(const QString &text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        // Clearing the name leaves the counterparty in place, and an already empty name does not
        // mark the document modified.
        if (!doc->Employes().isEmpty()) {
            doc->SetEmployes(QString());
            MarkModified();
        }
        ShowHead();
        return;
    }
    if (typed == doc->Employes())
        return;
    TDMSession *session = GetSession();
    // The counterparty's id is bound along with the name, which is why the shared FindByTypedName,
    // with its single value, is not used.
    TFWPtr<TpdPeopleList> found(ListBySQLFile<TpdPeopleList>(
        session, TpdPeople::Class(), QStringLiteral("CreateLikeName"),
        {{QStringLiteral("aName"), UpperCp1251(typed)}, {QStringLiteral("OrgID"), IDValue(doc->OrgId())}}, true));
    if (found->GetCount() == 0) {
        FormMessage(QStringLiteral("Внимание"), typed + QStringLiteral(" не найден"), TMsgKind::Warning);
        // Focus goes back to the field, and the head is not redrawn, so the typed text stays there
        // to be corrected.
        m_person->setFocus();
        return;
    }
    if (found->GetCount() == 1) {
        auto *person = static_cast<TpdPeople *>(found->GetItem(0));
        doc->SetEmployes(person->Name());
        // The counterparty follows the person found, so that name and organisation stay
        // consistent.
        doc->SetOrgId(person->OrgID());
    } else {
        TSelectParams params;
        params.Session = session;
        // Two key fields are requested, so KeyValue comes back as a list in the same order: the
        // name at 0, the organisation's id at 1. Changing the order here means changing the reads
        // below.
        params.KeyField = QStringLiteral("Name;OrgID");
        params.FilterValue = QVariantList{typed, doc->OrgId().toDouble()};
        if (!SelectFromReferenceBook(CashBookPeople, params))
            return;
        const QVariantList picked = params.KeyValue.toList();
        doc->SetEmployes(picked.value(0).toString());
        doc->SetOrgId(IDFromValue(picked.value(1)));
    }
    MarkModified();
    ShowHead();
}

void TFormFinMoneyDoc2CashOrgDlg::PersonButtonExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    // The book is already narrowed to the document's counterparty, so only the name is taken and
    // OrgId is left alone.
    params.FilterValue = doc->OrgId().toDouble();
    if (!SelectFromReferenceBook(CashBookPeople, params))
        return;
    const QString name = FirstPicked(params.KeyValue).toString();
    if (name.isEmpty())
        return;
    doc->SetEmployes(name);
    MarkModified();
    ShowHead();
}

// --- registration ---

void RegisterCashCards()
{
    // The common card stands for all three: if it is registered, so are the others, and a repeated
    // call adds nothing.
    if (FindDocDialogForm(QStringLiteral("TFormFinMoneyDoc2CashDlg"), true))
        return;
    RegisterDocDialogForm(TFormFinMoneyDoc2CashDlg::Class(), QStringLiteral("оформление операций без контрагентов"));
    RegisterDocDialogForm(TFormFinMoneyDoc2CashMolDlg::Class(), QString());
    RegisterDocDialogForm(TFormFinMoneyDoc2CashOrgDlg::Class(), QString());
}
