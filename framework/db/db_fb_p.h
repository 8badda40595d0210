#pragma once

// Private to the database layer: the Firebird client interfaces and the
// conversion of their failures into EDBError.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <firebird/Interface.h>
#pragma GCC diagnostic pop

#include "db_error.h"

#include <utility>

namespace dbfb {

Firebird::IMaster *Master();
Firebird::IUtil *Util();
// The dispatcher: it hands a local file path to the embedded engine and a
// "host:path" to the remote provider.
Firebird::IProvider *Provider();

// One status object for one call sequence; disposed on every way out.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Builds our error from an engine status vector.
EDBError MakeError(const Firebird::IStatus *status);

// Runs f and turns an engine failure into EDBError.
template<class F>
decltype(auto) Call(F &&f)
{
    try {
        return std::forward<F>(f)();
    } catch (const Firebird::FbException &e) {
        throw MakeError(e.getStatus());
    }
}

// Releases an interface without letting a failure escape (used on cleanup paths).
template<class T>
void Release(T *&object)
{
    if (object) {
        object->release();
        object = nullptr;
    }
}

// Ends an interface with f (close, free, detach, rollback). When the engine
// refuses because the link is broken, the handle is only released: the
// server ends what it held by itself.
template<class T, class F>
void End(T *&object, F &&f)
{
    if (!object) {
        return;
    }
    Status status;
    try {
        f(object, status.get());
        object = nullptr;
    } catch (const Firebird::FbException &) {
        Release(object);
    }
}

} // namespace dbfb
