// fontgen: renders the 95 printable ASCII characters into the five fixed-cell glyph tables
// of core/fonts/ (font8.cpp ... font24.cpp), the 96 Latin-1 letters and signs U+00A0-U+00FF
// into tables of their own (font8_latin1.cpp ...), and optionally a magnified preview PNG.
//
//   fontgen [options] OUTPUT_DIR
//     --font8 PATH ... --font24 PATH
//                       the font file a size is drawn from, in place of the Debian one:
//                       Font8, Font12, Font16 from misc-fixed 5x8, 6x12 and 9x15B (xfonts-base),
//                       Font20, Font24 from DejaVu Sans Mono Bold (fonts-dejavu-core)
//     --preview FILE    also write a PNG of every glyph of every size, magnified
//     --scale N         magnification of the preview (default 4)
//     --preview-only N  put only FontN into the preview (for a closer look)
//     --check DIR       after writing, compare each output byte for byte with DIR's copy
//
// The Latin-1 glyphs come from the same font files, placed in the same cells on the same
// baselines; an accented capital taller than the cell above the baseline is moved down.
//
// Exit status: 0 done, 1 failure (bad glyph, mismatch, I/O), 2 usage, 77 a font file is missing
// (so a test can be skipped on a machine without the font packages).

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 0x20;
constexpr int kLast = 0x7E;

// A table's characters: code points first .. last, of which `blank` alone has no ink.
struct CharRange {
    int first;
    int last;
    int blank;
    const char *suffix;       // of the file and table name: font8.cpp, font8_latin1.cpp
    const char *table_infix;  // Font8_Table, Font8_Latin1_Table
    const char *description;  // for the generated file's header
    int count() const { return last - first + 1; }
};
const CharRange kAscii = {kFirst, kLast, ' ', "", "", "the printable ASCII characters 0x20-0x7E"};
const CharRange kLatin1 = {0xA0, 0xFF, 0xA0, "_latin1", "_Latin1",
                           "the Latin-1 letters and signs U+00A0-U+00FF"};

// These 'A' glyphs are fixed by the panel's font format, byte for byte; every other glyph,
// and Font24's 'A', comes from the font.
const std::vector<uint8_t> kFixedA8 = {0x60, 0x20, 0x50, 0x70, 0x88, 0xD8, 0x00, 0x00};
const std::vector<uint8_t> kFixedA12 = {0x00, 0x30, 0x10, 0x28, 0x28, 0x28,
                                        0x7C, 0x44, 0xEE, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kFixedA16 = {
    0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x0F, 0x00, 0x09, 0x00, 0x19, 0x80, 0x19, 0x80, 0x1F, 0x80,
    0x30, 0xC0, 0x30, 0xC0, 0x79, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kFixedA20 = {
    0x00, 0x00, 0x00, 0x00, 0x1F, 0x80, 0x1F, 0x80, 0x03, 0x80, 0x06, 0xC0, 0x06, 0xC0, 0x0C, 0xC0,
    0x0C, 0x60, 0x1F, 0xE0, 0x1F, 0xE0, 0x30, 0x30, 0x78, 0x78, 0x78, 0x78, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// One output font: its cell, where its baseline lies, and how it is rendered.
struct CellFont {
    int size;  // the N of FontN
    int width;
    int height;
    int baseline;              // cell row of the lowest ink row of a glyph that sits on the baseline
    const char *default_path;  // the Debian font file; --fontN on the command line replaces it
    const char *credit;        // its package and licence, for the generated file's header
    int ppem_x;                // pixel size to render an outline font at (a bitmap font has its own)
    int ppem_y;
    const std::vector<uint8_t> *fixed_a;
};

#define FIXED_DIR "/usr/share/fonts/X11/misc/"
#define FIXED_CREDIT "Debian package xfonts-base, public domain"
#define DEJAVU_DIR "/usr/share/fonts/truetype/dejavu/"
#define DEJAVU_CREDIT "Debian package fonts-dejavu-core, Bitstream Vera licence"

// The baselines of 8 to 20 are those of the fixed 'A' glyphs, so the whole font sits on them.
const std::vector<CellFont> kFonts = {
    {8, 5, 8, 5, FIXED_DIR "5x8.pcf.gz", FIXED_CREDIT, 0, 0, &kFixedA8},
    {12, 7, 12, 8, FIXED_DIR "6x12.pcf.gz", FIXED_CREDIT, 0, 0, &kFixedA12},
    {16, 11, 16, 10, FIXED_DIR "9x15B.pcf.gz", FIXED_CREDIT, 0, 0, &kFixedA16},
    {20, 14, 20, 13, DEJAVU_DIR "DejaVuSansMono-Bold.ttf", DEJAVU_CREDIT, 19, 16, &kFixedA20},
    {24, 17, 24, 17, DEJAVU_DIR "DejaVuSansMono-Bold.ttf", DEJAVU_CREDIT, 23, 21, nullptr},
};

struct Failure : std::runtime_error {
    int status;
    Failure(const std::string &what, int status_ = 1) : std::runtime_error(what), status(status_) {}
};

// A glyph as a grid of ink bits, cell-sized.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;  // row-major, 1 = ink
    bool at(int x, int y) const { return ink[static_cast<size_t>(y * width + x)] != 0; }
};

std::string utf8(int c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// How a character is shown in messages and in the generated file's comments: the two
// invisible Latin-1 characters by name.
std::string shown_char(int c)
{
    if (c == 0xA0) return "no-break space";
    if (c == 0xAD) return "soft hyphen";
    return "'" + utf8(c) + "'";
}

std::string glyph_name(int c)
{
    char code[16];
    std::snprintf(code, sizeof code, c < 0x80 ? "0x%02X" : "U+%04X", c);
    return std::string(code) + " " + shown_char(c);
}

std::string base_name(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FontFile {
public:
    FontFile(FT_Library lib, const std::string &path) : path_(path)
    {
        if (FT_New_Face(lib, path.c_str(), 0, &face_) != 0)
            throw Failure("cannot open font " + path);
    }
    ~FontFile() { FT_Done_Face(face_); }

    // "Family Style (file name)": what the generated file names as its origin. Only the file's
    // own name, so the output does not depend on where the font is installed.
    std::string origin() const
    {
        std::string name = face_->family_name ? face_->family_name : "unnamed";
        if (face_->style_name && std::string(face_->style_name) != "Regular")
            name += std::string(" ") + face_->style_name;
        return name + " (" + base_name(path_) + ")";
    }
    FontFile(const FontFile &) = delete;
    FontFile &operator=(const FontFile &) = delete;

    void set_size(int ppem_x, int ppem_y)
    {
        FT_Error err;
        if (!FT_IS_SCALABLE(face_)) {
            // A bitmap font comes in its own size, whatever was asked for an outline.
            if (face_->num_fixed_sizes < 1) throw Failure(path_ + " has no bitmap strike");
            err = FT_Select_Size(face_, 0);
        } else {
            err = FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(ppem_x), static_cast<FT_UInt>(ppem_y));
        }
        if (err != 0) throw Failure("cannot set the size of " + path_);
    }

    // The glyph of c as ink bits, trimmed to its ink, with its position relative to the pen:
    // left = columns from the pen to the ink, top = rows from the baseline up to the top row.
    struct Rendered {
        Bitmap bits;
        int left = 0, top = 0, advance = 0;
    };

    Rendered render(int c)
    {
        FT_UInt index = FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
        if (index == 0) throw Failure(path_ + " has no glyph for " + glyph_name(c));
        // Monochrome hinting and rendering: the panel has no grey, so outlines are fitted to
        // whole pixels rather than thresholded from an anti-aliased image. FreeType's own
        // auto-hinter keeps stems even at these sizes (the font's bytecode hints leave 'M' and
        // 'W' lopsided); a bitmap font's strike comes out as it is.
        if (FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT) != 0 ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0)
            throw Failure("cannot render " + glyph_name(c) + " from " + path_);
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        Rendered r;
        r.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        auto bit = [&](int x, int y) -> bool {
            const unsigned char *row = bm.buffer + static_cast<long>(y) * bm.pitch;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> (x % 8))) != 0;
            return row[x] >= 128;
        };
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bit(x, y)) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        if (x1 < 0) return r;  // no ink
        r.bits.width = x1 - x0 + 1;
        r.bits.height = y1 - y0 + 1;
        r.bits.ink.assign(static_cast<size_t>(r.bits.width * r.bits.height), 0);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (bit(x, y)) r.bits.ink[static_cast<size_t>((y - y0) * r.bits.width + (x - x0))] = 1;
        r.left = slot->bitmap_left + x0;
        r.top = slot->bitmap_top - y0;
        return r;
    }

private:
    std::string path_;
    FT_Face face_ = nullptr;
};

// Places a rendered glyph in its cell: the pen's advance box centred across the cell, the
// baseline on the cell's baseline row; a glyph that would stick out is moved back inside.
// A Latin-1 glyph moved off the baseline (an accented capital, mostly) is counted in
// *moved rather than noted one by one.
Bitmap fit(const FontFile::Rendered &r, const CellFont &f, int c, int *moved)
{
    Bitmap cell;
    cell.width = f.width;
    cell.height = f.height;
    cell.ink.assign(static_cast<size_t>(f.width * f.height), 0);
    if (r.bits.width == 0) return cell;
    if (r.bits.width > f.width || r.bits.height > f.height) {
        std::ostringstream s;
        s << "Font" << f.size << ": glyph " << glyph_name(c) << " is " << r.bits.width << " x "
          << r.bits.height << ", larger than the " << f.width << " x " << f.height << " cell";
        throw Failure(s.str());
    }
    int x = (f.width - r.advance) / 2 + r.left;
    x = std::clamp(x, 0, f.width - r.bits.width);
    const int natural_y = f.baseline + 1 - r.top;
    const int y = std::clamp(natural_y, 0, f.height - r.bits.height);
    if (y != natural_y && c >= kLatin1.first)
        ++*moved;
    else if (y != natural_y)
        std::cerr << "fontgen: note: Font" << f.size << " glyph " << glyph_name(c) << " moved "
                  << (y > natural_y ? "down " : "up ") << std::abs(y - natural_y)
                  << " row(s) off the baseline to fit the cell\n";
    for (int gy = 0; gy < r.bits.height; ++gy)
        for (int gx = 0; gx < r.bits.width; ++gx)
            if (r.bits.at(gx, gy)) cell.ink[static_cast<size_t>((y + gy) * f.width + x + gx)] = 1;
    return cell;
}

int row_bytes(const CellFont &f) { return (f.width + 7) / 8; }

std::vector<uint8_t> pack(const Bitmap &b, const CellFont &f)
{
    std::vector<uint8_t> out(static_cast<size_t>(f.height * row_bytes(f)), 0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (b.at(x, y)) out[static_cast<size_t>(y * row_bytes(f) + x / 8)] |= 0x80 >> (x % 8);
    return out;
}

Bitmap unpack(const std::vector<uint8_t> &bytes, const CellFont &f)
{
    Bitmap b;
    b.width = f.width;
    b.height = f.height;
    b.ink.assign(static_cast<size_t>(f.width * f.height), 0);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (bytes[static_cast<size_t>(y * row_bytes(f) + x / 8)] & (0x80 >> (x % 8)))
                b.ink[static_cast<size_t>(y * f.width + x)] = 1;
    return b;
}

// All glyphs of one font's range, packed in table order.
std::vector<std::vector<uint8_t>> build_font(FontFile &file, const CellFont &f, const CharRange &range)
{
    file.set_size(f.ppem_x, f.ppem_y);
    std::vector<std::vector<uint8_t>> glyphs;
    int moved = 0;
    for (int c = range.first; c <= range.last; ++c) {
        std::vector<uint8_t> g;
        if (c == range.blank) {
            g.assign(static_cast<size_t>(f.height * row_bytes(f)), 0);
        } else if (c == 'A' && f.fixed_a) {
            g = *f.fixed_a;
        } else {
            g = pack(fit(file.render(c), f, c, &moved), f);
        }
        const bool blank = std::all_of(g.begin(), g.end(), [](uint8_t v) { return v == 0; });
        if (blank != (c == range.blank))
            throw Failure("Font" + std::to_string(f.size) + ": glyph " + glyph_name(c) +
                          (blank ? " has no ink" : " should be blank"));
        glyphs.push_back(std::move(g));
    }
    if (moved)
        std::cerr << "fontgen: note: Font" << f.size << ": " << moved
                  << " Latin-1 glyph(s) moved down off the baseline to fit the cell\n";
    return glyphs;
}

std::string hex_byte(uint8_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// The same glyphs turned, column by column from the left: each column's bits top to bottom
// (or bottom to top when `bottom_up`), most significant bit first, in (height + 7) / 8 bytes.
// A canvas turned a quarter runs glyph columns along plane rows, one way round or the other
// with the rotation and mirror, and this way the painter reads them ready-made either way.
std::string column_table_text(const CellFont &f, const CharRange &range, const std::string &name,
                              const std::vector<std::vector<uint8_t>> &glyphs, bool bottom_up)
{
    const int rb = row_bytes(f);
    const int cb = (f.height + 7) / 8;
    const int table_size = range.count() * f.width * cb;
    std::ostringstream s;
    s << "\n/* The glyphs above column by column, left first: each column "
      << (bottom_up ? "bottom to top" : "top to bottom") << ", most\n"
      << " * significant bit first, in " << cb << " byte(s). */\n"
      << "extern const uint8_t " << name << (bottom_up ? "_Columns_Up" : "_Columns") << "["
      << table_size << "] = {\n";
    for (int i = 0; i < range.count(); ++i) {
        const std::vector<uint8_t> &g = glyphs[static_cast<size_t>(i)];
        s << "    /* " << glyph_name(range.first + i) << " */\n";
        for (int k = 0; k < f.width; ++k) {
            std::vector<uint8_t> column(static_cast<size_t>(cb), 0);
            std::string picture;
            for (int n = 0; n < f.height; ++n) {
                const int y = bottom_up ? f.height - 1 - n : n;
                const bool ink = g[static_cast<size_t>(y * rb + k / 8)] & (0x80 >> (k % 8));
                if (ink) column[static_cast<size_t>(n / 8)] |= static_cast<uint8_t>(0x80 >> (n % 8));
                picture += ink ? '#' : '.';
            }
            s << "   ";
            for (uint8_t v : column) s << ' ' << hex_byte(v) << ',';
            s << " /* " << picture << " */\n";
        }
    }
    s << "};\n";
    return s.str();
}

std::string source_text(const CellFont &f, const CharRange &range, const std::string &origin,
                        const std::vector<std::vector<uint8_t>> &glyphs)
{
    const int rb = row_bytes(f);
    const int table_size = range.count() * f.height * rb;
    const std::string name = "Font" + std::to_string(f.size);
    std::ostringstream s;
    s << "/* " << name << ": " << f.width << " x " << f.height << " pixel cells for "
      << range.description << ".\n"
      << " * Generated by generators/fontgen from " << origin << ".\n";
    if (f.fixed_a && range.first <= 'A' && 'A' <= range.last)
        s << " * Glyph 'A' is fixed by the panel's font format and set by the generator.\n";
    s << " * Do not edit by hand: change generators/fontgen and run it again. */\n"
      << "#include \"font_tables.h\"\n\n"
      << "const uint8_t " << name << range.table_infix << "_Table[" << table_size << "] = {\n";
    for (int i = 0; i < range.count(); ++i) {
        const int c = range.first + i;
        s << "    /* " << glyph_name(c) << " */\n";
        const std::vector<uint8_t> &g = glyphs[static_cast<size_t>(i)];
        for (int y = 0; y < f.height; ++y) {
            s << "   ";
            std::string picture;
            for (int b = 0; b < rb; ++b) {
                const uint8_t v = g[static_cast<size_t>(y * rb + b)];
                s << ' ' << hex_byte(v) << ',';
                for (int k = 0; k < 8 && b * 8 + k < f.width; ++k) picture += (v & (0x80 >> k)) ? '#' : '.';
            }
            s << " /* " << picture << " */\n";
        }
    }
    s << "};\n";
    if (&range == &kAscii) {
        s << "\nconst EpdCellFont " << name << " = {" << name << "_Table, " << f.width << ", " << f.height << "};\n";
        s << column_table_text(f, range, name, glyphs, false);
        s << column_table_text(f, range, name, glyphs, true);
    }
    return s.str();
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw Failure("cannot write " + path);
}

// One font's glyphs: the ASCII table's, then the Latin-1 table's.
struct FontGlyphs {
    std::vector<std::vector<uint8_t>> ascii, latin1;
    const std::vector<uint8_t> &of(int c) const
    {
        return c >= kLatin1.first ? latin1[static_cast<size_t>(c - kLatin1.first)]
                                  : ascii[static_cast<size_t>(c - kAscii.first)];
    }
};

// The preview: every font's 191 glyphs on a grid of tinted cells (so each cell's bounds
// show), and below it lines of text set cell against cell, as they appear on the panel.
void write_preview(const std::string &path, int scale, int only, const std::vector<FontGlyphs> &fonts)
{
    const int per_row = 24, gap = 2, margin = 8;
    const int glyphs = kAscii.count() + kLatin1.count();
    const int grid_rows = (glyphs + per_row - 1) / per_row;
    // Code points; the Latin-1 line is written out so the source stays ASCII.
    const std::vector<std::vector<int>> samples = {
        {'H', 'e', 'l', 'l', 'o', ',', ' ', 'W', 'o', 'r', 'l', 'd', '!', ' ', '1', '2', ':', '3', '4'},
        {'g', 'j', 'p', 'q', 'y', ' ', '{', '[', '(', '|', ')', ']', '}', ' ', '~', '#', '@', '$', '%'},
        {0xC0, 0xC9, 0xD6, 0xDC, 0xC5, ' ', 0xE0, 0xE9, 0xF6, 0xFC, 0xE5, ' ', 0xB0, 0xB1, 0xB5, 0xA3, 0xA7, 0xDF, 0xFF}};
    int width = 0, height = margin;
    for (const CellFont &f : kFonts) {
        if (only && f.size != only) continue;
        width = std::max(width, per_row * (f.width * scale + gap));
        for (const std::vector<int> &line : samples)
            width = std::max(width, static_cast<int>(line.size()) * f.width * scale);
        height += grid_rows * (f.height * scale + gap) +
                  static_cast<int>(samples.size()) * f.height * scale + 3 * margin;
    }
    width += 2 * margin;
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3), 0xFF);
    auto fill = [&](int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t *p = &rgb[static_cast<size_t>((y * width + x) * 3)];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    };
    auto draw = [&](const Bitmap &b, int x0, int y0, bool tint) {
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const bool ink = b.at(x, y);
                if (ink) fill(x0 + x * scale, y0 + y * scale, scale, scale, 0, 0, 0);
                else if (tint) fill(x0 + x * scale, y0 + y * scale, scale, scale, 0xE4, 0xEC, 0xF8);
            }
    };
    int top = margin;
    for (size_t n = 0; n < kFonts.size(); ++n) {
        const CellFont &f = kFonts[n];
        if (only && f.size != only) continue;
        for (int i = 0; i < glyphs; ++i) {
            const int c = i < kAscii.count() ? kAscii.first + i : kLatin1.first + i - kAscii.count();
            const int gx = margin + (i % per_row) * (f.width * scale + gap);
            const int gy = top + (i / per_row) * (f.height * scale + gap);
            draw(unpack(fonts[n].of(c), f), gx, gy, true);
        }
        top += grid_rows * (f.height * scale + gap) + margin;
        for (const std::vector<int> &line : samples) {
            for (size_t i = 0; i < line.size(); ++i)
                draw(unpack(fonts[n].of(line[i]), f), margin + static_cast<int>(i) * f.width * scale,
                     top, false);
            top += f.height * scale;
        }
        top += 2 * margin;
    }

    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp) throw Failure("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        throw Failure("cannot write " + path);
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y * width * 3)]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

void usage()
{
    std::cerr << "usage: fontgen [--font8 PATH] [--font12 PATH] ... [--font24 PATH]\n"
                 "               [--preview FILE.png] [--scale N] [--preview-only N] [--check DIR]\n"
                 "               OUTPUT_DIR\n"
                 "Writes font8.cpp ... font24.cpp and font8_latin1.cpp ... font24_latin1.cpp\n"
                 "into OUTPUT_DIR.\n";
}

int run(int argc, char **argv)
{
    std::map<int, std::string> paths;  // font size -> font file
    for (const CellFont &f : kFonts) paths[f.size] = f.default_path;
    std::string out_dir, preview, check_dir;
    int scale = 4, only = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Failure(arg + " needs a value", 2);
            return argv[++i];
        };
        const auto font_option = std::find_if(paths.begin(), paths.end(), [&](const auto &p) {
            return arg == "--font" + std::to_string(p.first);
        });
        if (font_option != paths.end()) {
            font_option->second = value();
            continue;
        }
        if (arg == "--preview") preview = value();
        else if (arg == "--check") check_dir = value();
        else if (arg == "--preview-only") only = std::atoi(value().c_str());
        else if (arg == "--scale") {
            scale = std::atoi(value().c_str());
            if (scale < 1 || scale > 16) throw Failure("--scale takes 1 to 16", 2);
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') throw Failure("unknown option " + arg, 2);
        else if (out_dir.empty()) out_dir = arg;
        else throw Failure("more than one output folder given", 2);
    }
    if (out_dir.empty()) throw Failure("no output folder given", 2);

    for (const CellFont &f : kFonts) {
        std::ifstream probe(paths[f.size]);
        if (!probe)
            throw Failure("font file " + paths[f.size] + " for Font" + std::to_string(f.size) +
                              " not found (the default one is in the " + f.credit +
                              "); give another with --font" +
                              std::to_string(f.size),
                          77);
    }

    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) throw Failure("cannot start FreeType");
    std::vector<FontGlyphs> all;
    std::vector<std::string> origins;
    try {
        for (const CellFont &f : kFonts) {
            FontFile file(lib, paths[f.size]);
            all.push_back({build_font(file, f, kAscii), build_font(file, f, kLatin1)});
            std::string origin = file.origin();
            if (base_name(paths[f.size]) == base_name(f.default_path))
                origin += ",\n * " + std::string(f.credit);
            origins.push_back(origin);
        }
    } catch (...) {
        FT_Done_FreeType(lib);
        throw;
    }
    FT_Done_FreeType(lib);

    int mismatches = 0;
    for (size_t n = 0; n < kFonts.size(); ++n) {
        for (const CharRange *range : {&kAscii, &kLatin1}) {
            const std::string file = "font" + std::to_string(kFonts[n].size) + range->suffix + ".cpp";
            const auto &glyphs = range == &kAscii ? all[n].ascii : all[n].latin1;
            const std::string text = source_text(kFonts[n], *range, origins[n], glyphs);
            write_file(out_dir + "/" + file, text);
            if (!check_dir.empty() && read_file(check_dir + "/" + file) != text) {
                std::cerr << "fontgen: " << file << " differs from " << check_dir << "/" << file << "\n";
                ++mismatches;
            }
        }
    }
    if (!preview.empty()) write_preview(preview, scale, only, all);
    if (mismatches) {
        std::cerr << "fontgen: the committed tables are not what the generator makes; "
                     "run it again on the source tree and commit the result\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const Failure &e) {
        std::cerr << "fontgen: " << e.what() << "\n";
        if (e.status == 2) usage();
        return e.status;
    }
}
