/*
 * Runs a report whose settings exist twice: in the controls of the settings page and in a work
 * object from which the sheet is built. SetSessions makes the work object, gives it defaults and
 * shows them; after that the values flow the other way, as ReadControls copies the controls into
 * it before a check and before a build. A user's change only marks the data stale, and m_showing
 * keeps ShowWork's own writes from counting as one. The free functions at the top let a date edit,
 * which has no empty state, stand for an empty date.
 */
#include "reports/fin_rep_mcosv_form.h"

#include "form_dialogs.h"
#include "list/list_services.h"
#include "rates/ref_currency.h"
#include "reports/fin_balance_settings.h"
#include "reports/fin_rep_mcosv.h"
#include "sql/sql_query.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands for "no date" in an edit, so this one day can't be entered as a real date.
const QDate NoReportDate(1900, 1, 1);

bool IsReportDateSet(TDateTime date)
{
    // Zero and negative values both count as empty.
    return date.value() > 0;
}

} // namespace

QString ReportDateText(TDateTime date)
{
    return IsReportDateSet(date) ? date.toQDateTime().date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDateEdit *NewReportDateEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Qt shows the special text only while the date equals the minimum, so the minimum and the "no
    // date" value must stay the same constant. The text is a space because an empty string would
    // switch the feature off.
    edit->setMinimumDate(NoReportDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(NoReportDate);
    return edit;
}

// Both edits are handed back through the reference parameters but belong to the returned row, and
// are deleted with it.
QWidget *NewReportPeriod(QWidget *parent, QDateEdit *&begin, QDateEdit *&end)
{
    auto *period = new QWidget(parent);
    auto *layout = new QHBoxLayout(period);
    layout->setContentsMargins(0, 0, 0, 0);
    begin = NewReportDateEdit(period);
    end = NewReportDateEdit(period);
    layout->addWidget(begin);
    layout->addWidget(new QLabel(QStringLiteral("по"), period));
    layout->addWidget(end);
    layout->addStretch();
    return period;
}

TDateTime ReportDateOf(const QDateEdit *edit)
{
    return edit->date() == NoReportDate ? TDateTime() : TDateTime::fromDate(edit->date());
}

void SetReportDate(QDateEdit *edit, TDateTime value)
{
    edit->setDate(IsReportDateSet(value) ? value.toQDateTime().date() : NoReportDate);
}

void FillCurrencyBox(QComboBox *box, TDMSession *session)
{
    box->clear();
    auto query = session->CreateQuery();
    session->ExecuteSQL(query.get(), QStringLiteral("select currency_id, kod from currency order by kod"), nullptr,
                        nullptr);
    // The identifier is passed through StrToID and IDToStr so that its text has the same form as
    // the one ShowWork searches for with findData.
    for (query->First(); !query->Eof(); query->Next())
        box->addItem(query->RawValue(1).toString(), IDToStr(StrToID(query->RawValue(0).toString())));
    // Qt selects the first item added to an empty box; this takes that choice back, so that no
    // currency is chosen by accident.
    box->setCurrentIndex(-1);
}

TFormFinRepMCOSV::TFormFinRepMCOSV(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Балансовый отчет"));
    auto *layout = new QVBoxLayout(SettingsPage());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    form->addRow(QStringLiteral("Период     с"), NewReportPeriod(SettingsPage(), m_datBeg, m_datEnd));
    m_currency = new QComboBox(SettingsPage());
    m_currency->setObjectName(QStringLiteral("cbCurrency"));
    form->addRow(QStringLiteral("Вал."), m_currency);
    m_orgShow = new QComboBox(SettingsPage());
    // The order of the items matters: the index itself goes to SetOrgShow, and 2 (by organisation)
    // is also the default set in SetSessions. The contract box below works the same way.
    m_orgShow->addItems(
        {QStringLiteral("всем записям "), QStringLiteral("по сотрудникам"), QStringLiteral("по организациям")});
    m_orgShow->setCurrentIndex(2);
    form->addRow(QStringLiteral("Баланс по"), m_orgShow);
    m_typeContract = new QComboBox(SettingsPage());
    m_typeContract->addItems({QStringLiteral("все"), QStringLiteral("клиентов"), QStringLiteral("поставщиков")});
    form->addRow(QStringLiteral("Показать"), m_typeContract);
    m_settings = new TFinBalanceSettings(SettingsPage());
    layout->addWidget(m_settings, 1);

    m_settings->OnChange = [this] { Stale(); };
    // Away from the settings page a newly chosen task rebuilds the report at once; on that page
    // nothing is run, as the user may still be changing other settings.
    m_settings->OnTaskChosen = [this] {
        if (ActivePage() != rpSettings)
            Guarded([this] { ActRefreshExecute(); });
    };
    // Connected after the controls have their first values, so filling them above doesn't call
    // Stale.
    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, [this] { Stale(); });
    for (QComboBox *box : {m_currency, m_orgShow, m_typeContract})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Stale(); });
}

TFormFinRepMCOSV::~TFormFinRepMCOSV() = default;

void TFormFinRepMCOSV::Stale()
{
    if (m_showing)
        return;
    DataStale = true;
    // A control can change before SetSessions has made the work object.
    if (m_work)
        m_work->SetModified(true);
}

void TFormFinRepMCOSV::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReport::SetSessions(session, querySession);
    if (!session)
        return;
    m_work = MakeOwned(TFWObject::Create<TpdFinRepMCOSVWork>(session));
    const TListUserValues user = ListServices().UserValues();
    // Each end of the working period is taken on its own, so a user with only a start date set
    // still gets that one.
    if (user.PeriodBegin.value() != UnsetWorkDate)
        m_work->SetDatBeg(user.PeriodBegin);
    if (user.PeriodEnd.value() != UnsetWorkDate)
        m_work->SetDatEnd(user.PeriodEnd);
    {
        // The currency object is needed only for its identifier and is held no longer than this
        // block.
        TFWPtr<TpdCurrency> national(TpdCurrency::CreateNational(session));
        m_work->SetCurrencyID(national->GetID());
    }
    m_work->SetOrgShow(2);
    // The list must be filled before ShowWork, which finds the currency among the items; an
    // identifier that isn't there gives index -1, an empty box.
    FillCurrencyBox(m_currency, session);
    ShowWork();
}

void TFormFinRepMCOSV::ShowWork()
{
    m_showing = true;
    SetReportDate(m_datBeg, m_work->DatBeg());
    SetReportDate(m_datEnd, m_work->DatEnd());
    m_currency->setCurrentIndex(m_currency->findData(IDToStr(m_work->CurrencyID())));
    m_orgShow->setCurrentIndex(m_work->OrgShow());
    m_typeContract->setCurrentIndex(m_work->TypeContract());
    m_showing = false;
}

// Needs the work object, so a call to SetSessions with a session has to come first.
void TFormFinRepMCOSV::ReadControls()
{
    m_work->SetDatBeg(ReportDateOf(m_datBeg));
    m_work->SetDatEnd(ReportDateOf(m_datEnd));
    // No chosen item becomes a null identifier, which CheckSettings then refuses.
    m_work->SetCurrencyID(m_currency->currentIndex() < 0 ? TObjectID() : StrToID(m_currency->currentData().toString()));
    m_work->SetDebitor(m_settings->OnlyDebtors() ? 1 : 0);
    m_work->SetOrgFilter(m_settings->OrgIDList());
    // The work object takes organisation trees, not a group, so a chosen group is turned into its
    // trees here; no group gives an empty text.
    m_work->SetOrgTrees(m_settings->GroupID().isNull() ? QString() : OrgTreesOfGroup(m_settings->GroupID()));
    m_work->SetOwner(m_settings->Owner());
    m_work->SetOrgShow(m_orgShow->currentIndex());
    m_work->SetTypeX(m_settings->TypeX());
    m_work->SetTypeContract(m_typeContract->currentIndex());
    m_work->SetTaskID(m_settings->TaskID());
}

const TPDClass *TFormFinRepMCOSV::GetPDObjectClass() const
{
    return &TpdFinRepMCOSV::Class();
}

const TPDListClass *TFormFinRepMCOSV::GetPDListClass() const
{
    return &TpdFinRepMCOSVList::Class();
}

// Leaving the settings page also hides the choice of white and grey records again.
bool TFormFinRepMCOSV::CheckSettings()
{
    m_settings->HideTypeX();
    ReadControls();
    // The test looks at the work object, so it relies on ReadControls having just run.
    if (!IsReportDateSet(m_work->DatBeg()) || !IsReportDateSet(m_work->DatEnd()) || m_work->CurrencyID().isNull()) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Не заполнены настройки отчета."), TMsgKind::Error);
        return false;
    }
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormFinRepMCOSV::BuildReportList()
{
    // Read again so that the sheet follows the controls as they are now, even if they changed
    // after the last check.
    ReadControls();
    ReportList.reset(TpdFinRepMCOSVList::CreateByWork(GetSession(), m_work.get()));
}

bool TFormFinRepMCOSV::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Until the work object exists no variable is answered, not even the constant caption. An
    // unknown name also returns false and leaves the value as it was.
    if (!m_work)
        return false;
    if (name.compare(QStringLiteral("DatBeg"), Qt::CaseInsensitive) == 0)
        value = ReportDateText(m_work->DatBeg());
    else if (name.compare(QStringLiteral("DatEnd"), Qt::CaseInsensitive) == 0)
        value = ReportDateText(m_work->DatEnd());
    else if (name.compare(QStringLiteral("Currency"), Qt::CaseInsensitive) == 0)
        value = m_work->CurrencyID().isNull() ? QString() : m_work->Currency()->Kod();
    else if (name.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) == 0)
        value = QStringLiteral("Оборотно-сальдовая ведомость");
    else
        return false;
    return true;
}
