// Fuzzing target of the bank statement readers: BPS XML, Priorbank and Idea
// Bank keyed text, MTBank sectioned text, each read and checked whole as the
// import does before it stores anything. The first byte chooses the reader
// (and the code page), the rest is the file. A refused file is expected; a
// crash, a hang or a sanitizer report is a finding.
#include "fw_errors.h"
#include "import/bank_statement_files.h"
#include "xml/fw_xml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QString file = QStringLiteral("fuzz.txt");
    const TBankCodePage codePage = (data[0] & 4) ? TBankCodePage::Windows : TBankCodePage::Dos;
    try {
        switch (data[0] % 4) {
        case 0: {
            const TXmlNode document = XmlLoadFromData(bytes);
            if (!document.isNull() && !document.documentElement().isNull())
                ReadBpsStatements(document.documentElement(), file);
            break;
        }
        case 1: ReadPriorStatements(DecodeStatementLines(bytes, codePage), file); break;
        case 2: ReadIdeaStatements(DecodeStatementLines(bytes, TBankCodePage::Windows), file); break;
        default: ReadMtbStatements(DecodeStatementLines(bytes, codePage), file); break;
        }
    } catch (const Exception &) {}
    return 0;
}
