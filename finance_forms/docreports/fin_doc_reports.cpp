/*
 * Builds the settings pages of the finance reports, checks what was chosen there and passes it on
 * to the report. The forms based on TFormBaseReportFast hand their settings to a script as text
 * variables, while the penalty and supply-debt forms read, sort and store the rows themselves in
 * ReportList. A changed setting calls InvalidateData, and BuildReportList relies on CheckSettings
 * having passed. TFinRepOrgEdit is the organisation picker shared by three of the forms, which
 * learn of a choice through its Changed signal.
 */
#include "docreports/fin_doc_reports.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "fine/fin_fine_doc.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "moneyold/fin_money_old.h"
#include "org/ref_org.h"
#include "primary/fin_primary_doc.h"
#include "print/print_engine.h"
#include "print/print_template.h"
#include "rates/ref_currency.h"
#include "reference_pickers.h"
#include "script/script_engine.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int OrgBook = 6001;
constexpr int CurrencyBook = 6009;
const QString NotAllFilled = QStringLiteral("Не все поля заполнены");

// The form layout of a settings page, made on first use.
QFormLayout *SettingsForm(QWidget *page)
{
    // A page that already has a layout must have a QVBoxLayout, because Qt does not install a
    // second layout on a widget.
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);
    // The object name is what makes a repeated call return the same form. The search is recursive
    // and finds it because addLayout makes the form a child of the page's layout.
    auto *form = page->findChild<QFormLayout *>(QStringLiteral("DocReportSettings"));
    if (!form) {
        form = new QFormLayout;
        form->setObjectName(QStringLiteral("DocReportSettings"));
        layout->addLayout(form);
        // Added once together with the form, the stretch takes the spare height and keeps the rows
        // at the top of the page.
        layout->addStretch(1);
    }
    return form;
}

TqrbDBDateEdit *DateEdit(const char *name)
{
    // Made without a parent: the page takes the edit over when it is added to the form as a row.
    auto *edit = new TqrbDBDateEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// "С" and "По" of a period under "Период".
void AddPeriodRows(QFormLayout *form, TqrbDBDateEdit *begin, TqrbDBDateEdit *end)
{
    form->addRow(new QLabel(QStringLiteral("Период")));
    form->addRow(QStringLiteral("С"), begin);
    form->addRow(QStringLiteral("По"), end);
}

// The text a date edit shows, as the scripts are handed it.
QString DateText(const TqrbDBDateEdit *edit)
{
    // Emptiness is judged by the date and not by the text, so an edit without a date gives an
    // empty string whatever it displays.
    return edit->Date().isEmpty() ? QString() : edit->text();
}

// The positions serve as values: the forms compare currentIndex with fixed numbers, so reordering
// the items of a box changes what the report selects.
QComboBox *Choice(const char *name, const QStringList &items, int current)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

} // namespace

// --- TFinRepOrgEdit ---

TFinRepOrgEdit::TFinRepOrgEdit(QWidget *parent, bool clearable)
    : QWidget(parent), m_edit(new QLineEdit), m_button(new QToolButton), m_clearable(clearable)
{
    m_edit->setObjectName(QStringLiteral("EdOrg"));
    m_edit->setReadOnly(true);
    // A read-only QLineEdit does nothing on Delete, so the key is caught in eventFilter before the
    // edit gets it.
    m_edit->installEventFilter(this);
    m_button->setText(QStringLiteral("..."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
}

QString TFinRepOrgEdit::Text() const
{
    return m_edit->text();
}

void TFinRepOrgEdit::Pick(TDMSession *session)
{
    TSelectParams params;
    // The two names ask for a pair, and KeyValue carries it both ways: the present choice goes in
    // and the new one comes out. A cancelled selection returns below and changes nothing.
    params.KeyField = QStringLiteral("id;name");
    params.KeyValue = QVariantList{IDToStr(m_id), m_edit->text()};
    params.Session = session;
    if (!SelectFromReferenceBook(OrgBook, params))
        return;
    const QVariant chosen = params.KeyValue;
    // The answer may be a pair or a bare value. {"25", "Name"} is taken as it stands, while a
    // plain 25 goes through SetOrg, which reads the name by the identifier.
    const QVariantList values = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    const TObjectID id = StrToID(Variant::ToString(values.value(0)));
    if (values.size() > 1)
        Set(id, Variant::ToString(values.at(1)));
    else
        SetOrg(session, id);
}

void TFinRepOrgEdit::SetOrg(TDMSession *session, TObjectID id)
{
    if (id.isNull()) {
        Clear();
        return;
    }
    TFWPtr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, id));
    // An organisation that cannot be read clears the edit, so no identifier is left without a name
    // to show for it.
    if (!org || !org->HasID())
        Clear();
    else
        Set(id, org->Name());
}

void TFinRepOrgEdit::Clear()
{
    Set(TObjectID(), QString());
}

void TFinRepOrgEdit::Set(TObjectID id, const QString &name)
{
    // The identifier and the text are both in place before Changed is emitted, because listeners
    // such as OrgChanged read OrgID at once. The signal is sent even when the same organisation is
    // set again.
    m_id = id;
    m_edit->setText(id.isNull() ? QString() : name);
    emit Changed();
}

bool TFinRepOrgEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Delete empties the choice only where the form allowed it. Returning true ends the key here;
    // other events go on as usual.
    if (m_clearable && watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- TFormFinRepFinReport ---

TFormFinRepFinReport::TFormFinRepFinReport(QWidget *owner)
    : TFormBaseReportFast(owner), m_datBeg(DateEdit("EdDatBeg")), m_datEnd(DateEdit("EdDatEnd")),
      m_currency(new QLineEdit), m_pickCurrency(new QToolButton)
{
    setWindowTitle(QStringLiteral("Финансовый отчет"));
    QFormLayout *form = SettingsForm(SettingsPage());
    AddPeriodRows(form, m_datBeg, m_datEnd);
    m_currency->setObjectName(QStringLiteral("EdCurrency"));
    m_pickCurrency->setText(QStringLiteral("..."));
    auto *currency = new QHBoxLayout;
    currency->addWidget(m_currency, 1);
    currency->addWidget(m_pickCurrency);
    form->addRow(QStringLiteral("Валюта документа"), currency);
    // textChanged also reports dates set by code, so those drop the built data as well.
    for (TqrbDBDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
    // textEdited comes from the user's typing only and not from setText, so the flag tells typed
    // text from text shown by PickCurrency or CurrencyTyped.
    connect(m_currency, &QLineEdit::textEdited, this, [this] { m_currencyEdited = true; });
    connect(m_currency, &QLineEdit::editingFinished, this, [this] { Guarded([this] { CurrencyTyped(); }); });
    connect(m_pickCurrency, &QToolButton::clicked, this, [this] { Guarded([this] { PickCurrency(); }); });
}

const TPDClass *TFormFinRepFinReport::GetPDObjectClass() const
{
    return &TpdFinMoneyDocContract::Class();
}

void TFormFinRepFinReport::PickCurrency()
{
    // Works like the organisation picker, but the second value of the pair is the currency's code.
    TSelectParams params;
    params.KeyField = QStringLiteral("id;kod");
    params.KeyValue = QVariantList{IDToStr(m_currencyId), m_currency->text()};
    params.Session = GetSession();
    if (!SelectFromReferenceBook(CurrencyBook, params))
        return;
    const QVariant chosen = params.KeyValue;
    const QVariantList values = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    m_currencyId = StrToID(Variant::ToString(values.value(0)));
    QString code = Variant::ToString(values.value(1));
    // A bare identifier came back without a code, so the code is read from the currency's record.
    if (values.size() < 2 && !m_currencyId.isNull()) {
        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(GetSession(), m_currencyId));
        code = currency && currency->HasID() ? currency->Kod() : QString();
    }
    m_currency->setText(m_currencyId.isNull() ? QString() : code);
    // Drops typing that was still pending, or the next editingFinished would look the text up
    // again and could replace the currency just picked.
    m_currencyEdited = false;
    InvalidateData();
}

void TFormFinRepFinReport::CurrencyTyped()
{
    // editingFinished also comes when the focus leaves an untouched edit. Without this test that
    // would repeat the lookup and throw away the built data.
    if (!m_currencyEdited)
        return;
    m_currencyEdited = false;
    const QString code = m_currency->text().trimmed();
    // The old currency is forgotten first, so an empty or unknown code ends with none chosen and
    // CheckSettings then refuses.
    m_currencyId = TObjectID();
    if (!code.isEmpty()) {
        TFWPtr<TpdCurrency> currency(TpdCurrency::CreateByKod(GetSession(), code));
        if (currency->HasID())
            m_currencyId = currency->GetID();
    }
    // The text is replaced by the code of the record found, and a code that matched nothing is
    // blanked. The edit thus shows no currency that m_currencyId does not hold.
    QString shown;
    if (!m_currencyId.isNull()) {
        TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(GetSession(), m_currencyId));
        shown = currency->Kod();
    }
    m_currency->setText(shown);
    InvalidateData();
}

bool TFormFinRepFinReport::CheckSettings()
{
    TFormBaseReportFast::CheckSettings();
    // Both ends of the period and the currency are required. The currency is judged by its
    // identifier and not by the text in the edit.
    if (m_datBeg->Date().isEmpty() || m_datEnd->Date().isEmpty() || m_currencyId.isNull()) {
        AskUser(QStringLiteral("Внимание"), NotAllFilled, TMsgKind::Warning, mbOK);
        return false;
    }
    return true;
}

void TFormFinRepFinReport::AddScriptVariables(TScript &script)
{
    // The variables are declared as strings, so the identifier travels as digits: currency 5 as
    // "5" and no currency as "0".
    script.AddVariable(QStringLiteral("CurrencyID"), QStringLiteral("String"),
                       QString::number(m_currencyId.isNull() ? 0 : m_currencyId.toInt()));
    script.AddVariable(QStringLiteral("DatBeg"), QStringLiteral("String"), DateText(m_datBeg));
    script.AddVariable(QStringLiteral("DatEnd"), QStringLiteral("String"), DateText(m_datEnd));
}

bool TFormFinRepFinReport::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (name == QLatin1String("CurrentOrg")) {
        // This value comes from the report's own variables, and toString makes it empty text if
        // nothing was set. The names below are answered from the settings page.
        QVariant org;
        GetReportVariable(name, org);
        value = org.toString();
    } else if (name == QLatin1String("DatBeg")) {
        value = DateText(m_datBeg);
    } else if (name == QLatin1String("DatEnd")) {
        value = DateText(m_datEnd);
    } else if (name == QLatin1String("Currency")) {
        value = m_currency->text();
    } else {
        return false;
    }
    return true;
}

TFormFinRepFinReportReestr::TFormFinRepFinReportReestr(QWidget *owner) : TFormFinRepFinReport(owner)
{
    setWindowTitle(QStringLiteral("Реестр"));
}

// --- TFormFinRepMoneyLine2Org ---

TFormFinRepMoneyLine2Org::TFormFinRepMoneyLine2Org(QWidget *owner)
    : TFormBaseReportFast(owner), m_org(new TFinRepOrgEdit(nullptr, false)), m_datBeg(DateEdit("EdDatBeg")),
      m_datEnd(DateEdit("EdDatEnd"))
{
    setWindowTitle(QStringLiteral("Разноска платежей"));
    QFormLayout *form = SettingsForm(SettingsPage());
    // Built as not clearable, so Delete does not empty this edit, unlike in the two forms further
    // down.
    form->addRow(QStringLiteral("Организация"), m_org);
    AddPeriodRows(form, m_datBeg, m_datEnd);
    for (TqrbDBDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
    connect(m_org, &TFinRepOrgEdit::Changed, this, [this] { InvalidateData(); });
    connect(m_org->Button(), &QToolButton::clicked, this, [this] { Guarded([this] { m_org->Pick(GetSession()); }); });
}

const TPDClass *TFormFinRepMoneyLine2Org::GetPDObjectClass() const
{
    return &TpdFinMoneyLine2Org::Class();
}

bool TFormFinRepMoneyLine2Org::CheckSettings()
{
    // No setting is required here: a missing organisation goes to the script as "0" and a missing
    // date as empty text.
    TFormBaseReportFast::CheckSettings();
    return true;
}

void TFormFinRepMoneyLine2Org::AddScriptVariables(TScript &script)
{
    // Identifiers are whole numbers: the text goes into the statement as it stands.
    script.AddVariable(QStringLiteral("OrgID"), QStringLiteral("String"),
                       m_org->OrgID().isNull() ? QStringLiteral("0") : QString::number(m_org->OrgID().toInt()));
    script.AddVariable(QStringLiteral("DatBeg"), QStringLiteral("String"), DateText(m_datBeg));
    script.AddVariable(QStringLiteral("DatEnd"), QStringLiteral("String"), DateText(m_datEnd));
}

// --- TFormFinRepPenalty ---

TFormFinRepPenalty::TFormFinRepPenalty(QWidget *owner)
    : TFormBaseReportPeriodDat(owner), m_org(new TFinRepOrgEdit(nullptr, true))
{
    setWindowTitle(QStringLiteral("Cверка пени"));
    SettingsForm(SettingsPage())->addRow(QStringLiteral("Организация"), m_org);
    connect(m_org, &TFinRepOrgEdit::Changed, this, [this] { InvalidateData(); });
    connect(m_org->Button(), &QToolButton::clicked, this, [this] { Guarded([this] { m_org->Pick(GetSession()); }); });
}

const TPDClass *TFormFinRepPenalty::GetPDObjectClass() const
{
    return &TpdFinMoneyFineLine::Class();
}

const TPDListClass *TFormFinRepPenalty::GetPDListClass() const
{
    return &TpdFinMoneyFineLineList::Class();
}

bool TFormFinRepPenalty::CheckSettings()
{
    // The organisation is tested before the period, so its message comes first when both are
    // missing. Here, unlike in the fast forms, a refusal by the base check is passed on.
    if (m_org->OrgID().isNull()) {
        ShowUserMessage(QStringLiteral("Ошибка"), QStringLiteral("Организация не была заполнена."), TMsgKind::Error);
        return false;
    }
    if (!TFormBaseReportPeriodDat::CheckSettings())
        return false;
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormFinRepPenalty::BuildReportList()
{
    // Reads with the organisation and period that CheckSettings has accepted. The lines are then
    // sorted by invoice date and, within one date, by the date of the money document.
    TFWPtr<TpdFinMoneyFineLineList> lines(
        TpdFinMoneyFineLineList::CreateByOrgPeriod(GetSession(), m_org->OrgID(), GetDateFrom(), GetDateTo()));
    // A line's money document is its line's document.
    lines->Sort(QStringLiteral("DocFine.DatInvoice;MoneyDocContract.Doc.Dat"));
    ReportList = std::move(lines);
}

bool TFormFinRepPenalty::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Answered before a row is looked for, so a header can use it even when the report has no
    // lines.
    if (name == QLatin1String("OrgName")) {
        value = m_org->Text();
        return true;
    }
    TPDObject *row = Dataset() && Dataset()->Active() ? Dataset()->GetCurrentObject() : nullptr;
    auto *line = row && row->GetClass().InheritsFrom(TpdFinMoneyFineLine::Class())
                     ? static_cast<TpdFinMoneyFineLine *>(row)
                     : nullptr;
    // A line without a fine document is a normal case: the three names below stay known and give
    // empty text or 0.
    TpdFinMoneyFineDoc *doc = line && !line->GetDocId().isNull() ? line->DocFine() : nullptr;
    if (name == QLatin1String("NumInvoice"))
        value = doc ? doc->NumInvoice() : QString();
    else if (name == QLatin1String("DatInvoice"))
        value = doc ? DateToStr(doc->DatInvoice()) : QString();
    else if (name == QLatin1String("PsumInvoice"))
        value = doc ? doc->PsumInvoice() : 0.0;
    else
        return false;
    return true;
}

void TFormFinRepPenalty::FormShow()
{
    TFormBaseReportPeriodDat::FormShow();
    // The stored organisation is read once, so showing the window again does not undo a later
    // choice. While there is no storage the flag stays false and the next show tries again.
    if (!m_orgRead && rsStorage) {
        m_orgRead = true;
        // The identifier is stored as a floating-point number, which holds whole numbers exactly
        // up to 2^53. Zero stands for no organisation, matching what closeEvent writes.
        const double id = rsStorage->ReadFloat(QStringLiteral("\\OrgID"), 0);
        if (id != 0)
            m_org->SetOrg(GetSession(), TObjectID::fromInt(qint64(id)));
    }
}

void TFormFinRepPenalty::closeEvent(QCloseEvent *event)
{
    // Writing 0 for an empty choice matters too: it replaces an earlier organisation, which would
    // otherwise come back the next time the form is opened.
    if (rsStorage)
        rsStorage->WriteFloat(QStringLiteral("\\OrgID"),
                              m_org->OrgID().isNull() ? 0.0 : double(m_org->OrgID().toInt()));
    TFormBaseReportPeriodDat::closeEvent(event);
}

// --- TFormRepPrimaryDoc ---

TFormRepPrimaryDoc::TFormRepPrimaryDoc(QWidget *owner)
    : TFormBaseReport(owner), m_dat(DateEdit("EdDat")),
      m_deals(Choice("CbDeals", {QStringLiteral("не закрытые"), QStringLiteral("закрытые"), QStringLiteral("все")}, 2)),
      m_org(new TFinRepOrgEdit(nullptr, true)),
      m_sanctions(Choice("CbSanctions", {QStringLiteral("Да"), QStringLiteral("Нет")}, 1)),
      m_contracts(Choice("CbContracts",
                         {QStringLiteral("Все"), QStringLiteral("С типом организации \"Покупатели\""),
                          QStringLiteral("С типом организации \"Поставщики\"")},
                         0))
{
    setWindowTitle(QStringLiteral("Контроль задолженности по поставкам"));
    QFormLayout *form = SettingsForm(SettingsPage());
    form->addRow(QStringLiteral("Дата составления отчёта"), m_dat);
    form->addRow(QStringLiteral("Сделки"), m_deals);
    form->addRow(QStringLiteral("Организация"), m_org);
    form->addRow(QStringLiteral("Контроль санкций"), m_sanctions);
    form->addRow(QStringLiteral("Фильтрация договоров"), m_contracts);
    connect(m_dat, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
    for (QComboBox *box : {m_deals, m_sanctions, m_contracts})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { InvalidateData(); });
    // The organisation has a handler of its own because it also governs the contract box; the
    // other settings only invalidate the data.
    connect(m_org, &TFinRepOrgEdit::Changed, this, [this] { OrgChanged(); });
    connect(m_org->Button(), &QToolButton::clicked, this, [this] { Guarded([this] { m_org->Pick(GetSession()); }); });
}

const TPDClass *TFormRepPrimaryDoc::GetPDObjectClass() const
{
    return &TpdPrimaryDocDetailRep::Class();
}

const TPDListClass *TFormRepPrimaryDoc::GetPDListClass() const
{
    return &TpdPrimaryDocDetailRepList::Class();
}

bool TFormRepPrimaryDoc::SanctionsVisible() const
{
    // Index 0 is "Да". The answer decides both the landscape page and the template's "IsVisible",
    // so the two stay in step.
    return m_sanctions->currentIndex() == 0;
}

void TFormRepPrimaryDoc::OrgChanged()
{
    // A chosen organisation filters by itself: the contract kind no longer applies.
    if (!m_org->OrgID().isNull())
        m_contracts->setCurrentIndex(0);
    // When the organisation is cleared the box opens again at "Все"; the kind chosen before is not
    // brought back.
    m_contracts->setEnabled(m_org->OrgID().isNull());
    InvalidateData();
}

bool TFormRepPrimaryDoc::CheckSettings()
{
    // The date being typed counts: a text that is no date is refused here.
    m_date = m_dat->ParseText();
    // The parsed date is written back, so the edit shows the date the report will use. m_date
    // keeps it for BuildReportList and for the "Dat" variable.
    m_dat->SetDate(m_date);
    if (m_date.isEmpty()) {
        ShowUserMessage(QStringLiteral("Сообщение"), QStringLiteral("Не введена дата"), TMsgKind::Information);
        return false;
    }
    TFormBaseReport::CheckSettings();
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormRepPrimaryDoc::BuildReportList()
{
    static const QString Roles[] = {QString(), QStringLiteral("Покупатель"), QStringLiteral("Поставщик")};
    // Roles runs parallel to the items of the contract box, so 1 gives "Покупатель". An empty box
    // selection is -1 in Qt, and qBound turns it into 0, which is no role.
    const QString role = Roles[qBound(0, m_contracts->currentIndex(), 2)];
    const TObjectID orgId = m_org->OrgID();
    TFWPtr<TpdPrimaryDocDetailRepList> rows(
        TpdPrimaryDocDetailRepList::CreateForSupplyDebts(GetSession(), role, orgId, m_date));
    const int deals = m_deals->currentIndex();
    // Goes from the end because deleting a row shifts the ones after it; a forward loop would skip
    // the row following each deletion.
    for (int i = rows->GetCount() - 1; i >= 0; --i) {
        auto *row = static_cast<TpdPrimaryDocDetailRep *>(rows->GetItem(i));
        TpdPrimaryDoc *doc = row->PrimaryDoc();
        bool drop = false;
        // The organisation may stand on either side of the primary document, as recipient or
        // supplier. A row without a document cannot match and is dropped.
        if (!orgId.isNull())
            drop = !doc || (doc->OrgRecID() != orgId && doc->OrgSupID() != orgId);
        if (!drop && deals != 2) {
            // A deal is closed when its contract has a closing date; without a document or
            // contract it counts as open. So choice 0 keeps such a row, choice 1 drops it, and
            // choice 2 does not get here.
            const bool closed = doc && !doc->ContractID().isNull() && !doc->Contract()->DatClose().isEmpty();
            drop = deals == 0 ? closed : !closed;
        }
        if (drop)
            rows->DeleteAt(i);
    }
    rows->Sort(QStringLiteral("OrgName;ContractID;EnclosureID;DatOperation"));
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto *row = static_cast<TpdPrimaryDocDetailRep *>(rows->GetItem(i));
        // The difference is set only on the rows that were kept: 1000 delivered and 700 paid give
        // 300, and paying more than was delivered gives a negative sum.
        row->SetPretenzSum(row->SumDelive() - row->SumPay());
    }
    ReportList = std::move(rows);
    // A QPrinter made this way starts from the system's default printer. It is used only for its
    // paper size and prints nothing here.
    QPrinter printer;
    ApplyPrinterPages(&printer);
}

void TFormRepPrimaryDoc::ApplyPrinterPages(QPrinter *printer)
{
    TPrintEngine *engine = Engine();
    if (!engine)
        return;
    // The pages are changed in a local copy, so nothing takes effect until SetTemplate hands them
    // back to the engine.
    TPrintTemplate pages = engine->Template();
    // The page size in Qt leaves the orientation out, so A4 gives 210 by 297 even for a printer
    // set to landscape. Orientation comes from the sanctions choice alone.
    const QSizeF size = printer->pageLayout().pageSize().size(QPageSize::Millimeter);
    pages.page.paper = QStringLiteral("Custom");
    pages.page.width = size.width();
    pages.page.height = size.height();
    pages.page.landscape = SanctionsVisible();
    engine->SetTemplate(std::move(pages));
}

bool TFormRepPrimaryDoc::GetTemplateVariable(const QString &name, QVariant &value)
{
    // These names depend only on the settings and need no current row. The date is the one
    // accepted by CheckSettings, not whatever the edit holds now.
    if (name == QLatin1String("OrgName"))
        value = m_org->Text();
    else if (name == QLatin1String("Dat"))
        value = DateToStr(m_date);
    else if (name == QLatin1String("IsVisible"))
        value = SanctionsVisible();
    else
        return false;
    return true;
}
