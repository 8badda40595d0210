/*
 * Builds the settings page of three account reports and hands the chosen values to the report
 * script and the print variables. The base form holds period, account, owner, currency mode and
 * one filter per analytic position; the card form puts a currency code in place of the mode.
 * ApplyAccountKod turns a code into the account id, the analytic books and the rows the user
 * filters by, and PageChanging holds the user on the settings page until period and account are
 * given. The filters are made in SetSessions, so it has to run before an account is applied, the
 * settings are cleared or variables are collected.
 */
#include "turnover_forms/wire_analyse_forms.h"
#include "turnover_forms/wire_turnover_pickers.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "editors/qrb_reference_edits.h"
#include "filter/filter_object.h"
#include "filter/filter_picks.h"
#include "form_dialogs.h"
#include "rates/ref_currency.h"
#include "reference_pickers.h"
#include "report/report_run.h"
#include "reports/fin_rep_mcosv_form.h"
#include "script/script_engine.h"
#include "shell_session.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The one setting that all positions' filters are created with in SetSessions.
const QString FilterSetting = QStringLiteral("1249,TpdWireNsi,name");

// The id variables of the script are passed as text, so a null id becomes "0" and not an empty
// string.
QString IdText(TObjectID id)
{
    return id.isNull() ? QStringLiteral("0") : IDToStr(id);
}

// A text as an SQL string literal: quotes doubled.
QString SqlLiteral(const QString &text)
{
    // QString::replace changes the string it is called on, hence the copy. For example D'Or
    // becomes 'D''Or', quotes included.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

TFormRepWireAnalyse::TFormRepWireAnalyse(QWidget *owner) : TFormBaseReportPatternInt(owner)
{
    setWindowTitle(QStringLiteral("Анализ счета"));
    QWidget *settings = PageControl()->widget(0);
    auto *layout = new QVBoxLayout(settings);
    m_panel = new QWidget(settings);
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    auto *period = new QGroupBox(QStringLiteral("Период"), m_panel);
    auto *periodLayout = new QFormLayout(period);
    periodLayout->addRow(QStringLiteral("с"), NewReportPeriod(period, m_datBeg, m_datEnd));
    panel->addWidget(period);

    auto *accountBox = new QGroupBox(QStringLiteral("Счет учета"), m_panel);
    auto *accountLayout = new QHBoxLayout(accountBox);
    // The picker only takes the code from the chosen row and passes it to ApplyAccountKod, so a
    // picked account and a typed one go through the same lookup.
    m_account = WirePickerEdit(accountBox, QStringLiteral("EdBalanceArticle"), [this] {
        Guarded([this] {
            TSelectParams params;
            params.Session = GetSession();
            params.KeyField = QStringLiteral("id;kod");
            // The values stand in the order of KeyField, id and then code; the picked row is read
            // the same way, so at(1) below is the code.
            params.KeyValue = QVariantList{m_accountId.toDouble(), m_account->text()};
            params.AutoCommit = true;
            if (!SelectFromReferenceBook(WireAccountsBook, params))
                return;
            const QVariantList row = WirePicked(params.KeyValue);
            if (row.size() >= 2)
                ApplyAccountKod(row.at(1).toString());
        });
    });
    accountLayout->addWidget(m_account);
    panel->addWidget(accountBox);

    auto *ownerBox = new QGroupBox(QStringLiteral("Выбрать по владельцу"), m_panel);
    auto *ownerLayout = new QHBoxLayout(ownerBox);
    m_owner = WirePickerEdit(ownerBox, QStringLiteral("edOwner"), [this] {
        Guarded([this] {
            TSelectParams params;
            params.Session = GetSession();
            params.KeyField = QStringLiteral("Name");
            params.KeyValue = m_owner->text();
            params.AutoCommit = true;
            params.ReadOnly = true;
            params.ListNumber = 1;
            // If WirePicked gives an empty list, the raw key value serves as the name.
            if (SelectFromReferenceBook(WireUsersBook, params))
                m_owner->setText(WirePicked(params.KeyValue).value(0, params.KeyValue).toString());
        });
    });
    ownerLayout->addWidget(m_owner);
    panel->addWidget(ownerBox);

    m_currencyBox = new QGroupBox(QStringLiteral("Валюты"), m_panel);
    auto *currencyLayout = new QHBoxLayout(m_currencyBox);
    m_onlyNde = new QButtonGroup(m_currencyBox);
    int index = 0;
    // The button ids follow the order of the captions, 0 for "Без учета" and 1 for "С учетом". The
    // checked id goes out unchanged as OnlyNDE, so reordering the captions would change what the
    // script receives.
    for (const QString &caption : {QStringLiteral("Без учета"), QStringLiteral("С учетом")}) {
        auto *button = new QRadioButton(caption, m_currencyBox);
        currencyLayout->addWidget(button);
        m_onlyNde->addButton(button, index++);
    }
    m_onlyNde->button(0)->setChecked(true);
    panel->addWidget(m_currencyBox);

    m_analytics =
        new QGroupBox(QStringLiteral("Введите наименование или код аналитики для поиска по шаблону"), m_panel);
    m_rows = new QFormLayout(m_analytics);
    m_analytics->setVisible(false);
    panel->addWidget(m_analytics);

    auto *clear = new QPushButton(QStringLiteral("Очистить"), m_panel);
    clear->setToolTip(QStringLiteral("Очистить установленные значения фильтров"));
    connect(clear, &QPushButton::clicked, this, [this] { Guarded([this] { ClearSettings(); }); });
    panel->addWidget(clear);
    panel->addStretch();

    // The signals are connected after the initial values are set, so building the page does not
    // call Stale().
    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, [this] { Stale(); });
    connect(m_owner, &QLineEdit::textChanged, this, [this] { Stale(); });
    connect(m_onlyNde, &QButtonGroup::idToggled, this, [this] { Stale(); });
    // editingFinished also comes when the edit merely loses focus. Without the isModified test,
    // each pass through the field would look the account up again and clear the filters' picks.
    connect(m_account, &QLineEdit::editingFinished, this, [this] {
        if (m_account->isModified())
            Guarded([this] { ApplyAccountKod(m_account->text()); });
    });
}

TFormRepWireAnalyse::~TFormRepWireAnalyse() = default;

// Makes a new filter for each position in the given session. A second call replaces the filters,
// and the picks made in them are gone.
void TFormRepWireAnalyse::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReportPatternInt::SetSessions(session, querySession);
    for (auto &filter : m_filters)
        filter = MakeOwned(TFilterObject::CreateFor(session, FilterSetting));
}

TDateTime TFormRepWireAnalyse::GetDateFrom() const
{
    const TDateTime date = ReportDateOf(m_datBeg);
    // A date that is not above zero comes back as -1, so the period check and the script get one
    // value for it.
    return date.value() > 0 ? date : TDateTime(-1);
}

TDateTime TFormRepWireAnalyse::GetDateTo() const
{
    const TDateTime date = ReportDateOf(m_datEnd);
    return date.value() > 0 ? date : TDateTime(-1);
}

void TFormRepWireAnalyse::SetPeriod(TDateTime begin, TDateTime end)
{
    SetReportDate(m_datBeg, begin);
    SetReportDate(m_datEnd, end);
}

// Positions count from 1, the array from 0. The result is null for a position without an analytic
// and for every position while no account is set, so callers have to test it.
TqrbcxDBButtonEdit *TFormRepWireAnalyse::AnalyticRow(int position) const
{
    return m_rowEdits.at(position - 1);
}

QString TFormRepWireAnalyse::BookName(int position) const
{
    return m_bookNames.at(position - 1);
}

// Looks the account up by code and takes over its id, its analytic books and their names. The old
// values are reset first, so an empty or unknown code leaves the form without an account and
// without rows. If several accounts are found, the first one counts.
void TFormRepWireAnalyse::ApplyAccountKod(const QString &kod)
{
    m_accountId = TObjectID();
    m_books.fill(TObjectID());
    m_bookNames.fill(QString());
    const QString code = kod.trimmed();
    if (!code.isEmpty()) {
        auto found = MakeOwned(TpdBalanceArticleList::CreateByKod(GetSession(), code, &TpdWireBalanceArticle::Class()));
        if (found->GetCount() > 0) {
            auto *account = static_cast<TpdWireBalanceArticle *>(found->GetItem(0));
            m_accountId = account->GetID();
            // The edit shows the code as the account holds it, which may differ from what was
            // typed.
            m_account->setText(account->Kod());
            for (int position = 1; position <= Positions; ++position) {
                m_books[position - 1] = account->AnID(position);
                if (!account->AnID(position).isNull())
                    m_bookNames[position - 1] = account->An(position)->Name();
            }
        }
    }
    if (m_accountId.isNull())
        m_account->clear();
    // The picks belong to the books of the previous account, so they are cleared along with the
    // rows that showed them.
    RebuildRows();
    for (auto &filter : m_filters)
        filter->ClearPicks();
    // Without this the next editingFinished could repeat the lookup and drop picks made in the
    // meantime.
    m_account->setModified(false);
    Stale();
}

// Makes one row for each position that has a book. With books at positions 1 and 3 the layout gets
// two rows, while the edits stay under their own positions and AnalyticRow(2) is null.
void TFormRepWireAnalyse::RebuildRows()
{
    while (m_rows->rowCount() > 0)
        m_rows->removeRow(0);
    // removeRow deletes the widgets of the row, so the stored pointers are dangling here and must
    // be reset before anything asks for a row.
    m_rowEdits.fill(nullptr);
    for (int position = 1; position <= Positions; ++position) {
        if (m_books[position - 1].isNull())
            continue;
        // The position is captured by value, because the loop variable is gone when a button is
        // clicked. Button 0 opens the reference book, the other one the filter choice.
        TqrbcxDBButtonEdit *edit = CreateFilterButtonEdit(
            m_analytics, 2, [this, position](int button) { Guarded([&] { AnalyticRowButton(position, button); }); });
        edit->setObjectName(QStringLiteral("An%1Name").arg(position));
        edit->setProperty("tag", position);
        edit->installEventFilter(this);
        m_rows->addRow(BookName(position), edit);
        m_rowEdits[position - 1] = edit;
    }
    // The group depends on the account and not on the rows, so it also shows, empty, for an
    // account without analytics.
    m_analytics->setVisible(!m_accountId.isNull());
}

void TFormRepWireAnalyse::ShowRowText(int position)
{
    if (TqrbcxDBButtonEdit *row = AnalyticRow(position))
        row->setText(Filter(position)->GetValuesText());
}

// Lets the user pick values for one position, either from the reference book narrowed by the typed
// text or through the filter's own choice.
void TFormRepWireAnalyse::AnalyticRowButton(int position, int button)
{
    TFilterObject *filter = Filter(position);
    if (button == 0) {
        TqrbcxDBButtonEdit *row = AnalyticRow(position);
        // Both sides of the comparison are in upper case, so the search ignores case: "abc" gives
        // %ABC%. An empty or missing row gives %%, which matches any name or code that is not
        // null.
        const QString pattern = QLatin1Char('%') + (row ? row->text() : QString()).toUpper() + QLatin1Char('%');
        TSelectParams params;
        params.Session = GetSession();
        params.KeyField = QStringLiteral("ID");
        params.MultiSelect = true;
        params.ReadOnly = true;
        params.ListNumber = 2;
        // The book object is loaded just for its table name, which the picker needs next to the
        // book's id.
        auto book = MakeOwned(TPDObject::CreateById<TpdWireNsi>(GetSession(), m_books[position - 1]));
        params.FilterValue = QVariantList{m_books[position - 1].toDouble(), book->TableName()};
        // The typed text is a literal of the condition, never its syntax.
        params.Condition = QStringLiteral("(upper(a.name) like %1 or upper(a.kod) like %1)").arg(SqlLiteral(pattern));
        if (SelectFromReferenceBook(WireAnalyticsBook, params))
            filter->AddPicked(params.KeyValue);
    } else {
        RunFilterChoice(filter, GetSession(), QString());
    }
    // Runs after a cancelled choice too, so the typed search text gives way to what the filter
    // really holds.
    ShowRowText(position);
    Stale();
}

void TFormRepWireAnalyse::AnalyticRowKey(int position, int key)
{
    // Either key drops all picks of the position, not a single character, since the row shows the
    // text of the filter's picks.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        Filter(position)->ClearPicks();
        ShowRowText(position);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        AnalyticRowButton(position, 0);
    }
    Stale();
}

// Catches the key presses of the analytic rows, where RebuildRows installs this filter. Positions
// without a row are null and never match the watched object.
bool TFormRepWireAnalyse::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int position = 1; position <= Positions; ++position) {
            if (watched == AnalyticRow(position)) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                Guarded([&] { AnalyticRowKey(position, key); });
                // These four keys are fully handled above. Passed on, Backspace would also edit
                // the text just refreshed from the filter; other keys go on to the edit as usual.
                if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter)
                    return true;
            }
        }
    }
    return TFormBaseReportPatternInt::eventFilter(watched, event);
}

// Resets the settings except the currency mode, which keeps its choice.
void TFormRepWireAnalyse::ClearSettings()
{
    SetPeriod(TDateTime(), TDateTime());
    m_account->clear();
    m_owner->clear();
    // Clearing the edit from code does not emit editingFinished, so ApplyAccountKod does not run
    // and the account's fields are reset by hand.
    m_accountId = TObjectID();
    m_books.fill(TObjectID());
    m_bookNames.fill(QString());
    RebuildRows();
    for (auto &filter : m_filters)
        filter->ClearPicks();
    Stale();
}

bool TFormRepWireAnalyse::PageChanging(int from, int to)
{
    // Only the step from the settings page to another page is checked; moves back to it or between
    // the other pages pass freely.
    if (from != 0 || to == 0)
        return true;
    if (!CheckPeriod(GetDateFrom(), GetDateTo()))
        return false;
    // The test is on the id and not on the text, so a code that matched no account does not get
    // through.
    if (m_accountId.isNull()) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Не выбрана статья учета!"), TMsgKind::Error);
        return false;
    }
    return true;
}

void TFormRepWireAnalyse::AddTextVariable(TScript &script, const QString &name, const QString &value)
{
    // The value is stored twice under one name, as a variable of the script and as a parameter of
    // the run; the two have to stay equal.
    script.AddVariable(name, QStringLiteral("String"), value);
    Run().ScriptParams.Ensure(TFieldType::String, name)->Value = value;
}

void TFormRepWireAnalyse::AddScriptVariables(TScript &script)
{
    TFormBaseReportPatternInt::AddScriptVariables(script);
    AddTextVariable(script, QStringLiteral("BalanceArticleID"), IdText(m_accountId));
    script.AddVariable(QStringLiteral("DatBeg"), QStringLiteral("TDateTime"), QVariant::fromValue(GetDateFrom()));
    script.AddVariable(QStringLiteral("DatEnd"), QStringLiteral("TDateTime"), QVariant::fromValue(GetDateTo()));
    // The dates need the same double entry as the texts, but with a DateTime parameter, so
    // AddTextVariable cannot be used for them.
    Run().ScriptParams.Ensure(TFieldType::DateTime, QStringLiteral("DatBeg"))->Value =
        QVariant::fromValue(GetDateFrom());
    Run().ScriptParams.Ensure(TFieldType::DateTime, QStringLiteral("DatEnd"))->Value = QVariant::fromValue(GetDateTo());
    AddTextVariable(script, QStringLiteral("aOwner"), m_owner->text());
    for (int position = 1; position <= Positions; ++position)
        AddTextVariable(script, QStringLiteral("Analytic%1").arg(position), Filter(position)->GetIDList());
    // Unlike the values above, the currency mode goes to the script only and not into
    // ScriptParams.
    script.AddVariable(QStringLiteral("OnlyNDE"), QStringLiteral("Integer"), m_onlyNde->checkedId());
    // The books of the account whose code the edit holds.
    std::array<TObjectID, Positions> books{};
    const QString code = m_account->text().trimmed();
    if (!code.isEmpty()) {
        // The lookup asks for the class TpdWireBalanceArticle, which the cast below relies on. If
        // nothing is found, the books stay null and go out as "0".
        auto found = MakeOwned(TpdBalanceArticleList::CreateByKod(GetSession(), code, &TpdWireBalanceArticle::Class()));
        if (found->GetCount() > 0) {
            for (int position = 1; position <= Positions; ++position)
                books[position - 1] = static_cast<TpdWireBalanceArticle *>(found->GetItem(0))->AnID(position);
        }
    }
    for (int position = 1; position <= Positions; ++position)
        AddTextVariable(script, QStringLiteral("BalanceArticleAn%1ID").arg(position), IdText(books[position - 1]));
}

void TFormRepWireAnalyse::SetPrintVariables()
{
    TFormBaseReportPatternInt::SetPrintVariables();
    Run().AddPrintVariable(QStringLiteral("OnlyNDE"), QString::number(m_onlyNde->checkedId()));
    for (int position = 1; position <= Positions; ++position) {
        Run().AddPrintVariable(QStringLiteral("Analytic%1").arg(position),
                               QLatin1Char('\'') + Filter(position)->GetValuesText() + QLatin1Char('\''));
        // Without an account the caption is the bare word Null. With one it is the book's name in
        // quotes, or an empty pair of quotes for a position that has no book.
        Run().AddPrintVariable(QStringLiteral("Analytic%1Caption").arg(position),
                               m_accountId.isNull() ? QStringLiteral("Null")
                                                    : QLatin1Char('\'') + BookName(position) + QLatin1Char('\''));
    }
}

// Differs from its base here in the window title alone.
TFormRepWireAnalyseDat::TFormRepWireAnalyseDat(QWidget *owner) : TFormRepWireAnalyse(owner)
{
    setWindowTitle(QStringLiteral("Анализ счета по датам"));
}

TFormRepWireCard::TFormRepWireCard(QWidget *owner) : TFormRepWireAnalyse(owner)
{
    setWindowTitle(QStringLiteral("Карточка счета"));
    // The parent of a button is the currency mode's group box, so the whole box disappears. The
    // button group lives on with button 0 checked, and OnlyNDE still reaches the script as 0.
    CurrencyGroup()->button(0)->parentWidget()->setVisible(false);
    auto *box = new QGroupBox(QStringLiteral("По валюте "), SettingsPanel());
    auto *layout = new QHBoxLayout(box);
    m_currency = WirePickerEdit(box, QStringLiteral("edCurrency"), [this] {
        Guarded([this] {
            TSelectParams params;
            params.Session = GetSession();
            params.KeyField = QStringLiteral("id;kod");
            params.KeyValue = QVariantList{m_currencyId.toDouble(), m_currency->text()};
            params.AutoCommit = true;
            params.ReadOnly = true;
            if (!SelectFromReferenceBook(WireCurrenciesBook, params))
                return;
            const QVariantList row = WirePicked(params.KeyValue);
            // Id and code both come from the picked row, so no second lookup is needed, unlike
            // with the account.
            if (row.size() >= 2) {
                m_currencyId = StrToID(row.at(0).toString());
                m_currency->setText(row.at(1).toString());
            }
        });
    });
    m_currency->setMaxLength(3);
    connect(m_currency, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_currency->setText(text.toUpper()); });
    connect(m_currency, &QLineEdit::editingFinished, this, [this] {
        if (m_currency->isModified())
            Guarded([this] { ApplyCurrencyKod(m_currency->text()); });
    });
    layout->addWidget(m_currency);
    // The panel holds period, account and owner at 0 to 2, so index 3 puts the box right after the
    // owner and before the hidden currency mode. Adding a group above in the base form would shift
    // this place.
    static_cast<QVBoxLayout *>(SettingsPanel()->layout())->insertWidget(3, box);
}

// Finds the currency by its code in upper case, so "usd" is looked up and shown as "USD".
void TFormRepWireCard::ApplyCurrencyKod(const QString &kod)
{
    m_currencyId = TObjectID();
    const QString code = kod.trimmed().toUpper();
    if (!code.isEmpty()) {
        auto currency = MakeOwned(TpdCurrency::CreateByKod(GetSession(), code));
        // A missing object and an object without an id both count as not found; the id then stays
        // null and the edit is emptied below.
        if (currency && !currency->GetID().isNull())
            m_currencyId = currency->GetID();
    }
    m_currency->setText(m_currencyId.isNull() ? QString() : code);
    m_currency->setModified(false);
    Stale();
}

// The base form knows nothing of the currency code, so its edit and its id are cleared here
// together.
void TFormRepWireCard::ClearSettings()
{
    TFormRepWireAnalyse::ClearSettings();
    m_currency->clear();
    m_currencyId = TObjectID();
}

void TFormRepWireCard::AddScriptVariables(TScript &script)
{
    TFormRepWireAnalyse::AddScriptVariables(script);
    // With no currency chosen the script receives "0".
    AddTextVariable(script, QStringLiteral("CurrID"), IdText(m_currencyId));
}
