#pragma once

// The fiscal-register server program on this workstation: found among the
// processes of the current user that run the configured program file,
// started detached (no shell between), restarted from the configured path,
// never from a path read from a process.

#include <QString>

#include <optional>

// A notice for the user: its text and the tray icon kind (1 information,
// 3 error).
struct TServerNotice
{
    QString text;
    int icon = 1;
};

// The process of the current user that runs the program file at path (the
// same file after links are resolved); 0 when none does.
qint64 FindServerProcess(const QString &path);

// "Запустить": the already-running notice, the missing-file error, a start
// failure with the system's text, or the success notice.
TServerNotice StartFiscalServer(const QString &path);

// "Перезапуск": ends the running server and starts the configured program
// again; nothing when no process of ours runs it.
std::optional<TServerNotice> RestartFiscalServer(const QString &path);
