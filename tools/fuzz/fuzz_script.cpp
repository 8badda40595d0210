// Fuzzing target of the script interpreter: any text is compiled and, when it
// compiles, run. Errors of the script are expected; a crash, a sanitizer
// report, a hang or runaway memory is a finding.
#include "fw_errors.h"
#include "script/script_engine.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TScript script;
    // A smaller budget than the program's keeps each run short; the limits
    // themselves are what is being tested.
    script.SetStepLimit(200000);
    script.AddVariable(QStringLiteral("Host"), QStringLiteral("string"), QStringLiteral("host value"));
    script.AddVariable(QStringLiteral("Count"), QStringLiteral("Integer"), 3);
    QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    script.AddObject(QStringLiteral("Lines"), &lines);
    script.SetText(text);
    try {
        if (script.Compile()) {
            script.Execute();
            script.ResultText();
        }
    } catch (const Exception &) {
    }
    // Every text is compiled once and kept: the cache would grow for ever.
    ClearScriptCache();
    return 0;
}
