#include "balance/fin_balance_frame.h"

#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_filter_hook.h"
#include "org/ref_org.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QSplitter>

#include <memory>

namespace {

struct TBalanceColumn
{
    const char *Caption;
    const char *Field;
    int Band;
    bool Sum;
    bool Footer;
};

const TBalanceColumn BalanceColumns[] = {
    {"Наименование", "OrgName", 0, false, false}, {"Вал.", "CurKodFin", 1, false, false},
    {"Сумма", "PsumFin", 1, true, false},         {"В НДЕ", "PsumNdeFin", 1, true, true},
    {"Вал.", "CurKodWire", 2, false, false},      {"Тип", "TypeDk", 2, false, false},
    {"Сумма", "PsumWire", 2, true, false},        {"В НДЕ", "PsumNdeWire", 2, true, true},
};

// A named value of the filter, whatever the case of its name.
QVariant NamedValue(const QVariantMap &values, const QString &name)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

} // namespace

TFrameSprstdFinBalance::TFrameSprstdFinBalance(QWidget *owner) : TFrameBasecxGrid(owner)
{
    QList<TGridBand> bands;
    for (const char *caption : {"Организация", "Сальдо по документам", "Сальдо по бух. учету"}) {
        TGridBand band;
        band.Caption = QString::fromUtf8(caption);
        bands << band;
    }
    Grid()->SetBands(bands);
    Grid()->SetShowBands(true);
    for (const TBalanceColumn &def : BalanceColumns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Band = def.Band;
        column.Kind = def.Sum ? TGridColumnKind::Number : TGridColumnKind::Text;
        column.ReadOnly = true;
        column.Tag = 1;
        if (def.Sum)
            column.Format = SumFormat();
        if (def.Footer) {
            column.FooterSummary = TGridSummaryKind::Sum;
            column.FooterFormat = SumFormat();
        }
        Grid()->AddColumn(column);
    }
    Grid()->SetShowFooter(true);
    SetReadOnly(true);
}

const QStringList &TFrameSprstdFinBalance::ColumnNames()
{
    static const QStringList names = [] {
        QStringList result;
        for (const TBalanceColumn &def : BalanceColumns)
            result << QString::fromLatin1(def.Field);
        return result;
    }();
    return names;
}

void TFrameSprstdFinBalance::RefreshBalance()
{
    TDMSession *session = Session();
    if (!m_balance) {
        std::unique_ptr<TSQLQuery> query = session->CreateQuery();
        m_balance = query.get();
        SetDetailDataSet(query.release());
    }
    TGridView *grid = Grid();
    const bool painting = grid->updatesEnabled();
    grid->setUpdatesEnabled(false);
    auto restore = qScopeGuard([&] { grid->setUpdatesEnabled(painting); });
    m_balance->Close();
    // Identifiers travel as numbers and are bound, never written into the text.
    const QVariantList names{QStringLiteral("OrgID"), QStringLiteral("BalArtID")};
    const QVariantList values{QVariant(qlonglong(OrgID.toInt())), QVariant(qlonglong(BalArtID.toInt()))};
    TSQLParams params;
    params.SetValue(QStringLiteral("OrgID"), values[0]);
    params.SetValue(QStringLiteral("BalArtID"), values[1]);
    OpenClassSQLFile(session, &TpdOrg::Class(), m_balance, values, names, QStringLiteral("GetBalanceByOrg"), &params);
}

// --- the adapter ---

TFormFrameAdapterBalance::TFormFrameAdapterBalance(TFormBaseCxGrid *listForm)
    : TFormCxFrameAdapter(listForm, true, FrameOf<TFrameSprstdFinBalance>())
{}

TFormFrameAdapterBalance::~TFormFrameAdapterBalance() = default;

TFrameSprstdFinBalance *TFormFrameAdapterBalance::BalanceFrame() const
{
    return static_cast<TFrameSprstdFinBalance *>(Detail());
}

void TFormFrameAdapterBalance::AfterAttach()
{
    TFormCxFrameAdapter::AfterAttach();
    // The balance is always there: the switch is turned to shown whatever
    // was kept for the sheet, then taken away from the user.
    if (QAction *item = ShowDetailItem()) {
        if (!item->isChecked())
            item->trigger();
        item->setVisible(false);
    }
    // The splitter is laid out in the form before the height is given: a
    // splitter not laid out yet scales the height down with its own, and a
    // detail shown only now has lost its height there. A panel put into a
    // shown form would show only once the events run, so it is shown here.
    if (QSplitter *splitter = Splitter()) {
        if (QWidget *outer = OuterPanel(); outer && outer->parentWidget() && outer->parentWidget()->isVisible())
            outer->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int size : sizes)
            total += size;
        if (sizes.size() == 2 && sizes[1] != DetailHeight())
            splitter->setSizes({qMax(total - DetailHeight(), 1), DetailHeight()});
    }
}

void TFormFrameAdapterBalance::RefreshBalance(const QVariant &orgFilter, const QVariant &balArtFilter)
{
    TFrameSprstdFinBalance *frame = BalanceFrame();
    if (!frame)
        return;
    frame->OrgID = IDFromValue(orgFilter);
    frame->BalArtID = IDFromValue(balArtFilter);
    frame->RefreshBalance();
}

void TFormFrameAdapterBalance::RefreshFromFilter()
{
    IListFilterFrame *filter = ListForm()->FilterFrame();
    const QVariantMap values = filter ? filter->Params() : QVariantMap();
    RefreshBalance(NamedValue(values, QStringLiteral("ORGFILTER")), NamedValue(values, QStringLiteral("BALARTFILTER")));
}
