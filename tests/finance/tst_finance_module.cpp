#include "fin_fixture.h"

#include "finance_schema.h"

// The module's folder sits at the root of a new database's task tree, and a
// second registration adds no second copy of its scripts.
TEST_F(FinTest, NewDatabaseHasTheFinanceFolderOnce)
{
    EXPECT_EQ(Rows(QStringLiteral("tree"),
                   QStringLiteral("tree_id = %1 and parent_id = -1 and name = 'Финансы'").arg(FinanceFolderID)),
              1);
    const auto financeScripts = [] {
        int count = 0;
        for (const TSchemaScript &script : SchemaScripts())
            count += script.module.startsWith(QLatin1String("finance")) ? 1 : 0;
        return count;
    };
    const int before = financeScripts();
    RegisterFinanceModule();
    EXPECT_EQ(financeScripts(), before);
}
