/*
 * Decodes a byte stream of packed records and walks through it in order. The reader holds the
 * stream, either loaded from a file or lent by the caller, and keeps one current part, which
 * GetNext moves to the following record. Opening a part checks its layout and sets pointers into
 * the stream; nothing is copied until a Get call converts an element. Names, strings and table
 * columns therefore stay usable only as long as the stream does. A part that fails to open is left
 * empty with kind 0, and the reader takes that as the end.
 */
#include "data/CompiledTextFileParser.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

#include <cstring>

namespace
{
// Builds the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters: bytes 34 12 (hex) give 0x1234. Zero bytes give 0, which Open uses for records without a
// length field.
u32 ReadLE(const u8* p, int bytes)
{
    u32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (u32)p[i] << (8 * i);
    return v;
}

float ReadFloat(const u8* p)
{
    u32   bits = ReadLE(p, 4);
    float f;
    // Copies the bit pattern; a cast of the pointer would break the aliasing rules.
    std::memcpy(&f, &bits, 4);
    return f;
}
} // namespace

//------------------------------------------------------------------------------
// One record

void CCompiledTextPart::Initialize()
{
    m_Record      = nullptr;
    m_Kind        = KIND_END;
    m_Length      = 0;
    m_Name        = nullptr;
    m_ValueString = nullptr;
    m_Data        = nullptr;
    m_Size        = 0;
    m_Indentation = 0;
    m_Count       = 0;
    m_HasCount    = false;
    m_HeaderCount = 0;
}

// Bytes per element for kinds of fixed-size elements. 0 marks the others, whose count cannot be
// worked out from their length.
int CCompiledTextPart::ElementSize(int kind)
{
    switch (kind)
    {
    case KIND_BOOL:
    case KIND_S8:
    case KIND_U8:
        return 1;
    case KIND_S16:
    case KIND_U16:
        return 2;
    case KIND_S32:
    case KIND_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Layout: a header byte, an indentation byte, 0, 1, 2 or 4 length bytes, an optional 2-byte count,
// a name length byte, the name with its NUL, then the data. The fields are filled in only after
// every check has passed, so a failure leaves the part empty.
bool CCompiledTextPart::Open(const void* record, const void* streamEnd)
{
    Initialize();
    if (!record)
        return false;
    const u8* p   = static_cast<const u8*>(record);
    const u8* end = static_cast<const u8*>(streamEnd);
    // Compares sizes rather than forming a pointer past the end. Without an end it accepts
    // everything, so the caller must then know that the record is whole.
    auto      Has = [&](const u8* at, long long bytes) { return !end || (bytes >= 0 && end - at >= bytes); };

    if (!Has(p, 2))
        return false;
    // The top two bits choose the length's width, bit 0x20 announces the count and the low five
    // bits are the kind. Header 0x49 is width code 1 (one length byte), no count and kind 9,
    // KIND_U16.
    const u8  header   = p[0];
    const int width    = header >> 6;
    const int lenBytes = width == 0 ? 0 : width == 1 ? 1 : width == 2 ? 2 : 4;
    const u8* q        = p + 2;
    if (!Has(q, lenBytes))
        return false;
    u32 length = ReadLE(q, lenBytes);
    q += lenBytes;
    u32 count = 0;
    if (header & 0x20)
    {
        if (!Has(q, 2))
            return false;
        count = ReadLE(q, 2);
        q += 2;
    }
    if (!Has(q, 1))
        return false;
    const int nameLength = *q++;
    if (!Has(q, nameLength + 1) || q[nameLength] != 0)
        return false;
    const u8* name = q;
    const u8* data = q + nameLength + 1;
    // The length is kept in an s32, so larger values are refused before the cast.
    if (length > 0x7FFFFFFFu || !Has(data, length))
        return false;

    const int kind        = header & 0x1F;
    const u8* valueString = nullptr;
    if (kind == KIND_SECTION_VAL || kind == KIND_VALUE_LIST)
    {
        // The value string must lie inside the record's data.
        if (length < 2 || (u32)data[0] + 2 > length || data[1 + data[0]] != 0)
            return false;
        valueString = data + 1;
    }
    else if (kind == KIND_STRING)
    {
        // The final NUL lets the text be used in place as a C string.
        if (length < 1 || data[length - 1] != 0)
            return false;
        valueString = data;
    }

    m_Record      = p;
    m_Kind        = kind;
    m_Length      = (s32)length;
    m_Name        = reinterpret_cast<const char*>(name);
    m_Indentation = p[1];
    m_HasCount    = (header & 0x20) != 0;
    m_Count       = (s32)count;
    m_HeaderCount = (s32)count;
    m_Data        = data;
    // Measured from the header byte to the end of the data, before m_Data is moved below, so that
    // Next lands on the following record.
    m_Size        = (s32)(length + (u32)(data - p));
    if (valueString)
        m_ValueString = reinterpret_cast<const char*>(valueString);
    // Steps over the length byte, the text and the NUL, to the child records of a section or the
    // entries of a list.
    if (kind == KIND_SECTION_VAL || kind == KIND_VALUE_LIST)
        m_Data = data + data[0] + 2;
    // The length overrides the header's count here: 6 bytes of KIND_U16 give 3 elements. Other
    // kinds keep the header's count.
    if (ElementSize(kind))
        m_Count = (s32)(length / (u32)ElementSize(kind));
    return true;
}

// Skips the whole record, including all that lies in a section's data.
const void* CCompiledTextPart::Next() const { return m_Record ? m_Record + m_Size : nullptr; }

bool CCompiledTextPart::Integer(int& v, int i) const
{
    const int size = ElementSize(m_Kind);
    // Relies on the integer kinds being consecutive in the enum. Booleans and floats fall outside
    // the range and are refused.
    if (m_Kind < KIND_S8 || m_Kind > KIND_U16 || i < 0 || i >= m_Count)
        return false;
    const u8* e = m_Data + i * size;
    switch (m_Kind)
    {
    case KIND_S8:
        v = (s8)e[0];
        break;
    case KIND_S16:
        // The cast restores the sign: bytes FF FF give -1 here but 65535 as KIND_U16.
        v = (s16)ReadLE(e, 2);
        break;
    case KIND_S32:
        v = (s32)ReadLE(e, 4);
        break;
    case KIND_U8:
        v = e[0];
        break;
    case KIND_U16:
        v = (u16)ReadLE(e, 2);
        break;
    default:
        return false;
    }
    return true;
}

bool CCompiledTextPart::Get(int& v, int i) const { return Integer(v, i); }

bool CCompiledTextPart::Get(short& v, int i) const
{
    int t;
    // Narrows without a range check, so a stored 70000 becomes 4464. On failure v keeps its old
    // value.
    return Integer(t, i) ? (v = (short)t, true) : false;
}

bool CCompiledTextPart::Get(signed char& v, int i) const
{
    int t;
    return Integer(t, i) ? (v = (signed char)t, true) : false;
}

bool CCompiledTextPart::Get(unsigned short& v, int i) const
{
    int t;
    return Integer(t, i) ? (v = (unsigned short)t, true) : false;
}

bool CCompiledTextPart::Get(unsigned char& v, int i) const
{
    int t;
    return Integer(t, i) ? (v = (unsigned char)t, true) : false;
}

bool CCompiledTextPart::Floats(float* out, int n, int i) const
{
    // Reads group i of n floats. With n = 3 and i = 1 the record needs 2 * 3 * 4 = 24 bytes, and
    // floats 3 to 5 are read.
    if (m_Kind != KIND_FLOAT || i < 0 || (long long)(i + 1) * n * 4 > m_Length)
        return false;
    for (int k = 0; k < n; ++k)
        out[k] = ReadFloat(m_Data + (i * n + k) * 4);
    return true;
}

bool CCompiledTextPart::Get(float& v, int i) const { return Floats(&v, 1, i); }

bool CCompiledTextPart::Get(double& v, int i) const
{
    float f;
    return Floats(&f, 1, i) ? (v = f, true) : false;
}

// A vector read needs a float record of exactly the vector's size.
bool CCompiledTextPart::Get(vector2& v, int i) const { return Vector(reinterpret_cast<float*>(&v), 2, i); }
bool CCompiledTextPart::Get(vector3& v, int i) const { return Vector(reinterpret_cast<float*>(&v), 3, i); }
bool CCompiledTextPart::Get(vector4& v, int i) const { return Vector(reinterpret_cast<float*>(&v), 4, i); }
bool CCompiledTextPart::Get(quaternion& v, int i) const { return Vector(reinterpret_cast<float*>(&v), 4, i); }

bool CCompiledTextPart::Vector(float* out, int n, int i) const
{
    // Room for four floats, the largest n passed in. Reading here first leaves the output
    // untouched on failure.
    float f[4];
    if (m_Length != n * 4 || !Floats(f, n, i))
        return false;
    std::memcpy(out, f, sizeof(float) * n);
    return true;
}

bool CCompiledTextPart::Get(x_std::string& v) const
{
    if (m_Kind == KIND_STRING)
    {
        v = m_ValueString;
        return true;
    }
    // An integer record is turned into decimal text from its first element; other kinds fail.
    int i;
    if (!Integer(i, 0))
        return false;
    v.x_format("%i", i);
    return true;
}

int CCompiledTextPart::ListBytes() const
{
    if (m_Kind == KIND_STRINGLIST)
        return m_Length;
    // m_Record + m_Size - m_Length is where the data began, so this subtracts the value string
    // that m_Data has skipped.
    if (m_Kind == KIND_VALUE_LIST)
        return m_Length - (int)(m_Data - (m_Record + m_Size - m_Length));
    return 0;
}

// An entry is a 2-byte length k, k characters and a NUL. "ab" takes 5 bytes, so offset 0 becomes
// 5. The offset moves only on success.
bool CCompiledTextPart::GetNext(x_std::string& v, int& offset) const
{
    const int bytes = ListBytes();
    if (offset < 0 || offset >= bytes || bytes - offset < 3)
        return false;
    const u8* e = m_Data + offset;
    const int k = (int)ReadLE(e, 2);
    // The entry and its NUL must lie inside the list.
    if (k + 3 > bytes - offset || e[2 + k] != 0)
        return false;
    v.assign(reinterpret_cast<const char*>(e + 2), (unsigned)k);
    offset += k + 3;
    return true;
}

bool CCompiledTextPart::GetBoolean(int& v) const
{
    if (m_Kind == KIND_BOOL)
    {
        if (m_Length < 1)
            return false;
        v = m_Data[0] != 0;
        return true;
    }
    if (m_Kind == KIND_STRING)
    {
        if (x_stricmp(m_ValueString, "true") == 0)
            return v = 1, true;
        if (x_stricmp(m_ValueString, "false") == 0)
            return v = 0, true;
        // Text other than the two words is a failure, not false.
        return false;
    }
    int i;
    if (!Integer(i, 0))
        return false;
    v = i != 0;
    return true;
}

// A table starts with a column count byte, a 2-byte row count and one kind byte per column; the
// values follow column by column.
int CCompiledTextPart::TableColumnCount() const { return m_Kind == KIND_TABLE && m_Length >= 3 ? m_Data[0] : 0; }

int CCompiledTextPart::TableRowCount() const
{
    if (m_Kind != KIND_TABLE || m_Length < 3)
        return 0;
    return (s16)ReadLE(m_Data + 1, 2);
}

int CCompiledTextPart::TableColumnKind(int column) const
{
    const int n = TableColumnCount();
    if (column < 0 || column >= n || 3 + n > m_Length)
        return 0;
    return m_Data[3 + column];
}

const void* CCompiledTextPart::TableColumnData(int column) const
{
    const int n = TableColumnCount();
    const int r = TableRowCount();
    if (column < 0 || column >= n || r < 0 || 3 + n > m_Length)
        return nullptr;
    // With 10 rows of KIND_S16 and KIND_FLOAT, column 0 starts at 3 + 2 = 5 and column 1 at 5 + 20
    // = 25, needing 40 bytes more.
    long long offset = 3 + n;
    for (int j = 0; j < column; ++j)
        offset += (long long)r * ElementSize(m_Data[3 + j]);
    // The whole column must lie inside the record.
    if (offset + (long long)r * ElementSize(m_Data[3 + column]) > m_Length)
        return nullptr;
    return m_Data + offset;
}

//------------------------------------------------------------------------------
// The reader

CCompiledTextFileParser::CCompiledTextFileParser()
    : m_Stream(nullptr), m_StreamLength(0), m_Started(false), m_Saved(nullptr), m_Element(0)
{
}

CCompiledTextFileParser::~CCompiledTextFileParser() { Close(); }

// Also drops the pointers into the buffer, so no part outlives the bytes it was read from.
void CCompiledTextFileParser::Close()
{
    m_Stream       = nullptr;
    m_StreamLength = 0;
    m_Started      = false;
    m_Saved        = nullptr;
    m_Element      = 0;
    m_Part.Initialize();
    m_Buffer.clear();
}

bool CCompiledTextFileParser::OpenFile(const char* name, int skip)
{
    Close();
    m_FileName = name ? name : "";
    if (!name || !*name)
        return false;
    unsigned int* h = _STDIO_Open(name, "rb");
    if (!h)
        return false;
    // A negative skip counts as 0. A skip that leaves no bytes makes the length 0 or less and the
    // open fails.
    int length = _STDIO_FileLength(h) - (skip > 0 ? skip : 0);
    if (length <= 0 || _STDIO_Seek(h, skip > 0 ? skip : 0, 0) != 0)
    {
        _STDIO_Close(h);
        return false;
    }
    m_Buffer.assign((unsigned)length, '\0');
    int got = _STDIO_Read(h, reinterpret_cast<unsigned char*>(m_Buffer.x_data()), length);
    _STDIO_Close(h);
    // A short read is refused as a whole, since the rest of the buffer would be only the zeros it
    // was filled with.
    if (got != length)
    {
        Close();
        return false;
    }
    m_Stream       = reinterpret_cast<const u8*>(m_Buffer.c_str());
    m_StreamLength = length;
    return IsReady();
}

// Reads the caller's bytes in place, so they must outlive the reading. Null data or a length below
// 1 leaves the reader not ready.
bool CCompiledTextFileParser::OpenStream(const void* data, int length, const char* name)
{
    Close();
    m_Stream       = static_cast<const u8*>(data);
    m_StreamLength = data ? (length > 0 ? length : 0) : 0;
    m_FileName     = name ? name : "";
    return IsReady();
}

// The part is empty before the first GetNext too, so m_Started tells that apart from the end. A
// KIND_END record ends the reading even with bytes left after it.
bool CCompiledTextFileParser::IsDone() const { return !IsReady() || (m_Started && m_Part.m_Kind == 0); }

bool CCompiledTextFileParser::GetNext()
{
    if (IsDone())
        return false;
    // Element reads start afresh on each record.
    m_Element = 0;
    const u8* next;
    if (!m_Started)
        next = m_Stream;
    else if (m_Part.m_Kind == CCompiledTextPart::KIND_SECTION || m_Part.m_Kind == CCompiledTextPart::KIND_SECTION_VAL)
        next = m_Part.m_Data;
    else
        next = static_cast<const u8*>(m_Part.Next());
    m_Started     = true;
    const u8* end = m_Stream + m_StreamLength;
    if (!next || next >= end || !m_Part.Open(next, end))
    {
        // The empty part makes IsDone true from here on.
        m_Part.Initialize();
        return false;
    }
    return true;
}

const char* CCompiledTextFileParser::Name() const { return (IsDone() || !m_Part.m_Name) ? "" : m_Part.m_Name; }

// At the end Name gives an empty string, so a comparison with a real name is false there. A null
// name matches nothing.
bool CCompiledTextFileParser::operator==(const char* name) const { return name && x_stricmp(Name(), name) == 0; }

bool CCompiledTextFileParser::HasValue(const char* value) const { return value && x_stricmp(Value(), value) == 0; }

bool CCompiledTextFileParser::GetBoolean(unsigned char* v) const
{
    int i;
    return m_Part.GetBoolean(i) ? (*v = (unsigned char)i, true) : false;
}
