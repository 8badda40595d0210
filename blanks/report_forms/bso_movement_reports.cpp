/*
 * Builds three blank-movement reports: a sheet of single packs, a summary with a start, receipt,
 * issue and end band, and a register of orders. In each form CheckSettings runs first: it sets
 * ReportKind and settles the period, and BuildReportList then reads both to choose the query that
 * replaces ReportList. Changed settings mark the data stale through InvalidateData. Titles are
 * templates with bracketed names answered by GetTitleValue, and the template variables reuse those
 * same answers, so the heading and the printed form agree.
 */
#include "report_forms/bso_movement_reports.h"

#include "book_forms/bso_book_forms.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "org/ref_org_filter.h"
#include "packs/bso_obj.h"
#include "reports/bso_summary_rows.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>

#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>

#include <cmath>

namespace {

// "DatFrom", "DatTo" and (with a filter) "Filtr": the title's values.
bool PeriodVariable(TFormBaseReport *form, const QString &name, QVariant &value, bool filter)
{
    // The value comes through the form's own virtual GetTitleValue, so each form keeps its period
    // editors to itself. On false the value is left untouched, and the caller passes the name on
    // to its base class.
    if (BsoIsName(name, "DatFrom"))
        value = form->GetTitleValue(QStringLiteral("ДатаС"));
    else if (BsoIsName(name, "DatTo"))
        value = form->GetTitleValue(QStringLiteral("ДатаПо"));
    else if (filter && BsoIsName(name, "Filtr"))
        value = form->GetTitleValue(QStringLiteral("Тип"));
    else
        return false;
    return true;
}

// Shared by the count and sum columns and by their group totals, so a total reads like the figures
// above it.
const QString PackCountFormat = QStringLiteral(",0");

// The group summaries of the pack registers: the count twice (the second in
// brackets) and the sum.
void AddPackGroupSummaries(TGridView *grid)
{
    grid->AddGroupSummary({QString(), QStringLiteral("PCount"), TGridSummaryKind::Sum, PackCountFormat});
    // The quoted parts are literal text around the same ",0" pattern: a group of 12 blanks reads
    // "(12 шт.)".
    grid->AddGroupSummary({QString(), QStringLiteral("PCount"), TGridSummaryKind::Sum, QStringLiteral("'(',0' шт.)'")});
    grid->AddGroupSummary({QString(), QStringLiteral("PSumNde"), TGridSummaryKind::Sum, PackCountFormat});
}

} // namespace

// The editors are handed back through the reference parameters and are children of the group.
// Nothing is connected here: the calling form has to wire the edits to InvalidateData itself. The
// object names must stay equal to the ones in the "DateBegin.Date" and "DateEnd.Date" property
// paths that the forms give to rsPropSaver.
void AddBsoPeriodGroup(TBsoReportSettings *picks, TqrbDBDateEdit *&begin, TqrbDBDateEdit *&end)
{
    auto *group = new QGroupBox(QStringLiteral("Период"));
    picks->AddWidget(group);
    auto *layout = new QHBoxLayout(group);
    begin = new TqrbDBDateEdit(group);
    begin->setObjectName(QStringLiteral("DateBegin"));
    end = new TqrbDBDateEdit(group);
    end->setObjectName(QStringLiteral("DateEnd"));
    layout->addWidget(new QLabel(QStringLiteral("С"), group));
    layout->addWidget(begin);
    layout->addWidget(new QLabel(QStringLiteral("по"), group));
    layout->addWidget(end);
}

// --- the movement sheet ---

TFormBsoRepMove::TFormBsoRepMove(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Ведомость движения БСО"));
    // This call assigns DateBegin and DateEnd, so it has to come before the loop below that
    // connects them.
    AddBsoPeriodGroup(Picks(), DateBegin, DateEnd);
    Holders.Create(Picks());
    NumDet = new QCheckBox(QStringLiteral("Детализация по МОЛам"));
    NumDet->setObjectName(QStringLiteral("NumDet"));
    NumDet->setChecked(true);
    Picks()->AddWidget(NumDet);
    // The box is hidden but still read: BuildReportList turns its checked state into the detail
    // argument, 1 while it stays checked as set above.
    NumDet->setVisible(false);
    connect(Holders.rgFilter, &TBsoRadioGroup::Clicked, this, [this] { rgFilterClick(); });
    connect(NumDet, &QCheckBox::clicked, this, [this] { InvalidateData(); });
    // QLineEdit emits textEdited for the user's typing and not for setText, so text set by code
    // does not pass through this connection.
    for (TqrbDBDateEdit *edit : {DateBegin, DateEnd})
        connect(edit, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    // The dates are appended to the properties already listed; passing only the two new ones would
    // drop those of the base form.
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("DateBegin.Date") << QStringLiteral("DateEnd.Date"));
    // The bracketed names must match those tested in GetTitleValue below; one it does not know
    // goes on to the base form.
    DefaultTitle = QStringLiteral("Ведомость движения за период с [ДатаС] по [ДатаПо]\n[Тип]");
    SetTitle(DefaultTitle);

    // The dotted names reach through DocCreate to another object's fields. The columns added below
    // with these names rely on the same spelling.
    DeclareListFields(Dataset(), &TpdBSOObj::staticMetaObject,
                      {QStringLiteral("DocCreate.FlowProcessName"), QStringLiteral("DocCreate.DatReg"),
                       QStringLiteral("DocCreate.NumReg")});
    TGridView *grid = Grid();
    const int operation =
        BsoAddGridColumn(grid, QString(), QStringLiteral("DocTypeForRep"), QStringLiteral("Операция"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocNameForRep"), QStringLiteral("Дата и номер документа"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("OrgName"), QStringLiteral("Организация"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("PdrName"), QStringLiteral("Подразделение"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("MolName"), QStringLiteral("МОЛ"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("BSOTypeCodeSim"), QStringLiteral("Типы бланков"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("StartNum"), QStringLiteral("Начальный номер"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("EndNum"), QStringLiteral("Конечный номер"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCount"), QStringLiteral("Кол-во"), true, QString(),
                     PackCountFormat);
    BsoAddGridColumn(grid, QString(), QStringLiteral("KodAvia"), QStringLiteral("Код А/К"), false);
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocCreate.FlowProcessName"), QStringLiteral("Название процесса"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocCreate.DatReg"), QStringLiteral("Дата регистрации"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocCreate.NumReg"), QStringLiteral("Номер регистрации"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PSumNde"), QStringLiteral("Сумма по бланкам"), true, QString(),
                     PackCountFormat);
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCostNde"), QStringLiteral("Стоимость бланка"));
    AddPackGroupSummaries(grid);
    // CheckSettings groups and sorts by this index, so it is taken from the call that adds the
    // column instead of being written as a number.
    m_operationColumn = operation;
}

void TFormBsoRepMove::FormShow()
{
    TFormBsoReport::FormShow();
    // Runs after the base has shown the form, so that the enabled filters match the holder choice
    // as it then stands. It also marks the data stale.
    rgFilterClick();
}

void TFormBsoRepMove::rgFilterClick()
{
    Holders.EnableChosen();
    InvalidateData();
}

bool TFormBsoRepMove::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    // On success CheckedFrom and CheckedTo hold the period that BuildReportList will use. On
    // failure the method leaves before touching the report kind or the grid.
    if (!BsoCheckPeriod(DateBegin, DateEnd, CheckedFrom, CheckedTo, DataStale))
        return false;
    // A passed check selects the ordinary sheet. The day kind is not set in this class, so whoever
    // starts the day sheet has to supply it together with ReportParam.
    ReportKind = BsoKindMovement;
    // Grouping and sorting use the same column, so the operations follow one another in ascending
    // order. Both are applied again on each successful check.
    Grid()->GroupBy(m_operationColumn);
    Grid()->SortBy(m_operationColumn, Qt::AscendingOrder);
    return true;
}

void TFormBsoRepMove::BuildReportList()
{
    if (ReportKind == BsoKindMovement) {
        // The second argument is a piece of SQL condition, as the day branch below shows, and the
        // third asks for detail by person. The reset drops the previous list and takes over the
        // new one.
        ReportList.reset(TpdBSOObjList::CreateMovement(GetSession(), Holders.Condition(), NumDet->isChecked() ? 1 : 0,
                                                       CheckedFrom, CheckedTo));
    } else if (ReportKind == BsoKindMovementOfDay) {
        // Started for one person's day: the parameters are the person and the date.
        const QVariantList params = ReportParam.toList();
        // QVariantList::value gives an invalid variant when the index is out of range, so a short
        // parameter list does not fail at this access.
        const TObjectID mol = StrToID(params.value(0).toString());
        const QVariant date = params.value(1);
        // A date, or the day number the callers of the older kind pass.
        const TDateTime day = date.typeId() == QMetaType::QDate || date.typeId() == QMetaType::QDateTime
                                  ? TDateTime::fromDate(date.toDate())
                                  : TDateTime(std::floor(date.toDouble()));
        // The editors are filled as well because GetTitleValue reads their text; without this the
        // heading would show another period than the rows.
        DateBegin->SetDate(day);
        DateEnd->SetDate(day);
        CheckedFrom = CheckedTo = day;
        // For person 125 the condition becomes " and a.mol_id in (125)". The day serves as both
        // bounds, and the detail argument is fixed at 1 whatever NumDet says, as are the holder
        // filters, which play no part here.
        ReportList.reset(TpdBSOObjList::CreateMovement(
            GetSession(), QStringLiteral(" and a.mol_id in (") + IDToStr(mol) + QLatin1Char(')'), 1, day, day));
    } else {
        // With another kind the list and the variant section stay as they were.
        return;
    }
    // The section is named by the kind, "13" for the sheet and "14" for one person's day, so the
    // two do not share a section.
    SetReportVariantSection(QString::number(ReportKind));
}

QString TFormBsoRepMove::GetTitleValue(const QString &name)
{
    // The dates are returned as the editor shows them, not formatted from CheckedFrom and
    // CheckedTo.
    if (BsoIsName(name, "ДатаС"))
        return DateBegin->text();
    if (BsoIsName(name, "ДатаПо"))
        return DateEnd->text();
    if (BsoIsName(name, "Тип"))
        return BsoHolderTitle(Holders.Orgs->Names(), Holders.Mols->Names());
    return TFormBsoReport::GetTitleValue(name);
}

bool TFormBsoRepMove::GetTemplateVariable(const QString &name, QVariant &value)
{
    // The base is asked only when the name is not one of the period's; the last argument also
    // enables "Filtr", which takes the title's "Тип".
    return PeriodVariable(this, name, value, true) || TFormBsoReport::GetTemplateVariable(name, value);
}

// --- the movement summary ---

TFormBsoMoveResult::TFormBsoMoveResult(QWidget *owner)
    : TFormBaseReportPeriodDat(owner), m_picks(new TBsoReportSettings(this, SettingsPage()))
{
    setWindowTitle(QStringLiteral("Итоговая ведомость движения БСО"));
    // No period group is added here, since the base form brings its own date editors, reached
    // through EdDatBeg and EdDatEnd.
    Types = m_picks->AddChosenGroup(TBsoChosenRecords::TKind::Type, QStringLiteral("Типы бланков"),
                                    QStringLiteral("Название"));
    FrameOrgFilter1 = m_picks->AddFrame<TFrameOrgFilter>(QStringLiteral("FrameOrgFilter1"));
    FramePdrFilter = m_picks->AddFrame<TFramePdrFilter>(QStringLiteral("FramePdrFilter"));
    FrameBsoAkFilter1 = m_picks->AddFrame<TFrameBsoAkFilter>(QStringLiteral("FrameBsoAkFilter1"));
    DefaultTitle = QStringLiteral("Итоговая ведомость движения БСО за период с [ДатаС] по [ДатаПо]");
    SetTitle(DefaultTitle);

    DeclareListFields(Dataset(), &TpdBsoObjMoveResult::staticMetaObject, {QStringLiteral("BSOType.CodeSim")});
    TGridView *grid = Grid();
    BsoAddGridColumn(grid, QStringLiteral("Инфо"), QStringLiteral("BSOType.CodeSim"), QStringLiteral("Тип бланка"));
    // One row per band: its caption and the fields for first number, last number and count. With
    // the type column this makes 1 + 4 * 3 = 13 columns. The field spelling is that of
    // TpdBsoObjMoveResult, "Pcount" and not the "PCount" of the pack registers.
    const struct
    {
        const char *band;
        const char *start;
        const char *end;
        const char *count;
    } bands[] = {
        {"Остаток на начало", "StartNum", "EndNum", "Pcount"},
        {"Приход", "StartNumIn", "EndNumIn", "PcountIn"},
        {"Расход", "StartNumOut", "EndNumOut", "PcountOut"},
        {"Остаток на конец периода", "StartNumEnd", "EndNumEnd", "PcountEnd"},
    };
    for (const auto &band : bands) {
        // The captions are Cyrillic and need UTF-8 decoding, while the field names are plain
        // ASCII, for which Latin-1 is enough.
        const QString caption = QString::fromUtf8(band.band);
        BsoAddGridColumn(grid, caption, QString::fromLatin1(band.start), QStringLiteral("Начальный номер"));
        BsoAddGridColumn(grid, caption, QString::fromLatin1(band.end), QStringLiteral("Конечный номер"));
        BsoAddGridColumn(grid, caption, QString::fromLatin1(band.count), QStringLiteral("Кол-во"));
    }
}

const TPDClass *TFormBsoMoveResult::GetPDObjectClass() const
{
    // The row class must agree with the meta-object declared in the constructor and with the list
    // class that BuildReportList creates.
    return &TpdBsoObjMoveResult::Class();
}

const TPDListClass *TFormBsoMoveResult::GetPDListClass() const
{
    return &TpdBsoObjMoveResultList::Class();
}

void TFormBsoMoveResult::SetSessions(TDMSession *session, TDMSession *querySession)
{
    // The base has to take the sessions first, because CreateLists is given the result of
    // GetSession().
    TFormBaseReportPeriodDat::SetSessions(session, querySession);
    m_picks->CreateLists(GetSession());
}

bool TFormBsoMoveResult::CheckSettings()
{
    // The kind is set before the base check, so it holds this value even when the check fails. Its
    // number equals BsoKindOrderInPdr; that does not clash because each form compares ReportKind
    // only with its own constants.
    ReportKind = BsoKindMoveSummary;
    return TFormBaseReportPeriodDat::CheckSettings();
}

void TFormBsoMoveResult::BuildReportList()
{
    if (ReportKind != BsoKindMoveSummary)
        return;
    // The chosen organisations, departments, blank types and the AK filter are all handed to one
    // query, along with the period of the base form.
    ReportList.reset(TpdBsoObjMoveResultList::CreateByFilter(
        GetSession(), FrameOrgFilter1->GetList(), FramePdrFilter->GetList(), Types->List(),
        FrameBsoAkFilter1->GetList(), QString(), GetDateFrom(), GetDateTo()));
}

QString TFormBsoMoveResult::GetTitleValue(const QString &name)
{
    if (BsoIsName(name, "ДатаС"))
        return EdDatBeg()->text();
    if (BsoIsName(name, "ДатаПо"))
        return EdDatEnd()->text();
    return TFormBaseReportPeriodDat::GetTitleValue(name);
}

bool TFormBsoMoveResult::GetTemplateVariable(const QString &name, QVariant &value)
{
    // The false leaves "Filtr" to the base: this form's GetTitleValue has no "Тип" of its own.
    return PeriodVariable(this, name, value, false) || TFormBaseReportPeriodDat::GetTemplateVariable(name, value);
}

// --- the order register ---

TFormBsoRepOrder::TFormBsoRepOrder(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Реестр приходных (расходных) ордеров"));
    AddBsoPeriodGroup(Picks(), DateBegin, DateEnd);
    // The position matters: OrderKind and GetTitleValue take index 1 as the issue orders and
    // anything else as receipts.
    rgOrder = new TBsoRadioGroup(
        QStringLiteral("rgOrder"), QStringLiteral("Тип ордера"),
        {QStringLiteral("Реестр приходных ордеров"), QStringLiteral("Реестр расходных ордеров")}, nullptr);
    Picks()->AddWidget(rgOrder);
    // Index 1 stands for outside organisations. Orders of departments are then narrowed by
    // organisation and those of organisations by person, which is why both filter frames exist but
    // only one is enabled at a time.
    rgPdrOrg = AddBsoHolderChoice(Picks(), QStringLiteral("rgPdrOrg"));
    FrameOrgFilter1 = Picks()->AddFrame<TFrameOrgFilter>(QStringLiteral("FrameOrgFilter1"));
    FrameMolFilter1 = Picks()->AddFrame<TFrameMolFilter>(QStringLiteral("FrameMolFilter1"));
    connect(rgOrder, &TBsoRadioGroup::Clicked, this, [this] { rgPdrOrgClick(); });
    connect(rgPdrOrg, &TBsoRadioGroup::Clicked, this, [this] { rgPdrOrgClick(); });
    for (TqrbDBDateEdit *edit : {DateBegin, DateEnd})
        connect(edit, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("DateBegin.Date") << QStringLiteral("DateEnd.Date"));
    GridPageSettings.Paper = QPageSize::A4;
    // With issue orders and departments chosen, the first line starts "Реестр расходных ордеров"
    // and the second reads "(Внутренние подразделения)".
    DefaultTitle = QStringLiteral("Реестр [ТипОрдера] ордеров за период с [ДатаС] по [ДатаПо]\n([Тип])");
    SetTitle(DefaultTitle);

    DeclareListFields(Dataset(), &TpdBSOObj::staticMetaObject,
                      {QStringLiteral("DocCreate.DatReg"), QStringLiteral("DocCreate.NumReg")});
    TGridView *grid = Grid();
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocNameForRep"), QStringLiteral("Дата и номер документа"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("OrgName"), QStringLiteral("Организация"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PdrName"), QStringLiteral("Подразделение"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("MolName"), QStringLiteral("МОЛ"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("BSOTypeCodeSim"), QStringLiteral("Типы бланков"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCount"), QStringLiteral("Кол-во"), true, QString(),
                     PackCountFormat);
    BsoAddGridColumn(grid, QString(), QStringLiteral("KodAvia"), QStringLiteral("Код А/К"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("StartNum"), QStringLiteral("Начальный номер"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("EndNum"), QStringLiteral("Конечный номер"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocCreate.DatReg"), QStringLiteral("Дата документа"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("DocCreate.NumReg"), QStringLiteral("Номер документа"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PSumNde"), QStringLiteral("Сумма по бланкам"), true, QString(),
                     PackCountFormat);
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCostNde"), QStringLiteral("Цена бланка"));
    AddPackGroupSummaries(grid);
}

void TFormBsoRepOrder::FormShow()
{
    TFormBsoReport::FormShow();
    // Only the filters are brought into line with the choice; unlike rgPdrOrgClick, this does not
    // itself mark the data stale.
    ApplyHolder();
}

void TFormBsoRepOrder::ApplyHolder()
{
    const bool external = rgPdrOrg->ItemIndex() == 1;
    FrameOrgFilter1->setEnabled(!external);
    FrameMolFilter1->setEnabled(external);
    // The cast gives both branches of the conditional one type, since the frames are different
    // classes with a common base.
    TFrameBaseFilter *off = external ? static_cast<TFrameBaseFilter *>(FrameOrgFilter1) : FrameMolFilter1;
    // The disabled frame loses both its displayed tree and the list handed to the query. A filter
    // picked earlier is therefore gone when the user switches back.
    off->Tree()->clear();
    off->GetList()->Clear();
}

void TFormBsoRepOrder::rgPdrOrgClick()
{
    ApplyHolder();
    InvalidateData();
}

int TFormBsoRepOrder::OrderKind(int order, int holder)
{
    // The sum relies on the four order kinds being consecutive, with issue one above receipt and
    // organisations two above departments. Issue for organisations gives 15 + 2 + 1 = 18,
    // BsoKindOrderOutOrg; receipt for departments gives 15. Changing a constant in the header
    // means changing this too.
    return BsoKindOrderInPdr + (holder == 1 ? 2 : 0) + (order == 1 ? 1 : 0);
}

bool TFormBsoRepOrder::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    if (!BsoCheckPeriod(DateBegin, DateEnd, CheckedFrom, CheckedTo, DataStale))
        return false;
    const bool external = rgPdrOrg->ItemIndex() == 1;
    TGridView *grid = Grid();
    const int org = BsoGridColumn(grid, QStringLiteral("OrgName"));
    const int pdr = BsoGridColumn(grid, QStringLiteral("PdrName"));
    const int mol = BsoGridColumn(grid, QStringLiteral("MolName"));
    // Column returns a value that is edited as a copy, so the change takes effect only through
    // UpdateColumn.
    const auto show = [grid](int column, bool visible) {
        TGridColumn value = grid->Column(column);
        value.Visible = visible;
        grid->UpdateColumn(column, value);
    };
    // The grouping left by the other holder choice is removed first; otherwise switching would
    // nest organisations and departments in one another.
    grid->Ungroup(external ? pdr : org);
    grid->GroupBy(external ? org : pdr);
    if (external) {
        show(org, true);
        show(pdr, false);
        show(mol, false);
    } else {
        show(org, false);
        show(mol, true);
    }
    // BuildReportList sees only this kind, so the radio groups are read into it once the period
    // has passed.
    ReportKind = OrderKind(rgOrder->ItemIndex(), rgPdrOrg->ItemIndex());
    return true;
}

void TFormBsoRepOrder::BuildReportList()
{
    TDMSession *session = GetSession();
    // The department kinds read the organisation filter and the organisation kinds the person
    // filter, the one ApplyHolder leaves enabled in each case. Another kind leaves ReportList as
    // it was.
    switch (ReportKind) {
    case BsoKindOrderInPdr:
        ReportList.reset(TpdBSOObjList::CreateInPdrByOrg(session, FrameOrgFilter1->GetList(), CheckedFrom, CheckedTo));
        break;
    case BsoKindOrderOutPdr:
        ReportList.reset(TpdBSOObjList::CreateOutPdrByOrg(session, FrameOrgFilter1->GetList(), CheckedFrom, CheckedTo));
        break;
    case BsoKindOrderInOrg:
        ReportList.reset(TpdBSOObjList::CreateInOrgByMol(session, FrameMolFilter1->GetList(), CheckedFrom, CheckedTo));
        break;
    case BsoKindOrderOutOrg:
        ReportList.reset(TpdBSOObjList::CreateOutOrgByMol(session, FrameMolFilter1->GetList(), CheckedFrom, CheckedTo));
        break;
    default: break;
    }
}

void TFormBsoRepOrder::RefreshData()
{
    TFormBsoReport::RefreshData();
    // Set after the base refresh, and skipped when the dataset has no such field.
    if (TField *field = Dataset()->FindField(QStringLiteral("DocTypeForRep")))
        field->SetReadOnly(true);
}

QString TFormBsoRepOrder::GetTitleValue(const QString &name)
{
    // The words are in the case that the title's "[ТипОрдера] ордеров" needs, so they cannot be
    // swapped for the radio captions.
    if (BsoIsName(name, "ТипОрдера"))
        return rgOrder->ItemIndex() == 1 ? QStringLiteral("расходных") : QStringLiteral("приходных");
    if (BsoIsName(name, "ДатаС"))
        return DateBegin->text();
    if (BsoIsName(name, "ДатаПо"))
        return DateEnd->text();
    if (BsoIsName(name, "Тип"))
        return rgPdrOrg->ItemIndex() == 1 ? QStringLiteral("Организации") : QStringLiteral("Внутренние подразделения");
    return TFormBsoReport::GetTitleValue(name);
}

// --- registration ---

void RegisterBsoMovementReports()
{
    // The tree nodes are registered once per run, while the form classes are registered on every
    // call, so the forms can be unregistered and registered again without repeating the nodes.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        // The three pieces are joined into one script under a single key. The class names in the
        // nodes are those of the classes registered below and must change with them.
        RegisterBsoReportNodes(
            QStringLiteral("blanks.reports.movement"),
            BsoReportNodeSQL(QStringLiteral("Ведомость движения БСО"), QStringLiteral("TFormBsoRepMove"),
                             TFormBsoRepMove::GetTreeID(), 20) +
                BsoReportNodeSQL(QStringLiteral("Итоговая ведомость движения БСО"),
                                 QStringLiteral("TFormBsoMoveResult"), TFormBsoMoveResult::GetTreeID(), 21) +
                BsoReportNodeSQL(QStringLiteral("Реестр приходных (расходных) ордеров"),
                                 QStringLiteral("TFormBsoRepOrder"), TFormBsoRepOrder::GetTreeID(), 22));
    }
    RegisterBsoReportForms({&TFormBsoRepMove::Class(), &TFormBsoMoveResult::Class(), &TFormBsoRepOrder::Class()});
}

void UnregisterBsoMovementReports()
{
    // Takes back the same classes that were registered; the nodes and the seeded flag stay.
    UnregisterBsoReportForms({&TFormBsoRepMove::Class(), &TFormBsoMoveResult::Class(), &TFormBsoRepOrder::Class()});
}
