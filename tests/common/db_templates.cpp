#include "db_templates.h"

#include "fw_errors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {

// Bumped when the way templates are made changes, so that old files are not
// taken for new ones.
const QByteArray TemplateFormat = "korvel-test-template-2";

const int TemplatePageBuffers = 256;

// $KORVEL_TEST_TEMPLATES, else "db_templates" beside the test programs'
// folders in the build.
QString TestDatabaseTemplateFolder()
{
    const QString configured = qEnvironmentVariable("KORVEL_TEST_TEMPLATES");
    const QString folder =
        configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../db_templates") : configured;
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

} // namespace

QByteArray SchemaScriptsKey(const QList<TSchemaScript> &scripts)
{
    QByteArray key;
    for (const TSchemaScript &script : scripts)
        key += script.module.toUtf8() + '\n' + QByteArray::number(script.order) + '\n' + script.text.toUtf8() + '\n';
    return key;
}

void MakeTestDatabase(const TDBConnectParams &params, const QByteArray &key,
                      const std::function<void(TDBConnection &)> &fill)
{
    const QByteArray name = QCryptographicHash::hash(TemplateFormat + '\n' + key, QCryptographicHash::Sha1).toHex();
    const QString file =
        TestDatabaseTemplateFolder() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".fdb");
    {
        QLockFile lock(file + QStringLiteral(".lock"));
        // Making a large template may take longer than any fixed age; only a
        // lock whose process has died is stale.
        lock.setStaleLockTime(0);
        if (!lock.lock())
            throw Exception(QStringLiteral("Не удалось заблокировать шаблон тестовой базы %1").arg(file));
        if (!QFile::exists(file)) {
            const QString part = file + QStringLiteral(".part");
            QFile::remove(part);
            TDBConnectParams partParams = params;
            partParams.database = part;
            partParams.forcedWrites = false;
            {
                TDBConnection creator;
                creator.CreateDatabase(partParams);
                fill(creator);
            }
            {
                // A small cache: a test reads a few pages, and the engine
                // allocates, clears and returns the whole cache each time the
                // last attachment of a database ends.
                partParams.pageBuffers = TemplatePageBuffers;
                TDBConnection owner;
                owner.Open(partParams);
            }
            if (!QFile::rename(part, file))
                throw Exception(QStringLiteral("Не удалось сохранить шаблон тестовой базы %1").arg(file));
        }
    }
    QFile::remove(params.database);
    if (!QFile::copy(file, params.database))
        throw Exception(QStringLiteral("Не удалось скопировать шаблон тестовой базы в %1").arg(params.database));
    QFile::setPermissions(params.database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
