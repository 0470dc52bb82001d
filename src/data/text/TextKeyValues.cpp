/*
 * Reads files of Key and Value properties through one shared loop, which calls back for each key
 * and each complete pair. One reader collects both texts; the other takes keys as integers and
 * checks them against the number of pairs. A malformed entry is logged and skipped without ending
 * the read, and a file that cannot be loaded counts as having no pairs.
 */
#include "data/text/TextKeyValues.h"

#include "base/x_numparse.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "data/text/TextId.h"

namespace
{
// Calls PAIR(key text, value text) for every well-formed pair; returns the
// number of pairs. KEY(text) sees every Key, dropped or not.
template <typename KeyFn, typename PairFn> int ForEachPair(const char* fileName, KeyFn key, PairFn pair)
{
    x_std::string        dataName(GameServices::DataFileName(fileName));
    CPlainTextFileParser parser;
    if (!parser.Load(dataName.c_str()))
        return 0;
    int count = 0;
    while (!parser.IsDone())
    {
        if (!parser.GetNext())
            break;
        if (parser == "Key")
        {
            // The key is copied before GetNext moves the parser on to the value.
            x_std::string keyText(parser.Value() ? parser.Value() : "");
            key(keyText.c_str());
            // The property after a Key is consumed whatever it is. If it is not a Value, the pair
            // is dropped, and a Key in that place is not taken as the start of another pair.
            if (parser.GetNext() && parser == "Value")
            {
                pair(keyText.c_str(), parser.Value() ? parser.Value() : "");
                ++count;
            }
            else
                GameServices::LogWarning("Invalid format in file: %s", dataName.c_str());
        }
        else if (!(parser == "Comment"))
            GameServices::LogWarning("Invalid format in file: %s", dataName.c_str());
    }
    return count;
}
} // namespace

int TextKeyValues::ReadKeyValuePairs(const char* fileName, x_std::strings& keys, x_std::strings& values, int translate)
{
    return ForEachPair(
        fileName, [](const char*) {},
        [&](const char* k, const char* v)
        {
            keys.push_back(new x_std::string(k));
            x_std::string* value = new x_std::string(v);
            if (translate)
                CTextId::TranslateEscapeSequences(*value);
            values.push_back(value);
        });
}

int TextKeyValues::ParseKeyValuePairs(const char* fileName, int& highestKey, x_std::strings* values)
{
    int       highest = 0;
    const int count   = ForEachPair(
          fileName,
          [&](const char* k)
          {
            // This runs even for a key whose pair is dropped, so the highest key can come from an
            // entry that is not counted.
            const int n = x_atoi(k);
            if (n > highest)
                highest = n;
        },
          [&](const char*, const char* v)
          {
            if (!values)
                return;
            x_std::string* value = new x_std::string(v);
            CTextId::TranslateEscapeSequences(*value);
            // Values go in file order, whatever their keys, so an index equals its key only when
            // the file lists 0, 1, 2 and so on in turn.
            values->push_back(value);
        });
    if (count > 0)
    {
        const x_std::string dataName(GameServices::DataFileName(fileName));
        // Keys 0, 1, 1 make 3 pairs with highest key 1, below 2, which suggests a duplicate. Keys
        // 0, 1, 5 have highest key 5, above 2, which means a gap. Both cases only warn; the values
        // stay.
        if (highest < count - 1)
            GameServices::LogWarning(
                "Key values do not match total number keys (%d) in file: %s. Possible duplicate keys.", count,
                dataName.c_str());
        else if (highest > count - 1)
            GameServices::LogWarning("Key values are not sequential in file: %s.", dataName.c_str());
    }
    highestKey = count > 0 ? highest : 0;
    return count;
}
