#include <benchmark/benchmark.h>

#include <string>

#include "kit/render/Font.h"
#include "kit/render/TextLayout.h"

// Measuring the article text the way the article page sizes its text row: a long paragraph in
// the 18-point system font at a phone's width. Cached is the steady state of a screen that lays
// out again; uncached is the first measurement of a new text.
namespace {

std::string articleText()
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。";
    return text;
}

void BM_MeasureArticleUncached(benchmark::State& state)
{
    const std::string text = articleText();
    kit::TextLayout::setCacheEnabled(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(kit::TextLayout::measure(text, kit::Font::systemFont(18), { 355, 10000 }));
    kit::TextLayout::setCacheEnabled(true);
}
BENCHMARK(BM_MeasureArticleUncached)->Unit(benchmark::kMicrosecond);

void BM_MeasureArticleCached(benchmark::State& state)
{
    const std::string text = articleText();
    kit::TextLayout::setCacheEnabled(true);
    kit::TextLayout::measure(text, kit::Font::systemFont(18), { 355, 10000 });
    for (auto _ : state)
        benchmark::DoNotOptimize(kit::TextLayout::measure(text, kit::Font::systemFont(18), { 355, 10000 }));
}
BENCHMARK(BM_MeasureArticleCached)->Unit(benchmark::kMicrosecond);

}
