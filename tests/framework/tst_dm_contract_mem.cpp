// The mapper contract on the in-memory storage.
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, DMContract, ::testing::Types<MemStorage>);
