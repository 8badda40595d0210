#pragma once

// Grid frames that show what the house keeps about one organisation (its
// contracts, its debt-control rows, its money documents, its bank
// accounts) inside the window of another module, and the binding that
// keeps such a frame's rows those of the organisation chosen there.

#include "frames/frame_base_cx_grid.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_types.h"

#include <QPointer>

#include <functional>

class TPDList;
class TpdContract;

// The contracts and appendices where the organisation is on either side.
class TFrameFinContract : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinContract(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
    TpdContract *CurrentContract() const;
    // The frame's rows for an organisation, in session.
    static TPDList *CreateRowsOf(TDMSession *session, TObjectID orgId);
};

// The debt-control rows of the organisation: accounts, payments and what
// remains of them.
class TFrameMoneyControl : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameMoneyControl(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
    static TPDList *CreateRowsOf(TDMSession *session, TObjectID orgId);
};

// Keeps a frame's rows those of one organisation: each Show reads them anew
// (no organisation shows no rows) and the frame's refresh reads them again
// for the same organisation. The binding owns the rows the frame shows and
// takes them from the frame when it ends first.
class TOrgRowsBinding
{
public:
    using TRowsOf = std::function<TPDList *(TDMSession *session, TObjectID orgId)>;

    TOrgRowsBinding(TFrameBasecxGrid *frame, TRowsOf rowsOf);
    ~TOrgRowsBinding();
    TOrgRowsBinding(const TOrgRowsBinding &) = delete;
    TOrgRowsBinding &operator=(const TOrgRowsBinding &) = delete;

    TFrameBasecxGrid *Frame() const { return m_frame.data(); }
    TObjectID OrgID() const { return m_orgId; }
    TPDList *Rows() const { return m_rows.get(); }
    void Show(TObjectID orgId);
    void Refresh() { Show(m_orgId); }

private:
    QPointer<TFrameBasecxGrid> m_frame;
    TRowsOf m_rowsOf;
    TObjectID m_orgId;
    TFWPtr<TPDList> m_rows;
};

// The money documents and the bank accounts of an organisation, for the
// frames of those modules.
TPDList *MoneyDocRowsOf(TDMSession *session, TObjectID orgId);
TPDList *BankAccountRowsOf(TDMSession *session, TObjectID orgId);
