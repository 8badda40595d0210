#pragma once

// The people of one organisation on its card.

#include "frames/frame_base_grid.h"

class TpdOrg;
class TpdPeople;

class TFramePeople : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TFramePeople(QWidget *parent = nullptr);

    // The organisation whose people the frame shows (the card's).
    TpdOrg *Org() const { return m_org; }
    void SetOrg(TpdOrg *org) { m_org = org; }

    // The organisation's people read again and shown.
    void RefreshPeople();
    // A new person of the organisation, edited in its dialog in add mode.
    void InsertPerson();
    // The current person in its dialog: add mode (0) or edit mode (1).
    // Confirmed, the session commits and the person shows as stored; an
    // addition not confirmed is dropped and the session rolls back.
    void EditPerson(int mode);

private:
    int AddFrameColumn(const QString &caption, const QString &field, bool visible = true);

    TpdOrg *m_org = nullptr;
};
