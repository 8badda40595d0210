// Fuzzing target of the purchases book's tax file reader: the input is read
// as a book file. A refused file is expected; a crash, a sanitizer report or
// a hang is a finding.
#include "fw_errors.h"
#include "purchases/inv_book_purch_parse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ParseBookPurchasesXml(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {}
    return 0;
}
