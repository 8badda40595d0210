#include "contracts/inv_contract_forms.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "entcontracts/fin_ent_contract.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "grid/grid_view.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "journal/flow_print.h"
#include "org/ref_org.h"
#include "org/ref_org_frames.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_params.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

namespace {

constexpr int OrgBook = 6001;
// The most picks of a free number before the card gives up.
constexpr int NumberPicks = 100;

} // namespace

void OpenAttachment(const QString &path)
{
    const QFileInfo file(path.trimmed());
    if (path.trimmed().isEmpty() || !file.exists() || !file.isFile())
        throw Exception(QStringLiteral("Файл не найден: ") + path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        throw Exception(QStringLiteral("Не удалось открыть файл: ") + path);
}

// --- "Договор" ---

TFormFinEntContractNewDlg::TFormFinEntContractNewDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Договор"));
    auto *layout = new QVBoxLayout(ClientArea());
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(m_pages);
    for (const char *caption : {"Регистрация", "Справочная информация", "Для печати"}) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QString::fromUtf8(caption));
        new QFormLayout(page);
        m_pages->addTab(page, QString::fromUtf8(caption));
    }
    QWidget *registration = Page(QStringLiteral("Регистрация"));
    m_org = AddPicker(registration, QStringLiteral("Организация-контрагент"), QStringLiteral("Org.Name"), OrgBook,
                      QStringLiteral("OrgId"));
    m_org->OnExit() = [this](QObject *) { Guarded([this] { OrgTyped(m_org->text()); }); };
    AddPicker(registration, QStringLiteral("Подразделение-исполнитель"), QStringLiteral("Pdr.Name"), 6002,
              QStringLiteral("PdrId"));
    AddEdit(registration, QStringLiteral("№ исх."), QStringLiteral("Num"));
    AddDate(registration, QStringLiteral("от"), QStringLiteral("DatReg"));
    AddDate(registration, QStringLiteral("Действует с"), QStringLiteral("DatBeg"));
    AddDate(registration, QStringLiteral("по"), QStringLiteral("DatEnd"));
    AddPicker(registration, QStringLiteral("Основной договор"), QStringLiteral("ParentContract.DatNum"), 18004,
              QStringLiteral("ParentContractId"));
    AddEdit(registration, QStringLiteral("Почтовый адрес (фактический)"), QStringLiteral("MailAddressFact"));
    AddEdit(registration, QStringLiteral("Данные для контакта"), QStringLiteral("InfoContact"));
    AddEdit(registration, QStringLiteral("Примечание"), QStringLiteral("Rem"));
    TqrbDBButtonEdit *type = AddPicker(registration, QStringLiteral("Тип"), QStringLiteral("ContractType.Kod"), 1000,
                                       QStringLiteral("ContractTypeID"));
    type->SelectPDListValue = QStringLiteral("CONTRACT_TYPE");
    TqrbDBButtonEdit *attachment =
        AddPicker(registration, QStringLiteral("Файл"), QStringLiteral("Attachment"), 0, QString());
    connect(attachment->AddButton(QStringLiteral("Выбрать файл")), &QAction::triggered, this, [this, attachment] {
        if (GetEditMode() == emView || !Contract())
            return;
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Файл"), QString(),
                                                          QStringLiteral("Файлы rtf (*.rtf);;Все файлы (*.*)"));
        if (!file.isEmpty()) {
            Contract()->SetAttachment(file.left(250));
            attachment->setText(Contract()->Attachment());
        }
    });
    auto *open = new QPushButton(QStringLiteral("Открыть файл"), registration);
    open->setObjectName(QStringLiteral("btOpenFile"));
    connect(open, &QPushButton::clicked, this, [this] { Guarded([this] { OpenFileClick(); }); });
    AddRow(registration, QString(), open);

    auto *params = new QWidget(m_pages);
    params->setObjectName(QStringLiteral("Реквизиты контрагента"));
    auto *paramsLayout = new QVBoxLayout(params);
    m_orgParams = new TFrameOrgParams(params);
    m_orgParams->SetReadOnly(true);
    paramsLayout->addWidget(m_orgParams);
    m_pages->insertTab(1, params, QStringLiteral("Реквизиты контрагента"));

    QWidget *terms = Page(QStringLiteral("Справочная информация"));
    AddEdit(terms, QStringLiteral("Наименование"), QStringLiteral("Contract.Name"));
    AddEdit(terms, QStringLiteral("Сумма"), QStringLiteral("Contract.PSum"));
    AddEdit(terms, QStringLiteral("Авансовый платеж в %"), QStringLiteral("Contract.PSumOpl"));
    AddDate(terms, QStringLiteral("Дата поставки"), QStringLiteral("Contract.DeliveDat"));
    AddEdit(terms, QStringLiteral("Оплата в течение дн."), QStringLiteral("Contract.DayPay"));

    QWidget *print = Page(QStringLiteral("Для печати"));
    m_reason = new TqrbcxDBPickEdit(print);
    m_reason->setObjectName(QStringLiteral("edReasonContract"));
    m_reason->addItems(TpdFinEntContract::ReasonContractNames());
    m_reason->SetDataSource(DatasetHead());
    m_reason->SetDataField(QStringLiteral("ReasonContract.Name"));
    AddRow(print, QStringLiteral("Действует на основании"), m_reason);
    AddEdit(print, QStringLiteral("Документ №"), QStringLiteral("DocOsnNum"));
    AddDate(print, QStringLiteral("Дата основания"), QStringLiteral("DocOsnDat"));
    AddDate(print, QStringLiteral("Действует с"), QStringLiteral("DocOsnDatBeg"));
    AddDate(print, QStringLiteral("по"), QStringLiteral("DocOsnDatEnd"));
    AddEdit(print, QStringLiteral("Ф.И.О. в родительном падеже"), QStringLiteral("PersonalInfo"));
    AddEdit(print, QStringLiteral("Ф.И.О. в именительном падеже"), QStringLiteral("Director"));
    AddEdit(print, QStringLiteral("Контактное лицо"), QStringLiteral("Name"));
    AddPicker(print, QStringLiteral("Банковские реквизиты"), QStringLiteral("BankAcc.BankAcc"), 6046,
              QStringLiteral("BankAccId"));
    AddEdit(print, QStringLiteral("Адрес"), QStringLiteral("Address"));

    m_print = new QPushButton(QStringLiteral("Печать"), ButtonPanel());
    m_print->setObjectName(QStringLiteral("btPrint"));
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { PrintClick(); }); });
}

QWidget *TFormFinEntContractNewDlg::Page(const QString &caption) const
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            return m_pages->widget(i);
    return nullptr;
}

QWidget *TFormFinEntContractNewDlg::AddRow(QWidget *page, const QString &caption, QWidget *editor)
{
    static_cast<QFormLayout *>(page->layout())->addRow(caption, editor);
    return editor;
}

TqrbDBEdit *TFormFinEntContractNewDlg::AddEdit(QWidget *page, const QString &caption, const QString &field)
{
    auto *edit = new TqrbcxDBEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    AddRow(page, caption, edit);
    return edit;
}

QWidget *TFormFinEntContractNewDlg::AddDate(QWidget *page, const QString &caption, const QString &field)
{
    auto *edit = new TqrbcxDBDateEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    return AddRow(page, caption, edit);
}

TqrbDBButtonEdit *TFormFinEntContractNewDlg::AddPicker(QWidget *page, const QString &caption, const QString &field,
                                                       int book, const QString &idField)
{
    auto *edit = new TqrbcxDBButtonEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    if (book > 0) {
        edit->SelectTreeNum = book;
        edit->SetSelectFieldID(idField);
        edit->SetSelectFieldRefresh(field);
    }
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    AddRow(page, caption, edit);
    return edit;
}

TpdFinEntContract *TFormFinEntContractNewDlg::Contract() const
{
    return dynamic_cast<TpdFinEntContract *>(WorkingCopy());
}

void TFormFinEntContractNewDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return;
    const int mode = GetEditMode();
    // Viewing writes nothing: the finance contract is stored only when the
    // contract may be changed.
    if (mode != emView) {
        contract->Contract()->SetTypeZap(1);
        contract->Contract()->Save();
        contract->SetContractId(contract->Contract()->GetID());
    }
    if (mode == emAdd) {
        contract->SetNum(contract->GetNextNumber());
        contract->Save();
    }
    ShowOrgParams();
}

void TFormFinEntContractNewDlg::ShowOrgParams()
{
    TpdFinEntContract *contract = Contract();
    const TObjectID org = contract ? contract->OrgId() : TObjectID();
    m_orgParams->SetList(org.isNull() ? nullptr : TpdOrgParamsValuesList::CreateNotClosed(GetSession(), org), true);
}

void TFormFinEntContractNewDlg::OrgTyped(const QString &text)
{
    TpdFinEntContract *contract = Contract();
    if (!contract || GetEditMode() == emView)
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        contract->SetOrgId(TObjectID());
        return;
    }
    if (!contract->OrgId().isNull() && contract->Org()->Name() == typed)
        return;
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(GetSession(), typed));
    TObjectID id;
    if (found->GetCount() == 1) {
        id = found->Item(0)->GetID();
    } else if (found->GetCount() > 1) {
        TSelectParams params;
        params.Session = GetSession();
        params.KeyField = QStringLiteral("ID");
        params.FilterValue = typed;
        if (!SelectFromReferenceBook(OrgBook, params))
            return;
        id = IDFromValue(params.KeyValue);
    } else {
        if (FormAsk(QStringLiteral("Подтверждение"),
                    QStringLiteral("Организация ") + typed + QStringLiteral(" не найдена. Добавить?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(GetSession()));
        org->SetName(typed);
        org->Save();
        id = org->GetID();
        EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), id);
    }
    contract->SetOrgId(id);
    contract->Contract()->SetOrgKontrID(id);
    contract->SetModified(true);
    m_org->setText(contract->OrgId().isNull() ? QString() : contract->Org()->Name());
    ShowOrgParams();
}

void TFormFinEntContractNewDlg::OpenFileClick()
{
    if (TpdFinEntContract *contract = Contract(); contract && !contract->Attachment().trimmed().isEmpty())
        OpenAttachment(contract->Attachment());
}

bool TFormFinEntContractNewDlg::ApplyChanges()
{
    TpdFinEntContract *contract = Contract();
    const int mode = GetEditMode();
    if (contract && mode != emView) {
        TpdContract *finance = contract->Contract();
        if (mode == emAdd || mode == emCopy)
            finance->SetDatClose(contract->DatReg());
        if (finance->DayPay() < 0 && finance->PSumOpl() == 0)
            throw Exception(QStringLiteral("Не заполнен авансовый платеж"));
        finance->Save();
        contract->SetContractId(finance->GetID());
    }
    return TFormBaseDB::ApplyChanges();
}

void TFormFinEntContractNewDlg::PrintClick()
{
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return;
    if (GetEditMode() != emView) {
        const bool modified = contract->Modified();
        bool saved = false;
        try {
            saved = ValidateInput() && ApplyChanges();
        } catch (const Exception &) {
            saved = false;
        }
        if (!saved &&
            FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Документ не может быть сохранен. Печатать?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        contract->SetModified(modified);
        if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
            DatasetHead()->Edit();
    }
    PrintFlowDoc(contract, false, false, QVariant(), TObjectID(), 0);
}

// --- "Карточка договора" ---

TFormFinEntContractDlg::TFormFinEntContractDlg(QWidget *owner) : TFormFinEntContractNewDlg(owner)
{
    setWindowTitle(QStringLiteral("Карточка договора"));
    connect(m_reason, &QComboBox::currentIndexChanged, this, [this] { ApplyReasonRules(); });
}

void TFormFinEntContractDlg::OpenEditing()
{
    TFormFinEntContractNewDlg::OpenEditing();
    TpdFinEntContract *contract = Contract();
    if (contract && GetEditMode() == emAdd) {
        contract->SetDatBeg(GetDateWork());
        contract->SetDatReg(GetDateWork());
        const QVariant org = GetParamValue();
        if (org.isValid() && !org.isNull())
            contract->SetOrgId(IDFromValue(org));
        contract->TakePdrFromLastContract();
        contract->Save();
    }
    ApplyReasonRules();
}

void TFormFinEntContractDlg::ApplyReasonRules()
{
    TpdFinEntContract *contract = Contract();
    const bool basis = contract && contract->ReasonContract()->ValueIndex() != 0;
    for (const char *name : {"edDocOsnNum", "edDocOsnDat", "edDocOsnDatBeg", "edDocOsnDatEnd"})
        if (auto *edit = findChild<QWidget *>(QString::fromLatin1(name))) {
            edit->setEnabled(basis);
            edit->setFocusPolicy(basis ? Qt::StrongFocus : Qt::NoFocus);
        }
}

bool TFormFinEntContractDlg::ValidateInput()
{
    TpdFinEntContract *contract = Contract();
    if (!contract)
        return TFormFinEntContractNewDlg::ValidateInput();
    bool asked = false;
    int picks = 0;
    while (contract->NumberExists(contract->Num(), contract->DatBeg())) {
        if (!asked) {
            if (FormAsk(QStringLiteral("Подтверждение"),
                        QStringLiteral("Номер документа не уникален. Подобрать следующий?"), TMsgKind::Confirmation,
                        mbYes | mbNo) != mrYes)
                Abort();
            asked = true;
        }
        if (++picks > NumberPicks)
            throw Exception(QStringLiteral("Подобрать не удалось. Обратитесь к администратору"));
        contract->SetNum(contract->GetNextNumber());
    }
    if (contract->DatBeg().value() < contract->DatReg().value())
        throw Exception(QStringLiteral("Дата регистрации должна быть меньше начальной даты!"));
    if (contract->DatReg().isEmpty())
        throw Exception(QStringLiteral("Не указана дата регистрации!"));
    if (contract->ReasonContract()->ValueIndex() != 0) {
        if (contract->DocOsnNum().trimmed().isEmpty())
            throw Exception(QStringLiteral("Не указан Документ №!"));
        if (contract->DocOsnDat().isEmpty())
            throw Exception(QStringLiteral("Не указана дата основания!"));
        if (contract->DocOsnDatBeg().isEmpty())
            throw Exception(QStringLiteral("Не указана дата начала действия основания!"));
    }
    if (contract->InfoContact().trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указаны данные для контакта!"));
    return TFormFinEntContractNewDlg::ValidateInput();
}

// --- the price lines ---

namespace {

TGridColumn LineColumn(const QString &caption, const QString &field, bool readOnly = false)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.ReadOnly = readOnly;
    return column;
}

} // namespace

TFrameFinEntAgrementPricing::TFrameFinEntAgrementPricing(QWidget *owner) : TFrameBasecxGrid(owner)
{
    Grid()->AddColumn(LineColumn(QStringLiteral("Название"), QStringLiteral("Name")));
    Grid()->AddColumn(LineColumn(QStringLiteral("Ед."), QStringLiteral("Ediz.NameShort"), true));
    Grid()->AddColumn(LineColumn(QStringLiteral("Вал."), QStringLiteral("Currency.Kod"), true));
    Grid()->AddColumn(LineColumn(QStringLiteral("Цена"), QStringLiteral("Price")));
    Grid()->AddColumn(LineColumn(QStringLiteral("Кол-во"), QStringLiteral("Quantity")));
    Grid()->AddColumn(LineColumn(QStringLiteral("Сумма"), QStringLiteral("Psum")));
    SetHandler(QStringLiteral("aInsert"), [this] { Guarded([this] { aInsertExecute(); }); });
}

TFrameFinEntAgrementPricing::~TFrameFinEntAgrementPricing()
{
    // The grid lets go of the lines before they go.
    SetList(nullptr);
}

const TPDClass *TFrameFinEntAgrementPricing::GetPDObjectClass() const
{
    return &TpdFinEntAgreementPricing::Class();
}

void TFrameFinEntAgrementPricing::ShowContract(TpdFinEntContract *contract, const QString &filter)
{
    m_contract = contract;
    m_filter = filter;
    SetList(nullptr);
    m_lines.reset(contract ? TpdFinEntAgreementPricingList::CreateByFinEntContractId(Session(), *GetPDObjectClass(),
                                                                                     contract->GetID(), filter)
                           : nullptr);
    SetList(m_lines.get());
}

int TFrameFinEntAgrementPricing::LineCount() const
{
    return m_lines ? m_lines->GetCount() : 0;
}

TPDObject *TFrameFinEntAgrementPricing::AppendLine()
{
    if (!m_contract || !m_lines)
        return nullptr;
    auto *line = static_cast<TpdFinEntAgreementPricing *>(m_lines->Append());
    line->SetFinEntContractId(m_contract->GetID());
    TpdContract *finance = m_contract->Contract();
    line->SetDateFrom(finance->DatBeg());
    line->SetDateTo(finance->DatEnd());
    line->SetCurrencyId(finance->CurrencyID());
    line->Save();
    m_contract->SetModified(true);
    return line;
}

void TFrameFinEntAgrementPricing::aInsertExecute()
{
    if (IsReadOnly() || !AppendLine())
        return;
    SetList(m_lines.get());
}

TFrameFinEntAgrementPricingUslugi::TFrameFinEntAgrementPricingUslugi(QWidget *owner)
    : TFrameFinEntAgrementPricing(owner)
{
    Grid()->AddColumn(LineColumn(QStringLiteral("Услуга"), QStringLiteral("FinUslugiId"), true));
}

const TPDClass *TFrameFinEntAgrementPricingUslugi::GetPDObjectClass() const
{
    return &TpdFinEntAgreementPricingUslugi::Class();
}

void TFrameFinEntAgrementPricingUslugi::AppendServices(const QList<TObjectID> &services)
{
    for (TObjectID service : services) {
        auto *line = static_cast<TpdFinEntAgreementPricingUslugi *>(AppendLine());
        if (!line)
            return;
        line->SetFinUslugiId(service);
        line->Save();
    }
    SetList(m_lines.get());
}

// --- the specification ---

TFormFinEntContractAgreementPricingDlg::TFormFinEntContractAgreementPricingDlg(QWidget *owner)
    : TFormFinEntContractAgreementPricingDlg(owner, [](QWidget *page) -> TFrameFinEntAgrementPricing * {
          return TFrameBasecxGrid::Create<TFrameFinEntAgrementPricing>(page);
      })
{}

TFormFinEntContractAgreementPricingDlg::TFormFinEntContractAgreementPricingDlg(QWidget *owner,
                                                                               const TFrameMaker &makeFrame)
    : TFormFinEntContractNewDlg(owner)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("Спецификация"));
    auto *layout = new QVBoxLayout(page);
    m_lines = makeFrame(page);
    m_lines->setObjectName(QStringLiteral("FrameFinEntAgrementPricing"));
    layout->addWidget(m_lines);
    auto *marked = new QAction(QStringLiteral("Показать отмеченные"), this);
    marked->setObjectName(QStringLiteral("aX"));
    marked->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(marked, &QAction::triggered, this, [this] { Guarded([this] { ToggleMarkedClick(); }); });
    addAction(marked);
    m_pages->addTab(page, QStringLiteral("Спецификация"));
}

QString TFormFinEntContractAgreementPricingDlg::LineFilter() const
{
    return m_showMarked ? QStringLiteral(" ") : TpdFinEntAgreementPricingList::UnmarkedFilter();
}

void TFormFinEntContractAgreementPricingDlg::OpenEditing()
{
    TFormFinEntContractNewDlg::OpenEditing();
    m_lines->SetSession(GetSession());
    m_lines->SetReadOnly(GetEditMode() == emView);
    m_lines->ShowContract(Contract(), LineFilter());
}

void TFormFinEntContractAgreementPricingDlg::ToggleMarkedClick()
{
    m_showMarked = !m_showMarked;
    m_lines->ShowContract(Contract(), LineFilter());
}

TFormFinEntContractNewDlgUslugi::TFormFinEntContractNewDlgUslugi(QWidget *owner)
    : TFormFinEntContractAgreementPricingDlg(owner, [](QWidget *page) -> TFrameFinEntAgrementPricing * {
          return TFrameBasecxGrid::Create<TFrameFinEntAgrementPricingUslugi>(page);
      })
{
    setWindowTitle(QStringLiteral("Спецификация"));
    auto *addList = new QAction(QStringLiteral("Добавить списком"), this);
    addList->setObjectName(QStringLiteral("aAddList"));
    addList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(addList, &QAction::triggered, this, [this] { Guarded([this] { AddListClick(); }); });
    addAction(addList);
}

TFrameFinEntAgrementPricingUslugi *TFormFinEntContractNewDlgUslugi::Lines() const
{
    return static_cast<TFrameFinEntAgrementPricingUslugi *>(m_lines);
}

void TFormFinEntContractNewDlgUslugi::AddListClick()
{
    if (GetEditMode() == emView || !Contract())
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.MultiSelect = true;
    if (!SelectFromReferenceBook(12034, params))
        return;
    const QVariantList picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    QList<TObjectID> services;
    for (const QVariant &id : picked)
        services << IDFromValue(id);
    Lines()->AppendServices(services);
}

void RegisterServiceContractForms()
{
    if (!FindDocDialogForm(TFormFinEntContractAgreementPricingDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractAgreementPricingDlg::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractNewDlgUslugi::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractNewDlgUslugi::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractNewDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractNewDlg::Class(), QStringLiteral("Договор"));
    if (!FindDocDialogForm(TFormFinEntContractDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntContractDlg::Class(), QStringLiteral("Таможенный договор"));
}
