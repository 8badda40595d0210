/*
 * Feeds what is entered on a settings page to a stock report's script. The constructor adds an
 * account code, a date and three pick lists to page 0, and wires text changes and the lists'
 * actions to InvalidateData, so that a result does not outlive the inputs it was made from.
 * PageChanging has the date checked on the way out of that page, and AddScriptVariables hands the
 * same five inputs on through AddVariable. RegisterTmcStockSheet makes the task-tree node, the
 * form class and the report form known.
 */
#include "forms/tmc_stock_sheet.h"

#include "accounts/fin_tmc.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "reference_pickers.h"
#include "report/flow_report_forms.h"
#include "script/script_engine.h"
#include "staff/ref_staff_forms.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int LedgerBook = 12002;

const QString DateType = QStringLiteral("TDateTime");
const QString TextType = QStringLiteral("String");

// The date the editor's text gives; -1 when it gives none.
TDateTime EnteredDate(const TqrbDBDateEdit *edit)
{
    // Text such as "__.__.____" loses its dots and underscores and comes down to nothing, which
    // gives -1 without parsing. A part-filled "12.__.____" keeps "12" and goes on to ParseText.
    QString digits = edit->text();
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char('_'));
    if (digits.trimmed().isEmpty())
        return TDateTime(-1);
    // Text that ParseText rejects with an Exception counts as no date, and so does a result below
    // zero, so callers have one value, -1, to test for.
    try {
        const TDateTime date = edit->ParseText();
        return date.value() >= 0 ? date : TDateTime(-1);
    } catch (const Exception &) {
        return TDateTime(-1);
    }
}

} // namespace

// --- the goods frame ---

TFrameTmcFilter::TFrameTmcFilter(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("ТМЦ"));
}

const TPDListClass &TFrameTmcFilter::GetPDListClass() const
{
    return TpdTmcList::Class();
}

const TPDClass &TFrameTmcFilter::GetPDObjectClass() const
{
    return TpdTmc::Class();
}

// --- the stock sheet ---

TFormTmcRepVedNalInt::TFormTmcRepVedNalInt(QWidget *owner) : TFormBaseReportPatternInt(owner)
{
    setWindowTitle(QStringLiteral("Ведомость наличия"));
    QWidget *settings = PageControl()->widget(0);
    auto *layout = qobject_cast<QVBoxLayout *>(settings->layout());
    if (!layout)
        layout = new QVBoxLayout(settings);
    auto *form = new QFormLayout;
    auto *article = new QWidget(settings);
    auto *articleRow = new QHBoxLayout(article);
    articleRow->setContentsMargins(0, 0, 0, 0);
    EdArticle = new QLineEdit(article);
    EdArticle->setObjectName(QStringLiteral("EdArticle"));
    BtArticle = new QToolButton(article);
    BtArticle->setText(QStringLiteral("..."));
    articleRow->addWidget(EdArticle, 1);
    articleRow->addWidget(BtArticle);
    form->addRow(QStringLiteral("Счет учета"), article);
    EdDat = new TqrbDBDateEdit(settings);
    EdDat->setObjectName(QStringLiteral("EdDat"));
    form->addRow(QStringLiteral("Дата"), EdDat);
    layout->addLayout(form);

    FramePdrFilter = new TFramePdrFilter(settings);
    FramePdrFilter->setObjectName(QStringLiteral("FramePdrFilter"));
    FrameMolFilter = new TFrameMolFilter(settings);
    FrameMolFilter->setObjectName(QStringLiteral("FrameMolFilter"));
    FrameTmcFilter = new TFrameTmcFilter(settings);
    FrameTmcFilter->setObjectName(QStringLiteral("FrameTmcFilter"));
    // Only actions the trees already hold at this point are connected; one added to a tree later
    // would have to call InvalidateData itself. The casts give the braced list a single element
    // type.
    for (TFrameBaseFilter *frame :
         {static_cast<TFrameBaseFilter *>(FramePdrFilter), static_cast<TFrameBaseFilter *>(FrameMolFilter),
          static_cast<TFrameBaseFilter *>(FrameTmcFilter)}) {
        layout->addWidget(frame, 1);
        for (QAction *action : frame->Tree()->actions())
            connect(action, &QAction::triggered, this, [this] { InvalidateData(); });
    }

    connect(BtArticle, &QToolButton::clicked, this, [this] { Guarded([this] { PickArticle(); }); });
    for (QLineEdit *edit : {EdArticle, static_cast<QLineEdit *>(EdDat)})
        connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
}

void TFormTmcRepVedNalInt::PickArticle()
{
    TSelectParams params;
    params.KeyField = QStringLiteral("kod");
    params.KeyValue = EdArticle->text();
    params.Session = GetSession();
    if (!SelectFromReferenceBook(LedgerBook, params))
        return;
    // The key may come back as a list. Its first entry is then taken, so {"10.1", "10.5"} puts
    // "10.1" in the editor, and an empty list gives an invalid variant instead of a read out of
    // range.
    const QVariant chosen = params.KeyValue;
    EdArticle->setText(
        Variant::ToString(chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen));
}

TDateTime TFormTmcRepVedNalInt::GetDateFrom() const
{
    return EnteredDate(EdDat);
}

bool TFormTmcRepVedNalInt::PageChanging(int from, int to)
{
    // Only a move from the settings, page 0, to another page is checked. Going back is let
    // through, so a wrong date can still be corrected.
    if (from != 0 || to == 0)
        return true;
    return CheckPeriod(GetDateFrom(), GetDateTo());
}

void TFormTmcRepVedNalInt::AddVariable(TScript &script, const QString &name, const QString &typeName,
                                       const QVariant &value)
{
    script.AddVariable(name, typeName, value);
    // The value is kept twice under one name, for the script and for the run's parameters.
    // DateType is the only type name that maps to DateTime; other names become String, so a
    // numeric variable would need its own case here.
    Run().ScriptParams.Ensure(typeName == DateType ? TFieldType::DateTime : TFieldType::String, name)->Value = value;
}

void TFormTmcRepVedNalInt::AddScriptVariables(TScript &script)
{
    TFormBaseReportPatternInt::AddScriptVariables(script);
    AddVariable(script, QStringLiteral("DatBeg"), DateType, GetDateFrom().toQDateTime());
    AddVariable(script, QStringLiteral("Article"), TextType, EdArticle->text());
    AddVariable(script, QStringLiteral("TmcFilter"), TextType, FrameTmcFilter->GetIDList());
    AddVariable(script, QStringLiteral("PdrFilter"), TextType, FramePdrFilter->GetIDList());
    AddVariable(script, QStringLiteral("MolFilter"), TextType, FrameMolFilter->GetIDList());
}

void RegisterTmcStockSheet()
{
    static bool seeded = false;
    // The flag lets the node's script be registered once per process. The two registries are asked
    // by class name instead, each on its own, as either may already hold the form.
    if (!seeded) {
        seeded = true;
        RegisterSchemaScript(QStringLiteral("inventory.stock_sheet"), InventoryDataOrder,
                             TreeNodeInsertSQL(-13007, InventoryFolderID, QStringLiteral("Ведомость наличия"),
                                               QString::fromLatin1(InventoryLibrary),
                                               QStringLiteral("TFormTmcRepVedNalInt"), 13007, 7));
    }
    if (!FindFormClass(TFormTmcRepVedNalInt::Class().ClassName()))
        RegisterFormClass(TFormTmcRepVedNalInt::Class(), QStringLiteral("Ведомость наличия"));
    if (!FindReportForm(TFormTmcRepVedNalInt::Class().ClassName()))
        RegisterFlowReportForm(TFormTmcRepVedNalInt::Class(), QStringLiteral("Ведомость наличия"));
}
