/*
 * Keeps the stored periods adjoining as they come and go. Giving an idle period a start looks up
 * its neighbours by day, shortens the one that day falls in, takes over the rest of its range and
 * carries the balances over. Deleting a period hands its range back to the one before it. Both
 * paths change neighbouring records and save them on the spot, so they have effects beyond the
 * object they are called on.
 */
#include "wire/wire_period.h"

#include "fw_ptr.h"
#include "entries_classes.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "wire/wire.h"

namespace {

TpdWirePeriodList *PeriodsBySQLFile(TFWObject *owner, const QString &queryName, TDateTime dat)
{
    // The scripts take the day as short-date text and bind it as a date.
    return ListBySQLFile<TpdWirePeriodList>(owner, TpdWirePeriod::Class(), queryName,
                                            {{QStringLiteral("Dat"), DateToStr(dat)}}, true);
}

} // namespace

TDateTime TpdWirePeriod::OpenEnd()
{
    return TDateTime::fromDate(QDate(3000, 1, 1));
}

void TpdWirePeriod::SetDatBeg(TDateTime value)
{
    // FindEndDate saves another period and writes entries, so it must not run while the object is
    // in any state but idle.
    if (SetDateTimeValue(m_datBeg, value) && IsIdle())
        SetDatEnd(FindEndDate(value));
}

TDateTime TpdWirePeriod::FindEndDate(TDateTime start)
{
    TDateTime end;
    auto containing = MakeOwned(TpdWirePeriodList::CreateByDat(GetSession(), start));
    if (containing->GetCount() > 0) {
        TpdWirePeriod *cut = containing->GetItem(0);
        // The old end has to be read before the cut overwrites it. With 01.01.2024 to 31.12.2024
        // stored and a start of 01.07.2024, the stored period now ends on 30.06.2024 and
        // 31.12.2024 is returned.
        end = cut->DatEnd();
        cut->SetDatEnd(WireDayBefore(start));
        cut->Save();
    } else {
        auto next = MakeOwned(TpdWirePeriodList::CreateMinByDat(GetSession(), start));
        // If the next period begins on 01.04.2024, this one ends on 31.03.2024.
        end = next->GetCount() > 0 ? WireDayBefore(next->GetItem(0)->DatBeg()) : OpenEnd();
    }
    CarryOverBalances();
    return end;
}

void TpdWirePeriod::CarryOverBalances()
{
    TpdWire::CarryOverBalances(GetSession(), GetID());
}

void TpdWirePeriod::Delete()
{
    // Ranges touch, so the day before the start belongs to the previous period. Deleting
    // 01.07.2024 to 31.12.2024 looks up 30.06.2024 and stretches the period found to 31.12.2024.
    // With none found, no other period takes the range.
    auto previous = MakeOwned(TpdWirePeriodList::CreateByDat(GetSession(), WireDayBefore(m_datBeg)));
    if (previous->GetCount() > 0) {
        TpdWirePeriod *absorbing = previous->GetItem(0);
        absorbing->SetDatEnd(m_datEnd);
        absorbing->Save();
    }
    // Without an ID there is nothing to filter the opening entries by.
    if (!GetID().isNull()) {
        auto openings = MakeOwned(TPDList::CreateByFilterValues<TpdWireList>(
            GetSession(), {GetID().toDouble()}, QStringLiteral("WirePeriodID"), &TpdWire::Class()));
        for (int i = 0; i < openings->GetCount(); ++i)
            openings->GetItem(i)->Delete();
    }
    inherited::Delete();
}

TpdWirePeriodList *TpdWirePeriodList::CreateByDat(TFWObject *owner, TDateTime dat)
{
    return PeriodsBySQLFile(owner, QStringLiteral("CreateByDat"), dat);
}

TpdWirePeriodList *TpdWirePeriodList::CreateMinByDat(TFWObject *owner, TDateTime dat)
{
    return PeriodsBySQLFile(owner, QStringLiteral("CreateMinByDat"), dat);
}

TdmWirePeriod::TdmWirePeriod(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdWirePeriod::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, QString(), QStringLiteral("dat_end"));
}

void RegisterWirePeriods()
{
    RegisterEntryClass(TpdWirePeriod::Class(), TdmWirePeriod::Class(), QString());
}

void UnregisterWirePeriods()
{
    UnregisterPDClass(TpdWirePeriod::Class());
}
