/*
 * Builds a turnover report for one account: rows grouped by currency, date and ticked analytic
 * books, with balances, turnovers and two columns per correspondent account. The pickers and code
 * edits turn text into ids and mark the data stale; CheckSettings holds back a report without a
 * period or an account. BuildReportList then loads the rows and derives the correspondent fields
 * and columns from the lines found in them. CorrespondentValue computes those cells from the field
 * name alone, so both methods must agree on how the names are put together.
 */
#include "turnover_forms/wire_journal_order_form.h"
#include "turnover_forms/wire_turnover_pickers.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "rates/ref_currency.h"
#include "reference_pickers.h"
#include "reports/fin_rep_mcosv_form.h"
#include "shell_session.h"
#include "sql/sql_query.h"
#include "turnover/wire_journal.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Shared by grid cells, footers and dataset fields, so that a sum reads the same wherever it is
// shown.
const QString SumFormat = QStringLiteral(",0.##");

// The grid's fixed columns: field, caption, band.
struct TFixedColumn
{
    // A property path of the row class. It names the column's field and is also the path by which
    // BuildReportList looks up the type of the dataset field.
    const char *field;
    // UTF-8 text, hence read with fromUtf8, while the field paths are plain Latin and go through
    // fromLatin1.
    const char *caption;
    int band;
};

// The columns are added to the grid in this order. The "An" prefix matters: CreateGridLayout
// decides the initial visibility by it, and the columns of the books are later found again by
// "An%1.Name" with the slot number.
const TFixedColumn FixedColumns[] = {
    {"An1.Name", "Аналитика 1", TFormWireRepJournalOrder::bnAnalytics},
    {"An2.Name", "Аналитика 2", TFormWireRepJournalOrder::bnAnalytics},
    {"An3.Name", "Аналитика 3", TFormWireRepJournalOrder::bnAnalytics},
    {"An4.Name", "Аналитика 4", TFormWireRepJournalOrder::bnAnalytics},
    {"An5.Name", "Аналитика 5", TFormWireRepJournalOrder::bnAnalytics},
    {"Currency.Kod", "Вал", TFormWireRepJournalOrder::bnAnalytics},
    {"Dat", "Дата", TFormWireRepJournalOrder::bnAnalytics},
    {"SaldoBegDebCur", "Дебет вал", TFormWireRepJournalOrder::bnSaldoBeg},
    {"SaldoBegDebNde", "Дебет НДЕ", TFormWireRepJournalOrder::bnSaldoBeg},
    {"SaldoBegKrtCur", "Кредит вал", TFormWireRepJournalOrder::bnSaldoBeg},
    {"SaldoBegKrtNde", "Кредит НДЕ", TFormWireRepJournalOrder::bnSaldoBeg},
    {"OborotKrtCur", "Кредит вал", TFormWireRepJournalOrder::bnKt},
    {"OborotKrtNde", "Кредит НДЕ", TFormWireRepJournalOrder::bnKt},
    {"OborotDebCur", "Дебет вал", TFormWireRepJournalOrder::bnDt},
    {"OborotDebNde", "Дебет НДЕ", TFormWireRepJournalOrder::bnDt},
    {"SaldoEndDebCur", "Дебет вал", TFormWireRepJournalOrder::bnSaldoEnd},
    {"SaldoEndKrtCur", "Кредит вал", TFormWireRepJournalOrder::bnSaldoEnd},
    {"SaldoEndDebNde", "Дебет НДЕ", TFormWireRepJournalOrder::bnSaldoEnd},
    {"SaldoEndKrtNde", "Кредит НДЕ", TFormWireRepJournalOrder::bnSaldoEnd},
};

// Fields the rows offer besides the grid's columns (the template reads them).
const char *const ExtraFields[] = {"ID",
                                   "BalanceArticleID",
                                   "BalanceArticle.Kod",
                                   "BalanceArticle.Name",
                                   "An1ID",
                                   "An2ID",
                                   "An3ID",
                                   "An4ID",
                                   "An5ID",
                                   "An1.Kod",
                                   "An2.Kod",
                                   "An3.Kod",
                                   "An4.Kod",
                                   "An5.Kod",
                                   "CurrencyId"};

// Columns are looked up by this name, so creation and search must both go through the same rule.
// The dot of a path becomes an underscore: "An1.Name" gives "DBGridAn1_Name".
QString ColumnName(const QString &field)
{
    return QStringLiteral("DBGrid") + QString(field).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Tells the correspondent columns, which are remade on each build, from the fixed ones by band
// alone. A fixed column placed in one of these two bands would be removed by the next build.
bool IsLineColumn(const TGridColumn &column)
{
    return column.Band == TFormWireRepJournalOrder::bnKtLines || column.Band == TFormWireRepJournalOrder::bnDtLines;
}

// Matches fixed sums such as SaldoBegDebCur as well as the correspondent names with "CUR" in them.
// Currency.Kod matches too, although it is no sum, so ApplyCurrencyLayout has to leave it out by
// its field name.
bool IsCurrencyName(const QString &name)
{
    return name.contains(QStringLiteral("CUR"), Qt::CaseInsensitive);
}

} // namespace

// Takes months from 1 to 12, so 1 reads names[0]; a number outside that range gives an empty
// string instead of reading past the table.
QString WireMonthName(int month)
{
    static const char *const names[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                        "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

// Lays out the settings page, connects the edits to Stale and the lookups, and builds the fixed
// part of the grid. The correspondent columns can't be made here, because they depend on the rows
// of a built report.
TFormWireRepJournalOrder::TFormWireRepJournalOrder(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Журнал-ордер"));
    auto *layout = new QVBoxLayout(SettingsPage());
    auto *period = new QGroupBox(QStringLiteral("Период"), SettingsPage());
    auto *periodLayout = new QHBoxLayout(period);
    periodLayout->addWidget(new QLabel(QStringLiteral("с"), period));
    periodLayout->addWidget(NewReportPeriod(period, m_datBeg, m_datEnd));
    layout->addWidget(period);

    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_currency =
        WirePickerEdit(SettingsPage(), QStringLiteral("edCurrency"), [this] { Guarded([this] { PickCurrency(); }); });
    // The limit holds for text set by code as well as typed text, so a code longer than three
    // characters would be cut in this edit.
    m_currency->setMaxLength(3);
    form->addRow(QStringLiteral("По валюте"), m_currency);
    m_account = WirePickerEdit(SettingsPage(), QStringLiteral("edBalanceArticle"),
                               [this] { Guarded([this] { PickAccount(); }); });
    form->addRow(QStringLiteral("По счету"), m_account);

    m_groupingBox = new QGroupBox(QStringLiteral("Группировать по аналитикам"), SettingsPage());
    auto *groupingLayout = new QHBoxLayout(m_groupingBox);
    m_grouping = new QListWidget(m_groupingBox);
    m_grouping->setObjectName(QStringLiteral("clbGroup"));
    groupingLayout->addWidget(m_grouping);
    auto *arrows = new QVBoxLayout;
    m_up = new QToolButton(m_groupingBox);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(m_groupingBox);
    m_down->setArrowType(Qt::DownArrow);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    arrows->addStretch();
    groupingLayout->addLayout(arrows);
    // There is nothing to group by until an account is found; ApplyAccountKod fills the list and
    // shows the box.
    m_groupingBox->setVisible(false);
    layout->addWidget(m_groupingBox);

    auto *analytic = new QGroupBox(QStringLiteral("По аналитике"), SettingsPage());
    auto *analyticLayout = new QFormLayout(analytic);
    m_book = WirePickerEdit(analytic, QStringLiteral("edBook"), [this] { Guarded([this] { PickBook(); }); });
    // The report works with m_bookId and m_valueId, not with the texts. Read-only edits keep a
    // typed text from drifting away from the id chosen in the picker.
    m_book->setReadOnly(true);
    analyticLayout->addRow(QStringLiteral("Справочник"), m_book);
    m_value = WirePickerEdit(analytic, QStringLiteral("edAnalytic"), [this] { Guarded([this] { PickValue(); }); });
    m_value->setReadOnly(true);
    analyticLayout->addRow(QStringLiteral("Значение"), m_value);
    layout->addWidget(analytic);

    m_owner = WirePickerEdit(SettingsPage(), QStringLiteral("edOwner"), [this] { Guarded([this] { PickOwner(); }); });
    auto *ownerForm = new QFormLayout;
    ownerForm->addRow(QStringLiteral("Владелец"), m_owner);
    layout->addLayout(ownerForm);

    auto *kind = new QGroupBox(QStringLiteral("Вид отчета"), SettingsPage());
    auto *kindLayout = new QHBoxLayout(kind);
    m_statement = new QCheckBox(QStringLiteral("Ведомость"), kind);
    m_journal = new QCheckBox(QStringLiteral("Журнал-ордер"), kind);
    // With both ticks set, the first report shows the debit and the credit bands. The ticks are
    // read in ApplyCurrencyLayout during a build.
    m_statement->setChecked(true);
    m_journal->setChecked(true);
    kindLayout->addWidget(m_statement);
    kindLayout->addWidget(m_journal);
    layout->addWidget(kind);

    auto *journal = new QGroupBox(QStringLiteral("Журнал-ордер"), SettingsPage());
    auto *journalLayout = new QFormLayout(journal);
    m_number = new QLineEdit(journal);
    m_number->setObjectName(QStringLiteral("edNumber"));
    journalLayout->addRow(QStringLiteral("№"), m_number);
    layout->addWidget(journal);
    m_withoutSpravka = new QCheckBox(QStringLiteral("Без учета бух. справок"), SettingsPage());
    layout->addWidget(m_withoutSpravka);
    layout->addStretch();

    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, [this] { Stale(); });
    // textEdited reports typing only. Text put in by code is covered by ApplyCurrencyKod, which
    // calls Stale itself; the account edit works the same way.
    connect(m_currency, &QLineEdit::textEdited, this, [this] { Stale(); });
    connect(m_currency, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus merely leaves the edit. Without this check
        // each such exit would repeat the lookup, and for the account it would also refill the
        // grouping list, losing the user's ticks and order.
        if (m_currency->isModified())
            Guarded([this] { ApplyCurrencyKod(m_currency->text()); });
    });
    connect(m_account, &QLineEdit::textEdited, this, [this] { Stale(); });
    connect(m_account, &QLineEdit::editingFinished, this, [this] {
        if (m_account->isModified())
            Guarded([this] { ApplyAccountKod(m_account->text()); });
    });
    connect(m_grouping, &QListWidget::itemChanged, this, [this] { Stale(); });
    // textChanged, unlike textEdited, also fires for setText. PickOwner relies on that and doesn't
    // call Stale itself.
    connect(m_owner, &QLineEdit::textChanged, this, [this] { Stale(); });
    connect(m_withoutSpravka, &QCheckBox::toggled, this, [this] { Stale(); });
    connect(m_up, &QToolButton::clicked, this, [this] { MoveGroupingItem(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { MoveGroupingItem(false); });

    // Serves the correspondent fields, which have no property in the row class. An item of another
    // class becomes null in the cast and gives an empty cell.
    Dataset()->OnCalcValue = [this](TPDObject *item, const TField *field) {
        return CorrespondentValue(dynamic_cast<TpdWireJournal *>(item), field->FieldName());
    };
    CreateGridLayout();
    // A build gives the correspondent columns their default width again, so the refresh action has
    // to be followed by the same fitting that RefreshAndFit does.
    if (QAction *refresh = Action(QStringLiteral("ActRefresh")))
        connect(refresh, &QAction::triggered, this, [this] { EqualizeLineWidths(); });
}

TFormWireRepJournalOrder::~TFormWireRepJournalOrder() = default;

const TPDClass *TFormWireRepJournalOrder::GetPDObjectClass() const
{
    return &TpdWireJournal::Class();
}

const TPDListClass *TFormWireRepJournalOrder::GetPDListClass() const
{
    return &TpdWireJournalList::Class();
}

// The working period is set after the base class has shown the form, and it replaces whatever
// period the date edits held before.
void TFormWireRepJournalOrder::FormShow()
{
    TFormBaseReport::FormShow();
    SetPeriod(GetDateWPeriodBegin(), GetDateWPeriodEnd());
}

void TFormWireRepJournalOrder::CreateGridLayout()
{
    TGridView *grid = Grid();
    // The bn constants are used as positions in this list, so the two must be changed together.
    // The captions of the two correspondent bands contain the account code and are therefore set
    // in BuildReportList.
    grid->SetBands({{QStringLiteral("Аналитики"), true, TGridFixedKind::Left},
                    {QString(), false},
                    {QStringLiteral("Сальдо на начало")},
                    {QString()},
                    {QStringLiteral("Кредитовый оборот")},
                    {QString()},
                    {QStringLiteral("Дебетовый оборот")},
                    {QStringLiteral("Сальдо на конец")}});
    grid->SetShowBands(true);
    grid->SetShowFooter(true);
    for (const TFixedColumn &fixed : FixedColumns) {
        TGridColumn column;
        column.FieldName = QString::fromLatin1(fixed.field);
        column.Name = ColumnName(column.FieldName);
        column.Caption = QString::fromUtf8(fixed.caption);
        column.Band = fixed.band;
        if (fixed.band != bnAnalytics) {
            column.Format = SumFormat;
            column.Width = 90;
        }
        if (fixed.band == bnKt || fixed.band == bnDt) {
            column.FooterSummary = TGridSummaryKind::Sum;
            column.FooterFormat = SumFormat;
        }
        // Balances, turnovers and the analytic names start out visible. In the first band that
        // leaves Currency.Kod and Dat, which don't begin with "An" and are shown only when
        // ByDates() holds.
        column.Visible = fixed.band != bnAnalytics || column.FieldName.startsWith(QStringLiteral("An")) || ByDates();
        grid->AddColumn(column);
    }
}

// --- settings ---

void TFormWireRepJournalOrder::SetPeriod(TDateTime begin, TDateTime end)
{
    SetReportDate(m_datBeg, begin);
    SetReportDate(m_datEnd, end);
}

TDateTime TFormWireRepJournalOrder::DatBeg() const
{
    return ReportDateOf(m_datBeg);
}

TDateTime TFormWireRepJournalOrder::DatEnd() const
{
    return ReportDateOf(m_datEnd);
}

void TFormWireRepJournalOrder::PickAccount()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id;kod");
    // The values follow the order of KeyField, "id;kod". Without a chosen account the id is passed
    // as an empty QVariant, not as a number.
    params.KeyValue =
        QVariantList{m_accountId.isNull() ? QVariant() : QVariant(m_accountId.toDouble()), m_account->text()};
    params.AutoCommit = true;
    if (!SelectFromReferenceBook(WireAccountsBook, params))
        return;
    const QVariantList row = WirePicked(params.KeyValue);
    // Both id and code are expected back; a shorter row leaves the current account as it was.
    if (row.size() < 2)
        return;
    m_account->setText(row.at(1).toString());
    ApplyAccountKod(m_account->text());
}

// Makes the account, its grouping list and the captions of the analytic columns follow a code,
// typed or picked. When several accounts are found, the first one is taken. A blank or unknown
// code leaves the form without an account, with the edit emptied and the grouping box hidden.
void TFormWireRepJournalOrder::ApplyAccountKod(const QString &kod)
{
    // The old account is dropped before the search, so a lookup that finds nothing can't leave the
    // former id or its books behind.
    m_accountId = TObjectID();
    m_grouping->clear();
    const QString code = kod.trimmed();
    if (!code.isEmpty()) {
        auto found = MakeOwned(TpdBalanceArticleList::CreateByKod(GetSession(), code, &TpdWireBalanceArticle::Class()));
        if (found->GetCount() > 0) {
            auto *account = static_cast<TpdWireBalanceArticle *>(found->GetItem(0));
            m_accountId = account->GetID();
            m_account->setText(account->Kod());
            // Every book of the account, ticked, in book order.
            for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot) {
                if (account->AnID(slot).isNull())
                    continue;
                auto *item = new QListWidgetItem(account->An(slot)->Name(), m_grouping);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Checked);
                // The slot travels with the item, because the row number no longer tells the book
                // once the user has moved items up or down.
                item->setData(Qt::UserRole, slot);
                TGridView *grid = Grid();
                const int column = grid->FindColumn(ColumnName(QStringLiteral("An%1.Name").arg(slot)));
                // Only the slots this account uses get a new caption. Columns of other slots may
                // keep an old one, but they have no item in the list and BuildReportList hides
                // them.
                if (column >= 0) {
                    TGridColumn value = grid->Column(column);
                    value.Caption = account->An(slot)->Name();
                    grid->UpdateColumn(column, value);
                }
            }
        }
    }
    if (m_accountId.isNull())
        m_account->clear();
    m_groupingBox->setVisible(!m_accountId.isNull());
    // Marks the text as already looked up, so that leaving the edit again doesn't start another
    // search.
    m_account->setModified(false);
    Stale();
}

void TFormWireRepJournalOrder::PickCurrency()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id;kod");
    params.KeyValue =
        QVariantList{m_currencyId.isNull() ? QVariant() : QVariant(m_currencyId.toDouble()), m_currency->text()};
    params.AutoCommit = true;
    params.ReadOnly = true;
    if (!SelectFromReferenceBook(WireCurrenciesBook, params))
        return;
    const QVariantList row = WirePicked(params.KeyValue);
    if (row.size() < 2)
        return;
    ApplyCurrencyKod(row.at(1).toString());
}

// Trims the code and puts it in upper case before the search, so " usd " is looked up and shown as
// "USD". A blank or unknown code empties the edit and clears the id, and the grouping key then has
// no currency part.
void TFormWireRepJournalOrder::ApplyCurrencyKod(const QString &kod)
{
    m_currencyId = TObjectID();
    const QString code = kod.trimmed().toUpper();
    if (!code.isEmpty()) {
        auto currency = MakeOwned(TpdCurrency::CreateByKod(GetSession(), code));
        if (currency && !currency->GetID().isNull())
            m_currencyId = currency->GetID();
    }
    m_currency->setText(m_currencyId.isNull() ? QString() : code);
    m_currency->setModified(false);
    Stale();
}

void TFormWireRepJournalOrder::PickBook()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id;name;TableName");
    params.ListNumber = 3;
    // Limits the choice to the current account: the picker receives its id as the filter, and
    // PickValue does the same with the id of the book.
    params.FilterValue = m_accountId.toDouble();
    params.AutoCommit = true;
    if (!SelectFromReferenceBook(WireAnalyticsBook, params))
        return;
    const QVariantList row = WirePicked(params.KeyValue);
    if (row.isEmpty())
        return;
    m_bookId = StrToID(row.at(0).toString());
    m_book->setText(row.value(1).toString());
    // The old value belonged to the previous book, so it is cleared along with the change; this
    // call also marks the data stale.
    SetAnalyticValue(m_bookId, TObjectID());
}

void TFormWireRepJournalOrder::PickValue()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id;name;TableName");
    params.ListNumber = 2;
    params.FilterValue = m_bookId.toDouble();
    params.AutoCommit = true;
    if (!SelectFromReferenceBook(WireAnalyticsBook, params))
        return;
    const QVariantList row = WirePicked(params.KeyValue);
    if (!row.isEmpty())
        SetAnalyticValue(m_bookId, StrToID(row.at(0).toString()));
}

// Sets both ids together and shows the value's name, which is read from the database by id. A null
// value id means that no value is chosen and empties the edit. The text of the book isn't touched
// here; PickBook sets it.
void TFormWireRepJournalOrder::SetAnalyticValue(TObjectID bookId, TObjectID valueId)
{
    m_bookId = bookId;
    m_valueId = valueId;
    if (valueId.isNull()) {
        m_value->clear();
    } else {
        auto value = MakeOwned(TPDObject::CreateById<TpdWireNsi>(GetSession(), valueId));
        m_value->setText(value->Name());
    }
    Stale();
}

void TFormWireRepJournalOrder::PickOwner()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = m_owner->text();
    params.AutoCommit = true;
    params.ReadOnly = true;
    // The key is the name itself, not an id, and the report is filtered by this text. If the
    // picked list is empty, the raw key value is used instead.
    if (SelectFromReferenceBook(WireUsersBook, params))
        m_owner->setText(WirePicked(params.KeyValue).value(0, params.KeyValue).toString());
}

// Changes the order of the books and with it the order of the grouping key. Moves beyond either
// end do nothing.
void TFormWireRepJournalOrder::MoveGroupingItem(bool up)
{
    const int row = m_grouping->currentRow();
    const int target = up ? row - 1 : row + 1;
    // The test of row is needed apart from that of target: with no current item row is -1, and
    // moving down gives target 0, which would pass the range check.
    if (m_grouping->count() < 2 || row < 0 || target < 0 || target >= m_grouping->count())
        return;
    // takeItem hands the item over to the caller and insertItem gives it back to the list, so its
    // tick and slot survive the move. Neither raises itemChanged, hence the explicit Stale below.
    QListWidgetItem *item = m_grouping->takeItem(row);
    m_grouping->insertItem(target, item);
    m_grouping->setCurrentRow(target);
    Stale();
}

// Joins the grouping fields with semicolons: currency first if one is chosen, then the date if the
// form works by dates, then the ticked books in list order. With a currency, no dates and book 2
// moved above book 1, the key is "CurrencyId;An2ID;An1ID".
QString TFormWireRepJournalOrder::GroupingKey() const
{
    QStringList key;
    if (!m_currencyId.isNull())
        key << QStringLiteral("CurrencyId");
    if (ByDates())
        key << QStringLiteral("Dat");
    for (int i = 0; i < m_grouping->count(); ++i) {
        const QListWidgetItem *item = m_grouping->item(i);
        if (item->checkState() == Qt::Checked)
            key << QStringLiteral("An%1ID").arg(item->data(Qt::UserRole).toInt());
    }
    return key.join(QLatin1Char(';'));
}

// Separate currency sums are shown only for a chosen currency that differs from GetCurrencyId().
// Without a chosen currency the sums in НДЕ stand alone.
bool TFormWireRepJournalOrder::ShowsCurrency() const
{
    return !m_currencyId.isNull() && m_currencyId != GetCurrencyId();
}

bool TFormWireRepJournalOrder::CheckSettings()
{
    // A date that isn't filled in is passed as -1. The verdict is kept and returned at the end,
    // after the dates and the account have been checked with messages of their own.
    const bool periodValid =
        CheckPeriod(DatBeg().value() > 0 ? DatBeg() : TDateTime(-1), DatEnd().value() > 0 ? DatEnd() : TDateTime(-1));
    TFormBaseReport::CheckSettings();
    if (!(DatBeg().value() > 0)) {
        FormMessage(QStringLiteral("Внимание"), QStringLiteral("Не заполнена начальная дата периода "),
                    TMsgKind::Warning);
        return false;
    }
    if (!(DatEnd().value() > 0)) {
        FormMessage(QStringLiteral("Внимание"), QStringLiteral("Не заполнена конечная дата периода "),
                    TMsgKind::Warning);
        return false;
    }
    if (m_accountId.isNull()) {
        FormMessage(QStringLiteral("Внимание"), QStringLiteral("Не выбран счет"), TMsgKind::Warning);
        return false;
    }
    if (ReportKind == 0)
        ReportKind = 1;
    return periodValid;
}

// --- building ---

void TFormWireRepJournalOrder::ApplyCurrencyLayout()
{
    TGridView *grid = Grid();
    const bool currency = ShowsCurrency();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TGridColumn column = grid->Column(i);
        // Currency.Kod is the code of the currency, not a sum; its visibility is settled when the
        // grid is laid out.
        if (!IsCurrencyName(column.EffectiveName()) || column.FieldName == QStringLiteral("Currency.Kod"))
            continue;
        // Each update lays the grid out: only the columns that change.
        if (column.Visible == currency && column.RowIndex == (currency ? 1 : 0))
            continue;
        column.Visible = currency;
        column.RowIndex = currency ? 1 : 0;
        grid->UpdateColumn(i, column);
    }
    // Every rebuild follows the ticks, whatever the other band holds.
    for (auto [lines, total, tick] : {std::tuple{int(bnKtLines), int(bnKt), m_journal->isChecked()},
                                      std::tuple{int(bnDtLines), int(bnDt), m_statement->isChecked()}}) {
        for (int band : {lines, total}) {
            TGridBand value = grid->Band(band);
            value.Visible = tick;
            grid->SetBand(band, value);
        }
    }
}

// Finds the sum behind a correspondent cell. The field name consists of the side (LNDT or LNKT),
// the kind (NDE or CUR) and the account code, so "LNDTCUR60" asks for the currency sum of account
// 60 among the debit lines. Other names, codes not in m_codeIds and rows without such a line give
// an empty value.
QVariant TFormWireRepJournalOrder::CorrespondentValue(TpdWireJournal *row, const QString &fieldName) const
{
    const bool debit = fieldName.startsWith(QStringLiteral("LNDT"));
    if (!row || (!debit && !fieldName.startsWith(QStringLiteral("LNKT"))))
        return QVariant();
    // Four characters of side and three of kind come before the code. A prefix or kind of another
    // length in BuildReportList would need this offset changed too.
    const auto account = m_codeIds.constFind(fieldName.mid(7));
    if (account == m_codeIds.constEnd())
        return QVariant();
    TpdWireJournalLine *line = (debit ? row->DebetLines() : row->CreditLines())->Find(*account);
    if (!line)
        return QVariant();
    const double value = IsCurrencyName(fieldName) ? line->PSumCur() : line->PSumNde();
    // A zero shows as an empty cell.
    return value == 0 ? QVariant() : QVariant(value);
}

// Remakes the rows, the dataset fields and the correspondent columns from the current settings.
// The order matters: the old columns go first, the rows must be loaded before the correspondent
// codes can be collected, and the fields are created before the columns that use them.
void TFormWireRepJournalOrder::BuildReportList()
{
    TGridView *grid = Grid();
    TPDListDataset *dataset = Dataset();
    // Closed before the list of rows and the fields it works on are replaced below.
    dataset->Close();
    // 1. The correspondent columns and fields of the previous run.
    QList<int> previous;
    // The indexes are gathered first and removed in one call, as removing columns inside the loop
    // would shift those still to be visited.
    for (int i = 1; i < grid->ColumnCount(); ++i) {
        if (IsLineColumn(grid->Column(i)))
            previous << i;
    }
    grid->RemoveColumns(previous);
    m_lineFields.clear();
    // 2, 3. Currency columns, bands by the ticks, the analytic columns of the ticked books.
    ApplyCurrencyLayout();
    QSet<int> ticked;
    for (int i = 0; i < m_grouping->count(); ++i) {
        if (m_grouping->item(i)->checkState() == Qt::Checked)
            ticked.insert(m_grouping->item(i)->data(Qt::UserRole).toInt());
    }
    // Runs over every slot, not only the ticked ones, so that columns left from another account or
    // an earlier choice are hidden too.
    for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot) {
        const int column = grid->FindColumn(ColumnName(QStringLiteral("An%1.Name").arg(slot)));
        if (column >= 0)
            grid->SetColumnVisible(column, ticked.contains(slot));
    }
    // 4, 5. The rows.
    ReportList.reset(TpdWireJournalList::CreateJournalDebet(GetSession(), GroupingKey(), m_accountId, m_currencyId,
                                                            m_valueId, DatBeg(), DatEnd(), m_owner->text(), ByDates(),
                                                            m_withoutSpravka->isChecked()));
    // 6. The band captions.
    const QString kod = m_account->text();
    // SetBand replaces the whole band, so the visibility just set from the ticks is read back and
    // passed along with the new caption.
    grid->SetBand(bnKtLines, {QStringLiteral("С  кредита ") + kod + QStringLiteral(" в Дт. счетов"),
                              grid->Band(bnKtLines).Visible});
    grid->SetBand(bnDtLines, {QStringLiteral("В Дт. счета ") + kod + QStringLiteral(" c кредита счетов"),
                              grid->Band(bnDtLines).Visible});
    // 7. The correspondent codes of each side, sorted.
    m_codes.clear();
    m_codeIds.clear();
    {
        auto query = GetSession()->CreateQuery();
        GetSession()->ExecuteSQL(query.get(), QStringLiteral("select balance_article_id, kod from fin_balance_article"),
                                 nullptr, nullptr);
        for (query->First(); !query->Eof(); query->Next()) {
            const TObjectID id = StrToID(query->RawValue(0).toString());
            const QString code = query->RawValue(1).toString();
            m_codes.insert(id, code);
            m_codeIds.insert(code, id);
        }
    }
    // A set gives one entry per account however many rows mention it, and sorts the codes as text,
    // so "10" comes before "9".
    std::set<QString> debitCodes;
    std::set<QString> creditCodes;
    auto *rows = static_cast<TpdWireJournalList *>(ReportList.get());
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdWireJournal *row = rows->Item(i);
        for (auto [lines, codes] :
             {std::pair{row->DebetLines(), &debitCodes}, std::pair{row->CreditLines(), &creditCodes}}) {
            for (int j = 0; j < lines->GetCount(); ++j) {
                TpdWireJournalLine *line = lines->Item(j);
                // A line whose account has no code in the table gets no column, since the code is
                // a part of the field name.
                if (m_codes.contains(line->BalanceArticleID()))
                    codes->insert(m_codes.value(line->BalanceArticleID()));
            }
        }
    }
    // The fields: the row's own, then the correspondent ones.
    dataset->ClearFields();
    const QMetaObject *meta = TpdWireJournal::Class().MetaObject();
    QStringList own;
    for (const char *extra : ExtraFields)
        own << QString::fromLatin1(extra);
    for (const TFixedColumn &fixed : FixedColumns)
        own << QString::fromLatin1(fixed.field);
    for (const QString &name : own) {
        const TFieldType type = TPDListDataset::FieldTypeOf(GetPropInfoByPath(meta, name));
        // A path whose type can't be determined still gets a field, as a string, so the grid and
        // the template can refer to it by name.
        TField *field = dataset->AddField(name, type == TFieldType::Unknown ? TFieldType::String : type);
        if (type == TFieldType::Float)
            field->SetDisplayFormat(SumFormat);
    }
    // 8. Two columns per correspondent code, laid out at once.
    QList<TGridColumn> added;
    // Adds the НДЕ and currency columns of one account on one side. Debit code "60" gives the
    // fields LNDTNDE60 and LNDTCUR60 with the captions "60 НДЕ" and "60 вал". The columns are only
    // collected here and go to the grid together afterwards.
    const auto addPair = [&](const QString &prefix, const QString &code, int band) {
        for (const QString &kind : {QStringLiteral("NDE"), QStringLiteral("CUR")}) {
            const QString name = prefix + kind + code;
            if (!dataset->FindField(name)) {
                TField *field = dataset->AddField(name, TFieldType::Float);
                field->SetDisplayFormat(SumFormat);
                m_lineFields << name;
            }
            TGridColumn column;
            column.FieldName = name;
            column.Name = ColumnName(name);
            column.Caption = code + (kind == QStringLiteral("NDE") ? QStringLiteral(" НДЕ") : QStringLiteral(" вал"));
            column.Band = band;
            column.Width = 70;
            // Laid out as the currency layout has them.
            column.RowIndex = IsCurrencyName(name) && ShowsCurrency() ? 1 : 0;
            column.Visible = !IsCurrencyName(name) || ShowsCurrency();
            column.Format = SumFormat;
            column.FooterSummary = TGridSummaryKind::Sum;
            column.FooterFormat = SumFormat;
            added << column;
        }
    };
    for (const QString &code : debitCodes)
        addPair(QStringLiteral("LNDT"), code, bnDtLines);
    for (const QString &code : creditCodes)
        addPair(QStringLiteral("LNKT"), code, bnKtLines);
    grid->AddColumns(added);
    // 9. The title's first line.
    QStringList title = TitleText.split(QLatin1Char('\n'));
    const QString first = QStringLiteral("Журнал-ордер по счету ") + kod + QStringLiteral(" за период c ") +
                          ReportDateText(DatBeg()) + QStringLiteral(" по ") + ReportDateText(DatEnd());
    if (title.isEmpty())
        title << first;
    else
        title[0] = first;
    SetTitle(title.join(QLatin1Char('\n')));
    // 10. The currency layout again, now with the added columns.
    ApplyCurrencyLayout();
}

// The widths come second because a refresh may remake the correspondent columns, which would undo
// an earlier fitting.
void TFormWireRepJournalOrder::RefreshAndFit()
{
    ActRefreshExecute();
    EqualizeLineWidths();
}

// Gives the correspondent columns of both sides the width of the widest one: 70, 95 and 80 all
// become 95. The maximum must be known before the first width is set, hence two passes. Without
// such columns nothing is changed.
void TFormWireRepJournalOrder::EqualizeLineWidths()
{
    TGridView *grid = Grid();
    int widest = 0;
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (IsLineColumn(grid->Column(i)))
            widest = std::max(widest, grid->ColumnWidth(i));
    }
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (IsLineColumn(grid->Column(i)))
            grid->SetColumnWidth(i, widest);
    }
}

// Answers the template's own names, compared without regard to case, and passes the rest to the
// base class along with its result. Month and year come from the beginning of the period, so a
// report from December to January is headed by December.
bool TFormWireRepJournalOrder::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (name.compare(QStringLiteral("PDR"), Qt::CaseInsensitive) == 0) {
        // Without a session, a person or a valid id the variable is still answered, with an empty
        // text, so the name doesn't fall through to the base class.
        TPDObject *mol = GetSession() ? GetMol(GetSession()) : nullptr;
        value =
            mol && !mol->GetID().isNull() ? GetPropValueByPath(mol, QStringLiteral("PdrName")) : QVariant(QString());
    } else if (name.compare(QStringLiteral("JournalNumb"), Qt::CaseInsensitive) == 0) {
        value = m_number->text();
    } else if (name.compare(QStringLiteral("WorkMonth"), Qt::CaseInsensitive) == 0) {
        value = WireMonthName(DatBeg().toQDateTime().date().month());
    } else if (name.compare(QStringLiteral("WorkYear"), Qt::CaseInsensitive) == 0) {
        // An unfilled start date gives an empty text instead of the year of the zero date.
        value = DatBeg().value() > 0 ? QString::number(DatBeg().toQDateTime().date().year()) : QString();
    } else {
        return TFormBaseReport::GetTemplateVariable(name, value);
    }
    return true;
}

// Shows the date and currency code columns on the grid that the base constructor has already
// built. During that construction a virtual call can't reach this class, so the columns are
// switched on here, once the base part is complete.
TFormWireRepJournalOrderDat::TFormWireRepJournalOrderDat(QWidget *owner) : TFormWireRepJournalOrder(owner)
{
    setWindowTitle(QStringLiteral("Журнал-ордер по датам"));
    // The date and currency columns of the first band belong to this form.
    for (const QString &field : {QStringLiteral("Currency.Kod"), QStringLiteral("Dat")}) {
        const int column =
            Grid()->FindColumn(QStringLiteral("DBGrid") + QString(field).replace(QLatin1Char('.'), QLatin1Char('_')));
        // A column that isn't found is passed over, leaving the rest of the grid as it is.
        if (column >= 0)
            Grid()->SetColumnVisible(column, true);
    }
}
