// Packs a shared-data folder into one container of the packed data store:
//   korvel_pack <folder> <container>
// Every file below the folder becomes a record keyed by its path relative to
// the folder ("\" separators); texts are written in code page 1251.

#include "fw_errors.h"
#include "script/korvel_bin.h"

#include <QSaveFile>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvel_pack <folder> <container>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString container = QString::fromLocal8Bit(argv[2]);
    try {
        const auto records = TKorvelBin::FolderRecords(folder);
        const QByteArray bytes = TKorvelBin::Pack(records);
        QSaveFile file(container);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Exception(QStringLiteral("Не удалось записать файл %1: %2").arg(container, file.errorString()));
        std::printf("%s: %lld files\n", qPrintable(container), static_cast<long long>(records.size()));
    } catch (const Exception &e) {
        std::fprintf(stderr, "korvel_pack: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
