/*
 * Builds the cards that edit goods documents: the base card lays out the head groups and the line
 * columns, and the derived cards hide, rename or add parts for their kind. Once built, a card is
 * filled by OpenEditing, which loads the lines, sets defaults for a new document and then locks
 * the head where lines require it. The list's insert, edit and delete commands come in through
 * TBehaviour, which passes them to the card's own checks. Head choices are written to the document
 * object and the controls redrawn from it, while a line's pick goes through the line dataset. The
 * head lock depends on the lines, so it is worked out again after a line is posted, deleted or
 * taken from stock.
 */
#include "dialogs/tmc_doc_dialogs.h"

#include "cardfile/tmc_cardfile_forms.h"
#include "dataset/pd_list_dataset.h"
#include "doc/tmc_doc.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "moneycards/fin_money_card_parts.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// These numbers choose the reference book a picker opens, either through SelectFromReferenceBook
// or as an editor's SelectTreeNum.
constexpr int BookTmc = 6045;
constexpr int BookOrg = 6001;
constexpr int BookPdr = 6002;
constexpr int BookMol = 6039;
constexpr int BookLedger = 12002;
constexpr int BookContract = 12003;
constexpr int BookFinArticle = 12015;
constexpr int BookFinAnalytics = 12039;
// The lists that look typed names up: organisations and departments by
// name, persons by name within a department.
constexpr int NameList = 9;
constexpr int MolNameList = 14;
// The same number as TFormTmcKartoteka::GetTreeID; PickStockLots opens the card file by it, so the
// two have to stay equal.
constexpr int BookCardFile = 13012;
constexpr int BookReason = 13013;

// A picker's result may be one value or a list, and only the first element is used: {17, 22} gives
// 17. An empty list gives an invalid QVariant, since value(0) returns a default for a missing
// index.
QVariant FirstPicked(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
}

// The current value goes in through KeyValue and the choice comes back in the same field. A null
// id means that nothing was chosen, so callers test isNull and leave the old value as it is.
TObjectID PickId(TDMSession *session, int book, const QVariant &current = QVariant())
{
    TSelectParams params;
    params.Session = session;
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = current;
    if (!SelectFromReferenceBook(book, params))
        return TObjectID();
    return IDFromValue(FirstPicked(params.KeyValue));
}

} // namespace

// --- building ---

TFormTmcDocInDlg::TFormTmcDocInDlg(QWidget *owner) : TFormFlowDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Поступление ТМЦ"));
    ListController().SetObjectClass(&TpdTmcDoc::Class());
    // Groups and columns are built here, in the base constructor, because the derived constructors
    // run afterwards and look them up by name to hide or rename them.
    BuildHead();
    BuildLineColumns();

    auto *insertList = new QAction(QStringLiteral("Добавить списком"), this);
    insertList->setObjectName(QStringLiteral("aInsert1"));
    insertList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    insertList->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A Qt action's shortcut works only once the action is added to a widget. With the context set
    // above, it fires while the focus is on the card or on one of its children.
    addAction(insertList);
    connect(insertList, &QAction::triggered, this, [this] { Guarded([this] { InsertListExecute(); }); });

    AddTmcMarkedAction(this, [this] { Guarded([this] { ToggleMarkedExecute(); }); });

    TPDListDataset *lines = ListController().Dataset();
    CheckTmcLineBeforePost(lines, [this] { CheckLinePost(); });
    // The old handler is captured before the new one is assigned, so previous is the handler set
    // earlier and still runs first. Assigning without it would drop the behaviour the base card
    // relies on.
    lines->AfterPost = [this, previous = lines->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        TpdTmcDocDetail *line = CurrentLine();
        Guarded([this, line] {
            // The kind's own step comes first because it may call PostToOborot; the lock is then
            // read from the state the document has after that.
            AfterLinePost(line);
            ApplyHeadLock();
        });
    };
    if (TqrbDBButtonEdit *currency = CurrencyCodeEdit()) {
        currency->SetSelectFieldRefresh(QStringLiteral("CurrencyID;Currency.Kod;Course"));
        // Which sum columns are shown depends on the document's currency, so the choice is made
        // again when the currency field is left.
        currency->OnExit() = [this](QObject *) { Guarded([this] { ShowCurrencyColumns(); }); };
    }
}

// The form layout installed here is what the row helpers below cast group->layout() to. A group
// with any other layout must not be passed to them.
QGroupBox *AddTmcHeadGroup(QWidget *panel, const QString &name, const QString &caption)
{
    auto *group = new QGroupBox(caption, panel);
    group->setObjectName(name);
    new QFormLayout(group);
    return group;
}

// The argument shown is the path of the displayed text, such as Org.Name, and idField is the
// identifier behind it, such as OrgId. ReferenceName and ResolveTypedName read both back from the
// editor, so the two must belong to the same reference.
TqrbDBButtonEdit *AddTmcHeadBookRow(TDataSet *head, QWidget *group, const QString &name, const QString &caption,
                                    const QString &shown, const QString &idField, int bookNum, int listNum)
{
    auto *editor = new TqrbDBButtonEdit(group);
    editor->setObjectName(name);
    editor->SelectTreeNum = bookNum;
    editor->SelectPDListNum = listNum;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(head);
    editor->SetDataField(shown);
    static_cast<QFormLayout *>(group->layout())->addRow(caption, editor);
    return editor;
}

TqrbDBEdit *AddTmcHeadTextRow(TDataSet *head, QWidget *group, const QString &name, const QString &caption,
                              const QString &field)
{
    auto *editor = new TqrbDBEdit(group);
    editor->setObjectName(name);
    editor->SetDataSource(head);
    editor->SetDataField(field);
    static_cast<QFormLayout *>(group->layout())->addRow(caption, editor);
    return editor;
}

QCheckBox *AddTmcHeadCheck(QWidget *group, const QString &name, const QString &caption,
                           const std::function<void(bool)> &clicked)
{
    auto *box = new QCheckBox(caption, group);
    box->setObjectName(name);
    static_cast<QFormLayout *>(group->layout())->addRow(QString(), box);
    // Connected to clicked and not to toggled: clicked comes only from the user, so the setChecked
    // calls in OpenEditing show the stored value without running the handler and marking the
    // document modified.
    QObject::connect(box, &QCheckBox::clicked, group, clicked);
    return box;
}

// The dialog owns the action and is also the context of the connection, so toggle is not called
// after the dialog is gone.
QAction *AddTmcMarkedAction(QWidget *dialog, const std::function<void()> &toggle)
{
    auto *marked = new QAction(QStringLiteral("aX"), dialog);
    marked->setObjectName(QStringLiteral("aX"));
    marked->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    marked->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dialog->addAction(marked);
    QObject::connect(marked, &QAction::triggered, dialog, toggle);
    return marked;
}

// The check objects to a line by throwing, as CheckLinePost does. The previous handler is captured
// while it is still in place and runs first, so repeated calls stack up instead of replacing each
// other.
void CheckTmcLineBeforePost(TPDListDataset *lines, const std::function<void()> &check)
{
    lines->BeforePost = [check, previous = lines->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        check();
    };
}

QGroupBox *TFormTmcDocInDlg::AddGroup(const QString &name, const QString &caption)
{
    QGroupBox *group = AddTmcHeadGroup(PanelHead(), name, caption);
    AddHeadRow(QString(), group);
    return group;
}

TqrbDBButtonEdit *TFormTmcDocInDlg::AddBookRow(QWidget *group, const QString &name, const QString &caption,
                                               const QString &shown, const QString &idField, int bookNum, int listNum)
{
    return AddTmcHeadBookRow(DatasetHead(), group, name, caption, shown, idField, bookNum, listNum);
}

TqrbDBEdit *TFormTmcDocInDlg::AddTextRow(QWidget *group, const QString &name, const QString &caption,
                                         const QString &field, bool readOnly)
{
    TqrbDBEdit *editor = AddTmcHeadTextRow(DatasetHead(), group, name, caption, field);
    editor->SetReadOnly(readOnly);
    return editor;
}

QCheckBox *TFormTmcDocInDlg::AddCheck(QWidget *group, const QString &name, const QString &caption, const QString &field)
{
    return AddTmcHeadCheck(group, name, caption, [this, field](bool on) {
        Guarded([this, field, on] {
            TpdTmcDoc *doc = TmcDoc();
            if (!doc)
                return;
            // The field's name decides the stored form: names beginning with SubRep take the
            // letters T and F, the others take 1 and 0. Ticking SubRepSrc therefore writes "T",
            // while ticking X writes 1.
            if (field.startsWith(QLatin1String("SubRep")))
                SetPropValueByPath(doc, field, on ? QStringLiteral("T") : QStringLiteral("F"));
            else
                SetPropValueByPath(doc, field, on ? 1 : 0);
            MarkModified();
        });
    });
}

// The group names serve as keys. Derived cards hide and retitle groups by them, and
// CheckHeadFilled uses gbSrc and gbTgt to decide which holders are required, so a renamed group
// must be changed there too.
void TFormTmcDocInDlg::BuildHead()
{
    QGroupBox *org = AddGroup(QStringLiteral("gbOrg"), QStringLiteral("Поставщик"));
    m_org = AddBookRow(org, QStringLiteral("edOrg"), QString(), QStringLiteral("Org.Name"), QStringLiteral("OrgId"),
                       BookOrg);

    QGroupBox *src = AddGroup(QStringLiteral("gbSrc"), QStringLiteral("Сдал"));
    m_pdrSrc = AddBookRow(src, QStringLiteral("edPdrSrc"), QStringLiteral("Подразделение"),
                          QStringLiteral("PdrSrc.Name"), QStringLiteral("PdrSrcId"), BookPdr);
    m_molSrc = AddBookRow(src, QStringLiteral("edMolSrc"), QStringLiteral("МОЛ"), QStringLiteral("MolSrc.Name"),
                          QStringLiteral("MolSrcId"), BookMol);
    m_subRepSrc = AddCheck(src, QStringLiteral("cbSubRepSrc"), QStringLiteral("Подотчет"), QStringLiteral("SubRepSrc"));

    QGroupBox *tgt = AddGroup(QStringLiteral("gbTgt"), QStringLiteral("Получил"));
    m_pdrTgt = AddBookRow(tgt, QStringLiteral("edPdrTgt"), QStringLiteral("Подразделение"),
                          QStringLiteral("PdrTgt.Name"), QStringLiteral("PdrTgtId"), BookPdr);
    m_molTgt = AddBookRow(tgt, QStringLiteral("edMolTgt"), QStringLiteral("МОЛ"), QStringLiteral("MolTgt.Name"),
                          QStringLiteral("MolTgtId"), BookMol);
    m_subRepTgt = AddCheck(tgt, QStringLiteral("cbSubRepTgt"), QStringLiteral("Подотчет"), QStringLiteral("SubRepTgt"));

    QGroupBox *contract = AddGroup(QStringLiteral("gbContract"), QStringLiteral("Основание"));
    TqrbDBButtonEdit *contractEdit =
        AddBookRow(contract, QStringLiteral("edContract"), QStringLiteral("(счет и пр.)"),
                   QStringLiteral("Contract.EnclosureOnlyInfo"), QStringLiteral("ContractId"), BookContract);
    if (!contractEdit->Buttons().isEmpty()) {
        QAction *button = contractEdit->Buttons().first();
        // Removes whatever the button was connected to, because this list needs a filter made from
        // the document. Without it, one click would run both the old handler and the one below.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] {
            Guarded([this] {
                TpdTmcDoc *doc = TmcDoc();
                if (!doc || GetEditMode() == emView)
                    return;
                TSelectParams params;
                params.Session = GetSession();
                params.KeyField = QStringLiteral("ID");
                // The filter is positional: organisation, name of the incoming flow process,
                // document date, currency and document number. The contract list reads the values
                // by place, so the order matters.
                params.FilterValue = QVariantList{IDValue(doc->OrgId()), doc->FlowProcessIn()->Name(),
                                                  doc->Dat().value(), IDValue(doc->CurrencyId()), doc->Num()};
                if (!SelectFromReferenceBook(BookContract, params))
                    return;
                const TObjectID id = IDFromValue(FirstPicked(params.KeyValue));
                if (id.isNull())
                    return;
                doc->SetContractId(id);
                MarkModified();
                // The editor takes its text from the document, so the new contract appears only
                // after the head is redrawn.
                ShowHead();
            });
        });
    }

    // The base card's currency row goes into its own group.
    QGroupBox *currency = AddGroup(QStringLiteral("gbCurrency"), QStringLiteral("Валюта документа"));
    // The editor belongs to the base card and the accessor is tested for null before use. Adding
    // it to this layout also moves it, since Qt makes the group its new parent.
    if (CurrencyCodeEdit())
        static_cast<QFormLayout *>(currency->layout())->addRow(QStringLiteral("Код"), CurrencyCodeEdit());
    if (CourseEdit()) {
        CourseEdit()->SetReadOnly(true);
        static_cast<QFormLayout *>(currency->layout())->addRow(QStringLiteral("Курс"), CourseEdit());
    }

    QGroupBox *rem = AddGroup(QStringLiteral("gbRem"), QStringLiteral("Примечание"));
    AddTextRow(rem, QStringLiteral("edRem"), QString(), QStringLiteral("Rem"));

    QGroupBox *written = AddGroup(QStringLiteral("gbWritten"), QStringLiteral("Документ выписан"));
    // The number and date editors are moved out of the base card's layout in the same way as the
    // currency.
    if (NumberEdit())
        static_cast<QFormLayout *>(written->layout())->addRow(QStringLiteral("№"), NumberEdit());
    if (DateEdit())
        static_cast<QFormLayout *>(written->layout())->addRow(QStringLiteral("Дата"), DateEdit());

    m_accounting = AddGroup(QStringLiteral("gbAccounting"), QStringLiteral("Бухгалтерия"));
    // These editors are also collected in m_closedEditable, the list by which KeepControlEditable
    // leaves them open after the document has left the InWork status. An editor that should stay
    // open then has to be added to this chain.
    m_closedEditable << AddBookRow(m_accounting, QStringLiteral("edBalanceArticle"), QStringLiteral("Д-т"),
                                   QStringLiteral("BalanceArticle.Kod"), QStringLiteral("BalanceArticleID"), BookLedger)
                     << AddBookRow(m_accounting, QStringLiteral("edBalanceArticleKt"), QStringLiteral("К-т"),
                                   QStringLiteral("BalanceArticleKt.Kod"), QStringLiteral("BalanceArticleKtID"),
                                   BookLedger)
                     << AddBookRow(m_accounting, QStringLiteral("edFinAnalytics"), QStringLiteral("Аналитика"),
                                   QStringLiteral("FinAnalytics.Name"), QStringLiteral("FinAnalyticsID"),
                                   BookFinAnalytics)
                     << AddTextRow(m_accounting, QStringLiteral("edDatWire"), QStringLiteral("Дата проводки"),
                                   QStringLiteral("DatWire"));

    QGroupBox *paid = AddGroup(QStringLiteral("gbPaid"), QStringLiteral("Оплачено"));
    AddTextRow(paid, QStringLiteral("edOpl"), QStringLiteral("Дата"), QStringLiteral("Opl"));

    QGroupBox *reg = AddGroup(QStringLiteral("gbReg"), QStringLiteral("Проведено"));
    AddTextRow(reg, QStringLiteral("edNumReg"), QStringLiteral("№"), QStringLiteral("NumReg"));
    m_datReg = AddTextRow(reg, QStringLiteral("edDatReg"), QStringLiteral("Дата"), QStringLiteral("DatReg"));
    m_x = AddCheck(reg, QStringLiteral("cbX"), QStringLiteral("X"), QStringLiteral("X"));
    // Stays out of sight until ToggleMarkedExecute, bound to Ctrl+Alt+P, shows it.
    m_x->setVisible(false);

    // Only these five editors accept a typed name; the other reference editors of the head have no
    // lookup when they are left.
    for (TqrbDBButtonEdit *edit : {m_org, m_pdrSrc, m_molSrc, m_pdrTgt, m_molTgt})
        edit->OnExit() = [this, edit](QObject *) { Guarded([this, edit] { ResolveTypedName(edit); }); };
    // The head's record has no fields of the referenced records: their
    // names are read from the document, and typed text is looked up, never
    // written into them.
    for (TqrbDBButtonEdit *edit : PanelHead()->findChildren<TqrbDBButtonEdit *>()) {
        // A dot in the field marks a path into a referenced record, such as Org.Name. The currency
        // editor is left out although it may have such a path, because its behaviour is set by the
        // base card.
        if (edit == CurrencyCodeEdit() || !edit->DataField().contains(QLatin1Char('.')))
            continue;
        edit->Core().TakeValue = nullptr;
        // A field found in the head's record takes precedence; when there is none, the text comes
        // from the document through ReferenceName.
        edit->Core().ShowValue = [this, edit](TField *field) {
            edit->setText(field ? field->AsString() : ReferenceName(edit));
        };
    }
}

QString TFormTmcDocInDlg::ReferenceName(TqrbDBButtonEdit *edit)
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return QString();
    try {
        // The identifier is tested first, because without it there is no record to take a name
        // from. This runs whenever the editor shows its value, so a path that cannot be read gives
        // an empty text instead of an error.
        if (IDFromValue(GetPropValueByPath(doc, edit->SelectFieldID())).isNull())
            return QString();
        return Variant::ToString(GetPropValueByPath(doc, edit->DataField()));
    } catch (const Exception &) {
        return QString();
    }
}

void TFormTmcDocInDlg::ResolveTypedName(TqrbDBButtonEdit *edit)
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc || GetEditMode() == emView || edit->ReadOnly())
        return;
    // The text is compared with the name already in the document, so merely passing through the
    // field looks nothing up. An emptied field leaves the stored reference unchanged.
    const QString typed = edit->text().trimmed();
    const QString idField = edit->SelectFieldID();
    const TObjectID current = IDFromValue(GetPropValueByPath(doc, idField));
    if (typed.isEmpty() || typed == ReferenceName(edit))
        return;
    // A person is looked up within the department of the same side.
    const bool person = edit == m_molSrc || edit == m_molTgt;
    // The department counts only for the two person editors: a name typed in edMolSrc is looked up
    // as {name, PdrSrcId} and one in edMolTgt as {name, PdrTgtId}. For organisations and
    // departments this value is unused and the bare name is sent.
    const TObjectID pdr = edit == m_molSrc ? doc->PdrSrcId() : doc->PdrTgtId();
    const QVariant value = person ? QVariant(QVariantList{typed, IDValue(pdr)}) : QVariant(typed);
    const TObjectID id = ResolveReferenceID(GetSession(), edit->SelectTreeNum, person ? MolNameList : NameList, value,
                                            current, QVariant(), false);
    // A name that leads to no record changes nothing in the document.
    if (id.isNull())
        return;
    SetPropValueByPath(doc, idField, IDValue(id));
    // Replaces the typed text with the name of the record found, which is why the identifier has
    // to be set before it.
    ShowHead();
    MarkModified();
}

void TFormTmcDocInDlg::BuildLineColumns()
{
    TGridView *grid = Grid();
    const auto column = [this, grid](const QString &caption, const QString &field, TGridColumnKind kind,
                                     bool visible = true) {
        const int index = AddDesignedColumn(caption, field);
        // A copy of the column's settings: changes to it reach the grid only through UpdateColumn,
        // so the kind and visibility are set first and stored together.
        TGridColumn value = grid->Column(index);
        value.Kind = kind;
        value.Visible = visible;
        grid->UpdateColumn(index, value);
        return index;
    };
    column(QStringLiteral("Наименование ТМЦ"), QStringLiteral("TmcFullName"), TGridColumnKind::Button);
    column(QStringLiteral("Ед."), QStringLiteral("Tmc.Ediz.NameShort"), TGridColumnKind::Text);
    const int kol = column(QStringLiteral("Кол."), QStringLiteral("Kol"), TGridColumnKind::Number);
    column(QStringLiteral("Цена"), QStringLiteral("PCost"), TGridColumnKind::Currency);
    const int sum = column(QStringLiteral("Сумма"), QStringLiteral("Psum"), TGridColumnKind::Currency);
    // This column and PSumTotalNde start hidden; ShowCurrencyColumns shows them for a document in
    // a foreign currency.
    column(QStringLiteral("Сум.к учёту"), QStringLiteral("PsumNde"), TGridColumnKind::Currency, false);
    column(QStringLiteral("Сумма учетная"), QStringLiteral("PValue"), TGridColumnKind::Currency, false);
    column(QStringLiteral("Сум.НДС"), QStringLiteral("PSumNDS"), TGridColumnKind::Currency);
    column(QStringLiteral("Ставка НДС"), QStringLiteral("RateNDS"), TGridColumnKind::Number);
    const int total = column(QStringLiteral("Сум. итого"), QStringLiteral("PSumTotal"), TGridColumnKind::Currency);
    column(QStringLiteral("Итого в НДЕ"), QStringLiteral("PSumTotalNde"), TGridColumnKind::Currency, false);
    column(QStringLiteral("Аналитика"), QStringLiteral("FinArticle.ShortName"), TGridColumnKind::Button, false);
    column(QStringLiteral("Д-т"), QStringLiteral("BalanceArticle.Kod"), TGridColumnKind::Button);
    grid->SetShowFooter(true);
    // The indices come from the calls that made the columns, so inserting another column above
    // does not move a total to the wrong one.
    for (int index : {kol, sum, total})
        grid->SetFooterSummary(index, TGridSummaryKind::Sum);
    connect(grid, &TGridView::columnButtonClicked, this,
            [this](int columnIndex, int) { Guarded([this, columnIndex] { LineButtonClicked(columnIndex); }); });
}

std::unique_ptr<TListBehaviour> TFormTmcDocInDlg::CreateBehaviour()
{
    // InsertLines and InsertListExecute cast the list's behaviour to TBehaviour without a check. A
    // derived card that returns its own behaviour must therefore derive it from this one.
    return std::make_unique<TBehaviour>(this);
}

// --- helpers ---

TpdTmcDoc *TFormTmcDocInDlg::TmcDoc() const
{
    // Null both when there is no document and when it is of another class, so callers test the
    // result before using it.
    return dynamic_cast<TpdTmcDoc *>(GetDocument());
}

TpdTmcDocDetail *TFormTmcDocInDlg::CurrentLine() const
{
    TPDListDataset *lines = ListController().Dataset();
    // Null when the dataset is closed or the list has no current object, since a dynamic_cast of a
    // null pointer is null.
    return lines->Active() ? dynamic_cast<TpdTmcDocDetail *>(lines->GetCurrentObject()) : nullptr;
}

QGroupBox *TFormTmcDocInDlg::Group(const QString &name) const
{
    return findChild<QGroupBox *>(name);
}

void TFormTmcDocInDlg::HideGroup(const QString &name)
{
    if (QGroupBox *group = Group(name))
        group->setVisible(false);
}

void TFormTmcDocInDlg::SetGroupCaption(const QString &name, const QString &caption)
{
    if (QGroupBox *group = Group(name))
        group->setTitle(caption);
}

void TFormTmcDocInDlg::ShowColumn(const QString &field, bool visible)
{
    ShowGridColumn(Grid(), field, visible);
}

void TFormTmcDocInDlg::SetColumnCaption(const QString &field, const QString &caption)
{
    // A field without a column gives a negative index and the call does nothing.
    const int index = Grid()->FindColumn(field);
    if (index < 0)
        return;
    TGridColumn value = Grid()->Column(index);
    value.Caption = caption;
    Grid()->UpdateColumn(index, value);
}

// --- opening ---

void TFormTmcDocInDlg::OpenEditing()
{
    TFormFlowDocCurDlg::OpenEditing();
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    // The lines come before ApplyHeadLock below, because the lock is decided from the lines held
    // by the document.
    LoadLines();
    m_accounting->setVisible(IsAccountant());
    // Only a new document gets defaults; a copied one keeps the values it was copied with.
    if (GetEditMode() == emAdd) {
        SetDefaults();
        // The defaults went straight into the document object and past the head's dataset, so the
        // dataset is put into editing and the head is redrawn to show them.
        if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
            DatasetHead()->Edit();
        ShowHead();
    }
    // The boxes are not bound to fields, so they are filled by hand, and after SetDefaults so that
    // they show the final values.
    m_subRepSrc->setChecked(doc->SubRepSrc() == QLatin1String("T"));
    m_subRepTgt->setChecked(doc->SubRepTgt() == QLatin1String("T"));
    m_x->setChecked(doc->X() == 1);
    if (m_xmov)
        m_xmov->setChecked(doc->Xmov() == 1);
    ApplyHeadLock();
    ApplyColumnCurrencies();
    ShowCurrencyColumns();
}

void TFormTmcDocInDlg::SetDefaults()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    doc->SetDatReg(GetDateWork());
    doc->SetCurrencyId(GetCurrencyId());
    const TObjectID mol = GetMolId();
    // Without a person of their own to offer, the defaults end with the date and the currency.
    if (mol.isNull())
        return;
    if (DefaultsToSource()) {
        // The person is set before the department, because the department is read from that
        // person's record. One already present in the document is kept.
        doc->SetMolSrcId(mol);
        if (doc->PdrSrcId().isNull())
            doc->SetPdrSrcId(doc->MolSrc()->PdrID());
    } else {
        doc->SetMolTgtId(mol);
        if (doc->PdrTgtId().isNull())
            doc->SetPdrTgtId(doc->MolTgt()->PdrID());
    }
}

void TFormTmcDocInDlg::LoadLines()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    TPDListDataset *lines = ListController().Dataset();
    // A line still being edited is posted first, so that its changes are in the document before
    // the lines are read again.
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    doc->ReloadLines();
    ListController().LoadList();
    PaintFixedLines();
}

bool TFormTmcDocInDlg::HeadLockedByLines()
{
    TpdTmcDoc *doc = TmcDoc();
    // A document that has no id is unsaved, so its lines cannot hold the head.
    if (!doc || !doc->HasID())
        return false;
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdTmcDocDetail *>(lines->GetItem(i));
        // One such line is enough. The flag is tested first, so IsLineUsed is asked only about
        // saved lines that are not fixed: if the second of three lines has IsFixed 1, the loop
        // ends there.
        if (line->IsFixed() == 1 || (line->HasID() && doc->IsLineUsed(line->GetID())))
            return true;
    }
    return false;
}

QList<QWidget *> TFormTmcDocInDlg::HeadLockControls() const
{
    // The currency editor may be null in this list; ApplyHeadLock passes over null entries.
    QList<QWidget *> controls{CurrencyCodeEdit(), m_pdrSrc, m_pdrTgt, m_molSrc, m_molTgt, m_subRepSrc, m_subRepTgt};
    // In a copy the registration date is kept out of the list, so the lock leaves it editable.
    if (GetEditMode() != emCopy)
        controls << m_datReg;
    return controls;
}

void TFormTmcDocInDlg::ApplyHeadLock()
{
    // In view mode the method must stop here, because with no locking line the loop below would
    // make the editors writable.
    if (GetEditMode() == emView)
        return;
    m_headLocked = HeadLockedByLines();
    for (QWidget *control : HeadLockControls()) {
        // Editors become read-only, while check boxes have no such state in Qt and are disabled
        // instead. The loop also works in reverse, opening the controls again once no line locks
        // the head.
        if (auto *editor = dynamic_cast<TqrbDBEdit *>(control))
            editor->SetReadOnly(m_headLocked);
        else if (control)
            control->setEnabled(!m_headLocked);
    }
    PaintFixedLines();
}

void TFormTmcDocInDlg::PaintFixedLines()
{
    TpdTmcDoc *doc = TmcDoc();
    const bool paint = doc && doc->ProcessStatusID() == FlowStatus::InWork && GetEditMode() != emView;
    TPDListDataset *lines = ListController().Dataset();
    // The callback keeps the value paint had when it was set, so a change of status or mode shows
    // only after this method runs again. The lines themselves are read at each call, and a row
    // outside the list gets an empty pair of colours.
    Grid()->SetRowColors([paint, lines](int row) -> QPair<QColor, QColor> {
        if (!paint || !lines->Active() || !lines->PDList() || row < 0 || row >= lines->PDList()->GetCount())
            return {};
        auto *line = dynamic_cast<TpdTmcDocDetail *>(lines->PDList()->GetItem(row));
        if (!line || line->IsFixed() != 1)
            return {};
        return {QApplication::palette().color(QPalette::ToolTipBase), QColor(Qt::blue)};
    });
}

bool TFormTmcDocInDlg::KeepControlEditable(const QString &controlName) const
{
    TpdTmcDoc *doc = TmcDoc();
    // False grants no exception here: while the document is in work, the ordinary editing rules
    // decide.
    if (!doc || doc->ProcessStatusID() == FlowStatus::InWork)
        return false;
    // The argument may be a column's field name or a control's object name. This one is the line
    // column, which LineButtonClicked asks about; the head editor for the same article is called
    // edBalanceArticle and is found in the loop below.
    if (controlName == QLatin1String("BalanceArticle.Kod"))
        return true;
    for (QWidget *control : m_closedEditable)
        if (control->objectName() == controlName)
            return true;
    return false;
}

void TFormTmcDocInDlg::ShowCurrencyColumns()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    // Foreign means different from the currency SetDefaults gives a new document. A document
    // without a currency is not treated as foreign.
    const bool foreign = !doc->CurrencyId().isNull() && doc->CurrencyId() != GetCurrencyId();
    ShowColumn(QStringLiteral("PsumNde"), foreign);
    ShowColumn(QStringLiteral("PSumTotalNde"), foreign);
}

void TFormTmcDocInDlg::ToggleMarkedExecute()
{
    m_x->setVisible(!m_x->isVisible());
    // Copies the state of the first box instead of flipping its own, so the two appear and
    // disappear together.
    if (m_xmov)
        m_xmov->setVisible(m_x->isVisible());
}

// --- saving ---

bool TFormTmcDocInDlg::ApplyChanges()
{
    TpdTmcDoc *doc = TmcDoc();
    if (doc) {
        // Thrown before anything is recalculated or saved, so a duplicate number leaves the stored
        // document as it was.
        if (doc->NumberExists(doc->Num(), doc->DatReg()))
            throw Exception(QStringLiteral("Номер документа должен быть уникален"));
        // The totals and BeforeSave come ahead of the base call, so that what is saved carries the
        // new values.
        doc->RecalcTotals();
        doc->BeforeSave();
    }
    return TFormFlowDocCurDlg::ApplyChanges();
}

// --- lines ---

void TFormTmcDocInDlg::CheckHeadFilled()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    // Asks isHidden and not isVisible: a group the card itself hid is hidden, while one whose
    // window is merely not on screen yet still counts as shown.
    const auto shown = [this](const QString &name) {
        QGroupBox *group = Group(name);
        return group && !group->isHidden();
    };
    // A holder is required only on the sides the card shows. The write-off card hides gbTgt, so it
    // needs MolSrcId but can be filled in without MolTgtId.
    if (doc->Dat().value() <= 0 || doc->CurrencyId().isNull() ||
        (shown(QStringLiteral("gbTgt")) && doc->MolTgtId().isNull()) ||
        (shown(QStringLiteral("gbSrc")) && doc->MolSrcId().isNull()))
        throw Exception(QStringLiteral("Не заполнена шапка документа !"));
}

QString TFormTmcDocInDlg::UsedLineText(TpdTmcDocDetail *line) const
{
    return QStringLiteral("По линии ") + line->TmcFullName() + QStringLiteral(" существуют обороты !");
}

void TFormTmcDocInDlg::CheckLineDeletable(TpdTmcDocDetail *line)
{
    TpdTmcDoc *doc = TmcDoc();
    // A line without an id has not been saved, so there is nothing to look up and it may go.
    if (!doc || !line || !line->HasID())
        return;
    const QString text = UsedLineText(line);
    // An override of UsedLineText that returns an empty text switches this check off for its kind.
    if (!text.isEmpty() && doc->IsLineUsed(line->GetID()))
        throw Exception(text);
}

void TFormTmcDocInDlg::CheckLinePost()
{
    TpdTmcDocDetail *line = CurrentLine();
    if (line && line->TmcId().isNull())
        throw Exception(QStringLiteral("Строка не заполнена"));
}

void TFormTmcDocInDlg::AfterLinePost(TpdTmcDocDetail *line)
{
    // A hook for the kinds: the move and write-off cards call PostToOborot in it. It runs after a
    // line is posted in the grid and after each lot that PickStockLots adds, so overrides must
    // work in both cases.
    Q_UNUSED(line);
}

bool TFormTmcDocInDlg::RefuseFixedLineEdit()
{
    TpdTmcDocDetail *line = CurrentLine();
    // Only a fixed line is refused, and then the message has already been shown and the caller
    // should just stop. With no current line nothing is refused.
    if (!line || line->IsFixed() != 1)
        return false;
    ShowMsg(QStringLiteral("По линии ") + line->TmcFullName() + QStringLiteral(" было движение"));
    return true;
}

void TFormTmcDocInDlg::InsertLines()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // Lines carry the document's id, so a new document is saved before it gets its first line.
    if (!doc->HasID())
        doc->SaveKeepingModified();
    CheckHeadFilled();
    // Kinds that work from stock take their lines from the card file and do not reach the blank
    // line below.
    if (PicksLots()) {
        PickStockLots(PickListNumber());
        return;
    }
    auto &behaviour = static_cast<TBehaviour &>(ListController().Behaviour());
    // PlainInsert is needed here, since InsertRecord(false) of the same behaviour calls this
    // method and would go round without end.
    behaviour.PlainInsert();
    TpdTmcDocDetail *line = CurrentLine();
    if (!line)
        return;
    if (NewLineRedirect() != 0)
        line->SetRedirect(NewLineRedirect());
    const TObjectID tmc = PickId(GetSession(), BookTmc);
    // If nothing was picked the blank line stays in the grid, and CheckLinePost refuses to post it
    // until it has goods.
    if (!tmc.isNull())
        line->SetTmcId(tmc);
}

void TFormTmcDocInDlg::InsertListExecute()
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // For kinds that pick lots the two insert commands lead to the same choice from stock.
    if (PicksLots()) {
        InsertLines();
        return;
    }
    if (!doc->HasID())
        doc->SaveKeepingModified();
    CheckHeadFilled();
    static_cast<TBehaviour &>(ListController().Behaviour()).PlainInsert();
    if (TpdTmcDocDetail *line = CurrentLine()) {
        // Unlike InsertLines, this opens no picker: the line is prepared with the article and the
        // document, and the goods are entered in the grid.
        line->SetFinArticleId(AnalyticsArticle());
        line->SetDocId(doc->GetID());
    }
}

TObjectID TFormTmcDocInDlg::AnalyticsArticle()
{
    TpdTmcDoc *doc = TmcDoc();
    // A null id, when the document has no analytics, leaves the line without an article.
    return doc && !doc->FinAnalyticsID().isNull() ? doc->FinAnalytics()->FinArticleID() : TObjectID();
}

void TFormTmcDocInDlg::PickStockLots(int listNumber)
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.Caption = QStringLiteral("Картотека ТМЦ по МОЛу");
    params.ListNumber = listNumber;
    params.MultiSelect = true;
    // The order of these names is the order in which the loop below reads the fields: 0 the lot, 1
    // the goods, 2 the chosen quantity, 3 the price, 4 the wear. Both places must be changed
    // together.
    params.KeyField = QStringLiteral("ID;TmcID;SelKol;PCostNDE;PWear");
    // The stock is that of the giving side at the registration date, and the document's own id is
    // passed so that its lots are left out.
    params.FilterValue = TFormTmcKartoteka::HolderFilter(doc->PdrSrcId(), doc->MolSrcId(), doc->DatReg(),
                                                         doc->SubRepSrc() == QLatin1String("T"), doc->GetID());
    if (!SelectFromReferenceBook(BookCardFile, params))
        return;
    // Both shapes end up alike: one lot {17, 5, 2, 10, 0} is wrapped into {{17, 5, 2, 10, 0}},
    // while {{17, ...}, {18, ...}} is taken as it is. An empty list passes through and adds no
    // lines.
    QVariantList chosen = params.KeyValue.toList();
    // One lot comes back as its fields, several as a list of them.
    if (!chosen.isEmpty() && chosen.first().typeId() != QMetaType::QVariantList)
        chosen = QVariantList{QVariant(chosen)};
    // New lines are appended to the document directly, past the dataset, so an edit under way is
    // posted before that.
    TPDListDataset *lines = ListController().Dataset();
    if (lines->Active() && lines->IsEditing())
        lines->Post();
    TObjectID last;
    for (const QVariant &row : chosen) {
        const QVariantList fields = row.toList();
        const TObjectID lot = IDFromValue(fields.value(0));
        if (lot.isNull())
            continue;
        auto *line = static_cast<TpdTmcDocDetail *>(doc->GetLines()->Append());
        line->SetDocId(doc->GetID());
        // The values are set after InitNew, so that they stand over whatever it puts into a new
        // line.
        line->InitNew();
        line->SetOborotId(lot);
        line->SetTmcId(IDFromValue(fields.value(1)));
        // The quantity is stored without its sign: a chosen -3 becomes 3.
        line->SetKol(std::fabs(fields.value(2).toDouble()));
        line->SetPCost(fields.value(3).toDouble());
        // Wear is kept as a whole number, and std::round takes halves away from zero: 12.5 becomes
        // 13.
        line->SetPWear(std::round(fields.value(4).toDouble()));
        line->SetFinArticleId(AnalyticsArticle());
        line->Save();
        // The id exists once the line is saved, and it is taken before AfterLinePost because the
        // write-off card may reload the lines there.
        last = line->GetID();
        AfterLinePost(line);
    }
    if (last.isNull())
        return;
    // The dataset does not know the appended lines yet, so the list is loaded again before the
    // last of them can be located. The cursor then moves along that row to the quantity, if the
    // column and the row are there.
    LoadLines();
    ListController().LocateID(IDToStr(last));
    ApplyHeadLock();
    const int kol = Grid()->FindColumn(QStringLiteral("Kol"));
    const QModelIndex current = Grid()->Table()->currentIndex();
    if (kol >= 0 && current.isValid())
        Grid()->Table()->setCurrentIndex(current.sibling(current.row(), kol));
}

void TFormTmcDocInDlg::LineButtonClicked(int columnIndex)
{
    TpdTmcDoc *doc = TmcDoc();
    TpdTmcDocDetail *line = CurrentLine();
    if (!doc || !line)
        return;
    const TGridColumn &column = Grid()->Column(columnIndex);
    // In view mode a button works only for a column KeepControlEditable lets through, such as
    // BalanceArticle.Kod once the document is no longer in work.
    if (GetEditMode() == emView && !KeepControlEditable(column.FieldName))
        return;
    // The book each button picks from and the line's identifier it fills.
    struct TPick
    {
        const char *shown;
        int book;
        const char *idField;
    };
    // A button column works only if it has a row here; for any other field the click is ignored.
    // The first name must match the column's field exactly.
    static const TPick picks[] = {
        {"TmcFullName", BookTmc, "TmcId"},
        {"TmcReasonWoffName", BookReason, "TmcReasonWoffId"},
        {"FinArticle.ShortName", BookFinArticle, "FinArticleId"},
        {"BalanceArticle.Kod", BookLedger, "BalanceArticleID"},
    };
    const auto pick = std::find_if(std::begin(picks), std::end(picks),
                                   [&](const TPick &p) { return column.FieldName == QLatin1String(p.shown); });
    if (pick == std::end(picks))
        return;
    // Only an analytics column the user can tab into picks an article.
    if (QLatin1String(pick->idField) == QLatin1String("FinArticleId") && !column.Focusable)
        return;
    const QString idField = QString::fromLatin1(pick->idField);
    // The line's present identifier is handed to the picker as its starting value, and a null
    // result leaves the line untouched.
    const TObjectID id = PickId(GetSession(), pick->book, GetPropValueByPath(line, idField));
    if (id.isNull())
        return;
    // Through the line's record, so that leaving the line posts the choice.
    TPDListDataset *lines = ListController().Dataset();
    if (!lines->IsEditing())
        lines->Edit();
    lines->FieldByName(idField)->SetAsVariant(IDValue(id));
}

void TFormTmcDocInDlg::TBehaviour::InsertRecord(bool copy)
{
    // Copying keeps the base behaviour; only a plain insert is sent to InsertLines, which may save
    // the document, check the head and open a picker.
    if (copy) {
        TFormFlowDocCurDlg::TBehaviour::InsertRecord(true);
        return;
    }
    m_card->InsertLines();
}

void TFormTmcDocInDlg::TBehaviour::EditRecord()
{
    // The refusal comes before the base call, so a fixed line does not enter editing by this
    // command.
    if (m_card->RefuseFixedLineEdit())
        return;
    TFormFlowDocCurDlg::TBehaviour::EditRecord();
}

void TFormTmcDocInDlg::TBehaviour::DeleteRecords()
{
    // Throws when the current line is already used, so the deletion below is not reached.
    m_card->CheckLineDeletable(m_card->CurrentLine());
    TFormFlowDocCurDlg::TBehaviour::DeleteRecords();
    // The deleted line may have been the one that held the head, so the lock is worked out again
    // and may be lifted.
    m_card->ApplyHeadLock();
}

// --- the kinds ---

TFormTmcDocInOrgDlg::TFormTmcDocInOrgDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    setWindowTitle(QStringLiteral("Поступление ТМЦ от организации"));
    // Goods come from the organisation: no holder gives them.
    HideGroup(QStringLiteral("gbSrc"));
    // When each line was paid; it is entered after the receipt is closed too.
    const int paid = AddDesignedColumn(QStringLiteral("Оплачено"), QStringLiteral("Opl"));
    TGridColumn column = Grid()->Column(paid);
    column.Kind = TGridColumnKind::Date;
    Grid()->UpdateColumn(paid, column);
}

bool TFormTmcDocInOrgDlg::KeepControlEditable(const QString &controlName) const
{
    if (TFormTmcDocInDlg::KeepControlEditable(controlName))
        return true;
    TpdTmcDoc *doc = TmcDoc();
    // This name is that of the line column. The head's own payment date is the editor edOpl, which
    // this test does not match.
    return doc && doc->ProcessStatusID() != FlowStatus::InWork && controlName == QLatin1String("Opl");
}

TFormTmcDocMoveDlg::TFormTmcDocMoveDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    setWindowTitle(QStringLiteral("Перемещение ТМЦ"));
    // gbSrc and gbTgt are not in this list, so CheckHeadFilled asks for both holders in a move.
    for (const char *group : {"gbOrg", "gbContract", "gbCurrency", "gbWritten", "gbPaid"})
        HideGroup(QString::fromLatin1(group));
    // Psum gives way to PSumMinus under the same caption, so only one column named "Сумма" is
    // seen, with a footer sum of its own.
    ShowColumn(QStringLiteral("Psum"), false);
    const int sum = AddDesignedColumn(QStringLiteral("Сумма"), QStringLiteral("PSumMinus"));
    Grid()->SetFooterSummary(sum, TGridSummaryKind::Sum);
    for (const char *field : {"PSumNDS", "RateNDS", "PSumTotal"})
        ShowColumn(QString::fromLatin1(field), false);
    if (QGroupBox *reg = Group(QStringLiteral("gbReg"))) {
        // Kinds not built on this card do not get this box, which is why the base card tests
        // m_xmov before using it.
        m_xmov = AddTmcHeadCheck(reg, QStringLiteral("cbXmov"), QStringLiteral("Xmov"), [this](bool on) {
            Guarded([this, on] {
                if (TpdTmcDoc *doc = TmcDoc()) {
                    doc->SetXmov(on ? 1 : 0);
                    MarkModified();
                }
            });
        });
        m_xmov->setVisible(false);
    }
}

QString TFormTmcDocMoveDlg::UsedLineText(TpdTmcDocDetail *) const
{
    return QStringLiteral("По линии существуют обороты !");
}

void TFormTmcDocMoveDlg::AfterLinePost(TpdTmcDocDetail *)
{
    // An exception from PostToOborot goes on to the caller here, while the write-off card catches
    // it and corrects the line.
    if (TpdTmcDoc *doc = TmcDoc())
        doc->PostToOborot(false);
}

TFormTmcDocWOffDlg::TFormTmcDocWOffDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    setWindowTitle(QStringLiteral("Списание ТМЦ"));
    // With gbTgt hidden, a write-off needs no receiver, but the giving person is still required.
    for (const char *group : {"gbOrg", "gbTgt", "gbContract", "gbCurrency", "gbPaid"})
        HideGroup(QString::fromLatin1(group));
    ShowColumn(QStringLiteral("Psum"), false);
    const int sum = AddDesignedColumn(QStringLiteral("Сумма"), QStringLiteral("PSumMinus"));
    Grid()->SetFooterSummary(sum, TGridSummaryKind::Sum);
    if (QGroupBox *reg = Group(QStringLiteral("gbReg"))) {
        // The box is not stored in the document: its state only chooses the list number in
        // PickListNumber.
        m_rounding = new QCheckBox(QStringLiteral("кор. округл."), reg);
        m_rounding->setObjectName(QStringLiteral("cbRounding"));
        m_rounding->setToolTip(QStringLiteral("Корректировка округлений"));
        static_cast<QFormLayout *>(reg->layout())->addRow(QString(), m_rounding);
    }
}

void TFormTmcDocWOffDlg::OpenEditing()
{
    TFormTmcDocInDlg::OpenEditing();
    // Only accountants see the box. For the others it is also cleared, so that a tick they cannot
    // see does not change the list they pick from.
    m_rounding->setVisible(IsAccountant());
    if (!IsAccountant())
        m_rounding->setChecked(false);
}

void TFormTmcDocWOffDlg::SetDefaults()
{
    // The base puts the working date into DatReg, so it has to run first; the document's own date
    // then replaces it.
    TFormTmcDocInDlg::SetDefaults();
    if (TpdTmcDoc *doc = TmcDoc())
        doc->SetDatReg(doc->Dat());
}

int TFormTmcDocWOffDlg::PickListNumber() const
{
    // 12 is klHolderChoose and 14 is klHolderEmptyChoose, the list that adds the empty lots still
    // carrying a value.
    return m_rounding && m_rounding->isChecked() ? 14 : 12;
}

bool TFormTmcDocWOffDlg::ApplyChanges()
{
    // The registration number follows the document number at every save, set before the base call
    // so that it is saved with the rest. Up to 15 significant digits are written without trailing
    // zeros: 125 gives "125".
    if (TpdTmcDoc *doc = TmcDoc())
        doc->SetNumReg(QString::number(doc->Num(), 'g', 15));
    return TFormTmcDocInDlg::ApplyChanges();
}

void TFormTmcDocWOffDlg::AfterLinePost(TpdTmcDocDetail *line)
{
    TpdTmcDoc *doc = TmcDoc();
    if (!doc || !line)
        return;
    try {
        // A failure here is taken as too little stock: the user is warned and the line's quantity
        // is set to zero below.
        doc->PostToOborot(false);
    } catch (const Exception &) {
        // The id and the name are read before LoadLines, since the line object may not outlive the
        // reload.
        const TObjectID id = line->GetID();
        const QString name = line->TmcId().isNull() ? QString() : line->Tmc()->ShortName();
        FormMessage(QStringLiteral("Внимание"), name + QStringLiteral(" нет в достаточном количестве."),
                    TMsgKind::Warning);
        LoadLines();
        if (!ListController().LocateID(IDToStr(id)))
            return;
        TPDListDataset *lines = ListController().Dataset();
        // The line is left in editing with zero quantity and sum. When the user posts it with
        // another quantity, AfterPost brings it back here and the stock is tried again.
        lines->Edit();
        if (TpdTmcDocDetail *current = CurrentLine()) {
            current->SetKol(0);
            current->SetPsum(0);
        }
    }
}

TFormTmcDocInDlgRedirect::TFormTmcDocInDlgRedirect(QWidget *owner) : TFormTmcDocInOrgDlg(owner)
{
    setWindowTitle(QStringLiteral("Внешний приход"));
}

TFormTmcDocInDlgRedirectByr::TFormTmcDocInDlgRedirectByr(QWidget *owner) : TFormTmcDocInDlgRedirect(owner)
{
    setWindowTitle(QStringLiteral("Поступление ТМС обратный расчет РБ"));
}

TFormTmcDocInMoveDlg::TFormTmcDocInMoveDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    // Only the line columns are hidden; the accounting group in the head keeps its own editors for
    // the articles.
    for (const char *field : {"PSumNDS", "RateNDS", "BalanceArticle.Kod"})
        ShowColumn(QString::fromLatin1(field), false);
}

TFormTmcDocMoveWearDlg::TFormTmcDocMoveWearDlg(QWidget *owner) : TFormTmcDocMoveDlg(owner)
{
    setWindowTitle(QStringLiteral("Подотчет"));
    // Adds to the move card the wear that PickStockLots copies from each chosen lot.
    AddDesignedColumn(QStringLiteral("Износ"), QStringLiteral("PWear"));
}

TFormTmcDocOutOrgDlg::TFormTmcDocOutOrgDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    setWindowTitle(QStringLiteral("Выбытие на организацию"));
    // The group still edits OrgId; only its meaning to the reader changes, from supplier to
    // recipient. Hiding gbTgt below also drops the demand for a receiving person.
    SetGroupCaption(QStringLiteral("gbOrg"), QStringLiteral("Получатель"));
    HideGroup(QStringLiteral("gbTgt"));
    SetColumnCaption(QStringLiteral("BalanceArticle.Kod"), QStringLiteral("К-т"));
}

TFormTmcDocRecalcDlg::TFormTmcDocRecalcDlg(QWidget *owner) : TFormTmcDocInDlg(owner)
{
    setWindowTitle(QStringLiteral("Переоценка ТМЦ"));
    for (const char *group : {"gbOrg", "gbTgt", "gbContract", "gbWritten"})
        HideGroup(QString::fromLatin1(group));
    SetColumnCaption(QStringLiteral("PCost"), QStringLiteral("Цена старая"));
    SetColumnCaption(QStringLiteral("Psum"), QStringLiteral("Сумма старая"));
    // The old price and sum are for reading only here. Both columns were made by BuildLineColumns,
    // so they are found by field name.
    for (const char *field : {"PCost", "Psum"}) {
        const int index = Grid()->FindColumn(QString::fromLatin1(field));
        TGridColumn value = Grid()->Column(index);
        value.ReadOnly = true;
        Grid()->UpdateColumn(index, value);
    }
}

void RegisterTmcDocDialogs()
{
    // The first class stands for the whole set: if it is registered, so are the others, and a
    // second call changes nothing. A new dialog belongs below this test together with the rest.
    if (FindDocDialogForm(QStringLiteral("TFormTmcDocInOrgDlg"), true))
        return;
    RegisterDocDialogForm(TFormTmcDocInOrgDlg::Class(), QStringLiteral("Тмс - поступление от организации"));
    RegisterDocDialogForm(TFormTmcDocMoveDlg::Class(), QStringLiteral("Тмс - премещение"));
    RegisterDocDialogForm(TFormTmcDocWOffDlg::Class(), QStringLiteral("Тмс - списание"));
    RegisterDocDialogForm(TFormTmcDocInDlgRedirect::Class(), QStringLiteral("Внешний приход"));
    RegisterDocDialogForm(TFormTmcDocInDlgRedirectByr::Class(), QStringLiteral("Внешний приход для РБ"));
    RegisterDocDialogForm(TFormTmcDocInMoveDlg::Class(), QStringLiteral("Тмс - приход от премещения"));
    RegisterDocDialogForm(TFormTmcDocMoveWearDlg::Class(), QStringLiteral("Тмс - в подотчет"));
    RegisterDocDialogForm(TFormTmcDocOutOrgDlg::Class(), QStringLiteral("Тмс - выбытие на организацию"));
    RegisterDocDialogForm(TFormTmcDocRecalcDlg::Class(), QStringLiteral("Тмс - переоценка"));
}
