// What a person sees of a page (WebDocument::visibleItems) on pages of 1k, 10k and 100k elements, in
// the two shapes a hostile page takes: unclosed inline elements nested as deep as the page is long,
// and a long list of paragraphs with links. The time should grow linearly with the page.

#include "platform/web/WebDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string nestedSpans(int count)
{
    std::string html = "<title>Nested</title><div>";
    for (int i = 0; i < count; ++i)
        html += "<span>piece " + std::to_string(i) + " ";
    return html;
}

// Each entry is four elements: a paragraph with a text, a bold word and a link.
std::string linkList(int count)
{
    std::string html = "<title>List</title><ul>";
    for (int i = 0; i < count / 4; ++i)
        html += "<li><p>entry <b>" + std::to_string(i) + "</b> <a href='/p?id=" + std::to_string(i) + "'>open</a></p></li>";
    return html;
}

void visibleItems(benchmark::State& state, std::string (*page)(int))
{
    WebDocument document = WebDocument::parse(page(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.visibleItems());
    state.SetComplexityN(state.range(0));
}

void parse(benchmark::State& state, std::string (*page)(int))
{
    std::string html = page(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(WebDocument::parse(html));
    state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(visibleItems, nestedSpans, nestedSpans)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(visibleItems, linkList, linkList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(parse, nestedSpans, nestedSpans)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(parse, linkList, linkList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
