#pragma once

#include "fw_types.h"

#include <QVariant>

// An identifier as the books' datasets and scripts take it: a number.
inline QVariant IDVar(TObjectID id)
{
    return QVariant(double(id.toInt()));
}
