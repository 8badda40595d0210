#pragma once

#include "fw_pdlist.h"

#include <QString>

class TDMClass;

// Registers a domain class with the class registry once per program run.
void RegisterClassOnce(const TPDClass &pdClass, const QString &caption);
// Registers the SQL mapper of a domain class with the SQL object factory
// unless that class already has one there.
void RegisterSQLMapper(const TPDClass &pdClass, const TDMClass &dmClass);

// Typed item access of a list of one domain class.
template<class T, class Base = TPDList>
class TTypedPDList : public Base
{
public:
    T *GetCurrent() { return static_cast<T *>(Base::GetCurrent()); }
    T *GetItem(int index) override { return static_cast<T *>(Base::GetItem(index)); }

protected:
    TTypedPDList() = default;
};
