#include "spravka_forms/wire_spravka_forms.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "entries_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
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
#include <QGroupBox>

namespace {

constexpr int BookAccounts = 12002;
constexpr int BookCurrency = 6009;
constexpr int BookAnalytics = 1249;
constexpr int BookEmployes = 6039;
constexpr int Slots = TpdWire::Slots;

const QString CurrencyColumns[] = {QStringLiteral("Currency.Kod"), QStringLiteral("Kurs"), QStringLiteral("PSumNde")};

QString AnalyticName(bool debit, int slot)
{
    return QStringLiteral("An%1%2.Name").arg(debit ? QLatin1Char('D') : QLatin1Char('K')).arg(slot);
}

QString AnalyticField(bool debit, int slot)
{
    return QStringLiteral("a%1%2").arg(debit ? QLatin1Char('d') : QLatin1Char('k')).arg(slot);
}

bool IsCurrencyAccount(TpdWireBalanceArticle *account)
{
    return account && account->Curency() == QLatin1String("T");
}

} // namespace

// --- the journal ---

class TFormWireSpravkaDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 1)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        return TpdFlowDocDatNumList::CreateByWhere(List().Session(), WhereCondition(), TpdWireSpravkaDoc::Class());
    }
};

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
    m_mol = new TqrbDBButtonEdit(panel);
    m_mol->setObjectName(QStringLiteral("edMol"));
    m_mol->SelectTreeNum = BookEmployes;
    m_mol->SetSelectFieldID(QStringLiteral("MolId"));
    m_mol->SetSelectFieldRefresh(QStringLiteral("Mol.Name"));
    m_mol->SetDataSource(head);
    m_mol->SetDataField(QStringLiteral("Mol.Name"));
    AddHeadRow(QStringLiteral("МОЛ"), m_mol);
    BuildLineColumns();
    HookLines();
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        Guarded([this, field] { PickColumn(field); });
    });
}

void TWireSpravkaDocDlg::BuildLineColumns()
{
    const auto column = [this](const char *caption, const QString &field, TGridColumnKind kind, bool readOnly = false,
                               const QString &format = QString()) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), field);
        TGridColumn value = Grid()->Column(index);
        value.Kind = kind;
        value.ReadOnly = readOnly;
        if (!format.isEmpty())
            value.Format = format;
        Grid()->UpdateColumn(index, value);
    };
    const QString sums = QStringLiteral(",0.00;-,0.00");
    column("Дата", QStringLiteral("Dat"), TGridColumnKind::Date);
    column("Описание", QStringLiteral("Overview"), TGridColumnKind::Text);
    column("Д-т", QStringLiteral("Dt.Kod"), TGridColumnKind::Button);
    column("К-т", QStringLiteral("Kt.Kod"), TGridColumnKind::Button);
    column("Вал.", QStringLiteral("Currency.Kod"), TGridColumnKind::Button);
    column("Курс", QStringLiteral("Kurs"), TGridColumnKind::Number);
    column("В валюте", QStringLiteral("PsummCurr"), TGridColumnKind::Currency, false, sums);
    column("В НДЕ", QStringLiteral("PSumNde"), TGridColumnKind::Currency, false, sums);
    for (bool debit : {true, false}) {
        for (int slot = 1; slot <= Slots; ++slot) {
            column(debit ? "Дебет" : "Кредит", AnalyticName(debit, slot), TGridColumnKind::Button);
            if (slot <= 2)
                column("Код", QStringLiteral("An%1%2.Kod").arg(debit ? QLatin1Char('D') : QLatin1Char('K')).arg(slot),
                       TGridColumnKind::Text, true);
        }
    }
}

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
        line->SetSpravkaDocId(doc->GetID());
        line->SetDat(doc->Dat());
        line->SetFlowProcessInID(doc->FlowProcessInID());
        UpdateLineColumns();
    };
    lines->AfterInsert = [this, previous = lines->AfterInsert](TDataSet *data) {
        if (previous)
            previous(data);
        if (TpdWire *line = CurrentLine(); line && Statement())
            line->SetOverview(Statement()->Info());
    };
    lines->BeforePost = [this, previous = lines->BeforePost](TDataSet *data) {
        if (previous)
            previous(data);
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
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        UpdateLineColumns();
    });
}

TpdWireSpravkaDoc *TWireSpravkaDocDlg::Statement() const
{
    return dynamic_cast<TpdWireSpravkaDoc *>(GetDocument());
}

TpdWire *TWireSpravkaDocDlg::CurrentLine() const
{
    auto *rows = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    return rows && rows->Active() ? dynamic_cast<TpdWire *>(rows->GetCurrentObject()) : nullptr;
}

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
    if (GetEditMode() == emAdd) {
        TPDObject *mol = GetMol(GetSession());
        doc->SetMolId(mol ? mol->GetID() : TObjectID());
    }
    ShowHead();
    UpdateLineColumns();
}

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

bool TWireSpravkaDocDlg::AnalyticTabbed(TpdWire *line, bool debit, int slot) const
{
    return !line->Analytic(debit ? TpdWire::Debit : TpdWire::Credit, slot).isNull();
}

void TWireSpravkaDocDlg::SetColumnTabbed(const QString &field, bool on)
{
    const int index = Grid()->FindColumn(field);
    if (index < 0)
        return;
    TGridColumn column = Grid()->Column(index);
    column.Focusable = on;
    Grid()->UpdateColumn(index, column);
}

bool TWireSpravkaDocDlg::ColumnTabbed(const QString &field) const
{
    const int index = Grid()->FindColumn(field);
    return index >= 0 && Grid()->Column(index).Focusable;
}

void TWireSpravkaDocDlg::UpdateLineColumns()
{
    TpdWire *line = CurrentLine();
    if (!line)
        return;
    for (bool debit : {true, false})
        for (int slot = 1; slot <= Slots; ++slot)
            SetColumnTabbed(AnalyticName(debit, slot), AnalyticTabbed(line, debit, slot));
    const bool currency = IsCurrencyAccount(line->Dt()) || IsCurrencyAccount(line->Kt());
    for (const QString &field : CurrencyColumns)
        SetColumnTabbed(field, currency);
    SetCxGridReadOnly(IsReadOnly());
}

void TWireSpravkaDocDlg::PickColumn(const QString &field)
{
    TpdWire *line = CurrentLine();
    TDataSet *lines = ListController().Dataset();
    if (!line || IsReadOnly())
        return;
    TDMSession *session = GetSession();
    if (field == QLatin1String("Dt.Kod") || field == QLatin1String("Kt.Kod")) {
        const bool debit = field.startsWith(QLatin1Char('D'));
        PickReferenceValue(session, lines, BookAccounts, debit ? QStringLiteral("dtID") : QStringLiteral("ktID"), field,
                           0, QString(), QString(), false);
        ApplyAccountCurrency(line);
        return;
    }
    if (field == QLatin1String("Currency.Kod")) {
        PickReferenceValue(session, lines, BookCurrency, QStringLiteral("CurrencyId"), field, 0, QString(), QString(),
                           false);
        return;
    }
    for (bool debit : {true, false}) {
        for (int slot = 1; slot <= Slots; ++slot) {
            if (field != AnalyticName(debit, slot))
                continue;
            TpdWireBalanceArticle *account = line->Account(debit ? TpdWire::Debit : TpdWire::Credit);
            const TObjectID book = account ? account->AnID(slot) : TObjectID();
            TpdWireNsi *record = account ? account->An(slot) : nullptr;
            PickReferenceValueFiltered(session, lines, BookAnalytics, AnalyticField(debit, slot), field, 2,
                                       QVariantList{book.toDouble(), record ? record->TableName() : QString()},
                                       QString(), false);
            return;
        }
    }
}

// --- the correcting statement ---

TWireSpravkaDocDlg2::TWireSpravkaDocDlg2(QWidget *owner) : TWireSpravkaDocDlg(owner)
{
    setWindowTitle(QStringLiteral("Справка-корректировка"));
    TDataSet *head = DatasetHead();
    QWidget *panel = PanelHead();
    auto *group = new QGroupBox(QStringLiteral("По счету *        Валюта"), panel);
    auto *layout = new QHBoxLayout(group);
    auto *account = new TqrbDBButtonEdit(group);
    account->setObjectName(QStringLiteral("edBalanceArticle"));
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

bool TWireSpravkaDocDlg2::AnalyticTabbed(TpdWire *line, bool, int slot) const
{
    return !line->Analytic(TpdWire::Debit, slot).isNull() || !line->Analytic(TpdWire::Credit, slot).isNull();
}

void TWireSpravkaDocDlg2::LoadLinesClick()
{
    TpdWireSpravkaDoc *doc = Statement();
    if (!doc)
        return;
    if (doc->CurrencyId().isNull())
        throw Exception(QStringLiteral("Не указана валюта!"));
    if (doc->BalanceArticleID().isNull())
        throw Exception(QStringLiteral("Не указан счет!"));
    if (doc->Dat().value() <= 0)
        throw Exception(QStringLiteral("Не указана дата!"));
    doc->GetLines()->DeleteAllAndSave();
    TDMSession *session = GetSession();
    TpdWireBalanceArticle *account = doc->BalanceArticle();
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
    const double rate = doc->Currency()->GetCourseFromDb(2, doc->Dat());
    const auto id = [&rows](const QString &name) { return IDFromValue(rows->FieldByName(name)->AsVariant()); };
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
        line->SetPsummCurr(rows->FieldByName(QStringLiteral("psum_cur"))->AsFloat());
        line->SetPSumNde(rows->FieldByName(QStringLiteral("psum_nde"))->AsFloat());
        for (int slot = 1; slot <= Slots; ++slot) {
            line->SetAnalytic(TpdWire::Debit, slot, id(QStringLiteral("ad%1").arg(slot)));
            line->SetAnalytic(TpdWire::Credit, slot, id(QStringLiteral("ak%1").arg(slot)));
        }
        line->Save();
    }
    rows->Close();
    ListController().LoadList();
    doc->SetModified(true);
}

namespace {

// The journal's node below the entries, and the statements' process naming
// the dialog and the node.
QString SpravkaTreeSQL()
{
    return TreeNodeInsertSQL(-1510, EntriesFolderID, QStringLiteral("Справки"), QString::fromLatin1(EntriesLibrary),
                             QStringLiteral("TFormWireSpravkaDoc"), 1510, 50) +
           QStringLiteral("UPDATE flow_process_in SET form = 'TWireSpravkaDocDlg', tree_id = -1510, tree_num = 1510 "
                          "WHERE id = %1;\n")
               .arg(WireSpravkaProcessID);
}

} // namespace

void RegisterWireSpravkaForms()
{
    RegisterSchemaScript(QStringLiteral("entries.spravka.tree"), EntriesDataOrder + 2, SpravkaTreeSQL());
    RegisterWireSpravkaPrint();
    if (FindDocDialogForm(TWireSpravkaDocDlg::Class().ClassName(), true))
        return;
    RegisterFormClass(TFormWireSpravkaDoc::Class(), QStringLiteral("Справка"));
    RegisterDocDialogForm(TWireSpravkaDocDlg::Class(), QStringLiteral("Справка "));
    RegisterDocDialogForm(TWireSpravkaDocDlg2::Class(), QStringLiteral("Справка корректирующая"));
}

void UnregisterWireSpravkaForms()
{
    UnRegisterFormClass(TFormWireSpravkaDoc::Class());
    UnregisterDocDialogForm(TWireSpravkaDocDlg::Class());
    UnregisterDocDialogForm(TWireSpravkaDocDlg2::Class());
}
