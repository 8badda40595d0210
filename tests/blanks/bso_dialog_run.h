#pragma once

// A blank document dialog run modally on a document: act runs while it is
// shown, then a dialog still open is cancelled without saving.

#include "form_head_db_grid.h"
#include "modal_run.h"
#include "scripted_dialogs.h"

#include <QPushButton>

template<class D>
int RunBsoDialog(ScriptedDialogs &dialogs, TDMSession *session, TPDObject *doc, int mode,
                 const std::function<void(D *)> &act)
{
    return RunWithModal<D, int>(
        [&](D *dialog) {
            act(dialog);
            // Left open: closed without saving what was changed.
            if (dialog->isVisible()) {
                dialogs.answers = {mrNo};
                dialog->CancelButton()->click();
                dialogs.answers.clear();
            }
        },
        [&] { return ShowGridDialog(D::Class(), doc, mode, session); });
}
