/*
 * Builds three reports on the blank packs held on a chosen date, each a form on top of
 * TFormBsoReport. A constructor fills the settings area and wires edits to InvalidateData;
 * CheckSettings then accepts the date into CheckedFrom and sets ReportKind, and BuildReportList
 * turns these and the chosen records into the tail of a query for TpdBSOObjList::CreateByPresence.
 * CheckSettings has to come first, since BuildReportList does nothing until ReportKind holds a
 * kind it knows. The condition builders are static and take plain identifier lists, so they depend
 * on no form state. The last two functions add the forms to the registry and take them out.
 */
#include "report_forms/bso_presence_reports.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "grid/grid_view.h"
#include "packs/bso_obj.h"
#include "print/print_preview.h"
#include "rs_prop_saver.h"
#include "shell_session.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Starts with a space so that it can follow a condition directly, and stays the last part because
// SQL allows no further conditions after "order by".
const QString PresenceOrder = QStringLiteral(" order by a.type_id, a.start_num ");

QString DateText(TDateTime date)
{
    return date.value() <= 0 ? QString() : date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// The date editor is kept per user under its name.
void SaveDate(TFormBaseReport *form, const QString &editor)
{
    // SetProperties takes the whole list, so the entries already there are read first and the new
    // one, such as "DateAt.Date", is added to them.
    form->rsPropSaver->SetProperties(form->rsPropSaver->Properties() << editor + QStringLiteral(".Date"));
}

} // namespace

// The group starts without a parent; AddWidget hands it to the settings area, which then owns it
// together with the editor. The object name is the one SaveDate uses for its entry, so both
// callers of SaveDate pass the same text to both functions.
TqrbDBDateEdit *AddBsoDateGroup(TBsoReportSettings *picks, const QString &name)
{
    auto *group = new QGroupBox(QStringLiteral("Дата"));
    picks->AddWidget(group);
    auto *layout = new QVBoxLayout(group);
    auto *edit = new TqrbDBDateEdit(group);
    edit->setObjectName(name);
    layout->addWidget(edit);
    return edit;
}

// --- the act of a presence check ---

TFormRepActPresence::TFormRepActPresence(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Акт проверки наличия БСО"));
    DateAt = AddBsoDateGroup(Picks(), QStringLiteral("DateAt"));
    rgPdrOrg = AddBsoHolderChoice(Picks(), QStringLiteral("rgPdrOrg"));
    Mols = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Mol, QStringLiteral("МОЛы (Кассиры)"),
                                   QStringLiteral("МОЛ"), &MolGroup);
    Orgs = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Org, QStringLiteral("Организации"),
                                   QStringLiteral("Название организации"), &OrgGroup);
    ToolButton9 = new QToolButton;
    ToolButton9->setObjectName(QStringLiteral("ToolButton9"));
    ToolButton9->setText(QStringLiteral("Шаблон"));
    Picks()->AddWidget(ToolButton9);
    connect(rgPdrOrg, &TBsoRadioGroup::Clicked, this, [this] { rgPdrOrgClick(); });
    connect(ToolButton9, &QToolButton::clicked, this, [this] { Guarded([this] { ToolButton9Click(); }); });
    // textEdited fires on typing but not when code sets the text. A date set by code is caught
    // later, when BsoCheckDate compares it with CheckedFrom.
    connect(DateAt, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    SaveDate(this, QStringLiteral("DateAt"));
    // The radio group selects its first item without emitting Clicked, so the matching state is
    // set here by hand, once both groups and both lists exist.
    ApplyHolderKind();
}

// Item 1 is the external choice. The list of the disabled group is emptied because "Filtr" names
// the records of both lists, and leftovers there would describe a filter that the query does not
// use.
void TFormRepActPresence::ApplyHolderKind()
{
    const bool external = rgPdrOrg->ItemIndex() == 1;
    MolGroup->setEnabled(!external);
    OrgGroup->setEnabled(external);
    (external ? Mols : Orgs)->Clear();
}

void TFormRepActPresence::rgPdrOrgClick()
{
    ApplyHolderKind();
    InvalidateData();
}

bool TFormRepActPresence::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    if (!BsoCheckDate(DateAt, QStringLiteral("Не верная дата!"), CheckedFrom, DataStale))
        return false;
    // Reached only with an accepted date; a refused one leaves the earlier kind and CheckedFrom as
    // they were.
    ReportKind = rgPdrOrg->ItemIndex() == 1 ? BsoKindExternal : BsoKindInternal;
    // Repeated here because the radio index can also change through SetItemIndex, which emits no
    // Clicked.
    ApplyHolderKind();
    return true;
}

// A null pdr_id selects the external packs, a filled one the internal packs, and only the
// identifiers of that side are used. Kind 14 with organizations 5 and 7 gives " and a.org_id in (
// 5,7)and pdr_id is null order by a.type_id, a.start_num "; the closing bracket lets "and" follow
// without a space.
QString TFormRepActPresence::PresenceCondition(int kind, const QStringList &orgIDs, const QStringList &molIDs)
{
    if (kind == BsoKindExternal)
        return BsoHolderPart(QStringLiteral("a.org_id"), orgIDs) + QStringLiteral("and pdr_id is null") + PresenceOrder;
    return BsoHolderPart(QStringLiteral("a.mol_id"), molIDs) + QStringLiteral("and pdr_id is not null") + PresenceOrder;
}

void TFormRepActPresence::BuildReportList()
{
    if (ReportKind != BsoKindInternal && ReportKind != BsoKindExternal)
        return;
    // The new list replaces the one from the previous build. CheckedFrom is used rather than the
    // editor, so the query runs on the date that passed the check.
    ReportList.reset(TpdBSOObjList::CreateByPresence(
        GetSession(), PresenceCondition(ReportKind, Orgs->IDs(), Mols->IDs()), CheckedFrom));
}

// The date comes from CheckedFrom, so the printed act shows the date its data was built for even
// if the editor has been changed since. Names other than these two go to the base.
bool TFormRepActPresence::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (BsoIsName(name, "DateAt"))
        value = CheckedFrom.date();
    else if (BsoIsName(name, "Filtr"))
        value = BsoHolderTitle(Orgs->Names(), Mols->Names());
    else
        return TFormBsoReport::GetTemplateVariable(name, value);
    return true;
}

void TFormRepActPresence::ToolButton9Click()
{
    QString file = FindTemplateFile();
    // With no template found, the editor gets a name made from the run-time class, here
    // "TFormRepActPresence.frf".
    if (file.isEmpty())
        file = QString::fromLatin1(metaObject()->className()) + QStringLiteral(".frf");
    TPrintTemplateEditor editor(file, this);
    editor.exec();
}

// --- the presence sheet ---

TFormRepVedPresence::TFormRepVedPresence(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Ведомость наличия БСО"));
    DateAt = AddBsoDateGroup(Picks(), QStringLiteral("DateAt"));
    // Creates rgFilter, so it has to run before the connection below.
    Holders.Create(Picks());
    connect(Holders.rgFilter, &TBsoRadioGroup::Clicked, this, [this] { rgFilterClick(); });
    connect(DateAt, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    SaveDate(this, QStringLiteral("DateAt"));
    DefaultTitle = QStringLiteral("Ведомость наличия БСО на дату  [Дата]\n[Тип]");
    SetTitle(DefaultTitle);

    TGridView *grid = Grid();
    const QString count = QStringLiteral(",0");
    const QString money = QStringLiteral(",0.00;-,0.00");
    BsoAddGridColumn(grid, QString(), QStringLiteral("OrgName"), QStringLiteral("Организация"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("PdrName"), QStringLiteral("Подразделение"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("MolName"), QStringLiteral("МОЛ"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("BSOTypeCodeSim"), QStringLiteral("Типы бланков"));
    // The empty text is the column's own format and the last argument the footer's; giving a
    // footer format is what makes BsoAddGridColumn add a total.
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCount"), QStringLiteral("Кол-во"), true, QString(), count);
    BsoAddGridColumn(grid, QString(), QStringLiteral("KodAvia"), QStringLiteral("Код АК"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("StartNum"), QStringLiteral("Начальный номер"));
    BsoAddGridColumn(grid, QString(), QStringLiteral("EndNum"), QStringLiteral("Конечный номер"));
    // A price has no meaningful sum, so this column gets no footer format and therefore no total.
    BsoAddGridColumn(grid, QString(), QStringLiteral("PCostNde"), QStringLiteral("Учетная цена"), true, money);
    BsoAddGridColumn(grid, QString(), QStringLiteral("PSumNde"), QStringLiteral("Учетная сумма"), true, money, money);
    BsoAddGridColumn(grid, QString(), QStringLiteral("DatIn"), QStringLiteral("Дата прихода"));
    // Group rows total the same two fields as the footer, with the same formats.
    grid->AddGroupSummary({QString(), QStringLiteral("PCount"), TGridSummaryKind::Sum, count});
    grid->AddGroupSummary({QString(), QStringLiteral("PSumNde"), TGridSummaryKind::Sum, money});
}

// The constructor leaves all the filter groups enabled, so they are matched to the selected filter
// here, after the base has done its part.
void TFormRepVedPresence::FormShow()
{
    TFormBsoReport::FormShow();
    rgFilterClick();
}

// The lists of the disabled groups keep their records, so switching back restores the earlier
// choice; Holders.Condition() reads only the selected filter.
void TFormRepVedPresence::rgFilterClick()
{
    Holders.EnableChosen();
    InvalidateData();
}

bool TFormRepVedPresence::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    if (!BsoCheckDate(DateAt, QStringLiteral("Неверная дата!"), CheckedFrom, DataStale))
        return false;
    ReportKind = BsoKindPresenceSheet;
    return true;
}

// An empty holder part means no restriction by holder, and the result is then the order alone.
QString TFormRepVedPresence::SheetCondition(const QString &holderPart)
{
    return holderPart + PresenceOrder;
}

void TFormRepVedPresence::BuildReportList()
{
    if (ReportKind != BsoKindPresenceSheet)
        return;
    ReportList.reset(TpdBSOObjList::CreateByPresence(GetSession(), SheetCondition(Holders.Condition()), CheckedFrom));
    SetReportVariantSection(QString::number(ReportKind));
}

QString TFormRepVedPresence::GetTitleValue(const QString &name)
{
    if (BsoIsName(name, "Дата"))
        return DateAt->text();
    if (BsoIsName(name, "Тип")) {
        // A non-empty list adds its own part, so organizations A and B with one MOL C give "По
        // организациям: A, B По МОЛам: C", and two empty lists give an empty text.
        QString text;
        if (!Holders.Orgs->IsEmpty())
            text = QStringLiteral("По организациям: ") + Holders.Orgs->Names().join(QStringLiteral(", "));
        if (!Holders.Mols->IsEmpty())
            text += QStringLiteral(" По МОЛам: ") + Holders.Mols->Names().join(QStringLiteral(", "));
        return text;
    }
    return TFormBsoReport::GetTitleValue(name);
}

// --- the inventory list ---

TFormInventarizationOpis::TFormInventarizationOpis(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Инвентаризационная опись"));
    DateAt = AddBsoDateGroup(Picks(), QStringLiteral("DateAt"));
    rgPdrOrg = AddBsoHolderChoice(Picks(), QStringLiteral("rgPdrOrg"));
    Mols = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Mol, QStringLiteral("МОЛы (Кассиры)"),
                                   QStringLiteral("МОЛ"), &MolGroup);
    // The group pointer is not asked for because this form never disables the blank types.
    Types = Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Type, QStringLiteral("Типы бланков"),
                                    QStringLiteral("Название"));
    cbInputHaving = new QCheckBox(QStringLiteral("Заполнять фактическое наличие по данным бухучёта"));
    cbInputHaving->setObjectName(QStringLiteral("cbInputHaving"));
    Picks()->AddWidget(cbInputHaving);
    connect(rgPdrOrg, &TBsoRadioGroup::Clicked, this, [this] { rgPdrOrgClick(); });
    connect(cbInputHaving, &QCheckBox::clicked, this, [this] { InvalidateData(); });
    connect(DateAt, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
}

void TFormInventarizationOpis::FormShow()
{
    TFormBsoReport::FormShow();
    // Set after the base's FormShow so that the work date is the one that stays; each showing of
    // the form starts from it again.
    DateAt->SetDate(GetDateWork());
}

void TFormInventarizationOpis::rgPdrOrgClick()
{
    const bool external = rgPdrOrg->ItemIndex() == 1;
    MolGroup->setEnabled(!external);
    // InventoryCondition adds the MOL identifiers for either kind, so the list is emptied to keep
    // them from narrowing an external inventory.
    if (external)
        Mols->Clear();
    InvalidateData();
}

bool TFormInventarizationOpis::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    if (!BsoCheckDate(DateAt, QStringLiteral("Не верная дата!"), CheckedFrom, DataStale))
        return false;
    ReportKind = rgPdrOrg->ItemIndex() == 1 ? BsoKindExternal : BsoKindInternal;
    return true;
}

// Either list may be empty and then adds no restriction. Kind 13 with MOL 4 and types 2 and 3
// selects packs where pdr_id is not null, a.mol_id is in ( 4 ) and a.type_id is in ( 2,3 ).
QString TFormInventarizationOpis::InventoryCondition(int kind, const QStringList &molIDs, const QStringList &typeIDs)
{
    const QString mols = molIDs.isEmpty() ? QString()
                                          : QStringLiteral(" and a.mol_id in ( ") + molIDs.join(QLatin1Char(',')) +
                                                QStringLiteral(" ) ");
    const QString types = typeIDs.isEmpty() ? QString()
                                            : QStringLiteral(" and a.type_id in ( ") + typeIDs.join(QLatin1Char(',')) +
                                                  QStringLiteral(" ) ");
    if (kind == BsoKindExternal)
        return QStringLiteral(" and pdr_id is null ") + mols + types + PresenceOrder;
    return QStringLiteral(" and pdr_id is not null ") + mols + types +
           QStringLiteral(" order by a.type_id, a.start_num");
}

void TFormInventarizationOpis::BuildReportList()
{
    if (ReportKind != BsoKindInternal && ReportKind != BsoKindExternal)
        return;
    ReportList.reset(TpdBSOObjList::CreateByPresence(
        GetSession(), InventoryCondition(ReportKind, Mols->IDs(), Types->IDs()), CheckedFrom));
}

// An invalid QVariant means the name is not one of these six. The blank answers are an empty
// string or 0.0, which are still valid variants, so the caller can tell "leave it blank" from "not
// mine". The pack is read only when fromAccounting is true.
QVariant TFormInventarizationOpis::PresenceValue(const QString &name, TpdBSOObj *pack, bool fromAccounting)
{
    if (BsoIsName(name, "NumFrom"))
        return fromAccounting ? pack->StartNumOnly() : QString();
    if (BsoIsName(name, "NumTo"))
        return fromAccounting ? pack->EndNumOnly() : QString();
    if (BsoIsName(name, "Seria"))
        return fromAccounting ? pack->Serial() : QString();
    if (BsoIsName(name, "Nominal"))
        return fromAccounting ? pack->PCostNde() : 0.0;
    // Both ends belong to the pack, hence the one added: numbers 101 to 150 make 50 blanks.
    if (BsoIsName(name, "Kol"))
        return fromAccounting ? pack->EndNum() - pack->StartNum() + 1 : 0.0;
    if (BsoIsName(name, "Sum"))
        return fromAccounting ? pack->PSumNde() : 0.0;
    return QVariant();
}

bool TFormInventarizationOpis::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Without a dataset or a current object, or with an object of another class, the cast gives
    // null and the base answers.
    auto *pack = dynamic_cast<TpdBSOObj *>(Dataset() ? Dataset()->GetCurrentObject() : nullptr);
    if (pack) {
        const QVariant answer = PresenceValue(name, pack, cbInputHaving->isChecked());
        if (answer.isValid()) {
            value = answer;
            return true;
        }
    }
    return TFormBsoReport::GetTemplateVariable(name, value);
}

// --- registration ---

void RegisterBsoPresenceReports()
{
    // The node script is registered once per process, while the forms below are registered on each
    // call, so they can come back after UnregisterBsoPresenceReports.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        RegisterBsoReportNodes(
            QStringLiteral("blanks.reports.presence"),
            BsoReportNodeSQL(QStringLiteral("Акт проверки наличия БСО"), QStringLiteral("TFormRepActPresence"),
                             TFormRepActPresence::GetTreeID(), 10) +
                BsoReportNodeSQL(QStringLiteral("Ведомость наличия БСО"), QStringLiteral("TFormRepVedPresence"),
                                 TFormRepVedPresence::GetTreeID(), 11) +
                BsoReportNodeSQL(QStringLiteral("Инвентаризационная опись"), QStringLiteral("TFormInventarizationOpis"),
                                 TFormInventarizationOpis::GetTreeID(), 12));
    }
    RegisterBsoReportForms(
        {&TFormRepActPresence::Class(), &TFormRepVedPresence::Class(), &TFormInventarizationOpis::Class()});
}

// Takes out the form classes only; the node script stays registered, and the flag above keeps it
// from being added twice.
void UnregisterBsoPresenceReports()
{
    UnregisterBsoReportForms(
        {&TFormRepActPresence::Class(), &TFormRepVedPresence::Class(), &TFormInventarizationOpis::Class()});
}
