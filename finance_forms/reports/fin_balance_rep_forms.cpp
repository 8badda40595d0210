/*
 * Builds the settings page of an interactive balance report and hands its values to the report
 * script as named variables. The base form puts the period, the currency and the shared balance
 * settings on page 0, and the derived form adds one more row to the same panel and one more
 * variable. An edit marks the data stale through DataStale, and PageChanging guards the way from
 * page 0 to the results. SetSessions has to run with a session before a currency can be picked,
 * because that is where the box is filled.
 */
#include "reports/fin_balance_rep_forms.h"

#include "reports/fin_balance_settings.h"
#include "reports/fin_rep_mcosv_form.h"
#include "script/script_engine.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFormFinBalanceRepInt::TFormFinBalanceRepInt(QWidget *owner) : TFormBaseReportPatternInt(owner)
{
    setWindowTitle(QStringLiteral("Балансовый отчет"));
    // Page 0 holds the settings; PageChanging and the task handler below both rely on that index.
    QWidget *settings = PageControl()->widget(0);
    auto *layout = new QVBoxLayout(settings);
    m_panel = new QWidget(settings);
    auto *form = new QFormLayout(m_panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Период с"), NewReportPeriod(m_panel, m_datBeg, m_datEnd));
    m_currency = new QComboBox(m_panel);
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    form->addRow(QStringLiteral("Вал."), m_currency);
    layout->addWidget(m_panel);
    m_settings = new TFinBalanceSettings(settings);
    layout->addWidget(m_settings, 1);

    const auto stale = [this] { DataStale = true; };
    m_settings->OnChange = stale;
    // With a result page open, a newly chosen task reruns the report at once; on page 0 the data
    // just stays stale. SetTask calls OnChange before this handler, so DataStale is already set
    // when ActRefresh runs.
    m_settings->OnTaskChosen = [this] {
        if (PageControl()->currentIndex() != 0)
            Guarded([this] { ActRefresh(); });
    };
    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, stale);
    connect(m_currency, &QComboBox::currentIndexChanged, this, stale);
}

TFormFinBalanceRepInt::~TFormFinBalanceRepInt() = default;

void TFormFinBalanceRepInt::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReportPatternInt::SetSessions(session, querySession);
    if (session)
        FillCurrencyBox(m_currency, session);
}

TDateTime TFormFinBalanceRepInt::GetDateFrom() const
{
    // A date value of zero or below is returned as -1, so callers meet one marker for it; a
    // positive one passes unchanged.
    const TDateTime date = ReportDateOf(m_datBeg);
    return date.value() > 0 ? date : TDateTime(-1);
}

TDateTime TFormFinBalanceRepInt::GetDateTo() const
{
    const TDateTime date = ReportDateOf(m_datEnd);
    return date.value() > 0 ? date : TDateTime(-1);
}

TObjectID TFormFinBalanceRepInt::CurrencyID() const
{
    // An empty box has index -1 and gives a null id, which PageChanging refuses.
    return m_currency->currentIndex() < 0 ? TObjectID() : StrToID(m_currency->currentData().toString());
}

void TFormFinBalanceRepInt::AddScriptVariables(TScript &script)
{
    TFormBaseReportPatternInt::AddScriptVariables(script);
    // A null id reaches the script as empty text.
    const auto idText = [](TObjectID id) { return id.isNull() ? QString() : IDToStr(id); };
    script.AddVariable(QStringLiteral("DatBeg"), QStringLiteral("TDateTime"), m_datBeg->date());
    script.AddVariable(QStringLiteral("DatEnd"), QStringLiteral("TDateTime"), m_datEnd->date());
    script.AddVariable(QStringLiteral("CurrencyId"), QStringLiteral("string"), idText(CurrencyID()));
    script.AddVariable(QStringLiteral("CurrencyKod"), QStringLiteral("string"), m_currency->currentText());
    script.AddVariable(QStringLiteral("TaskID"), QStringLiteral("string"), idText(m_settings->TaskID()));
    script.AddVariable(QStringLiteral("OrgTreeID"), QStringLiteral("string"), idText(m_settings->GroupID()));
    script.AddVariable(QStringLiteral("Owner"), QStringLiteral("string"), m_settings->Owner());
    script.AddVariable(QStringLiteral("OrgID"), QStringLiteral("string"), m_settings->OrgIDList());
    script.AddVariable(QStringLiteral("TypeX"), QStringLiteral("integer"), m_settings->TypeX());
    script.AddVariable(QStringLiteral("Debtor"), QStringLiteral("boolean"), m_settings->OnlyDebtors());
}

bool TFormFinBalanceRepInt::PageChanging(int from, int to)
{
    // Going back to the settings or moving between result pages is not checked.
    if (from != 0 || to == 0)
        return true;
    return CheckPeriod(GetDateFrom(), GetDateTo()) && !CurrencyID().isNull();
}

TFormFinBalanceRep2Int::TFormFinBalanceRep2Int(QWidget *owner) : TFormFinBalanceRepInt(owner)
{
    auto *box = new QGroupBox(QStringLiteral("Показать"), SettingsPanel());
    auto *layout = new QHBoxLayout(box);
    m_show = new QButtonGroup(box);
    int index = 0;
    for (const QString &caption : {QStringLiteral("все"), QStringLiteral("клиентов"), QStringLiteral("поставщиков")}) {
        auto *button = new QRadioButton(caption, box);
        layout->addWidget(button);
        // The ids 0, 1 and 2 follow the order of the captions and go to the script as
        // "TypeContract", so reordering the captions changes what the script receives.
        m_show->addButton(button, index++);
    }
    // Checked before the signal is connected, so building the form does not mark the data stale.
    m_show->button(0)->setChecked(true);
    // The cast is unchecked: the base constructor must keep a QFormLayout on this panel.
    static_cast<QFormLayout *>(SettingsPanel()->layout())->addRow(box);
    connect(m_show, &QButtonGroup::idToggled, this, [this] { DataStale = true; });
}

void TFormFinBalanceRep2Int::AddScriptVariables(TScript &script)
{
    TFormFinBalanceRepInt::AddScriptVariables(script);
    script.AddVariable(QStringLiteral("TypeContract"), QStringLiteral("integer"), m_show->checkedId());
}
