#pragma once

// An embedded database with the schema a new database gets from the shell,
// the reference books, the flow engine and the finance module, and the
// flow fixture's logged-in user.

#include "flow_fixture.h"

#include "finance_module.h"

class FinTest : public FlowTest
{
protected:
    void RegisterModules() override
    {
        FlowTest::RegisterModules();
        RegisterFinanceModule();
    }
};
