/*
 * Implements settlement reports over lists of TpdMoneyControl records. Both base reports follow
 * the same path: the settings page marks DataStale on a change, CheckSettings runs on the settings
 * and picks a default ReportKind, and BuildReportList replaces ReportList with one made from the
 * current settings. The first report also loads the bank lines that belong to those records and
 * gives them to the print template as a detail dataset. The second shows its records in a banded
 * grid, remembers its period and checkbox in rsStorage, and has a variant that adds columns to the
 * same bands.
 */
#include "reports/fin_money_control_reps.h"

#include "contracts/fin_contract_forms.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "dataset/pd_list_dataset.h"
#include "money/fin_money_control.h"
#include "moneyold/fin_money_old.h"
#include "print/print_engine.h"
#include "org/ref_org.h"
#include "reference_pickers.h"
#include "reports/fin_rep_mcosv_form.h"
#include "rs_storage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int OrgBook = 6001;

// "Организация": a read-only text with a picker button.
QLineEdit *OrgRow(QWidget *parent, QFormLayout *form, const std::function<void()> &pick)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    // Typing is shut off, so the text shown is the name that SetOrg() put there and stays in step
    // with the stored id.
    edit->setReadOnly(true);
    auto *button = new QToolButton(row);
    button->setText(QStringLiteral("..."));
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, row, [pick] { Guarded(pick); });
    form->addRow(QStringLiteral("Организация"), row);
    return edit;
}

// The name of an existing organisation; empty when there is none.
QString OrgNameOf(TDMSession *session, TObjectID id)
{
    // A null id is answered without creating or loading an object.
    if (id.isNull())
        return QString();
    auto org = MakeOwned(TFWObject::Create<TpdOrg>(session));
    org->Load(id);
    return org->Name();
}

TObjectID PickedOrg(QWidget *owner)
{
    TSelectParams params;
    params.KeyField = QStringLiteral("id");
    params.Session = FormSessionOf(owner);
    // A null id means that nothing was picked. Both PickOrg() methods then keep the current
    // organisation, so cancelling does not clear it; passing a null id to SetOrg() does.
    if (!SelectFromReferenceBook(OrgBook, params))
        return TObjectID();
    return StrToID(params.KeyValue.toString());
}

} // namespace

// --- TFormRepFinMoneyControlOperBalance ---

TFormRepFinMoneyControlOperBalance::TFormRepFinMoneyControlOperBalance(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Балансовый отчет"));
    auto *layout = new QVBoxLayout(SettingsPage());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_org = OrgRow(SettingsPage(), form, [this] { PickOrg(); });
    form->addRow(QStringLiteral("С"), NewReportPeriod(SettingsPage(), m_datBeg, m_datEnd));
    m_onlyPaid = new QCheckBox(QStringLiteral("Только по оплаченным"), SettingsPage());
    form->addRow(m_onlyPaid);
    m_contracts = new TFinFrameContract(SettingsPage());
    m_contracts->setTitle(QStringLiteral("Договоры"));
    layout->addWidget(m_contracts, 1);
    // One handler serves the dates and the checkbox: it just raises the flag and does not rebuild
    // the list.
    const auto stale = [this] { DataStale = true; };
    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, stale);
    connect(m_onlyPaid, &QCheckBox::toggled, this, stale);
}

TFormRepFinMoneyControlOperBalance::~TFormRepFinMoneyControlOperBalance()
{
    // The dataset lets its list go before the list is freed.
    if (m_detail)
        m_detail->SetPDList(nullptr);
}

void TFormRepFinMoneyControlOperBalance::PickOrg()
{
    const TObjectID id = PickedOrg(this);
    if (!id.isNull())
        SetOrg(id);
}

void TFormRepFinMoneyControlOperBalance::SetOrg(TObjectID id)
{
    m_orgName = OrgNameOf(GetSession(), id);
    // An id whose name comes back empty is dropped: if 57 has no name, m_orgId becomes null, the
    // text is empty and the contracts get no condition. With a name, 57 is kept and the condition
    // reads " org_kontr_id = 57".
    m_orgId = m_orgName.isEmpty() && !id.isNull() ? TObjectID() : id;
    m_org->setText(m_orgName);
    // Only the contracts of that counterparty are offered.
    m_contracts->Condition = m_orgId.isNull() ? QString() : QStringLiteral(" org_kontr_id = ") + IDToStr(m_orgId);
    DataStale = true;
}

const TPDClass *TFormRepFinMoneyControlOperBalance::GetPDObjectClass() const
{
    return &TpdMoneyControl::Class();
}

const TPDListClass *TFormRepFinMoneyControlOperBalance::GetPDListClass() const
{
    return &TpdMoneyControlList::Class();
}

bool TFormRepFinMoneyControlOperBalance::CheckSettings()
{
    const TDateTime beg = ReportDateOf(m_datBeg);
    const TDateTime end = ReportDateOf(m_datEnd);
    // The period is refused when both dates are set and the end lies before the start. A period
    // open on either side passes, and so does a single day, where the two dates are equal.
    if (beg.value() > 0 && end.value() > 0 && end < beg) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Некоректный период."), TMsgKind::Error);
        return false;
    }
    // Kind 0 is replaced by 1 once the period has passed; a kind already chosen is kept.
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormRepFinMoneyControlOperBalance::BuildReportList()
{
    // The end date goes before the start date in this call. Both are the same type, so swapping
    // them would compile and give a wrong period.
    ReportList.reset(TpdMoneyControlList::CreateForContracts(GetSession(), m_contracts->GetIDList(),
                                                             m_onlyPaid->isChecked(), m_orgId, ReportDateOf(m_datEnd),
                                                             ReportDateOf(m_datBeg)));
    // The dataset holds a plain pointer to m_lines. It has to let go before m_lines.reset() below
    // frees the old list, or it would point at freed memory until the next print.
    if (m_detail)
        m_detail->SetPDList(nullptr);
    // The keys of the records just loaded select their lines: records 4 and 7 give
    // "money_control_id in (4,7)". With no records the text is "in (0)", since empty brackets are
    // not valid SQL.
    QStringList ids;
    for (int i = 0; i < ReportList->GetCount(); ++i)
        ids << IDToStr(ReportList->GetItem(i)->GetID());
    // No record: a condition that matches no line.
    m_lines.reset(TPDList::CreateByFilter(GetSession(),
                                          QStringLiteral("money_control_id in (") +
                                              (ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','))) +
                                              QLatin1Char(')'),
                                          &TpdBankSrcContract::Class()));
    m_lines->Sort(QStringLiteral("ID"), true);
}

void TFormRepFinMoneyControlOperBalance::AddTemplateDatasets(TPrintEngine &engine)
{
    // Created at the first print and reused afterwards.
    if (!m_detail)
        m_detail = std::make_unique<TPDListDataset>();
    // Attached again at each call, because BuildReportList() detaches the dataset when it replaces
    // the lines. Before the first build m_lines is null: the dataset then stays without a list, is
    // not opened here, and the engine receives a null pointer under this name.
    m_detail->SetPDList(m_lines.get());
    if (m_lines)
        m_detail->Open();
    engine.SetDataset(QStringLiteral("FDatasetDetail"), m_lines ? m_detail.get() : nullptr);
}

bool TFormRepFinMoneyControlOperBalance::GetTemplateVariable(const QString &name, QVariant &value)
{
    // The name is compared without regard to case; for another name value is left untouched.
    if (name.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) != 0)
        return false;
    // Parts that are not set are left out of the caption. With just an end date it reads
    // "Балансовый отчет по" and that date; with an organisation as well, "по организации" and its
    // name follow.
    QString caption = QStringLiteral("Балансовый отчет");
    const TDateTime beg = ReportDateOf(m_datBeg);
    const TDateTime end = ReportDateOf(m_datEnd);
    if (beg.value() > 0)
        caption += QStringLiteral(" с ") + ReportDateText(beg);
    if (end.value() > 0)
        caption += QStringLiteral(" по ") + ReportDateText(end);
    if (!m_orgId.isNull())
        caption += QStringLiteral(" по организации ") + m_orgName;
    value = caption;
    return true;
}

// --- TFormFinRepMoneyControl ---

TFormFinRepMoneyControl::TFormFinRepMoneyControl(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Таблица баланса"));
    auto *layout = new QVBoxLayout(SettingsPage());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_org = OrgRow(SettingsPage(), form, [this] { PickOrg(); });
    form->addRow(QStringLiteral("Период С"), NewReportPeriod(SettingsPage(), m_datBeg, m_datEnd));
    m_onlyOpen = new QCheckBox(QStringLiteral("Только незакрытые"), SettingsPage());
    form->addRow(m_onlyOpen);
    layout->addStretch();
    const auto stale = [this] { DataStale = true; };
    for (QDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QDateEdit::dateChanged, this, stale);
    connect(m_onlyOpen, &QCheckBox::toggled, this, stale);
    // The names in brackets are the ones GetTitleValue() answers, so a renamed placeholder has to
    // be changed there too.
    DefaultTitle = QStringLiteral("Контроль задолженности за период с [DatBeg] по [DatEnd]");
    SetTitle(DefaultTitle);

    const QString operation = QStringLiteral("Описание операции");
    // The counterparty and the currency show their names, not their keys.
    DeclareListFields(Dataset(), &TpdMoneyControl::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("Currency.Kod")});
    // The string literals decay to const char*, which gives the pairs one type and lets the loop
    // run over a braced list. The field names are plain ASCII, but the captions are Cyrillic and
    // need fromUtf8(); read as Latin-1 they would come out garbled.
    for (const auto &[field, caption] : {std::pair{"DocType", "Тип документа"}, std::pair{"Org.Name", "Организация"},
                                         std::pair{"ContractInfo", "Договор"}, std::pair{"DatInvoice", "Дата счёта"},
                                         std::pair{"DatOpl", "Дата оплаты"}, std::pair{"NumDoc", "Номер"},
                                         std::pair{"Currency.Kod", "Валюта"}, std::pair{"PsumAccount", "Сумма"}})
        AddColumn(operation, QString::fromLatin1(field), QString::fromUtf8(caption));
    AddColumn(QStringLiteral("Сумма оплаты"), QStringLiteral("PsumOpl"), QStringLiteral("Сумма оплаты"));
    AddColumn(QStringLiteral("Сумма по проформе"), QStringLiteral("PsumProfOst"), QStringLiteral("Сумма по проформе"));
    // Debit and credit share one band: the first call creates it and the second finds it by its
    // caption.
    AddColumn(QStringLiteral("Сальдо"), QStringLiteral("SaldoDCur"), QStringLiteral("Д-т"));
    AddColumn(QStringLiteral("Сальдо"), QStringLiteral("SaldoKCur"), QStringLiteral("К-т"));
    AddColumn(QStringLiteral("Примечание"), QStringLiteral("Info"), QStringLiteral("Примечание"));
}

void TFormFinRepMoneyControl::AddColumn(const QString &band, const QString &field, const QString &caption)
{
    TGridView *grid = Grid();
    // Bands are identified by their caption, and the first column that names a new one creates it.
    // The order of the calls therefore sets the order in which bands are added, and a caption
    // spelled differently would open a second band.
    int bandIndex = grid->FindBand(band);
    if (bandIndex < 0) {
        TGridBand value;
        value.Caption = band;
        bandIndex = grid->AddBand(value);
    }
    TGridColumn column;
    column.FieldName = field;
    // The field also serves as the column's name, so adding one field twice would give two columns
    // the same name.
    column.Name = field;
    column.Caption = caption;
    column.Band = bandIndex;
    grid->AddColumn(column);
}

void TFormFinRepMoneyControl::FormShow()
{
    // The stored values are put into the controls before the base FormShow() runs, so it already
    // finds them there. A missing date is read as 0 and a missing checkbox as off. The keys must
    // match those written in CheckSettings(); the organisation is not stored.
    SetReportDate(m_datBeg, TDateTime(rsStorage->ReadFloat(QStringLiteral("\\Settings.DatBeg"), 0)));
    SetReportDate(m_datEnd, TDateTime(rsStorage->ReadFloat(QStringLiteral("\\Settings.DatEnd"), 0)));
    m_onlyOpen->setChecked(rsStorage->ReadBool(QStringLiteral("\\Settings.OnlyOpen"), false));
    TFormBaseReport::FormShow();
}

void TFormFinRepMoneyControl::PickOrg()
{
    const TObjectID id = PickedOrg(this);
    if (!id.isNull())
        SetOrg(id);
}

void TFormFinRepMoneyControl::SetOrg(TObjectID id)
{
    m_orgId = id;
    m_org->setText(OrgNameOf(GetSession(), id));
    DataStale = true;
}

const TPDClass *TFormFinRepMoneyControl::GetPDObjectClass() const
{
    // The same record class whose meta-object the constructor passes to DeclareListFields(), so
    // the declared fields and the records agree.
    return &TpdMoneyControl::Class();
}

const TPDListClass *TFormFinRepMoneyControl::GetPDListClass() const
{
    return &TpdMoneyControlList::Class();
}

bool TFormFinRepMoneyControl::CheckSettings()
{
    // The settings are saved here, when they are checked for a report, and not at each edit.
    // Changes made without reaching this point are gone the next time FormShow() reads the
    // storage.
    rsStorage->WriteFloat(QStringLiteral("\\Settings.DatBeg"), ReportDateOf(m_datBeg).value());
    rsStorage->WriteFloat(QStringLiteral("\\Settings.DatEnd"), ReportDateOf(m_datEnd).value());
    rsStorage->WriteBool(QStringLiteral("\\Settings.OnlyOpen"), m_onlyOpen->isChecked());
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormFinRepMoneyControl::BuildReportList()
{
    // As in the contract report, the end date is passed before the start date. reset() frees the
    // list of the previous run.
    ReportList.reset(TpdMoneyControlList::CreateForPeriod(GetSession(), m_onlyOpen->isChecked(), m_orgId,
                                                          ReportDateOf(m_datEnd), ReportDateOf(m_datBeg)));
}

QString TFormFinRepMoneyControl::GetTitleValue(const QString &name)
{
    // Supplies the two dates of the title template; names other than these go to the base class.
    if (name.compare(QStringLiteral("DatBeg"), Qt::CaseInsensitive) == 0)
        return ReportDateText(ReportDateOf(m_datBeg));
    if (name.compare(QStringLiteral("DatEnd"), Qt::CaseInsensitive) == 0)
        return ReportDateText(ReportDateOf(m_datEnd));
    return TFormBaseReport::GetTitleValue(name);
}

TFormFinRepMoneyControlNde::TFormFinRepMoneyControlNde(QWidget *owner) : TFormFinRepMoneyControl(owner)
{
    // The base constructor has already made these bands. The captions must match its texts exactly
    // for the extra columns to join them, and they are added after the base columns.
    const QString operation = QStringLiteral("Описание операции");
    AddColumn(operation, QStringLiteral("KursAccount"), QStringLiteral("Курс"));
    AddColumn(QStringLiteral("Сумма оплаты"), QStringLiteral("KursOpl"), QStringLiteral("Курс"));
    AddColumn(operation, QStringLiteral("PsumAccountNde"), QStringLiteral("Сумма в НДЕ"));
    AddColumn(QStringLiteral("Сумма оплаты"), QStringLiteral("PsumOplNde"), QStringLiteral("Курс"));
    AddColumn(QStringLiteral("Сальдо"), QStringLiteral("SaldoDNde"), QStringLiteral("Д-т в НДЕ"));
    AddColumn(QStringLiteral("Сальдо"), QStringLiteral("SaldoKNde"), QStringLiteral("К-т в НДЕ"));
}
