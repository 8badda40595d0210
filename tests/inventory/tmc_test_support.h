#pragma once

// What the inventory test programs share, whatever their fixture: goods
// stored for a test and a document run in the dialog its process names.

#include "books/tmc_books.h"
#include "doc/tmc_doc.h"
#include "form_base_db.h"
#include "form_params.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "model/flow_process.h"
#include "modal_run.h"
#include "process/proc_operations.h"
#include "scripted_dialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

// A stored item of the unit, its number its short name, under the group and
// with the balance article given.
inline TObjectID NewTmc(TDMSession *session, const QString &name, const QString &shortName, TObjectID unit,
                        TObjectID parent = TObjectID(), TObjectID article = TObjectID())
{
    auto tmc = MakeOwned(TFWObject::Create<TpdTmc>(session));
    tmc->SetName(name);
    tmc->SetShortName(shortName);
    tmc->SetNum(shortName);
    tmc->SetEdizId(unit);
    tmc->SetParentId(parent);
    tmc->SetBalanceArticleID(article);
    tmc->Save();
    return tmc->GetID();
}

// The document run the way the journal opens it: acted on once shown, then
// OK pressed unless act closed it. A dialog that will not save is a
// failure; it is then closed without saving, so that the test goes on.
// The session is committed and its caches cleared afterwards; errors are
// the messages shown, reported when the dialog did not save.
template<class Card>
void RunTmcDocDialog(TDMSession *session, TpdTmcDoc *doc, int mode, const std::function<void(Card *)> &act,
                     bool readOnly, const QStringList &errors, ScriptedDialogs &dialogs)
{
    TParamsFlowEdit params;
    params.EditObject = doc;
    params.EditMode = mode;
    params.ReadOnly = readOnly;
    params.Session = session;
    const TFormClass *cardClass = FindDocDialogForm(doc->FlowProcessIn()->Form(), true);
    ASSERT_NE(cardClass, nullptr) << doc->FlowProcessIn()->Form().toStdString();
    RunWithModal<Card, int>(
        [&](Card *card) {
            try {
                act(card);
            } catch (const Exception &error) {
                ADD_FAILURE() << error.message().toStdString();
            }
            if (card->isVisible())
                card->OkButton()->click();
            if (card->isVisible()) {
                ADD_FAILURE() << "not saved: " << errors.join('\n').toStdString();
                dialogs.answers = {mrNo};
                card->done(erCancelled);
            }
        },
        [&] { return ExecuteEditDialog(*cardClass, &params); });
    session->Commit();
    session->ClearCaches();
}
