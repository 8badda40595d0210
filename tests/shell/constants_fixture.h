/*
 * Prepares and reads back the constants table for tests of the shell. AddUser goes through the
 * user object and commits, while Stored writes its row with plain SQL, past the session, so
 * constants loaded earlier have to be loaded again to show it.
 */
#pragma once

// Users and constant rows written straight into the embedded database.

#include "shell_fixture.h"

#include "session/shell_constants.h"
#include "shell_users.h"

class ConstantsDBTest : public ShellDBTest
{
protected:
    using ShellDBTest::ShellDBTest;

    qint64 AddUser(const QString &name)
    {
        auto *user = TFWObject::Create<TpdUserGroup>(session);
        user->SetName(name);
        user->SetNewPassword("pw");
        user->Save();
        session->Commit();
        return user->GetID().toInt();
    }

    // A stored row: common (user 0) or a user's own.
    void Stored(const QString &code, const QString &value, qint64 user = 0, int encoded = 0)
    {
        // Static, so identifiers go on from 101 through all tests of the process.
        static int id = 100;
        Direct(QStringLiteral("insert into constants (id, kod, indication, user_id, fvalue, is_encoded) "
                              "values (%1, '%2', %3, %4, '%5', %6)")
                   .arg(++id)
                   .arg(code)
                   .arg(user ? 1 : 0)
                   .arg(user ? QString::number(user) : QStringLiteral("null"))
                   .arg(value)
                   .arg(encoded));
    }

    // Indication 0 reads the common row and 1 a user's own; the user is not part of the condition.
    QVariant StoredValue(const QString &code, int indication = 0, const char *column = "fvalue")
    {
        return Scalar(QStringLiteral("select %1 from constants where kod = '%2' and indication = %3")
                          .arg(QString::fromLatin1(column), code)
                          .arg(indication));
    }

    int Rows(const QString &code) { return Scalar("select count(*) from constants where kod = '" + code + "'").toInt(); }
};
