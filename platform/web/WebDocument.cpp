/*
 * Parses HTML into a flat array of elements plus a list of text runs, then answers queries on
 * them. Elements sit in document order with parent and end indices, so an element's descendants
 * are the indices from it up to its end. Runs record their owning element and also stay in
 * document order, so an element's runs start at its firstRun and are contiguous. The Parser fills
 * both in one left-to-right pass. innerText, visibleItems and setInnerText read and edit them,
 * with blockOwners and actionAncestors each computed in one pass.
 */
#include "platform/web/WebDocument.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Void tags never get children, because they are never pushed onto the open stack.
const std::set<std::string> kVoidTags = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                         "link", "meta", "param", "source", "track", "wbr"};
// Raw-text tags have their content read up to the matching end tag without parsing markup, and it
// never becomes text runs.
const std::set<std::string> kRawTextTags = {"script", "style", "title", "textarea"};
// Tags whose text flows into the surrounding block instead of making a block of its own.
const std::set<std::string> kInlineTags = {"b", "i", "em", "strong", "span", "small", "u", "font", "code",
                                           "sup", "sub", "br", "img", "abbr", "s", "mark"};
// Tags whose content is never shown.
const std::set<std::string> kHiddenTags = {"script", "style", "title", "head", "template", "noscript"};

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUtf8(std::string& out, unsigned long code)
{
    // Zero, values past 0x10FFFF and surrogate halves become U+FFFD, the replacement character.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    // Standard UTF-8 encoding: 0xE9 is below 0x800, so it becomes two bytes, 0xC3 then 0xA9.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::string decodeEntities(std::string_view text)
{
    static const std::map<std::string, std::string, std::less<>> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Only an '&' with a ';' at most ten characters further on is tried as an entity;
        // otherwise the '&' is kept as text.
        size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        std::string_view name = text.substr(i + 1, semicolon - i - 1);
        // Numeric references: "&#65;" is decimal and "&#x41;" hex, both giving "A"; the digits
        // must fill the whole name, or the text is kept as written.
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* endOfNumber = nullptr;
            unsigned long code = std::strtoul(digits.c_str(), &endOfNumber, hex ? 16 : 10);
            if (!digits.empty() && *endOfNumber == '\0') {
                appendUtf8(out, code);
                i = semicolon + 1;
                continue;
            }
        } else if (auto found = named.find(name); found != named.end()) {
            out += found->second;
            i = semicolon + 1;
            continue;
        }
        // An unknown name such as "&copy;" is copied as written, one character at a time.
        out += text[i++];
    }
    return out;
}

// Runs of white space become one space; the ends are kept (as one space) so that words of
// neighbouring pieces stay apart.
std::string collapseWhitespace(std::string_view text)
{
    std::string out;
    bool inSpace = false;
    // For example "  a  b " becomes " a b ".
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            inSpace = true;
            continue;
        }
        if (inSpace)
            out += ' ';
        inSpace = false;
        out += c;
    }
    if (inSpace)
        out += ' ';
    return out;
}

std::string trimmed(const std::string& text)
{
    // Only the space character is trimmed, which is enough after collapseWhitespace.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Joins text pieces as innerText shows them: collapsed and trimmed.
std::string joinPieces(const std::vector<const std::string*>& pieces)
{
    std::string joined;
    for (const std::string* piece : pieces)
        joined += *piece;
    return trimmed(collapseWhitespace(joined));
}

size_t findCaseInsensitive(std::string_view haystack, std::string_view needle, size_t from)
{
    // from is clamped to the haystack's size, so a start past the end simply finds nothing.
    auto it = std::search(haystack.begin() + std::min(from, haystack.size()), haystack.end(), needle.begin(),
                          needle.end(), [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    return it == haystack.end() ? std::string_view::npos : size_t(it - haystack.begin());
}

bool isNameChar(char c)
{
    // A tag or attribute name ends at white space, '>', '/' or '='.
    return !std::isspace(static_cast<unsigned char>(c)) && c != '>' && c != '/' && c != '=';
}

bool isButtonInput(const WebElement& element)
{
    std::string type = lower(element.attribute("type"));
    // The type is compared lowercased, so type="SUBMIT" counts as a button.
    return element.tag == "input" && (type == "button" || type == "submit" || type == "reset");
}

}  // namespace

std::string WebElement::attribute(const std::string& name) const
{
    auto found = attributes.find(name);
    // A missing attribute and one present with an empty value both give the empty string.
    return found == attributes.end() ? std::string() : found->second;
}

class WebDocument::Parser {
public:
    Parser(WebDocument& document, std::string_view html) : doc_(document), html_(html) {}

    void run()
    {
        // Element 0 is the document itself, so that every piece of text has an owner.
        WebElement root;
        root.tag = "#document";
        doc_.elements_.push_back(std::move(root));
        open_.push_back(0);
        // Each branch moves pos_ forward, so the loop ends; a '<' that starts no comment,
        // declaration, end tag or letter is kept as a literal character.
        while (pos_ < html_.size()) {
            if (html_[pos_] != '<') {
                readText();
            } else if (html_.compare(pos_, 4, "<!--") == 0) {
                // An unclosed comment swallows the rest of the input.
                skipPast("-->", pos_ + 4);
            } else if (pos_ + 1 < html_.size() && (html_[pos_ + 1] == '!' || html_[pos_ + 1] == '?')) {
                skipPast(">", pos_ + 2);
            } else if (pos_ + 1 < html_.size() && html_[pos_ + 1] == '/') {
                readEndTag();
            } else if (pos_ + 1 < html_.size() && std::isalpha(static_cast<unsigned char>(html_[pos_ + 1]))) {
                readStartTag();
            } else {
                addText(html_.substr(pos_, 1));
                ++pos_;
            }
        }
        // Elements still open at the end of input are closed here, the root last, so every element
        // gets an end.
        while (!open_.empty())
            close();
    }

private:
    void skipPast(std::string_view marker, size_t from)
    {
        size_t found = html_.find(marker, from);
        // A missing marker moves pos_ to the end of input.
        pos_ = found == std::string_view::npos ? html_.size() : found + marker.size();
    }

    void readText()
    {
        size_t next = html_.find('<', pos_);
        if (next == std::string_view::npos)
            next = html_.size();
        addText(html_.substr(pos_, next - pos_));
        pos_ = next;
    }

    void addText(std::string_view raw)
    {
        // Only an empty piece is dropped; white space alone collapses to " " and is kept, which
        // keeps neighbouring words apart.
        std::string text = collapseWhitespace(decodeEntities(raw));
        if (text.empty())
            return;
        // The run belongs to the innermost open element, which is the root when nothing else is
        // open.
        doc_.runs_.push_back({open_.back(), std::move(text)});
    }

    void readEndTag()
    {
        size_t nameStart = pos_ + 2;
        size_t nameEnd = nameStart;
        while (nameEnd < html_.size() && isNameChar(html_[nameEnd]))
            ++nameEnd;
        // Lowercased to match start tags, which are stored lowercased.
        std::string tag = lower(html_.substr(nameStart, nameEnd - nameStart));
        skipPast(">", nameEnd);
        closeUpTo(tag);
    }

    // Closes the innermost open element with this tag and everything opened inside it; an end tag
    // without an open element is ignored.
    void closeUpTo(const std::string& tag)
    {
        // The search stops short of open_[0], the root, so a stray end tag never closes the
        // document itself.
        auto match = std::find_if(open_.rbegin(), open_.rend() - 1,
                                  [&](int index) { return doc_.elements_[index].tag == tag; });
        if (match == open_.rend() - 1)
            return;
        // depth is the match's position plus one: with open_ = [0, 3, 5, 7], matching 5 gives 3,
        // which closes 7 and then 5.
        size_t depth = size_t(open_.rend() - match);
        while (open_.size() >= depth)
            close();
    }

    void close()
    {
        // end is one past the last element created so far, so it covers every descendant added
        // while this one was open.
        doc_.elements_[open_.back()].end = int(doc_.elements_.size());
        open_.pop_back();
    }

    void readStartTag()
    {
        size_t cursor = pos_ + 1;
        size_t nameEnd = cursor;
        while (nameEnd < html_.size() && isNameChar(html_[nameEnd]))
            ++nameEnd;
        WebElement element;
        // Tag names are stored lowercased, and every lookup by tag relies on it.
        element.tag = lower(html_.substr(cursor, nameEnd - cursor));
        cursor = nameEnd;
        bool selfClosing = readAttributes(element, cursor);
        pos_ = cursor;

        // A new paragraph or list item ends the one before, as browsers do.
        if (element.tag == "p" || element.tag == "li" || element.tag == "option")
            closeIfOpenInnermost(element.tag);

        // Set after any implicit close, so the parent is whatever element is now innermost.
        element.parent = open_.back();
        element.value = element.attribute("value");
        // The index this element's first run will have; runs only grow during parsing, so the
        // value stays valid.
        element.firstRun = doc_.runs_.size();
        int index = int(doc_.elements_.size());
        doc_.elements_.push_back(std::move(element));
        // Read through the index after push_back, because the push may have moved the elements.
        const std::string& tag = doc_.elements_[index].tag;

        // A raw-text element's end is index + 1, since it never has children.
        if (kRawTextTags.count(tag)) {
            readRawText(index);
            doc_.elements_[index].end = index + 1;
            return;
        }
        // The space run is owned by the br's parent, because br is never opened, so text on either
        // side stays apart.
        if (tag == "br")
            addText(" ");
        if (selfClosing || kVoidTags.count(tag)) {
            doc_.elements_[index].end = index + 1;
            return;
        }
        open_.push_back(index);
    }

    void closeIfOpenInnermost(const std::string& tag)
    {
        // open_.size() > 1 keeps the root from being closed.
        if (open_.size() > 1 && doc_.elements_[open_.back()].tag == tag)
            close();
    }

    // Reads attributes up to the end of the tag; returns whether the tag closed itself ("/>").
    bool readAttributes(WebElement& element, size_t& cursor)
    {
        while (cursor < html_.size()) {
            char c = html_[cursor];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++cursor;
            } else if (c == '>') {
                ++cursor;
                return false;
            } else if (c == '/') {
                // A '/' not followed by '>' is skipped like white space.
                ++cursor;
                if (cursor < html_.size() && html_[cursor] == '>') {
                    ++cursor;
                    return true;
                }
            } else {
                readAttribute(element, cursor);
            }
        }
        // Input that ends inside a tag ends it as if '>' had been read.
        return false;
    }

    void readAttribute(WebElement& element, size_t& cursor)
    {
        size_t nameEnd = cursor;
        while (nameEnd < html_.size() && isNameChar(html_[nameEnd]))
            ++nameEnd;
        if (nameEnd == cursor) {  // a stray '='
            ++cursor;
            return;
        }
        std::string name = lower(html_.substr(cursor, nameEnd - cursor));
        cursor = nameEnd;
        while (cursor < html_.size() && std::isspace(static_cast<unsigned char>(html_[cursor])))
            ++cursor;
        std::string value;
        // An attribute without '=' gets the empty value.
        if (cursor < html_.size() && html_[cursor] == '=') {
            ++cursor;
            while (cursor < html_.size() && std::isspace(static_cast<unsigned char>(html_[cursor])))
                ++cursor;
            value = readAttributeValue(cursor);
        }
        // emplace keeps the first of duplicate attributes; the value is stored with its entities
        // decoded.
        element.attributes.emplace(std::move(name), decodeEntities(value));
    }

    std::string readAttributeValue(size_t& cursor)
    {
        if (cursor >= html_.size())
            return {};
        char quote = html_[cursor];
        if (quote == '"' || quote == '\'') {
            // An unclosed quote runs the value to the end of input.
            size_t close = html_.find(quote, cursor + 1);
            if (close == std::string_view::npos)
                close = html_.size();
            std::string value(html_.substr(cursor + 1, close - cursor - 1));
            // min keeps cursor inside the input when the quote was never closed.
            cursor = std::min(close + 1, html_.size());
            return value;
        }
        size_t end = cursor;
        // An unquoted value ends at white space or '>'; a '/' stays part of it, as in href=a/b.
        while (end < html_.size() && !std::isspace(static_cast<unsigned char>(html_[end])) && html_[end] != '>')
            ++end;
        std::string value(html_.substr(cursor, end - cursor));
        cursor = end;
        return value;
    }

    void readRawText(int index)
    {
        WebElement& element = doc_.elements_[index];
        std::string closing = "</" + element.tag;
        // The end tag is matched case-insensitively, so </SCRIPT> ends a script; without one the
        // content runs to the end of input.
        size_t end = findCaseInsensitive(html_, closing, pos_);
        if (end == std::string_view::npos)
            end = html_.size();
        std::string_view raw = html_.substr(pos_, end - pos_);
        skipPast(">", end);

        if (element.tag == "script") {
            std::string type = lower(element.attribute("type"));
            // Only scripts with no type, or a type naming javascript, are collected, with their
            // inline text and src.
            if (type.empty() || type.find("javascript") != std::string::npos)
                doc_.scripts_.push_back({std::string(raw), element.attribute("src")});
        } else if (element.tag == "title") {
            // The first title wins.
            if (doc_.title_.empty())
                doc_.title_ = trimmed(collapseWhitespace(decodeEntities(raw)));
        } else if (element.tag == "textarea") {
            // A textarea's value is decoded but keeps its white space as written.
            element.value = decodeEntities(raw);
        }
    }

    WebDocument& doc_;
    std::string_view html_;
    size_t pos_ = 0;
    std::vector<int> open_;
};

WebDocument WebDocument::parse(std::string_view html)
{
    WebDocument document;
    Parser(document, html).run();
    return document;
}

int WebDocument::elementById(const std::string& id) const
{
    // An empty id matches nothing, not even elements written with id="".
    if (id.empty())
        return -1;
    for (size_t i = 0; i < elements_.size(); ++i) {
        // A linear scan; the first element in document order that is not detached wins.
        if (!elements_[i].detached && elements_[i].attribute("id") == id)
            return int(i);
    }
    return -1;
}

std::vector<int> WebDocument::elementsByTag(const std::string& tag) const
{
    std::vector<int> found;
    for (size_t i = 0; i < elements_.size(); ++i) {
        // "*" matches every tag.
        if (!elements_[i].detached && (elements_[i].tag == tag || tag == "*"))
            found.push_back(int(i));
    }
    return found;
}

bool WebDocument::isInside(int element, int ancestor) const
{
    // Relies on descendants filling the indices from ancestor up to its end; an element counts as
    // inside itself.
    return element >= ancestor && element < elements_[ancestor].end;
}

std::string WebDocument::innerText(int element) const
{
    return textInside(element, blockOwners());
}

// The runs inside an element follow one another from its first run on, so only those are read.
std::string WebDocument::textInside(int element, const std::vector<int>& blocks) const
{
    if (element < 0 || element >= int(elements_.size()))
        return {};
    // Form fields give no inner text, since their text is their value.
    if (elements_[element].tag == "input" || elements_[element].tag == "textarea")
        return {};
    // Text of different blocks stays apart, as lines would on screen.
    static const std::string separator = " ";
    std::vector<const std::string*> pieces;
    int previousBlock = -1;
    for (size_t r = std::min(elements_[element].firstRun, runs_.size()); r < runs_.size(); ++r) {
        const TextRun& run = runs_[r];
        if (!isInside(run.element, element))
            break;
        // Skips runs owned directly by a hidden element such as head or noscript.
        if (kHiddenTags.count(elements_[run.element].tag))
            continue;
        int block = blocks[size_t(run.element)];
        // A change of block inserts one space: two paragraphs "a" and "b" inside a div give "a b"
        // rather than "ab".
        if (previousBlock >= 0 && block != previousBlock)
            pieces.push_back(&separator);
        previousBlock = block;
        pieces.push_back(&run.text);
    }
    return joinPieces(pieces);
}

void WebDocument::setInnerText(int element, const std::string& text)
{
    if (element < 0 || element >= int(elements_.size()))
        return;
    // at is the element's first run before the edit; its runs are removed, and the new text
    // becomes its single run, owned by the element itself.
    size_t at = elements_[element].firstRun;
    size_t before = runs_.size();
    std::erase_if(runs_, [&](const TextRun& run) { return isInside(run.element, element); });
    runs_.insert(runs_.begin() + long(std::min(at, runs_.size())), TextRun{element, text});
    // shift is the change in run count: three runs replaced by one gives -2.
    long shift = long(runs_.size()) - long(before);
    for (int i = element + 1; i < int(elements_.size()); ++i) {
        // Descendants are marked detached rather than removed, so indices and end values stay
        // valid; later elements whose runs start after at move by shift.
        if (i < elements_[element].end)
            elements_[i].detached = true;
        else if (elements_[i].firstRun > at)
            elements_[i].firstRun = size_t(long(elements_[i].firstRun) + shift);
    }
}

void WebDocument::setValue(int element, std::string value)
{
    if (element >= 0 && element < int(elements_.size()))
        elements_[element].value = std::move(value);
}

void WebDocument::setAttribute(int element, const std::string& name, std::string value)
{
    // The name is lowercased to match parsed attributes, and unlike parsing this overwrites an
    // existing value.
    if (element >= 0 && element < int(elements_.size()))
        elements_[element].attributes[lower(name)] = std::move(value);
}

// For every element, the nearest element, itself or above, that makes a block of text of its own.
// Parents come before their children, so one pass in document order finds them all.
std::vector<int> WebDocument::blockOwners() const
{
    std::vector<int> owners(elements_.size());
    for (size_t i = 0; i < elements_.size(); ++i) {
        int parent = elements_[i].parent;
        // Element 0 always owns its block, so every chain ends there; inline elements take their
        // parent's owner, so a span in a p gets the p.
        bool inherits = i > 0 && kInlineTags.count(elements_[i].tag);
        owners[i] = !inherits ? int(i) : parent >= 0 && parent < int(i) ? owners[size_t(parent)] : -1;
    }
    return owners;
}

// For every element, the nearest link, button or element with a click handler, itself or above
// (the document's root element excepted); -1 when none.
std::vector<int> WebDocument::actionAncestors() const
{
    std::vector<int> actions(elements_.size(), -1);
    for (size_t i = 1; i < elements_.size(); ++i) {
        const WebElement& candidate = elements_[i];
        // An onclick on any tag makes that element an action; other elements take their parent's
        // entry, which the root never holds.
        if (candidate.tag == "a" || candidate.tag == "button" || candidate.attributes.count("onclick"))
            actions[i] = int(i);
        else if (candidate.parent > 0 && candidate.parent < int(i))
            actions[i] = actions[size_t(candidate.parent)];
    }
    return actions;
}

std::vector<WebVisibleItem> WebDocument::visibleItems() const
{
    // Each element's block and action are found once: the page may nest elements thousands deep.
    std::vector<int> blocks = blockOwners();
    std::vector<int> actions = actionAncestors();
    // The text of each block, from the pieces that belong to no link or button.
    std::map<int, std::vector<const std::string*>> blockPieces;
    for (const TextRun& run : runs_) {
        // Text under a link or button is left out here, because it is shown as that item's label
        // instead.
        if (actions[size_t(run.element)] < 0)
            blockPieces[blocks[size_t(run.element)]].push_back(&run.text);
    }

    std::vector<WebVisibleItem> items;
    for (int i = 0; i < int(elements_.size()); ++i) {
        const WebElement& element = elements_[i];
        if (element.detached || kHiddenTags.count(element.tag))
            continue;
        // Anything whose parent lies inside a link or button is folded into that item, so only the
        // outermost action element is listed.
        if (element.parent >= 0 && actions[size_t(element.parent)] >= 0)
            continue;
        WebVisibleItem item;
        item.element = i;
        item.id = element.attribute("id");
        if (element.tag == "a") {
            item.kind = WebVisibleItem::Kind::Link;
            item.text = textInside(i, blocks);
            item.href = element.attribute("href");
        } else if (isButtonInput(element)) {
            item.kind = WebVisibleItem::Kind::Button;
            // A button input is labelled by its value attribute.
            item.text = element.value;
        } else if (element.tag == "input" || element.tag == "textarea") {
            // Hidden inputs are skipped; the type is compared lowercased.
            if (lower(element.attribute("type")) == "hidden")
                continue;
            item.kind = WebVisibleItem::Kind::Input;
            item.text = element.value;
            item.name = element.attribute("name");
            item.secure = lower(element.attribute("type")) == "password";
        } else if (element.tag == "button" || element.attributes.count("onclick")) {
            item.kind = WebVisibleItem::Kind::Button;
            item.text = textInside(i, blocks);
        } else {
            // Any other element is listed only if it owns a block with text outside links and
            // buttons; inline elements own none, so their text appears under their block.
            auto pieces = blockPieces.find(i);
            if (pieces == blockPieces.end())
                continue;
            item.text = joinPieces(pieces->second);
            if (item.text.empty())
                continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}
