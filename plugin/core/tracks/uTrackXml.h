// The XML walk under the GPX and KML parsers (expat): element names without
// their namespace prefix, attributes, and the text of the elements a parser
// asks for. Documents with entity declarations are refused.
#pragma once

#include <string>
#include <string_view>

#include "tracks/uTrackFile.h"

class TXmlHandler {
public:
    virtual ~TXmlHandler() = default;
    // attributes: name, value, ..., nullptr (expat's layout). False stops the
    // walk as over a limit.
    virtual bool OnStart(std::string_view name, const char** attributes) = 0;
    virtual bool OnEnd(std::string_view name) = 0;

    // Character data is appended to Text while CollectText is set.
    std::string Text;
    bool CollectText = false;
    int Depth = 0;  // elements open, the current one included
};

// Walks text; Broken for malformed XML, TooLarge when the nesting passes the
// limit or the handler stops.
TTrackStatus WalkXml(std::string_view text, TXmlHandler& handler);

// The value of the attribute with this local name as a number; NaN when absent or not a number.
double NumberAttribute(const char** attributes, std::string_view name);
// A number in an XML text (blanks around it allowed); NaN when not one.
double NumberText(std::string_view text);
