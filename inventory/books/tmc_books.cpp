/*
 * Holds the working half of the books: rounding of quantities, saving and deleting a card with its
 * lines, finding a reason by code, and the selects behind them. The objects keep the data and the
 * rules, while the mappers tie properties to columns and run the SQL. A card's line list is
 * created on first use, and Save() and Delete() both depend on whether it exists.
 * RegisterTmcBooks() pairs object classes with mappers.
 */
#include "books/tmc_books.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_session.h"

#include <QLocale>

namespace {

// A quantity rounded half away from zero to the places of a goods item's
// unit; unchanged without an item or a unit.
double RoundToUnitOf(TpdTmc *tmc, double value)
{
    if (!tmc || tmc->EdizId().isNull())
        return value;
    // The unit decides the places: with 0 places 2.5 becomes 3, -2.5 becomes -3 and 2.4 becomes 2.
    return double(fwRoundTo(value, tmc->Ediz()->RoundTo()));
}

// The query name and the keys of vars are plain text and must match the SQL file's own names.
template<class L>
L *CardsByQuery(TFWObject *owner, const QString &name, const QVariantMap &vars)
{
    return ListBySQLFile<L>(owner, TpdTmcTechKartDoc::Class(), name, vars, true);
}

} // namespace

// --- technology cards ---

void TpdTmcTechKartDoc::SetKol(double value)
{
    // A value set while the object is not idle, or before it has a product, is stored as given.
    // SetTmcId() does not round again, so set the product first and the quantity after it.
    SetFloatValue(m_kol, IsIdle() && !TmcId().isNull() ? RoundToUnitOf(Tmc(), value) : value);
}

QString TpdTmcTechKartDoc::RabotyKod()
{
    return FinEntRabotyId().isNull() ? QString() : FinEntRaboty()->Kod();
}

QString TpdTmcTechKartDoc::RabotyName()
{
    return FinEntRabotyId().isNull() ? QString() : FinEntRaboty()->Name();
}

TpdTmcTechKartLineList *TpdTmcTechKartDoc::Lines()
{
    // A card without an ID has no stored lines to select, so it starts with an empty list. Later
    // calls return the same list without reading the table again.
    if (!m_lines) {
        m_lines = HasID() ? TpdTmcTechKartLineList::CreateByCard(this, GetID())
                          : TPDList::CreateFromDM<TpdTmcTechKartLineList>(this, nullptr, &TpdTmcTechKartLine::Class());
    }
    return m_lines;
}

void TpdTmcTechKartDoc::CheckFilled()
{
    // Either reference is enough: a card with a product, no work and quantity 2 passes, while the
    // same card with quantity 0 throws.
    if ((FinEntRabotyId().isNull() && TmcId().isNull()) || m_kol == 0)
        throw Exception(QStringLiteral("Документ не заполнен."));
}

void TpdTmcTechKartDoc::Save()
{
    // The card is saved first, so that its ID can be handed to the lines below.
    TPDObject::Save();
    if (!m_lines)
        return;
    for (int i = 0; i < m_lines->GetCount(); ++i) {
        TpdTmcTechKartLine *line = m_lines->Item(i);
        line->SetTmcTechKartDocId(GetID());
        // Stored lines without changes are skipped; a line without an ID is new and is written
        // even if not flagged as modified.
        if (line->GetModified() || !line->HasID())
            line->Save();
    }
}

void TpdTmcTechKartDoc::Delete()
{
    // The ID test matters: CreateByCard() with a null ID selects the lines of every card, and this
    // loop would then delete them all.
    if (HasID()) {
        // Read afresh: lines another user added go as well.
        TFWPtr<TpdTmcTechKartLineList> lines(TpdTmcTechKartLineList::CreateByCard(GetSession(), GetID()));
        for (int i = 0; i < lines->GetCount(); ++i)
            lines->Item(i)->Delete();
    }
    // The cached list may still hold lines deleted above, so it is dropped; null lets Lines()
    // build a new one.
    if (m_lines) {
        m_lines->Free();
        m_lines = nullptr;
    }
    TPDObject::Delete();
}

TpdTmcTechKartDocList *TpdTmcTechKartDocList::CreateByRabotyID(TFWObject *owner, TObjectID rabotyId)
{
    return CardsByQuery<TpdTmcTechKartDocList>(owner, QStringLiteral("CreateByRabotyID"),
                                               {{QStringLiteral("RabotyID"), IDValue(rabotyId)}});
}

TpdTmcTechKartDocList *TpdTmcTechKartDocList::CreateByRabotyIDDocID(TFWObject *owner, TObjectID rabotyId,
                                                                    TObjectID cardId)
{
    return CardsByQuery<TpdTmcTechKartDocList>(
        owner, QStringLiteral("CreateByRabotyIDDocID"),
        {{QStringLiteral("RabotyID"), IDValue(rabotyId)}, {QStringLiteral("ID"), IDValue(cardId)}});
}

TpdTmcTechKartDocList *TpdTmcTechKartDocList::CreateForPosting(TFWObject *owner)
{
    return CardsByQuery<TpdTmcTechKartDocList>(owner, QStringLiteral("CreateForPosting"), {});
}

void TpdTmcTechKartLine::SetKol(double value)
{
    SetFloatValue(m_kol, IsIdle() && !TmcId().isNull() ? RoundToUnitOf(Tmc(), value) : value);
}

TpdTmcTechKartLineList *TpdTmcTechKartLineList::CreateByCard(TFWObject *owner, TObjectID cardId)
{
    return CreateListFromMapper<IDMTmcTechKartLine, TpdTmcTechKartLineList>(
        owner, &TpdTmcTechKartLine::Class(), [&](IDMTmcTechKartLine *dm) { dm->SelectByCard(cardId); });
}

// --- write-off reasons ---

bool TpdTmcReasonWoff::LoadByKeyValue(const QVariant &value)
{
    bool ok = false;
    const double kod = Variant::ToString(value).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return false;
    // The select must be opened before FetchObject() can fill this object from it.
    MapperInterface<IDMTmcReasonWoff>(this)->OpenByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

// --- mappers ---

TdmTmcTechKartDoc::TdmTmcTechKartDoc(TDMSession *session) : TSQLObject3(session)
{
    // Each call links a property to its column by name, and a reference also names the table it
    // points to. Renaming a property means changing the text here too.
    const QMetaObject *pd = &TpdTmcTechKartDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("TmcId"), 0, 0, QStringLiteral("TMC"), QStringLiteral("tmc_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("FinEntRabotyId"), 0, 0, QStringLiteral("FIN_ENT_RABOTY"),
                      QStringLiteral("fin_ent_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, none, QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("IsDisable"), 0, 0, none, QStringLiteral("is_disable"));
    CreateSyncedParam(pd, QStringLiteral("EdIzRecalcId"), 0, 0, QStringLiteral("EDIZ_RECALC"),
                      QStringLiteral("ed_iz_recalc_id"));
}

TdmTmcTechKartLine::TdmTmcTechKartLine(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdTmcTechKartLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("TmcTechKartDocId"), 0, 0, QStringLiteral("TMC_TECH_KART_DOC"),
                      QStringLiteral("tmc_tech_kart_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("TmcId"), 0, 0, QStringLiteral("TMC"), QStringLiteral("tmc_id"));
    CreateSyncedParam(pd, QStringLiteral("FormSpisMc"), 0, 500, none, QStringLiteral("form_spis_mc"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, none, QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("NotWriteOff"), 0, 0, none, QStringLiteral("not_write_off"));
}

void TdmTmcTechKartLine::SelectByCard(TObjectID cardId)
{
    if (cardId.isNull()) {
        RunSQL(GetSelectAllSQL(), nullptr, QString(), nullptr);
        return;
    }
    // The condition is appended as text, so the select before it must not have a where part of its
    // own.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where tmc_tech_kart_doc_id = :CardID"),
               {{QStringLiteral("CardID"), IDValue(cardId)}});
}

TdmTmcReasonWoff::TdmTmcReasonWoff(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdTmcReasonWoff::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 0, none, QStringLiteral("kod"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 250, none, QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, none, QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("changetime"));
}

// A code of 1.5 gives " where kod = 1.5". QString::number() writes a point in any locale, and the
// shortest form reads back as the same double.
QString TdmTmcReasonWoff::OpenByKodSQL(double kod)
{
    // A number written in its shortest form: nothing typed reaches the text.
    return GetSelectAllSQL() + QStringLiteral(" where kod = ") +
           QString::number(kod, 'g', QLocale::FloatingPointShortest);
}

void TdmTmcReasonWoff::OpenByKod(double kod)
{
    RunSQL(OpenByKodSQL(kod), nullptr, QString(), nullptr);
}

TdmTmcKoefDopParams::TdmTmcKoefDopParams(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("tmc_koef_dop_params"), QStringLiteral("tmc_koef_dop_params_id"),
                 &TpdTmcKoefDopParams::staticMetaObject)
{
    // The base class receives the table and key names, which leaves the class's own two properties
    // to map.
    const QMetaObject *pd = &TpdTmcKoefDopParams::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Fvalues"), 6, 18, QString(), QStringLiteral("Fvalues"));
}

void RegisterTmcBooks()
{
    // A class added to these books needs its own call here to be paired with its mapper.
    RegisterShellClass(TpdTmcTechKartDoc::Class(), TdmTmcTechKartDoc::Class(), TpdTmcTechKartDoc::GetClassCaption());
    RegisterShellClass(TpdTmcTechKartLine::Class(), TdmTmcTechKartLine::Class(), TpdTmcTechKartLine::GetClassCaption());
    RegisterShellClass(TpdTmcReasonWoff::Class(), TdmTmcReasonWoff::Class(), TpdTmcReasonWoff::GetClassCaption());
    RegisterShellClass(TpdTmcKoefDopParams::Class(), TdmTmcKoefDopParams::Class(),
                       TpdTmcKoefDopParams::GetClassCaption());
}
