#pragma once

// WebDocument is what the web view keeps of an HTML page: its title, its elements in document order
// with their attributes and text, the values of its inputs and its scripts. HTML is not laid out or
// drawn; the model holds what scripts read and write (document.title, getElementById, value,
// innerText, onclick) and what a person would see on the page (visibleItems).
//
// Parsing never fails: unknown tags are kept as elements, stray end tags are skipped, unclosed
// elements end with the document. A WebDocument is a plain value with no locking; WebPage shares one
// between threads.

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct WebElement {
    std::string tag;  // lower-case
    std::map<std::string, std::string> attributes;  // names lower-case, entities decoded
    std::string value;  // inputs and text areas: the current value
    int parent = -1;
    int end = 0;  // one past the index of the last descendant
    size_t firstRun = 0;  // where the element's text starts among the document's text pieces
    bool detached = false;  // removed by a script that replaced an ancestor's text

    std::string attribute(const std::string& name) const;
};

// A script of the page in document order: inline text, or the address in its src attribute.
struct WebScript {
    std::string source;
    std::string src;
};

// One thing a person sees on the page, in document order.
struct WebVisibleItem {
    enum class Kind { Text, Link, Button, Input };
    Kind kind = Kind::Text;
    int element = -1;
    std::string id;
    std::string text;  // the text, the label of a link or button, or an input's value
    std::string href;  // links: the href attribute as written
    std::string name;  // inputs: the name attribute
    bool secure = false;  // inputs: a password field, whose value shows as dots
};

class WebDocument {
public:
    static WebDocument parse(std::string_view html);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const std::vector<WebElement>& elements() const { return elements_; }
    const std::vector<WebScript>& scripts() const { return scripts_; }

    // The first attached element with this id, or -1.
    int elementById(const std::string& id) const;
    // Indexes of the attached elements with this tag (lower-case), in document order.
    std::vector<int> elementsByTag(const std::string& tag) const;

    // The text inside an element and its descendants, whitespace collapsed, as innerText reads it.
    std::string innerText(int element) const;
    // Replaces everything inside the element by one text; its descendants are detached.
    void setInnerText(int element, const std::string& text);

    void setValue(int element, std::string value);
    void setAttribute(int element, const std::string& name, std::string value);

    std::vector<WebVisibleItem> visibleItems() const;

private:
    struct TextRun {
        int element;
        std::string text;
    };
    class Parser;

    bool isInside(int element, int ancestor) const;
    std::vector<int> blockOwners() const;
    std::vector<int> actionAncestors() const;
    std::string textInside(int element, const std::vector<int>& blocks) const;

    std::string title_;
    std::vector<WebElement> elements_;
    std::vector<TextRun> runs_;  // the page's text pieces in document order
    std::vector<WebScript> scripts_;
};
