/*
 * Shows the penalty documents as a journal and, on a second tab page, the penalty lines that
 * belong to no document. The constructor prepares both pages but keeps the tab widget hidden; the
 * first FormShow moves the inherited grid and its status tabs onto the documents page and shows
 * the widget in their place. The journal owns the list of free lines while the frame only displays
 * it, which dictates the order of steps in ReloadFreeLines and in the destructor.
 */
#include "fine/fin_fine_forms.h"

#include "fine/fin_fine_card.h"
#include "fine/fin_fine_doc.h"
#include "fine/fin_fine_fee.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "moneydoc/fin_money_columns.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString FineJournalCaption = QStringLiteral("Начисления пени");
// Page numbers follow the order of the addTab calls in the constructor and have to change with it.
constexpr int DocumentsPage = 0;
constexpr int FreeLinesPage = 1;

} // namespace

// --- the lines frame ---

TFrameFineMoneyFineLine::TFrameFineMoneyFineLine(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(), {QStringLiteral("Пени")},
                      {{"Договор", "Contract.NumContract"},
                       {"Организация", "Org.Name"},
                       {"Валюта", "Currency.Kod"},
                       {"Задолженность", "MoneyControl.PsumOst"},
                       {"Дата оплаты", "DatOpl"},
                       {"Сумма оплаты", "PsumOpl"}});
}

const TPDClass *TFrameFineMoneyFineLine::GetPDObjectClass() const
{
    return &TpdFinMoneyFineLine::Class();
}

// --- the journal ---

TFormFinMoneyFine::TFormFinMoneyFine(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(FineJournalCaption);
    ListController().SetObjectClass(&TpdFinMoneyFineDoc::Class());
    ListController().SetListClass(&TpdFinMoneyFineDocList::Class());

    struct TFineColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    };
    using K = TGridColumnKind;
    const TFineColumn columns[] = {
        {"Договор", "Contract.NumContract", K::Text},
        {"Организация", "Org.Name", K::Text},
        {"Пени начисленные", "PsumFine", K::Number},
        {"Сумма", "PsumInvoice", K::Number},
        {"Дата", "DatInvoice", K::Date},
        {"Пеня в день, %", "Fine", K::Number},
        {"Дата пени", "FineDat", K::Date},
        {"Ограничения пени,  %", "FineMax", K::Number},
        {"Поступившая выручка", "PsumOpl", K::Number},
        {"№", "NumInvoice", K::Text},
        {"ИД", "DocId", K::Number},
        {"Пеня рассчитаная", "PSumFineCalc", K::Number},
        {"Признак принятия", "PrDoc.Name", K::Text},
        {"Примечание", "Info", K::Text},
    };
    TGridView *grid = Grid();
    for (const TFineColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // A copy again, which takes effect through UpdateColumn.
        TGridColumn column = grid->Column(index);
        column.Kind = c.kind;
        column.ReadOnly = true;
        grid->UpdateColumn(index, column);
    }

    m_form = new QAction(QStringLiteral("Сформировать"), this);
    m_form->setObjectName(QStringLiteral("aForm"));
    connect(m_form, &QAction::triggered, this, [this] { Guarded([this] { FormPenalties(); }); });
    addAction(m_form);
    MainMenu()->addAction(m_form);

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    // The page starts without a layout; FormShow relies on that to tell its first run from later
    // ones.
    m_pages->addTab(new QWidget, QStringLiteral("Документы"));
    m_freeLines = TFrameBasecxGrid::Create<TFrameFineMoneyFineLine>(m_pages);
    m_freeLines->setObjectName(QStringLiteral("FrameFineMoneyFineLine"));
    m_pages->addTab(m_freeLines, QStringLiteral("Авансы"));
    m_pages->setTabVisible(FreeLinesPage, false);
    m_pages->hide();
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        // The lines are read on each entry to the page, not when the journal opens, so the query
        // is spared until it is needed.
        if (page == FreeLinesPage)
            Guarded([this] { ReloadFreeLines(); });
    });
}

// The list in m_free is released as soon as this body ends, while the frame, a child widget, lives
// on until the QWidget base is destroyed. Without the reset it would hold a dangling pointer in
// between.
TFormFinMoneyFine::~TFormFinMoneyFine()
{
    // The frame lets go of the lines before they go.
    m_freeLines->SetList(nullptr);
}

void TFormFinMoneyFine::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    QWidget *documents = m_pages->widget(DocumentsPage);
    // A layout means the grid has already been moved, so showing the window again changes nothing.
    if (documents->layout())
        return;
    // The grid and its tabs move onto the page "Документы", which takes
    // their place in the window.
    auto *client = static_cast<QVBoxLayout *>(ClientArea()->layout());
    // The position is read before the move, because adding the panel to the page's layout takes it
    // out of this one.
    const int at = client->indexOf(GridPanel());
    auto *page = new QVBoxLayout(documents);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(GridPanel(), 1);
    page->addWidget(ListSet());
    // If the panel was not in the layout, indexOf gives -1 and the pages go to the end.
    client->insertWidget(at < 0 ? client->count() : at, m_pages, 1);
    m_pages->show();
}

void TFormFinMoneyFine::FormPenalties()
{
    // If this throws, the refresh is not reached and the list stays as it was.
    CreatePenaltyFeeDocs(GetSession());
    RefreshExecute(true);
}

void TFormFinMoneyFine::ReloadFreeLines()
{
    // The new list is read into a local first, so an error while reading leaves the old one on
    // display.
    TFWPtr<TpdFinMoneyFineLineList> lines(TpdFinMoneyFineLineList::CreateFree(GetSession()));
    m_freeLines->SetList(lines.get());
    // The old list is released by this assignment, so the frame must have been given the new one
    // before it.
    m_free = std::move(lines);
}

void RegisterFineForms()
{
    // The card's registration does its own check, so both parts can be repeated.
    RegisterFineCard();
    if (!FindFormClass(TFormFinMoneyFine::Class().ClassName()))
        RegisterFormClass(TFormFinMoneyFine::Class(), FineJournalCaption);
}
