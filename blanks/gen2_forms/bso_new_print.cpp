/*
 * Prints one blank document with its lines as rows. BuildReportList loads the document that
 * ReportKey names together with its lines, and GetTemplateVariable later reads the header values
 * from that same loaded document, so the list has to be built before the template can be filled.
 */
#include "gen2_forms/bso_new_print.h"

#include "form_registry.h"
#include "fw_variant.h"
#include "gen2/bso_new.h"

TFormRepBsoNewDoc::TFormRepBsoNewDoc(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Документ БСО"));
}

TFormRepBsoNewDoc::~TFormRepBsoNewDoc() = default;

const TPDClass *TFormRepBsoNewDoc::GetPDObjectClass() const
{
    return &TpdBSODocLine::Class();
}

const TPDListClass *TFormRepBsoNewDoc::GetPDListClass() const
{
    return &TpdFlowLineDatNumList::Class();
}

void TFormRepBsoNewDoc::BuildReportList()
{
    const TObjectID key = StrToID(Variant::ToString(ReportKey));
    TFWPtr<TpdBSODocNew> doc(TFWObject::Create<TpdBSODocNew>(GetSession()));
    doc->Load(key);
    ReportList.reset(TpdFlowLineDatNumList::CreateByDoc(GetSession(), TpdBSODocLine::Class(), key));
    // The document is handed over last, so an exception from Load or CreateByDoc leaves the
    // previous rows and document paired.
    m_doc = std::move(doc);
}

bool TFormRepBsoNewDoc::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    // Only an unset kind becomes 1; a kind already chosen is kept.
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

bool TFormRepBsoNewDoc::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Until the rows are built every name is reported as unknown.
    TpdBSODocNew *doc = m_doc.get();
    if (!doc)
        return false;
    const auto is = [&name](const char *text) { return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0; };
    if (is("Kind")) {
        const QString process = doc->FlowProcessName();
        value = process.isEmpty() ? TpdBSODocNew::GetClassCaption() : process;
    } else if (is("Num1")) {
        value = doc->NumReg();
    } else if (is("Dat1")) {
        value = BsoNewDateSQL(doc->DatReg());
    } else if (is("Src")) {
        value = doc->Src();
    } else if (is("Tgt")) {
        value = doc->Tgt();
    } else {
        return false;
    }
    return true;
}

void RegisterBsoNewPrintForm()
{
    // The lookup by class name makes a repeated call harmless.
    if (!FindReportForm(TFormRepBsoNewDoc::Class().ClassName()))
        RegisterFlowReportForm(TFormRepBsoNewDoc::Class(), QStringLiteral("Документ БСО"));
}
