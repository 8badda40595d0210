/*
 * Collects and totals used blanks that were written off, through three settings forms that each
 * fill a report template. In each form, CheckSettings validates the input and sets ReportKind,
 * BuildReportList reads the chosen lists and the period into ReportList, and GetTemplateVariable
 * answers the template's named values from that state. The order matters, because BuildReportList
 * does nothing for a ReportKind it doesn't know and the printed period comes from the dates or
 * boxes used before. Edits to the settings mark loaded data stale. The two acts list pack rows,
 * while the summary uses its own row and list classes.
 */
#include "report_forms/bso_woff_reports.h"

#include "book_forms/bso_book_forms.h"
#include "editors/qrb_edits.h"
#include "org/ref_org_filter.h"
#include "packs/bso_obj.h"
#include "report/report_values.h"
#include "report_forms/bso_movement_reports.h"
#include "reports/bso_summary_rows.h"
#include "rs_prop_saver.h"
#include "shell_session.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QTreeWidget>

QComboBox *NewBsoMonthBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("edMonth"));
    box->addItems({QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
                   QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"), QStringLiteral("Июль"),
                   QStringLiteral("Август"), QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"),
                   QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")});
    // Filling an empty combo box selects its first item, so the choice is taken back here. Index
    // -1 is how the CheckSettings methods recognise that no month was picked.
    box->setCurrentIndex(-1);
    return box;
}

QSpinBox *NewBsoYearBox(QWidget *parent, int initial)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("edYear"));
    // The range has to come before the value: a new spin box stops at 99 and would cut a year such
    // as 2004 down to that.
    box->setRange(1000, 9999);
    box->setValue(initial);
    return box;
}

// The month is the combo box index, so callers must rule out -1 first; it would give month 0 and
// an invalid date. Month 1 of 2024 gives 1 February, and 28 days added to it give 29 February,
// leap years included.
void BsoMonthPeriod(int month, int year, TDateTime &from, TDateTime &to)
{
    const QDate first(year, month + 1, 1);
    from = TDateTime::fromDate(first);
    to = TDateTime::fromDate(first.addDays(first.daysInMonth() - 1));
}

namespace {

// "Выбор" ("Период" of a month): the month box and the year box in a row.
QGroupBox *AddMonthGroup(TBsoReportSettings *picks, const QString &caption, QComboBox *&month, QSpinBox *&year,
                         int initialYear)
{
    auto *group = new QGroupBox(caption);
    picks->AddWidget(group);
    auto *layout = new QFormLayout(group);
    month = NewBsoMonthBox(group);
    year = NewBsoYearBox(group, initialYear);
    layout->addRow(QStringLiteral("Месяц"), month);
    layout->addRow(QStringLiteral("год"), year);
    return group;
}

} // namespace

// --- the month act ---

TFormBsoRepWOff::TFormBsoRepWOff(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Акт на списание использованных БСО"));
    QGroupBox *choice = AddMonthGroup(Picks(), QStringLiteral("Выбор"), edMonth, edYear, QDate::currentDate().year());
    aDate = new TqrbDBDateEdit(choice);
    aDate->setObjectName(QStringLiteral("aDate"));
    // The cast relies on AddMonthGroup having given the group a QFormLayout. Row 0 puts the date
    // above the month and the year.
    static_cast<QFormLayout *>(choice->layout())->insertRow(0, QStringLiteral("Дата отчёта"), aDate);
    Mols = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Mol, QStringLiteral("МОЛы"), QStringLiteral("Название"));
    connect(aDate, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    // textEdited reports typing only, while editingFinished comes on Enter or when the focus
    // leaves, so the month and the year follow the date once it is complete, not at each
    // keystroke.
    connect(aDate, &QLineEdit::editingFinished, this, [this] { aDateExit(); });
    connect(edMonth, &QComboBox::currentIndexChanged, this, [this] { InvalidateData(); });
    connect(edYear, &QSpinBox::valueChanged, this, [this] { InvalidateData(); });
    // Adds to the inherited property names instead of replacing them. The strings must match the
    // object names and properties of the editors, so renaming an editor means changing them too.
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("aDate.Date") << QStringLiteral("edMonth.currentIndex")
                               << QStringLiteral("edYear.value"));
}

// Copies the date into the boxes that define the period: 15 March 2024 selects index 2 and year
// 2024. An empty editor or day zero leaves both boxes alone. The user may still pick another month
// afterwards, and that one counts.
void TFormBsoRepWOff::aDateExit()
{
    const TDateTime date = BsoEditorDate(aDate);
    if (date.value() == 0 || !BsoDateEntered(aDate))
        return;
    edMonth->setCurrentIndex(date.date().month() - 1);
    edYear->setValue(date.date().year());
}

bool TFormBsoRepWOff::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    // The date is required even though the period is computed from the month and year boxes alone.
    if (!BsoDateEntered(aDate) || edMonth->currentIndex() < 0) {
        AskUser(QStringLiteral("Ошибка"), QStringLiteral("Неверная дата!"), TMsgKind::Error, mbOK);
        return false;
    }
    ReportKind = 1;
    BsoMonthPeriod(edMonth->currentIndex(), edYear->value(), CheckedFrom, CheckedTo);
    return true;
}

void TFormBsoRepWOff::BuildReportList()
{
    if (ReportKind != 1)
        return;
    // Only persons restrict this act; the organisations, the holder kind and the blank types are
    // passed as null or 0. ReportList takes ownership of the new list and frees the previous one.
    ReportList.reset(
        TpdBSOObjList::CreateWrittenOff(GetSession(), Mols->List(), nullptr, 0, nullptr, CheckedFrom, CheckedTo));
    ReportList->Sort(QStringLiteral("MolName"));
}

// The cast holds because BuildReportList puts only a TpdBSOObjList here. Before the first build
// there are no rows and the count is 0. Names not known here go to the inherited method.
bool TFormBsoRepWOff::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *rows = static_cast<TpdBSOObjList *>(ReportList.get());
    if (BsoIsName(name, "Period"))
        value = edMonth->currentText() + QStringLiteral("  ") + edYear->text() + QStringLiteral(" г.");
    else if (BsoIsName(name, "AllCount"))
        value = rows ? rows->SumPCount() : 0;
    else
        return TFormBsoReport::GetTemplateVariable(name, value);
    return true;
}

// --- the period act ---

TFormBsoRepWOff2::TFormBsoRepWOff2(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Акт на списание использованных БСО"));
    AddBsoPeriodGroup(Picks(), DateBegin, DateEnd);
    rgPdrOrg = AddBsoHolderChoice(Picks(), QStringLiteral("rgPdrOrg"));
    Orgs = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Org, QStringLiteral("Организации"),
                                   QStringLiteral("Название"), &OrgGroup);
    Mols = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Mol, QStringLiteral("МОЛы"), QStringLiteral("Название"),
                                   &MolGroup);
    Types = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Type, QStringLiteral("Типы бланков"),
                                    QStringLiteral("Название"));
    Mols->MissingBookText = QStringLiteral("Не могу найти справочник МОЛов - 6003");
    connect(rgPdrOrg, &TBsoRadioGroup::Clicked, this, [this] { rgPdrOrgClick(); });
    // Only typing is caught here. A date set by code is noticed later, when BsoCheckPeriod
    // compares it with the remembered one and sets DataStale.
    for (TqrbDBDateEdit *edit : {DateBegin, DateEnd})
        connect(edit, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("DateBegin.Date") << QStringLiteral("DateEnd.Date"));
    // Must stay last, as it uses the radio group, both group boxes and both lists created above.
    ApplyHolderKind();
}

void TFormBsoRepWOff2::FormShow()
{
    TFormBsoReport::FormShow();
    // The choice can change between construction and showing without a click, so the visible group
    // is matched to it again.
    ApplyHolderKind();
}

// BuildReportList passes both lists whatever the choice, so the hidden one is emptied; otherwise
// records the user can no longer see would still go into the query. Any index other than 1,
// including no choice at all, counts as persons.
void TFormBsoRepWOff2::ApplyHolderKind()
{
    const bool external = rgPdrOrg->ItemIndex() == 1;
    OrgGroup->setVisible(external);
    MolGroup->setVisible(!external);
    (external ? Mols : Orgs)->Clear();
}

void TFormBsoRepWOff2::rgPdrOrgClick()
{
    // The holder kind decides both the query and the grouping, so rows already loaded no longer
    // fit.
    InvalidateData();
    ApplyHolderKind();
}

bool TFormBsoRepWOff2::CheckSettings()
{
    if (!BsoCheckPeriod(DateBegin, DateEnd, CheckedFrom, CheckedTo, DataStale))
        return false;
    // Uses the same test as ApplyHolderKind, so the kind agrees with the group shown: index 1
    // gives kind 2, anything else kind 1. A failed period check returns before this and leaves the
    // kind unchanged.
    ReportKind = rgPdrOrg->ItemIndex() == 1 ? BsoKindWOffOrgs : BsoKindWOffMols;
    return true;
}

void TFormBsoRepWOff2::BuildReportList()
{
    if (ReportKind != BsoKindWOffMols && ReportKind != BsoKindWOffOrgs)
        return;
    // The rows stay in a local owner until they are grouped and sorted. If a step throws, they are
    // freed and ReportList keeps its former content.
    auto rows = MakeOwned(TpdBSOObjList::CreateWrittenOff(GetSession(), Mols->List(), Orgs->List(), ReportKind,
                                                          Types->List(), CheckedFrom, CheckedTo));
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdBSOObj *row = rows->Item(i);
        // The group value must be set on each row before the sort below, which brings rows of the
        // same person or agent together.
        row->SetGroupValue(ReportKind == BsoKindWOffMols ? row->MolName() : row->OrgName());
    }
    rows->Sort(QStringLiteral("GroupValue"));
    ReportList.reset(rows.release());
}

bool TFormBsoRepWOff2::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *rows = static_cast<TpdBSOObjList *>(ReportList.get());
    if (BsoIsName(name, "Period")) {
        value = DateToStr(CheckedFrom) + QStringLiteral(" по ") + DateToStr(CheckedTo);
    } else if (BsoIsName(name, "AllCount")) {
        value = rows ? rows->SumPCount() : 0;
    } else if (BsoIsName(name, "AllSum")) {
        if (!rows || rows->GetCount() == 0) {
            value = 0;
        } else {
            // The total and the same amount in words of the national currency.
            const double sum = rows->SumPSumNde();
            // The service for amounts in words may be absent or give no result; the figure is then
            // printed alone. A sum of 1234.5 becomes "1234.50" followed by the words, so the value
            // is text here but the number 0 when there are no rows.
            IReportValues *values = ReportValues();
            const std::optional<QString> words =
                values ? values->SumInWords(GetSession(), GetCurrencyId(), sum, false) : std::nullopt;
            value = QString::number(sum, 'f', 2) + words.value_or(QString());
        }
    } else if (BsoIsName(name, "GroupName")) {
        value = ReportKind == BsoKindWOffOrgs ? QStringLiteral("Агентом") : QStringLiteral("МОЛом");
    } else if (BsoIsName(name, "PDListNum")) {
        // Hands the template the kind itself, 1 for persons and 2 for agents.
        value = ReportKind;
    } else {
        return TFormBsoReport::GetTemplateVariable(name, value);
    }
    return true;
}

// --- the summary ---

TFormBsoRepOutResult::TFormBsoRepOutResult(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Итоговая ведомость списанных бланков за период"));
    AddMonthGroup(Picks(), QStringLiteral("Период"), edMonth, edYear, 2004);
    auto *filter = new QGroupBox(QStringLiteral("Фильтр"));
    Picks()->AddWidget(filter);
    auto *boxes = new QFormLayout(filter);
    cbOrg = new QCheckBox(QStringLiteral("Организация"), filter);
    cbOrg->setObjectName(QStringLiteral("cbOrg"));
    cbPdr = new QCheckBox(QStringLiteral("Подразделение"), filter);
    cbPdr->setObjectName(QStringLiteral("cbPdr"));
    cbMOL = new QCheckBox(QStringLiteral("МОЛ"), filter);
    cbMOL->setObjectName(QStringLiteral("cbMOL"));
    for (QCheckBox *box : {cbOrg, cbPdr, cbMOL}) {
        boxes->addRow(box);
        // clicked comes from the user's action, not from setChecked, so a box ticked by code
        // doesn't empty a frame through this handler. FormShow brings the frames in line in that
        // case.
        connect(box, &QCheckBox::clicked, this, [this] {
            ApplyBoxes(true);
            InvalidateData();
        });
    }
    // The frames' own changes mark the data stale too.
    FrameOrgFilter1 = Picks()->AddFrame<TFrameOrgFilter>(QStringLiteral("FrameOrgFilter1"));
    FramePdrFilter = Picks()->AddFrame<TFramePdrFilter>(QStringLiteral("FramePdrFilter"));
    FrameMolFilter1 = Picks()->AddFrame<TFrameMolFilter>(QStringLiteral("FrameMolFilter1"));
    FrameBsoAkFilter1 = Picks()->AddFrame<TFrameBsoAkFilter>(QStringLiteral("FrameBsoAkFilter1"));
    // activated fires only when the user picks an item, even the same one again; setting the index
    // from code doesn't mark the data stale here.
    connect(edMonth, &QComboBox::activated, this, [this] { InvalidateData(); });
    connect(edYear, &QSpinBox::valueChanged, this, [this] { InvalidateData(); });
    // Needs the three frames created above. The boxes start unticked, so those frames start
    // disabled; FrameBsoAkFilter1 has no box and is left as it is.
    ApplyBoxes(false);
}

// Rows here are totals per holder, not packs, so the inherited row class is replaced. It must stay
// paired with the list class below, which is also the type BuildReportList creates.
const TPDClass *TFormBsoRepOutResult::GetPDObjectClass() const
{
    return &TpdBsoObjOutResult::Class();
}

const TPDListClass *TFormBsoRepOutResult::GetPDListClass() const
{
    return &TpdBsoObjOutResultList::Class();
}

void TFormBsoRepOutResult::FormShow()
{
    TFormBsoReport::FormShow();
    // Passing false keeps the records already in the frames; only a click on a box may empty them.
    ApplyBoxes(false);
}

// BuildReportList passes the frames' lists without looking at the boxes, so a click has to empty
// an unticked frame to keep its records out of the query. Unticking cbPdr, for example, disables
// FramePdrFilter and clears its tree and list together, while frames with a ticked box keep
// theirs.
void TFormBsoRepOutResult::ApplyBoxes(bool empty)
{
    const std::pair<QCheckBox *, TFrameBaseFilter *> pairs[] = {
        {cbOrg, FrameOrgFilter1}, {cbPdr, FramePdrFilter}, {cbMOL, FrameMolFilter1}};
    for (const auto &[box, frame] : pairs) {
        frame->setEnabled(box->isChecked());
        if (empty && !box->isChecked()) {
            frame->Tree()->clear();
            frame->GetList()->Clear();
        }
    }
}

bool TFormBsoRepOutResult::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    ReportKind = 1;
    return edMonth->currentIndex() >= 0;
}

void TFormBsoRepOutResult::BuildReportList()
{
    // The month is tested again because index -1 would make BsoMonthPeriod build an invalid date.
    if (ReportKind != 1 || edMonth->currentIndex() < 0)
        return;
    // CheckSettings doesn't set the period in this form, so PeriodStart and PeriodEnd depend on
    // this step having run.
    BsoMonthPeriod(edMonth->currentIndex(), edYear->value(), CheckedFrom, CheckedTo);
    ReportList.reset(TpdBsoObjOutResultList::CreateByFilter(GetSession(), FrameOrgFilter1->GetList(),
                                                            FramePdrFilter->GetList(), FrameMolFilter1->GetList(),
                                                            FrameBsoAkFilter1->GetList(), CheckedFrom, CheckedTo));
}

bool TFormBsoRepOutResult::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (BsoIsName(name, "PeriodStart"))
        value = DateToStr(CheckedFrom);
    else if (BsoIsName(name, "PeriodEnd"))
        value = DateToStr(CheckedTo);
    else
        return TFormBsoReport::GetTemplateVariable(name, value);
    return true;
}

void RegisterBsoWOffReports()
{
    // The tree nodes are registered once per process, even if the module is started again. The
    // form classes below are registered on each call, because stopping the module removes them.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        // The three node statements are joined into one script under one key. The quoted class
        // names must match the classes registered below, and 40, 41 and 42 set the order of the
        // nodes.
        RegisterBsoReportNodes(
            QStringLiteral("blanks.reports.woff"),
            BsoReportNodeSQL(QStringLiteral("Акт на списание использованных БСО за месяц"),
                             QStringLiteral("TFormBsoRepWOff"), TFormBsoRepWOff::GetTreeID(), 40) +
                BsoReportNodeSQL(QStringLiteral("Акт на списание использованных БСО"),
                                 QStringLiteral("TFormBsoRepWOff2"), TFormBsoRepWOff2::GetTreeID(), 41) +
                BsoReportNodeSQL(QStringLiteral("Итоговая ведомость списанных бланков за период"),
                                 QStringLiteral("TFormBsoRepOutResult"), TFormBsoRepOutResult::GetTreeID(), 42));
    }
    RegisterBsoReportForms({&TFormBsoRepWOff::Class(), &TFormBsoRepWOff2::Class(), &TFormBsoRepOutResult::Class()});
}

void UnregisterBsoWOffReports()
{
    // Must name the same classes as the registration above. The tree nodes are not removed here.
    UnregisterBsoReportForms({&TFormBsoRepWOff::Class(), &TFormBsoRepWOff2::Class(), &TFormBsoRepOutResult::Class()});
}
