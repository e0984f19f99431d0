/*
 * Writes jobs for Pillow as tab-separated lines, has a Python script carry them out and reads the
 * answers from the same scratch folder. Measuring expects a number in a text file; drawing expects
 * one PBM picture per image, which is unpacked to a byte a pixel. The request must be closed
 * before the script starts, and a failed run puts the script's standard error into the caller's
 * message. Looking up font paths is independent of all this.
 */
#include "support/pillow_text.h"

#include <sys/stat.h>

#include <fstream>
#include <iomanip>

#include "support/process.h"
#include "support/scratch.h"

namespace {

// Tabs separate fields and newlines end records, so neither may appear raw in a text. Doubling the
// backslash keeps a literal backslash followed by t distinct from an escaped tab.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

// A P4 file's pixels: after "P4", the width and the height, one whitespace byte, rows of
// whole bytes with 1 for black.
bool read_pbm(const std::string &path, int width, int height, std::vector<uint8_t> *ink)
{
    // A file that cannot be opened reads as no bytes and fails the size check below.
    const std::vector<uint8_t> bytes = read_bytes(path);
    size_t i = 0;
    // Skips whitespace, then needs at least one digit; it leaves i on the byte after the number.
    auto number = [&](int *v) {
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) i++;
        if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9') return false;
        *v = 0;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') *v = *v * 10 + (bytes[i++] - '0');
        return true;
    };
    int w = 0, h = 0;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '4') return false;
    i = 2;
    if (!number(&w) || !number(&h) || w != width || h != height) return false;
    // Steps over exactly one byte: skipping all whitespace here could swallow pixel bytes that
    // happen to have such values.
    i++;
    // Rounded up to whole bytes, so 122 pixels take 16; the spare bits at the end of a row are
    // never read.
    const size_t pitch = (size_t(w) + 7) / 8;
    if (bytes.size() < i + pitch * h) return false;
    ink->assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            (*ink)[size_t(y) * w + x] = (bytes[i + y * pitch + x / 8] >> (7 - x % 8)) & 1;
    return true;
}

}  // namespace

namespace {

ProcessResult run_pillow(const std::string &request, const std::string &dir)
{
    return run_process({EPD_PYTHON, std::string(EPD_SOURCE_DIR) + "/tests/text/pillow_text.py", request, dir});
}

}  // namespace

double pillow_length(const std::string &font, int size, const std::string &text, std::string *error)
{
    const std::string dir = scratch_dir();
    const std::string request = dir + "pillow-length.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(request) << "length\tlength\t" << font << '\t' << size << '\t' << escaped(text) << '\n';
    const ProcessResult run = run_pillow(request, dir);
    const std::string answer = read_file(dir + "length.txt");
    if (run.exit_status != 0 || answer.empty()) {
        *error = "Pillow could not measure (needs python3-pil, libraqm0): " + run.err;
        return -1;
    }
    // std::stod throws if the answer does not begin with a number.
    return std::stod(answer);
}

std::map<std::string, std::vector<uint8_t>> pillow_draw(const std::vector<PillowImage> &images,
                                                        std::string *error)
{
    const std::string dir = scratch_dir();
    const std::string request = dir + "pillow-request.txt";
    {
        // This block exists to close the file before run_pillow() is called.
        std::ofstream out(request);
        out << std::setprecision(17);  // fractional pens exactly
        for (const PillowImage &image : images) {
            out << "image\t" << image.name << '\t' << image.width << '\t' << image.height << '\n';
            for (const PillowLine &l : image.lines) {
                // A line with a base font is a record of another kind, with that font and its size
                // as two extra fields at the end.
                out << (l.base_font.empty() ? "text\t" : "base\t") << image.name << '\t' << l.font
                    << '\t' << l.size << '\t' << l.x << '\t' << l.y << '\t' << escaped(l.text);
                if (!l.base_font.empty()) out << '\t' << l.base_font << '\t' << l.base_size;
                out << '\n';
            }
        }
    }
    const ProcessResult run = run_pillow(request, dir);
    std::map<std::string, std::vector<uint8_t>> drawn;
    if (run.exit_status != 0) {
        *error = "Pillow could not draw the reference (needs python3-pil, libraqm0): " + run.err;
        return drawn;
    }
    for (const PillowImage &image : images) {
        // One unreadable picture empties the whole result, so a caller never compares against a
        // partial set.
        if (!read_pbm(dir + image.name + ".pbm", image.width, image.height, &drawn[image.name])) {
            *error = "Pillow's picture " + image.name + ".pbm could not be read";
            drawn.clear();
            return drawn;
        }
    }
    return drawn;
}

std::string font_file(const std::string &name)
{
    static const std::map<std::string, std::string> kFiles = {
        {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/"},
        {"DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/"},
        {"DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/"},
        {"DejaVuSansMono.ttf", "/usr/share/fonts/truetype/dejavu/"},
        {"NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoSansArabic-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoNaskhArabic-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoSansDevanagari-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoSansHebrew-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoSansSymbols2-Regular.ttf", "/usr/share/fonts/truetype/noto/"},
        {"NotoColorEmoji.ttf", "/usr/share/fonts/truetype/noto/"},
        {"6x13.pcf.gz", "/usr/share/fonts/X11/misc/"},
    };
    // A name not in the table comes back unchanged, so a full path can be passed too.
    const auto it = kFiles.find(name);
    return it == kFiles.end() ? name : it->second + name;
}
