// Fuzzing target of the card-payment statement readers: the BPS XML
// statement, the ERIP register, the WebPay report and the BPS fixed-width
// file. The first byte chooses the reader, the rest is the file.
// A refused file is expected; a crash or a sanitizer report is a finding.
#include "cardpay/fin_card_statements.h"
#include "fw_errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    try {
        switch (data[0] % 4) {
        case 0: CardStatements::ReadBpsXml(bytes); break;
        case 1: CardStatements::ReadEripRegister(bytes); break;
        case 2: CardStatements::ReadWebPayReport(bytes); break;
        default: CardStatements::ReadBpsFixed(bytes); break;
        }
    } catch (const Exception &) {}
    return 0;
}
