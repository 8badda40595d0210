// The mapper contract on Firebird through the declarative SQL mappers.
#include "dm_contract_tests.h"
#include "tst_sql_domain.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Firebird, DMContract, ::testing::Types<FirebirdStorage>);
