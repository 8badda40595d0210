/*
 * Shows money documents in two journals with a common base, and the payment lines of the current
 * row in a frame below. Asked for a row's lines, the frame's adapter takes them from the loaded
 * document when the list holds objects, or reads them by identifier through FastRowLines in SQL
 * mode, and then keeps whatever owns them. The journals' commands work on documents they load
 * themselves and write them inside one transaction per command, so a command that fails part-way
 * does not leave half of its documents changed.
 */
#include "moneydoc/fin_money_journals.h"

#include "dataset/fw_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_services.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "nsi/ref_nsi.h"
#include "moneydoc/fin_money_columns.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "settings/fin_settings.h"
#include "settings/ref_sequences.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include <cmath>

namespace {

const QString TransferProcedure = QStringLiteral("FinTransferMoneyControl");

// The raw integer of a TObjectID is the number multiplied by Scale. Rounding matters because a
// floating-point product can fall just short of a whole number: 41.9999999 gives 42, where cutting
// off the fraction would give 41.
TObjectID NumberAsID(double number)
{
    return TObjectID::fromRaw(std::llround(number * TObjectID::Scale));
}

} // namespace

// --- the lines frame ---

TFrameDoc2Line::TFrameDoc2Line(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(), {QStringLiteral("Строки")},
                      {{"Дата", "Dat"},
                       {"Вал.", "Currency.Kod"},
                       {"Курс", "Course"},
                       {"Тип", "MoneyControl.TypeDoc"},
                       {"Сумма", "PSumInOut"},
                       {"Код", "FinBalance.Kod", 0, false},
                       {"Остаток", "PSumOst"},
                       {"Договор", "ContractName"},
                       {"Аналитика", "FinArticleShortName"},
                       {"Сумма по бал.", "MoneyControlSum", 0, false},
                       {"Описание", "FullInfo"},
                       {"Примечание", "Doc.Rem"}});
    // The preview column is found by field, so it survives a reordering of the table above, but
    // the columns must already be built.
    Grid()->SetPreviewColumn(MoneyColumnOf(Grid(), QStringLiteral("FullInfo")));
    // The frame is for viewing: the three commands get an empty handler and also disappear from
    // the menu and the actions.
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        SetHandler(QString::fromLatin1(name), {});
        if (QAction *item = MenuItemOf(QString::fromLatin1(name)))
            item->setVisible(false);
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setVisible(false);
    }
}

const TPDClass *TFrameDoc2Line::GetPDObjectClass() const
{
    return &TpdFinMoneyLine2Org::Class();
}

TFrameAdapterDoc2Line::TFrameAdapterDoc2Line(TFormFinMoneyDocJournal *journal)
    : TFormCxFrameAdapter(journal, true, FrameOf<TFrameDoc2Line>()), m_journal(journal)
{}

TFrameAdapterDoc2Line::~TFrameAdapterDoc2Line()
{
    // The frame lets go of the lines before they go.
    Detach();
}

// Who owns the result depends on the mode. With a list of objects the lines belong to the
// journal's current document and nothing is stored here. In SQL mode either m_rowDocument or
// m_rowLines keeps them alive. Null means there is no row, or no money document, to show lines
// for.
TPDList *TFrameAdapterDoc2Line::GetDetailList()
{
    // What the previous row loaded stays until the frame holds the new
    // lines; the row before that is freed now.
    m_previousDocument = std::move(m_rowDocument);
    // Going through rows A, B and C in SQL mode, the request for B moves A's lines to the previous
    // slot, and the request for C frees A and keeps B.
    m_previousLines = std::move(m_rowLines);
    if (!m_journal->ListController().SQLMode) {
        auto *doc = dynamic_cast<TpdFinMoneyDoc2 *>(m_journal->GetCurrentObject());
        return doc ? doc->GetLines() : nullptr;
    }
    const TObjectID id = m_journal->CurrentRowID();
    if (id.isNull())
        return nullptr;
    TPDList *lines = m_journal->FastRowLines(id, m_rowDocument);
    // A filled m_rowDocument already owns the lines; giving them to m_rowLines as well would free
    // them twice.
    if (!m_rowDocument)
        m_rowLines.reset(lines);
    return lines;
}

// --- the journals' base ---

class TFormFinMoneyDocJournal::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    explicit TBehaviour(TFormFinMoneyDocJournal *journal) : TFormFlowcxDoc::TBehaviour(journal), m_journal(journal) {}

    QString WhereCondition() override
    {
        QString condition = TFormFlowcxDoc::TBehaviour::WhereCondition();
        // The hidden-rows condition is joined on as plain text with no separator, so it has to
        // bring its own connective.
        if (!m_journal->ShowsHidden())
            condition += TFormFinMoneyDocJournal::HiddenCondition();
        return condition;
    }

private:
    TFormFinMoneyDocJournal *m_journal;
};

TFormFinMoneyDocJournal::TFormFinMoneyDocJournal(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    ListController().SetObjectClass(&TpdFinMoneyDoc2::Class());
    ListController().SetListClass(&TpdFinMoneyDoc2List::Class());
    // A copy chooses its process through the controller; only the cash journal offers it.
    if (QAction *copy = ListAction(TListAction::Copy))
        copy->setVisible(false);

    AddJournalCommand(
        "aShowHidden", QStringLiteral("Показать скрытые"), [this] { ToggleHidden(); },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // This command has no handler: its check mark is the setting itself, read by WindowActivated.
    m_refreshOnActivate = AddJournalCommand("aRefreshOnActivate", QStringLiteral("Обновлять по активизации"), nullptr);
    m_refreshOnActivate->setCheckable(true);
}

// DetailAdapter is a plain pointer to the object m_lines owns, so it is cleared first and the base
// destructors cannot meet a dangling one. Resetting m_lines here also lets the adapter detach its
// frame while the journal's own members still exist.
TFormFinMoneyDocJournal::~TFormFinMoneyDocJournal()
{
    DetailAdapter = nullptr;
    m_lines.reset();
}

std::unique_ptr<TListBehaviour> TFormFinMoneyDocJournal::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The action is added twice on purpose: to the window, so that its shortcut works, and to the
// menu, so that it is seen. The shortcut context limits the keys to a focus inside this journal,
// which keeps two open journals from competing for the same combination. An empty handler leaves
// the action unconnected.
QAction *TFormFinMoneyDocJournal::AddJournalCommand(const char *name, const QString &caption,
                                                    std::function<void()> handler, const QKeySequence &keys)
{
    auto *item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    item->setShortcut(keys);
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (handler)
        connect(item, &QAction::triggered, this, [handler] { Guarded(handler); });
    addAction(item);
    MainMenu()->addAction(item);
    return item;
}

void TFormFinMoneyDocJournal::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The adapter is created on the first show, after the base has done its part; later shows keep
    // the existing one.
    if (m_lines)
        return;
    m_lines = TDetailAdapter::Create<TFrameAdapterDoc2Line>(this);
    DetailAdapter = m_lines.get();
}

void TFormFinMoneyDocJournal::ToggleHidden()
{
    m_showHidden = !m_showHidden;
    RefreshExecute(true);
}

void TFormFinMoneyDocJournal::WindowActivated()
{
    if (m_refreshOnActivate->isChecked())
        RefreshExecute(true);
}

void TFormFinMoneyDocJournal::changeEvent(QEvent *event)
{
    TFormFlowcxDoc2::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation, and
    // isActiveWindow keeps the first case. FirstShowDone holds back activations that arrive before
    // the first show is finished, when a refresh would be too early.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && FirstShowDone)
        Guarded([this] { WindowActivated(); });
}

// An empty list and an invalid, null or blank identifier all give a null ID, so a caller needs a
// single isNull test before it loads anything.
TObjectID TFormFinMoneyDocJournal::CurrentRowID() const
{
    if (ListIsEmpty())
        return TObjectID();
    const QVariant id = ListController().CurrentID();
    if (!id.isValid() || id.isNull() || id.toString().trimmed().isEmpty())
        return TObjectID();
    return IDFromValue(id);
}

// The caller owns the result. The loaded document stays in the smart pointer until its class is
// checked, so a document of another class is freed when null is returned. The dynamic cast has
// proved the type by the time the static one is used.
TpdFinMoneyDoc2 *TFormFinMoneyDocJournal::LoadCurrentMoneyDoc()
{
    if (ListIsEmpty())
        return nullptr;
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    if (!dynamic_cast<TpdFinMoneyDoc2 *>(doc.get()))
        return nullptr;
    return static_cast<TpdFinMoneyDoc2 *>(doc.release());
}

// Reads the lines without loading their document. Leaving document empty tells the adapter that it
// must own the returned list itself.
TPDList *TFormFinMoneyDocJournal::FastRowLines(TObjectID docId, TFWPtr<TPDObject> &document)
{
    document.reset();
    return TpdFlowLineDatNumList::CreateByDoc(GetSession(), TpdFinMoneyLine2Org::Class(), docId);
}

// --- "Денежные операции" ---

TFormFinMoneyDocAll::TFormFinMoneyDocAll(QWidget *owner) : TFormFinMoneyDocJournal(owner)
{
    setWindowTitle(QStringLiteral("Денежные операции"));
    // The first entry spells out std::pair because the element type of the braced list is deduced
    // from it; the entries after it are converted to that type.
    for (const auto &[caption, field] : {std::pair{"Вал.", "Currency.Kod"},
                                         {"Сумма", "Psum"},
                                         {"Сумма док.", "PSumDoc"},
                                         {"Остаток", "PSumOst"},
                                         {"Сумма нац.", "PSumCurr"},
                                         {"Контрагент", "ContrAgentName"},
                                         {"Собств. орг.", "OrgSobstv.Name"},
                                         {"Источник", "MolSrc.Name"},
                                         {"Вид оплаты", "TypeOpl.Name"},
                                         {"Примечание", "Rem"},
                                         {"Основание", "Foundation"},
                                         {"Счет", "FinBalance.Kod"},
                                         {"Счет кассы", "FinBalanceMol.Kod"},
                                         {"Аналитика", "FinAnalytics.Name"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    m_fill = AddJournalCommand("aFillContracts", QStringLiteral("Заполнить договора"), [this] { FillContracts(); });
    m_without = AddJournalCommand("aShowWithoutContracts", QStringLiteral("Показать без договоров"),
                                  [this] { ShowWithoutContracts(); });
    AddJournalCommand("aAnnul", QStringLiteral("Аннулировать"), [this] { Annul(); });
}

void TFormFinMoneyDocAll::FormShow()
{
    TFormFinMoneyDocJournal::FormShow();
    const bool admin = ListServices().IsTreeNodeAdmin(ListNode());
    m_fill->setVisible(admin);
    m_without->setVisible(admin);
    // Inside an MDI area the window state belongs to the sub-window, so that is what gets
    // maximized; otherwise it is the form. Adding the flag with | keeps the other state flags.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

// Here the whole document is loaded and its own list is returned, so the document goes to the
// caller too and must outlive the lines. Releasing it moves the ownership, not the object, and the
// list pointer stays valid.
TPDList *TFormFinMoneyDocAll::FastRowLines(TObjectID docId, TFWPtr<TPDObject> &document)
{
    TFWPtr<TpdFinMoneyDoc2> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(GetSession(), docId));
    TPDList *lines = doc->GetLines();
    document.reset(doc.release());
    return lines;
}

// One transaction covers the whole selection: if the third document throws, the contracts filled
// in for the first two are not committed either. Documents of other classes are skipped.
void TFormFinMoneyDocAll::FillContracts()
{
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    if (docs.empty())
        return;
    TTransactionGuard transaction(GetSession());
    for (TFWPtr<TpdFlowDoc> &doc : docs)
        if (auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc.get()))
            money->SyncLineContracts();
    transaction.Commit();
}

void TFormFinMoneyDocAll::ShowWithoutContracts()
{
    // The condition is the journal's own, built by the program.
    const QString condition = ListController().WhereCondition();
    TFWPtr<TpdFinMoneyDoc2List> list(ListBySQLFile<TpdFinMoneyDoc2List>(GetSession(), TpdFinMoneyDoc2::Class(),
                                                                        QStringLiteral("CreateWrongByContract"),
                                                                        {{QStringLiteral("lFilter"), condition}}));
    TListController &controller = ListController();
    // The journal changes from SQL rows to a list of objects: the old list is dropped, the mode
    // and the dataset are switched, and only then is the new list attached. From here on
    // GetDetailList takes the lines from the current object instead of calling FastRowLines.
    controller.FreeLoadedList();
    controller.SQLMode = false;
    controller.SetGridDataSet(controller.Dataset());
    controller.AttachList(list.release());
}

// Goes through the export entries of the document's process and runs those whose procedure is
// TransferProcedure, ignoring case. Without a process there is nothing to look up and the command
// ends quietly. All runs share one transaction, so a failure in the second also undoes what the
// first wrote through it.
void TFormFinMoneyDocAll::Annul()
{
    TFWPtr<TpdFinMoneyDoc2> doc(LoadCurrentMoneyDoc());
    if (!doc || doc->FlowProcessInID().isNull())
        return;
    TDMSession *session = GetSession();
    TTransactionGuard transaction(session);
    TFWPtr<TpdProcessOutList> entries(
        TpdProcessOutList::CreateByKind(session, fekExport, doc->FlowProcessInID(), false));
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        if (entry->ProcExport().compare(TransferProcedure, Qt::CaseInsensitive) != 0)
            continue;
        TFWPtr<TpdProcessIn> next(TpdProcessIn::CreateByKod(session, entry->KodNextProcess()));
        // The process found by code may have no ID; GetID is asked only when there is one, and the
        // procedure otherwise receives a null ID.
        const TObjectID nextId = next->HasID() ? next->GetID() : TObjectID();
        TFlowExportFactory::Instance()->RunExportProc(TransferProcedure, session, entry->Info(), doc.get(),
                                                      doc->GetID(), nextId, entry);
    }
    transaction.Commit();
}

// --- "Движение наличных денежных средств" ---

TFormFinMoneyDoc2Mol::TFormFinMoneyDoc2Mol(QWidget *owner) : TFormFinMoneyDocJournal(owner)
{
    setWindowTitle(QStringLiteral("Движение наличных денежных средств"));
    // The base constructor has already hidden Copy, so it is shown again here.
    if (QAction *copy = ListAction(TListAction::Copy))
        copy->setVisible(true);
    for (const auto &[caption, field] : {std::pair{"Вал.", "Currency.Kod"},
                                         {"Сумма", "Psum"},
                                         {"Сумма док.", "PSumDoc"},
                                         {"Остаток", "PSumOst"},
                                         {"Сумма нац.", "PSumCurr"},
                                         {"Контрагент", "ContrAgentName"},
                                         {"Собств. орг.", "OrgSobstv.Name"},
                                         {"Источник", "MolSrc.Name"},
                                         {"Кассир", "MolTgt.Name"},
                                         {"Вид оплаты", "TypeOpl.Name"},
                                         {"Примечание", "Rem"},
                                         {"Основание", "Foundation"},
                                         {"Счет", "FinBalance.Kod"},
                                         {"Счет кассы", "FinBalanceMol.Kod"},
                                         {"Аналитика", "FinAnalytics.Name"},
                                         {"Фин. статья", "FinArticle.ShortName"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    AddJournalCommand("aRecalcNumbers", QStringLiteral("Пересчет номеров"), [this] { RecalcNumbers(); });
}

// Renumbers the documents that the query selects from the current one's date, sequence and ID. The
// current document keeps its number and serves as the starting point, except that a zero becomes 1
// and is saved before the query runs.
void TFormFinMoneyDoc2Mol::RecalcNumbers()
{
    if (ListIsEmpty())
        return;
    // Closing the question with No or Cancel ends the command before anything is loaded.
    if (FormAsk(sMs_Question, QStringLiteral("Пересчитать номера документов?"), TMsgKind::Confirmation,
                mbYes | mbNo | mbCancel, mbYes) != mrYes)
        return;
    TFWPtr<TpdFinMoneyDoc2> doc(LoadCurrentMoneyDoc());
    if (!doc)
        return;
    if (doc->ProcessStatusID() == FlowStatus::Exported)
        throw Exception(QStringLiteral("Док-т экспортирован. Пересчет невозможен!"));
    TDMSession *session = GetSession();
    TpdProcessIn *process = doc->FlowProcessIn();
    const QString sequence = process->SequenceName();
    const TDateTime datEnd = process->SequenceID().isNull() ? TDateTime() : process->Sequence()->DatEnd();
    // The documents and the sequence change together: a failure part-way
    // leaves both as they were.
    if (sequence.isEmpty())
        throw Exception(QStringLiteral("У процесса ") + process->Name() + QStringLiteral(" нет нумератора"));
    // The old value is remembered because the handler below puts the sequence back itself instead
    // of leaving that to the transaction.
    const TObjectID before = session->GetSequenceValue(sequence, 0);
    try {
        TTransactionGuard transaction(session);
        if (doc->Num() == 0) {
            doc->SetNum(1);
            doc->Save();
        }
        QVariantMap vars{{QStringLiteral("Dat"), doc->Dat().toQDateTime()},
                         {QStringLiteral("SequenceID"), IDValue(process->SequenceID())},
                         {QStringLiteral("DatEnd"), datEnd.toQDateTime()},
                         {QStringLiteral("DocID"), IDValue(doc->GetID())}};
        QString query = QStringLiteral("RecalcFinMoneyNum");
        // With this setting on, another query is used, which is also told the currency and the
        // cashier of the current document.
        if (GetUseDifNum(session)) {
            query = QStringLiteral("RecalcFinMoneyNumDif");
            vars.insert(QStringLiteral("CurrencyID"), IDValue(doc->CurrencyId()));
            vars.insert(QStringLiteral("MolID"), IDValue(doc->MolTgtId()));
        }
        TFWPtr<TpdFinMoneyDoc2List> docs(
            ListBySQLFile<TpdFinMoneyDoc2List>(session, TpdFinMoneyDoc2::Class(), query, vars, true));
        // The sequence is set back to the current document's number before new ones are drawn. If
        // that number is 7 and GetNextNumber steps by one, the listed documents get 8, 9, 10 and
        // so on.
        session->SetSequenceValue(sequence, NumberAsID(doc->Num()));
        for (int i = 0; i < docs->GetCount(); ++i) {
            TpdFinMoneyDoc2 *next = docs->Item(i);
            // Numbers are drawn in list order, so the order of the query's rows decides which
            // document gets which number.
            next->SetNum(next->GetNextNumber());
            next->Save();
        }
        transaction.Commit();
    } catch (...) {
        // The guard lives inside the try block, so it is already destroyed, without a commit, when
        // the sequence is restored. Catching everything covers failures of any type, and the
        // rethrow passes the original exception on to the caller.
        session->SetSequenceValue(sequence, before);
        throw;
    }
    RefreshExecute(true);
}

// Each class is looked up by name first, so a repeated call registers nothing twice. The captions
// repeat the window titles set in the constructors; change both together.
void RegisterMoneyJournals()
{
    if (!FindFormClass(TFormFinMoneyDocAll::Class().ClassName()))
        RegisterFormClass(TFormFinMoneyDocAll::Class(), QStringLiteral("Денежные операции"));
    if (!FindFormClass(TFormFinMoneyDoc2Mol::Class().ClassName()))
        RegisterFormClass(TFormFinMoneyDoc2Mol::Class(), QStringLiteral("Движение наличных денежных средств"));
}
