/*
 * Computes what a currency conversion receives and keeps that amount in step with its inputs. A
 * change of the sum, of either rate or of the currency bought ends in UpdateReceived, which
 * multiplies Psum by CrossCourse and stores the result through the rounding SetPsumNds. This
 * happens only while the document is idle.
 */
#include "turnover/fin_money_conv.h"

#include "fw_errors.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <memory>

// --- the cashier's money ---

double QueryCashInKassa(TpdFinMoneyDoc2 *doc)
{
    TDMSession *session = doc->GetSession();
    // The script sees the identifiers as decimal text; the statement gets
    // every value bound.
    const QVariantList names{QStringLiteral("DateEnd"), QStringLiteral("Cur"), QStringLiteral("Org"),
                             QStringLiteral("Mol")};
    // Matched to names by position, so both lists must keep the same order.
    const QVariantList values{doc->Dat().toQDateTime(), IDToStr(doc->CurrencyId()), IDToStr(doc->OrgSobstvID()),
                              IDToStr(doc->MolTgtId())};
    TSQLParams params;
    params.SetValue(QStringLiteral("DateEnd"), doc->Dat().toQDateTime());
    params.SetValue(QStringLiteral("Cur"), IDValue(doc->CurrencyId()));
    params.SetValue(QStringLiteral("Org"), IDValue(doc->OrgSobstvID()));
    params.SetValue(QStringLiteral("Mol"), IDValue(doc->MolTgtId()));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinMoneyDoc2::Class(), query.get(), values, names, QStringLiteral("GetSumInKassa"),
                     &params);
    query->First();
    const double rest = query->Eof() ? 0 : query->Field(0)->AsFloat();
    query->Close();
    return rest;
}

void CheckImportedReopen(TpdFinMoneyDoc2 *doc)
{
    // A list operation (the register's re-open of its documents) may.
    if (doc->ProcessStatusID() == FlowStatus::Imported && !dynamic_cast<TPDList *>(doc->Parent()))
        throw Exception(QStringLiteral("Данный документ импортирован. Возобновление работы не возможно."));
}

// --- TpdFinMoneyConv ---

double TpdFinMoneyConv::CrossCourse() const
{
    // With Course 90 and CourseTo 100 the direct rate is 90 / 100 = 0.9 and the reverse one 100 /
    // 90, about 1.11.
    if (GetUseReverseCourse())
        return Course() == 0 ? 0 : m_courseTo / Course();
    return m_courseTo == 0 ? 0 : Course() / m_courseTo;
}

void TpdFinMoneyConv::UpdateReceived()
{
    if (IsIdle())
        SetPsumNds(CrossCourse() * Psum());
}

void TpdFinMoneyConv::SetCurrToID(TObjectID value)
{
    // An unchanged currency, or a document that is not idle, keeps the CourseTo it has.
    if (!SetRefIDValue(SyncRefID(m_currToId, m_currTo), m_currTo, value) || !IsIdle())
        return;
    SetCourseTo(value.isNull() ? 0 : CurrTo()->GetCourse(2, Dat()));
}

void TpdFinMoneyConv::SetCourseTo(double value)
{
    if (SetFloatValue(m_courseTo, value))
        UpdateReceived();
}

void TpdFinMoneyConv::SetPsumNds(double value)
{
    // Outside the idle state the value goes on exactly as given, so it is not rounded a second
    // time.
    if (IsIdle() && !CurrToID().isNull())
        value = CurrTo()->RoundSum(value);
    TpdFinMoneyDoc2::SetPsumNds(value);
}

bool TpdFinMoneyConv::SetDocSum(double &field, double value)
{
    // Rounding comes first, so the returned answer concerns the rounded sum.
    return SetFloatValue(field, RoundDoc(value));
}

void TpdFinMoneyConv::SetCourse(double value)
{
    // The inherited setter returns nothing and may alter the value, so the change is found by
    // comparing before and after.
    const double old = Course();
    TpdFinMoneyDoc2::SetCourse(value);
    if (Course() != old)
        UpdateReceived();
}

void TpdFinMoneyConv::SetPsum(double value)
{
    const double old = Psum();
    TpdFinMoneyDoc2::SetPsum(value);
    if (Psum() != old)
        UpdateReceived();
}

void TpdFinMoneyConv::UpdatePsumDoc()
{
    // QueryCashInKassa asks for MolTgtId, so this makes it look at the cashier who pays. The sum
    // is negative because money leaves: Psum 100 gives PsumDoc -100.
    SetMolTgtId(MolSrcId());
    SetPsumDoc(-Psum());
}

bool TpdFinMoneyConv::CanReopen()
{
    // Throws before the inherited check is reached.
    CheckImportedReopen(this);
    return TpdFinMoneyDoc2::CanReopen();
}

double TpdFinMoneyConv2::CalcCashRest()
{
    return QueryCashInKassa(this);
}

// --- storage ---

void TdmFinMoneyConv::DeclareColumns()
{
    // psum_nds, the amount received, is a money-document column already.
    TdmFinMoneyDoc2::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyConv::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("CurrToID"), 0, 0, QStringLiteral("CURRENCY"), QStringLiteral("currency1_id"));
    CreateSyncedParam(pd, QStringLiteral("CourseTo"), 6, 18, QString(), QStringLiteral("course_to"));
}

void RegisterMoneyConv()
{
    RegisterPDClass(TpdFinMoneyConv::Class(), TpdFinMoneyConv::GetClassCaption());
    RegisterPDClass(TpdFinMoneyConv2::Class(), TpdFinMoneyConv2::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Both conversion classes share one mapper class.
    factory->RegisterClasses(TpdFinMoneyConv::Class(), TdmFinMoneyConv::Class());
    factory->RegisterClasses(TpdFinMoneyConv2::Class(), TdmFinMoneyConv::Class());
}
