/*
 * Keeps dated, numbered documents and their lines in step through loading, saving and deleting. A
 * document creates its line list on first use, as its own child, and drops it on reload. A line
 * finds its document through the list's parent or, outside such a list, through the stored
 * identifier. A new document with lines is written ahead of them, and on deletion the owned lines
 * go before the document.
 */
#include "document/flow_pd_doc_numdat.h"

#include "fw_errors.h"

#include <QLocale>

// --- TpdFlowDocDatNum ---

void TpdFlowDocDatNum::SetNum(double value)
{
    if (SetFloatValue(m_num, value) && IsIdle())
        SetNumStr(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

TpdFlowLineDatNumList *TpdFlowDocDatNum::GetLines()
{
    if (!m_lines) {
        const TPDClass *lineClass = LineClass();
        if (!lineClass)
            throw Exception(ClassName() + QStringLiteral(".LineClass: класс строк документа не задан"));
        // A new document's list knows its line class, so lines can be added
        // before the document is first saved.
        m_lines = HasID() ? TpdFlowLineDatNumList::CreateByDoc(this, *lineClass, GetID())
                          : TPDList::CreateFromDM<TpdFlowLineDatNumList>(this, nullptr, lineClass);
        LinesLoaded();
    }
    return m_lines;
}

QString TpdFlowDocDatNum::GetDocInfo()
{
    if (!HasID() || !IsIdle())
        return QString();
    return QStringLiteral("№ ") + QString::number(m_num, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" от ") +
           DateToStr(m_dat);
}

void TpdFlowDocDatNum::DropLines()
{
    if (m_lines) {
        // The member is cleared before the list is freed, so code running during Free finds no
        // list instead of one being destroyed.
        TpdFlowLineDatNumList *lines = m_lines;
        m_lines = nullptr;
        lines->Free();
    }
}

void TpdFlowDocDatNum::Load(TObjectID id)
{
    DropLines();
    TpdFlowDoc::Load(id);
}

void TpdFlowDocDatNum::Save()
{
    // Only a new, modified document with lines in memory needs the longer way. m_lines is tested
    // directly because GetLines would create a list just for the question.
    if (HasID() || !GetModified() || !m_lines || m_lines->GetCount() == 0) {
        TpdFlowDoc::Save();
        return;
    }
    // The lines are saved before their document and refer to it: a new
    // document gets its record (and identifier) first.
    TSaveScope scope(SessionOrNull());
    IDMInterface *dm = GetDMInterface();
    dm->WriteObject(this, false);
    try {
        TpdFlowDoc::Save();
    } catch (...) {
        // The record is gone with the save step; the document is new again.
        dm->SetObjectID(this, TObjectID());
        throw;
    }
    scope.Done();
}

void TpdFlowDocDatNum::Delete()
{
    TSaveScope scope(SessionOrNull());
    if (HasID() && OwnsLines()) {
        // GetLines loads the lines if they were not in memory yet, so unloaded ones are deleted
        // too.
        TpdFlowLineDatNumList *lines = GetLines();
        for (int i = 0; i < lines->GetCount(); ++i)
            lines->GetItem(i)->Delete();
        DropLines();
    }
    TpdFlowDoc::Delete();
    scope.Done();
}

TpdFlowDocDatNumList *TpdFlowDocDatNumList::CreateByWhere(TFWObject *session, const QString &where,
                                                          const TPDClass &docClass)
{
    return CreateFlowDocListByWhere<TpdFlowDocDatNumList>(session, where, docClass);
}

// --- TpdFlowLineDatNum ---

TpdFlowDocDatNum *TpdFlowLineDatNum::OwningDoc()
{
    auto *list = dynamic_cast<TpdFlowLineDatNumList *>(Parent());
    auto *doc = list ? dynamic_cast<TpdFlowDocDatNum *>(list->Parent()) : nullptr;
    if (!doc)
        return nullptr;
    const TPDClass *docClass = DocClass();
    // Without a DocClass any dated document is accepted as the owner; otherwise it must be of that
    // class or one derived from it.
    return !docClass || doc->GetClass().InheritsFrom(*docClass) ? doc : nullptr;
}

TObjectID TpdFlowLineDatNum::GetDocId()
{
    if (TpdFlowDocDatNum *doc = OwningDoc())
        m_docId = doc->GetID();
    return m_docId;
}

TpdFlowDocDatNum *TpdFlowLineDatNum::Doc()
{
    if (TpdFlowDocDatNum *doc = OwningDoc())
        return doc;
    const TPDClass *docClass = DocClass();
    if (!docClass || m_docId.isNull())
        return nullptr;
    return dynamic_cast<TpdFlowDocDatNum *>(GetRefObject(*docClass, m_doc, m_docId));
}

bool TpdFlowLineDatNum::SetRoundedSum(double &field, const TpdCurrency *currency, double value)
{
    if (!SetFloatValue(field, value))
        return false;
    // Rounding writes the field directly. The result tells that the incoming value differed, even
    // if rounding brings the old one back: with rounding to hundredths, 10.001 over 10.00 ends as
    // 10.00 and still returns true.
    RoundMoneyWhenIdle(this, field, [currency] { return currency; });
    return true;
}

TpdFlowLineDatNumList *TpdFlowLineDatNumList::CreateByDoc(TFWObject *owner, const TPDClass &lineClass, TObjectID docID)
{
    return CreateListFromMapper<IdmFlowLineDatNum, TpdFlowLineDatNumList>(
        owner, &lineClass, [&](IdmFlowLineDatNum *dm) { dm->SelectByDoc(docID); });
}
