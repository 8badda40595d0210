#pragma once

// An embedded database with the schema a new database gets from the shell
// and the reference books (the initial currencies and constants included),
// the packed query files, a session, and the tray hints shown.

#include "../shell/schema_fixture.h"

#include "form_services.h"
#include "reference_module.h"
#include "select_builders.h"
#include "form_glue/shell_form_glue.h"
#include "shell_module.h"

class RefTest : public SchemaTest
{
protected:
    // The numbering sequences of the reference books bring the `sequences` table.
    RefTest() : SchemaTest(false) {}

    void RegisterModules() override
    {
        RegisterShellModule();
        RegisterReferenceModule();
    }

    void SetUp() override
    {
        SchemaTest::SetUp();
        // The drop-down choices read their rows through the session, as
        // after a log-in.
        SetSelectRunner(RunShellSelect);
        InstallLookupEditHooks();
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
        // A form's message is kept, never shown in a window the test cannot close.
        SetFormMessageHook([this](const QString &text) { formMessages << text; });
    }

    void TearDown() override
    {
        SetFormMessageHook(nullptr);
        SetTrayHintHandler(nullptr);
        SetSelectRunner(nullptr);
        SchemaTest::TearDown();
    }

    // A common system constant, as the shell stores it.
    void SetConstant(const QString &code, const QString &value)
    {
        static int id = 1;
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                              "'%3', 0)")
                   .arg(++id)
                   .arg(code, value));
    }

    template<class T>
    T *New()
    {
        return TFWObject::Create<T>(session);
    }

    template<class T>
    T *Load(TObjectID id)
    {
        return TPDObject::CreateById<T>(session, id);
    }

    QStringList hints;
    QStringList formMessages;
};

inline const TObjectID BYN = TObjectID::fromInt(-933);
inline const TObjectID USD = TObjectID::fromInt(-840);
inline const TObjectID EUR = TObjectID::fromInt(-978);
