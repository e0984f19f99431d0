// Fuzzes the dashboard's JSON reader, which reads what sources and the broker send, with any
// bytes: it either reads one value or says why not, and never crashes. What it reads writes
// out as JSON that reads back to the same text, and a tighter nesting limit only ever refuses
// more, never reads differently.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json.h"

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "json fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    epd_dash::Json value;
    std::string why;
    const bool read = epd_dash::Json::parse(text, value, why);
    if (!read) {
        if (why.empty()) fail("a text was refused without a reason");
    } else {
        const std::string written = value.dump();
        epd_dash::Json again;
        std::string why_again;
        if (!epd_dash::Json::parse(written, again, why_again)) fail("what was written does not read back");
        if (again.dump() != written) fail("what was written reads back as something else");
    }

    epd_dash::Json shallow;
    std::string why_shallow;
    if (epd_dash::Json::parse(text, shallow, why_shallow, 3)) {
        if (!read) fail("a nesting limit of 3 read what the default limit refused");
        if (shallow.dump() != value.dump()) fail("a nesting limit changed what was read");
    } else if (why_shallow.empty()) {
        fail("a text was refused under a nesting limit without a reason");
    }
    return 0;
}
