/*
 * Shows and edits accounting statements whose lines are themselves entries: a journal, a statement
 * dialog, its correcting variant and a separate dialog that carries balances over. The dialogs
 * share free functions that build the columns, choose the tab stops and pick accounts, currencies
 * and analytics. In the statement dialog, dataset hooks tie a new line to its document, check its
 * analytics before a post and mark the document as changed. The columns have to be added before
 * the hooks that look up their fields. Registration adds the tree nodes and makes the forms known.
 */
#include "spravka_forms/wire_spravka_forms.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "entries_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list_settings.h"
#include "reference_pickers.h"
#include "spravka_forms/wire_spravka_print.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "wire/wire.h"
#include "wire/wire_spravka.h"

#include <QAction>
#include <QBoxLayout>
#include <QPushButton>
#include <QFormLayout>
#include <QGroupBox>

namespace {

constexpr int BookAccounts = 12002;
constexpr int BookCurrency = 6009;
constexpr int BookAnalytics = 1249;
constexpr int BookEmployes = 6039;
constexpr int Slots = TpdWire::Slots;

const QString CurrencyColumns[] = {QStringLiteral("Currency.Kod"), QStringLiteral("Kurs"), QStringLiteral("PSumNde")};

// Builds the path to a referenced record's name: debit position 1 gives "AnD1.Name", credit
// position 3 gives "AnK3.Name". AnalyticColumn compares against the same text to get from a column
// back to its side and position, so the format may change only here.
QString AnalyticName(bool debit, int slot)
{
    return QStringLiteral("An%1%2.Name").arg(debit ? QLatin1Char('D') : QLatin1Char('K')).arg(slot);
}

// Names the line's own identifier field, in lower case: debit position 2 is "ad2". A pick stores
// the chosen identifier there, while the grid shows the matching AnalyticName path.
QString AnalyticField(bool debit, int slot)
{
    return QStringLiteral("a%1%2").arg(debit ? QLatin1Char('d') : QLatin1Char('k')).arg(slot);
}

QString AnalyticCode(bool debit, int slot)
{
    return QStringLiteral("An%1%2.Kod").arg(debit ? QLatin1Char('D') : QLatin1Char('K')).arg(slot);
}

// A missing account counts as one without currency, so a line whose accounts are not filled yet
// can be tested as well.
bool IsCurrencyAccount(TpdWireBalanceArticle *account)
{
    return account && account->Curency() == QLatin1String("T");
}

TpdWire::TSide SideOf(bool debit)
{
    return debit ? TpdWire::Debit : TpdWire::Credit;
}

// Adds a designed column and answers its index.
using TAddColumn = std::function<int(const QString &caption, const QString &field)>;

// The entry columns of a line grid in their bands: date and description,
// both accounts, the sums, then the analytics (one band per position in a
// statement, one band for all in the carry-over). The referenced records'
// fields are declared on the lines so that the grid shows them.
void AddEntryColumns(TGridView *grid, TDataSet *lines, const TAddColumn &add, bool statement)
{
    QStringList paths;
    // Adds the column through the dialog, then adjusts a copy of its settings and writes that back
    // with UpdateColumn; without the write-back the band, kind and format would be lost. Names
    // with a dot lead into a referenced record and are gathered in paths for the declaration at
    // the end.
    const auto column = [&](const QString &caption, const QString &field, int band, TGridColumnKind kind,
                            bool readOnly = false, const QString &format = QString()) {
        const int index = add(caption, field);
        TGridColumn value = grid->Column(index);
        value.Band = band;
        value.Kind = kind;
        value.ReadOnly = readOnly;
        if (!format.isEmpty())
            value.Format = format;
        grid->UpdateColumn(index, value);
        if (field.contains(QLatin1Char('.')))
            paths << field;
    };
    // A band has to exist before its columns are added, because each column stores the index
    // returned here.
    const auto band = [grid](const QString &caption) {
        TGridBand value;
        value.Caption = caption;
        return grid->AddBand(value);
    };
    const QString sums = QStringLiteral(",0.00;-,0.00");
    const int head = band(QStringLiteral("Дата/ описание"));
    column(QStringLiteral("Дата"), QStringLiteral("Dat"), head, TGridColumnKind::Date);
    column(QStringLiteral("Описание"), QStringLiteral("Overview"), head, TGridColumnKind::Memo);
    const int accounts = band(QStringLiteral("Д-т/К-т"));
    column(QStringLiteral("Д-т"), QStringLiteral("Dt.Kod"), accounts, TGridColumnKind::Button);
    column(QStringLiteral("К-т"), QStringLiteral("Kt.Kod"), accounts, TGridColumnKind::Button);
    const int sum = band(QStringLiteral("Сумма"));
    column(QStringLiteral("Вал."), QStringLiteral("Currency.Kod"), sum, TGridColumnKind::Button);
    column(QStringLiteral("Курс"), QStringLiteral("Kurs"), sum, TGridColumnKind::Number);
    column(QStringLiteral("В валюте"), QStringLiteral("PsummCurr"), sum, TGridColumnKind::Currency, false, sums);
    column(QStringLiteral("В НДЕ"), QStringLiteral("PSumNde"), sum, TGridColumnKind::Currency, false, sums);
    if (statement) {
        // The description is read under each line as well, three lines of it.
        grid->SetPreviewColumn(grid->FindColumn(QStringLiteral("Overview")), 3);
        // Debit and credit stand side by side in the band of their position. Band 1 holds
        // AnD1.Name, AnD1.Kod, AnK1.Name and AnK1.Kod; from position 3 on, a band holds just the
        // two names.
        for (int slot = 1; slot <= Slots; ++slot) {
            const int analytics = band(QStringLiteral("Аналитика %1").arg(slot));
            for (bool debit : {true, false}) {
                column(debit ? QStringLiteral("Дебет") : QStringLiteral("Кредит"), AnalyticName(debit, slot), analytics,
                       TGridColumnKind::Button);
                if (slot <= 2)
                    column(QStringLiteral("Код"), AnalyticCode(debit, slot), analytics, TGridColumnKind::Text, true);
            }
        }
    } else {
        // One band takes the whole debit side first and then the whole credit side, without code
        // columns.
        const int analytics = band(QStringLiteral("Аналитики"));
        for (bool debit : {true, false})
            for (int slot = 1; slot <= Slots; ++slot)
                column(
                    QStringLiteral("Аналитика %1-%2").arg(debit ? QStringLiteral("Д") : QStringLiteral("К")).arg(slot),
                    AnalyticName(debit, slot), analytics, TGridColumnKind::Button);
    }
    // Has to follow the last column, since paths is complete only then. Plain fields of the line,
    // such as Dat or Kurs, are not in it.
    DeclareListFields(lines, &TpdWire::staticMetaObject, paths);
}

// Column returns a copy, so the change takes effect through UpdateColumn. A field without a column
// is skipped, which lets callers name columns without checking that the grid has them.
void SetGridColumnTabbed(TGridView *grid, const QString &field, bool on)
{
    const int index = grid->FindColumn(field);
    if (index < 0)
        return;
    TGridColumn column = grid->Column(index);
    column.Focusable = on;
    grid->UpdateColumn(index, column);
}

bool GridColumnTabbed(const TGridView *grid, const QString &field)
{
    const int index = grid->FindColumn(field);
    return index >= 0 && grid->Column(index).Focusable;
}

// The Tab key reaches an analytic column as the dialog decides, and the
// currency, rate and national sum only on a line with a currency account.
void ApplyEntryTabs(TGridView *grid, TpdWire *line, const std::function<bool(bool debit, int slot)> &analytic)
{
    // The settings belong to the grid's columns, not to its rows, so they describe one line at a
    // time and have to be applied again whenever the current line or its accounts change.
    for (bool debit : {true, false})
        for (int slot = 1; slot <= Slots; ++slot)
            SetGridColumnTabbed(grid, AnalyticName(debit, slot), analytic(debit, slot));
    // One currency account is enough: with "T" on the debit account and something else on the
    // credit account, the three currency columns are reachable. PsummCurr is not among them and
    // keeps the setting it has.
    const bool currency = IsCurrencyAccount(line->Dt()) || IsCurrencyAccount(line->Kt());
    for (const QString &field : CurrencyColumns)
        SetGridColumnTabbed(grid, field, currency);
}

// The side and position of an analytic column; false for other columns.
bool AnalyticColumn(const QString &field, bool &debit, int &slot)
{
    // Compares with the name paths alone, so a code column such as AnD1.Kod is not recognised. On
    // false, debit and slot keep the values the caller gave them.
    for (bool side : {true, false}) {
        for (int n = 1; n <= Slots; ++n) {
            if (field == AnalyticName(side, n)) {
                debit = side;
                slot = n;
                return true;
            }
        }
    }
    return false;
}

// What a line grid's button picks: an account of node 12002 (then
// afterAccount), a currency of node 6009, or an analytic value of node 1249
// from list analyticList, filtered by what filter makes of the side's
// account and the position.
void PickEntryColumn(TDMSession *session, TDataSet *lines, TpdWire *line, const QString &field,
                     const std::function<void()> &afterAccount, int analyticList,
                     const std::function<QVariant(TpdWireBalanceArticle *account, int slot)> &filter)
{
    if (field == QLatin1String("Dt.Kod") || field == QLatin1String("Kt.Kod")) {
        // The first letter tells the sides apart: "Dt.Kod" stores into dtID, "Kt.Kod" into ktID.
        const bool debit = field.startsWith(QLatin1Char('D'));
        PickReferenceValue(session, lines, BookAccounts, debit ? QStringLiteral("dtID") : QStringLiteral("ktID"), field,
                           0, QString(), QString(), false);
        // Runs once the picker has returned, whether or not an account was chosen, so the callback
        // has to cope with an account that is unchanged or still empty.
        afterAccount();
        return;
    }
    if (field == QLatin1String("Currency.Kod")) {
        PickReferenceValue(session, lines, BookCurrency, QStringLiteral("CurrencyId"), field, 0, QString(), QString(),
                           false);
        return;
    }
    // These are placeholders until AnalyticColumn fills them. Columns that it does not know, such
    // as the read-only codes, end here without a picker.
    bool debit = true;
    int slot = 0;
    if (!AnalyticColumn(field, debit, slot))
        return;
    // The filter is computed at the click from the account on the same side, so a changed account
    // already counts for the next pick. For debit position 2 the identifier goes to ad2 and the
    // shown text is that of AnD2.Name.
    PickReferenceValueFiltered(session, lines, BookAnalytics, AnalyticField(debit, slot), field, analyticList,
                               filter(line->Account(SideOf(debit)), slot), QString(), false);
}

} // namespace

// --- the journal ---

class TFormWireSpravkaDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // List number 1, which the form's constructor selects, is built here from the journal's
    // current filter and restricted to the statement class. Other numbers go to the base
    // behaviour.
    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 1)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        return TpdFlowDocDatNumList::CreateByWhere(List().Session(), WhereCondition(), TpdWireSpravkaDoc::Class());
    }
};

// The object class, list class and list number belong together: number 1 leads to
// TBehaviour::CreateNumberedList, which creates the same list class as the one set here. Captions
// hold Cyrillic text and are read as UTF-8, while the field names are plain Latin.
TFormWireSpravkaDoc::TFormWireSpravkaDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Справка"));
    ListController().SetObjectClass(&TpdWireSpravkaDoc::Class());
    ListController().SetListClass(&TpdFlowDocDatNumList::Class());
    ListController().ListNumber = 1;
    for (const auto &[caption, field] : {std::pair{"Дата", "Dat"},
                                         {"Номер", "Num"},
                                         {"Инфо", "Info"},
                                         {"Владелец", "Owner"},
                                         {"Время модификации", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

std::unique_ptr<TListBehaviour> TFormWireSpravkaDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The three entry actions are hidden after the base class has shown the form. The lines of a
// statement are TpdWire entries already. An action that the form does not have is passed over.
void TFormWireSpravkaDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    for (const char *name : {"btMakeEntries", "btDeleteEntries", "btShowEntries"})
        if (QAction *item = Action(QString::fromLatin1(name)))
            item->setVisible(false);
}

// --- the statement dialog ---

TWireSpravkaDocDlg::TWireSpravkaDocDlg(QWidget *owner) : TFormFlowDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Справка "));
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();
    auto *info = new TqrbDBEdit(panel);
    info->setObjectName(QStringLiteral("edInfo"));
    info->SetDataSource(head);
    info->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), info);
    auto *journalOrder = new TqrbDBEdit(panel);
    journalOrder->setObjectName(QStringLiteral("edJournalOrder"));
    journalOrder->SetDataSource(head);
    journalOrder->SetDataField(QStringLiteral("JournalOrder"));
    AddHeadRow(QStringLiteral("Ж/О"), journalOrder);
    // The field shows the person's name, but a pick from node 6039 stores the identifier in MolId
    // and then refreshes Mol.Name from it.
    m_mol = new TqrbDBButtonEdit(panel);
    m_mol->setObjectName(QStringLiteral("edMol"));
    m_mol->SelectTreeNum = BookEmployes;
    m_mol->SetSelectFieldID(QStringLiteral("MolId"));
    m_mol->SetSelectFieldRefresh(QStringLiteral("Mol.Name"));
    m_mol->SetDataSource(head);
    m_mol->SetDataField(QStringLiteral("Mol.Name"));
    AddHeadRow(QStringLiteral("МОЛ"), m_mol);
    // The columns come before both hook methods: HookTypedFields looks up fields such as Dt.Kod
    // and AnD1.Name, which AddEntryColumns declares on the lines. The last argument selects the
    // statement layout with one band per analytic position.
    AddEntryColumns(
        Grid(), ListController().Dataset(),
        [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); }, true);
    HookLines();
    HookTypedFields();
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        // The signal carries a column index, which is turned into a field name at once, so
        // PickColumn does not depend on the order of the columns.
        const QString field = Grid()->Column(column).FieldName;
        Guarded([this, field] { PickColumn(field); });
    });
}

// Each lambda keeps a copy of the handler it replaces and runs it first, so what the base class
// installed stays in force. Assigning a handler without this chaining would drop the base
// behaviour. Handlers tolerate a missing document or line, because the dataset can raise events
// while the dialog has neither.
void TWireSpravkaDocDlg::HookLines()
{
    TDataSet *lines = ListController().Dataset();
    lines->OnNewRecord = [this, previous = lines->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        TpdWireSpravkaDoc *doc = Statement();
        TpdWire *line = CurrentLine();
        if (!doc || !line)
            return;
        // Ties the new entry to its statement and gives it the statement's date and process.
        line->SetSpravkaDocId(doc->GetID());
        line->SetDat(doc->Dat());
        line->SetFlowProcessInID(doc->FlowProcessInID());
        UpdateLineColumns();
    };
    lines->AfterInsert = [this, previous = lines->AfterInsert](TDataSet *data) {
        if (previous)
            previous(data);
        // The statement's note becomes the line's first description. It is a starting value that
        // can be edited on the line; a later change of the note does not reach lines that already
        // exist.
        if (TpdWire *line = CurrentLine(); line && Statement())
            line->SetOverview(Statement()->Info());
    };
    lines->BeforePost = [this, previous = lines->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
        // The exception stops the post, so a line with an unfilled analytic does not get through,
        // and the document is not marked as changed for it.
        if (TpdWire *line = CurrentLine(); line && !AnalyticsFilled(line))
            throw Exception(QStringLiteral("Не заполнены аналитики !"));
        if (TpdWireSpravkaDoc *doc = Statement())
            doc->SetModified(true);
    };
    lines->AfterDelete = [this, previous = lines->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdWireSpravkaDoc *doc = Statement())
            doc->SetModified(true);
    };
    // Another line may have other accounts and analytics, so the tab stops are worked out again on
    // every scroll.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        UpdateLineColumns();
    });
}

// Typed text is not stored as it stands. The handler looks the record up and sets its identifier
// on the line, and the shown code or name follows from that reference. Accounts are found by code,
// analytics of positions 1 and 2 by name; the remaining positions get no handler here. In a
// read-only dialog the text is dropped.
void TWireSpravkaDocDlg::HookTypedFields()
{
    TDataSet *lines = ListController().Dataset();
    for (bool debit : {true, false}) {
        lines->FieldByName(debit ? QStringLiteral("Dt.Kod") : QStringLiteral("Kt.Kod"))->OnSetText =
            [this, debit](TField *, const QString &text) {
                if (IsReadOnly())
                    return;
                SetAccountCode(CurrentLine(), debit, text);
                UpdateLineColumns();
            };
        for (int slot = 1; slot <= 2; ++slot)
            lines->FieldByName(AnalyticName(debit, slot))->OnSetText = [this, debit, slot](TField *,
                                                                                           const QString &text) {
                if (IsReadOnly())
                    return;
                SetAnalyticName(CurrentLine(), debit, slot, text);
                UpdateLineColumns();
            };
    }
}

// Null while no document is open or when it is of another class, so callers test the result.
TpdWireSpravkaDoc *TWireSpravkaDocDlg::Statement() const
{
    return dynamic_cast<TpdWireSpravkaDoc *>(GetDocument());
}

// Null when the dataset is closed, has no current object or holds something other than an entry.
// The pointer stands for the row that is current now, so it is fetched anew in each handler
// instead of being kept.
TpdWire *TWireSpravkaDocDlg::CurrentLine() const
{
    auto *rows = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    return rows && rows->Active() ? dynamic_cast<TpdWire *>(rows->GetCurrentObject()) : nullptr;
}

// The base class opens the document first, since Statement has nothing to return before that. The
// process and type editors are then hidden, if they were created at all.
void TWireSpravkaDocDlg::OpenEditing()
{
    TFormFlowDocNumDatDlg::OpenEditing();
    if (ProcessEdit())
        ProcessEdit()->setVisible(false);
    if (TypeEdit())
        TypeEdit()->setVisible(false);
    TpdWireSpravkaDoc *doc = Statement();
    if (!doc)
        return;
    // A new statement takes its responsible person from the session, or none if GetMol finds
    // nobody. Existing statements keep theirs. The value is set on the document directly, so
    // ShowHead has to come afterwards to bring it to the editors.
    if (GetEditMode() == emAdd) {
        TPDObject *mol = GetMol(GetSession());
        doc->SetMolId(mol ? mol->GetID() : TObjectID());
    }
    ShowHead();
    UpdateLineColumns();
}

// Waits until both accounts are known, because either of them can make the line a currency line.
// If neither has the "T" mark, the line gets the currency from GetCurrencyId; if one or both have
// it, the line's own default currency. With one account still missing, the currency stays as it
// was.
void TWireSpravkaDocDlg::ApplyAccountCurrency(TpdWire *line)
{
    if (!line || line->dtID().isNull() || line->ktID().isNull())
        return;
    if (!IsCurrencyAccount(line->Dt()) && !IsCurrencyAccount(line->Kt()))
        line->SetCurrencyId(GetCurrencyId());
    else
        line->SetCurrencyId(line->GetDefaultCurrencyId());
    UpdateLineColumns();
}

// Takes the first account found under the code; further matches are ignored. An unknown code
// clears that side of the line, and ApplyAccountCurrency then leaves the currency alone because an
// account is missing. The identifier is copied out of the list, which TFWPtr releases at the end
// of the method.
void TWireSpravkaDocDlg::SetAccountCode(TpdWire *line, bool debit, const QString &code)
{
    if (!line)
        return;
    TFWPtr<TpdBalanceArticleList> found(
        TpdBalanceArticleList::CreateByKod(line, code.trimmed(), &TpdWireBalanceArticle::Class()));
    const TObjectID id = found->GetCount() > 0 ? found->Item(0)->GetID() : TObjectID();
    if (debit)
        line->SetdtID(id);
    else
        line->SetktID(id);
    ApplyAccountCurrency(line);
}

void TWireSpravkaDocDlg::SetAnalyticName(TpdWire *line, bool debit, int slot, const QString &name)
{
    const QString typed = name.trimmed();
    // An emptied text keeps the value: an empty analytic would pass for a
    // filled one.
    if (!line || typed.isEmpty())
        return;
    // The account on the same side decides which book the name is looked up in: its identifier and
    // table name for this position go into the search. Without an account the search gets a null
    // identifier and no table name.
    const TpdWire::TSide side = SideOf(debit);
    TpdWireBalanceArticle *account = line->Account(side);
    const TObjectID book = account ? account->AnID(slot) : TObjectID();
    TpdWireNsi *record = account ? account->An(slot) : nullptr;
    const TObjectID current = line->Analytic(side, slot);
    // The search runs on list 5 of the analytics node, whereas the picker in PickColumn uses list
    // 2. The value already on the line is passed along, and the answer replaces it.
    const TObjectID found = ResolveReferenceID(
        GetSession(), BookAnalytics, 5, QVariantList{typed, book.toDouble(), record ? record->TableName() : QString()},
        current, QVariant(), false);
    line->SetAnalytic(side, slot, found);
}

// A position without an identifier is unused and passes. One that has an identifier must point to
// a record with a parent; a record at the top of its tree counts as unfilled. So a line with a
// proper value at debit 1 and nothing elsewhere passes, but adding a parentless record at credit 1
// makes it fail. Every used position loads its record. The carry-over dialog applies the same test
// when it saves.
bool TWireSpravkaDocDlg::AnalyticsFilled(TpdWire *line)
{
    for (TpdWire::TSide side : {TpdWire::Debit, TpdWire::Credit}) {
        for (int slot = 1; slot <= Slots; ++slot) {
            const TObjectID id = line->Analytic(side, slot);
            if (id.isNull())
                continue;
            TFWPtr<TpdWireNsi> value(TPDObject::CreateById<TpdWireNsi>(line, id));
            if (value->ParentId().isNull())
                return false;
        }
    }
    return true;
}

// A position is a tab stop once it holds an identifier on its own side, even one that
// AnalyticsFilled still rejects, so the user can get there and complete it. The line must not be
// null.
bool TWireSpravkaDocDlg::AnalyticTabbed(TpdWire *line, bool debit, int slot) const
{
    return !line->Analytic(debit ? TpdWire::Debit : TpdWire::Credit, slot).isNull();
}

void TWireSpravkaDocDlg::SetColumnTabbed(const QString &field, bool on)
{
    SetGridColumnTabbed(Grid(), field, on);
}

// Also false for a field that has no column in the grid.
bool TWireSpravkaDocDlg::ColumnTabbed(const QString &field) const
{
    return GridColumnTabbed(Grid(), field);
}

// Called after scrolling, typing and opening, because the tab stops depend on the current line.
// With no current line, as in an empty statement, the columns keep their last settings and the
// read-only state is not set again.
void TWireSpravkaDocDlg::UpdateLineColumns()
{
    TpdWire *line = CurrentLine();
    if (!line)
        return;
    ApplyEntryTabs(Grid(), line, [this, line](bool debit, int slot) { return AnalyticTabbed(line, debit, slot); });
    SetCxGridReadOnly(IsReadOnly());
}

// A click on a column button does nothing in a read-only dialog or without a line. After an
// account has been picked, the line's currency is worked out again, just as after a typed code.
void TWireSpravkaDocDlg::PickColumn(const QString &field)
{
    TpdWire *line = CurrentLine();
    if (!line || IsReadOnly())
        return;
    PickEntryColumn(
        GetSession(), ListController().Dataset(), line, field, [this, line] { ApplyAccountCurrency(line); }, 2,
        [](TpdWireBalanceArticle *account, int slot) {
            // List 2 expects two filter values, the book's identifier and its table name. An
            // account whose position 1 refers to book 345 in table T gives [345, T]; a side
            // without an account gives a null identifier and an empty name.
            TpdWireNsi *book = account ? account->An(slot) : nullptr;
            return QVariant(QVariantList{(account ? account->AnID(slot) : TObjectID()).toDouble(),
                                         book ? book->TableName() : QString()});
        });
}

// --- the correcting statement ---

TWireSpravkaDocDlg2::TWireSpravkaDocDlg2(QWidget *owner) : TWireSpravkaDocDlg(owner)
{
    setWindowTitle(QStringLiteral("Справка-корректировка"));
    // The base constructor has already built the head rows, the columns and the hooks, so this one
    // just adds a further row to the same head.
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();
    auto *group = new QGroupBox(QStringLiteral("По счету *        Валюта"), panel);
    auto *layout = new QHBoxLayout(group);
    auto *account = new TqrbDBButtonEdit(group);
    account->setObjectName(QStringLiteral("edBalanceArticle"));
    // In a Qt input mask, # accepts a digit or a sign and may be left blank, while the dot is
    // fixed: up to two characters before it and up to three after it.
    account->setInputMask(QStringLiteral("##.###"));
    account->SelectTreeNum = BookAccounts;
    account->SetSelectFieldID(QStringLiteral("BalanceArticleID"));
    account->SetSelectFieldRefresh(QStringLiteral("BalanceArticle.Kod"));
    account->SetDataSource(head);
    account->SetDataField(QStringLiteral("BalanceArticle.Kod"));
    auto *currency = new TqrbDBButtonEdit(group);
    currency->setObjectName(QStringLiteral("edCurrency"));
    currency->SelectTreeNum = BookCurrency;
    currency->SetSelectFieldID(QStringLiteral("CurrencyID"));
    currency->SetSelectFieldRefresh(QStringLiteral("Currency.Kod"));
    currency->SetDataSource(head);
    currency->SetDataField(QStringLiteral("Currency.Kod"));
    m_load = new QPushButton(QStringLiteral("Сформировать"), group);
    m_load->setObjectName(QStringLiteral("bLoadLines"));
    layout->addWidget(account);
    layout->addWidget(currency);
    layout->addWidget(m_load);
    AddHeadRow(QString(), group);
    connect(m_load, &QPushButton::clicked, this, [this] { Guarded([this] { LoadLinesClick(); }); });
}

// Looks at both sides and ignores which one was asked for. The lines made by LoadLinesClick have
// the same account on debit and credit, so a position used on one side has to be reachable on the
// other too. With debit 2 filled and credit 2 empty, both columns are tab stops.
bool TWireSpravkaDocDlg2::AnalyticTabbed(TpdWire *line, bool, int slot) const
{
    return !line->Analytic(TpdWire::Debit, slot).isNull() || !line->Analytic(TpdWire::Credit, slot).isNull();
}

void TWireSpravkaDocDlg2::LoadLinesClick()
{
    TpdWireSpravkaDoc *doc = Statement();
    if (!doc)
        return;
    // The three checks come before anything is deleted, so a missing currency, account or date
    // leaves the existing lines untouched.
    if (doc->CurrencyId().isNull())
        throw Exception(QStringLiteral("Не указана валюта!"));
    if (doc->BalanceArticleID().isNull())
        throw Exception(QStringLiteral("Не указан счет!"));
    if (doc->Dat().value() <= 0)
        throw Exception(QStringLiteral("Не указана дата!"));
    // The new lines replace the old ones, including lines entered by hand. The old ones go before
    // the query runs.
    doc->GetLines()->DeleteAllAndSave();
    TDMSession *session = GetSession();
    TpdWireBalanceArticle *account = doc->BalanceArticle();
    // The script's variables are matched by name. Identifiers are passed as numbers, and the loop
    // below adds one variable per analytic position, BalanceArticleAn1ID and so on, holding the
    // account's book for that position.
    QVariantMap vars{{QStringLiteral("BalanceArticleID"), doc->BalanceArticleID().toDouble()},
                     {QStringLiteral("DocCurrencyID"), doc->CurrencyId().toDouble()},
                     {QStringLiteral("DocDat"), doc->Dat().value()}};
    for (int slot = 1; slot <= Slots; ++slot)
        vars.insert(QStringLiteral("BalanceArticleAn%1ID").arg(slot), account->AnID(slot).toDouble());
    TSQLParams params;
    QVariantList names;
    QVariantList values;
    WireBindScriptValues(vars, params, names, values);
    const std::unique_ptr<TSQLQuery> rows = session->CreateQuery();
    OpenClassSQLFile(session, &TpdWireSpravkaDoc::Class(), rows.get(), values, names,
                     QStringLiteral("CreateLinesCorrect"), &params);
    // The rate is read once, for the document's date, and then written to every line.
    const double rate = doc->Currency()->GetCourseFromDb(2, doc->Dat());
    // Captures the query by reference and reads whichever row is current, so it is useful only
    // inside the loop below.
    const auto id = [&rows](const QString &name) { return IDFromValue(rows->FieldByName(name)->AsVariant()); };
    // Each row of the query becomes one saved entry with the document's account on both sides: the
    // balance stays on the account and moves between analytics.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        auto *line = static_cast<TpdWire *>(doc->GetLines()->Append());
        line->SetFlowProcessInID(doc->FlowProcessInID());
        line->SetDat(doc->Dat());
        line->SetdtID(doc->BalanceArticleID());
        line->SetktID(doc->BalanceArticleID());
        line->SetCurrencyId(doc->CurrencyId());
        line->SetKurs(rate);
        line->SetOverview(doc->Info());
        line->SetSpravkaDocId(doc->GetID());
        // Both sums come from the query and neither is computed from the rate. With a rate of 3,
        // psum_cur 100 and psum_nde 5, the line stores 100 and 5, not 300.
        line->SetPsummCurr(rows->FieldByName(QStringLiteral("psum_cur"))->AsFloat());
        line->SetPSumNde(rows->FieldByName(QStringLiteral("psum_nde"))->AsFloat());
        for (int slot = 1; slot <= Slots; ++slot) {
            line->SetAnalytic(TpdWire::Debit, slot, id(QStringLiteral("ad%1").arg(slot)));
            line->SetAnalytic(TpdWire::Credit, slot, id(QStringLiteral("ak%1").arg(slot)));
        }
        line->Save();
    }
    rows->Close();
    // The lines were appended to the document and not through the grid's dataset, so the list has
    // to be loaded again to show them, and the document is marked as changed by hand.
    ListController().LoadList();
    doc->SetModified(true);
}

// --- the balance carry-over ---

class TWireSpravkaDocDlg1::TBehaviour : public TFormBehaviour<TWireSpravkaDocDlg1, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The rows are the document's entries.
    void LoadList() override
    {
        // The dataset is closed before the document is looked up, so without a document the grid
        // stays closed and CurrentLine answers null instead of a row from an earlier load.
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        TpdWireKursRaznDoc *doc = Owner().Doc();
        if (!doc)
            return;
        // The grid runs on the document's own Entries, which ApplyChanges checks before saving.
        // UpdateLineColumns comes after Open, because it finds no current line in a closed
        // dataset.
        rows->SetPDList(doc->Entries());
        rows->Open();
        Owner().UpdateLineColumns();
    }
};

// Builds the whole head itself, since this dialog does not derive from the statement dialog and
// shares just the free functions with it. The widgets are children of the panel or of a group on
// it, so Qt deletes them together with their parent.
TWireSpravkaDocDlg1::TWireSpravkaDocDlg1(QWidget *owner) : TFormBaseGridDetailsDB(owner)
{
    setWindowTitle(QStringLiteral("Бухгалтерская справка"));
    ListController().SetObjectClass(&TpdWire::Class());
    ListController().SetListClass(&TpdWireList::Class());
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();
    auto *layout = new QFormLayout(panel);
    m_dictionary = new TqrbDBButtonEdit(panel);
    m_dictionary->setObjectName(QStringLiteral("edWireNsi"));
    m_dictionary->SelectTreeNum = BookAnalytics;
    m_dictionary->SelectPDListNum = 1;
    m_dictionary->SetSelectFieldID(QStringLiteral("WireNsiId"));
    m_dictionary->SetSelectFieldRefresh(QStringLiteral("WireNsi.Name"));
    m_dictionary->SetDataSource(head);
    m_dictionary->SetDataField(QStringLiteral("WireNsi.Name"));
    layout->addRow(QStringLiteral("Закрыть сальдо по аналитике"), m_dictionary);
    // Binds an editor to one head field and adds its row, in the order of the calls below. The
    // field names have to match the document's properties.
    const auto edit = [&](TqrbDBEdit *editor, const char *name, const QString &caption, const char *field) {
        editor->setObjectName(QString::fromLatin1(name));
        editor->SetDataSource(head);
        editor->SetDataField(QString::fromLatin1(field));
        layout->addRow(caption, editor);
    };
    edit(new TqrbDBEdit(panel), "edNum", QStringLiteral("Номер"), "Num");
    edit(new TqrbDBDateEdit(panel), "edDat", QStringLiteral("от"), "Dat");
    edit(new TqrbDBDateEdit(panel), "edDatAccount", QStringLiteral("На дату"), "DatAccount");

    m_currencies = TFrameBasecxGrid::Create<TFrameWireKursRaznCur>(panel);
    m_currencies->setObjectName(QStringLiteral("FrameWireKursRaznCur1"));
    m_accounts = TFrameBasecxGrid::Create<TFrameWireKursRaznAccount>(panel);
    m_accounts->setObjectName(QStringLiteral("FrameWireKursRaznAccount1"));
    auto *frames = new QWidget(panel);
    auto *frameLayout = new QHBoxLayout(frames);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto &[caption, frame] : {std::pair<QString, QWidget *>{QStringLiteral("Валюты"), m_currencies},
                                         {QStringLiteral("Бух. счета"), m_accounts}}) {
        auto *group = new QGroupBox(caption, frames);
        auto *groupLayout = new QVBoxLayout(group);
        // The frame was created on the panel and moves into its group here, so that it is shown
        // and deleted with the group.
        frame->setParent(group);
        groupLayout->addWidget(frame);
        frameLayout->addWidget(group);
    }
    layout->addRow(frames);
    // The casts give both pointers one type, which the braced list needs. The new handler keeps
    // the frame's own deletion and adds the change mark, because removing a currency or an account
    // does not go through the hooks on the lines.
    for (TFrameBasecxGrid *frame :
         {static_cast<TFrameBasecxGrid *>(m_currencies), static_cast<TFrameBasecxGrid *>(m_accounts)})
        frame->SetHandler(QStringLiteral("aDelete"), [this, frame] {
            frame->DeleteExecute();
            MarkModified();
        });

    auto *buttons = new QWidget(panel);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_calc = new QPushButton(QStringLiteral("Рассчитать"), buttons);
    m_calc->setObjectName(QStringLiteral("BtnCalc"));
    m_calc->setToolTip(QStringLiteral("Рассчитать курсовую разницу (формирование линий документа)"));
    m_clear = new QPushButton(QStringLiteral("Очистить"), buttons);
    m_clear->setObjectName(QStringLiteral("BtnClear"));
    m_clear->setToolTip(QStringLiteral("Удаление линий документа"));
    buttonLayout->addWidget(m_calc);
    buttonLayout->addWidget(m_clear);
    buttonLayout->addStretch();
    layout->addRow(buttons);
    connect(m_calc, &QPushButton::clicked, this, [this] { Guarded([this] { BtnCalcClick(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { BtnClearClick(); }); });

    // The carry-over layout puts the analytics into a single band. No handlers for typed text are
    // installed afterwards, unlike in the statement dialog.
    AddEntryColumns(
        Grid(), ListController().Dataset(),
        [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); }, false);
    HookLines();
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        Guarded([this, field] { PickColumn(field); });
    });
}

std::unique_ptr<TListBehaviour> TWireSpravkaDocDlg1::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Everything in the dialog works on the form's working copy; null if there is none or it is of
// another class.
TpdWireKursRaznDoc *TWireSpravkaDocDlg1::Doc() const
{
    return dynamic_cast<TpdWireKursRaznDoc *>(WorkingCopy());
}

TpdWire *TWireSpravkaDocDlg1::CurrentLine() const
{
    TPDListDataset *rows = ListController().Dataset();
    return rows && rows->Active() ? dynamic_cast<TpdWire *>(rows->GetCurrentObject()) : nullptr;
}

// As in the statement dialog, each hook runs the handler it replaces first. Analytics are not
// checked at the post here but in ApplyChanges, for all entries together.
void TWireSpravkaDocDlg1::HookLines()
{
    TDataSet *lines = ListController().Dataset();
    // Has to happen before the deletion: afterwards the current line is a different one, or there
    // is none, and the analytics of the deleted entry could no longer be read.
    lines->BeforeDelete = [this, previous = lines->BeforeDelete](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdWire *line = CurrentLine())
            ReactivateAnalytics(line);
    };
    // Posting and deleting get the same treatment. The old handler is copied into the lambda
    // before the assignment overwrites it, so each event keeps its own predecessor.
    for (TDataSet::TDataSetNotify *event : {&lines->AfterPost, &lines->AfterDelete})
        *event = [this, previous = *event](TDataSet *data) {
            if (previous)
                previous(data);
            MarkModified();
        };
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        UpdateLineColumns();
    });
}

// Gives the analytics of a deleted entry back to use: a record whose NotActive is 1 is set to 0
// and saved at once, without waiting for the dialog to be saved. Empty positions and records with
// another value are left alone, so nothing is written for them.
void TWireSpravkaDocDlg1::ReactivateAnalytics(TpdWire *line)
{
    for (TpdWire::TSide side : {TpdWire::Debit, TpdWire::Credit}) {
        for (int slot = 1; slot <= Slots; ++slot) {
            const TObjectID id = line->Analytic(side, slot);
            if (id.isNull())
                continue;
            TFWPtr<TpdWireNsi> value(TPDObject::CreateById<TpdWireNsi>(line, id));
            if (value->NotActive() != 1)
                continue;
            value->SetNotActive(0);
            value->Save();
        }
    }
}

void TWireSpravkaDocDlg1::OpenEditing()
{
    TFormBaseGridDetailsDB::OpenEditing();
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc)
        return;
    if (GetEditMode() == emAdd) {
        // A new carry-over starts on the working date with the next number
        // of its process's sequence.
        if (doc->Dat().value() <= 0)
            doc->SetDat(GetDateWork());
        // Depends on the step before: with both dates empty and a working date of 45000, Dat
        // becomes 45000 and DatAccount copies it. A date that is already set is kept. The number
        // is fetched only if the document has none.
        if (doc->DatAccount().value() <= 0)
            doc->SetDatAccount(doc->Dat());
        if (doc->Num() <= 0)
            doc->SetNum(doc->GetNextNumber());
        // The defaults were written to the document past the head dataset, so the editors still
        // show the old values and are reloaded. Editors without a data source are skipped, as they
        // have nothing to read.
        for (TqrbDBEdit *edit : PanelHead()->findChildren<TqrbDBEdit *>())
            if (edit->Core().DataSource() && DatasetHead()->Active())
                edit->Core().Reload();
    }
    // The two frames keep their grid layouts in subfolders of the dialog's own folder, so their
    // settings do not mix.
    const QString folder = GetGridLayoutFileName(QString::fromLatin1(staticMetaObject.className()));
    m_currencies->ShowDocument(doc, folder + QStringLiteral("/TFrameWireKursRaznCur"));
    m_accounts->ShowDocument(doc, folder + QStringLiteral("/TFrameWireKursRaznAccount"));
    m_currencies->SetMultiSelect(true);
    m_accounts->SetMultiSelect(true);
    // In view mode the buttons are disabled, and their handlers test IsReadOnly as well. The lines
    // are loaded last, when the document and both frames are ready.
    const bool view = GetEditMode() == emView;
    m_calc->setEnabled(!view);
    m_clear->setEnabled(!view);
    ShowLines();
}

void TWireSpravkaDocDlg1::ShowLines()
{
    ListController().LoadList();
}

// TransferBalances changes the entries in the document without the grid's dataset, so no post
// event fires: the list has to be reloaded and the change marked here.
void TWireSpravkaDocDlg1::BtnCalcClick()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (!doc || IsReadOnly())
        return;
    doc->TransferBalances();
    ShowLines();
    MarkModified();
}

void TWireSpravkaDocDlg1::BtnClearClick()
{
    TDataSet *lines = ListController().Dataset();
    if (!Doc() || IsReadOnly() || !lines->Active())
        return;
    // Settles an edit in progress before rows are removed.
    lines->CheckBrowseMode();
    // Deletes row by row through the dataset and not from the document's list, so that the delete
    // hooks run for each entry, reactivating its analytics and marking the change. The loop ends
    // when the dataset is empty; a deletion that throws leaves the remaining rows in place.
    while (!lines->IsEmpty()) {
        lines->First();
        lines->Delete();
    }
}

bool TWireSpravkaDocDlg1::ColumnTabbed(const QString &field) const
{
    return GridColumnTabbed(Grid(), field);
}

// Here a position is a tab stop when its own side holds an identifier. With no current line,
// nothing changes.
void TWireSpravkaDocDlg1::UpdateLineColumns()
{
    TpdWire *line = CurrentLine();
    if (!line)
        return;
    ApplyEntryTabs(Grid(), line,
                   [line](bool debit, int slot) { return !line->Analytic(SideOf(debit), slot).isNull(); });
    SetCxGridReadOnly(IsReadOnly());
}

// Picking an account refreshes the tab stops but, unlike in the statement dialog, does not touch
// the line's currency.
void TWireSpravkaDocDlg1::PickColumn(const QString &field)
{
    TpdWire *line = CurrentLine();
    if (!line || IsReadOnly())
        return;
    PickEntryColumn(
        GetSession(), ListController().Dataset(), line, field, [this] { UpdateLineColumns(); }, 4,
        [](TpdWireBalanceArticle *account, int slot) {
            // List 4 takes a single filter value, the book's identifier, instead of the pair that
            // list 2 takes in the statement dialog. Without an account it is the null identifier.
            return QVariant((account ? account->AnID(slot) : TObjectID()).toDouble());
        });
}

// Both checks run before the base class saves, and an exception from either keeps the dialog's
// changes from being applied. The first entry with an unfilled analytic stops the loop, so its
// message appears before a missing date is noticed.
bool TWireSpravkaDocDlg1::ApplyChanges()
{
    TpdWireKursRaznDoc *doc = Doc();
    if (doc) {
        TpdWireList *entries = doc->Entries();
        for (int i = 0; i < entries->GetCount(); ++i)
            if (!TWireSpravkaDocDlg::AnalyticsFilled(entries->Item(i)))
                throw Exception(QStringLiteral("Не заполнены аналитики !"));
        if (doc->Dat().value() <= 0 || doc->DatAccount().value() <= 0)
            throw Exception(QStringLiteral("Не заполнена дата"));
    }
    return TFormBaseGridDetailsDB::ApplyChanges();
}

namespace {

// The journal's node below the entries, and the statements' process naming
// the dialog and the node.
QString SpravkaTreeSQL()
{
    // The argument is filled into the UPDATE text alone, as the call binds tighter than the plus
    // sign. The UPDATE expects the process row to exist already; with no matching row it would
    // change nothing. The form name has to equal the dialog's class name.
    return TreeNodeInsertSQL(-1510, EntriesFolderID, QStringLiteral("Справки"), QString::fromLatin1(EntriesLibrary),
                             QStringLiteral("TFormWireSpravkaDoc"), 1510, 50) +
           QStringLiteral("UPDATE flow_process_in SET form = 'TWireSpravkaDocDlg', tree_id = -1510, tree_num = 1510 "
                          "WHERE id = %1;\n")
               .arg(WireSpravkaProcessID);
}

// The carry-overs' journal below the entries, and their numbering and
// process: the entries are made by the dialog, so closing only freezes the
// document and re-opening lets it be changed again.
QString TransferTreeSQL()
{
    // One identifier, %1, serves as the key of the sequence, the key of the process and the link
    // between them; arg replaces all its places at once. The sequence is inserted first, because
    // the process row refers to it. The node's identifier is its tree number negated, and the
    // process row repeats both so that it leads to the node.
    return TreeNodeInsertSQL(-WireTransferTreeNum, EntriesFolderID, QStringLiteral("Перенос сальдо по аналитике"),
                             QString::fromLatin1(EntriesLibrary), QStringLiteral("TFormWireKursRaznDoc"),
                             WireTransferTreeNum, 45) +
           QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, "
                          "'WIRE_TRANSFER_DOC', 0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id, form, tree_id, "
                          "tree_num) VALUES (%1, 'WIRE_TRANSFER_DOC', 'Бухгалтерская справка', 'TpdWireKursRaznDoc', "
                          "%1, 'TWireSpravkaDocDlg1', %2, %3);\n")
               .arg(WireTransferProcessID)
               .arg(-WireTransferTreeNum)
               .arg(WireTransferTreeNum);
}

} // namespace

// The script's order number places it after the entries' basic data, two steps further on, and it
// holds the nodes of both journals.
void RegisterWireSpravkaForms()
{
    RegisterSchemaScript(QStringLiteral("entries.spravka.tree"), EntriesDataOrder + 2,
                         SpravkaTreeSQL() + TransferTreeSQL());
    RegisterWireSpravkaPrint();
    // The statement dialog stands for all the forms below: if it is known already, a repeated call
    // leaves the form registry as it is. The class names registered here are the ones the scripts
    // above store as text, so renaming a dialog means changing both.
    if (FindDocDialogForm(TWireSpravkaDocDlg::Class().ClassName(), true))
        return;
    RegisterFormClass(TFormWireSpravkaDoc::Class(), QStringLiteral("Справка"));
    RegisterDocDialogForm(TWireSpravkaDocDlg::Class(), QStringLiteral("Справка "));
    RegisterDocDialogForm(TWireSpravkaDocDlg2::Class(), QStringLiteral("Справка корректирующая"));
    RegisterDocDialogForm(TWireSpravkaDocDlg1::Class(), QStringLiteral("Бухгалтерская справка"));
}

// Mirrors the form registrations, the journal first and then the three dialogs. With the statement
// dialog gone, the test in RegisterWireSpravkaForms lets a later start register the forms anew.
void UnregisterWireSpravkaForms()
{
    UnRegisterFormClass(TFormWireSpravkaDoc::Class());
    UnregisterDocDialogForm(TWireSpravkaDocDlg::Class());
    UnregisterDocDialogForm(TWireSpravkaDocDlg2::Class());
    UnregisterDocDialogForm(TWireSpravkaDocDlg1::Class());
}
