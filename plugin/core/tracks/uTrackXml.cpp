/*
 * Drives a TXmlHandler over an XML document through expat's C callbacks. WalkXml passes a TWalk as
 * user data, and the callbacks cast it back to reach the handler and to record why the walk
 * stopped. The number helpers turn element text and attribute values into doubles, with NaN
 * standing for a missing or unreadable number.
 */
#include "tracks/uTrackXml.h"

#include <expat.h>

#include <limits>
#include <memory>

#include "uDecimal.h"
#include "uReaderLimits.h"
#include "uStrings.h"

namespace {

struct TParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using TParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, TParserFree>;

struct TWalk {
    XML_Parser Parser;
    TXmlHandler& Handler;
    TTrackStatus Status = TTrackStatus::Ok;

    void Stop(TTrackStatus status)
    {
        // The first reason is kept, because expat can still deliver a callback after
        // XML_StopParser, such as the end of an empty element.
        if (Status == TTrackStatus::Ok) Status = status;
        XML_StopParser(Parser, XML_FALSE);
    }
};

std::string_view LocalName(const char* name)
{
    const std::string_view full(name);
    const auto colon = full.rfind(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& walk = *static_cast<TWalk*>(data);
    // Depth is raised first, so OnStart sees the current element counted; past the limit the
    // handler is not called at all.
    if (++walk.Handler.Depth > MaxTrackNesting || !walk.Handler.OnStart(LocalName(name), attributes))
        walk.Stop(TTrackStatus::TooLarge);
}

void XMLCALL EndElement(void* data, const XML_Char* name)
{
    auto& walk = *static_cast<TWalk*>(data);
    if (!walk.Handler.OnEnd(LocalName(name))) walk.Stop(TTrackStatus::TooLarge);
    // Lowered only after OnEnd, so the handler sees the same Depth at the start and end of an
    // element.
    --walk.Handler.Depth;
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length)
{
    auto& handler = static_cast<TWalk*>(data)->Handler;
    // Expat may deliver one run of text in several pieces, so each is appended; clearing Text is
    // left to the handler.
    if (handler.CollectText) handler.Text.append(text, static_cast<std::size_t>(length));
}

// Entity declarations serve no track file and are the way to expansion bombs.
void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                               const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<TWalk*>(data)->Stop(TTrackStatus::Broken);
}

}  // namespace

TTrackStatus WalkXml(std::string_view text, TXmlHandler& handler)
{
    const TParser parser(XML_ParserCreate(nullptr));
    if (!parser) return TTrackStatus::TooLarge;
    // XML_Parse takes its length as an int, so a longer text must be refused before the cast
    // below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return TTrackStatus::TooLarge;
    TWalk walk{parser.get(), handler};
    XML_SetUserData(parser.get(), &walk);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), CharacterData);
    XML_SetEntityDeclHandler(parser.get(), EntityDeclaration);
    // XML_TRUE marks this as the last piece, which makes an element left open at the end an error.
    const XML_Status result = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    // Checked before expat's result, since a stopped parse also returns an error and would
    // otherwise be reported as Broken.
    if (walk.Status != TTrackStatus::Ok) return walk.Status;
    return result == XML_STATUS_OK ? TTrackStatus::Ok : TTrackStatus::Broken;
}

double NumberText(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return ParseDotDecimal(text, XmpDecimal).value_or(std::numeric_limits<double>::quiet_NaN());
}

double NumberAttribute(const char** attributes, std::string_view name)
{
    for (; attributes && attributes[0] && attributes[1]; attributes += 2)
        if (LocalName(attributes[0]) == name) return NumberText(attributes[1]);
    return std::numeric_limits<double>::quiet_NaN();
}
