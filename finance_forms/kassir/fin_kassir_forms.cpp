/*
 * Provides the journal of cashier reports and two printed cash books, and registers them together
 * with the report card. The journal sets up its grid columns once and refreshes when its window
 * becomes active. The first printed book has the user pick a report, keeps it in m_report and
 * draws its label, script variables and template values from it. The second receives its report
 * through ReportKey and loads it while building the document list, so its template values are
 * available only after that. Both answer template variables through KassirTemplateValue and differ
 * in the text they supply for DatBeg.
 */
#include "kassir/fin_kassir_forms.h"

#include "form_registry.h"
#include "kassir/fin_kassir_card.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "kassir/fin_kassir_doc.h"
#include "list/list_controller.h"
#include "moneydoc/fin_money_doc.h"
#include "reference_pickers.h"
#include "script/script_engine.h"

#include <QMenu>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString KassirJournalCaption = QStringLiteral("Книга учета денежных операций");
const QString KassirBookCaption = QStringLiteral("Кассовая книга");
const QString KassirAmountFormat = QStringLiteral(",0.00####");

QString KassirDateText(TDateTime date)
{
    return date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Uses the fewest digits that still give the same value back, with a dot whatever the locale: 12
// gives "12" and 12.5 gives "12.5".
QString KassirNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// One hook serves all forms of the program. It is created on first use, and returning it by
// reference lets SetPickHook replace it.
TFormFinRepKassirDoc::TPickHook &KassirPickHook()
{
    static TFormFinRepKassirDoc::TPickHook hook;
    return hook;
}

// The values both printed cash books give their templates; datBeg is what
// each calls "DatBeg".
bool KassirTemplateValue(TpdFinKassirDoc *report, const QString &name, const QString &datBeg, QVariant &value)
{
    // Returns false, with value untouched, when there is no report or the name is not one of those
    // below; true means value was set. Names match in any letter case, so "datend" finds DatEnd.
    if (!report)
        return false;
    // An unset currency gives an empty string and still counts as answered; testing the ID first
    // avoids reading Kod from a currency that is not set. MolName below works the same way.
    if (name.compare(QLatin1String("Currency"), Qt::CaseInsensitive) == 0)
        value = report->CurrencyId().isNull() ? QString() : report->Currency()->Kod();
    else if (name.compare(QLatin1String("PSumCurrIn"), Qt::CaseInsensitive) == 0)
        value = report->PsumCurrIn();
    else if (name.compare(QLatin1String("DatEnd"), Qt::CaseInsensitive) == 0)
        value = KassirDateText(report->Dat());
    else if (name.compare(QLatin1String("DatBeg"), Qt::CaseInsensitive) == 0)
        value = datBeg;
    else if (name.compare(QLatin1String("MolName"), Qt::CaseInsensitive) == 0)
        value = report->MolId().isNull() ? QString() : report->Mol()->Name();
    else
        return false;
    return true;
}

} // namespace

// --- the journal ---

TFormFinKassirDoc::TFormFinKassirDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(KassirJournalCaption);
    ListController().SetObjectClass(&TpdFinKassirDoc::Class());
    ListController().SetListClass(&TpdFinKassirDocList::Class());

    TGridView *grid = Grid();
    grid->SetBands(
        {TGridBand{QStringLiteral("Прочее")}, TGridBand{QStringLiteral("Отчет")}, TGridBand{QStringLiteral("Итоги")}});
    struct TKassirColumn
    {
        const char *caption;
        const char *field;
        // Index into the bands set above: 1 is "Отчет" and 2 is "Итоги". No column of this table
        // uses band 0.
        int band;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TKassirColumn columns[] = {
        {"Номер", "Num", 1, K::Number},
        {"Дата", "Dat", 1, K::Date},
        {"Сотрудник", "Mol.Name", 1, K::Text},
        {"Тип оплаты", "TypeOplDataSet.Name", 1, K::Text},
        {"Валюта", "Currency.Kod", 1, K::Text},
        {"Р/счет", "BankAccOrg.BankAcc", 1, K::Text},
        {"Ост.нач", "PsumCurrIn", 2, K::Number},
        {"Поступило", "PsumCurrOborotIn", 2, K::Number},
        {"Выбыло", "PsumCurrOborotOut", 2, K::Number},
        {"Ост.кон", "PsumCurrOut", 2, K::Number},
    };
    for (const TKassirColumn &c : columns) {
        // The captions are Cyrillic and must be read as UTF-8; the field names are plain ASCII,
        // for which Latin-1 is enough.
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = grid->Column(index);
        column.Band = c.band;
        column.Kind = c.kind;
        column.ReadOnly = true;
        // The amount format belongs to the totals band; the report number in band 1 is numeric too
        // but keeps the default format.
        if (c.band == 2)
            column.Format = KassirAmountFormat;
        grid->UpdateColumn(index, column);
    }

    // On by default; WindowActivated reads the check mark at each activation, so switching it
    // takes effect at once.
    m_refreshOnActivate = new QAction(QStringLiteral("Обновлять по активизации"), this);
    m_refreshOnActivate->setObjectName(QStringLiteral("aRefreshOnActivate"));
    m_refreshOnActivate->setCheckable(true);
    m_refreshOnActivate->setChecked(true);
    addAction(m_refreshOnActivate);
    MainMenu()->addAction(m_refreshOnActivate);
}

void TFormFinKassirDoc::WindowActivated()
{
    if (m_refreshOnActivate->isChecked())
        RefreshExecute(true);
}

void TFormFinKassirDoc::changeEvent(QEvent *event)
{
    TFormFlowcxDoc2::changeEvent(event);
    // Qt sends ActivationChange both when the window gains and when it loses activation, so
    // isActiveWindow filters out the loss. FirstShowDone keeps activations before the first show
    // from starting a refresh.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstShowDone)
        Guarded([this] { WindowActivated(); });
}

// --- the printed cash book ---

TFormFinRepKassirDoc::TFormFinRepKassirDoc(QWidget *owner)
    : TFormBaseReportFast(owner), m_pick(new QPushButton(QStringLiteral("..."))), m_label(new QLabel)
{
    setWindowTitle(KassirBookCaption);
    m_pick->setObjectName(QStringLiteral("btReport"));
    m_label->setObjectName(QStringLiteral("lbReport"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Отчет кассира")));
    row->addWidget(m_label, 1);
    row->addWidget(m_pick);
    // The button and labels were created without a parent; adding their row to a layout installed
    // on the settings page makes them its children, and the page then owns them.
    auto *layout = new QVBoxLayout(SettingsPage());
    layout->addLayout(row);
    layout->addStretch(1);
    connect(m_pick, &QPushButton::clicked, this, [this] { Guarded([this] { PickReport(); }); });
}

TFormFinRepKassirDoc::~TFormFinRepKassirDoc() = default;

void TFormFinRepKassirDoc::SetPickHook(TPickHook hook)
{
    KassirPickHook() = std::move(hook);
}

void TFormFinRepKassirDoc::PickReport()
{
    QVariant key;
    // The current report's ID goes in as the starting key, so the selection can open on it;
    // without a report the key stays invalid.
    if (m_report)
        key = IDToStr(m_report->GetID());
    bool chosen = false;
    // An installed hook takes the place of the reference book dialog, and its result decides
    // whether something was chosen.
    if (KassirPickHook()) {
        chosen = KassirPickHook()(key);
    } else {
        TSelectParams params;
        params.KeyValue = key;
        params.Session = GetSession();
        chosen = SelectFromReferenceBook(TFormFinKassirDoc::GetTreeID(), params);
        key = params.KeyValue;
    }
    // A cancelled choice or an empty key leaves the current report in place.
    if (chosen && key.isValid() && !key.isNull())
        SetReport(IDFromValue(key));
}

void TFormFinRepKassirDoc::SetReport(TObjectID id)
{
    // Loaded into a local object first, so an ID that finds nothing keeps the previous report and
    // its label.
    TFWPtr<TpdFinKassirDoc> report = MakeOwned(TFWObject::Create<TpdFinKassirDoc>(GetSession()));
    report->Load(id);
    if (!report->HasID())
        return;
    // Must come before the label is set, since ReportText reads m_report.
    m_report = std::move(report);
    m_label->setText(ReportText());
    InvalidateData();
}

// The period start and its hyphen appear only when DatBeg is filled. For number 12 without a
// start, the text ends with "№ 12 за " and the report's date alone; without a cashier the name is
// left blank.
QString TFormFinRepKassirDoc::ReportText()
{
    if (!m_report)
        return QString();
    QString text = QStringLiteral("Отчет ") + (m_report->MolId().isNull() ? QString() : m_report->Mol()->Name()) +
                   QStringLiteral(" № ") + KassirNumberText(m_report->Num()) + QStringLiteral(" за ");
    if (!m_report->DatBeg().isEmpty())
        text += KassirDateText(m_report->DatBeg()) + QStringLiteral("-");
    return text + KassirDateText(m_report->Dat());
}

bool TFormFinRepKassirDoc::CheckSettings()
{
    if (!m_report) {
        AskUser(QStringLiteral("Внимание"), QStringLiteral("Не выбран отчет!"), TMsgKind::Warning, mbOK);
        return false;
    }
    return true;
}

void TFormFinRepKassirDoc::AddScriptVariables(TScript &script)
{
    // Both variables are declared even without a report, as "0" and a zero balance, so a script
    // that refers to them still finds them. The balance is passed as text, hence the
    // locale-independent number format.
    const QString id = m_report ? IDToStr(m_report->GetID()) : QStringLiteral("0");
    const double rest = m_report ? m_report->PsumCurrIn() : 0;
    script.AddVariable(QStringLiteral("ReportID"), QStringLiteral("String"), id);
    script.AddVariable(QStringLiteral("PSumCurrIn"), QStringLiteral("String"), KassirNumberText(rest));
}

bool TFormFinRepKassirDoc::GetTemplateVariable(const QString &name, QVariant &value)
{
    // DatBeg here is the whole ReportText line with cashier, number and period, not a bare date,
    // so a template should print it as a heading.
    return KassirTemplateValue(m_report.get(), name, ReportText(), value);
}

// --- "Кассовый ордер" ---

TFormFinRepKassirDocOld::TFormFinRepKassirDocOld(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(KassirBookCaption);
}

TFormFinRepKassirDocOld::~TFormFinRepKassirDocOld() = default;

const TPDClass *TFormFinRepKassirDocOld::GetPDObjectClass() const
{
    return &TpdFinMoneyDoc2Bank::Class();
}

const TPDListClass *TFormFinRepKassirDocOld::GetPDListClass() const
{
    return &TpdFinMoneyDoc2List::Class();
}

void TFormFinRepKassirDocOld::BuildReportList()
{
    // ReportKey is a variant and is turned into an ID by way of its text form.
    const TObjectID key = StrToID(Variant::ToString(ReportKey));
    TFWPtr<TpdFinKassirDoc> report = MakeOwned(TFWObject::Create<TpdFinKassirDoc>(GetSession()));
    report->Load(key);
    // Kept as a member because GetTemplateVariable reads it after the list has been built.
    m_report = std::move(report);
    // ReportList takes ownership of the created list of the report's money documents.
    ReportList.reset(TpdFinMoneyDoc2List::CreateByKassirDoc(GetSession(), key));
}

bool TFormFinRepKassirDocOld::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    // A ReportKind of 0 is replaced by 1; other values stay as they are.
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

bool TFormFinRepKassirDocOld::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Here DatBeg is the plain start date. Before BuildReportList has run there is no report, and
    // the helper answers false without using this text.
    const QString datBeg = m_report ? KassirDateText(m_report->DatBeg()) : QString();
    return KassirTemplateValue(m_report.get(), name, datBeg, value);
}

void RegisterKassirForms()
{
    RegisterKassirCard();
    // Each registration is preceded by a lookup in its own registry, so calling this again adds
    // nothing. The form and report registries are separate, which is why the first cash book is
    // looked up in both.
    if (!FindFormClass(TFormFinKassirDoc::Class().ClassName()))
        RegisterFormClass(TFormFinKassirDoc::Class(), KassirJournalCaption);
    if (!FindReportForm(TFormFinRepKassirDoc::Class().ClassName()))
        RegisterFlowReportForm(TFormFinRepKassirDoc::Class(), KassirBookCaption);
    // Its task-tree node opens it by the form registry.
    if (!FindFormClass(TFormFinRepKassirDoc::Class().ClassName()))
        RegisterFormClass(TFormFinRepKassirDoc::Class(), KassirBookCaption);
    if (!FindReportForm(TFormFinRepKassirDocOld::Class().ClassName()))
        RegisterFlowReportForm(TFormFinRepKassirDocOld::Class(), QStringLiteral("Кассовый ордер"));
}
