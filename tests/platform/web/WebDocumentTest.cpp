/*
 * Checks the HTML parser behind the web view: the title, the scripts it will run, element lookup
 * by id, and the list of items a person would see with their kind, id and text. One test shows
 * that malformed markup still yields elements with predictable inner text, and another that
 * replacing an element's text removes the elements that were inside it from lookup.
 */
#include "platform/web/WebDocument.h"

#include <gtest/gtest.h>

namespace {

using Kind = WebVisibleItem::Kind;

// Flattens visibleItems() into tuples so a whole list can be compared, and printed on failure,
// with one EXPECT_EQ.
std::vector<std::tuple<Kind, std::string, std::string>> seen(const WebDocument& document)
{
    std::vector<std::tuple<Kind, std::string, std::string>> items;
    for (const WebVisibleItem& item : document.visibleItems())
        items.emplace_back(item.kind, item.id, item.text);
    return items;
}

TEST(WebDocumentTest, ReadsTitleScriptsElementsAndWhatAPersonSees)
{
    WebDocument document = WebDocument::parse(R"html(<!DOCTYPE html>
        <html><head><title> Order &amp; Pay </title>
        <script src="lib.js"></script>
        <script type="text/template"><p>not run</p></script>
        <style>p { color: red }</style></head>
        <body>
          <h1>Your <b>order</b></h1>
          <!-- <a href="hidden">commented out</a> -->
          <p id="total">Total: &#165;120 &lt;incl. tax&gt;</p>
          <a id="back" href="/list?a=1&amp;b=2"><span>Back</span> to list</a>
          <button id="pay" onclick="pay()">Pay now</button>
          <div onclick="more()">More <i>info</i></div>
          <input id="name" name="user" value="Ann"><input type="hidden" name="t" value="x">
          <input type="submit" value="Send">
          <script>var inline = "<p>";</script>
        </body></html>)html");

    // Surrounding whitespace is trimmed and the entity is decoded.
    EXPECT_EQ(document.title(), "Order & Pay");
    // The script typed as a template is not collected, leaving the linked script and the inline
    // one.
    ASSERT_EQ(document.scripts().size(), 2u);
    EXPECT_EQ(document.scripts()[0].src, "lib.js");
    // The inline script's source is kept verbatim: the "<p>" inside it is not parsed as a tag.
    EXPECT_EQ(document.scripts()[1].source, "var inline = \"<p>\";");
    // Entities in attribute values are decoded as well.
    EXPECT_EQ(document.elements()[document.elementById("back")].attribute("href"), "/list?a=1&b=2");
    // The title, style, comment, scripts and hidden input produce no item; a div with onclick
    // counts as a button, and a submit input shows its value.
    const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
        {Kind::Text, "", "Your order"},
        {Kind::Text, "total", "Total: \u00a5120 <incl. tax>"},
        {Kind::Link, "back", "Back to list"},
        {Kind::Button, "pay", "Pay now"},
        {Kind::Button, "", "More info"},
        {Kind::Input, "name", "Ann"},
        {Kind::Button, "", "Send"},
    };
    EXPECT_EQ(seen(document), expected);
}

TEST(WebDocumentTest, BrokenMarkupStillGivesADocument)
{
    struct Case {
        const char* html;
        const char* text;  // innerText of the element with id "x"
    };
    const Case cases[] = {
        {"<p id=x>open paragraph<p>next", "open paragraph"},
        {"<div id=x>a</span>b</div>", "ab"},
        {"<div id='x' class=>one<br/>two", "one two"},
        {"<div id=x>&bogus; &#xZZ; & &#0;", "&bogus; &#xZZ; & \xEF\xBF\xBD"},
        {"<div id=x>tail <", "tail <"},
        {"<div id=x><script>never closed", ""},
        {"<div id=\"x\" title=\"unterminated>text", ""},
    };
    for (const Case& c : cases) {
        WebDocument document = WebDocument::parse(c.html);
        EXPECT_EQ(document.innerText(document.elementById("x")), c.text) << c.html;
    }
    // Empty input gives a document with nothing visible.
    EXPECT_TRUE(WebDocument::parse("").visibleItems().empty());
}

TEST(WebDocumentTest, ReplacingTextDetachesWhatWasInside)
{
    WebDocument document = WebDocument::parse(
        R"(<div id="box">Hello <a id="inner" href="x">link</a></div><p id="after">After</p><p id="empty"></p>)");
    document.setInnerText(document.elementById("box"), "Replaced");
    document.setInnerText(document.elementById("empty"), "Filled");

    // Elements that were inside the replaced one can no longer be found, and lookup reports -1.
    EXPECT_EQ(document.elementById("inner"), -1);
    // The text of element 0 here covers all three blocks, joined by single spaces.
    EXPECT_EQ(document.innerText(0), "Replaced After Filled");
    const std::vector<std::tuple<Kind, std::string, std::string>> expected = {
        {Kind::Text, "box", "Replaced"}, {Kind::Text, "after", "After"}, {Kind::Text, "empty", "Filled"}};
    EXPECT_EQ(seen(document), expected);
}

}  // namespace
