// Keyed archive of a large data file against libplist's own binary write and
// parse of the same tree: 1,000 groups of 10 elements with 3 documents each.
// Both sides run in one program; the ratio is printed at the end (the archive
// layer should cost at most twice what libplist itself does).

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

using platform::Value;

namespace {

Value frame(double i) {
    auto point = [](double x, double y) { return Value(Value::Dictionary{{"X", x}, {"Y", y}}); };
    auto size = [](double w, double h) { return Value(Value::Dictionary{{"Width", w}, {"Height", h}}); };
    return Value::Dictionary{
        {"position", point(10 + i, 20 + i)},
        {"percentPosition", point(i / 1440, i / 900)},
        {"size", size(800 + i, 600 + i)},
        {"percentSize", size(0.55, 0.66)},
        {"screenRect", Value::Dictionary{{"X", 0.0}, {"Y", 0.0}, {"Width", 1440.0}, {"Height", 900.0}}},
        {"isFullscreen", false},
    };
}

Value dataFile() {
    Value::Array groups;
    groups.reserve(1000);
    for (int g = 0; g < 1000; ++g) {
        Value::Array elements;
        for (int e = 0; e < 10; ++e) {
            const std::string app = "org.example.app" + std::to_string(e);
            Value element = frame(g + e);
            auto& ed = *element.dictionary();
            ed["application"] = Value::Dictionary{{"name", "Application " + std::to_string(e)},
                                                  {"executablePath", "file:///usr/bin/app" + std::to_string(e)},
                                                  {"bundleId", app},
                                                  {"bundlePath", "/usr/share/applications/" + app + ".desktop"}};
            Value::Array docs;
            for (int d = 0; d < 3; ++d) {
                Value doc = frame(d);
                auto& dd = *doc.dictionary();
                dd["name"] = "Document " + std::to_string(g) + "-" + std::to_string(e) + "-" + std::to_string(d);
                dd["documentPath"] = "file:///home/user/Documents/" + std::to_string(g) + "/" + std::to_string(e) +
                                     "/file%20" + std::to_string(d) + ".txt";
                dd["isTab"] = d == 2;
                dd["tabOrderNumber"] = d;
                docs.push_back(std::move(doc));
            }
            ed["documents"] = std::move(docs);
            elements.push_back(std::move(element));
        }
        groups.push_back(Value::Dictionary{{"name", "Group " + std::to_string(g + 1)},
                                           {"elements", std::move(elements)},
                                           {"isFavorite", g % 3 == 0},
                                           {"isHidden", false},
                                           {"thumbnailPath", "/tmp/thumb" + std::to_string(g) + ".png"}});
    }
    return Value::Dictionary{{"groups", std::move(groups)}, {"applications", Value::Array{}}};
}

// The same tree as libplist nodes, built once outside the timing.
plist_t toNode(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean: return plist_new_bool(*v.boolean());
        case Value::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(*v.integer()));
        case Value::Kind::Real: return plist_new_real(*v.real());
        case Value::Kind::String: return plist_new_string(v.string()->c_str());
        case Value::Kind::Array: {
            plist_t a = plist_new_array();
            for (const auto& i : *v.array()) plist_array_append_item(a, toNode(i));
            return a;
        }
        case Value::Kind::Dictionary: {
            plist_t d = plist_new_dict();
            for (const auto& [k, i] : *v.dictionary()) plist_dict_set_item(d, k.c_str(), toNode(i));
            return d;
        }
        default: return plist_new_string("");
    }
}

const Value& tree() {
    static const Value t = dataFile();
    return t;
}

double archiveSeconds = 0, plistSeconds = 0;
int64_t archiveRuns = 0, plistRuns = 0;

void BM_KeyedArchiveWriteAndRead(benchmark::State& state) {
    const Value& t = tree();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto data = platform::keyed_archive::archive(t);
        auto back = platform::keyed_archive::unarchive(*data);
        benchmark::DoNotOptimize(back);
        archiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++archiveRuns;
        bytes = data->size();
        if (!back || *back != t) state.SkipWithError("the archive did not round-trip");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_LibplistBinaryWriteAndParse(benchmark::State& state) {
    plist_t node = toNode(tree());
    uint32_t len = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        char* out = nullptr;
        plist_to_bin(node, &out, &len);
        plist_t parsed = nullptr;
        plist_from_bin(out, len, &parsed);
        benchmark::DoNotOptimize(parsed);
        plist_free(parsed);
        plist_to_bin_free(out);
        plistSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++plistRuns;
    }
    state.counters["bytes"] = static_cast<double>(len);
    plist_free(node);
}

BENCHMARK(BM_KeyedArchiveWriteAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplistBinaryWriteAndParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (archiveRuns > 0 && plistRuns > 0) {
        double a = archiveSeconds / archiveRuns, p = plistSeconds / plistRuns;
        std::printf("keyed archive write+read %.2f ms, libplist binary write+parse %.2f ms, ratio %.2f (goal <= 2)\n",
                    a * 1e3, p * 1e3, a / p);
    }
    return 0;
}
