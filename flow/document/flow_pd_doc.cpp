/*
 * Ties a document to its process's number sequence, its status and its condition. A number is
 * taken from the sequence, looked up among the documents that share that sequence, and handed back
 * when the document is deleted. A changed condition leaves a log record, and a copy starts again
 * in work. The last function builds the date filter for the user's working period.
 */
#include "document/flow_pd_doc.h"

#include "model/flow_pd_update.h"

#include "fw_errors.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"

#include <cmath>

void TpdFlowDoc::SetConditionID(TObjectID value)
{
    // Outside the idle state the new condition is still stored; only the log record is skipped.
    if (!SetRefIDValue(SyncRefID(m_conditionID, m_condition), m_condition, value) || !IsIdle())
        return;
    const QString name = ConditionName();
    WriteDocLog(1, name, int(ProcessStatusID().toInt()), name);
}

double TpdFlowDoc::GetNextNumber()
{
    const QString sequence = FlowProcessIn()->SequenceName();
    return GetSession()->GetSequenceValue(sequence, 1).toDouble();
}

void TpdFlowDoc::ReleaseNumber()
{
    const double number = GetNumberValue();
    if (number == 0)
        return;
    const QString sequence = FlowProcessIn()->SequenceName();
    if (sequence.isEmpty())
        return;
    // The identifier holds a scaled whole number, so the product is rounded: truncation could give
    // back a neighbouring value when the double falls just short.
    GetSession()->ReleaseSequenceValue(sequence, TObjectID::fromRaw(std::llround(number * TObjectID::Scale)), 1);
}

bool TpdFlowDoc::NumberExists(const QVariant &number, TDateTime dat)
{
    Q_UNUSED(dat);
    TpdProcessIn *process = FlowProcessIn();
    TDateTime from;
    TDateTime to;
    if (!process->SequenceID().isNull()) {
        from = process->Sequence()->DatBeg();
        to = process->Sequence()->DatEnd();
    }
    // A sequence without a period numbers for good: an empty end would
    // close the period on the empty date and hide every duplicate.
    if (to.isEmpty())
        to = TDateTime::fromDate(QDate(9999, 12, 31));
    // The document's own identifier is excluded, so its own stored row does not count as a
    // duplicate.
    return MapperInterface<IdmFlowDoc>(this)->SelectList(number, from, to, GetID(), process->SequenceID());
}

void TpdFlowDoc::CopyFrom(TPDObject *source)
{
    // The copy takes the source's data but stays a record of its own: the
    // framework's plain copy would load the source's identifier and so save
    // over the source.
    Assign(source);
    // Must follow Assign, which brings the source's status along: a copy of a closed document (2)
    // goes back to 1.
    SetProcessStatusID(FlowStatus::InWork);
}

void TpdFlowDoc::Delete()
{
    ReleaseNumber();
    TPDObject::Delete();
}

TpdFlowDocList *TpdFlowDocList::Create(TFWObject *session, TObjectID docID, const TPDClass &docClass)
{
    return CreateListFromMapper<IdmFlowDoc, TpdFlowDocList>(session, &docClass,
                                                            [&](IdmFlowDoc *dm) { dm->SelectByDocId(docID); });
}

void CheckDocNumberUnique(TpdFlowDoc *doc, const QVariant &number, TDateTime dat)
{
    if (doc->NumberExists(number, dat))
        throw Exception(QStringLiteral("Номер документа должен быть уникален"));
}

QString BuildWorkPeriodWhere(TDMSession *session, const QString &fieldName, const QString &extra)
{
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    QString where;
    if (begin.value() > 0)
        where = fieldName + QStringLiteral(" >= '") + session->DateToStrSession(begin) + QLatin1Char('\'');
    if (end.value() > 0) {
        const QString upper = fieldName + QStringLiteral(" <= '") + session->DateToStrSession(end) + QLatin1Char('\'');
        where = where.isEmpty() ? upper : where + QStringLiteral(" and  ") + upper;
    }
    // Keeps the text valid when neither bound is set: the extra A=1 then gives 0=0 and A=1.
    if (where.isEmpty())
        where = QStringLiteral("0=0");
    // The extra condition must not be empty, and one with a top-level OR needs its own brackets,
    // because AND binds tighter.
    return where + QStringLiteral(" and ") + extra;
}
