/*
 * Prepares the rows and template variables of a printed invoice for one blank document, whether it
 * takes packs in or gives them out. The key is first loaded through a probe only to learn the
 * document's kind. A positive kind routes the build to the receipt document and any other kind to
 * the issue document, and copies of the chosen document's packs become the report rows. Template
 * variables are then answered from that same document, so they describe the right one only after a
 * build.
 */
#include "doc_forms/bso_invoice_form.h"

#include "docs/bso_doc.h"
#include "fw_variant.h"
#include "form_registry.h"
#include "org/ref_org.h"
#include "packs/bso_obj.h"
#include "shell_session.h"

TFormRepInvoice::TFormRepInvoice(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Приходно-расходная накладная"));
}

TFormRepInvoice::~TFormRepInvoice() = default;

const TPDClass *TFormRepInvoice::GetPDObjectClass() const
{
    return &TpdBSODocOutPdr::Class();
}

const TPDListClass *TFormRepInvoice::GetPDListClass() const
{
    return &TpdBSOObjList::Class();
}

void TFormRepInvoice::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReport::SetSessions(session, querySession);
    // Both documents live as long as the form, in its session.
    if (session && !m_in) {
        m_in.reset(TFWObject::Create<TpdBSODocIn>(session));
        m_out.reset(TFWObject::Create<TpdBSODocOut>(session));
    }
}

void TFormRepInvoice::BuildReportList()
{
    // SetSessions is what creates the two documents, so it is run here with the form's own session
    // when nobody has run it yet.
    if (!m_in)
        SetSessions(GetSession());
    const TObjectID key = StrToID(Variant::ToString(ReportKey));
    // The sign decides which document is loaded: kind 2 is read through m_in, kind -1 through
    // m_out.
    int kind = 0;
    {
        TFWPtr<TpdBSODoc> probe(TFWObject::Create<TpdBSODocIn>(GetSession()));
        probe->Load(key);
        kind = probe->DocTypeID();
    }
    TPDList *rows = TpdBSOObjList::Class().Create(GetSession(), &TpdBSOObj::Class());
    ReportList.reset(rows);
    m_receipt = kind > 0;
    if (m_receipt) {
        m_in->Load(key);
        m_in->RefreshObjects();
        rows->CopyFrom(m_in->VisibleObjects(), false, false);
    } else {
        m_out->Load(key);
        m_out->ResetObjects();
        rows->CopyFrom(m_out->VisibleObjects(), false, false);
    }
}

bool TFormRepInvoice::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

TpdBSODoc *TFormRepInvoice::Document() const
{
    if (m_receipt)
        return m_in.get();
    return m_out.get();
}

bool TFormRepInvoice::GetTemplateVariable(const QString &name, QVariant &value)
{
    TpdBSODoc *doc = Document();
    if (!doc)
        return false;
    const int kind = doc->DocTypeID();
    const auto ownName = [this] {
        auto *org = dynamic_cast<TpdOrg *>(GetOrg(GetSession()));
        return org ? org->Name() : QString();
    };
    // Org1 is the sending side: the document's organisation for kind 1, the own one for 2, -1 and
    // -2. Org2 is the receiving side.
    if (name.compare(QLatin1String("Org1"), Qt::CaseInsensitive) == 0) {
        if (kind == 1)
            value = doc->OrgName();
        else if (kind == 2 || kind == -1 || kind == -2)
            value = ownName();
        else
            return false;
        return true;
    }
    if (name.compare(QLatin1String("Org2"), Qt::CaseInsensitive) == 0) {
        if (kind == 1 || kind == 2 || kind == -1)
            value = ownName();
        else if (kind == -2)
            value = doc->OrgName();
        else
            return false;
        return true;
    }
    if (name.compare(QLatin1String("Num1"), Qt::CaseInsensitive) == 0) {
        value = doc->NumReg();
        return true;
    }
    if (name.compare(QLatin1String("Dat1"), Qt::CaseInsensitive) == 0) {
        value = doc->DatReg().date().toString(QStringLiteral("dd.MM.yyyy"));
        return true;
    }
    return false;
}

void RegisterBsoInvoiceForm()
{
    // A second call finds the class registered and adds nothing.
    if (!FindReportForm(TFormRepInvoice::Class().ClassName()))
        RegisterFlowReportForm(TFormRepInvoice::Class(), QStringLiteral("Приходно-расходная накладная"));
}
