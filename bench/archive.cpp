// Keyed archive of a large data file against libplist itself: 1,000 groups
// of 10 elements with 3 documents each. Both sides run in one program and
// the ratios are printed at the end (the archive layer should cost at most
// twice what libplist does).
//
// Reading: our unarchive (check, decode, build the values) against
// libplist's plist_from_bin + plist_free of the same archive bytes.
// Writing: libplist 2.2's binary writer takes time that grows with the
// square of the number of distinct objects (about 13 s for this tree, where
// the archive writes in well under a second), so it measures nothing useful
// here; the write baseline is libplist writing the same tree as XML, and the
// binary writer is timed once on a 100-group slice to show its growth.

#include <cstdio>
#include <map>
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

Value dataFile(int groupCount = 1000) {
    Value::Array groups;
    groups.reserve(groupCount);
    for (int g = 0; g < groupCount; ++g) {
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

const std::vector<uint8_t>& archived() {
    static const std::vector<uint8_t> bytes = *platform::keyed_archive::archive(tree());
    return bytes;
}

void BM_KeyedArchiveWrite(benchmark::State& state) {
    const Value& t = tree();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto data = platform::keyed_archive::archive(t);
        benchmark::DoNotOptimize(data);
        bytes = data ? data->size() : 0;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_KeyedArchiveRead(benchmark::State& state) {
    const auto& bytes = archived();
    bool same = false;
    for (auto _ : state) {
        auto back = platform::keyed_archive::unarchive(bytes);
        benchmark::DoNotOptimize(back);
        state.PauseTiming();
        same = back && *back == tree();
        back.reset();
        state.ResumeTiming();
    }
    if (!same) state.SkipWithError("the archive did not round-trip");
}

// libplist's parse of the very same bytes, tree freed as well.
void BM_LibplistBinaryParse(benchmark::State& state) {
    const auto& bytes = archived();
    for (auto _ : state) {
        plist_t parsed = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &parsed);
        benchmark::DoNotOptimize(parsed);
        if (!parsed) state.SkipWithError("libplist did not parse the archive");
        plist_free(parsed);
    }
}

void BM_LibplistXMLWrite(benchmark::State& state) {
    plist_t node = toNode(tree());
    uint32_t len = 0;
    for (auto _ : state) {
        char* out = nullptr;
        plist_to_xml(node, &out, &len);
        benchmark::DoNotOptimize(out);
        plist_to_xml_free(out);
    }
    state.counters["bytes"] = static_cast<double>(len);
    plist_free(node);
}

// The binary writer on a tenth of the tree, once: what a full-size run would
// only show more slowly.
void BM_LibplistBinaryWrite100Groups(benchmark::State& state) {
    plist_t node = toNode(dataFile(100));
    uint32_t len = 0;
    for (auto _ : state) {
        char* out = nullptr;
        plist_to_bin(node, &out, &len);
        benchmark::DoNotOptimize(out);
        plist_to_bin_free(out);
    }
    state.counters["bytes"] = static_cast<double>(len);
    plist_free(node);
}

BENCHMARK(BM_KeyedArchiveWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibplistXMLWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeyedArchiveRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibplistBinaryParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibplistBinaryWrite100Groups)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0 && !run.error_occurred)
                seconds[run.run_name.function_name] = run.real_accumulated_time / run.iterations;
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto ms = [&](const char* name) {
        auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? -1.0 : it->second * 1e3;
    };
    auto ratio = [&](const char* what, const char* ours, const char* theirs) {
        double a = ms(ours), b = ms(theirs);
        if (a < 0 || b <= 0) return;
        std::printf("%s: %.1f ms against %.1f ms, ratio %.2f (goal: at most 2)\n", what, a, b, a / b);
    };
    ratio("read: keyed unarchive / libplist plist_from_bin+plist_free of the same archive", "BM_KeyedArchiveRead",
          "BM_LibplistBinaryParse");
    ratio("write: keyed archive (binary) / libplist XML write of the same tree", "BM_KeyedArchiveWrite",
          "BM_LibplistXMLWrite");
    if (double small = ms("BM_LibplistBinaryWrite100Groups"); small > 0) {
        std::printf("libplist 2.2 binary write of a 100-group slice: %.1f ms; it grows with the square of the "
                    "object count, so it is not used as the baseline for the full tree\n",
                    small);
    }
    return 0;
}
