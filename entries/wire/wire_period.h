#pragma once

// Entry periods cut the timeline into contiguous ranges (both ends
// inclusive). A new period cuts the one containing its start or ends before
// the next; a deleted period's range goes to the period before it. Setting a
// period up writes the closing balances of the previous period into it as
// opening entries.

#include "fw_dm.h"
#include "fw_typed_pdlist.h"
#include "sql/sql_object3.h"

class TpdWirePeriodList;

// The day before a date (periods and balances count whole days).
inline TDateTime WireDayBefore(TDateTime date)
{
    return TDateTime(date.value() - 1);
}

class TpdWirePeriod : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWirePeriod, TPDObject)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static int GetTreeNodeID() { return 1246; }

    TDateTime DatBeg() const { return m_datBeg; }
    // A new start on an idle period finds the end (FindEndDate).
    void SetDatBeg(TDateTime value);
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }

    // The end of a period starting at start: the end of the period that
    // contains start (which is cut to end the day before and saved), else
    // the day before the next period, else 01.01.3000; then the carry-over.
    TDateTime FindEndDate(TDateTime start);
    // The opening entries of this period from the previous one's balances.
    void CarryOverBalances();
    // The previous period absorbs the range, the opening entries go, then
    // the period.
    void Delete() override;

    // The last day periods reach when none follows.
    static TDateTime OpenEnd();

protected:
    TpdWirePeriod() = default;

private:
    TDateTime m_datBeg;
    TDateTime m_datEnd;
};

class TpdWirePeriodList : public TTypedPDList<TpdWirePeriod>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWirePeriodList, TPDList)

public:
    // The period containing dat ("CreateByDat").
    static TpdWirePeriodList *CreateByDat(TFWObject *owner, TDateTime dat);
    // The first period starting after dat ("CreateMinByDat").
    static TpdWirePeriodList *CreateMinByDat(TFWObject *owner, TDateTime dat);

protected:
    TpdWirePeriodList() = default;
};

class TdmWirePeriod : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmWirePeriod)

public:
    QString GetTableName() override { return QStringLiteral("wire_period"); }
    QString GetIDFieldName() override { return QStringLiteral("wire_period_id"); }

protected:
    explicit TdmWirePeriod(TDMSession *session);
};

void RegisterWirePeriods();
void UnregisterWirePeriods();
