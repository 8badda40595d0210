/*
 * Builds the invoice cards and keeps the head, the line grid and the totals in step. The
 * constructors create editors bound to the head dataset and hook the line dataset's events;
 * OpenEditing then fills in a new invoice, narrows the pickers and lays the columns. A posted or
 * deleted line leads to RecalcTotals and then ShowHead, and an inserted one is filled by NewLine.
 * ValidateInput warns or throws, and ApplyChanges recalculates once more before the base saves.
 * The derived cards add columns for works or, for client invoices, services and a proforma that
 * can supply the lines.
 */
#include "forms/inv_account_cards.h"

#include "forms/inv_card_parts.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "list/list_grid_fields.h"
#include "procedures/inv_proforma_procs.h"
#include "proformas/inv_proforma.h"
#include "grid/grid_view.h"
#include "invoicestore/fin_account_store.h"
#include "orgs/fin_analytics.h"
#include "list/list_controller.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include <utility>

namespace {

// The object name matters beyond styling: KeepControlEditable recognises editors by it, so a
// renamed editor has to be renamed there as well.
TqrbDBEdit *HeadEdit(QWidget *parent, TDataSet *head, const char *name, const QString &field, bool readOnly = false)
{
    auto *edit = new TqrbcxDBEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(head);
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    return edit;
}

} // namespace

TFormAccountDlg::TFormAccountDlg(QWidget *owner) : TFormFlowCxDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Счет поставщика"));
    // The cast is unchecked and relies on the base constructor having given the head panel a
    // QFormLayout.
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    TDataSet *data = DatasetHead();
    LayDocumentGroup();

    m_blank = new QGroupBox(QStringLiteral("Бланк"), PanelHead());
    auto *blank = new QFormLayout(m_blank);
    blank->addRow(QStringLiteral("Сер."), HeadEdit(m_blank, data, "edBlankSeries", QStringLiteral("BlankSeries")));
    blank->addRow(QStringLiteral("№"), HeadEdit(m_blank, data, "edBlankNum", QStringLiteral("BlankNum")));
    head->addRow(m_blank);

    // Builds the supplier and the recipient picker, with the flag choosing which side of the
    // invoice they touch. This lambda may capture by reference because it runs only inside the
    // constructor, while the handlers it installs run later and therefore take copies.
    const auto orgEdit = [&](const char *name, const char *idField, const char *nameField, bool supplier) {
        TqrbDBButtonEdit *edit = PickEdit(PanelHead(), name, OrgBook, idField, nameField);
        edit->OnExit() = [this, edit, supplier](QObject *) {
            Guarded([this, edit, supplier] {
                OrgTyped(supplier, edit->text());
                // Picked or typed, the supplier's contracts follow it.
                if (supplier)
                    RefreshContractFilter();
            });
        };
        // The second button opens the organisation's own dialog.
        QAction *card = edit->AddButton(QStringLiteral("Карточка организации"));
        connect(card, &QAction::triggered, this, [this, supplier] {
            Guarded([this, supplier] {
                TpdFinAccount *account = Account();
                // Without a document the id stays null and no dialog opens. The head is shown
                // again in either case, so a name changed in the dialog can appear at once.
                const TObjectID id = !account ? TObjectID() : supplier ? account->OrgFromId() : account->OrgToId();
                if (!id.isNull())
                    EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), id);
                ShowHead();
            });
        });
        return edit;
    };
    m_supplier = orgEdit("edOrgFrom", "OrgFromID", "OrgFromName", true);
    AddHeadRow(QStringLiteral("Поставщик"), m_supplier);
    m_recipient = orgEdit("edOrgTo", "OrgToID", "OrgToName", false);
    AddHeadRow(QStringLiteral("Получатель"), m_recipient);
    m_contract = new TqrbDBLookupEdit(PanelHead());
    m_contract->setObjectName(QStringLiteral("edContract"));
    m_contract->SetDataSource(data);
    // Only the id is bound here. The filter and the lookup depend on the supplier, so they are set
    // in OpenEditing and again in RefreshContractFilter.
    m_contract->SetDataFieldID(QStringLiteral("ContractId"));
    AddHeadRow(QStringLiteral("Договор №"), m_contract);
    AddHeadRow(QStringLiteral("Примечание"), HeadEdit(PanelHead(), data, "edRem", QStringLiteral("Rem")));

    // The registration fields share one group box so that OpenEditing can show or hide them
    // together, depending on IsAccountant().
    m_wire = new QGroupBox(QStringLiteral("Проведен"), PanelHead());
    auto *wire = new QFormLayout(m_wire);
    wire->addRow(QStringLiteral("Д-т"), PickEdit(m_wire, "edFinBalance", BalanceBook, "FinBalanceID", "FinBalanceKod"));
    wire->addRow(QStringLiteral("К-т"),
                 PickEdit(m_wire, "edFinBalanceKt", BalanceBook, "FinBalanceKtID", "FinBalanceKtKod"));
    wire->addRow(QStringLiteral("Доп. аналитика"),
                 PickEdit(m_wire, "edFinAnalytics", AnalyticsBook, "FinAnalyticsID", "FinAnalyticsName"));
    wire->addRow(QStringLiteral("№"), HeadEdit(m_wire, data, "edNumReg", QStringLiteral("NumReg")));
    auto *datWire = new TqrbcxDBDateEdit(m_wire);
    datWire->setObjectName(QStringLiteral("edDatWire"));
    datWire->SetDataSource(data);
    datWire->SetDataField(QStringLiteral("DatWire"));
    wire->addRow(QStringLiteral("Дата"), datWire);
    head->addRow(m_wire);

    TqrbDBButtonEdit *department = PickEdit(PanelHead(), "edPdr", PdrBook, "PdrId", "PdrName");
    // Leaving the department only changes which persons the next picker offers; a person already
    // chosen is not cleared.
    department->OnExit() = [this](QObject *) { FilterPersons(); };
    AddHeadRow(QStringLiteral("Подраздение"), department);
    // The person comes from the invoice's department; the glyph opens the person.
    m_person = PickEdit(PanelHead(), "edMol", PersonBook, "MolId", "MolName");
    // Replaces the single field set by PickEdit, because choosing a person also affects the
    // department name shown.
    m_person->SetSelectFieldRefresh(QStringLiteral("MolName;PdrName"));
    AddHeadRow(QStringLiteral("МОЛ"), m_person);
    QAction *person = m_person->AddButton(QStringLiteral("Карточка сотрудника"));
    connect(person, &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdFinAccount *account = Account();
            if (account && !account->MolId().isNull())
                EditObjectByDialogName(GetSession(), PersonBook, QStringLiteral("TFormEmployesDlg"), account->MolId());
            ShowHead();
        });
    });

    // The totals are read-only, since RecalcTotals derives them from the lines and would overwrite
    // anything typed.
    const auto total = [&](const char *caption, const char *name, const char *field) {
        TqrbDBEdit *edit = HeadEdit(PanelHead(), data, name, QString::fromLatin1(field), true);
        edit->setAlignment(Qt::AlignRight);
        AddHeadRow(QString::fromUtf8(caption), edit);
        return edit;
    };
    total("Сумма", "edPsum", "Psum");
    total("НДС", "edPsumNds", "PsumNds");
    m_total = total("с НДС", "edPsumWithNds", "PsumWithNds");

    // The totals follow every posted or deleted line.
    TDataSet *lines = ListController().Dataset();
    lines->AfterPost = [this](TDataSet *) { LinesChanged(); };
    lines->AfterDelete = [this](TDataSet *) { LinesChanged(); };
    // The source line has to be remembered before the insertion, because afterwards the dataset's
    // current object is the new line. An empty grid leaves no source.
    lines->BeforeInsert = [this](TDataSet *dataset) {
        auto *rows = dynamic_cast<TPDListDataset *>(dataset);
        m_insertSource =
            rows && !dataset->IsEmpty() ? dynamic_cast<TpdFinAccountLine *>(rows->GetCurrentObject()) : nullptr;
    };
    lines->AfterInsert = [this](TDataSet *) { LineInserted(); };
    lines->OnNewRecord = [this](TDataSet *dataset) {
        auto *rows = dynamic_cast<TPDListDataset *>(dataset);
        auto *line = rows ? dynamic_cast<TpdFinAccountLine *>(rows->GetCurrentObject()) : nullptr;
        // Taking the pointer also clears it, so it serves one insertion and a later one cannot
        // copy from a line that may be gone by then.
        TpdFinAccountLine *source = std::exchange(m_insertSource, nullptr);
        // If the remembered object turns out to be the new line itself, there is nothing to copy
        // and NewLine gets null.
        if (line && Account())
            NewLine(line, source == line ? nullptr : source);
    };
}

// Moves the editors made by the base class out of the form rows into a one-row grid. The editors
// themselves are kept, so their data binding and the pointers to them stay valid.
void TFormAccountDlg::LayDocumentGroup()
{
    // Number, date, currency and rate sit together at the top.
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    m_document = new QGroupBox(QStringLiteral("Документ"), PanelHead());
    m_document->setObjectName(QStringLiteral("gbDocument"));
    auto *grid = new QGridLayout(m_document);
    const std::pair<const char *, QWidget *> parts[] = {
        {"№", NumberEdit()}, {"Дата", DateEdit()}, {"Валюта", CurrencyEdit()}, {"Курс", CourseEdit()}};
    int column = 0;
    for (const auto &[caption, editor] : parts) {
        // A card without one of these editors leaves no gap, as the column counter does not
        // advance. With all four, labels and editors fill columns 0 to 7; without the currency,
        // the rate takes 4 and 5.
        if (!editor)
            continue;
        // takeRow deletes nothing and hands both layout items to the caller. The old label is
        // deleted with its item, but for the field only the item goes, since the editor is placed
        // in the grid below.
        const QFormLayout::TakeRowResult row = head->takeRow(editor);
        if (row.labelItem) {
            delete row.labelItem->widget();
            delete row.labelItem;
        }
        delete row.fieldItem;
        auto *label = new QLabel(QString::fromUtf8(caption), m_document);
        label->setBuddy(editor);
        grid->addWidget(label, 0, column++);
        grid->addWidget(editor, 0, column++);
    }
    head->insertRow(0, m_document);
}

// The editor displays one field while the choice is kept in another: for the supplier, OrgFromName
// is shown and OrgFromID holds the key. A caller needing more fields refreshed after a pick sets
// them afterwards, as is done for the person.
TqrbDBButtonEdit *TFormAccountDlg::PickEdit(QWidget *parent, const char *name, int book, const char *idField,
                                            const char *field)
{
    auto *edit = new TqrbcxDBButtonEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SelectTreeNum = book;
    edit->SetSelectFieldID(QString::fromLatin1(idField));
    edit->SetSelectFieldRefresh(QString::fromLatin1(field));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}

void TFormAccountDlg::PickColumn(const char *field, int book, const char *targetField,
                                 const std::function<QVariant()> &filter)
{
    const QString name = QString::fromLatin1(field);
    // The columns are laid out again on each opening; their buttons once.
    if (m_columnButtons.contains(name))
        return;
    const int column = Grid()->FindColumn(name);
    // Returns before the name is noted, so a column missing now can still get its button when a
    // later layout brings it.
    if (column < 0)
        return;
    m_columnButtons << name;
    PickOnGridButton(this, column, book, QString::fromLatin1(targetField), name, filter);
}

// The base card ignores the source line; only the sale card copies from it. The document is not
// tested here because the OnNewRecord handler calls this only when Account() is not null.
void TFormAccountDlg::NewLine(TpdFinAccountLine *line, TpdFinAccountLine *)
{
    // A new line takes the financial article of the invoice's analytics.
    TpdFinAccount *account = Account();
    if (TpdFinAnalytics *analytics = account->FinAnalytics(); analytics && !account->FinAnalyticsID().isNull())
        line->SetFinArticleID(analytics->FinArticleID());
}

// Lists what stays open on an invoice that has left the InWork status but is opened for editing:
// the registration fields, the recipient and the article of a line. The entries are the object
// names given in the constructor, except the last, which is the field name of a grid column.
bool TFormAccountDlg::KeepControlEditable(const QString &controlName) const
{
    TpdFinAccount *account = Account();
    if (!account || GetEditMode() != emEdit || account->ProcessStatusID() == FlowStatus::InWork)
        return false;
    static const QStringList kept = {QStringLiteral("edFinBalance"),   QStringLiteral("edFinBalanceKt"),
                                     QStringLiteral("edNumReg"),       QStringLiteral("edDatWire"),
                                     QStringLiteral("edFinAnalytics"), QStringLiteral("edOrgTo"),
                                     QStringLiteral("FinArticleName")};
    return kept.contains(controlName);
}

// A card opened read-only still offers its edit action: a closed invoice's
// registration is corrected in it.
class TFormAccountDlg::TBehaviour : public TFormFlowCxDocNumDatDlg::TBehaviour
{
public:
    using TFormFlowCxDocNumDatDlg::TBehaviour::TBehaviour;
    bool AllowEditReadOnly() const override { return true; }
};

std::unique_ptr<TListBehaviour> TFormAccountDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormAccountDlg::FilterPersons()
{
    TpdFinAccount *account = Account();
    const bool byDepartment = account && !account->PdrId().isNull();
    // Without a department both values are reset, otherwise the picker would go on offering the
    // persons of the one chosen before.
    m_person->SelectPDListNum = byDepartment ? PersonsOfDepartmentList : 0;
    m_person->SelectPDListValue = byDepartment ? IDToStr(account->PdrId()) : QString();
}

// Null when no document is open or when it is of another class, so callers test the result unless
// their own caller has done so.
TpdFinAccount *TFormAccountDlg::Account() const
{
    return dynamic_cast<TpdFinAccount *>(GetDocument());
}

void TFormAccountDlg::OpenEditing()
{
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdFinAccount *account = Account();
    if (!account)
        return;
    const int mode = GetEditMode();
    // Defaults are given to a new invoice only; an existing one keeps what was stored.
    if (mode == emAdd) {
        // The caller's context document may have set a currency already.
        if (account->CurrencyId().isNull())
            account->SetCurrencyId(GetCurrencyId());
        account->SetNum(account->GetNextNumber());
        // The registration number starts equal to the invoice number. The precision of 15 matters,
        // since the default of 6 digits would turn 1234567 into 1.23457e+06.
        account->SetNumReg(QString::number(account->Num(), 'g', 15));
        // The user's own organisation is the seller on a client invoice and the recipient on a
        // supplier's. The other side stays for the user to fill in, and that is the one
        // ValidateInput insists on.
        TPDObject *own = GetOrg(GetSession());
        const TObjectID ownId = own ? own->GetID() : TObjectID();
        if (IsClientInvoice())
            account->SetOrgFromId(ownId);
        else
            account->SetOrgToId(ownId);
    }
    // A date already set by the caller is kept; a value of 0 or less counts as no date.
    if (mode == emAdd && account->Dat().value() <= 0)
        account->SetDat(GetDateWork());
    m_wire->setVisible(IsAccountant());
    FilterPersons();
    // Has to follow the defaults above, because the filter is built from the supplier they may
    // have just set.
    m_contract->SelectFilter = ContractFilter();
    SetupContractLookup(m_contract, QVariant::fromValue(account->OrgFromId()));
    BuildLineColumns();
    ShowHead();
}

void TFormAccountDlg::BuildLineColumns()
{
    // The third value of each entry picks one of the three group captions by position: 0 for the
    // service, 1 for the amounts in the document's currency, 2 for the analytics.
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Описание услуги"), QStringLiteral("В валюте документа"), QStringLiteral("Аналитика")},
        {{"Услуга", "JobName", 0, false},
         {"Ед.изм.", "FinUslugi.EdIz.NameShort", 0, true},
         {"Кол-во", "Kol", 0, false},
         {"Цена", "PriceInCur", 1, false},
         {"Сумма", "Psum", 1, false},
         {"% НДС", "RateNds", 1, false},
         {"Сумма НДС", "PsumNds", 1, false},
         {"Сумма с НДС", "SumWithNDSInCur", 1, false},
         {"Сумма учётная НДЕ", "PSumUch", 1, false},
         {"Статья", "FinArticleName", 2, false},
         {"Дт.", "FinBalance.Kod", 2, false}});
    // Applied after the columns are laid, since SetColumnFormats skips a field that has no column
    // yet.
    SetColumnFormats(QStringLiteral(",0.######"));
    TGridView *grid = Grid();
    // The accounting sum is an issued invoice's; the articles an accountant's.
    grid->SetColumnVisible(grid->FindColumn(QStringLiteral("PSumUch")), IsClientInvoice());
    grid->SetColumnVisible(grid->FindColumn(QStringLiteral("FinArticleName")), IsAccountant());
    // The lambda asks for the invoice each time it is called, so it follows a change of analytics
    // made while the card is open. Without analytics it returns an empty value.
    PickColumn("FinArticleName", ArticleBook, "finarticleid", [this]() -> QVariant {
        TpdFinAccount *current = Account();
        if (!current || current->FinAnalyticsID().isNull() || !current->FinAnalytics())
            return QVariant();
        return QVariant::fromValue(current->FinAnalytics()->FinArticleID());
    });
    PickColumn("FinBalance.Kod", BalanceBook, "FinBalanceID");
}

// Quantities always get the same pattern, while the pattern for prices and sums is the caller's
// choice: up to six decimals on the base card, up to two on the sale card.
void TFormAccountDlg::SetColumnFormats(const QString &sums)
{
    TGridView *grid = Grid();
    const auto format = [grid](const char *field, const QString &pattern) {
        const int index = grid->FindColumn(QString::fromLatin1(field));
        if (index < 0)
            return;
        // This is a copy of the column, so the new format has no effect until UpdateColumn puts it
        // back.
        TGridColumn column = grid->Column(index);
        column.Format = pattern;
        grid->UpdateColumn(index, column);
    };
    format("Kol", QStringLiteral(",0.##"));
    for (const char *field : {"PriceInCur", "Psum", "PsumNds", "SumWithNDSInCur", "PSumUch"})
        format(field, sums);
}

// The totals are recalculated in the document first and shown afterwards; in the reverse order the
// head would display the sums from before the change.
void TFormAccountDlg::LinesChanged()
{
    if (TpdFinAccount *account = Account()) {
        account->RecalcTotals();
        ShowHead();
    }
}

QString TFormAccountDlg::ContractFilter()
{
    TpdFinAccount *account = Account();
    return MainContractFilter(account ? account->OrgFromId() : TObjectID());
}

// Turns a typed name into an organisation and stores its id on the chosen side. After a pick from
// the book the name already matches, so nothing is done here.
void TFormAccountDlg::OrgTyped(bool supplier, const QString &name)
{
    TpdFinAccount *account = Account();
    const QString typed = name.trimmed();
    // Emptied text is ignored, so clearing the field does not remove the organisation from the
    // invoice.
    if (!account || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = supplier ? account->OrgFromId() : account->OrgToId();
    if (typed == (supplier ? account->OrgFromName() : account->OrgToName()))
        return;
    const TObjectID id = ResolveReferenceID(GetSession(), OrgBook, OrgNameList, typed, current, QVariant(), false);
    // The current id goes into the search and may come back from it; the invoice is then left
    // untouched and the head is not redrawn.
    if (id == current)
        return;
    if (supplier)
        account->SetOrgFromId(id);
    else
        account->SetOrgToId(id);
    ShowHead();
}

void TFormAccountDlg::RefreshContractFilter()
{
    TpdFinAccount *account = Account();
    const QString filter = ContractFilter();
    // Leaving the supplier field without a change gives the same filter text, and the contract
    // lookup is not set up again.
    if (!account || filter == m_contract->SelectFilter)
        return;
    m_contract->SelectFilter = filter;
    SetupContractLookup(m_contract, QVariant::fromValue(account->OrgFromId()));
}

// Only a warning, after which the saving goes on. Account() is used without a test because
// ValidateInput has already made sure of it.
void TFormAccountDlg::CheckWireDate()
{
    if (Account()->DatWire().value() <= 0)
        ShowUserMessage(QStringLiteral("Внимание"), QStringLiteral("Не введена дата проведения"), TMsgKind::Warning);
}

// The mild checks come first and let the save continue; after them a missing currency or
// counterparty throws, which stops the save before the base validation is reached.
bool TFormAccountDlg::ValidateInput()
{
    TpdFinAccount *account = Account();
    if (!account)
        return true;
    CheckWireDate();
    const double dat = account->Dat().value();
    const double begin = GetDateWPeriodBegin().value();
    const double end = GetDateWPeriodEnd().value();
    // A bound of 0 or less means the period is open on that side. With a beginning of 100 and an
    // end of 0, a date of 90 brings the hint and one of 500 does not.
    if ((begin > 0 && dat < begin) || (end > 0 && dat > end))
        ShowTrayHint(QStringLiteral("Внимание"), QStringLiteral("Документ не попадает в рабочий период"), 2);
    // An empty registration number is not looked up. The number is checked together with the
    // registration date, and a match only informs the user.
    if (!account->NumReg().isEmpty() && account->NumberExists(account->NumReg(), account->DatWire()))
        ShowUserMessage(QStringLiteral("Информация"), QStringLiteral("Номер документа должен быть уникален"),
                        TMsgKind::Information);
    if (account->CurrencyId().isNull())
        throw Exception(QStringLiteral("Не введена валюта"));
    // Only the counterparty is demanded, and which side that is depends on the kind of invoice.
    // The user's own side was filled in by OpenEditing.
    if (IsClientInvoice() && account->OrgToId().isNull())
        throw Exception(QStringLiteral("Не введён получатель"));
    if (!IsClientInvoice() && account->OrgFromId().isNull())
        throw Exception(QStringLiteral("Не введён поставщик"));
    return TFormFlowCxDocCurDlg::ValidateInput();
}

bool TFormAccountDlg::ApplyChanges()
{
    // Recalculated once more so that the stored totals agree with the lines even if these changed
    // without a post or delete in the grid.
    if (TpdFinAccount *account = Account())
        account->RecalcTotals();
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

// --- "Счета поставщика" ---

TFormAccountDlgBy::TFormAccountDlgBy(QWidget *owner) : TFormAccountDlg(owner)
{
    setWindowTitle(QStringLiteral("Счета поставщика"));
}

void TFormAccountDlgBy::BuildLineColumns()
{
    // The base layout comes first, because the lines below add to its columns and hide one of
    // them.
    TFormAccountDlg::BuildLineColumns();
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Описание услуги"), QStringLiteral("В валюте документа"), QStringLiteral("Аналитика")},
        {{"Описание", "JobName", 0, false},
         {"Название", "FinRaboty.Name", 0, false},
         {"Ед. изм.", "FinRaboty.EDIZ.NameShort", 0, true},
         {"Цена", "PriceInCur", 1, true}});
    TGridView *grid = Grid();
    // The unit of the service gives way to the unit of the work, which has a column of its own on
    // this card.
    grid->SetColumnVisible(grid->FindColumn(QStringLiteral("FinUslugi.EdIz.NameShort")), false);
    PickColumn("FinRaboty.Name", WorksBook, "FinRabotyID");
}

void TFormAccountDlgBy::LineInserted()
{
    // The work is what a new line is entered by.
    TGridView *grid = Grid();
    const int work = grid->FindColumn(QStringLiteral("FinRaboty.Name"));
    const QModelIndex current = grid->Table()->currentIndex();
    // Moves along the row of the new line, not to another row. Without the work column or a
    // current cell the cursor stays where it is.
    if (work >= 0 && current.isValid())
        grid->Table()->setCurrentIndex(current.siblingAtColumn(work));
}

// --- "Счет клиенту" ---

TFormAccountSaleDlg::TFormAccountSaleDlg(QWidget *owner) : TFormAccountDlg(owner)
{
    setWindowTitle(QStringLiteral("Счет клиенту"));
    // The proforma the invoice is billed by, among the recipient's.
    m_proforma = PickEdit(PanelHead(), "edProforma", ProformaBook, "ProformaID", "ProformaName");
    // The list is narrowed by SelectPDListValue, which holds the recipient's id as text. It is
    // renewed on opening the card and on entering and leaving this field.
    m_proforma->SelectPDListNum = 2;
    // The recipient may have changed since the card opened.
    m_proforma->OnEnter() = [this](QObject *) {
        if (TpdFinAccount *account = Account())
            m_proforma->SelectPDListValue = IDToStr(account->OrgToId());
    };
    m_proforma->OnExit() = [this](QObject *) { Guarded([this] { ProformaLeft(); }); };
    AddHeadRow(QStringLiteral("Проформа"), m_proforma);
}

QString TFormAccountSaleDlg::GetRevision()
{
    // The markers are stripped after the two texts are joined: this class's part goes from
    // $Revision:1.3$ to $1.3$ and then to 1.3, following the base text without a separator.
    QString text = TFormAccountDlg::GetRevision() + QStringLiteral("$Revision:1.3$");
    text.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    return text.remove(QLatin1Char('$'));
}

void TFormAccountSaleDlg::OpenEditing()
{
    // The base call comes first, as it prepares the invoice whose recipient is read next.
    TFormAccountDlg::OpenEditing();
    if (TpdFinAccount *account = Account())
        m_proforma->SelectPDListValue = IDToStr(account->OrgToId());
}

// Fills an invoice from its proforma once the user leaves the field. It acts only on a sale
// invoice that is open for changes.
void TFormAccountSaleDlg::ProformaLeft()
{
    auto *account = dynamic_cast<TpdFinAccountSale *>(Account());
    if (!account || GetEditMode() == emView)
        return;
    m_proforma->SelectPDListValue = IDToStr(account->OrgToId());
    // An invoice that already has lines is not filled again, so passing through the field a second
    // time neither doubles the lines nor replaces those entered by hand.
    if (account->ProformaId().isNull() || account->GetLines()->GetCount() > 0)
        return;
    TFWPtr<TpdFinProforma> proforma(TPDObject::CreateById<TpdFinProforma>(GetSession(), account->ProformaId()));
    FillFromProforma(account, proforma.get(), account->GetID());
    // The order matters: the totals need the new lines, and the head shown last needs the totals.
    // The grid is refreshed explicitly because the lines were added to the document and not
    // through the grid's dataset.
    account->RecalcTotals();
    ListController().Refresh();
    ShowHead();
}

void TFormAccountSaleDlg::CheckWireDate()
{
    if (Account()->Dat().value() <= 0)
        throw Exception(QStringLiteral("Не введена дата проведения"));
}

void TFormAccountSaleDlg::BuildLineColumns()
{
    TFormAccountDlg::BuildLineColumns();
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Описание услуги"), QStringLiteral("В валюте документа"), QStringLiteral("Аналитика")},
        {{"Название", "FinUslugi.Name", 0, false}, {"Сумма", "Psum", 1, true}});
    // Replaces the six-decimal format the base has just set, so it must stay after the base call.
    SetColumnFormats(QStringLiteral(",0.##"));
    PickColumn("FinUslugi.Name", ServicesBook, "FinUslugiID");
}

void TFormAccountSaleDlg::NewLine(TpdFinAccountLine *line, TpdFinAccountLine *source)
{
    // The base sets the article from the analytics first; copying the source line afterwards lets
    // the source's values replace it.
    TFormAccountDlg::NewLine(line, source);
    if (source)
        line->AssignProperties(source, source->metaObject());
    auto *account = dynamic_cast<TpdFinAccountSale *>(Account());
    QString job;
    if (account && !account->ProformaId().isNull()) {
        // The smart pointer holds the proforma just for this block; the job text is taken out as a
        // QString, so it outlives the proforma.
        TFWPtr<TpdFinProforma> proforma(TPDObject::CreateById<TpdFinProforma>(GetSession(), account->ProformaId()));
        if (proforma->GetLines()->GetCount() > 0)
            job = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Item(0))->UslugaInfo();
    }
    // Set last and in every case, so a copied line does not keep the source's description. It
    // becomes the text of the proforma's first line, or empty when there is no proforma or it has
    // no lines.
    line->SetJobName(job);
}

void RegisterAccountCards()
{
    const std::pair<const TFormClass *, const char *> cards[] = {
        {&TFormAccountDlg::Class(), "Счет-фактура"},
        {&TFormAccountDlgBy::Class(), "Счет-фактура"},
        {&TFormAccountSaleDlg::Class(), "Счета - продажа. Прямой расчёт"},
    };
    // Cards are told apart by class name, as two of them share a caption. One already registered
    // is skipped, so the function may be called again.
    for (const auto &[card, caption] : cards)
        if (!FindDocDialogForm(card->ClassName(), true))
            RegisterDocDialogForm(*card, QString::fromUtf8(caption));
}
