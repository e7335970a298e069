/*
 * Turns the categories of an AIML document into question and answer pairs. Expat calls start(),
 * text() and end() as it parses; these track where in a category the parser stands and build the
 * template's possible answers on a stack of frames. Closing a category turns the bottom frame's
 * answers into events, or makes one skip event when an element needs a program. The events wait in
 * the reader until the whole document has parsed, then go to the sink in document order.
 */
#include "knowledge/import_pairs.h"
#include "knowledge/text.h"

#include <expat.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ilvea {

namespace {

// More answers than this from one template are not another program's
// knowledge but a combinatorial accident; the rest are left out.
constexpr std::size_t kMostAnswersPerTemplate = 1000;

// Runs of white space, as XML indents text, become one space.
std::string collapsedWhiteSpace(std::string_view text) {
    std::string out;
    // A blank is only remembered here and written before the next other character, so blanks at
    // either end vanish: "  a   b " gives "a b".
    bool space = false;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        out.push_back(ch);
    }
    return out;
}

// A pattern's words without its wildcards and priority marks.
std::string patternWords(std::string_view pattern) {
    std::istringstream words{std::string(pattern)};
    std::string word, out;
    while (words >> word) {
        if (word == "*" || word == "_" || word == "^" || word == "#")
            continue;
        // A lone "$" leaves nothing and is dropped, so "* $HELLO _ YOU" gives "HELLO YOU".
        if (word.front() == '$')
            word.erase(0, 1);
        if (word.empty())
            continue;
        if (!out.empty())
            out.push_back(' ');
        out.append(word);
    }
    return out;
}

// Drops a namespace prefix, so "aiml:template" and "template" count as the same element.
std::string localName(const XML_Char* name) {
    std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

struct Event {
    bool skipped = false;
    ImportedPair pair;
    std::string reason;
};

struct AimlReader {
    XML_Parser parser = nullptr;
    std::vector<Event> events;
    std::string fileTopic; // from an enclosing <topic name="...">

    // The category being read.
    bool inCategory = false;
    std::uint64_t categoryLine = 0;
    std::string pattern;
    std::string categoryTopic;
    std::string needsProgram; // the first element that only a program can answer
    enum class Place { None, Pattern, Topic, Template } place = Place::None;
    // Elements open inside the place, not counting the place's own, so an end tag met at 0 closes
    // the place itself.
    int depthInPlace = 0;
    // The template's answers so far, and those of each open <li> and <random>.
    struct Frame {
        bool random = false;
        std::vector<std::string> answers; // a sequence's alternatives
        std::vector<std::string> options; // a random's finished <li>s
    };
    static Frame sequence() {
        Frame frame;
        // One empty answer to start from: append() and the combining of options extend existing
        // answers and would do nothing with none.
        frame.answers.emplace_back();
        return frame;
    }
    static Frame random() {
        Frame frame;
        frame.random = true;
        return frame;
    }
    // While a template is read, the bottom frame is its own sequence and the top one is the
    // innermost open li or random.
    std::vector<Frame> frames;

    void append(std::string_view text) {
        // Text directly inside a random, such as the indentation between its li elements, belongs
        // to no answer.
        if (frames.empty() || frames.back().random)
            return;
        for (std::string& answer : frames.back().answers)
            answer.append(text);
    }

    void start(const XML_Char* rawName, const XML_Char** attributes) {
        const std::string name = localName(rawName);
        if (!inCategory) {
            if (name == "topic") {
                for (int i = 0; attributes[i]; i += 2)
                    if (localName(attributes[i]) == "name")
                        fileTopic = attributes[i + 1];
            } else if (name == "category") {
                inCategory = true;
                categoryLine = XML_GetCurrentLineNumber(parser);
                // Only the category's own state is reset; fileTopic stays, as it covers the
                // categories up to the enclosing topic's end tag.
                pattern.clear();
                categoryTopic.clear();
                needsProgram.clear();
                frames.clear();
            }
            return;
        }
        if (place == Place::None) {
            if (name == "pattern")
                place = Place::Pattern;
            else if (name == "topic")
                place = Place::Topic;
            else if (name == "template") {
                place = Place::Template;
                frames.assign(1, sequence());
            } else if (needsProgram.empty())
                // <that> answers only after a given reply: a context a record lacks.
                needsProgram = "<" + name + ">";
            depthInPlace = 0;
            return;
        }
        ++depthInPlace;
        if (place != Place::Template) {
            if (needsProgram.empty())
                needsProgram = "<" + name + ">";
            return;
        }
        // A random may only stand in a sequence and an li only in a random; elsewhere, either
        // marks the category as needing a program.
        if (name == "random" && !frames.back().random) {
            frames.push_back(random());
        } else if (name == "li" && frames.back().random) {
            frames.push_back(sequence());
        } else if (name == "br") {
            append(" ");
        } else if (needsProgram.empty()) {
            needsProgram = "<" + name + ">";
        }
    }

    void end(const XML_Char* rawName) {
        const std::string name = localName(rawName);
        if (!inCategory) {
            if (name == "topic")
                fileTopic.clear();
            return;
        }
        if (place == Place::None) {
            if (name == "category")
                finishCategory();
            return;
        }
        if (depthInPlace > 0) {
            --depthInPlace;
            if (place == Place::Template)
                closeTemplateElement(name);
            return;
        }
        place = Place::None;
    }

    // Also called for unsupported elements, which pushed no frame; the size checks keep the bottom
    // sequence on the stack.
    void closeTemplateElement(const std::string& name) {
        if (name == "li" && frames.size() > 1 && !frames.back().random &&
            frames[frames.size() - 2].random) {
            Frame li = std::move(frames.back());
            frames.pop_back();
            for (std::string& answer : li.answers)
                frames.back().options.push_back(std::move(answer));
        } else if (name == "random" && frames.size() > 1 && frames.back().random) {
            Frame random = std::move(frames.back());
            frames.pop_back();
            // Each answer so far is crossed with each option: "Hi " with the options "Tom" and
            // "Ann" gives "Hi Tom" and "Hi Ann", and text that follows is appended to both. Two
            // randoms of 3 options in a row give 9 answers, hence the cap.
            std::vector<std::string> combined;
            for (const std::string& before : frames.back().answers)
                for (const std::string& option : random.options)
                    if (combined.size() < kMostAnswersPerTemplate)
                        combined.push_back(before + option);
            frames.back().answers = std::move(combined);
        }
    }

    // Expat may deliver one run of text in several calls, so chunks are appended, never assigned.
    void text(std::string_view chunk) {
        if (!inCategory)
            return;
        if (place == Place::Pattern)
            pattern.append(chunk);
        else if (place == Place::Topic)
            categoryTopic.append(chunk);
        else if (place == Place::Template)
            append(chunk);
    }

    void finishCategory() {
        inCategory = false;
        if (!needsProgram.empty()) {
            Event skip;
            skip.skipped = true;
            skip.pair.line = categoryLine;
            skip.reason = "needs a program to answer (" + needsProgram + ")";
            events.push_back(std::move(skip));
            return;
        }
        const std::string question = patternWords(pattern);
        const std::string topic = collapsedWhiteSpace(categoryTopic);
        // The category's own topic wins over the enclosing one unless it is empty or the wildcard.
        const std::string subject = topic.empty() || topic == "*" ? fileTopic : topic;
        // A category without a template still yields one pair, with an empty answer.
        if (frames.empty())
            frames.assign(1, sequence());
        for (std::string& answer : frames.front().answers) {
            Event found;
            found.pair = {question, collapsedWhiteSpace(answer), subject, categoryLine};
            events.push_back(std::move(found));
        }
    }
};

} // namespace

void readAimlPairs(std::istream& in, const PairSink& sink) {
    AimlReader reader;
    // The encoding given here overrides the one the document declares. The parser is declared
    // after the reader it points to, so it is destroyed first, also when an error is thrown.
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate("UTF-8"), XML_ParserFree);
    if (!parser)
        throw std::bad_alloc();
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<AimlReader*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char* name) { static_cast<AimlReader*>(data)->end(name); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        static_cast<AimlReader*>(data)->text(
            std::string_view(text, static_cast<std::size_t>(length)));
    });
    std::string chunk(1 << 16, '\0');
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<int>(in.gcount());
        // A short read sets the stream's fail state and makes this chunk the last; a file of
        // exactly 65536 bytes takes a second, empty read. The final flag lets expat report a
        // document that ends too early.
        const bool last = got == 0 || !in;
        if (XML_Parse(parser.get(), chunk.data(), got, last) == XML_STATUS_ERROR)
            throw ImportFileError(XML_GetCurrentLineNumber(parser.get()),
                                  XML_ErrorString(XML_GetErrorCode(parser.get())));
        if (last)
            break;
    }
    // Only a file that parsed to its end gives anything.
    for (Event& event : reader.events) {
        if (event.skipped)
            sink.skip(event.pair.line, std::move(event.reason));
        else
            sink.pair(std::move(event.pair));
    }
}

} // namespace ilvea
