#pragma once

#include "fw_user_dialogs.h"

#include <QList>
#include <QStringList>

// Answers questions from a script (Cancel when it is empty) and records
// the questions and messages as "caption: text", and the default button of
// each question (0 when it named none).
class ScriptedDialogs : public IUserDialogs
{
public:
    int Ask(const QString &caption, const QString &text, TMsgKind, int, int defaultButton) override
    {
        questions << caption + QStringLiteral(": ") + text;
        defaults << defaultButton;
        if (answers.isEmpty())
            return mrCancel;
        return answers.takeFirst();
    }
    void Message(const QString &caption, const QString &text, TMsgKind) override
    {
        messages << caption + QStringLiteral(": ") + text;
    }
    QList<int> answers;
    QStringList questions;
    QList<int> defaults;
    QStringList messages;
};
