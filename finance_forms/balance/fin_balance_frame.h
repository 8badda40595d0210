#pragma once

// The balance of one organisation under a list: per currency, the open rests
// of its debts ("Сальдо по документам") beside the postings of an account
// ("Сальдо по бух. учету"), read by the named query "GetBalanceByOrg" of the
// organisation table. The host says which organisation and account.

#include "frames/frame_adapters.h"
#include "frames/frame_base_cx_grid.h"

class TSQLQuery;

class TFrameSprstdFinBalance : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameSprstdFinBalance(QWidget *owner = nullptr);

    // The columns of the query's rows, as the grid shows them.
    static const QStringList &ColumnNames();
    // The display format of the sums and of their footer.
    static QString SumFormat() { return QStringLiteral(",0.##"); }

    // Set by the host before a refresh.
    TObjectID OrgID;
    TObjectID BalArtID;

    // Reruns the query with OrgID and BalArtID (the grid paints once).
    void RefreshBalance();
    // The query's rows; null before the first refresh.
    TSQLQuery *BalanceDataSet() const { return m_balance; }

private:
    // Made on the first refresh from the session; the frame owns it.
    TSQLQuery *m_balance = nullptr;
};

// Docks the balance frame under a list form, 100 pixels high, read-only and
// always shown (its "Окно режимов" switch is hidden). It gives no rows of its
// own and follows no row: the list's refresh hands it the organisation and
// the account (RefreshBalance).
class TFormFrameAdapterBalance : public TFormCxFrameAdapter
{
public:
    explicit TFormFrameAdapterBalance(TFormBaseCxGrid *listForm);
    ~TFormFrameAdapterBalance() override;

    TFrameSprstdFinBalance *BalanceFrame() const;

    TPDList *GetDetailList() override { return nullptr; }
    void RefreshDetail() override {}

    // Values as the filter frame holds them (an identifier, a number or its
    // text; anything else counts as none).
    void RefreshBalance(const QVariant &orgFilter, const QVariant &balArtFilter);
    // The same with "ORGFILTER" and "BALARTFILTER" of the list's filter frame.
    void RefreshFromFilter();

protected:
    int DetailHeight() const override { return 100; }
    void AfterAttach() override;
};
