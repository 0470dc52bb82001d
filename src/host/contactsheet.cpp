#include "host/contactsheet.h"

#include "host/picture.h"
#include "host/shotwriter.h"

#include <cstdint>
#include <cstdio>

namespace
{
constexpr int kShrink     = 4;  // a cell is the picture shrunk this many times
constexpr int kColumns    = 8;  // cells a row
constexpr int kLabel      = 14; // the strip under a cell
constexpr int kDigitScale = 2;
// The most cells kept: beyond it every other one is dropped and only every
// second picture after it is taken, so a long run still fits one PNG.
constexpr int kMostCells = 512;

struct SheetCell
{
    int                         frame = 0;
    int                         width = 0, height = 0;
    host::vector<unsigned char> rgb;
};

host::vector<SheetCell> s_Cells;
int                     s_Stride  = 1; // take every this many pictures
int                     s_Offered = 0;

// 3 x 5 digits, one row a nibble (bit 2 the leftmost column).
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Draws NUMBER from (x, y), cut at column RIGHT (not included).
void DrawNumber(host::vector<unsigned char>& rgb, int sheetWidth, int x, int right, int y, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    for (const char* c = text; *c; ++c, x += 4 * kDigitScale)
    {
        if (*c < '0' || *c > '9')
            continue;
        const unsigned char* glyph = kDigits[*c - '0'];
        for (int row = 0; row < 5 * kDigitScale; ++row)
            for (int col = 0; col < 3 * kDigitScale; ++col)
                if (x + col < right && (glyph[row / kDigitScale] & (4 >> (col / kDigitScale))))
                {
                    unsigned char* p = &rgb[(size_t(y + row) * size_t(sheetWidth) + size_t(x + col)) * 3];
                    p[0] = p[1] = p[2] = 255;
                }
    }
}
} // namespace

void HOST_ContactSheetReset()
{
    HOST_FinishShots(); // the writer adds the shots queued
    s_Cells.clear();
    s_Stride  = 1;
    s_Offered = 0;
}

void HOST_ContactSheetAdd(int frame, const unsigned char* rgb, int width, int height)
{
    if (!rgb || width < kShrink || height < kShrink)
        return;
    if (s_Offered++ % s_Stride != 0)
        return;
    if ((int)s_Cells.size() == kMostCells)
    {
        size_t kept = 0;
        for (size_t i = 0; i < s_Cells.size(); i += 2, ++kept)
            if (kept != i) // a vector moved onto itself comes out empty
                s_Cells[kept] = std::move(s_Cells[i]);
        s_Cells.resize(kept);
        s_Stride *= 2;
    }
    SheetCell cell;
    cell.frame  = frame;
    cell.width  = width / kShrink;
    cell.height = height / kShrink;
    cell.rgb.resize(size_t(cell.width) * size_t(cell.height) * 3);
    // Each cell pixel is the mean of its block, so thin lines still show.
    // A cell row's four picture rows are summed first, a whole row at a
    // time (the compiler's vector adds), then each cell's four columns.
    const size_t           rowBytes = size_t(cell.width) * kShrink * 3;
    host::vector<uint16_t> sums(rowBytes);
    for (int y = 0; y < cell.height; ++y)
    {
        const unsigned char* src = rgb + size_t(y * kShrink) * size_t(width) * 3;
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] = src[i];
        for (int dy = 1; dy < kShrink; ++dy)
        {
            src += size_t(width) * 3;
            for (size_t i = 0; i < rowBytes; ++i)
                sums[i] = uint16_t(sums[i] + src[i]);
        }
        unsigned char* out = &cell.rgb[size_t(y) * size_t(cell.width) * 3];
        for (int x = 0; x < cell.width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                unsigned sum = 0;
                for (int dx = 0; dx < kShrink; ++dx)
                    sum += sums[size_t(x * kShrink + dx) * 3 + size_t(c)];
                out[size_t(x) * 3 + size_t(c)] = (unsigned char)(sum / (kShrink * kShrink));
            }
    }
    s_Cells.push_back(std::move(cell));
}

bool HOST_ContactSheetImage(host::vector<unsigned char>& rgb, int& width, int& height)
{
    HOST_FinishShots();
    rgb.clear();
    width = height = 0;
    if (s_Cells.empty())
        return false;
    int cellWidth = 0, cellHeight = 0;
    for (const SheetCell& c : s_Cells)
    {
        cellWidth  = c.width > cellWidth ? c.width : cellWidth;
        cellHeight = c.height > cellHeight ? c.height : cellHeight;
    }
    const int count   = (int)s_Cells.size();
    const int columns = count < kColumns ? count : kColumns;
    const int rows    = (count + columns - 1) / columns;
    width             = columns * cellWidth;
    height            = rows * (cellHeight + kLabel);
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    for (int i = 0; i < count; ++i)
    {
        const SheetCell& c  = s_Cells[size_t(i)];
        const int        x0 = (i % columns) * cellWidth;
        const int        y0 = (i / columns) * (cellHeight + kLabel);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * 3; ++x)
                rgb[(size_t(y0 + y) * size_t(width) + size_t(x0)) * 3 + size_t(x)] =
                    c.rgb[size_t(y) * size_t(c.width) * 3 + size_t(x)];
        DrawNumber(rgb, width, x0 + 4, x0 + cellWidth, y0 + cellHeight + 2, c.frame);
    }
    return true;
}

bool HOST_WriteContactSheet(std::string_view path)
{
    host::vector<unsigned char> rgb;
    int                         width = 0, height = 0;
    if (!HOST_ContactSheetImage(rgb, width, height))
        return false;
    if (!HOST_WritePng(path, rgb.data(), width, height))
    {
        std::fprintf(stderr, "corvane: cannot write %.*s\n", (int)path.size(), path.data());
        return false;
    }
    return true;
}
