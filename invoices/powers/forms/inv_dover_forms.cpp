/*
 * Edits and prints a power of attorney with its payer, bank account, employee, supplier and goods
 * lines. OpenEditing fills and saves a new document, then reads the payer's accounts and the
 * earlier goods descriptions; FormShow lays out the line columns, which may not exist before. The
 * descriptions are kept in m_descriptions and offered in the NameTmc column, whose delegate adds a
 * button leading to NewDescription. A chosen payer refills the accounts, and a typed supplier name
 * is resolved to an ID when the field is left. The print form supplies the lines, the
 * organisations' values by name prefix, and an amount in words.
 */
#include "powers/forms/inv_dover_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "forms/inv_card_parts.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "grid/grid_delegate.h"
#include "grid/grid_view.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "powers/inv_dover.h"
#include "print/print_engine.h"
#include "purchases/forms/inv_purchases_journals.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QFormLayout>
#include <QGroupBox>

#include <cmath>

namespace {

// The payer's accounts, each with its currency's code.
class TDoverBankAccEdit : public TqrbDBLookupEdit
{
public:
    using TqrbDBLookupEdit::TqrbDBLookupEdit;

    // Reads the accounts anew under the present SelectFilter, which callers set beforehand. The
    // filter becomes the where clause, so it must be a complete condition on the alias a, as
    // BankAccFilter builds it. The list is sorted by its second column, the account with its
    // currency code.
    void Refill()
    {
        TDMSession *session = RequireSession(FormSessionOf(this));
        SetListSource(OpenSelect(session, QStringLiteral("select a.bank_acc_id ID, a.bank_acc||' '||(select kod from "
                                                         "currency where currency_id=a.currency_id) Name from "
                                                         "org_bank_acc a where ") +
                                              SelectFilter + QStringLiteral(" order by 2")),
                      false);
    }

    void showPopup() override
    {
        // The accounts are read on opening only while the list is still a placeholder. If that
        // reading fails, the popup stays shut.
        if (ListIsPlaceholder() && isEnabled() && !Guarded([this] { Refill(); }))
            return;
        TqrbDBLookupEdit::showPopup();
    }
};

// The goods column's editor: the earlier descriptions to choose from and, on
// its left, the button asking for a new one.
class TDescriptionEditor : public QWidget
{
public:
    explicit TDescriptionEditor(QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        Button = new QToolButton(this);
        Button->setObjectName(QStringLiteral("btNewDescription"));
        Button->setText(QStringLiteral("…"));
        Button->setToolTip(QStringLiteral("Введите новое значение"));
        // The button must not take the focus: an item view closes its editor when the focus leaves
        // it, which could happen before the click is handled.
        Button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(Button);
    }
    void SetCombo(QComboBox *combo)
    {
        Combo = combo;
        layout()->addWidget(combo);
        // Focus given to this wrapper goes on to the combo, so the user can type as soon as the
        // grid opens the editor.
        setFocusProxy(combo);
    }
    QToolButton *Button = nullptr;
    QComboBox *Combo = nullptr;
};

// Puts the combo made by the base delegate into a TDescriptionEditor. When data is read or
// written, Inner takes the combo out again, so the base works on the widget it created itself.
class TDescriptionDelegate : public TGridDelegate
{
public:
    TDescriptionDelegate(TGridView *grid, std::function<void()> onButton)
        : TGridDelegate(grid), m_onButton(std::move(onButton))
    {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto editor = std::make_unique<TDescriptionEditor>(parent);
        auto *combo = qobject_cast<QComboBox *>(TGridDelegate::createEditor(editor.get(), option, index));
        // Without a combo there is nothing to wrap. The editor is made again directly under the
        // real parent, and the wrapper is destroyed together with the first attempt.
        if (!combo)
            return TGridDelegate::createEditor(parent, option, index);
        editor->SetCombo(combo);
        // The new description reopens the lines; the grid lets go of this
        // editor later, not while its click is handled.
        connect(editor->Button, &QToolButton::clicked, this, [this] { m_onButton(); });
        // From here the view owns the editor; until this point the unique_ptr frees it on any
        // early exit.
        return editor.release();
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        TGridDelegate::setEditorData(Inner(editor), index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        TGridDelegate::setModelData(Inner(editor), model, index);
    }

private:
    // An editor that is not wrapped passes through unchanged, which serves the fallback in
    // createEditor.
    static QWidget *Inner(QWidget *editor)
    {
        auto *own = dynamic_cast<TDescriptionEditor *>(editor);
        return own && own->Combo ? own->Combo : editor;
    }
    std::function<void()> m_onButton;
};

// Lets a missing object stand for a null ID, so the caller needs no test of its own.
TObjectID IdOf(TPDObject *object)
{
    return object ? object->GetID() : TObjectID();
}

} // namespace

// Spaces around the number are ignored. Text that is not a whole number, empty text included,
// gives DefaultValidDays: " 15 " is 15, while "15 d" falls back. Zero and negative numbers are
// taken as they are.
int DoverValidDays(const QString &constant)
{
    bool ok = false;
    const int days = constant.trimmed().toInt(&ok);
    return ok ? days : TFormFinDoverDocDlg::DefaultValidDays;
}

TFormFinDoverDocDlg::TFormFinDoverDocDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Доверенность"));
    TDataSet *data = DatasetHead();
    QWidget *panel = PanelHead();
    // The cast relies on the base having laid out the head panel as a form layout; the groups
    // below are added to it as rows spanning both columns.
    auto *head = static_cast<QFormLayout *>(panel->layout());
    // The head in its named groups; the same caption may name two of them.
    const auto group = [panel, head](const QString &caption, const char *name) {
        auto *box = new QGroupBox(caption, panel);
        box->setObjectName(QString::fromLatin1(name));
        head->addRow(box);
        return new QFormLayout(box);
    };
    QFormLayout *document = group(QStringLiteral("Документ"), "gbDocument");
    // The inherited number and date move into the document's group.
    for (const auto &[caption, editor] : {std::pair{"Номер", static_cast<QWidget *>(NumberEdit())},
                                          std::pair{"Дата", static_cast<QWidget *>(DateEdit())}}) {
        if (!editor)
            continue;
        // takeRow removes the row without deleting anything. The old label and both layout items
        // are therefore freed here, while the editor itself survives and moves into the group
        // under a new label.
        const QFormLayout::TakeRowResult row = head->takeRow(editor);
        if (row.labelItem) {
            delete row.labelItem->widget();
            delete row.labelItem;
        }
        delete row.fieldItem;
        document->addRow(QString::fromUtf8(caption), editor);
    }
    document->addRow(QStringLiteral("Действ. по"), CardFieldEdit<TqrbcxDBDateEdit>(panel, data, "edDatEnd", "DatEnd"));
    m_payer = new TqrbDBLookupEdit(panel);
    m_payer->setObjectName(QStringLiteral("edOrgPlat"));
    m_payer->SetDataSource(data);
    m_payer->SetDataFieldID(QStringLiteral("OrgPlatId"));
    m_payer->DataFieldName = QStringLiteral("OrgPlat.Name");
    document->addRow(QStringLiteral("Плательщик"), m_payer);
    // A payer chosen in the list offers its own accounts; the choice is
    // stored before the accounts are read again.
    connect(
        m_payer, &QComboBox::activated, this, [this] { Guarded([this] { PayerChanged(); }); }, Qt::QueuedConnection);
    // Kept in a member of the base type; PayerChanged casts it back to reach Refill, so the editor
    // created here must stay a TDoverBankAccEdit.
    m_bankAcc = new TDoverBankAccEdit(panel);
    m_bankAcc->setObjectName(QStringLiteral("edBankAcc"));
    m_bankAcc->SetDataSource(data);
    m_bankAcc->SetDataFieldID(QStringLiteral("BankAccId"));
    m_bankAcc->DataFieldName = QStringLiteral("BankAcc.BankAcc");
    m_bankAcc->SelectFieldList = QStringLiteral("Name");
    document->addRow(QStringLiteral("Р/c"), m_bankAcc);
    QFormLayout *issued = group(QStringLiteral("Доверенность выдана"), "gbMol");
    issued->addRow(QStringLiteral("ФИО"), CardPickEdit(panel, data, "edMol", EmployeeBook, QStringLiteral("MolId"),
                                                       QStringLiteral("Mol.People.Name")));
    auto *post = CardFieldEdit<TqrbcxDBEdit>(panel, data, "edPost", "Mol.PostName");
    post->setReadOnly(true);
    issued->addRow(QStringLiteral("Должность"), post);
    QFormLayout *identity = group(QStringLiteral("Документ"), "gbPasport");
    identity->addRow(QStringLiteral("Тип"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edPasportSerie", "PasportSerie"));
    identity->addRow(QStringLiteral("№"), CardFieldEdit<TqrbcxDBEdit>(panel, data, "edPasportNum", "PasportNum"));
    identity->addRow(QStringLiteral("Кем выдан"),
                     CardFieldEdit<TqrbcxDBEdit>(panel, data, "edPasportVydan", "PasportVydan"));
    identity->addRow(QStringLiteral("Дата выдачи"),
                     CardFieldEdit<TqrbcxDBDateEdit>(panel, data, "edPasportDatVyd", "PasportDatVyd"));
    QFormLayout *described = group(QStringLiteral("Описание"), "gbInfo");
    m_supplier =
        CardPickEdit(panel, data, "edOrg", OrgBook, QStringLiteral("OrgKontrId"), QStringLiteral("OrgKontr.Name"));
    m_supplier->setToolTip(QStringLiteral("Введите шаблон для поиска (название или УНП)"));
    // Leaving the field is what starts the search for the typed text; SupplierTyped itself sorts
    // out the cases where nothing was changed.
    m_supplier->OnExit() = [this](QObject *) { Guarded([this] { SupplierTyped(m_supplier->text()); }); };
    QAction *card = m_supplier->AddButton(QStringLiteral("Карточка организации"));
    connect(card, &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdFinDoverDoc *dover = Dover();
            if (dover && !dover->OrgKontrId().isNull())
                EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), dover->OrgKontrId());
            if (dover)
                dover->SetModified(true);
            // The card may have changed the organisation's name, so the head is shown again.
            ShowHead();
        });
    });
    // A supplier picked from the list, even the same one, marks the power changed.
    connect(m_supplier->Buttons().first(), &QAction::triggered, this, [this] {
        if (TpdFinDoverDoc *dover = Dover(); dover && GetEditMode() != emView)
            dover->SetModified(true);
    });
    described->addRow(QStringLiteral("Поставщик"), m_supplier);
    auto *nameDoc = CardFieldEdit<TqrbcxDBMemo>(panel, data, "edNameDoc", "NameDoc");
    nameDoc->setMaximumHeight(nameDoc->fontMetrics().lineSpacing() * 4);
    described->addRow(QStringLiteral("ТМЦ по ..."), nameDoc);
    // The delegate is only created here. ShowDescriptionColumn installs it once the column exists,
    // and the click goes through the callback to the current line, so the delegate needs to know
    // nothing of the document.
    m_describe = new TDescriptionDelegate(Grid(), [this] { Guarded([this] { NewDescription(); }); });
    // The lines show their unit's short name besides their own fields.
    DeclareListFields(ListController().Dataset(), &TpdFinDoverLine::staticMetaObject,
                      {QStringLiteral("Ediz.NameShort")});
}

QString TFormFinDoverDocDlg::GetRevision()
{
    return CleanRevision(TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.6$"));
}

TpdFinDoverDoc *TFormFinDoverDocDlg::Dover() const
{
    return dynamic_cast<TpdFinDoverDoc *>(GetDocument());
}

QString TFormFinDoverDocDlg::BankAccFilter() const
{
    // Without a document or payer the condition becomes a.org_id = 0, which keeps the query valid.
    // A payer with ID 15 gives a.org_id = 15.
    TpdFinDoverDoc *dover = Dover();
    const TObjectID payer = dover ? dover->OrgPlatId() : TObjectID();
    return QStringLiteral("a.org_id = ") + (payer.isNull() ? QStringLiteral("0") : IDToStr(payer));
}

void TFormFinDoverDocDlg::OpenEditing()
{
    // The filter is set before the base opens the record, so that an account list read during the
    // opening already has a condition. PayerChanged sets it again below, when the payer is known.
    m_bankAcc->SelectFilter = BankAccFilter();
    TFormFlowCxDocNumDatDlg::OpenEditing();
    TpdFinDoverDoc *dover = Dover();
    if (!dover)
        return;
    const int mode = GetEditMode();
    // Only added and copied documents get fresh dates and the session's own organisation; a copy
    // thus does not keep the dates or payer of its model.
    if (mode == emAdd || mode == emCopy) {
        const TDateTime work = GetDateWork();
        dover->SetDat(work);
        // floor drops the time of day before the days are added: a working date of 45000.6 and 10
        // days give 45010.0, the start of the last day.
        dover->SetDatEnd(
            TDateTime(std::floor(work.value()) + DoverValidDays(GetConstStr(QStringLiteral("FIN_DOVER_INC_DATEND")))));
        const TObjectID own = IdOf(GetOrg(GetSession()));
        dover->SetOrgPotrebId(own);
        dover->SetOrgPlatId(own);
        // Saved at once so that the document has an ID before any line is entered; NewDescription
        // ties its line to that ID.
        dover->Save();
    }
    PayerChanged();
    SetupOrgLookup(m_payer, QVariant());
    // The list starts empty at each opening, so descriptions of an earlier opening do not pile up.
    // It is filled from the first field of the class's CreateInfoDocList query.
    m_descriptions.clear();
    const std::unique_ptr<TSQLQuery> query = GetSession()->CreateQuery();
    OpenClassSQLFile(GetSession(), &TpdFinDoverDoc::Class(), query.get(), QVariant(), QVariant(),
                     QStringLiteral("CreateInfoDocList"));
    for (query->First(); !query->Eof(); query->Next())
        m_descriptions << query->Field(0)->AsString();
    query->Close();
    ShowDescriptionColumn();
    ShowHead();
}

void TFormFinDoverDocDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    // The layout comes first, because it decides the captions and visibility that
    // ShowDescriptionColumn then carries over when it rewrites the NameTmc column.
    LayLineColumns();
    ShowDescriptionColumn();
}

void TFormFinDoverDocDlg::LayLineColumns()
{
    // The line columns exist once the card is first shown.
    if (m_linesLaid || Grid()->FindColumn(QStringLiteral("NameTmc")) < 0)
        return;
    // Set only after the NameTmc column has been found, so a call that comes too early leaves the
    // work for a later showing. Once done, the layout is not repeated.
    m_linesLaid = true;
    static const std::pair<const char *, const char *> shown[] = {
        {"NameTmc", "ТМЦ (описание)"}, {"Kol", "Кол-во"}, {"Ediz.NameShort", "Ед. изм."}};
    for (int i = 0; i < Grid()->ColumnCount(); ++i) {
        TGridColumn column = Grid()->Column(i);
        // Each column is hidden first and shown again only if the table names it, so any column
        // not listed there stays out of sight. Field names are compared without regard to case.
        column.Visible = false;
        for (const auto &[field, caption] : shown)
            if (column.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                column.Caption = QString::fromUtf8(caption);
                column.Visible = true;
            }
        if (column.FieldName.compare(QLatin1String("Kol"), Qt::CaseInsensitive) == 0)
            column.Kind = TGridColumnKind::Number;
        Grid()->UpdateColumn(i, column);
    }
    const int unit = Grid()->FindColumn(QStringLiteral("Ediz.NameShort"));
    // The button on the unit column picks from the unit book: EdIZID takes the ID, and the column
    // shows the unit's short name.
    if (unit >= 0)
        PickOnGridButton(this, unit, UnitBook, QStringLiteral("EdIZID"), QStringLiteral("EDIZ.NameShort"));
}

void TFormFinDoverDocDlg::ShowDescriptionColumn()
{
    // The lines' columns exist once the card is shown; until then the
    // descriptions wait for the first showing.
    const int index = Grid()->FindColumn(QStringLiteral("NameTmc"));
    if (index < 0)
        return;
    TGridColumn column = Grid()->Column(index);
    column.Kind = TGridColumnKind::Lookup;
    // The choices are rebuilt from the whole list each time, so calling this again does not double
    // them. Value and shown text are the same string, because the line stores the description
    // itself and not an ID.
    column.Items.clear();
    for (const QString &description : m_descriptions)
        column.Items.append(TGridLookupItem{description, description});
    Grid()->UpdateColumn(index, column);
    // Delegates are attached by column position. If the column has moved, its former place gets
    // the view's default back first; otherwise the description editor would remain on some other
    // column.
    if (m_describedColumn != index) {
        if (m_describedColumn >= 0)
            Grid()->Table()->setItemDelegateForColumn(m_describedColumn, nullptr);
        Grid()->Table()->setItemDelegateForColumn(index, m_describe);
        m_describedColumn = index;
    }
}

// The order matters: Refill uses the filter as it stands, so the filter for the new payer must be
// in place first. The head is shown last, when the accounts it refers to have been read.
void TFormFinDoverDocDlg::PayerChanged()
{
    m_bankAcc->SelectFilter = BankAccFilter();
    static_cast<TDoverBankAccEdit *>(m_bankAcc)->Refill();
    ShowHead();
}

void TFormFinDoverDocDlg::SupplierTyped(const QString &name)
{
    TpdFinDoverDoc *dover = Dover();
    const QString typed = name.trimmed();
    if (!dover || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = dover->OrgKontrId();
    // Leaving the field without changing the name ends here, so neither a search nor a modified
    // mark follows. The ID is tested first, so the supplier object is not asked for when none is
    // set.
    if (!current.isNull() && typed == dover->OrgKontr()->Name())
        return;
    const TObjectID id = ResolveReferenceID(GetSession(), OrgBook, OrgNameList, typed, current, QVariant(), false);
    // When the lookup gives back the ID already held, the document is left untouched and is not
    // marked as changed.
    if (id == current)
        return;
    dover->SetOrgKontrId(id);
    dover->SetModified(true);
    ShowHead();
}

void TFormFinDoverDocDlg::NewDescription()
{
    auto *line = dynamic_cast<TpdFinDoverLine *>(ListController().CurrentObject());
    if (!line)
        return;
    QString text;
    // Any answer but 1 leaves the line and the list of descriptions as they were.
    if (InputParameter(QStringLiteral("Введите новое значение"), text, false, false) != 1)
        return;
    line->SetNameTmc(text);
    // The text is read back from the line instead of taken from the input, so the list holds the
    // description exactly as the line keeps it. One already listed is not added twice.
    if (!m_descriptions.contains(line->NameTmc())) {
        m_descriptions << line->NameTmc();
        ShowDescriptionColumn();
    }
    // The line is tied to the document and saved before the refresh, which would otherwise not
    // find it among the stored lines. Its ID is noted as well, because the line object may not
    // outlive RefreshLines.
    line->SetDocId(Dover()->GetID());
    line->Save();
    const TObjectID id = line->GetID();
    RefreshLines(false);
    ListController().LocateID(IDToStr(id));
    // The row found again is put back into editing, so the user can go on with it after giving the
    // description.
    if (TDataSet *lines = ListController().GridDataSet(); lines && lines->Active())
        lines->Edit();
}

// --- "Печать доверенности" ---

TFormRepFinDover::TFormRepFinDover(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    // The same name is used in ShowDetails to hand over the lines, so both must change together.
    DeclareDetails({"frDBDataSetDetail"});
}

const TPDClass *TFormRepFinDover::GetPDObjectClass() const
{
    return &TpdFinDoverDoc::Class();
}

const TPDListClass *TFormRepFinDover::GetPDListClass() const
{
    return &TpdFinDoverDocList::Class();
}

void TFormRepFinDover::ShowDetails(TPDObject *doc)
{
    auto *dover = dynamic_cast<TpdFinDoverDoc *>(doc);
    // A document of another class, or none, passes a null list in place of the lines.
    ShowList(QStringLiteral("frDBDataSetDetail"), dover ? dover->GetLines() : nullptr, false);
}

bool TFormRepFinDover::GetTemplateVariable(const QString &name, QVariant &value)
{
    // A name is made of a seven-letter prefix, one separating character and the parameter:
    // ORGPLAT.Name asks the payer for Name. The prefix is matched in any case, while the parameter
    // keeps the case it was written in. Any other prefix returns false, leaving the variable
    // unanswered.
    const QString prefix = name.left(7).toUpper();
    auto *dover = dynamic_cast<TpdFinDoverDoc *>(CurrentDocument());
    TObjectID org;
    if (prefix == QLatin1String("ORGPOTR"))
        org = dover ? dover->OrgPotrebId() : TObjectID();
    else if (prefix == QLatin1String("ORGPLAT"))
        org = dover ? dover->OrgPlatId() : TObjectID();
    else if (prefix == QLatin1String("ORGKONT"))
        org = dover ? dover->OrgKontrId() : TObjectID();
    else
        return false;
    // A known prefix whose organisation is not set gives empty text and still counts as answered.
    if (org.isNull()) {
        value = QString();
        return true;
    }
    // The organisation is loaded for this one value and released on return, so the value has to be
    // taken before that.
    TFWPtr<TpdOrg> found(TPDObject::CreateById<TpdOrg>(GetSession(), org));
    value = found->GetParamValue(name.mid(8));
    return true;
}

bool TFormRepFinDover::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    // Only SUMPROPIS is answered here, in any case of letters; other functions go on to the base.
    if (call.name.compare(QLatin1String("SUMPROPIS"), Qt::CaseInsensitive) != 0)
        return TFormInvoicePrintBase::ReportUserFunction(call, value);
    const double amount = call.Evaluate(0).toDouble();
    // trunc cuts the fraction off without rounding, so 12.9 is written out as twelve.
    value = IntegerToWords(false, TObjectID::fromInt(qint64(std::trunc(amount)))).trimmed();
    return true;
}

void RegisterDoverForms()
{
    // Each registry is asked by class name before anything is added, so repeated calls change
    // nothing. The print form goes into two of them, as a report form and as a general form class.
    if (!FindDocDialogForm(TFormFinDoverDocDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinDoverDocDlg::Class(), QString());
    if (!FindReportForm(TFormRepFinDover::Class().ClassName()))
        RegisterFlowReportForm(TFormRepFinDover::Class(), QString());
    if (!FindFormClass(TFormRepFinDover::Class().ClassName()))
        RegisterFormClass(TFormRepFinDover::Class(), QStringLiteral("Печать доверенности"));
}
