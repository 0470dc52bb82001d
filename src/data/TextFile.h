// Plain-text property files: the tokenizer and scanner that read them and
// the writer that produces them.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

// Holds the state for reading and for writing in one object. Copying is deleted: the object
// carries raw pointers to its text and buffers, and a member-wise copy would make two objects
// share them.
class CTextFile
{
public:
    enum ElementKind
    {
        ELEMENT_NONE      = 0,
        ELEMENT_DELIMITER = 1,
        ELEMENT_WORD      = 2,
        ELEMENT_STRING    = 3,
        ELEMENT_NUMBER    = 4,
        ELEMENT_END       = 5,
    };
    enum NumberKind
    {
        NUMBER_NONE  = 0,
        NUMBER_FLOAT = 1,
        NUMBER_INT   = 2,
    };
    enum
    {
        MAX_ELEMENT       = 1023, // longest element text
        SCAN_BUFFER_SIZE  = 2048,
        WRITE_BUFFER_SIZE = 4096,
    };

    struct tokentype
    {
        s32  kind;
        // An element of MAX_ELEMENT characters takes 1023 + 1 = 1024 bytes with its terminator,
        // which leaves 4 bytes to spare here.
        char value[1028];
        f32  floatValue;
        s32  intValue;
        s32  numberKind;
        s32  depth;
        s32  count;
        char nameUpper[1025];
        char name[1025];

        bool operator==(const char* s) const;
    };

    CTextFile();
    ~CTextFile();
    CTextFile(const CTextFile&)            = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // Reading.
    bool        LoadTextFile(const char* name, char* fallback = nullptr);
    // The second argument picks the overload: a char* or nullptr takes the name form, an int takes
    // this one. A call with one argument is the name form, since only that one has a default.
    bool        LoadTextFile(char* data, int length);
    void        UnloadTextFile();
    const char* GetFilename() const { return m_FileName; }
    const char* GetData() const { return m_Data; }
    int         GetDataLength() const { return m_DataLength; }
    int         GetPosition() const { return m_Position; }
    bool        SeekRelative(int offset);
    // Compares positions and does not look at the text, so a text of length 0 counts as ended at
    // position 0.
    bool        IsEof() const { return m_Position >= m_DataLength; }
    bool        IsEofErrorCheck() const { return m_Position >= m_DataLength; }
    int         GetNextChar();
    void        SkipWhiteSpace();
    bool        NextCharIsOpeningBrace();
    bool        GetToken(tokentype* token, int rawMode);
    int         Depth() const { return m_Depth; }
    // Overwrites the depth counter and nothing else; the read position stays where it is.
    void        SetDepth(int depth) { m_Depth = depth; }

    static bool  IsDelimiter(char c);
    void         InitTokenizer();
    void         ReadTokenElement(int rawMode);
    static float StrToFloat(const char* text);

    // The last element read.
    int         ElementKind() const { return m_ElementKind; }
    // Hands out the member array itself, not a copy: the pointer lives as long as this object, and
    // the text behind it changes when the array is rewritten.
    const char* ElementText() const { return m_ElementText; }
    float       ElementFloat() const { return m_Float; }
    int         ElementInt() const { return m_Int; }
    int         ElementNumberKind() const { return m_NumberKind; }

    // Scanner reads from the read position onward.
    bool Get(double* v);
    bool Get(float* v);
    bool Get(int* v);
    bool Get(unsigned int* v);
    bool Get(vector2* v);
    bool Get(vector3* v);
    bool Get(vector4* v);
    bool Get(quaternion* v);
    // The item is cut to fit the buffer (bytes, terminator included).
    bool Get(char* buffer, int bufferBytes);
    bool Get(x_std::string* v);
    int  fastsscanf(const char* format, ...);
    int  ZS_GetType();
    bool ZS_GetString(int stringMode);

    // Writing.
    bool CreateTextFile(const char* name);
    bool CloseTextFile();
    bool NewLine();
    bool BeginToken(const char* name);
    bool BeginToken(const char* name, int count);
    bool BeginToken(const char* name, const char* value);
    bool EndToken();
    bool Token(const char* name, int value);
    bool Token(const char* name, float value);
    bool Token(const char* name, const char* value);
    bool Put(float value);
    bool Put(unsigned int value);
    bool Put(const char* text);
    bool Indent();

    static void FloatToShortStr(float value, char* out);

private:
    bool StoreText(const char* format, ...);
    void WriteTabs();

    s32                   m_Depth;
    s32                   m_ElementKind;
    char                  m_Delimiter;
    // This array and the next follow MAX_ELEMENT, at 1025 and 1026 bytes, while the arrays in
    // tokentype are sized by plain numbers: raising the limit means raising those by hand.
    char                  m_ElementText[MAX_ELEMENT + 2];
    char                  m_ElementUpper[MAX_ELEMENT + 3];
    f32                   m_Float;
    s32                   m_Int;
    s32                   m_NumberKind;
    const char*           m_FormatCursor;
    char*                 m_ScanBuffer;
    unsigned int*         m_Output;
    s32                   m_DataLength;
    s32                   m_Position;
    char*                 m_Data;
    char*                 m_FileName;
    bool                  m_DataNotOwned;
    bool                  m_AtLineStart;
    s32                   m_WriteBufferSize;
    char*                 m_WriteBuffer;
    [[maybe_unused]] bool m_ShortFloats;
    // Scanner item class of the last ZS_GetString.
    s32 m_ItemType;
};
