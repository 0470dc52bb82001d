/*
 * Reads and writes the text format of '*NAME = value' properties with nested braces. Reading has
 * two layers over one position in m_Data: the tokenizer (ReadTokenElement, and GetToken on top of
 * it) cuts out elements and properties, and the scanner (fastsscanf, and the Get overloads on top
 * of it) takes loose values separated by spaces or commas. The tokenizer counts braces in m_Depth,
 * the scanner does not. Writing goes through StoreText, which uses the same m_Depth for its tabs,
 * so one object should not read and write nested text at once.
 */
#include "data/TextFile.h"

#include "base/x_coverage.h"
#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

#include <array>
#include <cstdarg>
#include <cstring>

namespace
{
// What ZS_GetType found in the format; fastsscanf picks the argument type by it.
enum ScanType
{
    SCAN_END    = 0,
    SCAN_STRING = 1,
    SCAN_INT    = 2,
    SCAN_FLOAT  = 3,
    SCAN_DOUBLE = 4,
};

// What the characters of a scanned item allow: an int conversion needs ITEM_INT, a float or double
// one takes ITEM_INT or ITEM_FLOAT.
enum ItemClass
{
    ITEM_STRING = 0,
    ITEM_INT    = 1,
    ITEM_FLOAT  = 2,
};

// What each byte is to the tokenizer, looked up once a byte rather than
// compared against each character of each class in turn.
enum CharClass : unsigned char
{
    CHAR_SKIPPED  = 1,  // below '!' or past ASCII: between elements
    CHAR_DELIM    = 2,  // , [ ] ( ) { } *
    CHAR_NUMBER   = 4,  // may continue a number
    CHAR_WORD_END = 8,  // tab, line ends, space or a delimiter
    CHAR_NUM_LEAD = 16, // a digit or sign: a number starts
};

constexpr std::array<unsigned char, 256> MakeCharClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
    {
        // Bytes past ASCII are skipped between elements only; inside a word they do not end it,
        // since they lack CHAR_WORD_END.
        if (c < 33 || c >= 128)
            t[c] |= CHAR_SKIPPED;
        if ((c >= '0' && c <= '9') || c == '-' || c == '+')
            t[c] |= CHAR_NUM_LEAD | CHAR_NUMBER;
    }
    // Delimiters also end words, so "LIST[3]" splits into LIST, [, 3 and ] without spaces.
    for (char c : {',', '[', ']', '(', ')', '{', '}', '*'})
        t[(unsigned char)c] |= CHAR_DELIM | CHAR_WORD_END;
    for (char c : {'\t', '\n', '\r', ' '})
        t[(unsigned char)c] |= CHAR_WORD_END;
    // These may continue a number but not start one: "1.5e3" is one number, while ".5" is read as
    // a word.
    for (char c : {'.', 'e', 'E', 'F', 'Q', 'N', 'I', 'A', 'B', '#'})
        t[(unsigned char)c] |= CHAR_NUMBER;
    return t;
}
constexpr std::array<unsigned char, 256> kCharClass = MakeCharClasses();

// Plain char may be signed; without the cast a byte past ASCII would give a negative index.
inline bool HasClass(char c, unsigned char cls) { return (kCharClass[(unsigned char)c] & cls) != 0; }

// How many bytes from p, at most room, have a class bit of cls (want true)
// or none of them (want false). Scanning says nothing the element's kind has
// not said already.
X_NO_COVERAGE int Span(const char* p, int room, unsigned char cls, bool want)
{
    int n = 0;
    while (n < room && HasClass(p[n], cls) == want)
        ++n;
    return n;
}

// The bytes to the next line end (or all of them), the line end left.
int ToLineEnd(const char* p, int room)
{
    const void* end = std::memchr(p, '\n', (size_t)room);
    // The last line may have no line end; then the rest of the text is taken.
    return end ? int(static_cast<const char*>(end) - p) : room;
}

// Upper-cases n bytes and the terminator after them.
X_NO_COVERAGE void UpperCopy(char* to, const char* from, int n)
{
    for (int i = 0; i <= n; ++i)
        to[i] = (char)quickUpper[(unsigned char)from[i]];
}

// The scan and write buffers come into being at their first use: most
// readers (one for each property line as types set actors up) use neither.
char* Buffer(char*& buffer, int size)
{
    // Only the first call allocates, so each buffer must be asked for with the same size every
    // time.
    if (!buffer)
    {
        buffer    = new char[size];
        buffer[0] = 0;
    }
    return buffer;
}

// The caller owns the copy and frees it with delete[].
char* CopyString(const char* s)
{
    size_t n = std::strlen(s);
    char*  c = new char[n + 1];
    std::memcpy(c, s, n + 1);
    return c;
}
} // namespace

//------------------------------------------------------------------------------

// Readers ask a token about one name after another: most differ in the first
// letter, which is checked before the whole compare.
bool CTextFile::tokentype::operator==(const char* s) const
{
    // A null name matches nothing.
    return s && quickUpper[static_cast<unsigned char>(nameUpper[0])] == quickUpper[static_cast<unsigned char>(*s)] &&
           x_stricmp(nameUpper, s) == 0;
}

CTextFile::CTextFile()
    : m_Depth(0), m_ElementKind(0), m_Delimiter(0), m_Float(0), m_Int(0), m_NumberKind(NUMBER_FLOAT),
      m_FormatCursor(nullptr), m_ScanBuffer(nullptr), m_Output(nullptr), m_DataLength(0), m_Position(0),
      m_Data(nullptr), m_FileName(nullptr), m_DataNotOwned(false), m_AtLineStart(false),
      m_WriteBufferSize(WRITE_BUFFER_SIZE), m_WriteBuffer(nullptr), m_ShortFloats(true), m_ItemType(ITEM_STRING)
{
    m_ElementText[0]  = 0;
    m_ElementUpper[0] = 0;
    InitTokenizer();
}

CTextFile::~CTextFile()
{
    CloseTextFile();
    UnloadTextFile();
    delete[] m_ScanBuffer;
    delete[] m_WriteBuffer;
}

//------------------------------------------------------------------------------
// Loading

bool CTextFile::LoadTextFile(const char* name, char* fallback)
{
    // Done before the name is checked, so a failed load leaves the reader empty rather than on the
    // old text.
    UnloadTextFile();
    if (!name || !*name)
        return false;
    unsigned int* h = _STDIO_Open(name, "rb");
    if (!h)
        return false;
    int length = _STDIO_FileLength(h);
    if (length < 0)
    {
        _STDIO_Close(h);
        return false;
    }
    // One byte more for the terminator, which m_DataLength does not count.
    char* data  = new char[length + 1];
    bool  owned = true;
    if (!data)
    {
        if (!fallback)
        {
            _STDIO_Close(h);
            return false;
        }
        data  = fallback;
        owned = false;
    }
    // An empty file skips the read and loads as a text of length 0; for others a short read counts
    // as failure.
    if (length != 0 && _STDIO_Read(h, (unsigned char*)data, length) != length)
    {
        if (owned)
            delete[] data;
        _STDIO_Close(h);
        return false;
    }
    data[length]   = 0;
    m_Data         = data;
    m_DataLength   = length;
    m_DataNotOwned = !owned;
    m_FileName     = CopyString(name);
    m_Position     = 0;
    _STDIO_Close(h);
    // Clears the last element only. m_Depth keeps its value, so a caller starting a new text sets
    // it to 0 itself.
    InitTokenizer();
    return true;
}

// Borrows the caller's bytes, which need no terminator because reading stops at the length. Null
// data or a negative length gives an empty text, and there is no file name.
bool CTextFile::LoadTextFile(char* data, int length)
{
    UnloadTextFile();
    m_Data         = data;
    m_DataLength   = data ? (length > 0 ? length : 0) : 0;
    m_DataNotOwned = true;
    m_Position     = 0;
    InitTokenizer();
    return true;
}

void CTextFile::UnloadTextFile()
{
    delete[] m_FileName;
    m_FileName = nullptr;
    // Borrowed text stays with its owner. The mark is reset below, together with the pointer, so a
    // second call deletes only null.
    if (!m_DataNotOwned)
        delete[] m_Data;
    m_Data         = nullptr;
    m_DataLength   = 0;
    m_Position     = 0;
    m_DataNotOwned = false;
}

bool CTextFile::SeekRelative(int offset)
{
    // Added in 64 bits so that a large offset cannot overflow. The end itself is refused: in a
    // text of 10 bytes, 9 is the last position that can be reached.
    long long p = (long long)m_Position + offset;
    if (p < 0 || p >= m_DataLength)
        return false;
    m_Position = (int)p;
    return true;
}

int CTextFile::GetNextChar()
{
    // 0 means the end of the text, but a zero byte in the text gives 0 as well; other bytes come
    // back as 1 to 255.
    if (m_Position >= m_DataLength)
        return 0;
    return (unsigned char)m_Data[m_Position++];
}

void CTextFile::SkipWhiteSpace()
{
    // A comment is left at its line end, which the next turn skips as white space, so several
    // comment lines in a row are passed.
    while (m_Position < m_DataLength)
    {
        m_Position += Span(m_Data + m_Position, m_DataLength - m_Position, CHAR_SKIPPED, true);
        if (m_Position < m_DataLength && m_Data[m_Position] == ';')
            m_Position += ToLineEnd(m_Data + m_Position, m_DataLength - m_Position);
        else
            break;
    }
}

bool CTextFile::NextCharIsOpeningBrace()
{
    // The position moves past white space and comments even when the answer is false; the brace
    // itself is left for the caller to take.
    SkipWhiteSpace();
    return m_Position < m_DataLength && m_Data[m_Position] == '{';
}

//------------------------------------------------------------------------------
// Tokenizer

bool CTextFile::IsDelimiter(char c) { return HasClass(c, CHAR_DELIM); }

void CTextFile::InitTokenizer()
{
    // Position and depth are left alone, which lets ReadTokenElement call this before each
    // element.
    m_ElementKind     = ELEMENT_NONE;
    m_Delimiter       = 0;
    m_ElementText[0]  = 0;
    m_ElementUpper[0] = 0;
    m_Float           = 0.0f;
    m_Int             = 0;
    m_NumberKind      = NUMBER_FLOAT;
}

// Stops at the first character that does not fit and gives 0 when there are no digits. "-12.5e1"
// goes: sign -1, value 12, fraction 5 over divisor 10, so -12.5, then one step of the exponent to
// -125.
float CTextFile::StrToFloat(const char* p)
{
    while (*p == ' ')
        ++p;
    float sign = 1.0f;
    if (*p == '-')
    {
        sign = -1.0f;
        ++p;
    }
    if (*p == '+')
        ++p;
    float value = 0.0f;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0f + (float)(*p++ - '0');
    float fraction = 0.0f, divisor = 1.0f;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
        {
            fraction = fraction * 10.0f + (float)(*p++ - '0');
            divisor *= 10.0f;
        }
    }
    float exponent = 0.0f;
    bool  negExp   = false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-')
        {
            negExp = true;
            ++p;
        }
        else if (*p == '+')
            ++p;
        while (*p >= '0' && *p <= '9')
            exponent = exponent * 10.0f + (float)(*p++ - '0');
    }
    float result = sign * (value + fraction / divisor);
    // Small exponents go step by step: 1.5e-2 is 1.5, then 0.15, then 0.015. From 30 up a single
    // power replaces the loop.
    if (exponent < 30.0f)
    {
        for (int i = 0; i < (int)exponent; ++i)
            result = negExp ? result / 10.0f : result * 10.0f;
    }
    else
    {
        float scale = x_pow(10.0f, exponent);
        result      = negExp ? result / scale : result * scale;
    }
    return result;
}

// Reads one element into the m_Element fields and leaves the position behind it. With rawMode 0
// the delimiters are elements of their own and braces change the depth; otherwise a delimiter
// comes back as a word of one character.
void CTextFile::ReadTokenElement(int rawMode)
{
    for (;;)
    {
        // Repeated on each turn, so nothing of the previous element is left when a comment was
        // passed or the text ends.
        InitTokenizer();
        m_Position += Span(m_Data + m_Position, m_DataLength - m_Position, CHAR_SKIPPED, true);
        if (m_Position >= m_DataLength)
        {
            m_ElementKind = ELEMENT_END;
            return;
        }
        const char  c    = m_Data[m_Position];
        const char* from = m_Data + m_Position;
        // Elements are cut at their longest.
        const int room = m_DataLength - m_Position < MAX_ELEMENT ? m_DataLength - m_Position : MAX_ELEMENT;
        if (rawMode == 0 && HasClass(c, CHAR_DELIM))
        {
            ++m_Position;
            m_ElementKind     = ELEMENT_DELIMITER;
            m_Delimiter       = c;
            m_ElementText[0]  = c;
            m_ElementText[1]  = 0;
            m_ElementUpper[0] = c;
            m_ElementUpper[1] = 0;
            if (c == '{')
                ++m_Depth;
            else if (c == '}')
                --m_Depth;
            return;
        }
        // Tested before words, so whatever starts with a digit or a sign is a number.
        if (HasClass(c, CHAR_NUM_LEAD))
        {
            const int n = Span(from, room, CHAR_NUMBER, true);
            std::memcpy(m_ElementText, from, (size_t)n);
            m_ElementText[n] = 0;
            m_Position += n;
            std::memcpy(m_ElementUpper, m_ElementText, (size_t)n + 1);
            m_ElementKind = ELEMENT_NUMBER;
            // Both values are filled in whatever the kind, so a reader can take either.
            m_Float       = StrToFloat(m_ElementText);
            m_Int         = x_atoi(m_ElementText);
            // The '.' alone decides the kind: "2" and "1e3" are NUMBER_INT, "2.0" is NUMBER_FLOAT.
            m_NumberKind  = std::strchr(m_ElementText, '.') ? NUMBER_FLOAT : NUMBER_INT;
            return;
        }
        // Starts a comment only as the first character of an element; in the middle of a word both
        // characters belong to the word.
        if (c == ';' || c == '#')
        {
            m_Position += ToLineEnd(from, m_DataLength - m_Position);
            if (m_Position < m_DataLength)
                ++m_Position;
            rawMode = 0;
            continue;
        }
        if (c == '"')
        {
            ++from;
            ++m_Position;
            // Measured again because the opening quote has been passed.
            const int   limit = m_DataLength - m_Position < MAX_ELEMENT ? m_DataLength - m_Position : MAX_ELEMENT;
            const void* quote = std::memchr(from, '"', (size_t)limit);
            // Without a closing quote in reach the string runs on to the limit, over line ends
            // too.
            const int   n     = quote ? int(static_cast<const char*>(quote) - from) : limit;
            std::memcpy(m_ElementText, from, (size_t)n);
            m_Position += n;
            // The closing quote is consumed but not stored, so "" gives an empty string element.
            if (m_Position < m_DataLength && m_Data[m_Position] == '"')
                ++m_Position;
            m_ElementText[n] = 0;
            UpperCopy(m_ElementUpper, m_ElementText, n);
            m_ElementKind = ELEMENT_STRING;
            return;
        }
        // A word; in raw mode a leading delimiter is a one-character word.
        int n = 0;
        // A delimiter gets here in raw mode only. Any other byte here is neither white space nor a
        // delimiter, so Span takes at least one and the reading moves on.
        if (HasClass(c, CHAR_DELIM))
            n = 1;
        else
            n = Span(from, room, CHAR_WORD_END, false);
        std::memcpy(m_ElementText, from, (size_t)n);
        m_ElementText[n] = 0;
        m_Position += n;
        UpperCopy(m_ElementUpper, m_ElementText, n);
        m_ElementKind = ELEMENT_WORD;
        return;
    }
}

// Raw mode hands out the next element as it is. Otherwise this finds the next '*' and reads name,
// optional count and value: "*LIST[ 3 ] = 5" gives the name LIST, count 3 and value "5". False
// means that the text ended or no word followed the '*'.
bool CTextFile::GetToken(tokentype* t, int rawMode)
{
    t->count        = 0;
    t->name[0]      = 0;
    t->nameUpper[0] = 0;
    t->value[0]     = 0;
    t->floatValue   = 0.0f;
    t->intValue     = 0;
    t->numberKind   = NUMBER_NONE;
    t->depth        = 0;

    if (rawMode)
    {
        // Taken before the read, so it is the depth in front of the element.
        t->depth = m_Depth;
        ReadTokenElement(1);
        t->kind = m_ElementKind;
        if (m_ElementKind == ELEMENT_NUMBER)
        {
            std::strcpy(t->value, m_ElementText);
            t->floatValue = m_Float;
            t->intValue   = m_Int;
            t->numberKind = m_NumberKind;
        }
        else if (m_ElementKind == ELEMENT_STRING)
            std::strcpy(t->value, m_ElementText);
        else if (m_ElementKind == ELEMENT_WORD)
        {
            std::strcpy(t->name, m_ElementText);
            std::strcpy(t->nameUpper, m_ElementUpper);
        }
        // Tells whether text is left behind this element; what was read is told by the kind.
        return m_Position < m_DataLength;
    }

    // Find the next '*'.
    for (;;)
    {
        // Set again before each element, so it ends up as the depth where the '*' stands. Braces
        // and values that no one read are passed over on the way, and the braces are counted.
        t->depth = m_Depth;
        ReadTokenElement(0);
        if (m_ElementKind == ELEMENT_END)
            return false;
        if (m_ElementKind == ELEMENT_DELIMITER && m_Delimiter == '*')
            break;
    }
    t->kind = m_ElementKind;

    ReadTokenElement(0);
    if (m_ElementKind != ELEMENT_WORD)
        return false;
    std::strcpy(t->name, m_ElementText);
    std::strcpy(t->nameUpper, m_ElementUpper);

    // Either the separator or the '[' of a count. A separator is dropped whatever it is, so the
    // format needs one between name and value.
    ReadTokenElement(0);
    if (m_ElementKind == ELEMENT_END)
        return false;
    if (m_ElementKind == ELEMENT_DELIMITER && m_Delimiter == '[')
    {
        ReadTokenElement(0);
        if (m_ElementKind == ELEMENT_END)
            return false;
        // 0 when the brackets hold no number, since m_Int is cleared before each element.
        t->count = m_Int;
        ReadTokenElement(0); // ']'
        if (m_ElementKind == ELEMENT_END)
            return false;
        ReadTokenElement(0); // the separator
        if (m_ElementKind == ELEMENT_END)
            return false;
    }

    ReadTokenElement(0);
    // Only strings and numbers become a value; an unquoted word leaves it empty. A '{' read here
    // in place of a value has already raised the depth in ReadTokenElement.
    if (m_ElementKind == ELEMENT_STRING || m_ElementKind == ELEMENT_NUMBER)
    {
        std::strcpy(t->value, m_ElementText);
        if (m_ElementKind == ELEMENT_NUMBER)
        {
            t->floatValue = m_Float;
            t->intValue   = m_Int;
            t->numberKind = m_NumberKind;
        }
        // A brace behind a value belongs to this property. Taking it now means the depth is
        // already that of the body when the caller reads on.
        if (NextCharIsOpeningBrace())
        {
            ++m_Position;
            ++m_Depth;
        }
    }
    return true;
}

//------------------------------------------------------------------------------
// Scanner

int CTextFile::ZS_GetType()
{
    // m_FormatCursor keeps its place between calls, so each call gives the next conversion. Other
    // characters of the format are skipped, not matched against the text.
    while (m_FormatCursor && *m_FormatCursor)
    {
        if (*m_FormatCursor++ != '%')
            continue;
        char c = *m_FormatCursor;
        if (!c)
            break;
        ++m_FormatCursor;
        switch (c)
        {
        case 's':
            return SCAN_STRING;
        case 'd':
            return SCAN_INT;
        case 'f':
            return SCAN_FLOAT;
        case 'l':
            // %lf is a double; 'l' with another letter, as in %ld, counts as an int.
            if (*m_FormatCursor == 'f')
            {
                ++m_FormatCursor;
                return SCAN_DOUBLE;
            }
            if (*m_FormatCursor)
                ++m_FormatCursor;
            return SCAN_INT;
        default:
            // An unknown conversion is passed over and uses up no argument.
            break;
        }
    }
    return SCAN_END;
}

// Copies the next item into the scan buffer and sets m_ItemType. False only when nothing but
// separators and comments is left.
bool CTextFile::ZS_GetString(int stringMode)
{
    // Skip separators and ';' comments.
    for (;;)
    {
        if (m_Position >= m_DataLength)
            return false;
        char c = m_Data[m_Position];
        if (c == ' ' || c == ',' || c == '\r' || c == '\t' || c == '\n')
            ++m_Position;
        else if (c == ';')
        {
            while (m_Position < m_DataLength && m_Data[m_Position] != '\n')
                ++m_Position;
        }
        else
            break;
    }
    char* scan   = Buffer(m_ScanBuffer, SCAN_BUFFER_SIZE);
    int   n      = 0;
    char  first  = m_Data[m_Position];
    int   cls    = stringMode ? ITEM_STRING : ITEM_INT;
    auto  Append = [&](char c)
    {
        // Characters beyond the buffer are dropped but still consumed and classed, so the next
        // item starts in the right place.
        if (n < SCAN_BUFFER_SIZE - 1)
            scan[n++] = c;
        // The class only moves from int to float to string: "12" stays int, "1.5" becomes float at
        // the '.', and "1e5" becomes string at the 'e'.
        if (!stringMode && cls != ITEM_STRING)
        {
            if (c == '.')
                cls = ITEM_FLOAT;
            else if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == ','))
                cls = ITEM_STRING;
        }
    };
    if (first == '"')
    {
        ++m_Position;
        while (m_Position < m_DataLength)
        {
            char c = m_Data[m_Position];
            if (c == '\r' || c == '\t' || c == '\n')
                break;
            ++m_Position;
            // The closing quote is stored and the opening one is not; Get for a char buffer relies
            // on this. The quote also makes the class string, so a number in quotes does not
            // convert here.
            Append(c);
            if (c == '"')
                break;
        }
    }
    else
    {
        while (m_Position < m_DataLength)
        {
            char c = m_Data[m_Position];
            if (c == ' ' || c == '\r' || c == '\t' || c == '\n')
                break;
            ++m_Position;
            // The comma behind an item is consumed with it but not stored: "1.5, 2.0" gives 1.5
            // and 2.0.
            if (c != ',')
                Append(c);
        }
    }
    scan[n]    = 0;
    m_ItemType = cls;
    return true;
}

// Returns how many conversions worked and stops at the first that did not; the item it stopped at
// has been consumed. A %s takes two arguments, the buffer and its size in bytes.
int CTextFile::fastsscanf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_FormatCursor   = format;
    int         done = 0;
    // ZS_GetString fills this same buffer, so the pointer shows the new item on each turn.
    const char* scan = Buffer(m_ScanBuffer, SCAN_BUFFER_SIZE);
    for (int type = ZS_GetType(); type != SCAN_END; type = ZS_GetType())
    {
        if (!ZS_GetString(type == SCAN_STRING))
            break;
        if (type == SCAN_INT)
        {
            if (m_ItemType != ITEM_INT)
                break;
            *va_arg(args, int*) = x_atoi(scan);
        }
        else if (type == SCAN_FLOAT)
        {
            // Whole numbers are accepted too, so "3" converts for %f.
            if (m_ItemType == ITEM_STRING)
                break;
            *va_arg(args, float*) = (float)x_atof(scan);
        }
        else if (type == SCAN_DOUBLE)
        {
            if (m_ItemType == ITEM_STRING)
                break;
            *va_arg(args, double*) = x_atof(scan);
        }
        else
        {
            // The destination is the bounded buffer handed in with its size.
            char* dest  = va_arg(args, char*);
            int   bytes = va_arg(args, int);
            if (bytes <= 0)
                break;
            int n = (int)std::strlen(scan);
            if (n > bytes - 1)
                n = bytes - 1;
            std::memcpy(dest, scan, (size_t)n);
            dest[n] = 0;
        }
        ++done;
    }
    va_end(args);
    return done;
}

namespace
{
// One conversion; the destination changes only when it worked.
template <typename Scan, typename T> bool ScanOne(CTextFile& f, const char* format, T* v)
{
    // Scan must be the type the format stores, since variable arguments are not converted; T may
    // differ from it.
    Scan t;
    if (f.fastsscanf(format, &t) != 1)
        return false;
    *v = (T)t;
    return true;
}
} // namespace

bool CTextFile::Get(double* v) { return ScanOne<double>(*this, "%lf", v); }
bool CTextFile::Get(float* v) { return ScanOne<float>(*this, "%f", v); }
bool CTextFile::Get(int* v) { return ScanOne<int>(*this, "%d", v); }
// Scanned as an int and then cast: -1 arrives as the largest unsigned value.
bool CTextFile::Get(unsigned int* v) { return ScanOne<int>(*this, "%d", v); }

namespace
{
// Reads n floats with one scan; the destination changes only when all came.
template <typename T> bool ScanFloats(CTextFile& f, T* v, int n)
{
    // Room for four, so n must be 2, 3 or 4, and T must begin with n floats in a row, because the
    // result is copied in as bytes.
    float c[4];
    int   got = n == 2   ? f.fastsscanf("%f %f", &c[0], &c[1])
                : n == 3 ? f.fastsscanf("%f %f %f", &c[0], &c[1], &c[2])
                         : f.fastsscanf("%f %f %f %f", &c[0], &c[1], &c[2], &c[3]);
    if (got != n)
        return false;
    std::memcpy(static_cast<void*>(v), c, sizeof(float) * n);
    return true;
}
} // namespace

bool CTextFile::Get(vector2* v) { return ScanFloats(*this, v, 2); }
bool CTextFile::Get(vector3* v) { return ScanFloats(*this, v, 3); }
bool CTextFile::Get(vector4* v) { return ScanFloats(*this, v, 4); }
bool CTextFile::Get(quaternion* v) { return ScanFloats(*this, v, 4); }

bool CTextFile::Get(char* buffer, int bufferBytes)
{
    if (!buffer || bufferBytes <= 0)
        return false;
    // As large as the scan buffer, so an item is not cut before its quotes are removed.
    char item[SCAN_BUFFER_SIZE];
    if (fastsscanf("%s", item, (int)sizeof(item)) != 1 || !item[0])
        return false;
    char* s = item;
    // The scanner has dropped the opening quote already: "abc" arrives as abc" and loses its end
    // below. An empty string arrives as a single quote, which is removed here, and the call
    // succeeds with empty text.
    if (*s == '"')
        ++s;
    int n = (int)std::strlen(s);
    if (n > 0 && s[n - 1] == '"')
        s[--n] = 0;
    if (n > bufferBytes - 1)
        n = bufferBytes - 1;
    std::memcpy(buffer, s, (size_t)n);
    buffer[n] = 0;
    return true;
}

bool CTextFile::Get(x_std::string* v)
{
    // The write buffer serves as scratch space because the scan buffer is in use by the scan
    // itself; longer text is cut to its size.
    char* buffer = Buffer(m_WriteBuffer, m_WriteBufferSize);
    if (!Get(buffer, m_WriteBufferSize))
        return false;
    *v = buffer;
    return true;
}

//------------------------------------------------------------------------------
// Writing

bool CTextFile::CreateTextFile(const char* name)
{
    CloseTextFile();
    if (!name || !*name)
        return false;
    m_Output = _STDIO_Open(name, "wt");
    if (!m_Output)
        return false;
    // The old name goes only once the new file is open, so a failed create keeps it.
    delete[] m_FileName;
    m_FileName    = CopyString(name);
    // Depth is shared with reading; a new file starts without indentation.
    m_Depth       = 0;
    m_AtLineStart = false;
    return true;
}

bool CTextFile::CloseTextFile()
{
    if (m_Output)
    {
        _STDIO_Close(m_Output);
        // Makes a second close harmless and turns later StoreText calls into no-ops.
        m_Output = nullptr;
    }
    return true;
}

void CTextFile::WriteTabs()
{
    for (int i = 0; i < m_Depth; ++i)
        x_fputc('\t', m_Output);
}

// Formats into the write buffer (cut to its size) and writes it with the
// indentation of the current depth at each line start.
bool CTextFile::StoreText(const char* format, ...)
{
    // Without an open file the text is dropped and the call still counts as success.
    if (!m_Output)
        return true;
    char*   text = Buffer(m_WriteBuffer, m_WriteBufferSize);
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, m_WriteBufferSize, format, args);
    va_end(args);
    // Tabs wait until the next text arrives, so a depth changed in between applies: EndToken
    // lowers it first, and its '}' lines up with the '{'.
    if (m_AtLineStart)
    {
        WriteTabs();
        m_AtLineStart = false;
    }
    int n = (int)std::strlen(text);
    // The last line end is held back and written after the loop, which keeps the loop from putting
    // tabs behind it. Line ends inside the text do get tabs.
    if (n > 0 && text[n - 1] == '\n')
    {
        text[--n]     = 0;
        m_AtLineStart = true;
    }
    for (int i = 0; i < n; ++i)
    {
        x_fputc((unsigned char)text[i], m_Output);
        if (text[i] == '\n')
            WriteTabs();
    }
    if (m_AtLineStart)
        x_fputc('\n', m_Output);
    _STDIO_Flush(m_Output);
    return true;
}

bool CTextFile::NewLine() { return StoreText("\n"); }

// Writes "*NAME = " and an opening brace on the next line, then raises the depth for what follows.
// Each call needs its EndToken.
bool CTextFile::BeginToken(const char* name)
{
    StoreText("*%s", name);
    StoreText(" = ");
    StoreText("\n");
    StoreText("{\n");
    ++m_Depth;
    return true;
}

bool CTextFile::BeginToken(const char* name, int count)
{
    StoreText("*%s", name);
    // A count of 0 leaves the brackets out, and GetToken then reads the count back as 0.
    if (count != 0)
        StoreText("[ %d ]", count);
    StoreText(" = ");
    StoreText("\n");
    StoreText("{\n");
    ++m_Depth;
    return true;
}

bool CTextFile::BeginToken(const char* name, const char* value)
{
    StoreText("*%s", name);
    StoreText(" = ");
    // Quotes are written only around a value that is there; without one GetToken reads an empty
    // value.
    if (value && *value)
        StoreText("\"%s\"", value);
    StoreText("\n");
    StoreText("{\n");
    ++m_Depth;
    return true;
}

bool CTextFile::EndToken()
{
    // Stops at 0, so an EndToken too many does not make the depth negative.
    if (m_Depth > 0)
        --m_Depth;
    return StoreText("}\n\n");
}

bool CTextFile::Token(const char* name, int value) { return StoreText("%c%s = %d\n", '*', name, value); }

bool CTextFile::Token(const char* name, float value)
{
    // The longest float in %f form has a sign, 39 digits, a point and 6 decimals, 48 bytes with
    // the terminator.
    char text[64];
    FloatToShortStr(value, text);
    return StoreText("%c%s = %s\n", '*', name, text);
}

bool CTextFile::Token(const char* name, const char* value) { return StoreText("%c%s = \"%s\"\n", '*', name, value); }

bool CTextFile::Put(float value)
{
    char text[64];
    FloatToShortStr(value, text);
    // The comma and space are separators to the scanner, so Get reads a row of these back one by
    // one.
    return StoreText("%s, ", text);
}

bool CTextFile::Put(unsigned int value) { return StoreText("%u, ", value); }

bool CTextFile::Put(const char* text) { return StoreText("%s", text); }

bool CTextFile::Indent()
{
    // Writes the tabs at once and leaves m_AtLineStart alone, so at a line start the next
    // StoreText adds its own as well.
    if (m_Output)
        WriteTabs();
    return true;
}

void CTextFile::FloatToShortStr(float value, char* out)
{
    x_sprintf(out, "%f", (double)value);
    int n = (int)std::strlen(out);
    // Cuts zeros but keeps one digit behind the point: 2.500000 becomes 2.5 and 3.000000 becomes
    // 3.0. The point that stays makes the tokenizer read the number back as NUMBER_FLOAT.
    while (n >= 2 && out[n - 1] == '0' && out[n - 2] != '.')
        out[--n] = 0;
}
