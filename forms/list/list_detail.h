#pragma once

// The list controller in detail mode: the engine of a grid frame placed in a
// record dialog. Its rows are the frame's own list (or the query or dataset
// the frame shows); it has no list parameters, scripts, sheets or task-tree
// node. Edits, inserts, posts, cancels and deletes run through it as in a
// list form; with automatic commit each change of a row is its row
// transaction, held on the session the rows live in. A frame's rows may live
// in the session of the object its dialog edits, and a commit of the
// program's session would end that dialog's unrelated work.

#include "list_controller.h"

#include <functional>

class TDetailListController : public TListController
{
public:
    TDetailListController();

    // Posts and deletes commit at once, cancels roll back (off at first).
    bool AutoCommit() const override { return m_autoCommit; }
    void SetAutoCommit(bool on) { m_autoCommit = on; }
    // The frame's own rule: entering, clicking and moving start editing.
    std::function<bool()> AutoEditRule;

    // The session of the rows: the current object's, else the shown list's,
    // else the one set (the frame's, for the rows of a query).
    TDMSession *Session() const override;
    // "Удалить строку?" for the list's rows; the rows of a query are asked
    // for as a list form asks.
    bool ConfirmRowsDelete() override;

protected:
    bool RereadsListRows() const override { return false; }

private:
    bool m_autoCommit = false;
};
