// Fuzzing target of the receipt file reader: the input is read as a
// receipt file. A refused file is expected; a crash, a sanitizer report or
// a hang is a finding.
#include "fw_errors.h"
#include "receipts/cd_check_xml_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ReadFinCheckXml(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QStringLiteral("f.xml"));
    } catch (const Exception &) {}
    return 0;
}
