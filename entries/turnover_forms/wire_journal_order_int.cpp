/*
 * Builds the settings panel of a pivot report on one account's entries, hands the settings to the
 * report script and keeps them in a text file between uses. Receiving the sessions loads that
 * file, because the stored account and currency have to be looked up. Applying an account decides
 * whether the currency can be edited and which books the grouping list offers. When the script is
 * prepared, the same settings become its variables and then the pivot's fields, so the two
 * describe the same run. Closing the form saves the settings first.
 */
#include "turnover_forms/wire_journal_order_int.h"

#include "accounts/fin_balance_article.h"
#include "editors/qrb_base.h"
#include "filter/filter_object.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "list_settings.h"
#include "rates/ref_currency.h"
#include "report/report_run.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "wire/wire_period.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// SaveSettings and LoadSettings share this format; a stored date that does not match it is loaded
// as the current day.
const QString SettingsDateFormat = QStringLiteral("dd.MM.yyyy");
constexpr int TrayErrorIcon = 3;

// The text goes both to the script and into the settings file, so a change of the null form
// affects both.
QString SettingIdText(TObjectID id)
{
    return id.isNull() ? QStringLiteral("0") : IDToStr(id);
}

// LoadSettings takes a nonzero number as true, so "-1" and "1" both read back as ticked.
QString SettingBoolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// The tick starts checked, and a caller that wants it off clears it afterwards. Nothing is
// connected here, so setting these defaults does not invalidate any data.
QCheckBox *NewKindTick(QWidget *parent, const QString &caption, const QString &hint, QVBoxLayout *layout)
{
    auto *tick = new QCheckBox(caption, parent);
    tick->setToolTip(hint);
    tick->setChecked(true);
    layout->addWidget(tick);
    return tick;
}

// A locked edit takes the info background and its picker is off.
void LockCurrencyEdit(QLineEdit *edit, bool locked)
{
    // A read-only edit still lets its actions be triggered, which is why they are switched off
    // separately below.
    edit->setReadOnly(locked);
    QPalette palette;
    // When unlocking, the palette stays default-constructed, so the edit falls back to its
    // inherited colours.
    if (locked)
        palette.setColor(QPalette::Base, ReadOnlyColor(true));
    edit->setPalette(palette);
    for (QAction *action : edit->actions())
        action->setEnabled(!locked);
}

} // namespace

TWireReportJournalOrderInt::TWireReportJournalOrderInt(QWidget *owner) : TFormRepWireCard(owner)
{
    setWindowTitle(QStringLiteral("Журнал-ордер"));
    // The cast is unchecked: the base form has to give its settings panel a vertical box layout.
    auto *panel = static_cast<QVBoxLayout *>(SettingsPanel()->layout());

    auto *groupingBox = new QGroupBox(QStringLiteral("Группировать по аналитикам"), SettingsPanel());
    auto *groupingLayout = new QVBoxLayout(groupingBox);
    m_grouping = new QListWidget(groupingBox);
    m_grouping->setObjectName(QStringLiteral("clbGroup"));
    groupingLayout->addWidget(m_grouping);
    // The index counts the widgets the base form has already put into the panel. The second box
    // goes in at 4 with this one already counted, so a change to the base panel or to the order of
    // these two inserts moves both boxes.
    panel->insertWidget(1, groupingBox);

    auto *kind = new QGroupBox(QStringLiteral("Вид отчета"), SettingsPanel());
    auto *kindLayout = new QVBoxLayout(kind);
    m_visibleDt =
        NewKindTick(kind, QStringLiteral("Журнал-ордер"), QStringLiteral("Показать дебетовые обороты"), kindLayout);
    m_visibleKt = NewKindTick(kind, QStringLiteral("Ведомость"), QStringLiteral("Показать кредитовые обороты"), kindLayout);
    m_byDat = NewKindTick(kind, QStringLiteral("Журнал-ордер по датам"),
                      QStringLiteral("Сформировать журнал-ордер по датам"), kindLayout);
    m_withoutSpravka = NewKindTick(kind, QStringLiteral("Без учета бух. справок"),
                               QStringLiteral("Вывести данные без учета бухгалтерских справок"), kindLayout);
    m_onlyLinked =
        NewKindTick(kind, QStringLiteral("Удаленные аналитики"),
                QStringLiteral("Сформировать журнал-ордер по аналитикам, которые были объеденены "), kindLayout);
    // A new form groups by date and keeps the merged analytics apart only when asked.
    m_byDat->setChecked(false);
    m_onlyLinked->setChecked(false);
    panel->insertWidget(4, kind);

    // The ticks are connected only after their defaults are set, so building the form does not
    // mark its data stale.
    for (QCheckBox *tick : {m_visibleDt, m_visibleKt, m_byDat, m_withoutSpravka, m_onlyLinked})
        connect(tick, &QCheckBox::toggled, this, [this] { Stale(); });
    connect(m_grouping, &QListWidget::itemChanged, this, [this] { Stale(); });
}

TWireReportJournalOrderInt::~TWireReportJournalOrderInt() = default;

// The base takes the sessions first, since LoadSettings creates the account and currency objects
// with them.
void TWireReportJournalOrderInt::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormRepWireCard::SetSessions(session, querySession);
    LoadSettings();
}

// Looks for the book position stored in the item, not for the row number. With books at positions
// 1 and 3 the second row carries position 3, so its tick answers for 3, and position 2 gives
// false.
bool TWireReportJournalOrderInt::GroupsBy(int position) const
{
    for (int i = 0; i < m_grouping->count(); ++i) {
        const QListWidgetItem *item = m_grouping->item(i);
        if (item->checkState() == Qt::Checked && item->data(Qt::UserRole).toInt() == position)
            return true;
    }
    return false;
}

void TWireReportJournalOrderInt::RebuildGrouping()
{
    // Setting the flags, tick and data of an item already in the list emits itemChanged, and each
    // of those would mark the data stale.
    const QSignalBlocker blocker(m_grouping);
    m_grouping->clear();
    for (int position = 1; position <= Positions; ++position) {
        // A position without a book gets no row. Rows are therefore contiguous while the stored
        // positions may have gaps, and code that needs the position must read it from the item.
        if (Book(position).isNull())
            continue;
        auto *item = new QListWidgetItem(BookName(position), m_grouping);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, position);
    }
}

// The lock is lifted before the new account is looked at, so a lock left by the previous account
// does not carry over. LoadSettings relies on the lock being settled on return when it decides
// whether to restore the currency.
void TWireReportJournalOrderInt::ApplyAccountKod(const QString &kod)
{
    LockCurrencyEdit(CurrencyEdit(), false);
    TFormRepWireCard::ApplyAccountKod(kod);
    if (!AccountId().isNull()) {
        auto account = MakeOwned(TPDObject::CreateById<TpdWireBalanceArticle>(GetSession(), AccountId()));
        // Any value other than "T" counts as an account without currency; the chosen currency is
        // dropped together with the lock so that it does not stay in the settings unseen.
        if (account->Curency() != QStringLiteral("T")) {
            ApplyCurrencyKod(QString());
            LockCurrencyEdit(CurrencyEdit(), true);
        }
    }
    // The list is rebuilt even when no account was found, so it does not keep the rows of the
    // previous one.
    RebuildGrouping();
}

// The base clears its own settings first because RebuildGrouping reads the books that remain after
// that.
void TWireReportJournalOrderInt::ClearSettings()
{
    TFormRepWireCard::ClearSettings();
    LockCurrencyEdit(CurrencyEdit(), false);
    RebuildGrouping();
}

// The period and the account are checked in AddScriptVariables instead, where a problem is shown
// as a hint.
bool TWireReportJournalOrderInt::PageChanging(int from, int to)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    return true;
}

TDateTime TWireReportJournalOrderInt::EntryPeriodStart() const
{
    auto periods = MakeOwned(TpdWirePeriodList::CreateByDat(GetSession(), GetDateFrom()));
    return periods->GetCount() > 0 ? periods->GetItem(0)->DatBeg() : TDateTime(0);
}

void TWireReportJournalOrderInt::AddScriptVariables(TScript &script)
{
    // The account analysis' own variables do not belong to this report.
    TFormBaseReportPatternInt::AddScriptVariables(script);
    // Neither of these checks returns: the hint is shown and the variables are still added with
    // whatever values the settings hold.
    if (!CheckPeriod(GetDateFrom(), GetDateTo()))
        ShowTrayHint(QStringLiteral("Ошибка"), QStringLiteral("Период не указан либо указан неверно"), TrayErrorIcon);
    if (AccountId().isNull())
        ShowTrayHint(QStringLiteral("Ошибка"), QStringLiteral("Счет не выбран"), TrayErrorIcon);

    // A date is registered twice under one name, as a script variable and as a query parameter, so
    // both have to be kept in step.
    const auto date = [&](const QString &name, TDateTime value) {
        script.AddVariable(name, QStringLiteral("TDateTime"), QVariant::fromValue(value));
        Run().ScriptParams.Ensure(TFieldType::DateTime, name)->Value = QVariant::fromValue(value);
    };
    // Texts are bound as parameters of the same names as well: the script
    // never needs to put them into its SQL.
    const auto text = [&](const QString &name, const QString &value) {
        script.AddVariable(name, QStringLiteral("string"), value);
        Run().ScriptParams.Ensure(TFieldType::String, name)->Value = value;
    };
    // Flags become script variables only; unlike dates and texts they have no query parameter of
    // the same name.
    const auto flag = [&](const QString &name, bool value) {
        script.AddVariable(name, QStringLiteral("boolean"), value);
    };
    date(QStringLiteral("DatBeg"), GetDateFrom());
    date(QStringLiteral("DatEnd"), GetDateTo());
    // The period lookup needs a start date, so an unset one gives zero without a query.
    date(QStringLiteral("Period"), GetDateFrom().value() > 0 ? EntryPeriodStart() : TDateTime(0));
    text(QStringLiteral("BalanceArticleId"), SettingIdText(AccountId()));
    text(QStringLiteral("CurrencyID"), SettingIdText(CurrencyId()));
    // The loop covers positions without a book too, so the script can name each AnalyticN and adN
    // variable whatever the account is.
    for (int position = 1; position <= Positions; ++position)
        text(QStringLiteral("Analytic%1").arg(position), Filter(position)->GetIDList());
    for (int position = 1; position <= Positions; ++position)
        flag(QStringLiteral("ad%1").arg(position), GroupsBy(position));
    text(QStringLiteral("aOwner"), OwnerEdit()->text());
    flag(QStringLiteral("VisibleDt"), m_visibleDt->isChecked());
    flag(QStringLiteral("VisibleKt"), m_visibleKt->isChecked());
    flag(QStringLiteral("ByDat"), m_byDat->isChecked());
    flag(QStringLiteral("WithoutSpravka"), m_withoutSpravka->isChecked());
    flag(QStringLiteral("OnlyLinked"), m_onlyLinked->isChecked());
    const QString code = AccountEdit()->text().trimmed();
    if (!code.isEmpty()) {
        // The account is looked up again by the text in the edit, and the first match is used. An
        // unknown code still defines the variables, each as "0", while an empty code skips them
        // altogether.
        auto found = MakeOwned(TpdBalanceArticleList::CreateByKod(GetSession(), code, &TpdWireBalanceArticle::Class()));
        auto *account = found->GetCount() > 0 ? static_cast<TpdWireBalanceArticle *>(found->GetItem(0)) : nullptr;
        for (int position = 1; position <= Positions; ++position)
            text(QStringLiteral("BalanceArticleAn%1ID").arg(position),
                 SettingIdText(account ? account->AnID(position) : TObjectID()));
    }
    text(QStringLiteral("BalanceArticleName"), code);
    text(QStringLiteral("CurrencyName"), CurrencyEdit()->text().trimmed());

    // The layout is set together with the variables so that the columns match the settings this
    // run was given.
    if (PivotPage)
        PivotPage->Model()->SetFields(PivotLayout());
}

QList<TPivotField> TWireReportJournalOrderInt::PivotLayout() const
{
    const auto field = [](const char *name, const QString &caption, TPivotArea area, bool visible) {
        TPivotField result;
        result.FieldName = QString::fromLatin1(name);
        result.Caption = caption;
        result.Area = area;
        result.Visible = visible;
        return result;
    };
    QList<TPivotField> fields;
    // The currency sum is a data column only for a chosen currency other than the national one.
    // Otherwise it remains among the fields but hidden in the filter area, and the national sum
    // alone is shown.
    const bool foreign = !CurrencyId().isNull() && CurrencyId() != GetCurrencyId();
    TPivotField sum = field("psum_cur", QStringLiteral("Сумма"), TPivotArea::Filter, false);
    if (foreign) {
        sum.Caption = QStringLiteral("Сумма ") + CurrencyEdit()->text().trimmed();
        sum.Area = TPivotArea::Data;
        sum.Visible = true;
    }
    sum.DisplayFormat = QStringLiteral(",0.##");
    fields << sum;
    TPivotField nde = field("psum_nde", QStringLiteral("Сумма НДЕ"), TPivotArea::Data, true);
    nde.DisplayFormat = QStringLiteral(",0.##");
    fields << nde;
    fields << field("ftype", QStringLiteral("Тип"), TPivotArea::Column, true)
           << field("dbt", QStringLiteral("Дебет"), TPivotArea::Column, true)
           << field("crt", QStringLiteral("Кредит"), TPivotArea::Column, true);
    // Item i of the list shows the analytic pair of position i + 1: the
    // script numbers the account's books without gaps.
    for (int i = 0; i < Positions; ++i) {
        // Rows are matched to fields by list order, not by book position. With books at positions
        // 1 and 3 the second row controls analiticname_2 and analitickod_2, although its flag for
        // the script is ad3. Pairs past the end of the list stay declared but hidden.
        const bool shown = i < m_grouping->count() && m_grouping->item(i)->checkState() == Qt::Checked;
        const QString book = i < m_grouping->count() ? m_grouping->item(i)->text() : QString();
        // The names are kept in locals because constData points into them while the field is being
        // built.
        const QByteArray name = "analiticname_" + QByteArray::number(i + 1);
        const QByteArray kod = "analitickod_" + QByteArray::number(i + 1);
        fields << field(name.constData(), book.isEmpty() ? QStringLiteral("Аналитика %1").arg(i + 1) : book,
                        TPivotArea::Row, shown)
               << field(kod.constData(), QStringLiteral("Код %1").arg(i + 1), TPivotArea::Row, shown);
    }
    // The date field is declared in either case, and only its visibility follows the tick.
    fields << field("Dat", QStringLiteral("Дата"), TPivotArea::Row, m_byDat->isChecked())
           << field("cur", QStringLiteral("Валюта"), TPivotArea::Filter, false);
    return fields;
}

void TWireReportJournalOrderInt::ActRefresh()
{
    TFormRepWireCard::ActRefresh();
    // Without a pivot page, or when the report's flags leave the pivot out, there is nothing to
    // expand.
    if (!PivotPage || !(Run().GetReportFlags() & PagePivot))
        return;
    PivotPage->ExpandAll();
    // The fields are fitted only while the pivot is the current page; the rows are expanded
    // regardless.
    if (CurrentPageCaption() == PagePivotCaption)
        PivotPage->BestFit();
}

QString TWireReportJournalOrderInt::SettingsFileName()
{
    return FilterValuesFileName(QStringLiteral("TWireReportJournalOrderInt"));
}

void TWireReportJournalOrderInt::SaveSettings() const
{
    const auto date = [](TDateTime value) {
        // An unset date is written as an empty value, which LoadSettings turns into the current
        // day.
        return value.value() > 0 ? value.toQDateTime().date().toString(SettingsDateFormat) : QString();
    };
    // Each line is a name, a tab and a value, such as "ByDat", a tab and "-1". LoadSettings finds
    // values by these names, so a name must be changed in both places.
    const QStringList lines = {
        QStringLiteral("DatBeg\t") + date(GetDateFrom()),
        QStringLiteral("DatEnd\t") + date(GetDateTo()),
        QStringLiteral("BalanceArticleId\t") + SettingIdText(AccountId()),
        QStringLiteral("CurrencyId\t") + SettingIdText(CurrencyId()),
        QStringLiteral("VisibleDt\t") + SettingBoolText(m_visibleDt->isChecked()),
        QStringLiteral("VisibleKt\t") + SettingBoolText(m_visibleKt->isChecked()),
        QStringLiteral("ByDat\t") + SettingBoolText(m_byDat->isChecked()),
        QStringLiteral("WithoutSpravka\t") + SettingBoolText(m_withoutSpravka->isChecked()),
        QStringLiteral("Owner\t") + OwnerEdit()->text(),
    };
    const QString fileName = SettingsFileName();
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the earlier settings intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName);
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName);
}

void TWireReportJournalOrderInt::LoadSettings()
{
    QFile file(SettingsFileName());
    // With no file to read, the form keeps the defaults from its constructor.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Lines without a tab are passed over, including the empty one after the last line break;
        // if a name occurs twice, the later value wins.
        if (parts.size() >= 2)
            values.insert(parts.at(0).trimmed(), parts.at(1).trimmed());
    }
    const auto date = [&](const char *name) {
        const QDate day = QDate::fromString(values.value(QString::fromLatin1(name)), SettingsDateFormat);
        return day.isValid() ? TDateTime::fromDate(day) : TDateTime::Now();
    };
    const auto id = [&](const char *name) { return StrToID(values.value(QString::fromLatin1(name))); };
    const auto flag = [&](const char *name) {
        bool ok = false;
        const int number = values.value(QString::fromLatin1(name)).toInt(&ok);
        // "0" clears the tick and other numbers set it; a missing or non-numeric value counts as
        // ticked.
        return ok ? number != 0 : true;
    };
    SetPeriod(date("DatBeg"), date("DatEnd"));
    const TObjectID accountId = id("BalanceArticleId");
    // A stored account or currency that is gone leaves its edit empty.
    auto account = MakeOwned(TFWObject::Create<TpdWireBalanceArticle>(GetSession()));
    account->Load(accountId);
    // The identifier is compared after loading to tell a found record from one that no longer
    // exists. The account is applied before the currency because it sets or lifts the currency
    // lock.
    ApplyAccountKod(!accountId.isNull() && account->GetID() == accountId ? account->Kod() : QString());
    const TObjectID currencyId = id("CurrencyId");
    // For an account that locks the currency, the stored currency is ignored so that it does not
    // refill the cleared edit.
    if (!CurrencyEdit()->isReadOnly()) {
        auto currency = MakeOwned(TFWObject::Create<TpdCurrency>(GetSession()));
        currency->Load(currencyId);
        ApplyCurrencyKod(!currencyId.isNull() && currency->GetID() == currencyId ? currency->Kod() : QString());
    }
    m_visibleDt->setChecked(flag("VisibleDt"));
    m_visibleKt->setChecked(flag("VisibleKt"));
    m_byDat->setChecked(flag("ByDat"));
    m_withoutSpravka->setChecked(flag("WithoutSpravka"));
    OwnerEdit()->setText(values.value(QStringLiteral("Owner")));
}

void TWireReportJournalOrderInt::done(int result)
{
    // The base closes the form only if saving went through, so an exception from SaveSettings
    // leaves it open with the settings still on screen.
    if (Guarded([this] { SaveSettings(); }))
        TFormRepWireCard::done(result);
}
