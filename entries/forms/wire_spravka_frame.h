#pragma once

// The read-only grid of one document's entries that other modules place on
// their own forms: the owner sets the document and the process and asks for
// a refresh; the frame's own commands stay hidden from the user.

#include "frames/frame_base_cx_grid.h"

class TFrameWireSpravkaLine : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameWireSpravkaLine(QWidget *owner = nullptr);

    TObjectID DocInId = TObjectID();
    TObjectID FlowProcID = TObjectID();

    // The entries of DocInId under FlowProcID ("CreateByDocId") in the
    // frame's own query, made on the first refresh and kept with the frame.
    void aRefreshExecute();
    TSQLQuery *Query() const { return m_query; }

private:
    TSQLQuery *m_query = nullptr;
};
