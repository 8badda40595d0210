#pragma once

// How the support forms reach files: a file is picked through the program's
// file-name hook; a folder is picked and an attachment opened through the
// hooks below, which tests and scripted runs replace.

#include <QString>

#include <functional>

using TCrmFolderHook = std::function<QString(const QString &caption, const QString &current)>;
using TCrmOpenFileHook = std::function<void(const QString &path)>;

// Null puts back the folder dialog and the system's default program.
void SetCrmFolderHook(TCrmFolderHook hook);
void SetCrmOpenFileHook(TCrmOpenFileHook hook);

// Empty when cancelled.
QString PickCrmFolder(const QString &caption, const QString &current);
QString PickCrmFile();
void OpenCrmFile(const QString &path);
