#pragma once

// The registration of a close or open procedure as the process editor lists
// it: its caption, domain class and revision text.

#include "model/flow_registry.h"

#include <gtest/gtest.h>

struct ProcRegistration
{
    TFlowProcFactory *factory;
    const char *name;
    const char *caption;
    const TPDClass *pdClass;
    const char *revision;
};

inline void ExpectRegistrations(std::initializer_list<ProcRegistration> cases)
{
    for (const ProcRegistration &c : cases) {
        const int index = c.factory->IndexOf(QString::fromLatin1(c.name));
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(c.factory->Item(index)->Caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(c.factory->Item(index)->PDClass, c.pdClass) << c.name;
        EXPECT_EQ(c.factory->Item(index)->Revision, QString::fromLatin1(c.revision)) << c.name;
    }
}
