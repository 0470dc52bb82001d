/*
 * Steps through a text of '*NAME = value' properties and converts the current value to the type
 * asked for. GetNext without an argument moves the file on by one property and keeps it in
 * m_Token; Get and GetBoolean look only at that token, while GetNext with an argument reads
 * further items from the file behind it. m_pFile stays null until a load succeeds, and IsDone is
 * true for that as well as for the end mark, so a caller loads first and then loops on GetNext.
 * Look-ahead saves position and depth together, reads, and puts both back.
 */
#include "data/PlainTextFileParser.h"

#include "base/CParser.h"
#include "base/x_strfuncs.h"

#include <cstring>

CPlainTextFileParser::CPlainTextFileParser(const char* name) : m_pFile(nullptr), m_Saved{0, 0}
{
    std::memset(&m_Token, 0, sizeof(m_Token));
    if (name)
        Load(name);
}

// The file's own destructor unloads again; that does no harm, since unloading nulls the pointers
// it frees.
CPlainTextFileParser::~CPlainTextFileParser() { m_File.UnloadTextFile(); }

bool CPlainTextFileParser::Load(const char* name, char* fallback)
{
    m_File.UnloadTextFile();
    // Cleared before the load, so that after a failed one IsDone is true and the readers give up.
    m_pFile = nullptr;
    std::memset(&m_Token, 0, sizeof(m_Token));
    // Neither unloading nor loading touches the file's brace depth: a text given up at depth 2
    // would pass that depth on to the next one.
    m_File.SetDepth(0);
    if (!m_File.LoadTextFile(name, fallback))
        return false;
    m_pFile = &m_File;
    return true;
}

bool CPlainTextFileParser::Load(const char* data, int length)
{
    m_File.UnloadTextFile();
    std::memset(&m_Token, 0, sizeof(m_Token));
    m_File.SetDepth(0);
    // The text is not copied: the caller keeps it alive as long as the parser reads it, and
    // unloading does not free it. The cast is there because the loader takes a plain char pointer.
    m_File.LoadTextFile(const_cast<char*>(data), length);
    m_pFile = &m_File;
    return true;
}

const char* CPlainTextFileParser::FileName() const { return m_pFile ? m_File.GetFilename() : ""; }

bool CPlainTextFileParser::IsDone() const { return !m_pFile || m_Token.kind == CTextFile::ELEMENT_END; }

bool CPlainTextFileParser::GetNext()
{
    if (!m_pFile)
        return false;
    if (!m_File.GetToken(&m_Token, 0))
    {
        // GetToken can fail with the kind not set by this call, or still that of the '*', so the
        // end is marked by hand for IsDone to find.
        m_Token.kind = CTextFile::ELEMENT_END;
        return false;
    }
    return true;
}

bool CPlainTextFileParser::HasValue(const char* value) const
{
    return !IsDone() && value && x_stricmp(m_Token.value, value) == 0;
}

const void* CPlainTextFileParser::RawData() const { return m_pFile ? m_File.GetData() : nullptr; }

int CPlainTextFileParser::RawDataLength() const { return m_pFile ? m_File.GetDataLength() : 0; }

bool CPlainTextFileParser::Get(float* v) const
{
    if (IsDone())
        return false;
    if (m_Token.numberKind == CTextFile::NUMBER_FLOAT)
    {
        *v = m_Token.floatValue;
        return true;
    }
    // An integer token or a number in quotes is parsed from its text, which must be used up to its
    // end: "12abc" fails and leaves *v as it was.
    const char* p = m_Token.value;
    float       f;
    if (!CParser::GetFloat(p, f) || *p)
        return false;
    *v = f;
    return true;
}

bool CPlainTextFileParser::Get(double* v) const
{
    float f;
    if (!Get(&f))
        return false;
    *v = f;
    return true;
}

bool CPlainTextFileParser::Get(int* v) const
{
    if (IsDone())
        return false;
    if (m_Token.numberKind == CTextFile::NUMBER_INT)
    {
        *v = m_Token.intValue;
        return true;
    }
    const char* p = m_Token.value;
    int         i;
    if (!CParser::GetInteger(p, i) || *p)
        return false;
    *v = i;
    return true;
}

bool CPlainTextFileParser::Get(short* v) const
{
    int i;
    // The cast keeps the low bits without a range check: 70000 is stored as 4464.
    return Get(&i) ? (*v = (short)i, true) : false;
}

bool CPlainTextFileParser::Get(signed char* v) const
{
    int i;
    return Get(&i) ? (*v = (signed char)i, true) : false;
}

bool CPlainTextFileParser::Get(unsigned short* v) const
{
    int i;
    return Get(&i) ? (*v = (unsigned short)i, true) : false;
}

bool CPlainTextFileParser::Get(unsigned char* v) const
{
    int i;
    return Get(&i) ? (*v = (unsigned char)i, true) : false;
}

bool CPlainTextFileParser::Get(x_std::string* v) const
{
    if (IsDone())
        return false;
    *v = m_Token.value;
    return true;
}

bool CPlainTextFileParser::GetBoolean(int* v) const
{
    if (IsDone())
        return false;
    if (m_Token.numberKind == CTextFile::NUMBER_INT)
    {
        *v = m_Token.intValue != 0;
        return true;
    }
    if (x_stricmp(m_Token.value, "false") == 0)
    {
        *v = 0;
        return true;
    }
    if (x_stricmp(m_Token.value, "true") == 0)
    {
        *v = 1;
        return true;
    }
    // A number in quotes: a type's defaults reach the actor quoted.
    const char* p = m_Token.value;
    int         i;
    if (!CParser::GetInteger(p, i) || *p)
        return false;
    *v = i != 0;
    return true;
}

bool CPlainTextFileParser::GetBoolean(unsigned char* v) const
{
    int i;
    return GetBoolean(&i) ? (*v = (unsigned char)i, true) : false;
}

// These scan on from the read position with the file's own scanner. Unlike NextNumber, they do not
// go back when an item does not fit.
bool CPlainTextFileParser::GetNext(vector2* v) { return !IsDone() && m_File.Get(v); }
bool CPlainTextFileParser::GetNext(vector3* v) { return !IsDone() && m_File.Get(v); }
bool CPlainTextFileParser::GetNext(vector4* v) { return !IsDone() && m_File.Get(v); }
bool CPlainTextFileParser::GetNext(quaternion* v) { return !IsDone() && m_File.Get(v); }
bool CPlainTextFileParser::GetNext(double* v) { return !IsDone() && m_File.Get(v); }
bool CPlainTextFileParser::GetNext(x_std::string* v) { return !IsDone() && m_File.Get(v); }

// Reads the next number of the given kind, passing over ',' words; on any
// other element the read position goes back.
bool CPlainTextFileParser::NextNumber(int kind, float* f, int* i)
{
    if (IsDone())
        return false;
    CPosition start;
    SavePosition(start);
    for (;;)
    {
        // Raw mode hands out ',' as a word. With "1, 2" ahead, one call takes 1; the next passes
        // over ',' and takes 2.
        m_File.ReadTokenElement(1);
        if (m_File.ElementKind() == CTextFile::ELEMENT_WORD && !std::strcmp(m_File.ElementText(), ","))
            continue;
        // The kind must match exactly: an unquoted 2 is no float here, 2.0 is.
        if (m_File.ElementKind() == CTextFile::ELEMENT_NUMBER && m_File.ElementNumberKind() == kind)
        {
            if (f)
                *f = m_File.ElementFloat();
            if (i)
                *i = m_File.ElementInt();
            return true;
        }
        RestorePosition(start);
        return false;
    }
}

bool CPlainTextFileParser::GetNext(float* v) { return NextNumber(CTextFile::NUMBER_FLOAT, v, nullptr); }
bool CPlainTextFileParser::GetNext(int* v) { return NextNumber(CTextFile::NUMBER_INT, nullptr, v); }

bool CPlainTextFileParser::GetNext(short* v)
{
    int i;
    return NextNumber(CTextFile::NUMBER_INT, nullptr, &i) ? (*v = (short)i, true) : false;
}

bool CPlainTextFileParser::GetNext(signed char* v)
{
    int i;
    return NextNumber(CTextFile::NUMBER_INT, nullptr, &i) ? (*v = (signed char)i, true) : false;
}

bool CPlainTextFileParser::GetNext(unsigned short* v)
{
    int i;
    return NextNumber(CTextFile::NUMBER_INT, nullptr, &i) ? (*v = (unsigned short)i, true) : false;
}

bool CPlainTextFileParser::GetNext(unsigned char* v)
{
    int i;
    return NextNumber(CTextFile::NUMBER_INT, nullptr, &i) ? (*v = (unsigned char)i, true) : false;
}

bool CPlainTextFileParser::FloatIsNext()
{
    if (IsDone())
        return false;
    // A local position leaves m_Saved, which belongs to the caller, untouched; the local token
    // below does the same for the current property.
    CPosition start;
    SavePosition(start);
    CTextFile::tokentype t;
    // Looks at one element only, so a ',' ahead gives false, although GetNext would pass over it.
    bool                 more = m_File.GetToken(&t, 1);
    RestorePosition(start);
    return more && t.kind == CTextFile::ELEMENT_NUMBER && t.numberKind == CTextFile::NUMBER_FLOAT;
}

bool CPlainTextFileParser::IntegerIsNext()
{
    if (IsDone())
        return false;
    CPosition start;
    SavePosition(start);
    CTextFile::tokentype t;
    bool                 more = m_File.GetToken(&t, 1);
    RestorePosition(start);
    return more && t.kind == CTextFile::ELEMENT_NUMBER && t.numberKind == CTextFile::NUMBER_INT;
}

void CPlainTextFileParser::SavePosition(CPosition& p) const
{
    p.position = m_File.GetPosition();
    p.depth    = m_File.Depth();
}

void CPlainTextFileParser::RestorePosition(const CPosition& p)
{
    // The seek takes a distance: from 50 back to 20 is -30. The depth goes back too, since braces
    // read in between may have changed it.
    m_File.SeekRelative(p.position - m_File.GetPosition());
    m_File.SetDepth(p.depth);
}
