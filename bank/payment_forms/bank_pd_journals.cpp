/*
 * Sets up three journals that inherit from one another: the first builds the columns, the export
 * menu and the info panel, and the other two change the title and the document and list classes.
 * Behaviour objects made by CreateBehaviour decide which rows a list shows, as a register's picker
 * or within the working period. A menu choice goes through ExportExecute to the export command
 * with the selected documents, and moving through the grid refreshes the panel.
 */
#include "payment_forms/bank_pd_journals.h"

#include "docs/bank_pd_doc.h"
#include "exchange/bank_prior.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "payment_forms/bank_export_command.h"
#include "reestr/bank_reestr.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

namespace {

// The list number that turns the journal into a register's picker; with any other number the
// inherited list is used.
constexpr int ReestrPickerList = 1;

} // namespace

// "$Revision:1.3$" becomes "1.3". The forms append their own mark to the parent's cleaned text
// with nothing between, so a parent text ending in 1.3 followed by "$Revision:1.2$" ends in
// 1.31.2.
QString CleanRevision(QString text)
{
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

// --- all payment documents ---

class TFormBankPdDoc::TBehaviour : public TFormBehaviour<TFormBankPdDoc, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // As a register's picker: the requests of the register's account that
    // it may take ([account, "1"] as the picker's filter).
    TPDList *CreateNumberedList() override
    {
        // Picker parameters are needed too; without them there is no account to ask for.
        if (List().ListNumber != ReestrPickerList || !List().Params())
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        // Position matters: the account comes first, the second value after it. QList::value gives
        // an empty QVariant for a missing position, so a short filter yields empty texts, not a
        // failure.
        const QVariantList filter = List().Params()->FilterValue.toList();
        const QString account = filter.value(0).toString();
        const QString numTr = filter.value(1).toString();
        // The query is the register table's; its rows are requests, and
        // the account is bound, never written into the statement.
        TDMSession *session = List().Session();
        // The same class is used to open the query and to fetch the data object below, so that the
        // list reads the rows just opened.
        const TPDClass *rowClass = &TpdBankPdDocPT::Class();
        TSQLParams params;
        params.SetValue(QStringLiteral("NumAccount"), account);
        OpenSQLFileByPath(session, rowClass, nullptr, nullptr, QVariantList{account, numTr},
                          QVariantList{QStringLiteral("NumAccount"), QStringLiteral("NumTr")},
                          ClassSQLFilePath(session, &TpdBankReestr::Class(), QStringLiteral("CreateForReestr")),
                          &params);
        // Must follow the opening of the query, since the list is built from the session's data
        // object for this class.
        return TPDList::CreateFromDM<TpdBankPdDocList>(session, session->GetDMObjectForClass(rowClass), rowClass);
    }
};

// Runs for the derived journals as well, so what is added here appears in all three.
TFormBankPdDoc::TFormBankPdDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Платежные документы"));
    ListController().SetObjectClass(&TpdBankPdDoc::Class());
    ListController().SetListClass(&TpdBankPdDocList::Class());
    struct TColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TColumn columns[] = {
        {"Номер", "Num", K::Text},           {"Дата", "Dat", K::Date},
        {"Получатель", "Org.Name", K::Text}, {"Сумма", "Summa", K::Number},
        {"Валюта", "Currency.Kod", K::Text}, {"Назначение платежа", "Description", K::Text},
    };
    // Column gives a copy here, so the kind and the read-only flag take effect only when
    // UpdateColumn writes it back.
    for (const TColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        TGridColumn column = Grid()->Column(index);
        column.Kind = c.kind;
        column.ReadOnly = true;
        Grid()->UpdateColumn(index, column);
    }

    m_exportMenu = new QMenu(QStringLiteral("Экспортировать для клиент-банк"), this);
    m_exportMenu->setObjectName(QStringLiteral("N17"));
    // The bank and the type are captured by value, because they are parameters of this lambda and
    // are gone when the action fires. The export reports refusals and file errors by exceptions,
    // and so runs inside Guarded.
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, bool bps, int type) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, bps, type] { Guarded([=, this] { ExportExecute(bps, type); }); });
    };
    add(m_exportMenu, "pmBpsExp", QStringLiteral("БПС-банк"), true, 0);
    add(m_exportMenu, "pmPriorExp", QStringLiteral("Приорбанк"), false, PriorType::Auto);
    // These entries force one record type on the whole selection, where the plain Priorbank entry
    // leaves the type to each order.
    QMenu *types = m_exportMenu->addMenu(QStringLiteral("Приорбанк по типам"));
    types->setObjectName(QStringLiteral("N18"));
    add(types, "N181", QStringLiteral("Тип 9 (BYR)"), false, 9);
    add(types, "N182", QStringLiteral("Тип 18 (РБ)"), false, 18);
    add(types, "N183", QStringLiteral("Тип 48 (МТ101)"), false, 48);
    add(types, "N491011", QStringLiteral("Тип 49 (МТ101 в Россию)"), false, 49);
    add(types, "N621", QStringLiteral("Тип 62"), false, 62);
    MainMenu()->addSeparator();
    MainMenu()->addMenu(m_exportMenu);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("lbDescriptionFull"));
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setFont(bold);
    m_description->setWordWrap(true);
    m_bankDate = new QLabel(this);
    m_bankDate->setObjectName(QStringLiteral("lbBankDat"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlInfo"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(m_description);
    auto *bankRow = new QHBoxLayout();
    bankRow->addWidget(new QLabel(QStringLiteral("Прошло по банку"), panel));
    bankRow->addWidget(m_bankDate, 1);
    layout->addLayout(bankRow);
    // The panel joins the client area only if that has a box layout; otherwise it remains a child
    // of the form outside that layout.
    if (auto *client = qobject_cast<QBoxLayout *>(ClientArea()->layout()))
        client->addWidget(panel);
    // Setting the handler replaces the one already there, so the earlier one is captured and
    // called first; without that the inherited scroll handling would be lost.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *data) {
        if (previous)
            previous(data);
        UpdateInfoPanel();
    });
}

std::unique_ptr<TListBehaviour> TFormBankPdDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBankPdDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // Hidden after the inherited FormShow, so that its work on the actions comes first. A name
    // that is not found is passed over.
    for (const char *name : {"btMakeEntries", "btDeleteEntries", "btShowEntries"})
        if (auto *item = findChild<QAction *>(QString::fromLatin1(name)))
            item->setVisible(false);
    // Fills the panel for the row shown at opening, without waiting for the first scroll.
    UpdateInfoPanel();
}

void TFormBankPdDoc::UpdateInfoPanel()
{
    // The purpose comes from the current object, the bank date from the grid's data row. Each is
    // blanked on its own when its source is missing, so nothing of the previous row stays on
    // screen.
    auto *doc = dynamic_cast<TpdBankPdDoc *>(GetCurrentObject());
    m_description->setText(doc ? doc->DescriptionFull() : QString());
    // The data set, its active state and the field are checked in turn, since a list may be closed
    // or its query may have no bank_dat column.
    TDataSet *data = ListController().HasGridDataSet() ? ListController().GridDataSet() : nullptr;
    const TField *bankDat = data && data->Active() ? data->FindField(QStringLiteral("bank_dat")) : nullptr;
    m_bankDate->setText(bankDat && !bankDat->IsNull() ? bankDat->AsString() : QString());
}

void TFormBankPdDoc::ExportExecute(bool bps, int priorType)
{
    const std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    // With nothing chosen the command ends before any file dialog opens.
    if (docs.empty())
        return;
    TBankExportRun run;
    run.client = bps ? TBankClient::Bps : TBankClient::Prior;
    run.forcedType = priorType;
    // The callbacks hold this form's pointer, which is sound because the export runs to its end
    // within this call. Updates are enabled again before refresh is called, so the reloaded
    // journal is drawn.
    run.freeze = [this](bool frozen) { Grid()->setUpdatesEnabled(!frozen); };
    run.refresh = [this] { RefreshExecute(true); };
    ExportOrdersToBankFile(GetSession(), docs, run);
}

// --- payment orders ---

class TFormBankDocPP::TBehaviour : public TFormBehaviour<TFormBankDocPP, TFormBankPdDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Only the working period, unless a like-find searches all dates.
    QString WhereCondition() override
    {
        // The inherited condition takes the like-find in (and clears it).
        const bool likeFind = !List().LikeFilter().isEmpty();
        QString condition = TFormBankPdDoc::TBehaviour::WhereCondition();
        if (likeFind)
            return condition;
        // An empty period adds no restriction. With a condition A and a period P the result is "A
        // and P"; with no condition it is P alone, so no stray "and" is left.
        const QString period = TpdBankPdDocList::GetWorkPeriodWhere(List().Session(), QStringLiteral("dat"));
        if (period.isEmpty())
            return condition;
        return condition.isEmpty() ? period : condition + QStringLiteral(" and ") + period;
    }
};

// The base constructor has already set its own classes; the later calls here replace them, while
// the columns, menu and panel stay.
TFormBankDocPP::TFormBankDocPP(QWidget *owner) : TFormBankPdDoc(owner)
{
    setWindowTitle(QStringLiteral("Платежные поручения"));
    ListController().SetObjectClass(&TpdBankPdDocCur::Class());
    ListController().SetListClass(&TpdBankPdDocCurList::Class());
}

// The payment request journal does not override this, so its rows are limited to the working
// period too.
std::unique_ptr<TListBehaviour> TFormBankDocPP::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The balance article is at position 0 and PerevodZaShet at position 1, and a reader of the key
// depends on that order. With no current payment document the key is an invalid QVariant.
QVariant TFormBankDocPP::GetParentKey()
{
    auto *doc = dynamic_cast<TpdBankPdDoc *>(GetCurrentObject());
    if (!doc)
        return QVariant();
    return QVariantList{QVariant::fromValue(doc->BalanceArticleId()), doc->PerevodZaShet()};
}

// --- payment requests ---

TFormBankPdDocPT::TFormBankPdDocPT(QWidget *owner) : TFormBankDocPP(owner)
{
    // Runs last of the three constructors, so these classes are the ones the request journal ends
    // up with.
    setWindowTitle(QStringLiteral("Платежные требования"));
    ListController().SetObjectClass(&TpdBankPdDocPT::Class());
    ListController().SetListClass(&TpdBankPdDocPTList::Class());
}

void RegisterBankPdJournals()
{
    const std::pair<const TFormClass *, QString> forms[] = {
        {&TFormBankPdDoc::Class(), QStringLiteral("Платежные документы")},
        {&TFormBankDocPP::Class(), QStringLiteral("Платежные поручения")},
        {&TFormBankPdDocPT::Class(), QStringLiteral("Платежные требования")},
    };
    // A form whose class name is already known is skipped, which makes a repeated call harmless.
    for (const auto &[form, caption] : forms)
        if (!FindFormClass(form->ClassName()))
            RegisterFormClass(*form, caption);
}
