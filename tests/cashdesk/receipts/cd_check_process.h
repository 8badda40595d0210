#pragma once

// The process "CH" of checks, numbering from a sequence of its own, as the
// receipt files name it.

#include "fw_ptr.h"
#include "model/flow_process.h"
#include "settings/ref_sequences.h"

inline TObjectID NewCheckProcess(TDMSession *session)
{
    auto sequence = MakeOwned(TFWObject::Create<TpdSequences>(session));
    sequence->SetName(QStringLiteral("Чеки"));
    sequence->Save();
    auto process = MakeOwned(TFWObject::Create<TpdProcessIn>(session));
    process->SetKod(QStringLiteral("CH"));
    process->SetName(QStringLiteral("Чеки"));
    process->SetPDSClass(QStringLiteral("TpdFinCheck"));
    process->SetSequenceID(sequence->GetID());
    process->Save();
    return process->GetID();
}
