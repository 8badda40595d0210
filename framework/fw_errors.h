#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// Failures travel as exceptions carrying a message for the user. A cancelled
// operation raises EAbort, which every entry point from the event loop swallows
// without a word.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The silent abort: ends an operation the user cancelled, shows nothing.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] void Abort();

// Receives every error that reaches an entry point from the event loop. The GUI
// installs one that shows a message box; the default writes to standard error.
using ExceptionHandler = std::function<void(const QString &message)>;
void SetExceptionHandler(ExceptionHandler handler);
void HandleException(const QString &message);

// Runs f and keeps every exception from crossing Qt code: the silent abort is
// dropped, anything else goes to the handler. Returns false when f threw.
template<class F>
bool Guarded(F &&f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        HandleException(e.message());
    } catch (const std::exception &e) {
        HandleException(QString::fromUtf8(e.what()));
    } catch (...) {
        HandleException(QStringLiteral("Unknown error"));
    }
    return false;
}
