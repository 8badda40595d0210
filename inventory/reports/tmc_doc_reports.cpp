/*
 * Supplies the printed forms of one inventory document with their data and answers the functions
 * their templates call. BuildReportList turns the report key into a one-row list holding the
 * document and a second list holding its lines, which reaches the print engine through a dataset.
 * The write-off form reuses that whole path and only swaps the document class, the line class and
 * the choice of lines through virtual methods. An act line also reads header values and totals
 * through the document it belongs to, so the template can print them from any line. Amounts in
 * words go through the document's currency.
 */
#include "reports/tmc_doc_reports.h"

#include "dataset/pd_list_dataset.h"
#include "doc/tmc_doc_dm.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "list/list_grid_fields.h"
#include "print/print_engine.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "units/ref_units.h"

#include <cmath>

namespace {

// The currency whose word forms a document's sums are written in: its own,
// else the national one (owned by the caller).
TpdCurrency *WordsCurrency(TDMSession *session, TpdTmcDoc *doc)
{
    if (doc && !doc->CurrencyId().isNull())
        return TPDObject::CreateById<TpdCurrency>(session, doc->CurrencyId());
    return TpdCurrency::CreateNational(session);
}

// The whole part of a number in words.
QString WholeInWords(double value)
{
    // The fraction is cut toward zero before scaling, so 12.75 is written as 12 and -3.9 as -3;
    // nothing is rounded up.
    return IntegerToWords(false, TObjectID::fromRaw(qint64(std::trunc(value)) * TObjectID::Scale));
}

} // namespace

// --- the act's line ---

QString TpdTmcActWOff::GenitiveMonth(int month)
{
    static const char *const names[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                        "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    // Months count from 1, so 3 reads names[2], "марта"; a number outside 1 to 12 gives an empty
    // string instead of reading past the table.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

TpdTmcDocOut *TpdTmcActWOff::Document()
{
    // Loaded on the first call and kept, because several properties of the same line ask for it. A
    // line without a document id gives null, which is why the callers test the result.
    if (!m_document && !GetDocId().isNull())
        m_document = TPDObject::CreateById<TpdTmcDocOut>(this, GetDocId());
    return m_document;
}

QString TpdTmcActWOff::WholeNameProduct()
{
    return TmcId().isNull() ? QString() : Tmc()->Name();
}

QString TpdTmcActWOff::NomenclatureNum()
{
    return TmcId().isNull() ? QString() : Tmc()->Num();
}

QString TpdTmcActWOff::EdIz()
{
    // Both identifiers are tested before the unit is reached, so a line without goods, or goods
    // without a unit, prints as empty text.
    return TmcId().isNull() || Tmc()->EdizId().isNull() ? QString() : Tmc()->Ediz()->NameFull();
}

TDateTime TpdTmcActWOff::DatRep()
{
    TpdTmcDocOut *doc = Document();
    return doc ? doc->Dat() : TDateTime();
}

QString TpdTmcActWOff::MonthPropis()
{
    const TDateTime date = DatRep();
    return date.isEmpty() ? QString() : GenitiveMonth(date.toQDateTime().date().month());
}

QString TpdTmcActWOff::Mol()
{
    TpdTmcDocOut *doc = Document();
    return doc && !doc->MolSrcId().isNull() ? doc->MolSrc()->Name() : QString();
}

QString TpdTmcActWOff::Pdr()
{
    TpdTmcDocOut *doc = Document();
    return doc && !doc->PdrSrcId().isNull() ? doc->PdrSrc()->Name() : QString();
}

QString TpdTmcActWOff::NumRep()
{
    TpdTmcDocOut *doc = Document();
    return doc ? doc->NumReg() : QString();
}

double TpdTmcActWOff::SumOverLines(double (TpdTmcDocDetail::*value)() const)
{
    // The caller picks the summed value by a member pointer (Psum or Kol) and must have checked
    // Document() first, since it is dereferenced here. The lines come from the document's own list
    // and are added up anew at each call.
    double total = 0;
    TpdTmcDocDetailList *lines = Document()->GetListDetail();
    for (int i = 0; i < lines->GetCount(); ++i)
        total += (lines->GetItem(i)->*value)();
    return total;
}

QString TpdTmcActWOff::TotalSumPropis()
{
    TpdTmcDocOut *doc = Document();
    if (!doc)
        return QString();
    auto currency = MakeOwned(WordsCurrency(GetSession(), doc));
    // Rounded to the nearest raw unit rather than cut, so the binary error of a sum such as 0.1 +
    // 0.2 = 0.30000000000000004 does not reach the words.
    return currency->CurrToWords(
        TObjectID::fromRaw(std::llround(SumOverLines(&TpdTmcDocDetail::Psum) * TObjectID::Scale)), false);
}

QString TpdTmcActWOff::KolPropis()
{
    return Document() ? WholeInWords(SumOverLines(&TpdTmcDocDetail::Kol)) : QString();
}

// --- the document reports ---

TFormRepTmcDocIn::TFormRepTmcDocIn(QWidget *owner) : TFormRepTmcDocIn(owner, QStringLiteral("Поступление ТМС")) {}

TFormRepTmcDocIn::TFormRepTmcDocIn(QWidget *owner, const QString &caption)
    : TFormBaseReport(owner), m_linesData(std::make_unique<TPDListDataset>())
{
    setWindowTitle(caption);
}

TFormRepTmcDocIn::~TFormRepTmcDocIn()
{
    // The dataset lets go of the lines before they go.
    m_linesData->SetPDList(nullptr);
}

const TPDClass *TFormRepTmcDocIn::GetPDObjectClass() const
{
    return &TpdTmcDoc::Class();
}

const TPDListClass *TFormRepTmcDocIn::GetPDListClass() const
{
    return &TpdTmcDocList::Class();
}

TpdTmcDoc *TFormRepTmcDocIn::Document() const
{
    // The row appended by BuildReportList; null before that has run or when the key led to no
    // document, and WordsCurrency then falls back to the national currency.
    return ReportList && ReportList->GetCount() > 0 ? dynamic_cast<TpdTmcDoc *>(ReportList->GetItem(0)) : nullptr;
}

void TFormRepTmcDocIn::BuildReportList()
{
    const TObjectID id = IDFromValue(ReportKey);
    TDMSession *session = GetSession();
    TFWPtr<TPDList> rows(TpdTmcDocList::Class().Create(session, GetPDObjectClass()));
    if (!id.isNull()) {
        TFWPtr<TpdTmcDoc> doc(static_cast<TpdTmcDoc *>(GetPDObjectClass()->CreateById(session, id)));
        // The row is a copy, so the loaded document can be released at the end of this block. A
        // key that finds nothing leaves the list empty.
        if (doc && doc->HasID())
            rows->Append()->CopyFrom(doc.get(), false, false);
    }
    // The dataset must drop the old lines before the reset destroys them, otherwise it would still
    // point at a freed list when the report is built again.
    m_linesData->SetPDList(nullptr);
    m_lines.reset(TpdTmcDocDetailList::CreateByDoc(session, id, AllLines(), LineClass()));
    m_linesData->SetPDList(m_lines.get());
    // The names reached through the goods reference are not fields of the line itself, so their
    // paths are declared before the dataset is opened.
    DeclareListFields(
        m_linesData.get(), LineClass().MetaObject(),
        {QStringLiteral("Tmc.ShortName"), QStringLiteral("Tmc.Num"), QStringLiteral("Tmc.Ediz.NameShort")});
    m_linesData->Open();
    ReportList.reset(rows.release());
}

bool TFormRepTmcDocIn::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

void TFormRepTmcDocIn::AddTemplateDatasets(TPrintEngine &engine)
{
    engine.SetDataset(QStringLiteral("DetailDataset"), m_linesData.get());
}

bool TFormRepTmcDocIn::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    // Function names match in any letter case; a name known to neither branch goes on to the base
    // form.
    if (call.name.compare(QLatin1String("SumToText"), Qt::CaseInsensitive) == 0) {
        auto currency = MakeOwned(WordsCurrency(GetSession(), Document()));
        value = currency->SumInWords(call.Evaluate(0).toDouble(), false, false, QStringLiteral(" "), true);
        return true;
    }
    if (call.name.compare(QLatin1String("ToText"), Qt::CaseInsensitive) == 0) {
        value = WholeInWords(call.Evaluate(0).toDouble());
        return true;
    }
    return TFormBaseReport::ReportUserFunction(call, value);
}

TFormRepTmcDocOut::TFormRepTmcDocOut(QWidget *owner) : TFormRepTmcDocIn(owner, QStringLiteral("Списание ТМС")) {}

const TPDClass *TFormRepTmcDocOut::GetPDObjectClass() const
{
    return &TpdTmcDocOut::Class();
}

void RegisterTmcDocReports()
{
    RegisterShellClass(TpdTmcActWOff::Class(), TdmTmcDocDetail::Class(), QString());
    if (!FindReportForm(TFormRepTmcDocIn::Class().ClassName()))
        RegisterFlowReportForm(TFormRepTmcDocIn::Class(), QStringLiteral("Поступление ТМС"));
    if (!FindReportForm(TFormRepTmcDocOut::Class().ClassName()))
        RegisterFlowReportForm(TFormRepTmcDocOut::Class(), QStringLiteral("Списание ТМС"));
}
