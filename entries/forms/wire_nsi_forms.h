#pragma once

// The entry reference books: the books (top-level dictionary rows) as the
// master list and the values of the current book in a frame beneath it.
// A new value belongs to the current book; a deleted book takes its values
// with it in the same transaction.

#include "form_head_db_grid.h"
#include "frames/frame_base_grid.h"
#include "fw_ptr.h"

#include <QPointer>

class TpdWireNsiList;

class TFrameWireNsi : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFrameWireNsi(QWidget *owner = nullptr);
};

class TFormWireNsi : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWireNsi, TFormBaseEQGrid)

public:
    explicit TFormWireNsi(QWidget *owner = nullptr);
    ~TFormWireNsi() override;
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 12070; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TFrameWireNsi *ValuesFrame() const { return m_frame; }
    // The values of the current book into the frame; an empty book list
    // leaves the frame as it is.
    void LoadValues();
    // The frame's insert: the new value belongs to the current book.
    void InsertValue();

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The link columns show to members of ADMINISTRATORS only.
    void FormShow() override;

private:
    TObjectID CurrentBook() const;

    QPointer<TFrameWireNsi> m_frame;
    TFWPtr<TpdWireNsiList> m_values;
};

void RegisterWireNsiForms();
void UnregisterWireNsiForms();
